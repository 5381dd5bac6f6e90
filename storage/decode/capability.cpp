// Capability tests on feature words.
#include "tidecore/decode_capability.h"

extern "C" {

int decod_isHostInterface(const FeatureBits* featureBits, uint32_t mask) {
    return featureBits != nullptr && (featureBits->fb_u32HostInterface & mask) != 0;
}

int decod_isDriveInterface(const FeatureBits* featureBits, uint32_t mask) {
    return featureBits != nullptr && (featureBits->fb_u16DriveInterface & mask) != 0;
}

int decod_isRAIDLevel(const FeatureBits* featureBits, uint32_t mask) {
    return featureBits != nullptr && (featureBits->fb_u32RaidLevels & mask) != 0;
}

int decod_isMultiNodeSupported(uint32_t flags) { return (flags >> 0) & 1u; }
int decod_isVlanSupported(uint32_t flags) { return (flags >> 1) & 1u; }
int decod_isLinkAggrSupported(uint32_t flags) { return (flags >> 2) & 1u; }
int decod_isSlpSupported(uint32_t flags) { return (flags >> 3) & 1u; }

}  // extern "C"
