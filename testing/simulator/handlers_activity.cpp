// Background activities: start (xx01, or 0x0606 with a pattern), stop
// (xx02), pause (xx03), resume (xx04) and progress (xx05) of media patrol,
// initialisation, rebuild, synchronisation, redundancy check and spare
// check. A running activity advances on the device clock.
#include "testing/simulator/sim_handlers.h"
#include "testing/simulator/sim_layouts.h"

namespace testing_support {
namespace {

// Firmware completion of a control or progress read while the activity does
// not run (travels as ASCQ 0x51).
constexpr uint16_t kFwActivityNotRunning = 0x0051;

struct ActivityOpcodes {
    SimActivity activity;
    uint16_t family;  // high byte of the opcodes
    const SimLayout* progress;
};
constexpr ActivityOpcodes kActivities[] = {
    {SimActivity::MediaPatrol, 0x0500, &kSimMediaPatrolProgress},
    {SimActivity::Initialization, 0x0600, &kSimProgress},
    {SimActivity::Rebuild, 0x0800, &kSimRebuildProgress},
    {SimActivity::Synchronization, 0x0900, &kSimProgress},
    {SimActivity::RedundancyCheck, 0x0C00, &kSimProgress},
    {SimActivity::SpareCheck, 0x1300, &kSimProgress},
};

SimReply activityCommand(SimulatedSubsystem& sub, const SimCommand& c, const ActivityOpcodes& a) {
    auto& s = sub.storage();
    const int64_t now = sub.deviceTime();
    const uint8_t step = static_cast<uint8_t>(c.opcode() & 0xFF);
    if (step == 0x01 || step == 0x06) {
        s.startActivity(a.activity, c.be16(6), now, c.be16(8));
        return {};
    }
    const uint8_t percent = s.activityPercent(a.activity, now);  // may end it
    SimObject& act = s.activity(a.activity);
    const uint64_t state = act.number("state");
    if (state == kSimActivityInactive) return SimReply::fail(kFwActivityNotRunning);
    switch (step) {
        case 0x02: act.setNumber("state", kSimActivityInactive); return {};
        case 0x03:
            act.setNumber("percent", percent);
            act.setNumber("state", kSimActivityPaused);
            return {};
        case 0x04:
            act.setNumber("since", now);
            act.setNumber("state", kSimActivityRunning);
            return {};
        default: break;
    }
    SimRecord r(*a.progress);
    if (a.progress == &kSimRebuildProgress) {
        r.setNumber("array", static_cast<int64_t>(act.number("object")));
        r.setNumber("sequence", c.be16(8));
    } else if (a.progress->find("id")) {
        r.setNumber("id", static_cast<int64_t>(act.number("object")));
    }
    r.setNumber("percent", percent);
    r.setNumber("state", static_cast<int64_t>(state));
    return SimReply::withHeader(r.bytes());
}

}  // namespace

void addActivityHandlers(SimHandlerTable& table) {
    for (const auto& a : kActivities)
        for (uint16_t step : {0x01, 0x02, 0x03, 0x04, 0x05})
            table.add(static_cast<uint16_t>(a.family | step), [a](SimulatedSubsystem& sub, const SimCommand& c) {
                return activityCommand(sub, c, a);
            });
    table.add(0x0606, [](SimulatedSubsystem& sub, const SimCommand& c) { return activityCommand(sub, c, kActivities[1]); });
}

}  // namespace testing_support
