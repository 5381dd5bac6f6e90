/* Device ids, device object identifiers and discover paths.
 *
 * A DeviceId names a controller of a subsystem: the subsystem number (from
 * 1) in bits 32-47 and the controller id in bits 0-15. Bits 32-47 zero name a
 * host adapter by its index in the low bits. Bits 16-31 and 48-63 carry
 * nothing and are ignored by every comparison. */
#ifndef TIDECORE_DEVICE_ID_H
#define TIDECORE_DEVICE_ID_H

#include <stdint.h>

#include "tidecore/export.h"

typedef uint64_t DeviceId;

#define DEVICE_ID_CONTROLLER_MASK 0x000000000000FFFFull
#define DEVICE_ID_SUBSYSTEM_MASK 0x0000FFFF00000000ull

/* The subsystem number (bits 32-47) and the controller id (bits 0-15). */
static inline uint16_t deviceIdSubsystem(DeviceId id) { return (uint16_t)((id & DEVICE_ID_SUBSYSTEM_MASK) >> 32); }
static inline uint16_t deviceIdController(DeviceId id) { return (uint16_t)(id & DEVICE_ID_CONTROLLER_MASK); }
static inline DeviceId makeDeviceId(uint16_t subsystem, uint16_t controller) {
    return (DeviceId)subsystem << 32 | controller;
}

/* A device object identifier is 114 bytes, compared whole. */
#define DEVICE_OBJECT_ID_LENGTH 114u

/* A discover path holds its kind at byte 7 and the 264 bytes that identify
 * the path from byte 8. Kind 2 is a SCSI path, kind 3 an iSCSI path. */
#define DISCOVER_PATH_KIND_OFFSET 7u
#define DISCOVER_PATH_ID_OFFSET 8u
#define DISCOVER_PATH_ID_LENGTH 264u
#define DISCOVER_PATH_KIND_SCSI 2u
#define DISCOVER_PATH_KIND_ISCSI 3u

TIDECORE_BEGIN_DECLS

/* 1 when A and B agree in bits 0-15 and 32-47, else 0. */
TIDECORE_API int isDeviceIdEqual(DeviceId a, DeviceId b);

/* 1 when ID names a host adapter (bits 32-47 zero), else 0. */
TIDECORE_API int isHBADeviceId(DeviceId id);

/* Splits ID into OUT[0] (low 32 bits) and OUT[1] (high 32 bits). Does
 * nothing for a null OUT. */
TIDECORE_API void copyDeviceId(uint32_t out[2], DeviceId id);

/* 1 when the two DEVICE_OBJECT_ID_LENGTH-byte identifiers are equal; 0 when
 * they differ or either is null. */
TIDECORE_API int isDeviceObjectIdEqual(const void* a, const void* b);

/* Copies a DEVICE_OBJECT_ID_LENGTH-byte identifier from SRC to DST; does
 * nothing when either is null. */
TIDECORE_API void copyDeviceObjectIdentifier(void* dst, const void* src);

/* 1 when both discover paths have the same kind, that kind is SCSI or iSCSI,
 * and their identifying bytes (264 from byte 8) are equal; else 0. */
TIDECORE_API int isDiscoverPathEqual(const void* a, const void* b);

/* 1 when the DISCOVER_PATH_ID_LENGTH-byte path identities A and B (the part
 * of a discover path from byte 8) are equal; 0 when they differ or either is
 * null. */
TIDECORE_API int isSCSIDiscoverPathEqual(const void* a, const void* b);
TIDECORE_API int isISCSIDiscoverPathEqual(const void* a, const void* b);

TIDECORE_END_DECLS

#endif
