// How a controller's caches are derived from its controller information
// pages (opcode 0x0301, pages 0 to 2), in one place.
//
// Offsets are bytes from the start of each page record (its 4-byte tag
// {u16 page, u16 length}); the controller id is the u16 at byte 4. Values are
// little-endian. Each row copies one field as it stands:
//
//   page  offset  width  cache field
//   0     304     u16    current information bits 16-31 (product id)
//   0     306     u8     controller type, 1 to 5 (else 0x420); current bits 32-39
//   0     307     u8     controller mode, 0 single, 1 active-active,
//                        2 active-standby (else 0x421); current bits 40-47
//   0     308     u8     FirmwareCapabilities.fc_u8NumControllers; current bits 48-55
//   0     309     u8     FirmwareCapabilities.fc_u8NumHostPorts
//   0     310     u8     FirmwareCapabilities.fc_u8CtrlPageItems
//   1     8       u32    FeatureBits.fb_u32HostInterface
//   2     8       u16    FirmwareCapabilities.fc_u16MaxLogDrv
//   2     10      u16    .fc_u16MaxDiskArray
//   2     12      u16    .fc_u16MaxSpare
//   2     14      u16    .fc_u16FirstSpareId
//   2     16      u16    .fc_u16LastSpareId
//   2     18      u16    .fc_u16MaxPhyDrvPerArray
//   2     20      u16    .fc_u16MaxLogDrvPerArray
//   2     22      u16    .fc_u16MaxAxles
//   2     24      u16    .fc_u16MaxRaid5AxleDrives
//   2     26      u16    .fc_u16MaxRaid6AxleDrives
//   2     28      u16    .fc_u16MaxArrayListWords
//   2     30      u16    .fc_u16MaxArraysPerSpare
//   2     32      u16    .fc_u16MaxPhyDrv
//   2     40      u32    FeatureBits.fb_u32RaidLevels
//   2     44      u16    .fb_u16StripeSizes
//   2     46      u8     .fb_u8Migration
//   2     47      u8     .fb_u8FlashProgress
//   2     48      u8     .fb_u8NoUniqueCmdId
//
// The current controller information word also holds, in bits 0-15, the id
// of the controller whose pages filled the caches (the first one the reply
// holds). Everything else of both caches stays zero.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tidecore/controller_caches.h"

namespace tidecore {

struct ControllerInfoField {
    uint8_t page;
    uint16_t offset;  // in the page record, from its tag
    uint8_t width;    // 1, 2 or 4
};

// Fields of page 0 that decide the controller's kind.
inline constexpr ControllerInfoField kCtrlInfoControllerId{0, 4, 2};
inline constexpr ControllerInfoField kCtrlInfoProductId{0, 304, 2};
inline constexpr ControllerInfoField kCtrlInfoType{0, 306, 1};
inline constexpr ControllerInfoField kCtrlInfoMode{0, 307, 1};
inline constexpr ControllerInfoField kCtrlInfoControllers{0, 308, 1};
inline constexpr uint8_t kCtrlTypeFirst = 1, kCtrlTypeLast = 5;
inline constexpr uint8_t kCtrlModeLast = 2;

enum class CacheRecord : uint8_t { FeatureBits, Capabilities };

// One row of the table above that lands in a cache record.
struct CacheFieldRow {
    ControllerInfoField from;
    CacheRecord to;
    uint16_t at;  // byte offset in the cache record
};

// The rows, in the table's order.
const CacheFieldRow* cacheFieldRows(size_t* count);

// The three page records of one controller (each null when missing).
struct ControllerPages {
    const uint8_t* page[3] = {};
    uint16_t length[3] = {};  // bytes of each record, its tag included
};

// Fills the caches from PAGES by the table. 0x420 for a controller type
// outside 1 to 5, 0x421 for an unknown mode, 0x100 when page 0 is missing.
uint32_t fillFeatureBits(const ControllerPages& pages, FeatureBits* out);
uint32_t fillFirmwareCapabilities(const ControllerPages& pages, FirmwareCapabilities* out);
uint32_t fillCurrentCtrlInfo(const ControllerPages& pages, uint64_t* out);

// Reads a field of a page record (0 when the record is too short).
uint32_t readControllerInfoField(const ControllerPages& pages, const ControllerInfoField& field);

}  // namespace tidecore
