/* The 32-byte firmware command block and the firmware command table.
 *
 * Every management command to a subsystem controller is one
 * FirmwareCommandBlock, sent as the command of a SCSI pass-through. Callers
 * fill bytes 2-31; the communication layer stamps the signature (bytes 0-1)
 * and, for commands under the automatic configuration lock, the lock key
 * (byte 4). Only bytes 0-15 reach the device. Multi-byte fields are
 * big-endian; the fcb_ helpers below read and write them. */
#ifndef TIDECORE_FIRMWARE_COMMAND_H
#define TIDECORE_FIRMWARE_COMMAND_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/export.h"

#define FCB_SIGNATURE_0 0xD8
#define FCB_SIGNATURE_1 0xBA
#define FCB_LENGTH 32u
/* Bytes of the block that are sent as the CDB. */
#define FCB_CDB_LENGTH 16u

/* Opcodes of the configuration lock family. */
#define FCB_OPCODE_LOCK_ACQUIRE 0x0107u       /* bytes 6-9 duration in seconds; 80-byte reply */
#define FCB_OPCODE_LOCK_RELEASE 0x0108u       /* byte 4 key; no data */
#define FCB_OPCODE_LOCK_RENEW 0x0109u         /* byte 4 key, bytes 6-9 duration; 80-byte reply */
#define FCB_OPCODE_LOCK_FORCE_RELEASE 0x010Au /* no key; no data */
#define FCB_OPCODE_LOCK_CHECK 0x010Bu         /* byte 4 key; 80-byte reply */
#define FCB_OPCODE_GET_SUBSYSTEM_TIME 0x0307u /* byte 14 = 1; 80-byte reply */

/* Layout of the 80-byte replies of the lock family and of the time read. */
#define FCB_LOCK_REPLY_LENGTH 80u
#define FCB_LOCK_REPLY_KEY_OFFSET 64u
#define FCB_LOCK_REPLY_EXPIRATION_OFFSET 72u /* u64, device clock */
#define FCB_TIME_REPLY_TIME_OFFSET 64u       /* u64, device clock */

#pragma pack(push, 1)
typedef struct FirmwareCommandBlock {
    uint8_t signature[2];      /* 0-1: 0xD8 0xBA */
    uint8_t commandClass;      /* 2: high byte of the opcode */
    uint8_t commandCode;       /* 3: low byte of the opcode */
    uint8_t lockKey;           /* 4: configuration lock key or unique command id */
    uint8_t reserved5;         /* 5: 0 */
    uint8_t parameters[4];     /* 6-9: object ids, page code or lock duration */
    uint8_t transferLength[2]; /* 10-11: transfer length in bytes */
    uint8_t transferOffset[2]; /* 12-13: transfer offset (unit from bits 6-7 of flags) */
    uint8_t count;             /* 14: count or sub-operation */
    uint8_t flags;             /* 15 */
    uint8_t reserved[16];      /* 16-31: 0, never sent */
} FirmwareCommandBlock;

/* One row of the firmware command table, as fci_getFirmwareCommandInfo()
 * hands it out. */
typedef struct FirmwareCommandInfo {
    uint16_t opcode;
    uint8_t commandClass; /* 0 to 4 */
    uint8_t autoLock;     /* 1: runs under the subsystem's configuration lock */
    uint32_t reserved;    /* 0 */
} FirmwareCommandInfo;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(FirmwareCommandBlock) == 32, "FirmwareCommandBlock is 32 bytes");
static_assert(offsetof(FirmwareCommandBlock, commandClass) == 2, "");
static_assert(offsetof(FirmwareCommandBlock, lockKey) == 4, "");
static_assert(offsetof(FirmwareCommandBlock, parameters) == 6, "");
static_assert(offsetof(FirmwareCommandBlock, transferLength) == 10, "");
static_assert(offsetof(FirmwareCommandBlock, transferOffset) == 12, "");
static_assert(offsetof(FirmwareCommandBlock, count) == 14, "");
static_assert(offsetof(FirmwareCommandBlock, flags) == 15, "");
static_assert(offsetof(FirmwareCommandBlock, reserved) == 16, "");
static_assert(sizeof(FirmwareCommandInfo) == 8, "FirmwareCommandInfo is 8 bytes");
#else
_Static_assert(sizeof(FirmwareCommandBlock) == 32, "FirmwareCommandBlock is 32 bytes");
_Static_assert(offsetof(FirmwareCommandBlock, parameters) == 6, "");
_Static_assert(offsetof(FirmwareCommandBlock, reserved) == 16, "");
_Static_assert(sizeof(FirmwareCommandInfo) == 8, "FirmwareCommandInfo is 8 bytes");
#endif

/* The opcode of a block: bytes 2-3 as a big-endian u16. */
static inline uint16_t fcb_getOpcode(const FirmwareCommandBlock* b) {
    return (uint16_t)(b->commandClass << 8 | b->commandCode);
}
static inline void fcb_setOpcode(FirmwareCommandBlock* b, uint16_t opcode) {
    b->commandClass = (uint8_t)(opcode >> 8);
    b->commandCode = (uint8_t)opcode;
}
/* Bytes 6-9 as one big-endian u32 (for example the lock duration). */
static inline uint32_t fcb_getParameters(const FirmwareCommandBlock* b) {
    return (uint32_t)b->parameters[0] << 24 | (uint32_t)b->parameters[1] << 16 |
           (uint32_t)b->parameters[2] << 8 | b->parameters[3];
}
static inline void fcb_setParameters(FirmwareCommandBlock* b, uint32_t value) {
    b->parameters[0] = (uint8_t)(value >> 24);
    b->parameters[1] = (uint8_t)(value >> 16);
    b->parameters[2] = (uint8_t)(value >> 8);
    b->parameters[3] = (uint8_t)value;
}
static inline uint16_t fcb_getTransferLength(const FirmwareCommandBlock* b) {
    return (uint16_t)(b->transferLength[0] << 8 | b->transferLength[1]);
}
static inline void fcb_setTransferLength(FirmwareCommandBlock* b, uint16_t length) {
    b->transferLength[0] = (uint8_t)(length >> 8);
    b->transferLength[1] = (uint8_t)length;
}
static inline uint16_t fcb_getTransferOffset(const FirmwareCommandBlock* b) {
    return (uint16_t)(b->transferOffset[0] << 8 | b->transferOffset[1]);
}
static inline void fcb_setTransferOffset(FirmwareCommandBlock* b, uint16_t offset) {
    b->transferOffset[0] = (uint8_t)(offset >> 8);
    b->transferOffset[1] = (uint8_t)offset;
}

TIDECORE_BEGIN_DECLS

/* Looks OPCODE up in the firmware command table and copies its row to OUT.
 * Returns 0, 0x402 when OUT is null, or 0x410 when the table has no row for
 * the opcode (such a command must not be sent). */
TIDECORE_API uint32_t fci_getFirmwareCommandInfo(uint16_t opcode, FirmwareCommandInfo* out);

TIDECORE_END_DECLS

#endif
