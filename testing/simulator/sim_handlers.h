// The simulated subsystem's opcode handlers, by family.
//
// Each family adds its opcodes to a table; defaultHandlerTable() runs every
// family of kHandlerFamilies (sim_handlers.cpp). A new family is one file with
// an add...Handlers function and one row in that list.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "testing/simulator/simulated_subsystem.h"

namespace testing_support {

SimHandlerTable defaultHandlerTable();

// Families.
void addLockHandlers(SimHandlerTable& table);        // 0x0107-0x010B
void addTimeHandlers(SimHandlerTable& table);        // 0x0307
void addControllerHandlers(SimHandlerTable& table);  // 0x0301, 0x0304
// The query and settings calls: drives, arrays, spares, background
// activities, enclosures, statistics, settings, iSCSI sessions.
void addStorageHandlers(SimHandlerTable& table);

// The lock family's opcodes (0x0107-0x010B), and whether COMMAND carries the
// key of the subsystem's live configuration lock in byte 4.
constexpr bool isLockFamily(uint16_t opcode) { return opcode >= 0x0107 && opcode <= 0x010B; }
bool lockAdmits(SimulatedSubsystem& sub, const SimCommand& command);

// Reply records are laid out in the device's (little-endian) order.
inline void putLe(std::vector<uint8_t>& buf, size_t at, uint64_t value, size_t width) {
    if (buf.size() < at + width) buf.resize(at + width);
    for (size_t i = 0; i < width; ++i) buf[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
inline void putText(std::vector<uint8_t>& buf, size_t at, const std::string& text, size_t width) {
    if (buf.size() < at + width) buf.resize(at + width);
    std::memcpy(&buf[at], text.data(), std::min(text.size(), width));
}
// Lays the model's patches for PAGE over RECORD.
void applyPatches(std::vector<uint8_t>& record, const std::vector<SimPatch>& patches, int page);

}  // namespace testing_support
