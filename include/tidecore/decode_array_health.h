/* Whether drives are lost to their arrays. */
#ifndef TIDECORE_DECODE_ARRAY_HEALTH_H
#define TIDECORE_DECODE_ARRAY_HEALTH_H

#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

/* 1 when the status list of a physical drive status word
 * (decod_getPhyDrvOpStatus) holds 0x8000 "Offline" or 0x8001 "Missing",
 * else 0. */
TIDECORE_API int decod_bPDDeadOrMissing(uint32_t statusWord);

TIDECORE_END_DECLS

#endif
