#include "storage/transport/controller_cache_fill.h"

#include <cstring>
#include <iterator>

#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

using R = CacheRecord;

// The table of controller_cache_fill.h, rows that land in a cache record.
constexpr CacheFieldRow kRows[] = {
    {kCtrlInfoControllers, R::Capabilities, offsetof(FirmwareCapabilities, fc_u8NumControllers)},
    {{0, 309, 1}, R::Capabilities, offsetof(FirmwareCapabilities, fc_u8NumHostPorts)},
    {{0, 310, 1}, R::Capabilities, offsetof(FirmwareCapabilities, fc_u8CtrlPageItems)},
    {{1, 8, 4}, R::FeatureBits, offsetof(FeatureBits, fb_u32HostInterface)},
    {{2, 8, 2}, R::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxLogDrv)},
    {{2, 10, 2}, R::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxDiskArray)},
    {{2, 12, 2}, R::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxSpare)},
    {{2, 14, 2}, R::Capabilities, offsetof(FirmwareCapabilities, fc_u16FirstSpareId)},
    {{2, 16, 2}, R::Capabilities, offsetof(FirmwareCapabilities, fc_u16LastSpareId)},
    {{2, 18, 2}, R::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxPhyDrvPerArray)},
    {{2, 20, 2}, R::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxLogDrvPerArray)},
    {{2, 22, 2}, R::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxAxles)},
    {{2, 24, 2}, R::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxRaid5AxleDrives)},
    {{2, 26, 2}, R::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxRaid6AxleDrives)},
    {{2, 28, 2}, R::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxArrayListWords)},
    {{2, 30, 2}, R::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxArraysPerSpare)},
    {{2, 32, 2}, R::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxPhyDrv)},
    {{2, 40, 4}, R::FeatureBits, offsetof(FeatureBits, fb_u32RaidLevels)},
    {{2, 44, 2}, R::FeatureBits, offsetof(FeatureBits, fb_u16StripeSizes)},
    {{2, 46, 1}, R::FeatureBits, offsetof(FeatureBits, fb_u8Migration)},
    {{2, 47, 1}, R::FeatureBits, offsetof(FeatureBits, fb_u8FlashProgress)},
    {{2, 48, 1}, R::FeatureBits, offsetof(FeatureBits, fb_u8NoUniqueCmdId)},
};

uint32_t checkKind(const ControllerPages& pages) {
    if (!pages.page[0]) return I2_RC_NOT_FOUND;
    uint32_t type = readControllerInfoField(pages, kCtrlInfoType);
    if (type < kCtrlTypeFirst || type > kCtrlTypeLast) return I2_RC_UNKNOWN_CONTROLLER_TYPE;
    if (readControllerInfoField(pages, kCtrlInfoMode) > kCtrlModeLast) return I2_RC_UNKNOWN_CONTROLLER_MODE;
    return I2_RC_NO_ERROR;
}

template <typename Cache>
uint32_t fill(const ControllerPages& pages, CacheRecord which, Cache* out) {
    if (!out) return I2_RC_INVALID_PARAMETER;
    if (uint32_t rc = checkKind(pages)) return rc;
    std::memset(out, 0, sizeof *out);
    auto* bytes = reinterpret_cast<uint8_t*>(out);
    for (const auto& row : kRows) {
        if (row.to != which) continue;
        uint32_t value = readControllerInfoField(pages, row.from);
        std::memcpy(bytes + row.at, &value, row.from.width);  // little-endian host
    }
    return I2_RC_NO_ERROR;
}

}  // namespace

const CacheFieldRow* cacheFieldRows(size_t* count) {
    *count = std::size(kRows);
    return kRows;
}

uint32_t readControllerInfoField(const ControllerPages& pages, const ControllerInfoField& field) {
    const uint8_t* record = field.page < 3 ? pages.page[field.page] : nullptr;
    if (!record || field.offset + field.width > pages.length[field.page]) return 0;
    uint32_t value = 0;
    std::memcpy(&value, record + field.offset, field.width);
    return value;
}

uint32_t fillFeatureBits(const ControllerPages& pages, FeatureBits* out) {
    return fill(pages, CacheRecord::FeatureBits, out);
}

uint32_t fillFirmwareCapabilities(const ControllerPages& pages, FirmwareCapabilities* out) {
    return fill(pages, CacheRecord::Capabilities, out);
}

uint32_t fillCurrentCtrlInfo(const ControllerPages& pages, uint64_t* out) {
    if (!out) return I2_RC_INVALID_PARAMETER;
    if (uint32_t rc = checkKind(pages)) return rc;
    const uint64_t controller = readControllerInfoField(pages, kCtrlInfoControllerId);
    *out = controller | uint64_t(readControllerInfoField(pages, kCtrlInfoProductId)) << 16 |
           uint64_t(readControllerInfoField(pages, kCtrlInfoType)) << 32 |
           uint64_t(readControllerInfoField(pages, kCtrlInfoMode)) << 40 |
           uint64_t(readControllerInfoField(pages, kCtrlInfoControllers)) << 48;
    return I2_RC_NO_ERROR;
}

}  // namespace tidecore
