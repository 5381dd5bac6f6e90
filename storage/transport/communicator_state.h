// What the communicator keeps, shared by its parts (routing, the
// configuration lock, discovery).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "storage/transport/communicator.h"
#include "storage/transport/inband_transport.h"
#include "storage/transport/request_pool.h"

namespace tidecore {

// One per slot of a device table (1048 bytes).
#pragma pack(push, 1)
struct ChannelRecord {
    uint8_t reserved0[117];
    uint8_t lockKey;                     // 117: configuration lock key
    uint8_t reserved118[2];
    uint32_t lockSession;                // 120: session holding the lock
    uint8_t reserved124[4];
    int64_t lockExpiration;              // 128: device clock; 0 when no lock is held
    int64_t timeDifference;              // 136: device time minus host time, seconds
    IbHandle* transport;                 // 144: open on the entry's current path, or null
    uint8_t reserved152[264];
    FeatureBits featureBits;             // 416
    FirmwareCapabilities capabilities;   // 672
    uint64_t currentCtrlInfo;            // 1040
};
#pragma pack(pop)
static_assert(sizeof(ChannelRecord) == 1048);
static_assert(offsetof(ChannelRecord, lockKey) == 117);
static_assert(offsetof(ChannelRecord, lockSession) == 120);
static_assert(offsetof(ChannelRecord, lockExpiration) == 128);
static_assert(offsetof(ChannelRecord, timeDifference) == 136);
static_assert(offsetof(ChannelRecord, transport) == 144);
static_assert(offsetof(ChannelRecord, featureBits) == 416);
static_assert(offsetof(ChannelRecord, capabilities) == 672);
static_assert(offsetof(ChannelRecord, currentCtrlInfo) == 1040);


struct DeviceTable {
    uint8_t type = 0;         // kDeviceTypeHostAdapter or kDeviceTypeSubsystem
    uint16_t count = 0;       // entries in use, 1..count
    uint16_t slots = 0;
    uint16_t controllers = 0;
    std::vector<uint8_t> records;         // slots x entrySize()
    std::vector<ChannelRecord> channels;  // slots

    uint32_t entrySize() const { return deviceEntrySize(controllers); }
    // Entry N (1-based) of the table.
    uint8_t* record(uint32_t n) { return records.data() + size_t(n - 1) * entrySize(); }
    ChannelRecord& channel(uint32_t n) { return channels[n - 1]; }
    uint8_t* path(uint32_t n, uint32_t index) { return record(n) + kDeviceEntryHeader + index * kPathRecordSize; }
    uint16_t pathCount(uint32_t n) { return loadField<uint16_t>(record(n) + kEntryPathCount); }
    uint16_t currentPath(uint32_t n) { return loadField<uint16_t>(record(n) + kEntryCurrentPath); }
};

struct Communicator {
    uint8_t initialised = 0;
    ErrorHandler* logger = nullptr;
    uint32_t maxTimeout = 60;
    ResourcePool* pool = nullptr;
    DeviceTable tables[2];  // kDeviceTypeHostAdapter, kDeviceTypeSubsystem
};

// A device's table and entry.
struct Channel {
    DeviceTable* table = nullptr;
    uint32_t entry = 0;
    ChannelRecord& record() const { return table->channel(entry); }
};

// 0x4008 for an entry 0 or above the table's count.
uint32_t resolveChannel(Communicator& comm, DeviceId id, Channel* out);

// Hands REQUEST to the pool on the channel's transport handle. Returns the
// pool's failure, else the request's status.
uint32_t sendOnChannel(Communicator& comm, const Channel& channel, I2Request& request);

// Sends BLOCK (signature stamped) on the channel, straight to the pool.
// RETURNED (may be null) receives the bytes the device returned.
uint32_t sendFirmwareBlock(Communicator& comm, const Channel& channel, uint32_t session, FirmwareCommandBlock& block,
                           uint8_t direction, void* data, uint32_t dataLength, uint32_t timeout,
                           uint32_t* returned = nullptr);

// A group 0 variant 0 firmware command under the automatic lock where the
// command table asks for it.
uint32_t sendFirmwareWithAutoLock(Communicator& comm, const Channel& channel, I2Request& request);
// Group 5.
uint32_t handleLockRequest(Communicator& comm, const Channel& channel, I2Request& request);

}  // namespace tidecore
