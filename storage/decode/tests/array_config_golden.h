// One array configuration entry written byte by byte from its layout: an
// array with one list word, one drive and one RAID 5 logical drive on one
// axle of one member. Shared by the decoder tests and the simulated device's.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace decode_golden {

// {offset in the entry, bytes}; every other byte is zero here, and is left
// open for a device (names, sequence numbers and such).
struct Golden {
    size_t offset;
    std::vector<uint8_t> bytes;
};
inline const Golden kGoldenEntry[] = {
    {32, {0x07, 0x00}},                                       // parity cache reference 7
    {34, {0x01, 0x00}},                                       // 1 logical drive entry
    {36, {0x01, 0x00}},                                       // 1 physical drive entry
    {44, {0x10, 0x00, 0x00, 0x00}},                           // state: valid
    {48, {0x01, 0x00, 0x00, 0x00}},                           // 1 list word at 116
    {120, {0x03, 0x00}},                                      // drive id 3
    {144, {0x00, 0x00, 0x20, 0x01}},                          // working member
    {148, {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}},  // 8 GiB physical
    {156, {0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00}},  // 4 GiB configurable
    {200, {0x02, 0x00}},                                      // logical drive 2 (entry at 196)
    {208, {0x05}},                                            // RAID 5
    {264, {0x01, 0x00}},                                      // 1 axle
    {268, {0x01, 0x00}},                                      // 1 member
    {332, {0x00, 0x00, 0x01, 0x00}},                          // axle 0 of 1 member
    {360, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},  // from sector 0
    {368, {0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00}},  // 512 MiB long
};
inline constexpr size_t kGoldenLength = 404;  // 116 + 4 + 76 + 208

inline std::vector<uint8_t> goldenEntry() {
    std::vector<uint8_t> entry(kGoldenLength, 0);
    for (const Golden& g : kGoldenEntry)
        std::copy(g.bytes.begin(), g.bytes.end(), entry.begin() + g.offset);
    return entry;
}

}  // namespace decode_golden
