// The iSCSI ping from a controller port (0x0E04): the 584-byte ping record
// comes to the device, its IPv4 address at bytes 68-71; the port is byte 7.
// The addresses of the storage model's "pingReplies" answer.
#include <cstdio>

#include "testing/simulator/sim_handlers.h"

namespace testing_support {
namespace {

constexpr size_t kPingRecordSize = 584;
constexpr size_t kPingAddressAt = 68;
constexpr uint16_t kFwNoPingReply = 0x0055;

SimReply ping(SimulatedSubsystem& sub, const SimCommand& c) {
    if (c.block[7] >= sub.storage().iscsiPorts.size()) return SimReply::fail(kFwInvalidParameter);
    if (c.dataOut.size() < kPingRecordSize) return SimReply::fail(kFwInvalidParameter);
    const uint8_t* a = c.dataOut.data() + kPingAddressAt;
    char dotted[16];
    std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    if (!sub.storage().pingReplies.count(dotted)) return SimReply::fail(kFwNoPingReply);
    return {};
}

}  // namespace

void addPingHandlers(SimHandlerTable& table) { table.add(0x0E04, ping); }

}  // namespace testing_support
