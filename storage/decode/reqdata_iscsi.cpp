// Request checks of the iSCSI reads and writes. An iSCSI request holds the
// port in byte 1, the object kind in byte 2 and a u32 count at byte 4; the
// node list, CHAP and VLAN requests read u16 fields in the same 8 bytes.
#include "storage/decode/bytes.h"
#include "storage/decode/codes.h"
#include "storage/decode/reqdata_common.h"
#include "tidecore/reqdata.h"

using namespace tidecore::decode;

namespace {

constexpr uint8_t kAllPorts = 255;

uint8_t portOf(const void* request) { return readU8(request, 1); }
uint8_t kindOf(const void* request) { return readU8(request, 2); }
uint32_t countOf(const void* request) { return readU32(request, 4); }

bool singlePort(uint8_t port) { return port <= 3; }

// An iSCSI read or write of SIZE bytes, or the code in RESULT.
struct Sized {
    uint32_t result;
    uint64_t size;
};

Sized getInfoSize(const void* request) {
    const uint8_t port = portOf(request);
    switch (kindOf(request)) {
        case 1:
            return {rc::kOk, 412};
        case 2:
        case 12:
            if (singlePort(port)) return {rc::kOk, 104};
            if (port == kAllPorts) return {rc::kOk, 224};
            return {rc::kInvalidPortId, 0};
        case 9:
            if (!singlePort(port)) return {rc::kInvalidPortId, 0};
            return {rc::kOk, 672};
        case 10:
        case 14:
            return {rc::kOk, 152};
        case 11:
            if (!singlePort(port) && port != kAllPorts) return {rc::kInvalidPortId, 0};
            if (countOf(request) > 128) return {rc::kInvalidSessionId, 0};
            return {rc::kOk, 58432};
        case 16:
            return {rc::kOk, 65535};
        default:
            return {rc::kInvalidParameter, 0};
    }
}

Sized getSettingsSize(const void* request) {
    const uint8_t port = portOf(request);
    switch (kindOf(request)) {
        case 1:
        case 20:
            return {rc::kOk, 412};
        case 2:
            if (!singlePort(port)) return {rc::kInvalidPortId, 0};
            return {rc::kOk, 104};
        case 12:
            if (port <= 4) return {rc::kOk, 88};
            if (port == kAllPorts) return {rc::kOk, 136};
            return {rc::kInvalidPortId, 0};
        default:
            return {rc::kNotImplemented, 0};
    }
}

Sized setSettingsSize(const void* request) {
    switch (kindOf(request)) {
        case 1:
            return {rc::kOk, 348};
        case 2:
            if (!singlePort(portOf(request))) return {rc::kInvalidPortId, 0};
            return {rc::kOk, 40};
        case 12:
            if (!singlePort(portOf(request))) return {rc::kInvalidPortId, 0};
            return {rc::kOk, 24};
        default:
            return {rc::kNotImplemented, 0};
    }
}

uint32_t readSized(const void* request, uint32_t* length, Sized (*sizeOf)(const void*)) {
    if (request == nullptr || length == nullptr) return rc::kInvalidParameter;
    const Sized sized = sizeOf(request);
    if (sized.result != rc::kOk) return sized.result;
    return requireLength(sized.size, length);
}

// SLP and iSNS: one port or all.
uint32_t serviceRead(const void* request, uint32_t* length, uint64_t onePort, uint64_t allPorts) {
    if (request == nullptr || length == nullptr) return rc::kInvalidParameter;
    const uint8_t port = portOf(request);
    if (!singlePort(port) && port != kAllPorts) return rc::kInvalidPortId;
    return requireLength(port == kAllPorts ? allPorts : onePort, length);
}

uint32_t serviceWrite(const void* request, void* data, uint32_t* length, uint64_t recordSize) {
    constexpr size_t kCountAt = 68;
    if (request == nullptr || data == nullptr || length == nullptr) return rc::kInvalidParameter;
    const uint32_t count = countOf(request);
    if (count < 1 || count > 4) return rc::kInvalidCount;
    if (!singlePort(portOf(request))) return rc::kInvalidPortId;
    const uint64_t dataSize = 8 + recordSize * count;
    if (*length < kHeaderSize + dataSize) return rc::kBufferTooSmall;
    prepareDataHeader(data, dataSize);
    writeU32(data, kCountAt, count);
    *length = static_cast<uint32_t>(kHeaderSize + dataSize);
    return rc::kOk;
}

// CHAP and VLAN records: a u16 count at byte 6 of at least 1.
uint32_t countedRecords(const void* request, uint32_t* length, uint64_t head, uint64_t recordSize,
                        uint64_t* needed) {
    const uint16_t count = readU16(request, 6);
    if (count < 1) return rc::kInvalidCount;
    *needed = head + recordSize * count;
    return *length < *needed ? rc::kBufferTooSmall : rc::kOk;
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
    if (request == nullptr || data == nullptr || length == nullptr) return rc::kInvalidParameter;
    const Sized sized = setSettingsSize(request);
    if (sized.result != rc::kOk) return sized.result;
    if (*length < kHeaderSize + sized.size) return rc::kBufferTooSmall;
    prepareDataHeader(data, sized.size);
    *length = static_cast<uint32_t>(kHeaderSize + sized.size);
    return rc::kOk;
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
    if (request == nullptr || length == nullptr) return rc::kInvalidParameter;
    if (readU16(request, 2) > 2) return rc::kInvalidParameter;
    return requireLength(kNodeListLength, length);
}

uint32_t reqdata_checkReqParamSetLLSVLAN(const void* request, void* data, uint32_t* length) {
    if (request == nullptr || data == nullptr || length == nullptr) return rc::kInvalidParameter;
    uint64_t needed;
    if (const uint32_t result = countedRecords(request, length, 80, 120, &needed)) return result;
    writeU32(data, 72, readU16(request, 6));
    *length = static_cast<uint32_t>(needed);
    return rc::kOk;
}

uint32_t reqdata_checkReqParamGetChap(const void* request, uint32_t* length) {
    if (request == nullptr || length == nullptr) return rc::kInvalidParameter;
    if (readU16(request, 6) < 1) return rc::kInvalidCount;
    if (readU16(request, 4) > 255) return rc::kInvalidParameter;
    uint64_t needed;
    if (const uint32_t result = countedRecords(request, length, 80, 368, &needed)) return result;
    *length = static_cast<uint32_t>(needed);
    return rc::kOk;
}

uint32_t reqdata_checkReqParamSetChap(const void* request, void* data, uint32_t* length) {
    if (request == nullptr || data == nullptr || length == nullptr) return rc::kInvalidParameter;
    uint64_t needed;
    if (const uint32_t result = countedRecords(request, length, 80, 368, &needed)) return result;
    writeU32(data, 64, readU16(request, 6));
    *length = static_cast<uint32_t>(needed);
    return rc::kOk;
}

}  // extern "C"
