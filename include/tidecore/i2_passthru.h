/* Drive, console and bypass pass-through, the fan calls and the shutdown of
 * a subsystem.
 *
 * These calls carry commands the library does not interpret: SCSI and ATA
 * command blocks for one physical drive behind the controller, text commands
 * for the controller's console, and caller-built direct request records. All
 * calls give 0x1001 without a storage client and pass the results of the
 * communication layer on unchanged. */
#ifndef TIDECORE_I2_PASSTHRU_H
#define TIDECORE_I2_PASSTHRU_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

#define PASSTHRU_PROTOCOL_ATA 1u
#define PASSTHRU_PROTOCOL_SCSI 2u
#define PASSTHRU_DIRECTION_NONE 0u
#define PASSTHRU_DIRECTION_READ 1u
#define PASSTHRU_DIRECTION_WRITE 2u
/* The command phase's 64-byte area at the front of a pass-through data
 * buffer (reads: the reply header; writes: the command block). */
#define PASSTHRU_COMMAND_AREA 64u
#define PASSTHRU_CDB_SIZE 32u
#define PASSTHRU_SENSE_SIZE 64u

#pragma pack(push, 1)
/* The caller's record of i2_sendPassThruCommand (168 bytes). */
typedef struct PassThruParam {
    uint8_t ptc_u8Reserved0[2];
    uint16_t ptc_u16PdId;          /* 2: physical drive id, 0-based */
    uint8_t ptc_u8Reserved4[4];
    uint8_t ptc_u8Protocol;        /* 8: PASSTHRU_PROTOCOL_ATA or _SCSI */
    uint8_t ptc_u8Direction;       /* 9: PASSTHRU_DIRECTION_... */
    uint8_t ptc_u8UniqueId;        /* 10: 0 makes the call take one and release it */
    uint8_t ptc_u8Reserved11;
    uint32_t ptc_u32Opcode;        /* 12: firmware opcode of the command phase */
    uint8_t ptc_u8Reserved16[4];
    uint32_t ptc_u32Timeout;       /* 20: seconds */
    uint32_t ptc_u32Status;        /* 24: out, when sense data came back */
    uint32_t ptc_u32CdbLength;     /* 28 */
    uint8_t ptc_u8Reserved32[4];
    uint8_t ptc_u8CDB[PASSTHRU_CDB_SIZE];      /* 36: the command block */
    uint32_t ptc_u32SenseLength;               /* 68: out */
    uint8_t ptc_u8Reserved72[4];
    uint8_t ptc_u8Sense[PASSTHRU_SENSE_SIZE];  /* 76: out */
    uint32_t ptc_u32DataLength;    /* 140: bytes of data behind the 64-byte area */
    uint8_t ptc_u8Reserved144[8];
    uint8_t *ptc_pData;            /* 152: PASSTHRU_COMMAND_AREA + data length bytes */
    uint8_t ptc_u8Reserved160[8];
} PassThruParam;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(PassThruParam) == 168, "PassThruParam is 168 bytes");
static_assert(offsetof(PassThruParam, ptc_u8Protocol) == 8, "");
static_assert(offsetof(PassThruParam, ptc_u32Opcode) == 12, "");
static_assert(offsetof(PassThruParam, ptc_u32Timeout) == 20, "");
static_assert(offsetof(PassThruParam, ptc_u8CDB) == 36, "");
static_assert(offsetof(PassThruParam, ptc_u32SenseLength) == 68, "");
static_assert(offsetof(PassThruParam, ptc_u8Sense) == 76, "");
static_assert(offsetof(PassThruParam, ptc_u32DataLength) == 140, "");
static_assert(offsetof(PassThruParam, ptc_pData) == 152, "");
#else
_Static_assert(sizeof(PassThruParam) == 168, "PassThruParam is 168 bytes");
_Static_assert(offsetof(PassThruParam, ptc_pData) == 152, "");
#endif

/* The bypass request record (144 bytes): status (u32, bytes 0-3, out),
 * time-out (u32, 4-7), data direction (byte 14, 1 = from the device), 0x10
 * (byte 15), the 32-byte firmware command block (16-47), data length (u32,
 * 48-51), sense length (u32, 52-55, out), sense data (56-119, out), reply
 * buffer size (u32, 120-123) and reply buffer (pointer, 128-135). */
#define I2_BYPASS_RECORD_SIZE 144u

/* Sends one command to drive ptc_u16PdId: the command phase carries
 * ptc_u8CDB in a 64-byte area, and a read then fetches PASSTHRU_COMMAND_AREA +
 * ptc_u32DataLength bytes into ptc_pData (reply header first). By protocol
 * and direction:
 *   ATA none   the record's opcode, command block as 64 bytes of write data
 *   ATA read   0x0D81 with the command block, then 0x0DFE
 *   ATA write  0x0D80, command block in the first 64 bytes of ptc_pData,
 *              sent with the data
 *   SCSI none  the record's opcode, command block as 64 bytes of write data
 *   SCSI read  the record's opcode (bytes 6-7 the data length) with the
 *              command block, then 0x0DFA after 0x0D85, else 0x0DFE
 *   SCSI write the record's opcode (bytes 6-7 the data length), command
 *              block in the first 64 bytes of ptc_pData, sent with the data
 * A unique command id of 0 makes the call take one (i2_getUniqueCommandId),
 * store it in the record and release it afterwards on every path. When sense
 * data came back, status, sense length (at most 64) and sense data are
 * copied into the record. 0x402 without a record or data buffer, for an
 * unknown protocol or direction, or when 64 + the data length passes 65,535;
 * a failing first command ends the call with its code. */
TIDECORE_API uint32_t i2_sendPassThruCommand(uint64_t device, uint32_t session, PassThruParam *param);

/* Sends the caller's I2_BYPASS_RECORD_SIZE-byte record as a direct request:
 * direction from byte 14, time-out from bytes 4-7, reply buffer and its size
 * from bytes 128-135 and 120-123. The request's code is returned. 0x402 for a
 * null record, or a reply size without a reply buffer. */
TIDECORE_API uint32_t i2_sendBypassCommand(uint64_t device, uint32_t session, void *record);

/* The controller's console. The command text, with its terminating zero,
 * goes into DATA from byte 64; DATA holds LENGTH bytes (at most 65,535, the
 * transfer length of bytes 10-11). i2_tansferConsolecmd sends it (0x2302, to
 * the device, 60 s); i2_getReturnData reads the console's output (0x2303,
 * from the device, 120 s), which arrives in DATA from byte 64. 0x402 for a
 * null text or buffer or a length past 65,535; 0x107 when the text and its
 * terminator do not fit behind the 64 bytes; the feature bits' query errors
 * are passed on. */
TIDECORE_API uint32_t i2_tansferConsolecmd(uint64_t device, uint32_t session, const char *command, uint8_t *data,
                                           uint32_t length);
TIDECORE_API uint32_t i2_getReturnData(uint64_t device, uint32_t session, const char *command, uint8_t *data,
                                       uint32_t length);

#define I2_FAN_TEXT_SIZE 256u
#define I2_FAN_DATA_SIZE 65535u

/* Fan control through the console. TEXT (I2_FAN_TEXT_SIZE bytes) receives
 * the command line, DATA (I2_FAN_DATA_SIZE bytes) is the console buffer.
 * i2_fanCtrlSmartFan sends "fanctrl -c ON_OFF", i2_fanCtrlLevel
 * "fanctrl --level LEVEL". i2_getFanInfo sends "fanctrl", clears DATA, reads
 * READ_LENGTH bytes of output (at most I2_FAN_DATA_SIZE) and reads the text
 * from byte 64 within them: the word after one holding "level" is the
 * level, a word holding "Enable" sets *ENABLED to 1, one holding "Disable" to
 * 0; what the output does not say is left as it was. */
TIDECORE_API uint32_t i2_fanCtrlSmartFan(uint32_t onOff, uint64_t device, uint32_t session, char *text,
                                         uint8_t *data);
TIDECORE_API uint32_t i2_fanCtrlLevel(uint32_t level, uint64_t device, uint32_t session, char *text, uint8_t *data);
TIDECORE_API uint32_t i2_getFanInfo(uint32_t *level, uint32_t *enabled, uint64_t device, uint32_t session, char *text,
                                    uint8_t *data, uint32_t readLength);

/* Shuts the subsystem down or restarts it: ACTION byte 1 is 1 (0x030C) or 2
 * (0x030B). Refused with 0x8058 while a flash runs. A web-API device (product
 * id 0x48xx or 0x49xx) is asked through its web service
 * (i2_sendPassThruCurlCommand); other devices confirm with 0x0321 first
 * (reply byte 0 must be 0xAA, else 0x105). 0x402 for a null record or
 * another action. */
TIDECORE_API uint32_t i2_shutdown(uint64_t device, uint32_t session, const uint8_t *action);

TIDECORE_END_DECLS

#endif
