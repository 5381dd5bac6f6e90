// The USB bridge chip's vendor commands, raw command blocks that only a
// subsystem reached through the bridge answers: rescan (0xC0 "Corvane"),
// chip information (0xE0 0xF4 0xE7, 16 bytes, the version at 12-15), NVRAM
// read and write (0xDF, byte 1 0x10 read / 0x01 write, 516 bytes), the link
// speed page (0xFF 0x04, 15 bytes) and WRITE BUFFER mode 0x0E into the
// bridge's firmware buffer (offset in bytes 3-5, length in 6-8).
#include "testing/simulator/sim_handlers.h"

namespace testing_support {
namespace {

constexpr size_t kNvramSize = 516;
constexpr size_t kBridgeBuffer = 131072;

SimReply notBridge() { return {{}, kSimUnknownCommand}; }

SimReply rescan(SimulatedSubsystem& sub, const SimCommand& c) {
    if (!sub.model().usbBridge || std::string(reinterpret_cast<const char*>(&c.block[1]), 7) != "Corvane")
        return notBridge();
    ++sub.channelState().bridgeRescans;
    return {};
}

SimReply chipInfo(SimulatedSubsystem& sub, const SimCommand& c) {
    if (!sub.model().usbBridge || c.block[1] != 0xF4 || c.block[2] != 0xE7) return notBridge();
    std::vector<uint8_t> info(16, 0);
    std::copy(sub.channelState().bridgeVersion.begin(), sub.channelState().bridgeVersion.end(), info.begin() + 12);
    return {std::move(info), std::nullopt};
}

SimReply nvram(SimulatedSubsystem& sub, const SimCommand& c) {
    if (!sub.model().usbBridge) return notBridge();
    auto& stored = sub.channelState().bridgeNvram;
    if (c.block[1] == 0x10 && c.block[11] == 0xFA) return {stored, std::nullopt};
    if (c.block[1] == 0x01 && c.block[11] == 0xFB) {
        if (c.dataOut.size() != kNvramSize) return {{}, SimSense{0x02, 0x05, 0x24, 0x00}};
        stored.assign(c.dataOut.begin(), c.dataOut.end());
        return {};
    }
    return notBridge();
}

SimReply usbSpeed(SimulatedSubsystem& sub, const SimCommand& c) {
    if (!sub.model().usbBridge || c.block[1] != 0x04) return notBridge();
    std::vector<uint8_t> page(15, 0);
    page[0] = 0x0F, page[1] = 3;  // a page of 15 bytes; link speed code 3
    return {std::move(page), std::nullopt};
}

SimReply writeBuffer(SimulatedSubsystem& sub, const SimCommand& c) {
    if (!sub.model().usbBridge || (c.block[1] & 0x1F) != 0x0E) return notBridge();
    const size_t offset = size_t{c.block[3]} << 16 | size_t{c.block[4]} << 8 | c.block[5];
    const size_t length = size_t{c.block[6]} << 16 | size_t{c.block[7]} << 8 | c.block[8];
    if (length != c.dataOut.size() || offset + length > kBridgeBuffer) return {{}, SimSense{0x02, 0x05, 0x24, 0x00}};
    auto& fw = sub.channelState().bridgeFirmware;
    if (fw.size() < offset + length) fw.resize(offset + length);
    std::copy(c.dataOut.begin(), c.dataOut.end(), fw.begin() + static_cast<long>(offset));
    return {};
}

}  // namespace

void addUsbBridgeHandlers(SimHandlerTable& table) {
    table.add(rawCommandKey(0xC0), rescan);
    table.add(rawCommandKey(0xE0), chipInfo);
    table.add(rawCommandKey(0xDF), nvram);
    table.add(rawCommandKey(0xFF), usbSpeed);
    table.add(rawCommandKey(0x3B), writeBuffer);
}

}  // namespace testing_support
