// The in-band transport: finds the subsystems and host adapters in the
// device registry, keeps that list current from arrival, removal and wake
// notifications (the device monitor and power monitor threads), and sends
// each command as a SCSI pass-through on one path of a device.
//
// Layouts written by ib_discover (all offsets in bytes):
//   device entry (controllers x 464 + 136 bytes):
//     0    u64 device id: the 1-based entry number in bits 32-47 (subsystems)
//          or the 0-based index (host adapters)
//     8    114-byte device object identifier:
//          8 vendor text (24), 32 model text (25), 57 world-wide name (8),
//          65 serial text (40)
//     126  u16 path count (at most the controllers per subsystem)
//     128  u16 current path index (0)
//     136  the paths, 464 bytes each
//   path (464 bytes):
//     7    path kind (2, SCSI)
//     8    path name text (256 bytes; with the next 8 bytes, which are zero,
//          the identity of the path)
//     272  u64 registry target id, 280 u64 registry path id
//     288  u16 controller id, 290 u8 1 when the path is the USB bridge's
#pragma once

#include <cstdint>

#include <cstddef>
#include <cstring>

#include "tidecore/error_handler.h"
#include "tidecore/result_codes.h"
#include "tidecore/veltrix_topology.h"

namespace tidecore {

inline constexpr uint32_t kDeviceEntryHeader = 136;
inline constexpr uint32_t kPathRecordSize = 464;
inline constexpr uint8_t kPathKindScsi = 2;
inline constexpr uint8_t kDeviceTypeHostAdapter = 0;
inline constexpr uint8_t kDeviceTypeSubsystem = 1;

// Fields of a device entry, as ib_discover writes them and the communicator
// reads them (see the layout above).
inline constexpr size_t kEntryObjectId = 8;
inline constexpr size_t kEntryVendor = 8, kEntryVendorSize = 24;
inline constexpr size_t kEntryModel = 32, kEntryModelSize = 25;
inline constexpr size_t kEntryWwn = 57;
inline constexpr size_t kEntrySerial = 65, kEntrySerialSize = 40;
inline constexpr size_t kEntryPathCount = 126;
inline constexpr size_t kEntryCurrentPath = 128;

// Host-order field reads and writes at a byte offset of a record.
template <typename T>
T loadField(const uint8_t* at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}
template <typename T>
void storeField(uint8_t* at, T v) {
    std::memcpy(at, &v, sizeof v);
}

// Bytes of one device entry of the discovery table.
constexpr uint32_t deviceEntrySize(uint32_t controllers) { return controllers * kPathRecordSize + kDeviceEntryHeader; }

// An open path to a device.
struct IbHandle;

// Starts the transport: subscribes to the registry, starts the device and
// power monitors and waits up to 60 s for the first discovery (it returns as
// soon as that is done). 0x1000 when already started.
uint32_t ib_initialize(ErrorHandler* logger);
// Stops both monitors and forgets the device list; open handles stay valid
// (their commands then fail). 0x1001 when not started.
uint32_t ib_finalize();

// Waits until the device and power monitors have handled every notification
// given so far, so a discovery right after a plug or a wake sees its outcome.
void ib_waitForMonitors();

// After the monitors have handled every notification so far, fills TABLE
// (SLOTS entries of deviceEntrySize(CONTROLLERS) bytes, zeroed
// first) with the devices of TYPE (kDeviceTypeSubsystem or
// kDeviceTypeHostAdapter) and writes their number to FOUND. 0x100 when there
// is none, 0x1001 when not started, 0x402 for null pointers or zero sizes.
uint32_t ib_discover(uint8_t type, uint8_t* table, uint32_t slots, uint32_t controllers, uint32_t* found);

// Opens a handle on the path record PATH (464 bytes, as ib_discover wrote it).
// 0x4008 when the device is gone, 0x402 for null pointers.
uint32_t ib_openHandle(const uint8_t* path, IbHandle** handle);
// Closes a handle (null is ignored).
void ib_closeHandle(IbHandle* handle);
// True when the handle's path is the USB bridge's.
bool ib_isUsbBridge(const IbHandle* handle);

// Sends one command: CDB of 1 to 16 bytes; DIRECTION 1 reads DATA from the
// device, any other value sends it (or nothing when DATA_LENGTH is 0). SENSE
// (may be null) receives up to SENSE_LENGTH bytes of sense data; TRANSFERRED
// (may be null) the bytes moved. Results: 0; 0x4000 when the device is busy;
// a firmware error code (0x40000000 | key << 24 | ASC << 16 | ASCQ << 8 |
// status) when the command completed with sense data; 0x102 when it timed
// out; 0x4008 when the device is gone; 0x105 when the transport failed;
// 0x1001 when the transport is not started; 0x402 for bad arguments.
uint32_t ib_sendIoctl(IbHandle* handle, const uint8_t* cdb, uint32_t cdbLength, uint8_t direction, void* data,
                      uint32_t dataLength, uint8_t* sense, uint32_t senseLength, uint32_t timeoutSeconds,
                      uint32_t* transferred = nullptr);

// The host driver version texts (at most 63 characters, cut to LENGTH): the
// RAID driver, and the SAS driver of the Pro series; the driver extension's
// version when it is installed, else the older driver's. 0x100 when neither
// is installed (the text is then empty), 0x402 for a null or empty buffer.
uint32_t ib_getDriverInfo(char* text, uint32_t length);
uint32_t ib_getProDriverInfo(char* text, uint32_t length);

// The topology scan: one entry per host port in port order, its subsystems in
// discovery order (device index, model text; the WWN text is left for the
// caller). 0x1001 when not started, 0x402 for a null record.
uint32_t mac_getVeltrixTopology(VeltrixTopology* topology);

// The USB command lock around each command of the USB bridge series. By
// default the transport asks the lock service through the USB lock client;
// tests and other hosts put their own in (it must outlive its use; null goes
// back to the lock client). acquire() says whether the lock is now held; only
// then does release() follow the command (a lock that was refused, or asked
// without a reply, is not given back: it may be another process's).
class UsbCommandLock {
public:
    virtual ~UsbCommandLock() = default;
    virtual bool acquire(const uint8_t* command, uint32_t length) = 0;
    virtual void release(const uint8_t* command, uint32_t length) = 0;
};
void ib_setUsbCommandLock(UsbCommandLock* lock);

// Whether the system is between a sleep and the following wake (the power
// monitor's note).
bool ib_isSystemAsleep();

}  // namespace tidecore
