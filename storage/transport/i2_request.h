// The request record that the communication layer hands to the request pool,
// and the direct pass-through record that request group 0 variant 1 carries.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tidecore {

struct I2Request {
    uint32_t timeout = 0;          // seconds
    uint32_t session = 0;
    uint8_t direction = 0;         // 1 = data from the device; else to it (or none)
    uint8_t group = 0;             // request group
    uint8_t variant = 0;           // variant within the group
    uint8_t reserved = 0;
    uint32_t status = 0x1103;      // pending until a line writes the outcome
    uint32_t commandLength = 0;    // 32 for a firmware command block
    uint32_t dataLength = 0;
    uint32_t returnedLength = 0;   // bytes the device returned
    void* command = nullptr;       // the command block, or the group's own input
    void* data = nullptr;          // the data buffer, or the group's own output
};

inline constexpr uint8_t kDirectionFromDevice = 1;
inline constexpr uint8_t kVariantDirect = 1;

// Request groups, in one list.
inline constexpr uint8_t kRequestGroupFirmware = 0;
inline constexpr uint8_t kRequestGroupSessions = 2;
inline constexpr uint8_t kRequestGroupLock = 5;
inline constexpr uint8_t kRequestGroupSyslog = 12;
inline constexpr uint8_t kRequestGroupDriverIoctl = 13;
// In-band groups: completed by the transport without a device exchange
// (group 3 carries the user requests).
inline constexpr uint8_t kRequestGroupInbandA = 3;
inline constexpr uint8_t kRequestGroupInbandB = 7;
inline constexpr uint8_t kRequestGroupUsers = kRequestGroupInbandA;
inline constexpr uint32_t kMaxCdbLength = 16;

// The direct pass-through record (144 bytes; its offsets are part of the
// caller's interface).
#pragma pack(push, 1)
struct DirectPassThroughRecord {
    uint32_t status;          // 0: the outcome
    uint32_t timeout;         // 4: seconds
    uint8_t reserved1[6];     // 8
    uint8_t direction;        // 14: 1 = data from the device
    uint8_t cdbLength;        // 15: bytes of `block` that travel (0x10)
    uint8_t block[32];        // 16: the command block
    uint32_t dataLength;      // 48
    uint32_t senseLength;     // 52: out
    uint8_t sense[64];        // 56: out
    uint32_t replySize;       // 120: bytes of `reply`
    uint8_t reserved2[4];     // 124
    uint8_t* reply;           // 128: the data buffer
    uint8_t reserved3[8];     // 136
};
#pragma pack(pop)
static_assert(sizeof(DirectPassThroughRecord) == 144);
static_assert(offsetof(DirectPassThroughRecord, direction) == 14);
static_assert(offsetof(DirectPassThroughRecord, block) == 16);
static_assert(offsetof(DirectPassThroughRecord, dataLength) == 48);
static_assert(offsetof(DirectPassThroughRecord, sense) == 56);
static_assert(offsetof(DirectPassThroughRecord, replySize) == 120);
static_assert(offsetof(DirectPassThroughRecord, reply) == 128);

}  // namespace tidecore
