// The RAID levels a controller offers for a drive count, the automatic level,
// the axle rules and the RAID 5/6 parity algorithms.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "storage/decode/raid_level_table.h"

#include "tidecore/result_codes.h"
#include "tidecore/decode_diskarray.h"

namespace {

uint32_t ceilDiv(uint32_t a, uint32_t b) { return (a + b - 1) / b; }

}  // namespace

extern "C" {

uint32_t decod_getSupportedRAIDLevels(const FeatureBits* featureBits,
                                      const FirmwareCapabilities* capabilities,
                                      uint16_t driveCount, uint32_t* levels, uint32_t* count) {
    if (featureBits == nullptr || capabilities == nullptr || levels == nullptr ||
        count == nullptr)
        return I2_RC_INVALID_PARAMETER;
    const uint32_t bits = featureBits->fb_u32RaidLevels;
    const uint32_t n = driveCount;
    uint32_t found = 0;
    auto add = [&](uint32_t level) { levels[found++] = level; };

    if (n >= 1) add(RAID_LEVEL_0);
    if (n == 2) {
        add(RAID_LEVEL_1);
        if (bits & FEATURE_RAID_5_50_1E) add(RAID_LEVEL_1E);
    } else if (n >= 3) {
        const uint32_t raid5Axle = capabilities->fc_u16MaxRaid5AxleDrives;
        const uint32_t raid6Axle = capabilities->fc_u16MaxRaid6AxleDrives;
        if ((bits & FEATURE_RAID_5_50_1E) && n <= raid5Axle) add(RAID_LEVEL_5);
        if ((bits & FEATURE_RAID_5P) && n <= raid5Axle) add(RAID_LEVEL_5P);
        if ((bits & FEATURE_RAID_6) && n >= 4 && n <= raid6Axle) add(RAID_LEVEL_6);
        if ((bits & FEATURE_RAID_60) && n >= 8) add(RAID_LEVEL_60);
        if (n >= 4 && n % 2 == 0) add(RAID_LEVEL_10);
        if (bits & FEATURE_RAID_5_50_1E) {
            if (n >= 6) add(RAID_LEVEL_50);
            if (n <= 32) add(RAID_LEVEL_1E);
        }
    }
    *count = found;
    return I2_RC_NO_ERROR;
}

int decod_isSupportedRAIDLevel(const FeatureBits* featureBits,
                               const FirmwareCapabilities* capabilities, uint32_t level,
                               uint16_t driveCount) {
    uint32_t levels[DECOD_MAX_SUPPORTED_RAID_LEVELS];
    uint32_t count = 0;
    if (decod_getSupportedRAIDLevels(featureBits, capabilities, driveCount, levels, &count) !=
        I2_RC_NO_ERROR)
        return 0;
    return std::find(levels, levels + count, level) != levels + count;
}

uint32_t decod_getAutoRaidLevelAndAxle(const FeatureBits* featureBits,
                                       const FirmwareCapabilities* capabilities,
                                       uint16_t driveCount, uint8_t* level, uint16_t* axles) {
    if (featureBits == nullptr || capabilities == nullptr || level == nullptr ||
        axles == nullptr)
        return I2_RC_INVALID_PARAMETER;
    const uint32_t n = driveCount;
    if (n == 0 || n > capabilities->fc_u16MaxPhyDrvPerArray) return I2_RC_MAX_PHYSICAL_DRIVES_PER_DISK_ARRAY;
    const uint32_t raid5Axle = capabilities->fc_u16MaxRaid5AxleDrives;
    uint8_t chosen = n == 1 ? RAID_LEVEL_0 : RAID_LEVEL_1;
    uint32_t axleCount = 1;
    if (featureBits->fb_u32RaidLevels & FEATURE_RAID_5_50_1E) {
        if (n > raid5Axle) {
            if (raid5Axle == 0) return I2_RC_MAX_PHYSICAL_DRIVES_PER_DISK_ARRAY;
            chosen = RAID_LEVEL_50;
            axleCount = ceilDiv(n, raid5Axle);
        } else if (n > 2) {
            chosen = RAID_LEVEL_5;
        }
    }
    *level = chosen;
    *axles = static_cast<uint16_t>(axleCount);
    return I2_RC_NO_ERROR;
}

uint32_t decod_getAutoAxle(const FeatureBits* featureBits,
                           const FirmwareCapabilities* capabilities, uint16_t driveCount,
                           uint32_t level, uint16_t* axles) {
    if (featureBits == nullptr || capabilities == nullptr || axles == nullptr)
        return I2_RC_INVALID_PARAMETER;
    const uint32_t n = driveCount;
    const uint32_t maxAxles = capabilities->fc_u16MaxAxles;
    uint32_t result = 1;
    switch (level) {
        case RAID_LEVEL_10:
        case RAID_LEVEL_51:
            result = 2;
            break;
        case RAID_LEVEL_50:
            if (n < 17) {
                result = 2;
            } else if (8 * maxAxles >= n) {
                result = ceilDiv(n, 8);
            } else {
                if (capabilities->fc_u16MaxRaid5AxleDrives == 0) return I2_RC_INVALID_NUMBER_OF_AXLES;
                result = (maxAxles + n - 1) / capabilities->fc_u16MaxRaid5AxleDrives;
            }
            break;
        case RAID_LEVEL_60:
            if (n < 17) {
                result = 2;
            } else if (8 * maxAxles >= n) {
                result = ceilDiv(n, 8);
            } else {
                result = ceilDiv(n, 16);
            }
            break;
        default:
            break;
    }
    *axles = static_cast<uint16_t>(result);
    return I2_RC_NO_ERROR;
}

int decod_isValidAxle(const FeatureBits* featureBits, const FirmwareCapabilities* capabilities,
                      uint32_t level, uint16_t axles, uint16_t driveCount) {
    if (featureBits == nullptr || capabilities == nullptr) return 0;
    const uint32_t n = driveCount;
    switch (level) {
        case RAID_LEVEL_10:
            return axles == 2;
        case RAID_LEVEL_51:
            return axles == 2 && n <= 2u * capabilities->fc_u16MaxRaid5AxleDrives;
        case RAID_LEVEL_50:
            if (axles == 0) return 0;
            return n / axles >= 3 && n / axles <= capabilities->fc_u16MaxRaid5AxleDrives;
        case RAID_LEVEL_60:
            if (axles == 0) return 0;
            return n / axles >= 4 && n / axles <= capabilities->fc_u16MaxRaid6AxleDrives;
        default:
            return 1;
    }
}

uint16_t decod_getMinimumAxle(const FirmwareCapabilities* capabilities, uint16_t driveCount,
                              uint32_t level) {
    if (capabilities == nullptr) return 0;
    const uint32_t n = driveCount;
    const uint32_t maxAxles = capabilities->fc_u16MaxAxles;
    switch (level) {
        case RAID_LEVEL_10:
        case RAID_LEVEL_51:
            return 2;
        case RAID_LEVEL_50:
        case RAID_LEVEL_60: {
            if (n < 33) return 2;
            if (16 * maxAxles > n) return static_cast<uint16_t>(ceilDiv(n, 16));
            const uint32_t axleDrives = level == RAID_LEVEL_50
                                            ? capabilities->fc_u16MaxRaid5AxleDrives
                                            : capabilities->fc_u16MaxRaid6AxleDrives;
            if (axleDrives == 0) return 0;
            return static_cast<uint16_t>((maxAxles + n - 1) / axleDrives);
        }
        default:
            return 1;
    }
}

int decod_getStringSupportedRAIDLevels(const FeatureBits* featureBits,
                                       const FirmwareCapabilities* capabilities, char* dst,
                                       uint16_t driveCount, const char* modelName) {
    uint32_t levels[DECOD_MAX_SUPPORTED_RAID_LEVELS];
    uint32_t count = 0;
    if (dst == nullptr) return 0;
    dst[0] = '\0';
    if (decod_getSupportedRAIDLevels(featureBits, capabilities, driveCount, levels, &count) !=
        I2_RC_NO_ERROR)
        return 0;
    if (count >= 8) {
        std::strcpy(dst, "All");
        return 3;
    }
    const bool without1E = std::strstr("Veltrix5 Z12", modelName ? modelName : "") != nullptr;
    size_t length = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (i > 0 && without1E && levels[i] == RAID_LEVEL_1E) continue;
        const char* name = tidecore::decode::raidLevelShortName(levels[i]);
        if (length != 0) dst[length++] = ' ';
        const size_t nameLength = std::strlen(name);
        std::memcpy(dst + length, name, nameLength + 1);
        length += nameLength;
    }
    return static_cast<int>(length);
}

const char* decod_getStringR5Algorithm(uint32_t code) {
    static constexpr const char* texts[] = {"right asymmetric", "left symmetric",
                                            "right symmetric", "left asymmetric",
                                            "right asymmetric"};
    return code < std::size(texts) ? texts[code] : "unknown";
}

int decod_isR5and6AlgorithmApplicable(uint32_t level) {
    switch (level) {
        case RAID_LEVEL_5:
        case RAID_LEVEL_6:
        case RAID_LEVEL_50:
        case RAID_LEVEL_55:
        case RAID_LEVEL_60:
        case RAID_LEVEL_5P:
            return 1;
        default:
            return 0;
    }
}

uint32_t decod_validateR5Algorithm(uint32_t code) {
    return code <= 4 ? I2_RC_NO_ERROR : I2_RC_INVALID_RAID5_ALGORITHM;
}

}  // extern "C"
