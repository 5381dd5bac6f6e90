// Disk array status from an array configuration entry.
#include "storage/decode/array_config.h"
#include "storage/decode/status_list.h"
#include "tidecore/decode_controller.h"
#include "tidecore/decode_diskarray.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;
using namespace tidecore::decode::op_status;

namespace {

constexpr uint32_t kPdWorkingBit = 1u << 21;
constexpr uint32_t kPdPfaBit = 1u << 17;

void driveStatus(const uint8_t* entry, uint32_t entryLength, uint32_t flags, uint16_t* slots) {
    uint32_t drives = 0, failed = 0, rebuilding = 0, pfa = 0;
    forEachDrive(entry, entryLength, [&](const uint8_t* drive) {
        const uint32_t state = readU32(drive, kPdStateOffset);
        const uint32_t top = state >> 24;
        ++drives;
        if (top == 0x08)
            ++rebuilding;
        else if (!(top == 0x01 && (state & kPdWorkingBit)))
            ++failed;
        if (state & kPdPfaBit) ++pfa;
    });
    slots[0] = failed == 0 ? kOk : failed == drives ? kOffline : kDegraded;
    if (flags & DA_STATE_MIGRATION)
        slots[1] = kMigrationRunning;
    else if (flags & DA_STATE_TRANSITION)
        slots[1] = kTransitionRunning;
    else if (flags & DA_STATE_PDM)
        slots[1] = kPdmRunning;
    else if (flags & DA_STATE_SPARE_CHECK)
        slots[1] = kSpareCheckRunning;
    else if (rebuilding != 0)
        slots[1] = kRebuilding;
    if (pfa != 0) slots[2] = kPfa;
}

// A RAID 5p logical drive whose required parity cache is missing or belongs to
// another array.
bool parityCacheMissing(const uint8_t* entry, uint32_t entryLength, const ParityCacheInfo& cache) {
    if (!(cache.pci_u32Flags & PARITY_CACHE_REQUIRED)) return false;
    if (cache.pci_u32Assigned != 0 && readU16(entry, 32) == cache.pci_u32Owner) return false;
    bool found = false;
    forEachLogDrv(entry, entryLength, [&](const uint8_t* ld, uint64_t) {
        found = readU8(ld, kLdRaidLevelOffset) == RAID_LEVEL_5P;
        return found;
    });
    return found;
}

uint32_t statusSlots(const void* entry, uint32_t entryLength, uint16_t* slots,
                     const ParityCacheInfo* parityCache) {
    if (entry == nullptr || slots == nullptr) return I2_RC_INVALID_PARAMETER;
    if (entryLength < DA_CFG_FIXED_SIZE) return I2_RC_INVALID_DATA_BUFFER;
    const auto* base = static_cast<const uint8_t*>(entry);
    clearStatusSlots(slots, DECOD_STATUS_SLOTS);
    const uint32_t flags = readU32(base, 44);
    if (!(flags & DA_STATE_VALID)) {
        slots[0] = kUnknown;
    } else if (flags & DA_STATE_INCOMPLETE) {
        slots[0] = kIncomplete;
        if (flags & DA_STATE_MISSING_PD)
            slots[2] = kMissingPd;
        else if (flags & DA_STATE_MISSING_WATERMARK)
            slots[2] = kMissingWatermark;
    } else if (flags & DA_STATE_TRANSPORT_READY) {
        slots[0] = kTransportReady;
    } else {
        driveStatus(base, entryLength, flags, slots);
        if (slots[0] == kOk && parityCache != nullptr &&
            parityCacheMissing(base, entryLength, *parityCache)) {
            slots[0] = kDegraded;
            slots[1] = kNoParityCache;
        }
    }
    return I2_RC_NO_ERROR;
}

}  // namespace

extern "C" {

uint32_t decod_getDiskArrayOpStatus(const void* entry, uint32_t entryLength, uint16_t* slots,
                                    uint32_t* slotCount, const ParityCacheInfo* parityCache) {
    if (slotCount == nullptr) return I2_RC_INVALID_PARAMETER;
    if (const uint32_t result = statusSlots(entry, entryLength, slots, parityCache)) return result;
    *slotCount = DECOD_STATUS_SLOTS;
    return I2_RC_NO_ERROR;
}

int decod_getStringDiskArrayOpStatus(char* dst, const void* entry, uint32_t entryLength,
                                     const ParityCacheInfo* parityCache) {
    uint16_t slots[DECOD_STATUS_SLOTS];
    if (statusSlots(entry, entryLength, slots, parityCache) != I2_RC_NO_ERROR)
        return statusText(dst, kUnknown);
    const bool activity = slots[0] == kOk && slots[1] != DECOD_NO_STATUS;
    return statusText(dst, activity ? slots[1] : slots[0]);
}

int decod_getStringDiskArrayOpStatusEx(char* dst, const void* entry, uint32_t entryLength,
                                       const ParityCacheInfo* parityCache) {
    uint16_t slots[DECOD_STATUS_SLOTS];
    if (statusSlots(entry, entryLength, slots, parityCache) != I2_RC_NO_ERROR) return 0;
    return statusSlotsText(dst, slots, DECOD_STATUS_SLOTS);
}

int decod_getStringDiskArrayIncompleteArrayStatus(char* dst, const void* entry,
                                                  uint32_t entryLength) {
    uint16_t slots[DECOD_STATUS_SLOTS];
    if (statusSlots(entry, entryLength, slots, nullptr) != I2_RC_NO_ERROR)
        return statusText(dst, kUnknown);
    return statusText(dst, slots[2] == DECOD_NO_STATUS ? kUnknown : slots[2]);
}

int decod_isDiskArrayPDMEnabled(uint32_t word) { return (word >> 18) & 1u; }

int decod_isDiskArrayMPEnabled(uint32_t word) { return (word >> 16) & 1u; }

}  // extern "C"
