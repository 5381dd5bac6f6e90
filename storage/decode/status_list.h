// Status slot lists: a few u16 operational status codes, 0xFFFF for an
// empty slot, shown as one text.
#pragma once

#include <cstdint>

namespace tidecore::decode {

inline constexpr uint16_t kEmptyStatusSlot = 0xFFFF;

// Operational status codes the status lists are made of.
namespace op_status {
inline constexpr uint16_t kUnknown = 0x0000;
inline constexpr uint16_t kOk = 0x0002;
inline constexpr uint16_t kDegraded = 0x0003;
inline constexpr uint16_t kPfa = 0x0005;
inline constexpr uint16_t kDriveOffline = 0x8000;
inline constexpr uint16_t kMissing = 0x8001;
inline constexpr uint16_t kForcedOnline = 0x8002;
inline constexpr uint16_t kForcedOffline = 0x8003;
inline constexpr uint16_t kTemporaryOffline = 0x8004;
inline constexpr uint16_t kRebuilding = 0x8005;
inline constexpr uint16_t kMediaPatrolRunning = 0x8006;
inline constexpr uint16_t kNotUsable = 0x8008;
inline constexpr uint16_t kNotPresent = 0x8009;
inline constexpr uint16_t kMigrationRunning = 0x800A;
inline constexpr uint16_t kTransitionRunning = 0x800B;
inline constexpr uint16_t kPdmRunning = 0x800C;
inline constexpr uint16_t kStale = 0x800D;
inline constexpr uint16_t kSpareCheckRunning = 0x800E;
inline constexpr uint16_t kNoParityCache = 0x800F;
inline constexpr uint16_t kCritical = 0x8032;
inline constexpr uint16_t kOffline = 0x8033;
inline constexpr uint16_t kInitializing = 0x8034;
inline constexpr uint16_t kSynchronizing = 0x8035;
inline constexpr uint16_t kRedundancyChecking = 0x8036;
inline constexpr uint16_t kPartialSyncing = 0x8037;
inline constexpr uint16_t kIncomplete = 0x8064;
inline constexpr uint16_t kMissingPd = 0x8065;
inline constexpr uint16_t kMissingWatermark = 0x8066;
inline constexpr uint16_t kTransportReady = 0x8069;
inline constexpr uint16_t kOrphanWatermark = 0x8096;
inline constexpr uint16_t kBgaRunning = 0x8097;
inline constexpr uint16_t kMaintenance = 0x8098;
inline constexpr uint16_t kNotAccessible = 0x8099;
inline constexpr uint16_t kShutdown = 0x809A;
}  // namespace op_status

// The texts of the non-empty slots in order, joined by ", ", written into
// DST. When every slot is empty DST is left unchanged and 0 is returned;
// otherwise the length of the text.
int statusSlotsText(char* dst, const uint16_t* slots, uint32_t count);

// The text of CODE copied into DST; returns its length.
int statusText(char* dst, uint16_t code);

// COUNT slots made empty.
void clearStatusSlots(uint16_t* slots, uint32_t count);

}  // namespace tidecore::decode
