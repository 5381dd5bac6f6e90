// Logical drive policies, sector sizes, serial numbers and names.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "storage/decode/bytes.h"
#include "storage/decode/name_lookup.h"
#include "tidecore/decode_logdrv.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;

namespace {

// Write and read policies share one numbering, so the read codes start at 2 and no read code
// equals a write code.
enum PolicyChange : uint32_t { kWriteThru, kWriteBack, kNoCache, kReadCache, kReadAhead };

constexpr NamedCode kWritePolicies[] = {{"WriteThru", kWriteThru}, {"WriteBack", kWriteBack}};
constexpr NamedCode kReadPolicies[] = {
    {"NoCache", kNoCache}, {"ReadCache", kReadCache}, {"ReadAhead", kReadAhead}};

constexpr uint32_t kSectorSizes[] = {512, 1024, 2048, 4096};  // codes 1 to 4

}  // namespace

extern "C" {

const char* decod_getStringLogDrvWritePolicy(uint32_t policy) {
    return (policy & LOGDRV_POLICY_WRITE_BACK) ? "WriteBack" : "WriteThru";
}

const char* decod_getStringLogDrvCurrentWritePolicy(uint32_t policy) {
    return (policy & LOGDRV_POLICY_CURRENT_WRITE_BACK) ? "WriteBack" : "WriteThru";
}

// Edits the caller's policy word in place: only the write-back bit changes and the other bits
// survive. An unknown name returns before the word is touched.
uint32_t decod_getLogDrvWritePolicy(const char* text, uint32_t* policy) {
    if (text == nullptr || policy == nullptr) return I2_RC_INVALID_PARAMETER;
    uint32_t change = 0;
    if (!codeByName(kWritePolicies, text, &change)) return I2_RC_INVALID_WRITE_POLICY;
    if (change == kWriteBack)
        *policy |= LOGDRV_POLICY_WRITE_BACK;
    else
        *policy &= ~LOGDRV_POLICY_WRITE_BACK;
    return I2_RC_NO_ERROR;
}

// No-cache is tested first because it overrides read-ahead when both bits are set. With neither
// bit set the policy is ReadCache.
const char* decod_getStringLogDrvReadPolicy(uint32_t policy) {
    if (policy & LOGDRV_POLICY_NO_CACHE) return "NoCache";
    if (policy & LOGDRV_POLICY_READ_AHEAD) return "ReadAhead";
    return "ReadCache";
}

uint32_t decod_getLogDrvReadPolicy(const char* text, uint32_t* policy) {
    if (text == nullptr || policy == nullptr) return I2_RC_INVALID_PARAMETER;
    uint32_t change = 0;
    if (!codeByName(kReadPolicies, text, &change)) return I2_RC_INVALID_READ_POLICY;
    switch (change) {
        // The read-ahead bit is left as it was, which does not show in the text because the
        // no-cache bit is tested first there.
        case kNoCache:
            *policy |= LOGDRV_POLICY_NO_CACHE;
            break;
        case kReadCache:
            *policy &= ~(LOGDRV_POLICY_NO_CACHE | LOGDRV_POLICY_READ_AHEAD);
            break;
        // Only kReadAhead is left at this point. The no-cache bit has to go, or it would keep
        // hiding the read-ahead bit being set.
        default:
            *policy = (*policy & ~LOGDRV_POLICY_NO_CACHE) | LOGDRV_POLICY_READ_AHEAD;
            break;
    }
    return I2_RC_NO_ERROR;
}

const char* decod_getStringLogDrvCachePolicy(uint32_t policy) {
    if (policy & LOGDRV_POLICY_NO_CACHE) return "NoCache/WThru";
    static constexpr const char* texts[] = {"RCache/WThru", "RCache/WBack", "RAhead/WThru",
                                            "RAhead/WBack"};
    // The masked flags serve directly as the index, so this order of texts relies on write-back
    // being bit 0 and read-ahead being bit 1. Both set gives 3, "RAhead/WBack".
    return texts[policy & (LOGDRV_POLICY_READ_AHEAD | LOGDRV_POLICY_WRITE_BACK)];
}

// Compares bytes 8 and 9 and the 16-bit value at 10, so the record must reach 12 bytes. A null
// record counts as different.
int decod_isSameFwVersion(uint8_t major, uint8_t minor, uint16_t build, const void* record) {
    return record != nullptr && readU8(record, 8) == major && readU8(record, 9) == minor &&
           readU16(record, 10) == build;
}

// The code is the table position plus one: 512 gives 1 and 4096 gives 4. Any other size is an
// error and leaves the output alone.
uint32_t decod_getLogDrvSectorSizeCode(uint32_t bytes, uint8_t* code) {
    if (code == nullptr) return I2_RC_INVALID_PARAMETER;
    for (uint32_t i = 0; i < std::size(kSectorSizes); ++i) {
        if (kSectorSizes[i] == bytes) {
            *code = static_cast<uint8_t>(i + 1);
            return I2_RC_NO_ERROR;
        }
    }
    return I2_RC_INVALID_LOGICAL_DRIVE_SECTOR_SIZE;
}

uint32_t decod_getLogDrvSectorSize(uint32_t code, uint32_t* bytes) {
    if (bytes == nullptr) return I2_RC_INVALID_PARAMETER;
    // Codes 0 and 1 both mean 512 bytes. Zero needs its own case below, since subtracting one from
    // it would wrap round to a huge index.
    if (code > std::size(kSectorSizes)) return I2_RC_INVALID_LOGICAL_DRIVE_SECTOR_SIZE;
    *bytes = kSectorSizes[code == 0 ? 0 : code - 1];
    return I2_RC_NO_ERROR;
}

// Each step writes two digits and a terminator that the next step overwrites, so dst needs 2 *
// LOGDRV_SERIAL_SIZE + 1 bytes. The returned length leaves out the terminator.
int decod_getStringLogDrvSerialNo(char* dst, const uint8_t* serial) {
    for (uint32_t i = 0; i < LOGDRV_SERIAL_SIZE; ++i)
        std::snprintf(dst + 2 * i, 3, "%02X", serial[i]);
    return 2 * LOGDRV_SERIAL_SIZE;
}

int decod_getStringLogDrvUserName(char* dst, const uint8_t* name) {
    std::memcpy(dst, name, LOGDRV_NAME_SIZE);
    // A name that fills the whole field carries no terminator of its own, so dst must have one
    // byte more than LOGDRV_NAME_SIZE.
    dst[LOGDRV_NAME_SIZE] = '\0';
    return static_cast<int>(std::strlen(dst));
}

}  // extern "C"
