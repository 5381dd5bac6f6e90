/* Capability tests on a controller's feature bits. */
#ifndef TIDECORE_DECODE_CAPABILITY_H
#define TIDECORE_DECODE_CAPABILITY_H

#include <stdint.h>

#include "tidecore/controller_caches.h"
#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

/* 1 when the first feature word (fb_u32HostInterface) has any bit of MASK set,
 * else 0 (also for a null record). */
TIDECORE_API int decod_isHostInterface(const FeatureBits *featureBits, uint32_t mask);

TIDECORE_END_DECLS

#endif
