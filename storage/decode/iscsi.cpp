// iSCSI and host network replies: counts, locators, flag bits and texts.
#include <strings.h>

#include <cstdio>

#include "storage/decode/bytes.h"
#include "storage/decode/reply_walk.h"
#include "tidecore/decode_iscsi.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;

namespace {

// Where a reply keeps its count and its records (offsets from the buffer start).
struct Layout {
    uint32_t minData;      // smallest data size that holds a count
    uint32_t countAt;
    uint8_t countWidth;    // 2 or 4
    uint32_t firstAt;
    uint32_t recordSize;   // fixed size, or the base size of varying records
    uint32_t keyAt;        // record offset of the u16 key (by-id replies)
    // Varying records: the record's length is recordSize + step x (n - 1),
    // n being the u16 or u32 at growAt (recordSize when n is 0).
    uint32_t growAt = 0;
    uint8_t growWidth = 0;
    uint32_t growStep = 0;
};

constexpr Layout kPorts{40, 68, 2, 72, 32, 0};
constexpr Layout kPortSettings{24, 68, 2, 72, 16, 2};
constexpr Layout kSlp{32, 68, 2, 72, 24, 6};
constexpr Layout kIsns{320, 68, 2, 72, 312, 0};
constexpr Layout kStats{88, 70, 2, 88, 0, 0};
constexpr Layout kSecondStats{608, 70, 2, 88, 0, 0};
constexpr Layout kMutNodes{348, 70, 2, 80, 332, 0};
constexpr Layout kNodeSettings{348, 0, 0, 80, 332, 0};
constexpr Layout kPortals{92, 70, 2, 88, 68, 0};
constexpr Layout kSessions{456, 70, 2, 72, 448, 0};
constexpr Layout kNodeInfo{316, 64, 4, 68, 312, 0, 288, 4, 16};
constexpr Layout kInitiators{272, 64, 2, 72, 264, 0};
constexpr Layout kLmmEntries{280, 64, 2, 72, 272, 0, 258, 2, 8};
// The link aggregation reply names no minimum; its count word must be there.
constexpr Layout kLinkAggr{10, 72, 2, 96, 32, 0};
constexpr Layout kVlan{152, 72, 2, 96, 120, 0};
constexpr Layout kChap{384, 64, 4, 80, 368, 0};

uint32_t readWord(const void* base, uint64_t offset, uint8_t width) {
    return width == 4 ? readU32(base, offset) : readU16(base, offset);
}

// The reply's data size when it holds at least MINDATA bytes, else nothing.
bool holds(const void* buffer, uint32_t minData, uint32_t* dataSize) {
    if (buffer == nullptr) return false;
    *dataSize = headerDataSize(buffer);
    return *dataSize >= minData;
}

uint32_t countOf(const void* buffer, const Layout& layout) {
    return readWord(buffer, layout.countAt, layout.countWidth);
}

// True when COUNT records of the base size, starting at the first record,
// fit the data. The minimum data size of every reply covers the first one.
bool countFits(const Layout& layout, uint32_t count, uint32_t dataSize) {
    return count == 0 ||
           uint64_t{count - 1} * layout.recordSize + layout.minData <= dataSize;
}

uint32_t count(const void* buffer, const Layout& layout, uint32_t* out) {
    if (out == nullptr) return I2_RC_INVALID_PARAMETER;
    *out = 0;
    uint32_t dataSize = 0;
    if (!holds(buffer, layout.minData, &dataSize)) return I2_RC_INVALID_DATA_BUFFER;
    *out = countOf(buffer, layout);
    return I2_RC_NO_ERROR;
}

// By id: the first record whose key equals ID. COUNTMIN is the data size
// from which the count is read (the minimum, except for iSNS).
uint32_t locateById(const void* buffer, const Layout& layout, uint32_t countMin,
                    uint32_t emptyCode, uint32_t id, const uint8_t** record) {
    if (record == nullptr) return I2_RC_INVALID_PARAMETER;
    uint32_t dataSize = 0;
    const uint32_t n = holds(buffer, countMin, &dataSize) ? countOf(buffer, layout) : 0;
    if (n == 0) return emptyCode;
    if (!countFits(layout, n, dataSize)) return I2_RC_INVALID_DATA_BUFFER;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* candidate = bytes + layout.firstAt + uint64_t{i} * layout.recordSize;
        if (readU16(candidate, layout.keyAt) == id) {
            *record = candidate;
            return I2_RC_NO_ERROR;
        }
    }
    return I2_RC_NOT_FOUND;
}

// The fixed-size record at INDEX from the first, when it ends inside the data.
uint32_t recordAt(const void* buffer, const Layout& layout, uint32_t dataSize, uint64_t index,
                  const uint8_t** record) {
    const uint64_t offset = layout.firstAt + index * layout.recordSize;
    if (!endsInData(dataSize, offset, layout.recordSize)) return I2_RC_INVALID_DATA_BUFFER;
    *record = static_cast<const uint8_t*>(buffer) + offset;
    return I2_RC_NO_ERROR;
}

// By number from 1. CHECKCOUNT tests that all records fit before the number.
uint32_t locateFromOne(const void* buffer, const Layout& layout, bool checkCount,
                       uint32_t number, const uint8_t** record) {
    uint32_t dataSize = 0;
    if (!holds(buffer, layout.minData, &dataSize)) return I2_RC_INVALID_DATA_BUFFER;
    if (record == nullptr) return I2_RC_INVALID_PARAMETER;
    const uint32_t n = countOf(buffer, layout);
    if (checkCount && !countFits(layout, n, dataSize)) return I2_RC_INVALID_DATA_BUFFER;
    if (number == 0 || n == 0 || n < number) return I2_RC_NOT_FOUND;
    return recordAt(buffer, layout, dataSize, number - 1, record);
}

// The length of the varying record at RECORD, which has its base size in the data.
uint64_t varyingLength(const uint8_t* record, const Layout& layout) {
    const uint32_t n = readWord(record, layout.growAt, layout.growWidth);
    return n == 0 ? layout.recordSize : layout.recordSize + uint64_t{layout.growStep} * (n - 1);
}

// By number from 0 over records of fixed or varying size. SIZEFIRST checks
// that the count's records fit before it looks at NUMBER.
uint32_t locateFromZero(const void* buffer, const Layout& layout, uint32_t notFound,
                        bool sizeFirst, uint32_t number, const uint8_t** record) {
    if (record == nullptr) return I2_RC_INVALID_PARAMETER;
    uint32_t dataSize = 0;
    if (!holds(buffer, layout.minData, &dataSize)) return notFound;
    const uint32_t n = countOf(buffer, layout);
    if (sizeFirst && !countFits(layout, n, dataSize)) return I2_RC_INVALID_DATA_BUFFER;
    if (number >= n) return notFound;
    if (!countFits(layout, n, dataSize)) return I2_RC_INVALID_DATA_BUFFER;
    if (layout.growWidth == 0) return recordAt(buffer, layout, dataSize, number, record);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    uint64_t offset = layout.firstAt;
    for (uint32_t i = 0;; ++i) {
        if (!endsInData(dataSize, offset, layout.recordSize)) return I2_RC_INVALID_DATA_BUFFER;
        const uint64_t length = varyingLength(bytes + offset, layout);
        if (!endsInData(dataSize, offset, length)) return I2_RC_INVALID_DATA_BUFFER;
        if (i == number) break;
        offset += length;
    }
    *record = bytes + offset;
    return I2_RC_NO_ERROR;
}

// The single statistics record at byte 88.
uint32_t locateStats(const void* buffer, const Layout& layout, bool keyed, uint32_t id,
                     const uint8_t** record) {
    uint32_t dataSize = 0;
    if (!holds(buffer, layout.minData, &dataSize)) return I2_RC_INVALID_DATA_BUFFER;
    if (record == nullptr) return I2_RC_INVALID_PARAMETER;
    const uint32_t n = countOf(buffer, layout);
    const auto* at = static_cast<const uint8_t*>(buffer) + layout.firstAt;
    if (keyed ? (n != 1 || readU16(at, 0) < id) : n == 0) return I2_RC_NOT_FOUND;
    *record = at;
    return I2_RC_NO_ERROR;
}

int bit(uint32_t flags, unsigned position) { return static_cast<int>((flags >> position) & 1u); }

}  // namespace

extern "C" {

uint32_t decod_getISCSINumOfPorts(const void* b, uint32_t* c) { return count(b, kPorts, c); }
uint32_t decod_getISCSINumOfTcpIpPorts(const void* b, uint32_t* c) { return count(b, kPorts, c); }
uint32_t decod_getISCSINumOfTcpIpSettings(const void* b, uint32_t* c) { return count(b, kPorts, c); }
uint32_t decod_getISCSINumOfPortSettings(const void* b, uint32_t* c) {
    return count(b, kPortSettings, c);
}
uint32_t decod_getISCSINumOfSLPPort(const void* b, uint32_t* c) { return count(b, kSlp, c); }
uint32_t decod_getISCSINumOfISNSPort(const void* b, uint32_t* c) { return count(b, kIsns, c); }
uint32_t decod_getISCSINumOfSessions(const void* b, uint32_t* c) { return count(b, kSessions, c); }
uint32_t decod_getNumOfmutNode(const void* b, uint32_t* c) { return count(b, kMutNodes, c); }
uint32_t decod_getNumOfPortal(const void* b, uint32_t* c) { return count(b, kPortals, c); }
uint32_t decod_getNodeInfoNumOfNode(const void* b, uint32_t* c) { return count(b, kNodeInfo, c); }
uint32_t decod_getNumOfInitiator(const void* b, uint32_t* c) { return count(b, kInitiators, c); }
uint32_t decod_getNumOfLMMEntry(const void* b, uint32_t* c) { return count(b, kLmmEntries, c); }
uint32_t decod_getVLANNumOfRecords(const void* b, uint32_t* c) { return count(b, kVlan, c); }
uint32_t decod_getChapNumOfRecords(const void* b, uint32_t* c) { return count(b, kChap, c); }
uint32_t decod_getLinkAggrNumOfRecords(const void* b, uint32_t* c) {
    return count(b, kLinkAggr, c);
}

uint32_t decod_locateISCSIPortData(const void* b, uint32_t id, const uint8_t** r) {
    return locateById(b, kPorts, kPorts.minData, I2_RC_NOT_FOUND, id, r);
}
uint32_t decod_locateISCSITcpIpData(const void* b, uint32_t id, const uint8_t** r) {
    return locateById(b, kPorts, kPorts.minData, I2_RC_NOT_FOUND, id, r);
}
uint32_t decod_locateISCSITcpIpSettings(const void* b, uint32_t id, const uint8_t** r) {
    return locateById(b, kPorts, kPorts.minData, I2_RC_NOT_FOUND, id, r);
}
uint32_t decod_locateISCSIPortSetting(const void* b, uint32_t id, const uint8_t** r) {
    return locateById(b, kPortSettings, kPortSettings.minData, I2_RC_ISCSI_PORT_NOT_FOUND, id, r);
}
uint32_t decod_locateISCSISLPData(const void* b, uint32_t id, const uint8_t** r) {
    return locateById(b, kSlp, kSlp.minData, I2_RC_NOT_FOUND, id, r);
}
uint32_t decod_locateISCSIISNSData(const void* b, uint32_t id, const uint8_t** r) {
    return locateById(b, kIsns, 32, I2_RC_NOT_FOUND, id, r);
}

uint32_t decod_locateMutNodeRecord(const void* b, uint32_t n, const uint8_t** r) {
    return locateFromOne(b, kMutNodes, false, n, r);
}
uint32_t decod_locatePortalRecord(const void* b, uint32_t n, const uint8_t** r) {
    return locateFromOne(b, kPortals, false, n, r);
}
uint32_t decod_locateLinkAggrRecord(const void* b, uint32_t n, const uint8_t** r) {
    return locateFromOne(b, kLinkAggr, false, n, r);
}
uint32_t decod_locateVLANRecord(const void* b, uint32_t n, const uint8_t** r) {
    return locateFromOne(b, kVlan, false, n, r);
}
uint32_t decod_locateChapRecord(const void* b, uint32_t n, const uint8_t** r) {
    return locateFromOne(b, kChap, true, n, r);
}

uint32_t decod_locateISCSISessionData(const void* b, uint32_t n, const uint8_t** r) {
    return locateFromZero(b, kSessions, I2_RC_NOT_FOUND, true, n, r);
}

uint32_t decod_locateISCSINodeInfoSetting(const void* b, uint32_t index, const uint8_t** r) {
    uint32_t dataSize = 0;
    if (!holds(b, kNodeSettings.minData, &dataSize)) return I2_RC_INVALID_DATA_BUFFER;
    if (r == nullptr) return I2_RC_INVALID_PARAMETER;
    return recordAt(b, kNodeSettings, dataSize, index, r);
}

uint32_t decod_locateNodeInfoData(const void* b, uint32_t n, const uint8_t** r) {
    return locateFromZero(b, kNodeInfo, I2_RC_NOT_FOUND, false, n, r);
}
uint32_t decod_locateBufferLMMEntry(const void* b, uint32_t n, const uint8_t** r) {
    return locateFromZero(b, kLmmEntries, I2_RC_LMM_ENTRY_NOT_FOUND, false, n, r);
}
uint32_t decod_locateBufferInitiator(const void* b, uint32_t n, const uint8_t** r) {
    return locateFromZero(b, kInitiators, I2_RC_INITIATOR_NOT_FOUND, false, n, r);
}

uint32_t decod_locateISCSIPortStats(const void* b, uint32_t id, const uint8_t** r) {
    return locateStats(b, kStats, false, id, r);
}
uint32_t decod_locateISCSISessStats(const void* b, uint32_t id, const uint8_t** r) {
    return locateStats(b, kStats, false, id, r);
}
uint32_t decod_locateISCSIPortSBStats(const void* b, uint32_t id, const uint8_t** r) {
    return locateStats(b, kSecondStats, true, id, r);
}

int decod_isiSCSINodeImmediateDataEnabled(uint32_t f) { return bit(f, 0); }
int decod_isiSCSINodeEnabled(uint32_t f) { return bit(f, 0); }
int decod_isiSCSINodeInitialR2TEnabled(uint32_t f) { return bit(f, 1); }
int decod_isiSCSINodeHeaderDigestEnabled(uint32_t f) { return bit(f, 2); }
int decod_isiSCSINodeDataDigestEnabled(uint32_t f) { return bit(f, 3); }
int decod_isiSCSINodeUniChapAuthEnabled(uint32_t f) { return bit(f, 4); }
int decod_isiSCSINodeAccessControlEnabled(uint32_t f) { return bit(f, 5); }
int decod_isiSCSINodeDataPDUInorderEnabled(uint32_t f) { return bit(f, 6); }
int decod_isiSCSINodeDataSeqInorderEnabled(uint32_t f) { return bit(f, 7); }
int decod_isiSCSINodeBiChapAuthEnabled(uint32_t f) { return bit(f, 8); }
int decod_isiSCSIPortMarkerEnabled(uint32_t f) { return bit(f, 0); }
int decod_isiSCSIDeviceAccessControlEnabled(uint32_t f) { return bit(f, 2); }
int decod_isSLPUseDA(uint32_t f) { return bit(f, 0); }
int decod_isSLPSAEnabled(uint32_t f) { return bit(f, 1); }
int decod_isSLPAutoDAIP(uint32_t f) { return bit(f, 2); }
int decod_isISNSEnabled(uint32_t f) { return bit(f, 0); }
int decod_isISNSAutoIP(uint32_t f) { return bit(f, 1); }
int decod_isISNSEsiEnabled(uint32_t f) { return bit(f, 2); }

const char* decod_getStringISCSINodeStatus(uint32_t status) { return (status & 1u) ? "Up" : "Down"; }

const char* decod_getStringISCSIPortDigestMethod(uint32_t code) {
    return (code & 0xFFu) == 1 ? "CRC-32" : "None";
}

const char* decod_getStringISCSISessionState(uint32_t state) {
    return state == 4 ? "Active" : "Failed";
}

const char* decod_getStringISCSISessionDeviceType(uint32_t type) {
    return type == 1 ? "Initiator" : type == 2 ? "Target" : "Unknown";
}

int decod_getStringISCSISessionISID(char* dst, const uint8_t* i) {
    return std::sprintf(dst, "%02x%02x%02x%02x%02x%02x", i[0], i[1], i[2], i[3], i[4], i[5]);
}

uint32_t decod_getChapFlagType(const char* text, uint32_t* type) {
    if (text == nullptr || type == nullptr) return I2_RC_INVALID_SETTING_PARAMETERS;
    if (strcasecmp(text, "Local") == 0) {
        *type = 0;
    } else if (strcasecmp(text, "Peer") == 0) {
        *type = 1;
    } else {
        return I2_RC_INVALID_SETTING_PARAMETERS;
    }
    return I2_RC_NO_ERROR;
}

const char* decod_getStringChapFlagType(uint32_t code) {
    return code == 0 ? "Local" : code == 1 ? "Peer" : "Unknown";
}

uint32_t decod_getLinkAggrSlavePorts(uint8_t* count, uint16_t* ports, LinkAggrRecord record) {
    if (count == nullptr || ports == nullptr) return I2_RC_INVALID_DATA_BUFFER;
    uint8_t n = 0;
    ports[n++] = 0;
    if (record.lar_u32PrimaryPort != 0) ports[n++] = static_cast<uint16_t>(record.lar_u32PrimaryPort);
    for (uint16_t port = 1; port <= 4; ++port) {
        if ((record.lar_u32PortBits & (1u << (port - 1))) == 0) ports[n++] = port;
    }
    *count = n;
    return I2_RC_NO_ERROR;
}

}  // extern "C"
