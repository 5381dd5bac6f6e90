// The PCIe bridge driver's user client, as the library reaches it: registry
// entries by service name, a connection per entry, the switch's global
// address space (GAS) mapped into the process, and the driver's method that
// runs one MRPC command of the switch.
//
// On this system the driver instances are backends that attach themselves
// (the simulated switch of the tests); a process with none sees no entry,
// as a host without the driver extension does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform::pcibridge {

inline constexpr const char* kServiceName = "VeltrixPCIBridgeDext";
inline constexpr size_t kMethodOutputSize = 72;  // u64 data word, then a 64-byte status text

// What the driver's method gives back.
struct MethodOutput {
    uint64_t data = 0;
    char status[64] = {};
};
static_assert(sizeof(MethodOutput) == kMethodOutputSize);

// One driver instance (one bridge).
class BridgeDriver {
public:
    virtual ~BridgeDriver() = default;
    virtual std::string name() const = 0;
    // The switch's global address space.
    virtual std::span<uint8_t> gas() = 0;
    // Runs the MRPC command of SELECTOR's low 16 bits with the input the
    // caller left in the GAS; 0 when the driver took the call (the MRPC
    // outcome is in the GAS and OUT), else a kern-style error code.
    virtual uint32_t callMethod(uint64_t selector, MethodOutput& out) = 0;
};

// Makes DRIVER an entry of SERVICE; returns its entry id (from 0x100000001 on).
uint64_t attachBridge(std::shared_ptr<BridgeDriver> driver, const std::string& service = kServiceName);
void detachBridge(uint64_t entry);

// The entries of SERVICE, in attach order (IOServiceGetMatchingServices).
std::vector<uint64_t> matchingEntries(const std::string& service = kServiceName);
// The registry entry's name (IORegistryEntryGetName); empty when gone.
std::string entryName(uint64_t entry);

// IOServiceOpen: a connection handle (non-zero) into *CONNECTION; 0 or
// kIOReturnNotFound (0xE00002F0) when the entry is gone.
inline constexpr uint32_t kIOReturnSuccess = 0;
inline constexpr uint32_t kIOReturnNotFound = 0xE00002F0;
inline constexpr uint32_t kIOReturnNotOpen = 0xE00002CD;
uint32_t serviceOpen(uint64_t entry, uint32_t* connection);
void serviceClose(uint32_t connection);
// IOConnectMapMemory of memory type 0: the GAS of the connection's entry.
uint32_t connectMapMemory(uint32_t connection, std::span<uint8_t>* gas);
uint32_t connectUnmapMemory(uint32_t connection);
// IOConnectCallMethod with SELECTOR and the 72-byte structure output.
uint32_t connectCallMethod(uint32_t connection, uint64_t selector, MethodOutput* out);
// The connection's registry entry (0 when it is not open).
uint64_t connectionEntry(uint32_t connection);

}  // namespace platform::pcibridge
