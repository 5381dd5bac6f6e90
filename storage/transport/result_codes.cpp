#include "tidecore/result_codes.h"

#include <algorithm>
#include <cstdio>

#include "storage/transport/result_code_tables.h"

namespace tidecore {
namespace {

constexpr CodeText kLibraryCodes[] = {
#define TIDECORE_RESULT_CODE(name, code, text) {code, text},
#include "tidecore/result_code_list.h"
#undef TIDECORE_RESULT_CODE
};

constexpr CodeText kFirmwareKeys[] = {
#define TIDECORE_FIRMWARE_KEY(name, key, text) {key, text},
#include "tidecore/firmware_key_list.h"
#undef TIDECORE_FIRMWARE_KEY
};

constexpr bool strictlySorted(std::span<const CodeText> rows) {
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i - 1].code >= rows[i].code) return false;
    return true;
}
static_assert(strictlySorted(kLibraryCodes), "result code rows must be sorted and unique");
static_assert(strictlySorted(kFirmwareKeys), "firmware key rows must be sorted and unique");

const char* find(std::span<const CodeText> rows, uint32_t code) {
    auto it = std::lower_bound(rows.begin(), rows.end(), code,
                               [](const CodeText& row, uint32_t c) { return row.code < c; });
    return it != rows.end() && it->code == code ? it->text : nullptr;
}

}  // namespace

std::span<const CodeText> libraryCodeTable() { return kLibraryCodes; }
std::span<const CodeText> firmwareKeyTable() { return kFirmwareKeys; }

uint32_t firmwareKeyOf(uint32_t code) {
    const uint32_t asc = getCMICErrorAsc(code);
    const uint32_t ascq = getCMICErrorAscq(code);
    if (ascq >= 0x50) return asc << 8 | ascq;
    return asc != 0 ? ascq : 0;
}

}  // namespace tidecore

using tidecore::find;

extern "C" {

const char* getErrorDescription(uint32_t code) {
    if (code & 0x80000000u) code = I2_RC_REQUEST_IS_PENDING;
    if (isCMICErrorCode(code)) {
        // Key 0 would read "success", which no error code may say.
        const uint32_t key = tidecore::firmwareKeyOf(code);
        const char* text = key != 0 ? find(tidecore::firmwareKeyTable(), key) : nullptr;
        return text ? text : find(tidecore::libraryCodeTable(), I2_RC_FIRMWARE_ERROR);
    }
    const char* text = find(tidecore::libraryCodeTable(), code);
    return text ? text : find(tidecore::libraryCodeTable(), I2_RC_UNKNOWN_ERROR);
}

int isCMICErrorCode(uint32_t code) { return (code & I2_CMIC_ERROR_MASK) == I2_CMIC_ERROR_FLAG; }

uint32_t formCMICErrorCode(uint8_t status, const uint8_t* sense, uint32_t length) {
    if (status == 0) return 0;
    if (sense == nullptr) length = 0;
    auto byteAt = [&](uint32_t i) -> uint32_t { return i < length ? sense[i] : 0; };
    uint32_t key = 0, asc = 0, ascq = 0;
    const uint32_t responseCode = byteAt(0) & 0x7F;
    if (responseCode == 0x72 || responseCode == 0x73) {  // descriptor format
        key = byteAt(1) & 0x0F;
        asc = byteAt(2);
        ascq = byteAt(3);
    } else {  // fixed format
        key = byteAt(2) & 0x0F;
        asc = byteAt(12);
        ascq = byteAt(13);
    }
    return I2_CMIC_ERROR_FLAG | key << 24 | asc << 16 | ascq << 8 | status;
}

uint8_t getCMICErrorSenseKey(uint32_t code) { return (code >> 24) & 0x0F; }
uint8_t getCMICErrorAsc(uint32_t code) { return (code >> 16) & 0xFF; }
uint8_t getCMICErrorAscq(uint32_t code) { return (code >> 8) & 0xFF; }
uint8_t getCMICErrorStatus(uint32_t code) { return code & 0xFF; }

uint32_t getCMICErrorDescription(uint32_t code, char* out, uint32_t length) {
    if (out == nullptr) return I2_RC_INVALID_PARAMETER;
    if (length < I2_CMIC_DESCRIPTION_LENGTH) return I2_RC_BUFFER_IS_TOO_SMALL;
    std::snprintf(out, length, "completion status: 0x%02X sense key: 0x%01X asc: 0x%02X ascq: 0x%02X",
                  getCMICErrorStatus(code), getCMICErrorSenseKey(code), getCMICErrorAsc(code),
                  getCMICErrorAscq(code));
    return I2_RC_NO_ERROR;
}

}  // extern "C"
