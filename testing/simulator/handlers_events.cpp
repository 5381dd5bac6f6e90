// The event logs: clear (0x0701), read (0x0704), the statistics of a log
// (0x070C) and a software event posted by the host (0x070E). Byte 14 names
// the log by its location code: 1 the runtime log, 2 the DDF log, 4 the
// NVRAM log.
#include "testing/simulator/sim_handlers.h"
#include "testing/simulator/sim_layouts.h"

namespace testing_support {
namespace {

SimEventLog* logOf(SimulatedSubsystem& sub, const SimCommand& c) {
    auto& logs = sub.storage().eventLogs;
    auto it = logs.find(c.block[14]);
    return it == logs.end() ? nullptr : &it->second;
}

// COUNT records (bytes 8-9) from the record whose sequence number is the
// start (bytes 6-7), in the order posted; none when the log does not hold it.
SimReply readEvents(SimulatedSubsystem& sub, const SimCommand& c) {
    SimEventLog* log = logOf(sub, c);
    if (!log) return SimReply::fail(kFwInvalidParameter);
    const uint16_t start = c.be16(6);
    const size_t count = c.be16(8);
    auto first = std::find_if(log->records.begin(), log->records.end(),
                              [&](const SimRecord& r) { return r.number("sequence") == start; });
    std::vector<uint8_t> payload;
    for (auto it = first; it != log->records.end() && payload.size() / kSimEvent.size < count; ++it) {
        if (64 + payload.size() + kSimEvent.size > replyRoom(c)) break;
        payload.insert(payload.end(), it->bytes().begin(), it->bytes().begin() + kSimEvent.size);
    }
    return SimReply::withHeader(std::move(payload));
}

// First and last sequence numbers and the number held; an empty log gives
// the next number as first, the one before it as last.
SimReply locationStats(SimulatedSubsystem& sub, const SimCommand& c) {
    SimEventLog* log = logOf(sub, c);
    if (!log) return SimReply::fail(kFwInvalidParameter);
    SimRecord r(kSimEventLocation);
    const bool empty = log->records.empty();
    r.setNumber("first", empty ? log->nextSequence : static_cast<int64_t>(log->records.front().number("sequence")));
    r.setNumber("last", empty ? static_cast<uint16_t>(log->nextSequence - 1)
                              : static_cast<int64_t>(log->records.back().number("sequence")));
    r.setNumber("count", static_cast<int64_t>(log->records.size()));
    return SimReply::withHeader(r.bytes());
}

SimReply clearEvents(SimulatedSubsystem& sub, const SimCommand& c) {
    auto& logs = sub.storage().eventLogs;
    auto it = logs.find(c.block[14] ? c.block[14] : kSimEventsRuntime);
    if (it == logs.end()) return SimReply::fail(kFwInvalidParameter);
    it->second.records.clear();
    return {};
}

// An event record behind the 64-byte header goes into the runtime log; the
// device numbers it and stamps it with its own time.
SimReply postSoftwareEvent(SimulatedSubsystem& sub, const SimCommand& c) {
    if (c.dataOut.size() < 64 + kSimEvent.size) return SimReply::fail(kFwInvalidParameter);
    SimRecord event(kSimEvent);
    event.patch(0, std::span(c.dataOut).subspan(64, kSimEvent.size));
    event.setNumber("time", sub.deviceTime());
    sub.storage().eventLogs[kSimEventsRuntime].post(std::move(event), sub.deviceTime());
    return {};
}

}  // namespace

void addEventHandlers(SimHandlerTable& table) {
    table.add(0x0701, clearEvents);
    table.add(0x0704, readEvents);
    table.add(0x070C, locationStats);
    table.add(0x070E, postSoftwareEvent);
}

}  // namespace testing_support
