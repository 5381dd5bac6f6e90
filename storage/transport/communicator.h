// The communication layer: the one road from the storage interface to the
// devices. It keeps two device tables (host adapters and subsystems) with a
// discovery record and a channel record per slot, routes every request by its
// group and variant, takes the subsystem's configuration lock around the
// commands that the firmware command table marks, hands the work to the
// request pool, and caches each subsystem's feature bits, firmware
// capabilities and current controller information, filled at discovery.
//
// Device ids inside the layer: bits 32-47 zero name host adapter entry (low
// 32 bits + 1); any other id names subsystem entry (bits 32-47). Entry 0 or an
// entry above the table's count gives 0x4008.
//
// The layer holds no lock of its own: the pool serialises device access, and
// callers serialise discovery against their other calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "storage/transport/i2_request.h"
#include "tidecore/controller_caches.h"
#include "tidecore/device_id.h"
#include "tidecore/error_handler.h"
#include "tidecore/firmware_command.h"
#include "tidecore/result_codes.h"

namespace tidecore {

struct Communicator;

// What the storage client hands the layer when it makes it.
struct CommParams {
    uint32_t maxTimeout = 60;       // seconds; every request's time-out is capped to it
    uint32_t permanentLines = 1;    // communication lines made with the pool
    uint32_t maxLines = 2;          // permanent and extra lines together
    uint32_t bufferSize = 0xFFFF;   // per line
    uint32_t reserved = 0;
    uint32_t slots = 16;            // entries per device table (at most 0xFFFF)
    uint32_t controllers = 4;       // paths per entry (at most 0xFFFF)
    ErrorHandler* logger = nullptr;
};

// Group 5 variants. Input: 8 bytes, the lock duration in seconds as the second
// u32 (byte 1 = 1 forces a release); output: LockStatus.
inline constexpr uint8_t kLockQuery = 0;
inline constexpr uint8_t kLockAcquire = 1;
inline constexpr uint8_t kLockRenew = 2;
inline constexpr uint8_t kLockRelease = 3;

#pragma pack(push, 1)
struct LockRequest {
    uint8_t reserved0;
    uint8_t force;         // 1: release without the key (variant 3)
    uint8_t reserved2[2];
    uint32_t duration;     // seconds (variants 1 and 2)
};
struct LockStatus {
    uint8_t locked;
    uint8_t key;
    uint8_t reserved[6];
    uint64_t expiration;   // device clock, seconds
};
#pragma pack(pop)
static_assert(sizeof(LockRequest) == 8 && offsetof(LockRequest, duration) == 4);
static_assert(sizeof(LockStatus) == 16 && offsetof(LockStatus, expiration) == 8);

// Makes the communicator and both tables and the pool "COMMLINE" into *OUT.
// 0x402 for a null OUT or slots or controllers above 0xFFFF; 0x101 when
// memory runs out; the pool's failure (everything made is freed).
uint32_t icc_createI2IPCClientComm(Communicator** out, const CommParams& params);
// Destroys the pool (its failure is logged and ignored), closes every
// transport handle, frees everything and clears *COMM. 0x402 for a null
// address or communicator.
uint32_t icc_destroyI2IPCClientComm(Communicator** comm);
// Closes every transport handle and empties both tables.
uint32_t icc_closeAllDeviceHandle(Communicator** comm);

// A firmware command block: stamps the signature and sends it as group 0
// variant 0 (command length 32). Returns the pool's failure or else the
// request's status; 0x116 for a null communicator or block. DIRECTION 1
// reads DATA from the device.
uint32_t icc_sendFwIoctlRequest(Communicator* comm, DeviceId id, uint32_t session, uint8_t direction,
                                uint32_t timeout, FirmwareCommandBlock* block, void* data, uint32_t dataLength);
// The same as variant 1: RECORD is a direct pass-through record whose own
// block, direction, data and time-out travel.
uint32_t icc_sendFwIoctlDirectRequest(Communicator* comm, DeviceId id, uint32_t session, uint8_t direction,
                                      uint32_t timeout, DirectPassThroughRecord* record, void* data,
                                      uint32_t dataLength);
// The same as icc_sendFwIoctlRequest through icc_sendBypassRequest: no table
// look-up and no automatic lock.
uint32_t icc_sendFwIoctlByPassRequest(Communicator* comm, DeviceId id, uint32_t session, uint8_t direction,
                                      uint32_t timeout, FirmwareCommandBlock* block, void* data,
                                      uint32_t dataLength);

// Builds an I2Request and sends it through icc_sendRequest (or, for the
// ByPass form, icc_sendBypassRequest).
uint32_t icc_sendI2Request(Communicator* comm, DeviceId id, uint32_t session, uint8_t group, uint8_t variant,
                           uint8_t direction, uint32_t timeout, void* command, void* data, uint32_t commandLength,
                           uint32_t dataLength);
uint32_t icc_sendI2ByPassRequest(Communicator* comm, DeviceId id, uint32_t session, uint8_t group,
                                 uint8_t variant, uint8_t direction, uint32_t timeout, void* command, void* data,
                                 uint32_t commandLength, uint32_t dataLength);

// Routes REQUEST by its group: 0 firmware command (variant 0 through the
// command table and the automatic lock, 1 direct pass-through, else 0x401);
// 3 and 7 in-band requests completed without a device exchange; 5 lock
// management; 13 driver ioctl; any other group 0x104. The time-out is capped
// to the maximum first. Returns the pool's failure or else the request's
// status (written in every case); 0x402 for null arguments.
uint32_t icc_sendRequest(Communicator* comm, DeviceId id, I2Request* request);
// As icc_sendRequest, but a group 0 variant 0 request goes straight to the
// pool.
uint32_t icc_sendBypassRequest(Communicator* comm, DeviceId id, I2Request* request);

// Copies of the cached records of a device's channel. 0x116 for null
// arguments, 0x4008 for an unknown entry.
uint32_t icc_getFeatureBits(Communicator* comm, DeviceId id, FeatureBits* out);
uint32_t icc_getFirmwareCapabilities(Communicator* comm, DeviceId id, FirmwareCapabilities* out);
uint32_t icc_getCurrentCtrlInfo(Communicator* comm, DeviceId id, uint64_t* out);
// The same records in place, for a caller that holds the client for as long
// as it reads them (the device table never moves while the communicator
// lives): FEATURES and CAPABILITIES, each when given. 0x116 without COMM,
// 0x4008 for an unknown entry.
uint32_t icc_viewCaches(Communicator* comm, DeviceId id, const FeatureBits** features,
                        const FirmwareCapabilities** capabilities);

// Entries in use of the subsystem or host adapter table; 0x402 for null
// arguments.
uint32_t icc_getNumOfSubsys(Communicator* comm, uint32_t* count);
uint32_t icc_getNumOfHBA(Communicator* comm, uint32_t* count);

// Copies a device's discovery record behind a result header: needs paths x
// 464 + 200 bytes (else 0x107), zeroes that much, writes paths x 464 + 136
// into the header's total and data size and the record from byte 64, its id
// in external form (subsystem number << 32, or the host adapter's index).
uint32_t icc_getDiscoverPath(Communicator* comm, DeviceId id, void* buffer, uint32_t size);
// Moves a device to path PATH: the same path 0; a path not below the path
// count 0x4009; else closes the transport handle and opens it on that path.
uint32_t icc_changeSubsysPath(Communicator* comm, DeviceId id, uint16_t path);

// Runs a subsystem discovery every 30 s (on the transport clock) until one
// ends in anything but 0x100 (none found) or SECONDS have passed; returns that
// code, or 0 when the time ran out.
uint32_t icc_scanForExistingDevice(Communicator* comm, uint32_t seconds);

// Discovers both tables: devices that stay keep their entry's place in order
// and their current path, devices that left are compacted out, new ones are
// added, and every entry's caches are filled from controller information
// pages 0 to 2. Returns 0x100 only when neither table found a device, else the
// first failure.
uint32_t icc_discover(Communicator* comm, uint8_t rescan);

}  // namespace tidecore
