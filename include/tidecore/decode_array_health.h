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

/* 1 when a logical drive has lost more drives than its RAID level survives.
 * LDENTRY is its logical drive entry of the array configuration (LDLENGTH
 * bytes: RAID level at byte 12, axle count at 68, axle records from 136, each
 * a u16 axle number, a u16 member count m, 20 bytes and m 48-byte member
 * entries). The entry names the members but carries no state of theirs, so
 * MEMBERSTATUS holds the physical drive status words of the members in axle
 * order (MEMBERCOUNT of them), as the caller read them:
 *  - RAID 10 (0x10): drive i of the first axle and its mirror, drive n + i
 *    (n the first axle's member count), both dead or missing;
 *  - RAID 1E (0x5F): two neighbouring drives, the last with the first, both
 *    dead or missing;
 *  - RAID 0, 1, 5, 50, 6 and 60: an axle with more dead or missing drives than
 *    decod_getTolerableNumDeadDrivesPerAxle allows.
 * "Dead or missing" is decod_bPDDeadOrMissing. Drives past MEMBERCOUNT, and
 * axle records that do not fit the entry, are not read. Other levels, a null
 * argument or an entry shorter than 136 bytes give 0. */
TIDECORE_API int decod_bNonRecoverableLD(const uint8_t *ldEntry, uint32_t ldLength,
                                         const uint32_t *memberStatus, uint32_t memberCount);

TIDECORE_END_DECLS

#endif
