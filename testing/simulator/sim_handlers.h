// The simulated subsystem's opcode handlers, by family.
//
// Each family adds its opcodes to a table; defaultHandlerTable() runs every
// family of kHandlerFamilies (sim_handlers.cpp). A new family is one file with
// an add...Handlers function and one row in that list. An opcode that no
// family answers is refused as a device refuses an unknown command.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "testing/simulator/sim_record.h"
#include "testing/simulator/simulated_subsystem.h"

namespace testing_support {

SimHandlerTable defaultHandlerTable();

// Families.
void addLockHandlers(SimHandlerTable& table);        // 0x0105-0x010B, 0x0307
void addControllerHandlers(SimHandlerTable& table);  // 0x0301-0x0304, 0x0315
void addDriveHandlers(SimHandlerTable& table);       // 0x0408-0x040A, 0x040E, 0x0418, 0x1903
void addArrayHandlers(SimHandlerTable& table);       // 0x0402 (spares), 0x0405-0x0407, 0x040B-0x040D, 0x040F, 0x0410, 0x1405
void addConfigHandlers(SimHandlerTable& table);      // 0x0400-0x0404 (configuration), 0x04FB-0x04FD
void addActivityHandlers(SimHandlerTable& table);    // 0x05xx, 0x06xx, 0x08xx, 0x09xx, 0x0Cxx, 0x13xx
void addEventHandlers(SimHandlerTable& table);       // 0x0701-0x070E
void addEnclosureHandlers(SimHandlerTable& table);   // 0x0F00-0x0F1E
void addPortHandlers(SimHandlerTable& table);        // 0x0E01, 0x0E0C, 0x1601, 0x1B01
void addStatisticsHandlers(SimHandlerTable& table);  // 0x1200-0x1206
void addSettingsHandlers(SimHandlerTable& table);    // settings kept whole, plain commands
void addFlashHandlers(SimHandlerTable& table);       // 0x1D01-0x1D05, 0x0360
void addUsbBridgeHandlers(SimHandlerTable& table);   // raw 0xC0, 0xE0, 0xDF, 0xFF, 0x3B
void addWebApiHandlers(SimHandlerTable& table);      // 0x2307, 0x2308
void addPassThruHandlers(SimHandlerTable& table);    // 0x0D80-0x0D85, 0x0DFA, 0x0DFE, 0x2302, 0x2303, 0x0321, 0x030B, 0x030C
void addPingHandlers(SimHandlerTable& table);        // 0x0E04
void addDriveFirmwareHandlers(SimHandlerTable& table);  // 0x0411

// The CRC-32 of IEEE 802.3 as the device checks an image with it.
uint32_t simCrc32(std::span<const uint8_t> data);

// The array configuration read (0x0402 below the first spare id).
SimReply arrayConfigurationRead(SimulatedSubsystem& sub, const SimCommand& c);

// The opcodes that change configuration: the device runs them only under the
// configuration lock (byte 4 the key of the live lock).
bool simNeedsConfigLock(uint16_t opcode);
std::span<const uint16_t> simConfigLockSet();

// The lock family's opcodes (0x0107-0x010B), and whether COMMAND carries the
// key of the subsystem's live configuration lock in byte 4.
constexpr bool isLockFamily(uint16_t opcode) { return opcode >= 0x0107 && opcode <= 0x010B; }
bool lockAdmits(SimulatedSubsystem& sub, const SimCommand& command);

// Transfers (images sent in pieces) belong to the lock grant they were opened
// under: transferGrant() is the grant a transfer opened now belongs to (0 on
// a device without the lock, or with none live). When a lock ends (released,
// forced, expired) dropTransfersOf() drops every transfer of its grant; a
// family that keeps a transfer drops it there. A piece that arrives under
// another grant than its transfer's is refused as invalid lock.
uint64_t transferGrant(SimulatedSubsystem& sub);
void dropTransfersOf(SimulatedSubsystem& sub, uint64_t grant);
// The flash family's part of that: the image on its way in goes.
void dropFlashTransfer(SimulatedSubsystem& sub);

inline void putText(std::vector<uint8_t>& buf, size_t at, const std::string& text, size_t width) {
    if (buf.size() < at + width) buf.resize(at + width);
    std::memcpy(&buf[at], text.data(), std::min(text.size(), width));
}
// Lays the model's patches for PAGE over RECORD.
void applyPatches(std::vector<uint8_t>& record, const std::vector<SimPatch>& patches, int page);

// Reply room: the caller's buffer, or less when bytes 10-11 ask for less.
size_t replyRoom(const SimCommand& c);
// Count in byte 14; 0 asks for all.
size_t replyCount(const SimCommand& c);

// Whole records of OBJECTS from the start id (bytes 6-7) on, in id order, as
// many as asked and as fit behind the header.
template <typename T>
SimReply pagedReply(const SimCommand& c, std::vector<T>& objects,
                    const std::function<std::vector<uint8_t>(T&)>& record) {
    std::vector<T*> sorted;
    for (auto& o : objects)
        if (o.id() >= c.be16(6)) sorted.push_back(&o);
    std::sort(sorted.begin(), sorted.end(), [](const T* a, const T* b) { return a->id() < b->id(); });
    std::vector<uint8_t> payload;
    size_t taken = 0;
    for (T* o : sorted) {
        if (taken == replyCount(c)) break;
        auto r = record(*o);
        if (64 + payload.size() + r.size() > replyRoom(c)) break;
        payload.insert(payload.end(), r.begin(), r.end());
        ++taken;
    }
    return SimReply::withHeader(std::move(payload));
}

// A tagged page record: RECORD with its page and length written.
std::vector<uint8_t> taggedRecord(const SimRecord& record, int page);

}  // namespace testing_support
