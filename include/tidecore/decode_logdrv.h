/* Logical drive decoders. */
#ifndef TIDECORE_DECODE_LOGDRV_H
#define TIDECORE_DECODE_LOGDRV_H

#include <stdint.h>

#include "tidecore/controller_caches.h"
#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

/* 1 when the controller supports STRIPESIZE (128, 256, 512, 1024, 2048, 4096
 * or 8192; fb_u16StripeSizes), else 0; any other size and a null record give 0. */
TIDECORE_API int decod_isSupportedStripeSize(const FeatureBits *featureBits, uint32_t stripeSize);

/* 1 for the hybrid (multi-axle) RAID levels 0x10, 0x50, 0x51, 0x55, 0x60 and
 * 0xF5, else 0. */
TIDECORE_API int decod_isHybridRAIDLevel(uint32_t level);

TIDECORE_END_DECLS

#endif
