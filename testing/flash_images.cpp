#include "testing/flash_images.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "testing/simulator/sim_handlers.h"

namespace testing_support {
namespace {

constexpr size_t kHeader = 128;
constexpr size_t kFdlPartsAt = 256;  // FDL byte of the first init-string part
constexpr size_t kInitStringBlock = 8216;
constexpr size_t kCpld42Part = 32768;

void put(std::vector<uint8_t>& b, size_t at, uint64_t value, size_t width) { putLe(b, at, value, width); }

void text(std::vector<uint8_t>& b, size_t at, const std::string& t, size_t width) {
    std::memcpy(&b[at], t.data(), std::min(t.size(), width));
}

// Bytes that differ from place to place, so a misplaced run shows.
void pattern(std::vector<uint8_t>& b, size_t from, size_t to, uint32_t seed) {
    for (size_t i = from; i < to; ++i) b[i] = static_cast<uint8_t>((i * 131 + seed) >> 3);
}

}  // namespace

BuiltImage buildControllerImage(const ControllerImageSpec& spec) {
    BuiltImage out;
    std::vector<uint8_t>& b = out.bytes;
    const size_t parts = spec.initStrings.size() * kInitStringBlock;
    const size_t body = std::max(spec.bodySize, kFdlPartsAt + parts + 64);
    b.assign(kHeader + body, 0);
    pattern(b, kHeader, b.size(), 7);

    // FDL header: "CV", the part count at 10, the image size at 40, type at 48.
    std::memset(&b[kHeader], 0, kFdlPartsAt);
    text(b, kHeader, "CV", 2);
    b[kHeader + 10] = static_cast<uint8_t>(spec.initStrings.size());
    put(b, kHeader + 40, body, 4);
    b[kHeader + 48] = 2;
    for (size_t i = 0; i < spec.initStrings.size(); ++i) {
        const size_t at = kHeader + kFdlPartsAt + i * kInitStringBlock;
        text(b, at, "PMC_PART", 8);
        b[at + 10] = 4;
        put(b, at + 1020, spec.initStrings[i], 2);
        out.initStringAt.push_back(at);
    }
    if (!spec.bodyTail.empty()) text(b, b.size() - spec.bodyTail.size(), spec.bodyTail, spec.bodyTail.size());

    text(b, 0, "CV", 2);
    put(b, 2, spec.modelCode, 2);
    put(b, 4, spec.boardCode, 2);
    put(b, 6, spec.variantCode, 2);
    put(b, 8, spec.productId, 2);
    for (size_t i = 0; i < 4; ++i) b[12 + i] = spec.version[i];
    b[49] = spec.productFlag;

    for (const CpldPartSpec& p : spec.cpld) {
        const size_t at = b.size();
        b.resize(at + kHeader + p.size, 0);
        text(b, at, "CPL_PART", 8);
        put(b, at + 12, p.productId, 2);
        b[at + 16] = p.chipType;
        put(b, at + 40, p.size, 4);
        pattern(b, at + kHeader, b.size(), p.productId);
        out.cpldTotal += p.size;
    }
    for (uint16_t id : spec.cpld42) {
        const size_t at = b.size();
        b.resize(at + kCpld42Part, 0);
        pattern(b, at, b.size(), id);
        const size_t end = b.size();
        b[end - 10] = static_cast<uint8_t>(id >> 8);  // big-endian
        b[end - 9] = static_cast<uint8_t>(id);
        if (spec.cpld42Marked) text(b, end - 8, "Corvane", 7);
        else std::memset(&b[end - 8], 0, 7);
    }
    if (spec.usb) {
        const UsbPartSpec& u = *spec.usb;
        const size_t at = b.size();
        b.resize(at + kHeader + u.size, 0);
        text(b, at, "USB_PART", 8);
        for (size_t i = 0; i < 4; ++i) b[at + 16 + i] = u.version[i];
        put(b, at + 40, u.size, 4);
        put(b, at + 48, u.vendorId, 2);
        put(b, at + 50, u.productId, 2);
        b[at + 52] = 1;
        text(b, at + 53, u.vendor, 16);
        text(b, at + 69, u.volume, 24);
        text(b, at + 93, u.product, 24);
        pattern(b, at + kHeader, b.size(), 99);
    }

    // The CRC-32 of the image proper: from byte 128 to the file's end less the
    // USB part, the data of the generic CPLD parts and the family-0x42 parts.
    const size_t usbBytes = spec.usb ? kHeader + spec.usb->size : 0;
    out.imageEnd = b.size() - usbBytes - out.cpldTotal - spec.cpld42.size() * kCpld42Part;
    const uint32_t crc = simCrc32(std::span(b).subspan(kHeader, out.imageEnd - kHeader));
    put(b, 44, spec.badCrc ? crc + 1 : crc, 4);
    return out;
}

std::vector<uint8_t> buildCvxfImage(uint32_t productType, size_t size, std::array<uint8_t, 3> version) {
    std::vector<uint8_t> b(std::max<size_t>(size, 256), 0);
    pattern(b, 256, b.size(), 3);
    put(b, 0, 1, 4);
    put(b, 4, 0xAB105ACD, 4);
    put(b, 24, b.size() - 256, 4);
    put(b, 32, productType, 4);
    put(b, 40, 1, 2);
    put(b, 42, 5, 2);
    text(b, 44, "web-API device firmware", 64);
    b[108] = version[0];
    b[109] = version[1];
    b[110] = version[2];
    b[115] = 1;
    b.resize(size);
    return b;
}

std::vector<uint8_t> buildEfiImage(size_t size, uint8_t kind, uint8_t type) {
    std::vector<uint8_t> b(size, 0);
    pattern(b, 0, b.size(), 11);
    if (size > 10) b[10] = kind;
    if (size > 38) b[38] = type;
    return b;
}

void writeImageFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace testing_support
