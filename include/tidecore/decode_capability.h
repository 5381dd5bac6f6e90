/* Capability tests on a controller's feature bits and feature flags. Each
 * returns 1 when the test holds, else 0 (also for a null record). */
#ifndef TIDECORE_DECODE_CAPABILITY_H
#define TIDECORE_DECODE_CAPABILITY_H

#include <stdint.h>

#include "tidecore/controller_caches.h"
#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

/* The first feature word (fb_u32HostInterface) has a bit of MASK set. */
TIDECORE_API int decod_isHostInterface(const FeatureBits *featureBits, uint32_t mask);

/* The drive-interface word (fb_u16DriveInterface, byte 32) has a bit of MASK set. */
TIDECORE_API int decod_isDriveInterface(const FeatureBits *featureBits, uint32_t mask);

/* The RAID level word (fb_u32RaidLevels, byte 64) has a bit of MASK set. */
TIDECORE_API int decod_isRAIDLevel(const FeatureBits *featureBits, uint32_t mask);

/* Bits of the host network feature flags: 0 multiple nodes, 1 VLAN, 2 link
 * aggregation, 3 SLP. */
TIDECORE_API int decod_isMultiNodeSupported(uint32_t flags);
TIDECORE_API int decod_isVlanSupported(uint32_t flags);
TIDECORE_API int decod_isLinkAggrSupported(uint32_t flags);
TIDECORE_API int decod_isSlpSupported(uint32_t flags);

TIDECORE_END_DECLS

#endif
