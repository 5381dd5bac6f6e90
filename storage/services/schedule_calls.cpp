// The schedule calls of the storage interface: the subsystem's WWN from its
// discovery record keys the host-side schedule store.
#include <cstring>
#include <vector>

#include "storage/api/client_access.h"
#include "storage/decode/c_boundary.h"
#include "storage/transport/communicator_state.h"
#include "tidecore/bga_scheduler.h"
#include "tidecore/decode_common.h"
#include "tidecore/i2_background.h"
#include "tidecore/i2_subsystem.h"
#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

constexpr size_t kDiscoveryWwnAt = RESULT_BUFFER_HEADER_SIZE + kEntryWwn;
constexpr uint32_t kPowerScheduleRecord = 88;
constexpr uint32_t kPowerScheduleSent = 80;
constexpr size_t kPowerOnCountAt = 47;

// The WWN text of DEVICE's subsystem into the first 32 bytes of LIST, then OP.
template <typename Op>
uint32_t scheduleStep(uint64_t device, BgaScheduleList* list, Op op) {
    ClientLease client;
    if (!client) return I2_RC_NOT_INITIALIZED;
    if (!list) return I2_RC_INVALID_PARAMETER;
    Communicator* comm = client->communicator;
    if (!comm) return I2_RC_NOT_INITIALIZED;
    Channel channel;
    if (uint32_t rc = resolveChannel(*comm, device, &channel)) return rc;
    // Room for every path the table keeps per device.
    std::vector<uint8_t> discovery(channel.table->entrySize() + RESULT_BUFFER_HEADER_SIZE);
    if (uint32_t rc = icc_getDiscoverPath(comm, device, discovery.data(), static_cast<uint32_t>(discovery.size())))
        return rc;
    char wwn[32] = {};
    decod_getStringWWN(wwn, discovery.data() + kDiscoveryWwnAt);
    std::memset(list->bsl_acWwn, 0, sizeof list->bsl_acWwn);
    std::memcpy(list->bsl_acWwn, wwn, strnlen(wwn, sizeof list->bsl_acWwn - 1));
    return op();
}


template <typename Op>
uint32_t onSchedules(uint64_t device, BgaScheduleList* list, Op op) {
    return cBoundary([&] { return scheduleStep(device, list, op); });
}
}  // namespace
}  // namespace tidecore

using namespace tidecore;

extern "C" {

uint32_t i2_getBGASchedule(uint64_t device, uint32_t, uint8_t type, BgaScheduleList* list, uint32_t* length) {
    return onSchedules(device, list, [&] { return bgas_getBGASchedules(nullptr, type, list, length); });
}

uint32_t i2_addBGASchedule(uint64_t device, uint32_t, BgaScheduleList* list, uint32_t length) {
    return onSchedules(device, list, [&] { return bgas_addBGASchedules(nullptr, list, length); });
}

uint32_t i2_deleteBGASchedule(uint64_t device, uint32_t session, BgaScheduleList* list, uint32_t length) {
    return onSchedules(device, list, [&] {
        if (length > kPowerOnCountAt && reinterpret_cast<const uint8_t*>(list)[kPowerOnCountAt] == 1) {
            // The power-on schedule goes: the device's power schedule is turned off
            // first, whatever that send gives.
            uint8_t off[kPowerScheduleRecord] = {};
            (void)i2_setPowerScheduleSetting(device, session, off, kPowerScheduleSent);
        }
        return bgas_deleteBGASchedules(nullptr, list, length);
    });
}

uint32_t i2_modifyBGASchedule(uint64_t device, uint32_t, BgaScheduleList* list, uint32_t length) {
    return onSchedules(device, list, [&] { return bgas_modifyBGASchedules(nullptr, list, length); });
}

}  // extern "C"
