// Capability tests on feature words.
#include "tidecore/decode_capability.h"

extern "C" {

int decod_isHostInterface(const FeatureBits* featureBits, uint32_t mask) {
    return featureBits != nullptr && (featureBits->fb_u32HostInterface & mask) != 0;
}

}  // extern "C"
