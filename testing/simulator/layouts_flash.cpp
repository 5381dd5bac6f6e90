// Firmware images as the device reads them, and the replies of its flash
// commands.
#include "testing/simulator/sim_layouts.h"

namespace testing_support {
namespace {

using E = SimEncoding;

// The controller image header: the device takes its firmware version from
// bytes 12-15.
constexpr SimField kGvHeader[] = {
    {"signature", 0, 2, E::Text},
    {"modelCode", 2, 2},
    {"boardCode", 4, 2},
    {"variantCode", 6, 2},
    {"productId", 8, 2},
    {"versionMajor", 12, 1},
    {"versionMinor", 13, 1},
    {"versionBuild", 14, 1},
    {"versionFourth", 15, 1},
    {"crc", 44, 4},
    {"productFlag", 49, 1},
};

constexpr SimField kCvxfHeader[] = {
    {"headerVersion", 0, 4},
    {"signature", 4, 4},
    {"checksum", 8, 4},
    {"imageSize", 24, 4},
    {"productType", 32, 4},
    {"flashType", 42, 2},
    {"major", 108, 1},
    {"minor", 109, 1},
    {"build", 110, 1},
    {"checksumType", 114, 1},
};

// The running firmware's version (0x0360), after the result header.
constexpr SimField kVersion[] = {
    {"major", 0, 1},
    {"minor", 1, 1},
    {"build", 2, 1},
    {"fourth", 3, 1},
    {"text", 16, 32, E::Text},
};

// 0x1D03: percent of the flash programmed.
constexpr SimField kProgress[] = {
    {"progress", 0, 8},
};

}  // namespace

const SimLayout kSimGvImageHeader{"gvImageHeader", 128, kGvHeader};
const SimLayout kSimCvxfImageHeader{"cvxfImageHeader", 256, kCvxfHeader};
const SimLayout kSimFlashVersion{"flashVersion", 128, kVersion};
const SimLayout kSimFlashProgress{"flashProgress", 8, kProgress};

}  // namespace testing_support
