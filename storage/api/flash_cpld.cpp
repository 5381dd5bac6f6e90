// The CPLD update: the controller's CPLD part of an image sent as one piece.
#include <cstring>

#include "storage/api/client_access.h"
#include "storage/api/flash_commands.h"
#include "storage/decode/c_boundary.h"
#include "tidecore/i2_flash.h"
#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

constexpr uint32_t kOnePiece = kPieceBufferSize - IMAGE_CHUNK_HEADER_SIZE;  // 65,471

struct ProductRange {
    uint16_t first, last;
};
// The products whose CPLD the update may write.
constexpr ProductRange kCpldProducts[] = {
    {0x42D5, 0x42D8}, {0x43D1, 0x43DA}, {0x44D1, 0x44D3}, {0x45D1, 0x45D4}, {0x45D9, 0x45D9},
    {0x45DB, 0x45DB}, {0x45F1, 0x45F3}, {0x46D1, 0x46D1}, {0x47D1, 0x47D1}, {0x8801, 0x8801},
    {0x88D5, 0x88D7},
};
// Part product ids that end the walk of a family-0x42 image for other
// controllers than 0x42D8 and 0x42D9.
constexpr ProductRange kWalkEnds[] = {
    {0x0000, 0x0000}, {0x42D5, 0x42D6}, {0x43D1, 0x43DA}, {0x8801, 0x8801}, {0x88D5, 0x88D7},
};

template <size_t N>
bool inRanges(const ProductRange (&ranges)[N], uint16_t id) {
    for (const auto& r : ranges)
        if (id >= r.first && id <= r.last) return true;
    return false;
}

bool endsWalk(uint16_t controller, uint16_t part) {
    if (controller == 0x42D8 || controller == 0x42D9) return part == 0x42D8;
    return inRanges(kWalkEnds, part);
}

// Family 0x42: the parts from the end of the file (in front of the USB
// part), each marked "Corvane" 8 bytes before its end; a part without the
// mark, or one that would begin before the file, gives 0.
uint32_t walkParts42(const ImageFile& file, uint64_t size, uint16_t controller, const UsbImageParam& usb,
                     const FdlCheckParam& fdl) {
    const uint64_t part = fdl.fdl_u32checkfwversion == 1 ? kCpldPart42Checked : kCpldPart42;
    const uint64_t tail = uint64_t{usb.usb_u32checkUSB} * USB_HEADER_SIZE + usb.usb_u32USBImagesize;
    for (uint32_t count = 0; count < 0xFF; ++count) {
        const uint64_t back = tail + part * (count + 1);
        if (back > size) return 0;
        const uint64_t end = size - back + part;
        uint8_t trailer[10];
        if (!file.readExact(end - sizeof trailer, trailer, sizeof trailer) || std::memcmp(trailer + 2, "Corvane", 7) != 0)
            return 0;
        if (endsWalk(controller, static_cast<uint16_t>(trailer[0] << 8 | trailer[1]))) return count + 1;
    }
    return 0;
}

uint32_t flashCpld(uint64_t device, uint32_t session, FlashImageParam& param, uint8_t key, const UsbImageParam& usb,
                   const CpldImageParam& cpld, const FdlCheckParam& fdl) {
    FlashTransfer& t = param.rpf_uTransfer;
    const uint16_t product = t.rpf_u16ProductId;
    const uint8_t family = familyOf(product);
    if (!t.rpf_u8SkipCheck && !inRanges(kCpldProducts, product)) return I2_RC_CPLD_PRODUCT_NOT_SUPPORTED;

    ImageFile file(pathOf(param));
    uint64_t size = 0;
    const bool readable = file.open() && file.size(size);
    uint32_t count = cpld.cpld_u32Count;
    if (family == 0x42) count = readable ? walkParts42(file, size, product, usb, fdl) : 0;
    t.rpf_u8CPLDCounts = static_cast<uint8_t>(count);
    if (count == 0) return I2_RC_INVALID_FLASH_IMAGE;
    if (t.rpf_u8TransferKind != 0) return I2_RC_INVALID_PARAMETER;
    if (!file.open()) return I2_RC_FILE_IS_NOT_FOUND;
    if (!readable) return I2_RC_FAILED_TO_READ_FILE;

    const uint32_t length = family == 0x42 ? kCpldPart42 : cpld.cpld_u32cpldImagesize;
    if (length > kOnePiece) return I2_RC_INVALID_FLASH_IMAGE;  // a CPLD part goes as one piece
    logInfoMsg(clientLogger(),
               "i2_flashCPLDBin(), cpldParam->cpld_u32cpldImagesize = %d, cpldParam->cpld_u32TotalImageSize = %d, "
               "cpldParam->cpld_u32Count = %d, cpldParam->cpld_u32totalskipsize = %d",
               static_cast<int>(cpld.cpld_u32cpldImagesize), static_cast<int>(cpld.cpld_u32TotalImageSize),
               static_cast<int>(cpld.cpld_u32Count), static_cast<int>(cpld.cpld_u32totalskipsize));

    const uint64_t tail = uint64_t{usb.usb_u32checkUSB} * USB_HEADER_SIZE + usb.usb_u32USBImagesize;
    const uint64_t back = family == 0x42 ? tail + uint64_t{count} * kCpldPart42 : tail + cpld.cpld_u32TotalImageSize;
    uint64_t at = 0;
    if (fdl.fdl_u32checkfwversion == 1) at = cpld.cpld_u32totalskipsize;
    else if (back <= size) at = size - back;
    else return I2_RC_FAILED_TO_READ_FILE;

    PieceBuffer buffer;
    // Nothing read, or less than the part, sends nothing.
    if (length == 0 || !file.readExact(at, buffer.payload(), length)) return I2_RC_FAILED_TO_READ_FILE;
    return buffer.send(device, session, kOpcodeCpldPiece, key, length);
}

}  // namespace
}  // namespace tidecore

using namespace tidecore;

extern "C" {

uint32_t i2_flashCPLDBin(uint64_t device, uint32_t session, FlashImageParam* param, const ConfigLockRecord* lock,
                         const UsbImageParam* usb, const CpldImageParam* cpld, const FdlCheckParam* fdl) {
    return cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (!param || !usb || !cpld || !fdl) return I2_RC_INVALID_PARAMETER;
        const uint8_t key = lock ? lock->rdl_u8LockKey : cpldupdConfigLock().rdl_u8LockKey;
        return flashCpld(device, session, *param, key, *usb, *cpld, *fdl);
    });
}

uint32_t i2_win_flashCPLDBin(uint64_t device, uint32_t session, FlashImageParam* param, const UsbImageParam* usb,
                             const CpldImageParam* cpld, const FdlCheckParam* fdl) {
    return cBoundary([&]() -> uint32_t {
        return i2_flashCPLDBin(device, session, param, nullptr, usb, cpld, fdl);
    });
}

}  // extern "C"
