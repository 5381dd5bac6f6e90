// The controller's console: a command text sent to it, its output read back,
// and the fan control built on them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "storage/api/client_access.h"
#include "storage/api/query_command.h"
#include "storage/decode/c_boundary.h"
#include "tidecore/firmware_command.h"
#include "tidecore/i2_passthru.h"
#include "tidecore/result_buffer.h"
#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

constexpr uint16_t kOpcodeConsoleSend = 0x2302;
constexpr uint16_t kOpcodeConsoleRead = 0x2303;

struct ConsoleRoad {
    uint16_t opcode;
    uint8_t direction;
    uint32_t timeout;
};
constexpr ConsoleRoad kSend{kOpcodeConsoleSend, 0, 60};
constexpr ConsoleRoad kRead{kOpcodeConsoleRead, 1, 120};

uint32_t console(const ConsoleRoad& road, uint64_t device, uint32_t session, const char* command, uint8_t* data,
                 uint32_t length) {
    ClientLease client;
    if (!client) return I2_RC_NOT_INITIALIZED;
    if (!command || !data || length > kMaxTransferLength) return I2_RC_INVALID_PARAMETER;
    FeatureBits fb{};
    if (uint32_t rc = _getFbFc(device, session, &fb, nullptr)) return rc;
    const size_t text = std::strlen(command) + 1;
    if (length < RESULT_BUFFER_HEADER_SIZE || text > length - RESULT_BUFFER_HEADER_SIZE)
        return I2_RC_BUFFER_IS_TOO_SMALL;
    std::memcpy(data + RESULT_BUFFER_HEADER_SIZE, command, text);
    FirmwareCommandBlock block{};
    fcb_setOpcode(&block, road.opcode);
    fcb_setTransferLength(&block, static_cast<uint16_t>(length));
    return clientSendFirmware(device, session, road.direction, road.timeout, &block, data, length);
}

// Formats the fan command into TEXT and sends it with the whole data buffer.
template <typename... Args>
uint32_t fanCommand(uint64_t device, uint32_t session, char* text, uint8_t* data, const char* format, Args... args) {
    if (!text || !data) return I2_RC_INVALID_PARAMETER;
    std::snprintf(text, I2_FAN_TEXT_SIZE, format, args...);
    logInfoMsg(clientLogger(), "fan command: %s", text);
    return console(kSend, device, session, text, data, I2_FAN_DATA_SIZE);
}

// Reads the words of the console output at TEXT (up to its end or its first
// zero byte): "level" gives the next word's number, "Enable" and "Disable"
// the switch.
void parseFanOutput(std::string_view text, uint32_t& level, uint32_t& enabled) {
    text = text.substr(0, text.find('\0'));
    bool levelNext = false;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find_first_of(": \r\n\t", at), text.size());
        const std::string_view word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        if (levelNext) {
            level = static_cast<uint32_t>(std::strtoul(std::string(word).c_str(), nullptr, 10));
            levelNext = false;
        }
        if (word.find("level") != std::string_view::npos) levelNext = true;
        if (word.find("Disable") != std::string_view::npos) enabled = 0;
        else if (word.find("Enable") != std::string_view::npos) enabled = 1;
    }
}

uint32_t fanInfo(uint32_t* level, uint32_t* enabled, uint64_t device, uint32_t session, char* text, uint8_t* data,
                 uint32_t readLength) {
    ClientLease client;
    if (!client) return I2_RC_NOT_INITIALIZED;
    if (!level || !enabled || !text || !data || readLength > I2_FAN_DATA_SIZE) return I2_RC_INVALID_PARAMETER;
    if (uint32_t rc = fanCommand(device, session, text, data, "%s", "fanctrl")) return rc;
    std::memset(data, 0, I2_FAN_DATA_SIZE);
    if (uint32_t rc = console(kRead, device, session, text, data, readLength)) return rc;
    if (readLength > RESULT_BUFFER_HEADER_SIZE)
        parseFanOutput({reinterpret_cast<const char*>(data) + RESULT_BUFFER_HEADER_SIZE,
                        readLength - RESULT_BUFFER_HEADER_SIZE},
                       *level, *enabled);
    return I2_RC_NO_ERROR;
}

}  // namespace
}  // namespace tidecore

using namespace tidecore;

extern "C" {

uint32_t i2_tansferConsolecmd(uint64_t device, uint32_t session, const char* command, uint8_t* data,
                              uint32_t length) {
    return cBoundary([&] { return console(kSend, device, session, command, data, length); });
}

uint32_t i2_getReturnData(uint64_t device, uint32_t session, const char* command, uint8_t* data, uint32_t length) {
    return cBoundary([&] { return console(kRead, device, session, command, data, length); });
}

uint32_t i2_fanCtrlSmartFan(uint32_t onOff, uint64_t device, uint32_t session, char* text, uint8_t* data) {
    return cBoundary([&] { return fanCommand(device, session, text, data, "fanctrl -c %u", onOff); });
}

uint32_t i2_fanCtrlLevel(uint32_t level, uint64_t device, uint32_t session, char* text, uint8_t* data) {
    return cBoundary([&] { return fanCommand(device, session, text, data, "fanctrl --level %u", level); });
}

uint32_t i2_getFanInfo(uint32_t* level, uint32_t* enabled, uint64_t device, uint32_t session, char* text,
                       uint8_t* data, uint32_t readLength) {
    return cBoundary([&] { return fanInfo(level, enabled, device, session, text, data, readLength); });
}

}  // extern "C"
