// A physical drive's status, configuration text and readiness checks, all
// from its status word.
#include <cstdio>
#include <strings.h>

#include "storage/decode/bytes.h"
#include "storage/decode/name_lookup.h"
#include "storage/decode/reply_walk.h"
#include "storage/decode/text_copy.h"
#include "storage/decode/status_list.h"
#include "tidecore/decode_common.h"
#include "tidecore/decode_phydrv.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;

namespace {

using namespace tidecore::decode::op_status;

// The fields of the status word.
struct DriveStatus {
    // Bits 0-7 hold the configuration, 8-15 the activity, 17-22 the flags and 24-31 the state;
    // bits 16 and 23 are not read. For example, 0x01600500 gives config 0, activity 5, present and
    // accessible set, and state 1 (online).
    explicit DriveStatus(uint32_t word)
        : config(word & 0xFF),
          activity((word >> 8) & 0xFF),
          pfa(word & (1u << 17)),
          forced(word & (1u << 18)),
          temporaryOffline(word & (1u << 19)),
          revertible(word & (1u << 20)),
          present(word & (1u << 21)),
          accessible(word & (1u << 22)),
          state(word >> 24) {}
    uint32_t config;
    uint32_t activity;
    bool pfa, forced, temporaryOffline, revertible, present, accessible;
    uint32_t state;

    bool isSpare() const {
        return config == PHYDRV_CONFIG_GLOBAL_SPARE || config == PHYDRV_CONFIG_DEDICATED_SPARE;
    }
};

// For a drive in an array or a spare, statusList treats every state outside these three as
// offline.
enum : uint32_t { kStateOnline = 1, kStateMissing = 2, kStateRebuilding = 8 };

// An activity without a text gives the empty marker, so the result can be stored in a slot
// directly.
uint16_t activityStatus(uint32_t activity) {
    switch (activity) {
        case 5: return kMediaPatrolRunning;
        case 7: return kTransitionRunning;
        case 8: return kMigrationRunning;
        case 9: return kPdmRunning;
        default: return kEmptyStatusSlot;
    }
}

// The four-slot list and its count.
uint32_t statusList(uint32_t word, uint16_t slots[PHYDRV_STATUS_SLOTS]) {
    const DriveStatus s(word);
    // The branches below fill only the slots that apply, so the rest must already hold the empty
    // marker.
    clearStatusSlots(slots, PHYDRV_STATUS_SLOTS);
    // For these drives the state byte is ignored, and media patrol is the one activity reported.
    if (s.config == PHYDRV_CONFIG_UNCONFIGURED || s.config == PHYDRV_CONFIG_PASSTHRU) {
        slots[0] = s.pfa ? kPfa : kOk;
        if (s.activity == 5) slots[1] = kMediaPatrolRunning;
    } else if (s.config == PHYDRV_CONFIG_STALE) {
        slots[0] = kStale;
        if (s.pfa) slots[2] = kPfa;
    } else {
        switch (s.state) {
            case kStateRebuilding: slots[0] = kRebuilding; break;
            case kStateMissing: slots[0] = kMissing; break;
            case kStateOnline:
                slots[0] = kOk;
                // Provisional: the checks after this switch may replace it with a PFA, not-present
                // or not-usable status.
                if (s.forced) slots[2] = kForcedOnline;
                break;
            default:
                slots[0] = kDriveOffline;
                // Forced wins over temporary when both flags are set, because they share slot 2.
                if (s.forced) {
                    slots[2] = kForcedOffline;
                } else if (s.temporaryOffline) {
                    slots[2] = kTemporaryOffline;
                }
                break;
        }
        slots[1] = activityStatus(s.activity);
        if (s.state == kStateRebuilding || s.state == kStateOnline) {
            // Slot 2 has room for one condition, so the order sets the priority: PFA, then not
            // present, then not usable. A forced online drive with PFA therefore ends with kOk in
            // slot 0 and kPfa in slot 2.
            if (s.pfa) {
                slots[2] = kPfa;
            } else if (!s.present) {
                slots[2] = kNotPresent;
            } else if (!s.accessible) {
                slots[2] = kNotUsable;
                // Returns early because slot 2 already says not usable; going on would repeat it
                // in slot 3.
                return 3;
            }
        }
    }
    // Slot 3 counts only when it is filled. An online drive that has PFA and is not accessible
    // gets kPfa in slot 2, kNotUsable in slot 3 and a count of 4.
    if (s.accessible) return 3;
    slots[3] = kNotUsable;
    return 4;
}

// Whether a drive may be taken: a new array takes unconfigured drives only,
// a rebuild, PDM or transition also a spare.
uint32_t checkDrive(uint32_t word, bool spareAllowed) {
    const DriveStatus s(word);
    // Comes first, so a stale configuration is reported as such and not as a drive in use.
    if (s.config == PHYDRV_CONFIG_STALE) return I2_RC_PHYSICAL_DRIVE_HAS_STALE_CONFIGURATION;
    // Spares must be settled here, since the next test would report them as in use.
    if (spareAllowed && s.isSpare()) return I2_RC_NO_ERROR;
    if (s.config != PHYDRV_CONFIG_UNCONFIGURED) return I2_RC_PHYSICAL_DRIVE_IN_USE;
    // A drive that is both inaccessible and marked PFA is reported as not accessible.
    if (!s.accessible) return I2_RC_PHYSICAL_DRIVE_NOT_ACCESSIBLE;
    if (s.pfa) return I2_RC_PHYSICAL_DRIVE_HAS_PFA_CONDITION;
    return I2_RC_NO_ERROR;
}

// Only the low configuration byte is replaced; the flags, activity and state keep their values. On
// failure the word is left untouched.
uint32_t setConfigFlags(const char* text, uint32_t* word) {
    if (text == nullptr || word == nullptr) return I2_RC_INVALID_PARAMETER;
    // Only the first eight characters count.
    static constexpr NamedCode kPrefixes[] = {{"unconfig", PHYDRV_CONFIG_UNCONFIGURED},
                                              {"passthru", PHYDRV_CONFIG_PASSTHRU}};
    for (const NamedCode& row : kPrefixes) {
        // Both names are exactly eight letters long, so "Unconfigured" matches in any letter case,
        // while "unconf" ends too early and is refused.
        if (strncasecmp(text, row.name, 8) == 0) {
            *word = (*word & ~0xFFu) | row.code;
            return I2_RC_NO_ERROR;
        }
    }
    return I2_RC_INVALID_PARAMETER;
}

}  // namespace

extern "C" {

// SLOTS must have room for PHYDRV_STATUS_SLOTS entries whatever the count turns out to be, since
// all of them are cleared first.
uint32_t decod_getPhyDrvOpStatus(uint32_t statusWord, uint16_t* slots, uint32_t* count) {
    if (slots == nullptr || count == nullptr) return I2_RC_INVALID_PARAMETER;
    *count = statusList(statusWord, slots);
    return I2_RC_NO_ERROR;
}

// Reduces the list to one text. A first slot other than kOk is shown as it is; after kOk the first
// filled slot replaces it. An online drive under media patrol therefore shows the patrol, while a
// rebuilding drive with PFA still shows the rebuild.
int decod_getStringPhyDrvOpStatus(char* dst, uint32_t statusWord) {
    uint16_t slots[PHYDRV_STATUS_SLOTS];
    const uint32_t count = statusList(statusWord, slots);
    uint16_t shown = slots[0];
    if (count >= 3 && slots[0] == kOk) {
        for (uint32_t i = 1; i < count; ++i) {
            if (slots[i] != kEmptyStatusSlot) {
                shown = slots[i];
                break;
            }
        }
    }
    return statusText(dst, shown);
}

int decod_getStringPhyDrvOpStatusEx(char* dst, uint32_t statusWord) {
    uint16_t slots[PHYDRV_STATUS_SLOTS];
    // The inner call fills SLOTS as well as giving the count. Arguments are evaluated before the
    // call, so the array is ready when statusSlotsText runs.
    return statusSlotsText(dst, slots, statusList(statusWord, slots));
}

int decod_getStringPhyDrvConfigStatus(char* dst, const uint8_t* record) {
    // The status word is the last field read.
    if (record == nullptr || !taggedRecordHolds(record, 84, 4)) return copyText(dst, "Unknown");
    const DriveStatus s(readU32(record, 84));
    // Hides the configuration of a drive that is present but not accessible. A drive that is not
    // present still gets its configuration text.
    if (s.present && !s.accessible) return copyText(dst, "N/A");
    switch (s.config) {
        case PHYDRV_CONFIG_STALE: return copyText(dst, "StaleConfig");
        case PHYDRV_CONFIG_ARRAY_MEMBER:
            // The values 2 at byte 6 and 5 at byte 24 give "Array2 No.5".
            return std::sprintf(dst, "Array%d No.%d", readU16(record, 6), readU16(record, 24));
        case PHYDRV_CONFIG_UNCONFIGURED: return copyText(dst, "Unconfigured");
        case PHYDRV_CONFIG_GLOBAL_SPARE:
        case PHYDRV_CONFIG_DEDICATED_SPARE:
            // Each prefix carries its own trailing space, so a missing one leaves no gap: "Revert
            // Global Spare" or "Dedicated Spare".
            return std::sprintf(dst, "%s%sSpare", s.revertible ? "Revert " : "",
                                s.config == PHYDRV_CONFIG_GLOBAL_SPARE ? "Global " : "Dedicated ");
        case PHYDRV_CONFIG_PASSTHRU: return copyText(dst, "PassThru");
        default: return copyText(dst, "Unknown");
    }
}

int decod_isPhyDrvUnconfigured(uint32_t statusWord) {
    return DriveStatus(statusWord).config == PHYDRV_CONFIG_UNCONFIGURED;
}

int decod_isPhyDrvAccessible(uint32_t statusWord) { return DriveStatus(statusWord).accessible; }

uint32_t decod_checkPhyDrvForConfig(uint32_t statusWord) { return checkDrive(statusWord, false); }
uint32_t decod_checkPhyDrvForRebuild(uint32_t statusWord) { return checkDrive(statusWord, true); }
uint32_t decod_checkPhyDrvForPDM(uint32_t statusWord) { return checkDrive(statusWord, true); }
uint32_t decod_checkPhyDrvForTransition(uint32_t statusWord) { return checkDrive(statusWord, true); }

uint32_t decod_setPDConfigFlags(const char* text, uint32_t* statusWord) {
    return setConfigFlags(text, statusWord);
}

uint32_t decod_setPDConfigFlagsEx(const char* text, uint32_t* statusWord) {
    return setConfigFlags(text, statusWord);
}

}  // extern "C"
