// Drive pass-through (0x0D80-0x0D85 command phases, 0x0DFA and 0x0DFE
// read-backs), the console (0x2302, 0x2303) with the fan it controls, and the
// shutdown (0x0321 confirmation, 0x030B, 0x030C).
//
// A command phase carries the drive's own command in the first 64 bytes of
// its data; the drive (bytes 8-9) answers the commands the model can: SCSI
// INQUIRY and ATA IDENTIFY DEVICE from its model, serial and firmware texts,
// and the drive-health commands from its health fields (sim_drive_health.h);
// anything else is refused as a drive refuses an unknown command. A silent
// drive answers nothing. A read-back gives the answer waiting under its unique
// command id (byte 4) behind a 64-byte header.
#include <cstdio>
#include <cstdlib>

#include "testing/simulator/sim_drive_health.h"
#include "testing/simulator/sim_handlers.h"

namespace testing_support {
namespace {

constexpr size_t kCommandArea = 64;
constexpr uint8_t kScsiInquiry = 0x12;
constexpr uint8_t kScsiTestUnitReady = 0x00;
constexpr uint8_t kScsiSendDiagnostic = 0x1D;
constexpr size_t kAtaCommandAt = 11;  // in the register block
constexpr uint8_t kAtaIdentify = 0xEC;
constexpr uint8_t kAtaSmart = 0xB0;
constexpr uint8_t kSmartReturnStatus = 0xDA;

SimObject* driveOf(SimulatedSubsystem& sub, const SimCommand& c) {
    return sub.storage().find(sub.storage().drives, c.be16(8));
}

// An ATA text: two characters a word, the first in the high byte, blank-padded.
void putAtaText(std::vector<uint8_t>& out, size_t word, const std::string& text, size_t words) {
    for (size_t i = 0; i < words * 2; ++i) {
        const char ch = i < text.size() ? text[i] : ' ';
        out[word * 2 + (i ^ 1)] = static_cast<uint8_t>(ch);
    }
}

std::vector<uint8_t> identify(const SimObject& d) {
    std::vector<uint8_t> out(512, 0);
    putAtaText(out, 10, d.text("serial"), 10);
    putAtaText(out, 23, d.text("firmware"), 4);
    putAtaText(out, 27, d.text("model"), 20);
    putLe(out, 87 * 2, 0x4000, 2);  // word 87 valid
    simHealthIdentifyWords(d, out);
    return out;
}

std::vector<uint8_t> inquiry(const SimObject& d) {
    std::vector<uint8_t> out(36, 0);
    out[2] = 6, out[3] = 2, out[4] = 31;
    std::string model = d.text("model");
    putText(out, 8, "SIMDRIVE", 8);
    putText(out, 16, model + std::string(16, ' '), 16);
    putText(out, 32, d.text("firmware") + "    ", 4);
    return out;
}

// What DRIVE answers to the command in the command area of PHASE.
std::optional<std::vector<uint8_t>> driveAnswer(const SimObject& drive, bool ata, std::span<const uint8_t> cdb) {
    if (ata) {
        if (cdb[kAtaCommandAt] == kAtaIdentify) return identify(drive);
        if (cdb[kAtaCommandAt] == kAtaSmart && cdb[1] == kSmartReturnStatus) return std::vector<uint8_t>{};
        return std::nullopt;
    }
    if (cdb[0] == kScsiInquiry) return inquiry(drive);
    if (cdb[0] == kScsiTestUnitReady || cdb[0] == kScsiSendDiagnostic) return std::vector<uint8_t>{};
    return std::nullopt;
}

// A command phase with the command in the first 64 bytes of its data. ATA
// is 0x0D80 to 0x0D82 (0x0D81: the answer waits for its read-back), SCSI
// 0x0D83 to 0x0D85 as the library sends them: data in through 0x0D81 or
// 0x0D85, with the data length in bytes 6-7.
SimReply commandPhase(SimulatedSubsystem& sub, const SimCommand& c) {
    SimObject* drive = driveOf(sub, c);
    if (!drive) return SimReply::fail(kFwInvalidParameter);
    if (c.dataOut.size() < kCommandArea) return SimReply::fail(kFwInvalidParameter);
    const std::span<const uint8_t> cdb = c.dataOut.first(kCommandArea);
    // A SCSI command phase with data carries its length in bytes 6-7; an ATA
    // register block names its command in byte 11, where SCSI commands
    // without data have none.
    const bool ata = c.be16(6) == 0 && cdb[kAtaCommandAt] != 0;
    std::optional<std::vector<uint8_t>> answer;
    if (auto health = simDriveHealthAnswer(*drive, ata, c.opcode(), cdb, c.dataOut.subspan(kCommandArea))) {
        if (health->sense) return {{}, health->sense};
        answer = std::move(health->data);
    } else {
        answer = driveAnswer(*drive, ata, cdb);
    }
    if (!answer) return {{}, kSimUnknownCommand};
    if (c.opcode() == 0x0D81 || c.opcode() == 0x0D85)
        sub.channelState().driveReplies[c.block[4]] = {drive->id(), std::move(*answer)};
    return {};
}

SimReply readBack(SimulatedSubsystem& sub, const SimCommand& c) {
    auto& pending = sub.channelState().driveReplies;
    auto it = pending.find(c.block[4]);
    if (it == pending.end() || it->second.drive != c.be16(8)) return SimReply::fail(kFwInvalidParameter);
    std::vector<uint8_t> data = std::move(it->second.data);
    pending.erase(it);
    const size_t room = replyRoom(c) > kCommandArea ? replyRoom(c) - kCommandArea : 0;
    if (data.size() > room) data.resize(room);
    return SimReply::withHeader(std::move(data));
}

// The console: the text from byte 64 of the data, up to its zero byte.
std::string consoleText(std::span<const uint8_t> data) {
    if (data.size() <= kCommandArea) return {};
    const auto* from = reinterpret_cast<const char*>(data.data() + kCommandArea);
    return std::string(from, strnlen(from, data.size() - kCommandArea));
}

SimReply consoleSend(SimulatedSubsystem& sub, const SimCommand& c) {
    auto& ch = sub.channelState();
    const std::string line = consoleText(c.dataOut);
    unsigned value = 0;
    if (std::sscanf(line.c_str(), "fanctrl -c %u", &value) == 1) {
        ch.fanEnabled = value != 0;
        ch.consoleOutput = "OK";
    } else if (std::sscanf(line.c_str(), "fanctrl --level %u", &value) == 1) {
        ch.fanLevel = value;
        ch.consoleOutput = "OK";
    } else if (line == "fanctrl") {
        ch.consoleOutput =
            std::string("SmartFan: ") + (ch.fanEnabled ? "Enable" : "Disable") + " level: " + std::to_string(ch.fanLevel);
    } else {
        ch.consoleOutput = "unknown command: " + line;
    }
    return {};
}

SimReply consoleRead(SimulatedSubsystem& sub, const SimCommand& c) {
    std::vector<uint8_t> text(sub.channelState().consoleOutput.begin(), sub.channelState().consoleOutput.end());
    text.push_back(0);
    const size_t room = replyRoom(c) > kCommandArea ? replyRoom(c) - kCommandArea : 0;
    if (text.size() > room) text.resize(room);
    return SimReply::withHeader(std::move(text));
}

// The confirmation: byte 0 of the reply 0xAA.
SimReply shutdownConfirm(SimulatedSubsystem&, const SimCommand&) { return {{0xAA}, std::nullopt}; }

SimReply shutdownAs(SimulatedSubsystem& sub, const SimCommand& c, uint8_t action) {
    sub.channelState().shutdownAction = action;
    sub.channelState().shutdownUsbFlag = c.block[7] == 1;
    return {};
}

}  // namespace

void addPassThruHandlers(SimHandlerTable& table) {
    for (uint16_t op : {0x0D80, 0x0D81, 0x0D82, 0x0D83, 0x0D84, 0x0D85}) table.add(op, commandPhase);
    table.add(0x0DFA, readBack);
    table.add(0x0DFE, readBack);
    table.add(0x2302, consoleSend);
    table.add(0x2303, consoleRead);
    table.add(0x0321, shutdownConfirm);
    table.add(0x030C, [](SimulatedSubsystem& s, const SimCommand& c) { return shutdownAs(s, c, 1); });
    table.add(0x030B, [](SimulatedSubsystem& s, const SimCommand& c) { return shutdownAs(s, c, 2); });
}

}  // namespace testing_support
