/* The storage client: initialisation, discovery, discover paths and the
 * per-controller caches.
 *
 * A process has at most one client, made by i2_initialize() and freed by
 * i2_finalize(). Every other i2_ call returns 0x1001 when there is none. The
 * interface holds no lock of its own: callers serialise initialise, finalise
 * and discover against their other calls. */
#ifndef TIDECORE_STORAGE_CLIENT_H
#define TIDECORE_STORAGE_CLIENT_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/controller_caches.h"
#include "tidecore/device_id.h"
#include "tidecore/error_handler.h"
#include "tidecore/export.h"

/* The upper half every interface version word must carry. */
#define I2_INTERFACE_VERSION_MAGIC 0xBABAu
/* Mode byte: use every default (time-out 60 s, 1 permanent and 2 lines,
 * buffer size value 0xFFFF, 16 slots, 4 controllers). */
#define I2_INIT_MODE_DEFAULTS 1u

#pragma pack(push, 1)
/* The init record: zeroed by the caller, then filled. Reserved bytes must be
 * zero. */
typedef struct I2ClientInitParams {
    ErrorHandler* iip_pLogger;       /* 0: may be null (no logging) */
    uint8_t iip_au8Reserved8[8];
    uint32_t iip_u32Version;         /* 16: upper 16 bits I2_INTERFACE_VERSION_MAGIC */
    uint8_t iip_u8Mode;              /* 20: I2_INIT_MODE_DEFAULTS, or custom */
    uint8_t iip_au8Reserved21[3];
    uint32_t iip_u32MaxTimeout;      /* 24: seconds, when the mode is not 1; 0 means 60 */
    uint8_t iip_au8Reserved28[107];
    uint8_t iip_u8CustomComm;        /* 135: the fields below count (mode not 1) */
    uint32_t iip_u32CommBufferSize;  /* 136: communication buffer size value */
    uint8_t iip_u8PermanentLines;    /* 140: permanent communication lines */
    uint8_t iip_u8MaxLines;          /* 141: most communication lines */
    uint8_t iip_au8Reserved142[10];
    uint32_t iip_u32Slots;           /* 152: slots per device table; 0 means 16 */
    uint32_t iip_u32Controllers;     /* 156: controllers per subsystem; 0 means 4 */
    uint8_t iip_au8Reserved160[112];
} I2ClientInitParams;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(I2ClientInitParams) == 272);
static_assert(offsetof(I2ClientInitParams, iip_pLogger) == 0);
static_assert(offsetof(I2ClientInitParams, iip_u32Version) == 16);
static_assert(offsetof(I2ClientInitParams, iip_u8Mode) == 20);
static_assert(offsetof(I2ClientInitParams, iip_u32MaxTimeout) == 24);
static_assert(offsetof(I2ClientInitParams, iip_u8CustomComm) == 135);
static_assert(offsetof(I2ClientInitParams, iip_u32CommBufferSize) == 136);
static_assert(offsetof(I2ClientInitParams, iip_u8PermanentLines) == 140);
static_assert(offsetof(I2ClientInitParams, iip_u8MaxLines) == 141);
static_assert(offsetof(I2ClientInitParams, iip_u32Slots) == 152);
static_assert(offsetof(I2ClientInitParams, iip_u32Controllers) == 156);
#else
_Static_assert(sizeof(I2ClientInitParams) == 272, "I2ClientInitParams is 272 bytes");
_Static_assert(offsetof(I2ClientInitParams, iip_u8CustomComm) == 135, "");
_Static_assert(offsetof(I2ClientInitParams, iip_u32Slots) == 152, "");
#endif

TIDECORE_BEGIN_DECLS

/* Makes the process's client from PARAMS, builds the communication layer and
 * starts the in-band transport (its device and power monitors; it waits up to
 * 60 s for their first look at the devices). Returns 0x1000 when a client
 * exists (it is left untouched), 0x402 for a null PARAMS, 0x1002 when the
 * version word's upper half is not 0xBABA, 0x101 when memory runs out, the
 * communication layer's failure (no client is then kept), or else the
 * transport's start result (the client stays even when that failed). */
TIDECORE_API uint32_t i2_initialize(const I2ClientInitParams* params);

/* Frees the communication layer, stops the transport and frees the client.
 * 0x1001 when there is none; else the first failure (the client is gone in
 * every case).
 *
 * Which calls may overlap: every i2_ call may run on several threads at once
 * between i2_initialize and i2_finalize, and any of them may overlap
 * i2_finalize. Once i2_finalize has begun, calls that start answer 0x1001
 * (not initialised); the calls already running finish first (i2_finalize
 * waits for them, also for a command the device is slow to answer), and only
 * then is the client freed. i2_initialize and i2_finalize themselves run one
 * at a time. The error handler given to i2_initialize may be destroyed once
 * i2_finalize has returned. A call made from inside a running i2_ call on the
 * same thread (none is today) must not be i2_finalize. */
TIDECORE_API uint32_t i2_finalize(void);

/* Discovers the subsystems and host adapters. Devices that stay keep their
 * place and current path, devices that left are compacted out. 0x100 when
 * neither a subsystem nor a host adapter is found. */
TIDECORE_API uint32_t i2_discover(uint8_t rescan);

/* Not supported: always 0x104. */
TIDECORE_API uint32_t i2_discoverByProductAndCommPath(void);

/* The number of discovered subsystems / host adapters into *COUNT; on a
 * failure *COUNT is left unchanged (0x402 for a null COUNT). */
TIDECORE_API uint32_t i2_getNumberOfSubsystem(uint32_t* count);
TIDECORE_API uint32_t i2_getNumberOfHBA(uint32_t* count);

/* The device's discovery record behind a 64-byte result header: BUFFER must
 * hold paths x 464 + 200 bytes (else 0x107). The record holds the device id
 * at byte 64, its 114-byte object identifier at 72 (vendor text at 72, model
 * text at 96, world-wide name at 121), the path count (u16) at 190, the
 * current path index (u16) at 192 and the 464-byte paths from 200. 0x4008 for
 * an unknown device. */
TIDECORE_API uint32_t i2_getDiscoverPath(DeviceId id, void* buffer, uint32_t size);

/* Sends the device's later commands along path PATH (an index below its path
 * count, else 0x4009). */
TIDECORE_API uint32_t i2_changeSubsysPath(DeviceId id, uint16_t path);

/* Copies of the device's cached feature bits (256 bytes), firmware
 * capabilities (368 bytes) and current controller information word (bits
 * 0-15 controller id, 16-31 product id, 32-39 controller type, 40-47 mode,
 * 48-55 controllers), filled at discovery. 0x4008 for an unknown device,
 * 0x116 for a null output. */
TIDECORE_API uint32_t i2_getFeatureBits(DeviceId id, uint32_t session, FeatureBits* out);
TIDECORE_API uint32_t i2_getFirmwareCapabilities(DeviceId id, uint32_t session, FirmwareCapabilities* out);
TIDECORE_API uint32_t i2_getCurrentCtrlInfo(DeviceId id, uint32_t session, uint64_t* out);

TIDECORE_END_DECLS

#endif
