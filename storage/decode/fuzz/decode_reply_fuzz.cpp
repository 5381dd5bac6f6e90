// Feeds arbitrary reply buffers to every count and locate function of the
// decoders. Each input is one caller buffer of exactly its own size (so any
// read past its end is caught), followed by the function's other arguments
// taken from the input's first bytes. A located record must lie inside the
// buffer; every byte the caller may read of it is read.
//
// Adding a function is one row of kProbes: the shape of its arguments and the
// function. A new shape is one adapter template.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tidecore/decode_array_health.h"
#include "tidecore/decode_bga.h"
#include "tidecore/decode_controller.h"
#include "tidecore/decode_diskarray.h"
#include "tidecore/decode_enclosure.h"
#include "tidecore/decode_event.h"
#include "tidecore/decode_iscsi.h"
#include "tidecore/decode_logdrv.h"
#include "tidecore/decode_migration_stats.h"
#include "tidecore/decode_misc.h"
#include "tidecore/decode_ports.h"
#include "tidecore/decode_phydrv.h"
#include "tidecore/decode_sas.h"
#include "tidecore/decode_spare.h"
#include "tidecore/decode_units.h"

namespace {

// One call: the caller's buffer and the arguments the input chose.
struct Call {
    const uint8_t* buffer;
    uint32_t size;
    uint32_t arg;   // id, number or index
    uint8_t type;   // record kind of the typed replies
    uint16_t a, b;  // further keys

    // A record the function returned: inside the buffer, LENGTH bytes readable.
    void touch(const uint8_t* record, size_t length = 1) const {
        if (record < buffer || record + length > buffer + size) __builtin_trap();
        volatile uint8_t sink = 0;
        for (size_t i = 0; i < length; ++i) sink = sink + record[i];
        (void)sink;
    }
};

using Probe = void (*)(const Call&);

// Sized replies: (buffer, buffer size, ...).
template <auto F>
void sizedCount(const Call& c) {
    uint32_t count = 0;
    F(c.buffer, c.size, &count);
}
template <auto F>
void sizedTypedCount(const Call& c) {
    uint32_t count = 0;
    F(c.buffer, c.size, c.type, &count);
}
template <auto F, size_t RecordSize>
void sizedLocate(const Call& c) {
    const uint8_t* record = nullptr;
    if (F(c.buffer, c.size, c.arg, &record) == 0) c.touch(record, RecordSize);
}
template <auto F, size_t RecordSize>
void sizedTypedLocate(const Call& c) {
    const uint8_t* record = nullptr;
    if (F(c.buffer, c.size, c.arg, c.type, &record) == 0) c.touch(record, RecordSize);
}

template <auto F, size_t RecordSize>
void sizedPagedLocate(const Call& c) {
    const uint8_t* record = nullptr;
    if (F(c.buffer, c.size, c.arg, c.type, &record) == 0) c.touch(record, RecordSize);
}
// Records of their own length: (buffer, size, key, record out, length out).
template <auto F, typename Record>
void sizedLengthLocate(const Call& c) {
    const Record* record = nullptr;
    uint32_t length = 0;
    if (F(c.buffer, c.size, c.arg, &record, &length) == 0) {
        c.touch(reinterpret_cast<const uint8_t*>(record), length);
    }
}

// Replies read by their header's data size alone: (buffer, ...).
template <auto F>
void headerCount(const Call& c) {
    uint32_t count = 0;
    F(c.buffer, &count);
}
template <auto F, size_t RecordSize>
void headerLocate(const Call& c) {
    const uint8_t* record = nullptr;
    if (F(c.buffer, c.arg, &record) == 0) c.touch(record, RecordSize);
}

void perfStatsPrecise(const Call& c) {
    const uint8_t* record = nullptr;
    if (decod_locateBufferPerfStatsPrecise(c.buffer, c.size, c.a, c.arg, c.b, c.type, &record) == 0) {
        c.touch(record, 32);
    }
}
void sparesOfArray(const Call& c) {
    const SpareInfoRecord* record = nullptr;
    uint32_t length = 0;
    if (decod_locateBufferNextSpareInfoOfArray(c.buffer, c.size, c.arg, c.a, &record, &length) == 0) {
        c.touch(reinterpret_cast<const uint8_t*>(record), length);
    }
}
void arrayIds(const Call& c) {
    uint16_t ids[8];
    uint32_t count = 0;
    decod_getBufferCountArrayIDs(c.buffer, c.size, &count, ids, c.arg % 9);
    if (count > 8) __builtin_trap();
}
void associationCount(const Call& c) {
    uint32_t count = 0;
    decod_getBufferCountAssnInfo(c.buffer, c.size, c.a, &count);
}
void nonRecoverable(const Call& c) {
    const uint32_t members[6] = {0x02600001, 0x01600001, 0x02600001, c.arg, c.a, c.b};
    decod_bNonRecoverableLD(c.buffer, c.size, members, c.type % 7);
}
void networkSettings(const Call& c) {
    const uint8_t* record = nullptr;
    if (decod_locateNetworkSettings(c.buffer, c.size, c.type, c.a, c.b, &record) == 0) {
        c.touch(record, 2);
    }
}
void frontendType(const Call& c) {
    uint8_t type = 0;
    decod_getFrontendType(&type, c.buffer, c.size);
}
void missingDrives(const Call& c) { (void)decod_getNumOfMissingPD(c.buffer); }
void fruInfo(const Call& c) {
    const uint8_t* record = nullptr;
    if (decod_locateFruInfo(c.buffer, &record) == 0) c.touch(record, 256);
}
void association(const Call& c) {
    const uint8_t* item = nullptr;
    if (decod_locateBufferAssnPrecise(c.buffer, &item, c.a, c.b) == 0) c.touch(item, 16);
}
void sasTopology(const Call& c) {
    SasConnectionEntry entries[8];
    uint32_t count = c.arg % 9;
    decod_getSASTopologyConnections(entries, c.buffer, &count);
    if (count > 8) __builtin_trap();
    count = c.arg % 9;
    decod_getSASTopologyConnectionInfo(c.a % 4, c.b % 4, c.type % 4, entries, &count, c.buffer);
    if (count > 8) __builtin_trap();
    SasEnclosureInfo info{};
    decod_getSASTopologyEnclInfo(c.a % 4, c.buffer, &info);
}

struct Row {
    Probe probe;
    bool headerOnly;  // the function takes no buffer size
};

#define SIZED(shape, ...) {&shape<__VA_ARGS__>, false}
#define HEADER(shape, ...) {&shape<__VA_ARGS__>, true}

const Row kProbes[] = {
    // controllers, logical drives and disk arrays (the array configuration's
    // entries are fed as the buffer of the in-entry walks)
    SIZED(sizedCount, decod_getBufferCountCtrlInfo),
    SIZED(sizedCount, decod_getBufferCountCtrlSettings),
    SIZED(sizedPagedLocate, decod_locateBufferCtrlInfo, 6),
    SIZED(sizedPagedLocate, decod_locateBufferCtrlInfoPrecise, 6),
    SIZED(sizedPagedLocate, decod_locateBufferCtrlSettings, 6),
    {&associationCount, false},
    SIZED(sizedCount, decod_getBufferCountLogDrvInfo),
    SIZED(sizedLocate, decod_locateBufferLogDrvInfo, 2),
    SIZED(sizedLocate, decod_locateBufferLogDrvSettings, 2),
    SIZED(sizedCount, decod_getBufferCountDiskArrayCfg),
    SIZED(sizedLengthLocate, decod_locateBufferNextDiskArrayCfg, uint8_t),
    SIZED(sizedLocate, decod_locateBufferNextPhyDrvInDiskArray, 76),
    SIZED(sizedLocate, decod_locateBufferNextLogDrvInDiskArray, 208),
    SIZED(sizedLocate, decod_locateBufferLogDrvInDaPrecise, 208),
    SIZED(sizedLocate, decod_locateBufferNextArrayInfo, 184),
    SIZED(sizedLocate, decod_locateBufferDiskArraySettings, 112),
    {&arrayIds, false},
    {&nonRecoverable, false},
    SIZED(sizedCount, decod_getDANumOfTransitionPD),
    SIZED(sizedLocate, decod_locateDATransitionPD, 264),
    // physical drives, events, spares, background activities and schedules
    SIZED(sizedCount, decod_getBufferCountPhyDrvInfo),
    SIZED(sizedPagedLocate, decod_locateBufferPhyDrvInfo, 6),
    SIZED(sizedPagedLocate, decod_locateBufferPhyDrvInfoPrecise, 6),
    SIZED(sizedLocate, decod_locatePDPage0Settings, 1),
    SIZED(sizedLocate, decod_locatePDPage1Settings, 1),
    SIZED(sizedLocate, decod_locatePDPage2Settings, 2),
    SIZED(sizedLocate, decod_locatePDPage3Settings, 1),
    SIZED(sizedLocate, decod_locatePDPage4Settings, 1),
    SIZED(sizedPagedLocate, decod_locateBufferPhyDrvSettingsPrecise, 1),
    SIZED(sizedCount, decod_getBufferCountEventInfo),
    SIZED(sizedCount, decod_getBufferCountSpareInfo),
    SIZED(sizedLengthLocate, decod_locateBufferNextSpareInfo, SpareInfoRecord),
    SIZED(sizedLengthLocate, decod_locateBufferSpareInfo, SpareInfoRecord),
    {&sparesOfArray, false},
    SIZED(sizedCount, decod_getBufferCountRebuildProgress),
    SIZED(sizedCount, decod_getBufferCountRebuildRemainingTime),
    SIZED(sizedCount, decod_getBufferCountLdiProgress),
    SIZED(sizedCount, decod_getBufferCountLdiRemainingTime),
    SIZED(sizedCount, decod_getBufferCountSynchProgress),
    SIZED(sizedCount, decode_getBufferCountSynchRemainingTime),
    SIZED(sizedCount, decod_getBufferCountRCProgress),
    SIZED(sizedCount, decod_getBufferCountRCRemainingTime),
    SIZED(sizedCount, decod_getBufferCountSCProgress),
    SIZED(sizedLocate, bgaschd_locateNextSchedule, 1),
    SIZED(sizedLocate, decod_locateNextSchedule, 1),
    // migration, statistics and performance
    SIZED(sizedCount, decod_getBufferCountMigrationProg),
    SIZED(sizedLocate, decod_locateBufferMigrationProg, 160),
    SIZED(sizedTypedCount, decod_getBufferCountStats),
    SIZED(sizedTypedLocate, decod_locateBufferStatistics, 96),
    SIZED(sizedTypedCount, decod_getBufferCountPerfStats),
    SIZED(sizedTypedLocate, decod_locateBufferPerfStats, 32),
    SIZED(sizedTypedLocate, decod_locateBufferPerfStatsExt, 56),
    {&perfStatsPrecise, false},
    // enclosure, UPS, LUN, association, ports
    SIZED(sizedCount, decod_getBufferCountEnclInfo),
    SIZED(sizedLocate, decod_locateBufferEnclInfo, 16),
    SIZED(sizedCount, decod_getBufferCountUPSStatus),
    SIZED(sizedLocate, decod_locateBufferUPSStatus, 96),
    SIZED(sizedLocate, decod_locateBufferUPSSetting, 96),
    SIZED(sizedCount, decod_getBufferCountLunInfo),
    SIZED(sizedLocate, decod_locateBufferLunInfo, 128),
    {&networkSettings, false},
    {&frontendType, false},
    {&missingDrives, true},
    {&fruInfo, true},
    {&association, true},
    {&sasTopology, true},
    // iSCSI and host network
    HEADER(headerCount, decod_getISCSINumOfPorts),
    HEADER(headerCount, decod_getISCSINumOfTcpIpPorts),
    HEADER(headerCount, decod_getISCSINumOfTcpIpSettings),
    HEADER(headerCount, decod_getISCSINumOfPortSettings),
    HEADER(headerCount, decod_getISCSINumOfSLPPort),
    HEADER(headerCount, decod_getISCSINumOfISNSPort),
    HEADER(headerCount, decod_getISCSINumOfSessions),
    HEADER(headerCount, decod_getNumOfmutNode),
    HEADER(headerCount, decod_getNumOfPortal),
    HEADER(headerCount, decod_getNodeInfoNumOfNode),
    HEADER(headerCount, decod_getNumOfInitiator),
    HEADER(headerCount, decod_getNumOfLMMEntry),
    HEADER(headerCount, decod_getVLANNumOfRecords),
    HEADER(headerCount, decod_getChapNumOfRecords),
    HEADER(headerCount, decod_getLinkAggrNumOfRecords),
    HEADER(headerLocate, decod_locateISCSIPortData, 32),
    HEADER(headerLocate, decod_locateISCSITcpIpData, 32),
    HEADER(headerLocate, decod_locateISCSITcpIpSettings, 32),
    HEADER(headerLocate, decod_locateISCSIPortSetting, 16),
    HEADER(headerLocate, decod_locateISCSISLPData, 24),
    HEADER(headerLocate, decod_locateISCSIISNSData, 312),
    HEADER(headerLocate, decod_locateMutNodeRecord, 332),
    HEADER(headerLocate, decod_locatePortalRecord, 68),
    HEADER(headerLocate, decod_locateLinkAggrRecord, 32),
    HEADER(headerLocate, decod_locateVLANRecord, 120),
    HEADER(headerLocate, decod_locateChapRecord, 368),
    HEADER(headerLocate, decod_locateISCSISessionData, 448),
    HEADER(headerLocate, decod_locateISCSINodeInfoSetting, 332),
    HEADER(headerLocate, decod_locateNodeInfoData, 312),
    HEADER(headerLocate, decod_locateBufferLMMEntry, 272),
    HEADER(headerLocate, decod_locateBufferInitiator, 264),
    HEADER(headerLocate, decod_locateISCSIPortStats, 64),
    HEADER(headerLocate, decod_locateISCSISessStats, 64),
    HEADER(headerLocate, decod_locateISCSIPortSBStats, 544),
};

uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Byte 0 picks the function, bytes 1-8 its arguments, the rest is the
    // caller's buffer (header first).
    if (size < 9) return 0;
    const Row& row = kProbes[data[0] % std::size(kProbes)];
    Call call{};
    call.arg = data[1] % 8 == 7 ? read16(data + 2) : data[1] % 8;  // mostly small ids
    call.type = data[4];
    call.a = read16(data + 5);
    call.b = read16(data + 7);
    std::vector<uint8_t> bytes(data + 9, data + size);
    if (row.headerOnly) {
        // These functions trust the header: the caller's buffer holds 64 +
        // its data size bytes. Keep that promise; the rest is arbitrary.
        if (bytes.size() < 64) bytes.resize(64, 0);
        uint32_t dataSize;
        std::memcpy(&dataSize, &bytes[36], 4);
        dataSize %= static_cast<uint32_t>(bytes.size() - 64 + 1);
        std::memcpy(&bytes[36], &dataSize, 4);
    }
    // A buffer of exactly its own size on the heap, so a read past it is seen.
    auto* buffer = new uint8_t[bytes.size() ? bytes.size() : 1];
    if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
    call.buffer = buffer;
    call.size = static_cast<uint32_t>(bytes.size());
    row.probe(call);
    delete[] buffer;
    return 0;
}
