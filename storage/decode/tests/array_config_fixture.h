// Array configuration replies built from specs of arrays, drives and logical
// drives, laid out field by field as the device sends them.
#pragma once

#include <cstdint>
#include <numeric>
#include <vector>

#include "reply_fixture.h"

namespace decode_test {

struct DriveSpec {
    uint16_t id;
    uint32_t state = 0x01200000;  // top byte 1 with bit 21: a working member
    uint64_t physicalSectors = 0;
    uint64_t configurableSectors = 0;
};

struct LogDrvSpec {
    uint16_t id;
    uint8_t level;
    std::vector<uint16_t> axleMembers;  // member count of each axle
    uint64_t startSectors = 0;          // extent on every drive
    uint64_t lengthSectors = 0;
};

struct ArraySpec {
    uint16_t reference = 0;
    uint32_t flags = 1u << 4;  // valid
    uint32_t listWords = 0;
    std::vector<DriveSpec> drives;
    std::vector<LogDrvSpec> logDrvs;
};

inline void putBytes(std::vector<uint8_t>& out, size_t at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

inline std::vector<uint8_t> encodeLogDrv(const LogDrvSpec& ld) {
    const size_t axles = ld.axleMembers.size();
    const size_t members = std::accumulate(ld.axleMembers.begin(), ld.axleMembers.end(), size_t{0});
    size_t size = axles < 2 ? 208 : 136 + 72 * axles;
    if (members > axles) size += 48 * (members - axles);
    std::vector<uint8_t> out(size, 0);
    putBytes(out, 4, ld.id, 2);
    putBytes(out, 12, ld.level, 1);
    putBytes(out, 68, axles, 2);
    putBytes(out, 72, members, 2);
    size_t at = 136;
    for (size_t axle = 0; axle < axles; ++axle) {
        putBytes(out, at, axle, 2);
        putBytes(out, at + 2, ld.axleMembers[axle], 2);
        at += 24 + 48 * ld.axleMembers[axle];
    }
    putBytes(out, 164, ld.startSectors, 8);  // the first member's extent
    putBytes(out, 172, ld.lengthSectors, 8);
    return out;
}

inline std::vector<uint8_t> encodeArray(const ArraySpec& array) {
    const size_t words = array.listWords == 0 ? 1 : array.listWords;
    std::vector<uint8_t> out(116 + 4 * words + 76 * array.drives.size(), 0);
    putBytes(out, 32, array.reference, 2);
    putBytes(out, 34, array.logDrvs.size(), 2);
    putBytes(out, 36, array.drives.size(), 2);
    putBytes(out, 44, array.flags, 4);
    putBytes(out, 48, array.listWords, 4);
    size_t at = 116 + 4 * words;
    for (const DriveSpec& drive : array.drives) {
        putBytes(out, at, drive.id, 2);
        putBytes(out, at + 24, drive.state, 4);
        putBytes(out, at + 28, drive.physicalSectors, 8);
        putBytes(out, at + 36, drive.configurableSectors, 8);
        at += 76;
    }
    for (const LogDrvSpec& ld : array.logDrvs) {
        const std::vector<uint8_t> bytes = encodeLogDrv(ld);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

// A reply holding ARRAYS end to end; offsets[i] is where array i begins.
struct ArrayCfgReply : Reply {
    std::vector<size_t> offsets;
    explicit ArrayCfgReply(const std::vector<ArraySpec>& arrays) {
        for (const ArraySpec& array : arrays) {
            offsets.push_back(bytes.size());
            const std::vector<uint8_t> entry = encodeArray(array);
            bytes.insert(bytes.end(), entry.begin(), entry.end());
        }
        syncDataSize();
    }
    const uint8_t* entry(size_t i) const { return bytes.data() + offsets.at(i); }
};

constexpr uint64_t kMiBSectors = 2048;
constexpr uint64_t kGiBSectors = 1024 * kMiBSectors;

// Two arrays: array 0 with four drives, a RAID 5 logical drive on one axle
// and a RAID 50 logical drive spanning two axles; array 1 with two drives and
// a RAID 1 logical drive.
inline std::vector<ArraySpec> twoArrays() {
    ArraySpec first;
    first.reference = 7;
    first.listWords = 2;
    first.drives = {{3, 0x01200000, 120 * kGiBSectors, 100 * kGiBSectors},
                    {4, 0x01200000, 120 * kGiBSectors, 101 * kGiBSectors},
                    {5, 0x01200000, 130 * kGiBSectors, 110 * kGiBSectors},
                    {6, 0x01200000, 120 * kGiBSectors, 100 * kGiBSectors}};
    first.logDrvs = {{0, 5, {4}, 0, 200 * kMiBSectors},
                     {1, 80, {2, 2}, 200 * kMiBSectors, 100 * kMiBSectors}};
    ArraySpec second;
    second.reference = 9;
    second.drives = {{8, 0x01200000, 50 * kGiBSectors, 40 * kGiBSectors},
                     {9, 0x01200000, 50 * kGiBSectors, 40 * kGiBSectors}};
    second.logDrvs = {{2, 1, {2}, 10 * kGiBSectors, 5 * kGiBSectors}};
    return {first, second};
}

}  // namespace decode_test
