// Discovery: merges what the transport finds into the device tables, keeps
// entries and paths of devices that stay, compacts out the ones that left,
// and fills every entry's caches from its controller information.
#include <algorithm>
#include <chrono>
#include <vector>

#include "storage/decode/reply_walk.h"
#include "storage/transport/communicator_state.h"
#include "storage/transport/controller_cache_fill.h"
#include "storage/transport/transport_clock.h"
#include "tidecore/result_buffer.h"

namespace tidecore {
namespace {

constexpr uint16_t kOpcodeControllerInfo = 0x0301;
constexpr uint32_t kControllerInfoBuffer = 32768;
constexpr uint32_t kControllerInfoTimeout = 10;  // seconds
constexpr auto kScanInterval = std::chrono::seconds(30);

// The 1-based slot number an entry keeps in bits 32-47 of its id; 0 marks an
// entry that no device has claimed in the running discovery.
uint16_t slotOf(const uint8_t* record) { return deviceIdSubsystem(loadField<uint64_t>(record)); }
void setSlot(uint8_t* record, uint32_t slot) { storeField<uint64_t>(record, uint64_t(slot) << 32); }

// The id callers use for entry N.
uint64_t externalId(const DeviceTable& table, uint32_t n) {
    return table.type == kDeviceTypeHostAdapter ? n - 1 : uint64_t(n) << 32;
}

void openCurrentPath(Communicator& comm, DeviceTable& table, uint32_t n) {
    ChannelRecord& c = table.channel(n);
    ib_closeHandle(c.transport);
    c.transport = nullptr;
    if (uint32_t rc = ib_openHandle(table.path(n, table.currentPath(n)), &c.transport))
        logErrMsg(comm.logger, rc, "cannot open the path of device record %u", n);
}

// The index of the new entry's path that equals the entry's current one
// (logged), or 0.
uint16_t keptPath(Communicator& comm, DeviceTable& table, uint32_t n, const uint8_t* fresh) {
    if (table.pathCount(n) == 0) return 0;
    const uint8_t* current = table.path(n, table.currentPath(n));
    uint16_t paths = loadField<uint16_t>(fresh + kEntryPathCount);
    for (uint16_t j = 0; j < paths; ++j) {
        if (isDiscoverPathEqual(current, fresh + kDeviceEntryHeader + j * kPathRecordSize)) {
            logInfoMsg(comm.logger, "\t found path at %d", j);
            return j;
        }
    }
    return 0;
}

// Step 3: merges the FOUND entries of SCRATCH; returns how many were claimed.
uint32_t mergeFound(Communicator& comm, DeviceTable& table, const uint8_t* scratch, uint32_t found) {
    const uint32_t size = table.entrySize();
    uint32_t used = table.count;
    uint32_t claimed = 0;
    for (uint32_t i = 0; i < found; ++i) {
        const uint8_t* fresh = scratch + size_t(i) * size;
        logInfoMsg(comm.logger, "_updateSubsysRecords() new subsys: vendor %s model %s, type %d",
                   reinterpret_cast<const char*>(fresh + kEntryVendor),
                   reinterpret_cast<const char*>(fresh + kEntryModel), table.type);
        logDataMsg(comm.logger, fresh, 64, "\t new subsys id:");
        uint32_t n = 0;
        uint16_t path = 0;
        for (uint32_t e = 1; e <= used && !n; ++e) {
            if (slotOf(table.record(e)) == 0 && isDeviceObjectIdEqual(table.record(e) + kEntryObjectId,
                                                                      fresh + kEntryObjectId))
                n = e;
        }
        if (n) {
            logInfoMsg(comm.logger, "\t found record at SubsysId %d", n);
            path = keptPath(comm, table, n, fresh);
        } else {
            if (used < table.slots) {
                logInfoMsg(comm.logger, "add a new device record of type %d", table.type);
                n = ++used;
            } else {
                logInfoMsg(comm.logger, "try reusing an existing device record of type %d", table.type);
                for (uint32_t e = 1; e <= used && !n; ++e)
                    if (slotOf(table.record(e)) == 0) n = e;
            }
            if (!n) {
                logInfoMsg(comm.logger, "device records [%d] are full, drop the newly discovered device", table.slots);
                continue;
            }
            table.channel(n) = ChannelRecord{};  // nothing of an earlier device carries over
        }
        std::memcpy(table.record(n), fresh, size);
        storeField<uint16_t>(table.record(n) + kEntryCurrentPath, path);
        setSlot(table.record(n), n);
        openCurrentPath(comm, table, n);
        ++claimed;
    }
    table.count = static_cast<uint16_t>(used);
    return claimed;
}

// Step 4: claimed entries move down to 1..claimed in order, with their
// channel records.
uint32_t compact(Communicator& comm, DeviceTable& table, uint32_t claimed) {
    const uint32_t size = table.entrySize();
    uint32_t next = 1;
    for (uint32_t e = 1; e <= table.count; ++e) {
        if (slotOf(table.record(e)) == 0) continue;
        if (e != next) {
            std::memcpy(table.record(next), table.record(e), size);
            table.channel(next) = table.channel(e);
            table.channel(e).transport = nullptr;
        }
        setSlot(table.record(next), next);
        ++next;
    }
    for (uint32_t e = next; e <= table.slots; ++e) {
        ib_closeHandle(table.channel(e).transport);
        table.channel(e) = ChannelRecord{};
        std::memset(table.record(e), 0, size);
    }
    table.count = static_cast<uint16_t>(next - 1);
    if (table.count != claimed) {
        logErrMsg(comm.logger, I2_RC_PROGRAM_ERROR, "discover algorithm error");
        return I2_RC_PROGRAM_ERROR;
    }
    return I2_RC_NO_ERROR;
}

// One page of the first controller's information.
uint32_t readPage(Communicator& comm, const Channel& channel, uint8_t page, std::vector<uint8_t>& record) {
    std::vector<uint8_t> reply(kControllerInfoBuffer, 0);
    FirmwareCommandBlock block{};
    fcb_setOpcode(&block, kOpcodeControllerInfo);
    fcb_setParameters(&block, uint32_t(page) << 8);  // start id 0 (bytes 6-7), page (byte 8)
    fcb_setTransferLength(&block, static_cast<uint16_t>(kControllerInfoBuffer));
    block.count = 1;
    uint32_t rc = sendFirmwareBlock(comm, channel, 0, block, kDirectionFromDevice, reply.data(),
                                    kControllerInfoBuffer, kControllerInfoTimeout);
    if (rc) return rc;
    const uint8_t* found = nullptr;
    rc = decode::locateTaggedRecord(reply.data(), kControllerInfoBuffer, page, 0, {I2_RC_NOT_FOUND, false}, &found);
    if (rc) return rc;
    record.assign(found, found + 4 + loadField<uint16_t>(found + 2));
    return I2_RC_NO_ERROR;
}

// Step 5 for one entry.
uint32_t fillCaches(Communicator& comm, DeviceTable& table, uint32_t n) {
    logInfoMsg(comm.logger, "_fillSubsysCapabilities(), di %d, %d", table.type, n);
    Channel channel{&table, n};
    std::vector<uint8_t> records[3];
    ControllerPages pages;
    for (uint8_t p = 0; p < 3; ++p) {
        if (uint32_t rc = readPage(comm, channel, p, records[p])) {
            logErrMsg(comm.logger, rc, "_fillSubsysCapabilities(), controller information page %d", p);
            return rc;
        }
        pages.page[p] = records[p].data();
        pages.length[p] = static_cast<uint16_t>(records[p].size());
    }
    ChannelRecord& c = table.channel(n);
    uint32_t rc = fillFeatureBits(pages, &c.featureBits);
    logInfoMsg(comm.logger, "_setFeatureBits returns 0x%X", rc);
    uint32_t first = rc;
    rc = fillFirmwareCapabilities(pages, &c.capabilities);
    logInfoMsg(comm.logger, "_setFwCapabilities returns 0x%X", rc);
    if (!first) first = rc;
    rc = fillCurrentCtrlInfo(pages, &c.currentCtrlInfo);
    logInfoMsg(comm.logger, "_setCurrentCtrlInfo returns 0x%X", rc);
    return first ? first : rc;
}

uint32_t discoverTable(Communicator& comm, DeviceTable& table) {
    for (uint32_t e = 1; e <= table.count; ++e) {
        ib_closeHandle(table.channel(e).transport);
        table.channel(e).transport = nullptr;
        setSlot(table.record(e), 0);
    }
    std::vector<uint8_t> scratch(size_t(table.slots) * table.entrySize(), 0);
    uint32_t found = 0;
    uint32_t scan = ib_discover(table.type, scratch.data(), table.slots, table.controllers, &found);
    if (scan == I2_RC_NOT_FOUND)
        found = 0;  // every device left: the table empties
    else if (scan)
        return scan;
    logInfoMsg(comm.logger, "icc_discover() found %d subsys or hbas", found);
    logInfoMsg(comm.logger, "_postDiscover(type %d)", table.type);
    uint32_t claimed = mergeFound(comm, table, scratch.data(), found);
    uint32_t first = compact(comm, table, claimed);
    if (table.count) logInfoMsg(comm.logger, "_getSubsysCapabilities(type %d)", table.type);
    for (uint32_t n = 1; n <= table.count; ++n) {
        uint32_t rc = fillCaches(comm, table, n);
        if (!first) first = rc;
    }
    logInfoMsg(comm.logger, "_postDiscover() returns 0x%X", first);
    return first ? first : scan;
}

}  // namespace

uint32_t icc_discover(Communicator* comm, uint8_t rescan) {
    if (!comm) return I2_RC_INVALID_PARAMETER;
    logInfoMsg(comm->logger, "icc_discover(bRescan = %d)", rescan);
    comm->initialised = 0;
    uint32_t results[2] = {I2_RC_NO_ERROR, I2_RC_NO_ERROR};
    // Both tables are scanned whatever the first one gives; the first
    // failure is what the call returns.
    for (uint8_t type : {kDeviceTypeHostAdapter, kDeviceTypeSubsystem})
        results[type] = discoverTable(*comm, comm->tables[type]);
    comm->initialised = 1;
    for (uint32_t rc : results)
        if (rc && rc != I2_RC_NOT_FOUND) return rc;
    // A system with subsystems and no host adapters (or the other way round)
    // is a success; only finding nothing at all is "not found".
    return results[0] == I2_RC_NOT_FOUND && results[1] == I2_RC_NOT_FOUND ? I2_RC_NOT_FOUND : I2_RC_NO_ERROR;
}

uint32_t icc_getDiscoverPath(Communicator* comm, DeviceId id, void* buffer, uint32_t size) {
    if (!comm || !buffer) return I2_RC_INVALID_PARAMETER;
    Channel channel;
    if (uint32_t rc = resolveChannel(*comm, id, &channel)) return rc;
    DeviceTable& table = *channel.table;
    const uint32_t recordSize = table.pathCount(channel.entry) * kPathRecordSize + kDeviceEntryHeader;
    const uint32_t needed = recordSize + RESULT_BUFFER_HEADER_SIZE;
    if (size < needed) return I2_RC_BUFFER_IS_TOO_SMALL;
    auto* out = static_cast<uint8_t*>(buffer);
    std::memset(out, 0, needed);
    auto* header = reinterpret_cast<ResultBufferHeader*>(out);
    header->rbh_u32TotalSize = recordSize;
    header->rbh_u32DataSize = recordSize;
    std::memcpy(out + RESULT_BUFFER_HEADER_SIZE, table.record(channel.entry), recordSize);
    storeField<uint64_t>(out + RESULT_BUFFER_HEADER_SIZE, externalId(table, channel.entry));
    return I2_RC_NO_ERROR;
}

uint32_t icc_changeSubsysPath(Communicator* comm, DeviceId id, uint16_t path) {
    if (!comm) return I2_RC_INVALID_PARAMETER;
    Channel channel;
    if (uint32_t rc = resolveChannel(*comm, id, &channel)) return rc;
    DeviceTable& table = *channel.table;
    if (path == table.currentPath(channel.entry)) return I2_RC_NO_ERROR;
    if (path >= table.pathCount(channel.entry)) return I2_RC_INVALID_PATH_INDEX;
    storeField<uint16_t>(table.record(channel.entry) + kEntryCurrentPath, path);
    ChannelRecord& c = channel.record();
    ib_closeHandle(c.transport);
    c.transport = nullptr;
    return ib_openHandle(table.path(channel.entry, path), &c.transport);
}

uint32_t icc_scanForExistingDevice(Communicator* comm, uint32_t seconds) {
    if (!comm) return I2_RC_INVALID_PARAMETER;
    logInfoMsg(comm->logger, "icc_scanForExistingDevice(u32Timeout = %d)", seconds);
    const DeviceTable& table = comm->tables[kDeviceTypeSubsystem];
    std::vector<uint8_t> scratch(size_t(table.slots) * table.entrySize(), 0);
    auto& clock = transportClock();
    const auto deadline = clock.now() + std::chrono::seconds(seconds);
    for (;;) {
        uint32_t found = 0;
        uint32_t rc = ib_discover(kDeviceTypeSubsystem, scratch.data(), table.slots, table.controllers, &found);
        if (rc != I2_RC_NOT_FOUND) return rc;
        if (clock.now() >= deadline) return I2_RC_NO_ERROR;
        clock.sleepFor(kScanInterval);
    }
}

}  // namespace tidecore
