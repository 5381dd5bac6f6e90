// Request checks of the host side: initiators and LUN mapping, statistics,
// Fibre Channel ports and the network service settings.
#include <bitset>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "storage/decode/bytes.h"
#include "storage/decode/c_boundary.h"
#include "storage/decode/reqdata_common.h"
#include "tidecore/decode_common.h"
#include "tidecore/reqdata.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;

namespace {

// A list read {u32 index, u32 count}: 72 + recordSize x count bytes.
uint32_t listRead(const void* request, uint32_t* length, uint32_t maxIndex, uint32_t badIndexCode,
                  uint64_t recordSize) {
    if (request == nullptr || length == nullptr) return I2_RC_INVALID_PARAMETER;
    // The request must have 8 readable bytes; the length describes the result buffer, not the
    // request. A count of 0 is reported before a bad index.
    const uint32_t count = readU32(request, 4);
    if (count == 0) return I2_RC_INVALID_COUNT;
    // The highest index is itself valid, unlike the limit in statsRead, which is one past the last
    // id.
    if (readU32(request, 0) > maxIndex) return badIndexCode;
    return requireLength(72 + recordSize * count, length);
}

// A statistics read {u32 id, u32 count}.
uint32_t statsRead(const void* request, uint32_t* length, uint64_t limit, uint32_t badIdCode,
                   uint64_t recordSize, uint64_t cap) {
    if (request == nullptr || length == nullptr) return I2_RC_INVALID_PARAMETER;
    const uint32_t count = readU32(request, 4);
    if (count == 0) return I2_RC_INVALID_COUNT;
    if (readU32(request, 0) >= limit) return badIdCode;
    uint64_t needed = 72 + recordSize * count;
    // The cap lowers the length asked for without changing the count. For physical drives, 255
    // records need 65352 bytes and stay as they are, while 256 would need 65608 and are held to
    // 65535.
    if (needed > cap) needed = cap;
    return requireLength(needed, length);
}

// Fibre Channel reads of a fixed size: the size goes back to the caller even
// when the buffer is too small for it.
uint32_t fcRead(const void* request, uint32_t* length, uint32_t size, bool checkPort) {
    constexpr uint8_t kPorts = 3;
    if (request == nullptr || length == nullptr) return I2_RC_INVALID_PARAMETER;
    // Ports 0 to 2 pass. When the port is not checked the request is never read, though a null one
    // is still refused.
    if (checkPort && readU8(request, 0) >= kPorts) return I2_RC_INVALID_PORT_ID;
    // The comparison must come before the length is overwritten, otherwise it would compare the
    // size with itself.
    const bool fits = *length >= size;
    *length = size;
    return fits ? I2_RC_NO_ERROR : I2_RC_BUFFER_IS_TOO_SMALL;
}

// SNMP and SMB send: an address list of 40-byte texts.
uint32_t addressList(const void* data, uint32_t* length, uint64_t fixedPart) {
    constexpr uint64_t kAddressSize = 40;
    constexpr uint32_t kMaxAddresses = 32;
    if (data == nullptr || length == nullptr) return I2_RC_INVALID_PARAMETER;
    if (*length < 8) return I2_RC_BUFFER_IS_TOO_SMALL;
    // The list position comes from the data, so two size tests are needed: one for the fixed part
    // plus the texts, and one for where the list really ends. With a fixed part of 904, two
    // addresses need at least 984 bytes, and an offset of 920 needs 1000.
    const uint32_t offset = readU32(data, 0);
    const uint32_t count = readU32(data, 4);
    if (*length < fixedPart + kAddressSize * count) return I2_RC_BUFFER_IS_TOO_SMALL;
    if (count > kMaxAddresses) return I2_RC_INVALID_PARAMETER;
    // The offset is widened before the sum, so a huge offset cannot wrap round to a small end and
    // pass.
    if (uint64_t{offset} + kAddressSize * count > *length) return I2_RC_INVALID_PARAMETER;
    const auto* list = static_cast<const uint8_t*>(data) + offset;
    for (uint32_t i = 0; i < count; ++i) {
        // A text may fill all 40 bytes without a terminator. The extra zeroed byte makes sure the
        // validator sees a terminated string.
        char text[kAddressSize + 1] = {};
        std::memcpy(text, list + i * kAddressSize, kAddressSize);
        if (const uint32_t result = decod_validateIPAddress(text, 4)) return result;
    }
    return I2_RC_NO_ERROR;
}

// A network service record of a fixed length; the length is always set to it.
uint32_t fixedConfig(const void* config, uint32_t* length, uint32_t size) {
    if (config == nullptr || length == nullptr) return I2_RC_INVALID_PARAMETER;
    // Callers read fields of the record only after this has succeeded, as that proves the bytes
    // are there. The length has then already been changed, even if a later field check refuses the
    // record.
    const bool fits = *length >= size;
    *length = size;
    return fits ? I2_RC_NO_ERROR : I2_RC_BUFFER_IS_TOO_SMALL;
}

constexpr uint32_t kMaxSeconds = 86400;

}  // namespace

extern "C" {

uint32_t reqdata_checkReqParamGetInitiator(const void* request, uint32_t* length) {
    return listRead(request, length, 127, I2_RC_INVALID_INITIATOR_INDEX, 264);
}

uint32_t reqdata_checkReqParamGetLMM(const void* request, uint32_t* length) {
    return listRead(request, length, 255, I2_RC_INVALID_LMM_INITIATOR_INDEX, 272);
}

uint32_t reqdata_checkReqParamAddLMM(const FeatureBits*, const FirmwareCapabilities* capabilities,
                                     void* data, uint32_t* length) {
    return tidecore::cBoundary([&]() -> uint32_t {
        constexpr size_t kInitiatorAt = 328, kCountAt = 330, kEntriesAt = 336, kEntrySize = 8;
        if (capabilities == nullptr || data == nullptr || length == nullptr)
            return I2_RC_INVALID_PARAMETER;
        // The fixed part must be present before the index and the entry count can be read from it.
        if (*length < kEntriesAt) return I2_RC_BUFFER_IS_TOO_SMALL;
        if (readU16(data, kInitiatorAt) > 255) return I2_RC_INVALID_LMM_INITIATOR_INDEX;
        const uint32_t n = readU16(data, kCountAt);
        if (n > capabilities->fc_u16MaxLogDrv) return I2_RC_MAX_LOGICAL_DRIVES;
        // Each entry takes 8 bytes, so 3 entries need 336 + 24 = 360 bytes, and the header later
        // records 296 of them as data.
        const uint64_t needed = kEntriesAt + kEntrySize * n;
        if (*length < needed) return I2_RC_BUFFER_IS_TOO_SMALL;
        // Entry by entry: its logical drive (in range, not seen before), then
        // its LUN (in range, not seen before).
        const auto* entries = static_cast<const uint8_t*>(data) + kEntriesAt;
        // One flag per possible logical drive finds repeats in a single pass. The range test has
        // to come before the lookup, because indexing a vector does not check bounds; the same
        // holds for the LUN and its 256 bits.
        std::vector<bool> logDrvSeen(capabilities->fc_u16MaxLogDrv);
        std::bitset<256> lunSeen;
        for (uint32_t i = 0; i < n; ++i) {
            const uint16_t logDrvId = readU16(entries, i * kEntrySize);
            const uint16_t lun = readU16(entries, i * kEntrySize + 2);
            if (logDrvId >= capabilities->fc_u16MaxLogDrv) return I2_RC_INVALID_LOGICAL_DRIVE_ID;
            if (logDrvSeen[logDrvId]) return I2_RC_DUPLICATED_LOGICAL_DRIVE_ID;
            logDrvSeen[logDrvId] = true;
            if (lun > 255) return I2_RC_INVALID_LUN;
            if (lunSeen[lun]) return I2_RC_DUPLICATED_LUN;
            lunSeen[lun] = true;
        }
        // The data is changed only after every entry has passed. Zeroing the header does not touch
        // the index, the count or the entries, which all lie behind it.
        prepareDataHeader(data, needed - kHeaderSize);
        writeU32(data, kHeaderSize, 1);
        *length = static_cast<uint32_t>(needed);
        return I2_RC_NO_ERROR;
    });
}

uint32_t reqdata_checkReqParamCtrlStats(const FeatureBits*,
                                        const FirmwareCapabilities* capabilities,
                                        const void* request, uint32_t* length) {
    if (capabilities == nullptr) return I2_RC_INVALID_PARAMETER;
    // Controller ids run from 0 to one below the controller count. The largest 64-bit value as cap
    // means the size is not limited.
    return statsRead(request, length, capabilities->fc_u8NumControllers, I2_RC_INVALID_CONTROLLER_ID, 104,
                     UINT64_MAX);
}

uint32_t reqdata_checkReqParamPhyDrvStats(const FeatureBits*,
                                          const FirmwareCapabilities* capabilities,
                                          const void* request, uint32_t* length) {
    if (capabilities == nullptr) return I2_RC_INVALID_PARAMETER;
    return statsRead(request, length, capabilities->fc_u16MaxPhyDrv, I2_RC_INVALID_PHYSICAL_DRIVE_ID, 256,
                     65535);
}

uint32_t reqdata_checkReqParamLogDrvStats(const FeatureBits*,
                                          const FirmwareCapabilities* capabilities,
                                          const void* request, uint32_t* length) {
    if (capabilities == nullptr) return I2_RC_INVALID_PARAMETER;
    return statsRead(request, length, capabilities->fc_u16MaxLogDrv, I2_RC_INVALID_LOGICAL_DRIVE_ID, 96,
                     UINT64_MAX);
}

uint32_t reqdata_checkReqParamFCGetInfo(const void* request, uint32_t* length) {
    return fcRead(request, length, 940, true);
}

uint32_t reqdata_checkReqParamFCGetSetting(const void* request, uint32_t* length) {
    return fcRead(request, length, 144, true);
}

uint32_t reqdata_checkReqParamFCGetLoggedInDevice(const void* request, uint32_t* length) {
    return fcRead(request, length, 16456, true);
}

uint32_t reqdata_checkReqParamFCGetInitiatorList(const void* request, uint32_t* length) {
    return fcRead(request, length, 12872, false);
}

uint32_t reqdata_checkReqParamFCGetPortInfo(const void* request, uint32_t* length) {
    // Sizes of one port's record, indexed by the kind in byte 1 of the request. The kind is tested
    // against the array size before it is used as an index.
    static constexpr uint32_t kSizes[] = {876, 552, 592, 116};
    constexpr uint8_t kBothPorts = 255;
    if (request == nullptr || length == nullptr) return I2_RC_INVALID_PARAMETER;
    const uint8_t port = readU8(request, 0);
    if (port != 0 && port != 1 && port != kBothPorts) return I2_RC_INVALID_PORT_ID;
    const uint8_t kind = readU8(request, 1);
    if (kind >= std::size(kSizes)) return I2_RC_INVALID_PAGE_CODE;
    // For both ports the record is counted twice but the header once: kind 1 needs 64 + 552 = 616
    // bytes for one port and 64 + 2 x 552 = 1168 for both.
    const uint32_t size =
        static_cast<uint32_t>(kHeaderSize) + kSizes[kind] * (port == kBothPorts ? 2 : 1);
    const bool fits = *length >= size;
    *length = size;
    return fits ? I2_RC_NO_ERROR : I2_RC_BUFFER_IS_TOO_SMALL;
}

uint32_t reqdata_checkReqParamSetSnmp(const void* data, uint32_t* length) {
    return addressList(data, length, 904);
}

uint32_t reqdata_checkReqParamSetSmbsend(const void* data, uint32_t* length) {
    return addressList(data, length, 8);
}

uint32_t reqdata_checkReqParamSetWebserverConfig(const void* config, uint32_t* length) {
    if (const uint32_t result = fixedConfig(config, length, 16)) return result;
    // The two 16-bit values at the start of the record must differ. The same rule holds for the
    // CIM server record.
    if (readU16(config, 0) == readU16(config, 2)) return I2_RC_INVALID_PARAMETER;
    if (readU32(config, 4) > kMaxSeconds) return I2_RC_INVALID_PARAMETER;
    return I2_RC_NO_ERROR;
}

uint32_t reqdata_checkReqParamSetCimserverConfig(const void* config, uint32_t* length) {
    if (const uint32_t result = fixedConfig(config, length, 780)) return result;
    if (readU16(config, 0) == readU16(config, 2)) return I2_RC_INVALID_PARAMETER;
    return I2_RC_NO_ERROR;
}

uint32_t reqdata_checkReqParamSetBonjourConfig(const void* config, uint32_t* length) {
    if (const uint32_t result = fixedConfig(config, length, 84)) return result;
    // The search stops after 64 bytes, so an unterminated name is not read beyond its field. It
    // then yields 64 and is refused; names of 1 to 63 characters pass.
    const size_t nameLength = strnlen(static_cast<const char*>(config), 64);
    if (nameLength < 1 || nameLength > 63) return I2_RC_INVALID_PARAMETER;
    return I2_RC_NO_ERROR;
}

uint32_t reqdata_checkReqParamSetTelnetConfig(const void* config, uint32_t* length) {
    if (const uint32_t result = fixedConfig(config, length, 16)) return result;
    // The seconds value sits at byte 0 here, not at byte 4 as in the web server record, and byte 6
    // may be at most 4. The SSH check shares this layout and these limits.
    if (readU8(config, 6) > 4 || readU32(config, 0) > kMaxSeconds) return I2_RC_INVALID_PARAMETER;
    return I2_RC_NO_ERROR;
}

uint32_t reqdata_checkReqParamSetSshConfig(const void* config, uint32_t* length) {
    return reqdata_checkReqParamSetTelnetConfig(config, length);
}

}  // extern "C"
