// Conversions between logical sizes, per-drive partition sizes and physical
// sizes by RAID level.
#include "storage/decode/saturating.h"
#include "tidecore/decode_diskarray.h"

using namespace tidecore::decode;

namespace {

using u128 = unsigned __int128;

// How a level spreads a logical size over n drives: the logical size is
// per-drive size x DATA / DIVISOR; a DATA of 0 means the level (or the drive
// count) holds no data.
struct Spread {
    int64_t data;     // drives' worth of data (may be 0 or less: nothing held)
    uint32_t halves;  // 2 for the mirrors, whose logical size is half of n drives
    int64_t dataDrives;
};

Spread spreadOf(uint32_t level, uint16_t drives, uint16_t axles) {
    const int64_t n = drives, a = axles;
    switch (level) {
        case RAID_LEVEL_0:
        case RAID_LEVEL_JBOD: return {n, 1, n};
        case RAID_LEVEL_1:
        case RAID_LEVEL_10:
        case RAID_LEVEL_1E: return {n, 2, n};
        case RAID_LEVEL_5:
        case RAID_LEVEL_5P: return {n - 1, 1, n - 1};
        case RAID_LEVEL_6: return {n - 2, 1, n - 2};
        case RAID_LEVEL_50: return {n - a, 1, n - a};
        case RAID_LEVEL_51: return {n / 2 - 1, 1, n / 2};
        case RAID_LEVEL_60: return {n - 2 * a, 1, n - 2 * a};
        default: return {0, 1, n};
    }
}

// SIZE rounded down (UP false) or up to a multiple of 2 x STRIPE.
uint64_t roundToStripes(uint64_t size, uint64_t stripe, bool up) {
    if (stripe == 0) return size;
    const u128 unit = u128{stripe} * 2;
    const u128 whole = (u128{size} + (up ? unit - 1 : 0)) / unit;
    return saturate(whole * unit);
}

}  // namespace

extern "C" {

uint64_t decod_convertPartitionSizeToLogSize(uint64_t partition, uint16_t drives, uint32_t level,
                                             uint16_t axles, uint64_t stripe) {
    const Spread spread = spreadOf(level, drives, axles);
    if (spread.data <= 0) return 0;
    const uint64_t rounded = roundToStripes(partition, stripe, false);
    return saturate(u128{rounded} * static_cast<uint64_t>(spread.data) / spread.halves);
}

uint64_t decod_convertPhySizeToLogSize(uint64_t physical, uint16_t drives, uint32_t level,
                                       uint16_t axles, uint64_t stripe) {
    if (drives == 0) return 0;
    return decod_convertPartitionSizeToLogSize(physical / drives, drives, level, axles, stripe);
}

uint64_t decod_logSizeToPartitionSizeNoRounding(uint64_t logical, uint16_t drives,
                                                uint32_t level, uint16_t axles,
                                                uint16_t* dataDrives) {
    const Spread spread = spreadOf(level, drives, axles);
    if (dataDrives != nullptr)
        *dataDrives = static_cast<uint16_t>(spread.dataDrives > 0 ? spread.dataDrives : 0);
    if (spread.data <= 0 || logical == 0) return 0;
    const u128 dividend = u128{logical} * spread.halves;
    const u128 divisor = static_cast<uint64_t>(spread.data);
    if (divisor > dividend) return 1;
    return saturate(dividend / divisor);
}

uint64_t decod_convertLogSizeToPartitionSize(uint64_t logical, uint16_t drives, uint32_t level,
                                             uint16_t axles, uint64_t stripe) {
    return roundToStripes(
        decod_logSizeToPartitionSizeNoRounding(logical, drives, level, axles, nullptr), stripe,
        true);
}

uint64_t decod_convertLogSizeToPhySize(uint64_t logical, uint16_t drives, uint32_t level,
                                       uint16_t axles, uint64_t stripe) {
    return mulSat(drives,
                  decod_convertLogSizeToPartitionSize(logical, drives, level, axles, stripe));
}

}  // extern "C"
