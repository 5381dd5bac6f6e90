// The iSCSI ping: from the host through the system's ping tool, or from the
// controller's port through the device.
#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "platform/fixed_paths.h"
#include "platform/process/child_process.h"
#include "storage/api/client_access.h"
#include "storage/api/iscsi_ping.h"
#include "storage/api/query_command.h"
#include "storage/decode/c_boundary.h"
#include "storage/transport/transport_clock.h"
#include "tidecore/decode_common.h"
#include "tidecore/i2_iscsi.h"
#include "tidecore/i2_subsystem.h"
#include "tidecore/result_buffer.h"
#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

constexpr uint32_t kWorkLength = 65535;
constexpr size_t kHostPingWordAt = RESULT_BUFFER_HEADER_SIZE + 304;
constexpr uint16_t kHostPingBit = 0x400;
constexpr size_t kAddressAt = 68;
constexpr uint32_t kAddressEnd = kAddressAt + 4;
constexpr uint32_t kPingRecordLength = 584;
constexpr uint32_t kIpv4 = 4;
constexpr auto kPingTimeLimit = std::chrono::seconds(60);
constexpr std::string_view kSummary = "packets transmitted,";

// Whether page 0 of the controller information says that the host pings.
bool hostPings(uint64_t device, uint32_t session) {
    auto work = std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[kWorkLength]());
    if (!work) return false;
    ObjectQueryRequest page0{};
    page0.oqr_u32Count = 1;
    if (i2_getControllerInfo(device, session, &page0, work.get(), kWorkLength) != I2_RC_NO_ERROR) return false;
    uint16_t word = 0;
    std::memcpy(&word, work.get() + kHostPingWordAt, sizeof word);
    return (word & kHostPingBit) != 0;
}

uint32_t hostPing(uint8_t port, const uint8_t* record) {
    uint8_t address[16] = {};
    std::memcpy(address, record + kAddressAt, 4);
    char destination[16] = {};
    decod_getStringIPAddress(destination, kIpv4, address);
    platform::ChildSpec spec;
    spec.program = platform::fixedPath("ping");
    spec.arguments = {"-c", "4", "-n", "-I", "eth" + std::to_string(port + 1), destination};
    spec.timeLimit = kPingTimeLimit;
    const platform::ChildResult result = platform::runChild(spec, transportClock());
    return result.started && _isPingOk(result.standardOutput) ? I2_RC_NO_ERROR : kPingNoAnswer;
}

uint32_t controllerPing(uint64_t device, uint32_t session, uint8_t port, uint8_t* record, uint32_t length) {
    if (length < kPingRecordLength) return I2_RC_BUFFER_IS_TOO_SMALL;
    ResultBufferHeader header;
    std::memcpy(&header, record, sizeof header);
    header.rbh_u32TotalSize = kPingRecordLength;
    header.rbh_u32DataSize = kPingRecordLength;
    std::memcpy(record, &header, sizeof header);
    const QueryCommand& c = queryCommand(Cmd::iscsiPing);
    const CallArgs args{device, session, nullptr, 0, record, kPingRecordLength};
    FirmwareCommandBlock block{};
    fcb_setOpcode(&block, c.opcode);
    reinterpret_cast<uint8_t*>(&block)[7] = port;
    return sendQueryBlock(c, args, block, c.data, record, kPingRecordLength);
}

}  // namespace

bool _isPingOk(std::string_view output) {
    while (!output.empty()) {
        const size_t end = output.find('\n');
        std::string_view line = output.substr(0, end);
        output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
        const size_t at = line.find(kSummary);
        if (at == std::string_view::npos) continue;
        // The received count follows the summary text within the line.
        std::string_view rest = line.substr(at + kSummary.size());
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        bool any = false;
        for (char ch : rest) {
            if (!std::isdigit(static_cast<unsigned char>(ch))) break;
            if (ch != '0') any = true;
        }
        if (any) return true;
    }
    return false;
}

}  // namespace tidecore

using namespace tidecore;

extern "C" uint32_t i2_iscsiPing(uint64_t device, uint32_t session, void* request, void* buffer, uint32_t length) {
    return cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (!request || !buffer) return I2_RC_INVALID_PARAMETER;
        const uint8_t port = *static_cast<const uint8_t*>(request);
        auto* record = static_cast<uint8_t*>(buffer);
        if (!hostPings(device, session)) return controllerPing(device, session, port, record, length);
        if (length < kAddressEnd) return I2_RC_BUFFER_IS_TOO_SMALL;
        return hostPing(port, record);
    });
}
