// Request checks of the iSCSI reads and writes. An iSCSI request holds the
// port in byte 1, the object kind in byte 2 and a u32 count at byte 4; the
// node list, CHAP and VLAN requests read u16 fields in the same 8 bytes.
#include "storage/decode/bytes.h"
#include "tidecore/result_codes.h"
#include "storage/decode/reqdata_common.h"
#include "tidecore/reqdata.h"

using namespace tidecore::decode;

namespace {

constexpr uint8_t kAllPorts = 255;

uint8_t portOf(const void* request) { return readU8(request, 1); }
uint8_t kindOf(const void* request) { return readU8(request, 2); }
uint32_t countOf(const void* request) { return readU32(request, 4); }

// The value for all ports is not a single port, so a caller that accepts it has to test for it
// separately.
bool singlePort(uint8_t port) { return port <= 3; }

// An iSCSI read or write of SIZE bytes, or the code in RESULT.
struct Sized {
    // The size counts only when the result is no error; refusals carry a size of 0.
    uint32_t result;
    uint64_t size;
};

// These sizes are whole transfers and go to requireLength unchanged. The port is examined only for
// the kinds whose case tests it, so for the others any value in that byte passes.
Sized getInfoSize(const void* request) {
    const uint8_t port = portOf(request);
    switch (kindOf(request)) {
        case 1:
            return {I2_RC_NO_ERROR, 412};
        case 2:
        case 12:
            if (singlePort(port)) return {I2_RC_NO_ERROR, 104};
            if (port == kAllPorts) return {I2_RC_NO_ERROR, 224};
            return {I2_RC_INVALID_PORT_ID, 0};
        case 9:
            if (!singlePort(port)) return {I2_RC_INVALID_PORT_ID, 0};
            return {I2_RC_NO_ERROR, 672};
        case 10:
        case 14:
            return {I2_RC_NO_ERROR, 152};
        case 11:
            if (!singlePort(port) && port != kAllPorts) return {I2_RC_INVALID_PORT_ID, 0};
            // The count is limited to 128, but the size for this kind stays the same whatever the
            // count is.
            if (countOf(request) > 128) return {I2_RC_INVALID_ISCSI_SESSION, 0};
            return {I2_RC_NO_ERROR, 58432};
        case 16:
            return {I2_RC_NO_ERROR, 65535};
        default:
            return {I2_RC_INVALID_PARAMETER, 0};
    }
}

Sized getSettingsSize(const void* request) {
    const uint8_t port = portOf(request);
    switch (kindOf(request)) {
        case 1:
        case 20:
            return {I2_RC_NO_ERROR, 412};
        case 2:
            if (!singlePort(port)) return {I2_RC_INVALID_PORT_ID, 0};
            return {I2_RC_NO_ERROR, 104};
        case 12:
            if (port <= 4) return {I2_RC_NO_ERROR, 88};
            if (port == kAllPorts) return {I2_RC_NO_ERROR, 136};
            return {I2_RC_INVALID_PORT_ID, 0};
        default:
            return {I2_RC_NOT_IMPLEMENTED, 0};
    }
}

// Unlike the read sizes, these leave out the header, which the caller adds. Kind 1 therefore needs
// 64 + 348 = 412 bytes, the same total as reading those settings.
Sized setSettingsSize(const void* request) {
    switch (kindOf(request)) {
        case 1:
            return {I2_RC_NO_ERROR, 348};
        case 2:
            if (!singlePort(portOf(request))) return {I2_RC_INVALID_PORT_ID, 0};
            return {I2_RC_NO_ERROR, 40};
        case 12:
            if (!singlePort(portOf(request))) return {I2_RC_INVALID_PORT_ID, 0};
            return {I2_RC_NO_ERROR, 24};
        default:
            return {I2_RC_NOT_IMPLEMENTED, 0};
    }
}

// The null tests come first because the size function reads the request at once. Its error code is
// passed on before the length is looked at, so a bad kind or port wins over a short buffer.
uint32_t readSized(const void* request, uint32_t* length, Sized (*sizeOf)(const void*)) {
    if (request == nullptr || length == nullptr) return I2_RC_INVALID_PARAMETER;
    const Sized sized = sizeOf(request);
    if (sized.result != I2_RC_NO_ERROR) return sized.result;
    return requireLength(sized.size, length);
}

// SLP and iSNS: one port or all.
uint32_t serviceRead(const void* request, uint32_t* length, uint64_t onePort, uint64_t allPorts) {
    if (request == nullptr || length == nullptr) return I2_RC_INVALID_PARAMETER;
    const uint8_t port = portOf(request);
    if (!singlePort(port) && port != kAllPorts) return I2_RC_INVALID_PORT_ID;
    // Both totals follow the layout used by serviceWrite: 72 bytes and then the records. For SLP
    // one port takes 72 + 24 = 96 bytes and all ports take 72 + 4 x 24 = 168.
    return requireLength(port == kAllPorts ? allPorts : onePort, length);
}

uint32_t serviceWrite(const void* request, void* data, uint32_t* length, uint64_t recordSize) {
    constexpr size_t kCountAt = 68;
    if (request == nullptr || data == nullptr || length == nullptr) return I2_RC_INVALID_PARAMETER;
    const uint32_t count = countOf(request);
    if (count < 1 || count > 4) return I2_RC_INVALID_COUNT;
    if (!singlePort(portOf(request))) return I2_RC_INVALID_PORT_ID;
    // The 8 bytes are the part between the header and the first record, and belong to the data
    // size. Two iSNS records give 8 + 624 = 632 bytes of data and a length of 696.
    const uint64_t dataSize = 8 + recordSize * count;
    if (*length < kHeaderSize + dataSize) return I2_RC_BUFFER_IS_TOO_SMALL;
    prepareDataHeader(data, dataSize);
    // The count lies 4 bytes behind the header, so the header's zeroing does not reach it. It is
    // repeated in the data because the records travel with it.
    writeU32(data, kCountAt, count);
    *length = static_cast<uint32_t>(kHeaderSize + dataSize);
    return I2_RC_NO_ERROR;
}

// CHAP and VLAN records: a u16 count at byte 6 of at least 1.
uint32_t countedRecords(const void* request, uint32_t* length, uint64_t head, uint64_t recordSize,
                        uint64_t* needed) {
    // The count has 16 bits and the record size 64, so the product cannot overflow, and the
    // results here also fit the 32-bit length. Three CHAP records need 80 + 3 x 368 = 1184 bytes.
    const uint16_t count = readU16(request, 6);
    if (count < 1) return I2_RC_INVALID_COUNT;
    *needed = head + recordSize * count;
    // The needed size is set even when the buffer is too small, but callers store it in the length
    // only on success.
    return *length < *needed ? I2_RC_BUFFER_IS_TOO_SMALL : I2_RC_NO_ERROR;
}

}  // namespace

extern "C" {

uint32_t reqdata_checkReqParamGetiSCSIInfo(const void* request, uint32_t* length) {
    return readSized(request, length, getInfoSize);
}

uint32_t reqdata_checkReqParamGetiSCSISettings(const void* request, uint32_t* length) {
    return readSized(request, length, getSettingsSize);
}

uint32_t reqdata_checkReqParamSetiSCSISettings(const void* request, void* data,
                                               uint32_t* length) {
    if (request == nullptr || data == nullptr || length == nullptr) return I2_RC_INVALID_PARAMETER;
    const Sized sized = setSettingsSize(request);
    if (sized.result != I2_RC_NO_ERROR) return sized.result;
    // The header is added here and again in the stored length; the size given to the header is the
    // data alone.
    if (*length < kHeaderSize + sized.size) return I2_RC_BUFFER_IS_TOO_SMALL;
    prepareDataHeader(data, sized.size);
    *length = static_cast<uint32_t>(kHeaderSize + sized.size);
    return I2_RC_NO_ERROR;
}

uint32_t reqdata_checkReqParamGetSLP(const void* request, uint32_t* length) {
    return serviceRead(request, length, 96, 168);
}

uint32_t reqdata_checkReqParamGetISNS(const void* request, uint32_t* length) {
    return serviceRead(request, length, 384, 1320);
}

uint32_t reqdata_checkReqParamSetSLP(const void* request, void* data, uint32_t* length) {
    return serviceWrite(request, data, length, 24);
}

uint32_t reqdata_checkReqParamSetISNS(const void* request, void* data, uint32_t* length) {
    return serviceWrite(request, data, length, 312);
}

uint32_t reqdata_checkReqParamGetNodeList(const void* request, uint32_t* length) {
    constexpr uint64_t kNodeListLength = 65535;
    if (request == nullptr || length == nullptr) return I2_RC_INVALID_PARAMETER;
    // This 16-bit field covers bytes 2 and 3, so it overlaps the byte that other requests use for
    // the object kind. Values 0 to 2 pass, and the length needed is the same for each.
    if (readU16(request, 2) > 2) return I2_RC_INVALID_PARAMETER;
    return requireLength(kNodeListLength, length);
}

uint32_t reqdata_checkReqParamSetLLSVLAN(const void* request, void* data, uint32_t* length) {
    if (request == nullptr || data == nullptr || length == nullptr) return I2_RC_INVALID_PARAMETER;
    uint64_t needed;
    if (const uint32_t result = countedRecords(request, length, 80, 120, &needed)) return result;
    // The write comes after the length check, which guarantees at least 200 bytes of data. The
    // 16-bit count is stored as 32 bits, and the rest of the first 80 bytes is left to the caller.
    writeU32(data, 72, readU16(request, 6));
    *length = static_cast<uint32_t>(needed);
    return I2_RC_NO_ERROR;
}

uint32_t reqdata_checkReqParamGetChap(const void* request, uint32_t* length) {
    if (request == nullptr || length == nullptr) return I2_RC_INVALID_PARAMETER;
    // countedRecords tests the count again; testing it here as well makes a count of 0 win over a
    // bad value at byte 4.
    if (readU16(request, 6) < 1) return I2_RC_INVALID_COUNT;
    if (readU16(request, 4) > 255) return I2_RC_INVALID_PARAMETER;
    uint64_t needed;
    if (const uint32_t result = countedRecords(request, length, 80, 368, &needed)) return result;
    *length = static_cast<uint32_t>(needed);
    return I2_RC_NO_ERROR;
}

uint32_t reqdata_checkReqParamSetChap(const void* request, void* data, uint32_t* length) {
    if (request == nullptr || data == nullptr || length == nullptr) return I2_RC_INVALID_PARAMETER;
    uint64_t needed;
    if (const uint32_t result = countedRecords(request, length, 80, 368, &needed)) return result;
    // The count goes to byte 64 here, not to byte 72 as in the VLAN write, though the records
    // start at byte 80 in both.
    writeU32(data, 64, readU16(request, 6));
    *length = static_cast<uint32_t>(needed);
    return I2_RC_NO_ERROR;
}

}  // extern "C"
