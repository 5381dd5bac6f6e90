// The transfers of the flash process: a controller image (with the choice of
// its init-string part), a web-API device image and an EFI firmware file.
#include <algorithm>
#include <cstring>
#include <optional>

#include "storage/api/array_transfer.h"
#include "storage/api/client_access.h"
#include "storage/api/flash_commands.h"
#include "storage/decode/c_boundary.h"
#include "tidecore/i2_enclosure.h"
#include "tidecore/i2_flash.h"
#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

constexpr uint32_t kEnclosureBufferSize = 136;
constexpr size_t kEnclosureCodeAt = 64 + 14;  // byte 14 of the first enclosure record
constexpr uint8_t kInitStringEnclosure = 0xD0;
constexpr size_t kEfiHeadLength = 57;
constexpr size_t kEfiKindAt = 10;
constexpr size_t kEfiTypeAt = 38;

// The init-string part a controller takes when the image has none of its own.
struct Accepted {
    uint16_t part;
    uint16_t controllers[4];
};
constexpr Accepted kAcceptedParts[] = {
    {0x43D3, {0x43D0, 0x44D0, 0x44D3, 0x45D3}},
    {0x43D1, {0x44D1, 0x45D1, 0x45D4, 0x46D1}},
    {0x43D2, {0x44D2, 0x45D2, 0, 0}},
};

const char* matchText(uint16_t part, bool exact) {
    if (exact) return "i2_transferFlashImage, H3, init-string matched index: %d";
    switch (part) {
        case 0x43D3: return "i2_transferFlashImage, H3 or Brontes or H3u, init-string matched index: %d";
        case 0x43D2: return "i2_transferFlashImage, Brontes Z6 or H3u Z6, init-string matched index: %d";
        default: return "i2_transferFlashImage, H3u Z4, init-string matched index: %d";
    }
}

// The index of the part that CONTROLLER takes, if any.
std::optional<uint32_t> matchingPart(const InitStringInfo& info, uint16_t controller) {
    const uint32_t n = std::min(info.rpi_u32TotalInitStringCount, INIT_STRING_MAX_PARTS);
    for (uint32_t i = 0; i < n; ++i) {
        if (info.rpi_u16ProdId[i] == controller) {
            logInfoMsg(clientLogger(), matchText(controller, true), static_cast<int>(i));
            return i;
        }
    }
    for (const Accepted& a : kAcceptedParts) {
        if (std::find(std::begin(a.controllers), std::end(a.controllers), controller) == std::end(a.controllers))
            continue;
        for (uint32_t i = 0; i < n; ++i) {
            if (info.rpi_u16ProdId[i] == a.part) {
                logInfoMsg(clientLogger(), matchText(a.part, false), static_cast<int>(i));
                return i;
            }
        }
    }
    return std::nullopt;
}

// What the image holds behind the image proper.
uint64_t trailingParts(const FlashTransfer& t, const UsbImageParam& usb, const CpldImageParam& cpld,
                       const FdlCheckParam& fdl) {
    const uint64_t checkUsb = usb.usb_u32checkUSB;
    if (fdl.fdl_u32checkfwversion == 1)
        return (checkUsb + t.rpf_u8CPLDCounts) * CPLD_HEADER_SIZE + checkUsb * usb.usb_u32USBImagesize +
               cpld.cpld_u32TotalImageSize;
    return cpld.cpld_u32TotalImageSize + checkUsb * (USB_HEADER_SIZE + uint64_t{usb.usb_u32USBImagesize});
}

// The stream of a controller image: from START (0, or 128 past a skipped
// header) up to END, less the init-string parts the controller does not take.
uint32_t planStream(const FlashImageParam& param, uint64_t start, uint64_t end, bool selecting, PieceStream& stream) {
    const InitStringInfo& info = param.rpf_ipiInitString;
    const uint32_t n = std::min(info.rpi_u32TotalInitStringCount, INIT_STRING_MAX_PARTS);
    if (!selecting || n == 0) {
        stream.segments.push_back({start, end - start});
        return I2_RC_NO_ERROR;
    }
    const uint64_t first = info.rpi_u16PartPosition[0];
    const uint64_t afterParts = first + uint64_t{n} * INIT_STRING_BLOCK_SIZE;
    if (first < start || afterParts > end) return I2_RC_INVALID_FLASH_IMAGE;  // parts outside the image proper
    const std::optional<uint32_t> match = matchingPart(info, param.rpf_uTransfer.rpf_u16ProductId);
    stream.segments.push_back({start, first - start});
    if (match) stream.segments.push_back({first + uint64_t{*match} * INIT_STRING_BLOCK_SIZE, INIT_STRING_BLOCK_SIZE});
    stream.segments.push_back({afterParts, end - afterParts});

    // The FDL header's count of parts: lowered by N, raised by one for the
    // part sent (modulo 256).
    const uint64_t countAt = info.rpi_u32FDLCountPosition;
    uint8_t count = 0;
    ImageFile file(pathOf(param));
    if (countAt >= start && countAt < first && file.readExact(countAt, &count, 1)) {
        stream.patched = true;
        stream.patchAt = countAt;
        stream.patchValue = static_cast<uint8_t>(count - n + (match ? 1 : 0));
    }
    return I2_RC_NO_ERROR;
}

enum class Variant { Library, Caller };

uint32_t transferController(uint64_t device, uint32_t session, FlashImageParam& param, uint8_t key,
                            const UsbImageParam& usb, const CpldImageParam& cpld, const FdlCheckParam& fdl,
                            Variant variant) {
    ErrorHandler* log = clientLogger();
    FlashTransfer& t = param.rpf_uTransfer;
    if (t.rpf_u8TransferKind != 0) return I2_RC_INVALID_PARAMETER;
    ImageFile file(pathOf(param));
    if (!file.open()) return I2_RC_FILE_IS_NOT_FOUND;
    uint64_t size = 0;
    if (!file.size(size)) return I2_RC_FAILED_TO_READ_FILE;

    const uint16_t product = t.rpf_u16ProductId;
    const uint8_t family = familyOf(product);
    bool selecting = false;
    if (variant == Variant::Library) {
        uint8_t enclosure[kEnclosureBufferSize] = {};
        ObjectQueryRequest q = oneObject(0);
        if (uint32_t rc = i2_getEnclosureInfo(device, session, &q, enclosure, sizeof enclosure)) return rc;
        selecting = family == 0x88 || (family >= 0x43 && family <= 0x47 && enclosure[kEnclosureCodeAt] ==
                                                                                   kInitStringEnclosure);
    } else {
        selecting = product >= 0x4300 && product <= 0x47FF;
    }
    CpldImageParam counted = cpld;
    if (family == 0x42) {
        _getFlashImageCPLDCounts(param, usb, counted, &fdl);
    } else {
        t.rpf_u8CPLDCounts = static_cast<uint8_t>(cpld.cpld_u32Count);
    }
    logInfoMsg(log, "i2_transferFlashImage, image lenght %d, pParam->rpf_u8CPLDCounts = %d", static_cast<int>(size),
               t.rpf_u8CPLDCounts);

    const bool skipHeader = hasGvHeader(family) && pathHas(param, "img") && t.rpf_u8IsNeedSendHeader == 0;
    const uint64_t start = skipHeader ? GV_IMAGE_HEADER_SIZE : 0;
    const uint64_t parts = trailingParts(t, usb, counted, fdl);
    // The size is checked against what the file holds before anything is sent.
    if (start + parts >= size) return I2_RC_FAILED_TO_READ_FILE;
    const uint64_t end = size - parts;
    logInfoMsg(log, "1. u32ImageSize = %d", static_cast<int>(end - start));

    PieceStream stream;
    if (uint32_t rc = planStream(param, start, end, selecting && !(skipHeader && variant == Variant::Caller), stream))
        return rc;
    const uint64_t announced = stream.length();
    if (announced == 0 || announced > UINT32_MAX) return I2_RC_FAILED_TO_READ_FILE;
    logInfoMsg(log, "i2_transferFlashImage, u32ImageSize to download %d", static_cast<int>(announced));

    PieceBuffer buffer;
    if (uint32_t rc = _fwUpdateExecute(device, session, kFlashStart, key, static_cast<uint32_t>(announced))) return rc;
    const uint32_t rc = sendStream(device, session, key, file, stream, buffer);
    logInfoMsg(log, "i2_transferFlashImage, H3, write to fw total size: %d", static_cast<int>(announced));
    return rc;
}

}  // namespace
}  // namespace tidecore

using namespace tidecore;

extern "C" {

uint32_t i2_transferFlashImage(uint64_t device, uint32_t session, FlashImageParam* param, const UsbImageParam* usb,
                               const CpldImageParam* cpld, const FdlCheckParam* fdl) {
    return cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (!param || !usb || !cpld || !fdl) return I2_RC_INVALID_PARAMETER;
        return transferController(device, session, *param, fwupdConfigLock().rdl_u8LockKey, *usb, *cpld, *fdl,
                                  Variant::Library);
    });
}

uint32_t i2_transferFlashImageEx(uint64_t device, uint32_t session, FlashImageParam* param,
                                 const ConfigLockRecord* lock, const UsbImageParam* usb, const CpldImageParam* cpld,
                                 const FdlCheckParam* fdl) {
    return cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (!param || !lock || !usb || !cpld || !fdl) return I2_RC_INVALID_PARAMETER;
        return transferController(device, session, *param, lock->rdl_u8LockKey, *usb, *cpld, *fdl, Variant::Caller);
    });
}

uint32_t i2_transferCVXFFlashImage(uint64_t device, uint32_t session, const FlashImageParam* param,
                                   const ConfigLockRecord* lock) {
    return cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (!param) return I2_RC_INVALID_PARAMETER;
        ErrorHandler* log = clientLogger();
        logInfoMsg(log, "i2_transferCVXFFlashImage start");
        logInfoMsg(log, "%s", lock ? "pfwupdConfigLock->rdl_u8LockKey" : "ls_fwupdConfigLock.rdl_u8LockKey");
        const uint8_t key = lock ? lock->rdl_u8LockKey : fwupdConfigLock().rdl_u8LockKey;
        ImageFile file(pathOf(*param));
        if (!file.open()) return I2_RC_FILE_IS_NOT_FOUND;
        uint64_t size = 0;
        if (!file.size(size)) return I2_RC_FAILED_TO_READ_FILE;
        logInfoMsg(log, "u32FileSize = %d", static_cast<int>(size));
        logInfoMsg(log, "u32Count = %d", static_cast<int>((size + FLASH_PIECE_PAYLOAD - 1) / FLASH_PIECE_PAYLOAD));
        return transferWhole(device, session, key, file, 0, size);
    });
}

uint32_t i2_transferEFIFW(uint64_t device, uint32_t session, const FlashImageParam* param) {
    return cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (!param || param->rpf_uTransfer.rpf_u8TransferKind != 0) return I2_RC_INVALID_PARAMETER;
        ImageFile file(pathOf(*param));
        if (!file.open()) return I2_RC_FILE_IS_NOT_FOUND;
        uint64_t size = 0;
        if (!file.size(size)) return I2_RC_FAILED_TO_READ_FILE;
        uint8_t head[kEfiHeadLength] = {};
        const size_t got = file.readAt(0, head, sizeof head);
        if (got <= kEfiTypeAt || head[kEfiKindAt] != 1 || head[kEfiTypeAt] != 14) return I2_RC_INVALID_FLASH_IMAGE;
        return transferWhole(device, session, fwupdConfigLock().rdl_u8LockKey, file, 0, size);
    });
}

}  // extern "C"
