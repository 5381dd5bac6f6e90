// Byte counts as short texts ("1.50KB", "3GB", "1024MB").
#include <cstdio>

#include "tidecore/decode_common.h"

namespace {

struct Unit {
    uint64_t size;
    uint64_t below;  // the unit applies to values below this
    const char* name;
};

constexpr uint64_t kKiB = 1ull << 10, kMiB = 1ull << 20, kGiB = 1ull << 30, kTiB = 1ull << 40;
constexpr uint64_t kKB = 1000ull, kMB = 1000000ull, kGB = 1000000000ull, kTB = 1000000000000ull;

constexpr Unit kBinaryUnits[] = {
    {kKiB, kMiB, "KB"}, {kMiB, kGiB, "MB"}, {kGiB, kTiB, "GB"}, {kTiB, 0, "TB"}};
constexpr Unit kDecimalUnits[] = {
    {kKB, kMB, "KB"}, {kMB, kGB, "MB"}, {kGB, kTB, "GB"}, {kTB, 0, "TB"}};

enum class Hundredths { Rounded, Truncated };

struct SizeStyle {
    const Unit* units;       // four units, KB to TB
    uint64_t bytesBelow;     // plain bytes below this
    Hundredths fromMB;       // how MB and larger units treat the hundredths
    bool carryToNextUnit;    // 1000 of a unit rounded up prints as 1 of the next
};

int sizeText(char* dst, uint64_t bytes, const SizeStyle& style) {
    if (bytes < 2) return std::sprintf(dst, "%dByte", static_cast<int>(bytes));
    if (bytes < style.bytesBelow)
        return std::sprintf(dst, "%uBytes", static_cast<unsigned>(bytes));
    int index = 0;
    while (index < 3 && bytes >= style.units[index].below) ++index;
    const Unit& unit = style.units[index];
    const unsigned long long whole = bytes / unit.size;
    const uint64_t rest = bytes % unit.size;

    uint64_t hundredths;
    if (index > 0 && style.fromMB == Hundredths::Truncated) {
        hundredths = rest * 100 / unit.size;
    } else {
        hundredths = (rest * 100 + unit.size / 2) / unit.size;
        if (hundredths == 100) {
            if (style.carryToNextUnit && whole + 1 == 1000 && index < 3)
                return std::sprintf(dst, "1%s", style.units[index + 1].name);
            return std::sprintf(dst, "%llu%s", whole + 1, unit.name);
        }
    }
    const unsigned h = static_cast<unsigned>(hundredths);
    if (h == 0) return std::sprintf(dst, "%llu%s", whole, unit.name);
    if (h < 10) return std::sprintf(dst, "%llu.%s%u%s", whole, "0", h, unit.name);
    return std::sprintf(dst, "%llu.%u%s", whole, h, unit.name);
}

}  // namespace

extern "C" {

int decod_getStringSize(char* dst, uint64_t bytes) {
    return sizeText(dst, bytes, {kBinaryUnits, kKiB, Hundredths::Rounded, false});
}

int decod_getStringSize1000Based(char* dst, uint64_t bytes) {
    return sizeText(dst, bytes, {kDecimalUnits, kKB, Hundredths::Rounded, true});
}

int decod_getStringSizeMax(char* dst, uint64_t bytes) {
    return sizeText(dst, bytes, {kBinaryUnits, kKiB, Hundredths::Truncated, false});
}

}  // extern "C"
