#include "storage/api/client_road.h"

#include <atomic>

#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

// Until the storage client is linked in, no process has a client.
uint32_t noClient() { return I2_RC_NOT_INITIALIZED; }
ErrorHandler* noLogger() { return nullptr; }
uint32_t noCaches(uint64_t, uint32_t, FeatureBits*, FirmwareCapabilities*) { return I2_RC_NOT_INITIALIZED; }
uint32_t noFirmware(uint64_t, uint32_t, uint8_t, uint32_t, FirmwareCommandBlock*, void*, uint32_t) {
    return I2_RC_NOT_INITIALIZED;
}
uint32_t noGroup(uint64_t, uint32_t, uint8_t, uint8_t, uint8_t, uint32_t, void*, void*, uint32_t, uint32_t) {
    return I2_RC_NOT_INITIALIZED;
}
bool noUsb(uint64_t) { return false; }

const ClientRoad kClientRoad{noClient, noLogger, noCaches, noFirmware, noGroup, noUsb};

std::atomic<const ClientRoad*> road{&kClientRoad};

}  // namespace

const ClientRoad& clientRoad() { return *road.load(std::memory_order_acquire); }

void setClientRoad(const ClientRoad* r) { road.store(r ? r : &kClientRoad, std::memory_order_release); }

}  // namespace tidecore
