// The PCIe bridge driver extension as the library uses it: one process-wide
// client holding the driver's registry entry and its user-client
// connection, and the MRPC commands of the switch run through the driver,
// each with the switch's GAS mapped around it.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace tidecore {

// MRPC command selectors: the low 16 bits are the switch's MRPC command id
// (0x1002B1 is the detailed partition information, sent as 0x1002B).
inline constexpr uint64_t kMrpcDieTemp = 0x10004;
inline constexpr uint64_t kMrpcFirmwareDownload = 0x10005;
inline constexpr uint64_t kMrpcPartInfo = 0x1002B;
inline constexpr uint64_t kMrpcPartInfoDetail = 0x1002B1;
inline constexpr uint64_t kMrpcDeviceInfo = 0x10036;

// Where the MRPC region lies in the GAS.
inline constexpr size_t kMrpcInput = 0x000;
inline constexpr size_t kMrpcOutput = 0x400;
inline constexpr size_t kMrpcCommand = 0x800;
inline constexpr size_t kMrpcStatus = 0x804;
inline constexpr size_t kMrpcReturn = 0x808;
inline constexpr size_t kMrpcPayload = 1024;
inline constexpr size_t kMrpcRegion = 0x80C;
inline constexpr uint32_t kMrpcStatusDone = 2;

class PCIBridgeFramework {
public:
    static void initialize();
    static PCIBridgeFramework& sharedClient();
    static void clear();

    uint64_t io_object = 0;     // the driver's registry entry
    uint32_t io_connection = 0; // the user-client connection

    std::string openPCIBridgeDextUserClient();

    // {"status": 0 or 1, "description", "data": {...}}; never throws out.
    nlohmann::json send_mrpc_cmd(uint64_t selector, const nlohmann::json& data);
    // The same on the driver instance ENTRY (several bridges).
    nlohmann::json send_mrpc_cmd(uint64_t selector, const nlohmann::json& data, uint64_t ioreg_node);

    // The raw MRPC exchange on CONNECTION: INPUT into the GAS, the driver's
    // method, the output (kMrpcPayload bytes) and the return value back.
    // False (with WHY) when the GAS cannot be mapped, the method fails or the
    // switch did not finish the command.
    static bool runMrpc(uint32_t connection, uint64_t selector, const uint8_t* input, size_t inputLength,
                        uint8_t* output, uint32_t& returned, std::string& why);

private:
    std::mutex mutex_;
};

}  // namespace tidecore
