// Host ports: iSCSI objects (0x0E01: ports, kind 1; the session list, kind
// 11) and the session delete (0x0E0C); Fibre Channel port information
// (0x1601) and SAS host port information (0x1B01).
#include "testing/simulator/sim_handlers.h"
#include "testing/simulator/sim_layouts.h"

namespace testing_support {
namespace {

constexpr uint8_t kIscsiKindPorts = 1;
constexpr uint8_t kIscsiKindSessions = 11;
constexpr uint16_t kFwNoSuchSession = 0x0056;

// Ports: u16 count at 68, 32-byte records from 72, from the port in bytes 6-7.
SimReply iscsiPorts(SimulatedSubsystem& sub, const SimCommand& c) {
    std::vector<uint8_t> payload(8, 0);
    uint16_t count = 0;
    for (auto& p : sub.storage().iscsiPorts) {
        if (p.id() < c.be16(6) || count == replyCount(c)) continue;
        if (64 + payload.size() + kSimIscsiPort.size > replyRoom(c)) break;
        std::vector<uint8_t> r = p.main().bytes();
        r.resize(kSimIscsiPort.size);
        payload.insert(payload.end(), r.begin(), r.end());
        ++count;
    }
    putLe(payload, 4, count, 2);
    return SimReply::withHeader(std::move(payload));
}

// The session list of a port: u16 count at 70, 448-byte records from 72;
// one record, its newest session.
SimReply iscsiSessions(SimulatedSubsystem& sub, const SimCommand& c) {
    const auto port = static_cast<uint8_t>(c.be16(6));
    const unsigned sessions = sub.storage().iscsiSessions[port];
    if (sessions == 0) return SimReply::withHeader({});
    std::vector<uint8_t> payload(8, 0);
    putLe(payload, 6, 1, 2);
    SimRecord r(kSimIscsiSession);
    r.setNumber("port", port);
    r.setNumber("session", sessions - 1);
    payload.insert(payload.end(), r.bytes().begin(), r.bytes().end());
    return SimReply::withHeader(std::move(payload));
}

SimReply iscsiInfo(SimulatedSubsystem& sub, const SimCommand& c) {
    switch (c.block[8]) {
        case kIscsiKindPorts: return iscsiPorts(sub, c);
        case kIscsiKindSessions: return iscsiSessions(sub, c);
        default: return SimReply::withHeader({});  // the subsystem holds none of the other objects
    }
}

SimReply iscsiDeleteSession(SimulatedSubsystem& sub, const SimCommand& c) {
    auto& count = sub.storage().iscsiSessions[static_cast<uint8_t>(c.be16(6))];
    if (count == 0) return SimReply::fail(kFwNoSuchSession);
    --count;
    return {};
}

SimReply portRecords(const SimCommand& c, std::vector<SimObject>& ports, const SimLayout& layout) {
    return pagedReply<SimObject>(c, ports, [&](SimObject& p) {
        std::vector<uint8_t> r = p.main().bytes();
        r.resize(layout.size);
        return r;
    });
}

}  // namespace

void addPortHandlers(SimHandlerTable& table) {
    table.add(0x0E01, iscsiInfo);
    table.add(0x0E0C, iscsiDeleteSession);
    table.add(0x1601, [](SimulatedSubsystem& sub, const SimCommand& c) {
        return portRecords(c, sub.storage().fcPorts, kSimFcPort);
    });
    table.add(0x1B01, [](SimulatedSubsystem& sub, const SimCommand& c) {
        return portRecords(c, sub.storage().sasPorts, kSimSasPort);
    });
}

}  // namespace testing_support
