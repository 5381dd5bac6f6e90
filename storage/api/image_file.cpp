// Image files read only within their bytes, the scans for their init-string,
// CPLD and USB parts, and the CRC-32 of the image proper.
#include "storage/api/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "storage/api/array_transfer.h"
#include "tidecore/decode_controller.h"
#include "tidecore/i2_subsystem.h"
#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

constexpr std::string_view kInitStringMarker = "PMC_PART";
constexpr size_t kInitStringKindAt = 10;  // 4 in a part
constexpr uint8_t kInitStringKind = 4;
constexpr size_t kInitStringProductAt = 1020;
constexpr std::string_view kCpldMarker = "CPL_PART";
constexpr size_t kCpldProductAt = 12;
constexpr size_t kCpldChipAt = 16;
constexpr size_t kPartSizeAt = 40;  // CPLD and USB part headers
constexpr std::string_view kCpldTrailer = "Corvane";
constexpr uint32_t kAllPages = 0xFF;
constexpr size_t kCrcBlock = 1 << 16;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

// The first LIMIT bytes of the file (fewer when it is shorter) and its size.
bool readHead(const FlashImageParam& param, size_t limit, std::vector<uint8_t>& data, uint64_t& size) {
    ImageFile file(pathOf(param));
    if (!file.open() || !file.size(size)) return false;
    data.resize(static_cast<size_t>(std::min<uint64_t>(size, limit)));
    data.resize(file.readAt(0, data.data(), data.size()));
    return true;
}

}  // namespace

ImageFile::ImageFile(const char* path) {
    if (path) fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
}

ImageFile::~ImageFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool ImageFile::size(uint64_t& out) const {
    struct stat st{};
    if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out = static_cast<uint64_t>(st.st_size);
    return true;
}

size_t ImageFile::readAt(uint64_t offset, void* out, size_t length) const {
    size_t done = 0;
    while (fd_ >= 0 && done < length) {
        ssize_t n = ::pread(fd_, static_cast<uint8_t*>(out) + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

const char* pathOf(const FlashImageParam& param) { return param.rpf_uTransfer.rpf_u8ImageFilePath; }

bool pathHas(const FlashImageParam& param, std::string_view text) {
    const char* path = pathOf(param);
    const std::string_view p(path, strnlen(path, sizeof param.rpf_uTransfer.rpf_u8ImageFilePath));
    return p.find(text) != std::string_view::npos;
}

bool markerAt(const std::vector<uint8_t>& data, size_t at, std::string_view marker) {
    return at + marker.size() <= data.size() && std::memcmp(data.data() + at, marker.data(), marker.size()) == 0;
}

void _getInitStringInfo(FlashImageParam& param) {
    std::vector<uint8_t> data;
    uint64_t size = 0;
    try {
        if (!readHead(param, kInitStringScanLimit, data, size)) return;
    } catch (const std::bad_alloc&) {
        return;
    }
    InitStringInfo& info = param.rpf_ipiInitString;
    if (pathHas(param, ".fdl")) info.rpi_u32FDLCountPosition = 10;
    else if (pathHas(param, ".img")) info.rpi_u32FDLCountPosition = 138;
    uint32_t n = 0;
    for (size_t at = 0; at < data.size() && n < INIT_STRING_MAX_PARTS; ++at) {
        // A part counts only when its product id lies inside the bytes read
        // and the whole part inside the file.
        if (!markerAt(data, at, kInitStringMarker) || at + kInitStringProductAt + 2 > data.size() ||
            data[at + kInitStringKindAt] != kInitStringKind || at + INIT_STRING_BLOCK_SIZE > size)
            continue;
        info.rpi_u16PartPosition[n] = static_cast<uint32_t>(at);
        info.rpi_u16ProdId[n] = le16(&data[at + kInitStringProductAt]);
        ++n;
    }
    info.rpi_u32TotalInitStringCount = n;
}

uint32_t _getFlashImageCPLDCounts(FlashImageParam& param, const UsbImageParam& usb, CpldImageParam& cpld,
                          const FdlCheckParam* fdl) {
    ImageFile file(pathOf(param));
    uint64_t size = 0;
    if (!file.open() || !file.size(size)) return I2_RC_FILE_IS_NOT_FOUND;
    const uint64_t part = fdl && fdl->fdl_u32checkfwversion == 1 ? kCpldPart42Checked : kCpldPart42;
    const uint64_t tail = uint64_t{usb.usb_u32USBImagesize} + uint64_t{usb.usb_u32checkUSB} * USB_HEADER_SIZE;
    uint32_t count = 0;
    for (;;) {
        // A part counts only when it lies whole in front of the USB part.
        if (part * (count + 1) + tail > size || count == 0xFF) break;
        const uint64_t back = part * count + tail + 8;
        char trailer[7];
        if (!file.readExact(size - back, trailer, sizeof trailer) ||
            std::memcmp(trailer, kCpldTrailer.data(), sizeof trailer) != 0)
            break;
        ++count;
    }
    if (count > 0) {
        cpld.cpld_u32TotalImageSize = count * kCpldPart42;
        cpld.cpld_u32Count = count;
        cpld.cpld_u32cpldImagesize = kCpldPart42;
    }
    param.rpf_uTransfer.rpf_u8CPLDCounts = static_cast<uint8_t>(count);
    return I2_RC_NO_ERROR;
}

bool scanCpldParts(const FlashImageParam& param, CpldImageParam& cpld, const UsbImageParam& usb, uint8_t family,
                   uint8_t chipType) {
    cpld.cpld_u32Reserved = 0;
    cpld.cpld_u32TotalImageSize = 0;
    cpld.cpld_u32Count = 0;
    cpld.cpld_u32totalskipsize = usb.usb_u32USBImagesize + CPLD_HEADER_SIZE;
    std::vector<uint8_t> data;
    uint64_t size = 0;
    try {
        if (!readHead(param, SIZE_MAX, data, size)) return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    bool found = false;
    for (size_t at = 0; at + kCpldMarker.size() <= data.size(); ++at) {
        if (!markerAt(data, at, kCpldMarker) || at + CPLD_HEADER_SIZE > data.size()) continue;
        const uint32_t partSize = le32(&data[at + kPartSizeAt]);
        if (at + CPLD_HEADER_SIZE + uint64_t{partSize} > data.size()) continue;  // a part beyond the file
        ++cpld.cpld_u32Count;
        cpld.cpld_u32TotalImageSize += partSize;
        if (found) continue;
        const uint16_t product = le16(&data[at + kCpldProductAt]);
        if (product == uint16_t{family} << 8 && data[at + kCpldChipAt] == chipType) {
            cpld.cpld_u32ProductId = product;
            cpld.cpld_u32cpldImagesize = partSize;
            cpld.cpld_u32ChipType = chipType;
            cpld.cpld_u32totalskipsize += CPLD_HEADER_SIZE;
            found = true;
        } else {
            cpld.cpld_u32totalskipsize += partSize + CPLD_HEADER_SIZE;
        }
    }
    return found;
}

uint32_t locatePages(const void* buffer, uint32_t size, const uint8_t*& page0, const uint8_t*& page1) {
    if (uint32_t rc = decod_locateBufferCtrlInfo(buffer, size, 0, 0, &page0)) return rc;
    return decod_locateBufferCtrlInfo(buffer, size, 0, 1, &page1);
}

uint32_t readControllerInfo(uint64_t device, uint32_t session, std::vector<uint8_t>& info, const uint8_t*& page0,
                            const uint8_t*& page1) {
    try {
        info.assign(kControllerInfoSize, 0);
    } catch (const std::bad_alloc&) {
        return I2_RC_OUT_OF_MEMORY;
    }
    ObjectQueryRequest q = oneObject(0);
    q.oqr_u16PageCode = kAllPages;
    if (uint32_t rc = i2_getControllerInfo(device, session, &q, info.data(), kControllerInfoSize)) return rc;
    return locatePages(info.data(), kControllerInfoSize, page0, page1);
}

uint32_t imageCrc(const ImageFile& file, uint64_t end, uint32_t& crc) {
    uint64_t size = 0;
    if (!file.size(size)) return I2_RC_FAILED_TO_READ_FILE;
    if (end <= GV_IMAGE_HEADER_SIZE || end > size) return I2_RC_INVALID_FLASH_IMAGE;
    std::vector<uint8_t> block(static_cast<size_t>(std::min<uint64_t>(kCrcBlock, end - GV_IMAGE_HEADER_SIZE)));
    uLong value = crc32(0L, Z_NULL, 0);
    for (uint64_t at = GV_IMAGE_HEADER_SIZE; at < end;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(block.size(), end - at));
        if (!file.readExact(at, block.data(), want)) return I2_RC_FAILED_TO_READ_FILE;
        value = crc32(value, block.data(), static_cast<uInt>(want));
        at += want;
    }
    crc = static_cast<uint32_t>(value);
    return I2_RC_NO_ERROR;
}

ConfigLockRecord& fwupdConfigLock() {
    static ConfigLockRecord ls_fwupdConfigLock{};
    return ls_fwupdConfigLock;
}

ConfigLockRecord& cpldupdConfigLock() {
    static ConfigLockRecord ls_cpldupdConfigLock{};
    return ls_cpldupdConfigLock;
}

}  // namespace tidecore
