// Settings records the device keeps whole (a write is what the matching read
// gives back), the device time, and the plain commands: controls without
// data, and reads of objects this device holds none of.
#include <iterator>

#include "testing/simulator/sim_handlers.h"

namespace testing_support {
namespace {

// {read, write}: a write is kept whole under its opcode; the read gives it back.
constexpr std::pair<uint16_t, uint16_t> kSettingsPairs[] = {
    {0x0305, 0x0306},  // subsystem settings
    {0x0353, 0x0354},  // clique settings
    {0x0705, 0x0709},  // event settings
    {0x0E02, 0x0E03},  // iSCSI settings
    {0x0F03, 0x0F04},  // enclosure settings
    {0x0F06, 0x0F0B},  // FRU
    {0x1602, 0x1603},  // Fibre Channel port settings
    {0x1702, 0x1703},  // parallel SCSI port settings
    {0x1B02, 0x1B03},  // SAS host port settings
    {0x2001, 0x2002},  // LCD
    {0x2102, 0x2103},  // UPS settings
};

// Controls without data that change nothing the device reports.
constexpr uint16_t kControls[] = {
    0x0350, 0x0351,                                  // maintenance mode
    0x0413, 0x0414, 0x0415,                          // controller condition, transport
    0x0708,                                          // event settings reset
    0x0F02, 0x0F05, 0x0F0C, 0x0F0D, 0x0F0E, 0x0F0F,  // locate, battery reconditioning
    0x0F10, 0x0F12,                                  // locate FRU, clear DDF
    0x1002, 0x1100, 0x1101, 0x1501,                  // error table, buzzer, defect list
    0x1804, 0x1806, 0x1C01, 0x2104,                  // PHY controls, SAS statistics, UPS
};

// Reads of objects this device holds none of: an empty reply.
constexpr uint16_t kNoneHeld[] = {
    0x0352,                                                  // clique
    0x0B00, 0x0B03, 0x0B07,                                  // initiators, LUN mapping
    0x0E08, 0x0E09,                                          // CHAP records, nodes
    0x1208, 0x1209,                                          // performance statistics
    0x1500,                                                  // defect list
    0x1604, 0x1605,                                          // Fibre Channel logins, initiators
    0x1701, 0x1704, 0x1710, 0x1711, 0x1713,                  // parallel SCSI ports
    0x1801, 0x1802, 0x1803, 0x1805,                          // SAS topology, PHY logs
    0x1B04, 0x1B05,                                          // SAS initiators, PHY statistics
    0x1E03, 0x1F01, 0x1F02,                                  // slot WWNs, zoning
    0x2101, 0x2205, 0x2206,                                  // UPS, clones, associations
};

// Fixed records read as the device's blank values, sized to the transfer.
constexpr uint16_t kBlankReads[] = {
    0x1001,  // error table
    0x1104,  // buzzer status
    0x0F1E,  // system LED response
};

SimReply keepWrite(SimulatedSubsystem& sub, const SimCommand& c) {
    sub.storage().settings[c.opcode()].assign(c.dataOut.begin(), c.dataOut.end());
    return {};
}

SimReply blank(const SimCommand& c) {
    const size_t r = replyRoom(c);
    return SimReply::withHeader(std::vector<uint8_t>(r > 64 ? r - 64 : 0, 0));
}

SimReply readBack(SimulatedSubsystem& sub, const SimCommand& c, uint16_t writeOpcode) {
    auto it = sub.storage().settings.find(writeOpcode);
    if (it == sub.storage().settings.end() || it->second.size() < 64) return blank(c);
    return {it->second, std::nullopt};
}

// 80 bytes: header, the new device time (seconds since 1970) at 64.
SimReply setDeviceTime(SimulatedSubsystem& sub, const SimCommand& c) {
    if (c.dataOut.size() < 72) return SimReply::fail(kFwInvalidParameter);
    sub.advanceDeviceTime(static_cast<int64_t>(getLe(c.dataOut, 64, 8)) - sub.deviceTime());
    return {};
}

}  // namespace

void addSettingsHandlers(SimHandlerTable& table) {
    for (auto [read, write] : kSettingsPairs) {
        table.add(write, keepWrite);
        table.add(read, [write = write](SimulatedSubsystem& sub, const SimCommand& c) { return readBack(sub, c, write); });
    }
    table.add(0x0308, setDeviceTime);
    for (uint16_t op : kControls) table.add(op, [](SimulatedSubsystem&, const SimCommand&) { return SimReply{}; });
    for (uint16_t op : kNoneHeld) table.add(op, [](SimulatedSubsystem&, const SimCommand&) { return SimReply::withHeader({}); });
    for (uint16_t op : kBlankReads) table.add(op, [](SimulatedSubsystem&, const SimCommand& c) { return blank(c); });
}

}  // namespace testing_support
