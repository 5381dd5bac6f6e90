// The PCIe bridge driver's user client, as the library reaches it: registry
// entries by service name, a connection per entry, the switch's global
// address space (GAS) mapped into the process, and the driver's method that
// runs one MRPC command of the switch.
//
// On this system the bridges are targets of the device registry of kind
// PciBridge (the device service's simulated switches): a process that sees
// none has no entry, as a host without the driver extension. A connection's
// GAS is the process's own view of the switch's: the driver's method takes
// its MRPC input region (0x000-0x3FF) to the switch with the command, and
// brings the switch's output region, command, status and return value
// (0x400-0x80B) back into it.
//
// The bridge's command blocks on its registry path (24 bytes, numbers
// little-endian):
//   kBridgeLoadInput  byte 0, token at 8: the data sent (kBridgeInputSize
//                     bytes) is the MRPC input of the token's next method.
//   kBridgeRunMethod  byte 0, token at 8, selector at 16: runs the method on
//                     the token's input; the data read (kBridgeReplySize
//                     bytes) is the method's return code (u32 at 0), its
//                     72-byte output (at 8) and GAS 0x400-0x80B (at 80).
// A token names one connection of one process, so two processes' MRPC
// commands never mix their inputs.
#pragma once

#include <cstddef>
#include <cstdint>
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

inline constexpr size_t kGasSize = 0x1000;
inline constexpr size_t kBridgeCdbSize = 24;
inline constexpr uint8_t kBridgeLoadInput = 0xC1;
inline constexpr uint8_t kBridgeRunMethod = 0xC2;
inline constexpr size_t kBridgeInputSize = 0x400;
inline constexpr size_t kBridgeReturnedFrom = 0x400, kBridgeReturnedTo = 0x80C;
inline constexpr size_t kBridgeReplySize = 80 + (kBridgeReturnedTo - kBridgeReturnedFrom);

// The entries of SERVICE, in the order the bridges arrived (IOServiceGetMatchingServices).
std::vector<uint64_t> matchingEntries(const std::string& service = kServiceName);
// The registry entry's name (IORegistryEntryGetName); empty when gone.
std::string entryName(uint64_t entry);

// IOServiceOpen: a connection handle (non-zero) into *CONNECTION; 0 or
// kIOReturnNotFound (0xE00002F0) when the entry is gone.
inline constexpr uint32_t kIOReturnSuccess = 0;
inline constexpr uint32_t kIOReturnNotFound = 0xE00002F0;
inline constexpr uint32_t kIOReturnNotOpen = 0xE00002CD;
inline constexpr uint32_t kIOReturnNoDevice = 0xE00002C0;  // the bridge left while the method ran
inline constexpr uint32_t kIOReturnIOError = 0xE00002CA;   // the method's exchange failed
uint32_t serviceOpen(uint64_t entry, uint32_t* connection);
void serviceClose(uint32_t connection);
// IOConnectMapMemory of memory type 0: the GAS of the connection; it stays
// valid until the connection is closed.
uint32_t connectMapMemory(uint32_t connection, std::span<uint8_t>* gas);
uint32_t connectUnmapMemory(uint32_t connection);
// IOConnectCallMethod with SELECTOR and the 72-byte structure output.
uint32_t connectCallMethod(uint32_t connection, uint64_t selector, MethodOutput* out);
// The connection's registry entry (0 when it is not open).
uint64_t connectionEntry(uint32_t connection);

}  // namespace platform::pcibridge
