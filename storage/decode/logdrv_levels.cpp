// Logical drive stripe sizes and hybrid RAID levels.
#include "tidecore/decode_diskarray.h"
#include "tidecore/decode_logdrv.h"

extern "C" {

int decod_isSupportedStripeSize(const FeatureBits* featureBits, uint32_t stripeSize) {
    if (featureBits == nullptr) return 0;
    // 128 is bit 3, and every doubling moves one bit up, to 8192 at bit 9.
    for (uint32_t size = 128, bit = 3; size <= 8192; size *= 2, ++bit) {
        if (size == stripeSize) return (featureBits->fb_u16StripeSizes >> bit) & 1u;
    }
    return 0;
}

int decod_isHybridRAIDLevel(uint32_t level) {
    switch (level) {
        case RAID_LEVEL_10:
        case RAID_LEVEL_50:
        case RAID_LEVEL_51:
        case RAID_LEVEL_55:
        case RAID_LEVEL_60:
        case RAID_LEVEL_5P:
            return 1;
        default:
            return 0;
    }
}

}  // extern "C"
