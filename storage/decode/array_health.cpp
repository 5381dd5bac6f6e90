// Whether drives are lost to their arrays.
#include "storage/decode/bytes.h"
#include "tidecore/decode_array_health.h"
#include "tidecore/decode_misc.h"
#include "tidecore/decode_phydrv.h"

using namespace tidecore::decode;

namespace {

constexpr uint16_t kOffline = 0x8000, kMissing = 0x8001;

constexpr uint8_t kRaid0 = 0x00, kRaid1 = 0x01, kRaid5 = 0x05, kRaid6 = 0x06, kRaid10 = 0x10,
                  kRaid50 = 0x50, kRaid1E = 0x5F, kRaid60 = 0x60;
constexpr uint32_t kLevelAt = 12, kAxleCountAt = 68, kAxlesAt = 136;
constexpr uint32_t kAxleHead = 24, kMemberSize = 48;

// Calls VISIT(member count) for each axle record that fits the entry, in order.
template <typename Visit>
void forEachAxle(const uint8_t* ldEntry, uint32_t ldLength, Visit visit) {
    uint64_t at = kAxlesAt;
    for (uint32_t a = 0; a < readU16(ldEntry, kAxleCountAt); ++a) {
        if (at + kAxleHead > ldLength) break;
        const uint32_t m = readU16(ldEntry, at + 2);
        const uint64_t next = at + kAxleHead + uint64_t{kMemberSize} * m;
        if (next > ldLength) break;
        visit(m);
        at = next;
    }
}

}  // namespace

extern "C" {

int decod_bPDDeadOrMissing(uint32_t statusWord) {
    uint16_t slots[PHYDRV_STATUS_SLOTS];
    uint32_t count = 0;
    if (decod_getPhyDrvOpStatus(statusWord, slots, &count) != 0) return 0;
    for (uint32_t i = 0; i < count && i < PHYDRV_STATUS_SLOTS; ++i) {
        if (slots[i] == kOffline || slots[i] == kMissing) return 1;
    }
    return 0;
}

int decod_bNonRecoverableLD(const uint8_t* ldEntry, uint32_t ldLength, const uint32_t* memberStatus,
                            uint32_t memberCount) {
    if (ldEntry == nullptr || memberStatus == nullptr || ldLength < kAxlesAt) return 0;
    auto lost = [&](uint64_t k) {
        return k < memberCount && decod_bPDDeadOrMissing(memberStatus[k]) != 0;
    };
    const uint8_t level = ldEntry[kLevelAt];
    uint32_t axleCount = 0;
    uint64_t firstAxle = 0, total = 0;
    forEachAxle(ldEntry, ldLength, [&](uint32_t m) {
        if (axleCount++ == 0) firstAxle = m;
        total += m;
    });
    if (level == kRaid10) {
        const uint64_t n = firstAxle;
        for (uint64_t i = 0; i < n; ++i) {
            if (lost(i) && lost(n + i)) return 1;
        }
        return 0;
    }
    if (level == kRaid1E) {
        total = total < memberCount ? total : memberCount;
        for (uint64_t i = 0; total > 1 && i < total; ++i) {
            if (lost(i) && lost((i + 1) % total)) return 1;
        }
        return 0;
    }
    if (level != kRaid0 && level != kRaid1 && level != kRaid5 && level != kRaid50 &&
        level != kRaid6 && level != kRaid60) {
        return 0;
    }
    const uint32_t tolerance = decod_getTolerableNumDeadDrivesPerAxle(level);
    uint64_t first = 0;
    bool beyond = false;
    forEachAxle(ldEntry, ldLength, [&](uint32_t m) {
        uint32_t dead = 0;
        for (uint64_t k = first; k < first + m; ++k) dead += lost(k) ? 1 : 0;
        if (dead > tolerance) beyond = true;
        first += m;
    });
    return beyond ? 1 : 0;
}

}  // extern "C"
