// Whether drives are lost to their arrays.
#include "tidecore/decode_array_health.h"
#include "tidecore/decode_phydrv.h"

namespace {

constexpr uint16_t kOffline = 0x8000, kMissing = 0x8001;

}  // namespace

extern "C" {

int decod_bPDDeadOrMissing(uint32_t statusWord) {
    uint16_t slots[PHYDRV_STATUS_SLOTS];
    uint32_t count = 0;
    if (decod_getPhyDrvOpStatus(statusWord, slots, &count) != 0) return 0;
    for (uint32_t i = 0; i < count && i < PHYDRV_STATUS_SLOTS; ++i) {
        if (slots[i] == kOffline || slots[i] == kMissing) return 1;
    }
    return 0;
}

}  // extern "C"
