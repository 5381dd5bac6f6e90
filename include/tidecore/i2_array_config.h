/* Array configuration: the whole configuration read in chunks, and the
 * creation and deletion of disk arrays and logical drives.
 *
 * Every call checks the client (0x1001) and its pointers (0x402), takes the
 * controller's cached FeatureBits and FirmwareCapabilities (their code) and
 * runs its request check (reqdata.h; its code) before anything is sent.
 *
 * Chunked transfers: a configuration of up to 65,471 bytes (65,535 less the
 * 64-byte header) moves in one command; a larger one in chunks of 65,471
 * bytes while two chunks hold it, else of 61,440 bytes. Chunks 0 and 1 carry
 * their byte offset in bytes 12-13; later chunks carry it in units of 512,
 * 1,024 or 4,096 bytes (byte 15 bits 6-7 = 01, 10, 11), the smallest unit in
 * which the whole size fits the 16-bit field, rounded up. Configurations of
 * 61,440 x 4,096 bytes or more have no such unit and give 0x104.
 *
 * The configuration image of a creation is a ResultBufferHeader (total and
 * data size = the image less 64) followed by the records of
 * decode_diskarray.h. Each logical drive entry spans every drive of its
 * array with the axle count of its request entry (at least 1): its size is
 * 136 + 72 x axles + 48 x (drives - axles) bytes. Its member entries carry
 * the logical drive's per-drive start and length in sectors; the stripe,
 * sector size, parity algorithm and name of the request entry have no field
 * in the configuration records and do not travel. */
#ifndef TIDECORE_I2_ARRAY_CONFIG_H
#define TIDECORE_I2_ARRAY_CONFIG_H

#include <stdint.h>

#include "tidecore/export.h"
#include "tidecore/result_buffer.h"

TIDECORE_BEGIN_DECLS

/* The array configuration of REQUEST's arrays (start id, count) into OUTPUT
 * of OUTPUTSIZE bytes: a ResultBufferHeader whose total and data size give
 * the configuration bytes behind it. The output is zeroed first. A
 * configuration that does not fit the output whole (64 + its size) gives
 * 0x107 with nothing copied. Chunked reads use a unique command id (0x0105,
 * released with 0x0106 on every path) unless the feature record's first word
 * is FEATURE_HOST_INTERFACE_NO_UNIQUE_ID and its byte 224 is 1, and end with
 * 0x04FC; a failed chunk's result is returned, never hidden by that of the
 * end command. Opcode 0x0402, 120 s per command. */
TIDECORE_API uint32_t i2_getDiskArrayConfig(uint64_t device, uint32_t session, ObjectQueryRequest *request,
                                            void *output, uint32_t outputSize);

/* Creates a disk array of the request's drives with its first logical drives
 * (REQUEST: DiskArrayAddRequest and its LogDrvRequestEntry records, reqdata.h;
 * the request check is given the whole request's size). Each drive is read
 * (i2_getPhyDrvInfo): 0x4020 when it is missing, the code of
 * decod_checkPhyDrvForConfig when it may not join, 0x4027 when its media type
 * differs from the first drive's. Logical drive sizes are rounded up to
 * 64 KiB, then to whole stripes per drive; a drive that takes the maximum
 * shares the free space with the other maximum drives after it; a logical
 * drive that does not fit the free space gives 0x8020, a size of 0 0x8012.
 * The image goes out under the configuration lock (taken for 300 s, released
 * on every path once granted; any refusal is returned and nothing is
 * written): 0x04FB with the image header first when the image holds 65,536
 * bytes or more and the unique-id condition above holds, the chunks of
 * 0x0400, then 0x04FD under the same condition. After a failed chunk 0x04FD
 * is not sent, so the device never takes a partial image. */
TIDECORE_API uint32_t i2_addDiskArray(uint64_t device, uint32_t session, void *request);

/* Adds logical drives to an existing array (REQUEST: LogDrvAddRequest and its
 * entries, REQUESTSIZE bytes). 0x4040 when the array is not there; 0x8002
 * when the controller's logical drives and the new ones exceed its maximum.
 * The new logical drives go into the array's free fragments, each into the
 * first that holds it. Transferred as i2_addDiskArray with chunk opcode
 * 0x0403; bytes 8-9 of 0x04FB, 0x0403 and 0x04FD carry the array id and
 * bytes 6-7 the low byte of lda_u32CommandParam. */
TIDECORE_API uint32_t i2_addLogDrv(uint64_t device, uint32_t session, void *request, uint32_t requestSize);

/* Deletes the arrays of LIST {u32 n, u32 ids[n]} of LISTSIZE bytes in order
 * (0x0401, bytes 6-7 the id, byte 14 = 1, 120 s, under the automatic lock);
 * the first failure ends the call, what was deleted before stays deleted.
 * A count of 0 is refused by the request check (0x402). */
TIDECORE_API uint32_t i2_delDiskArray(uint64_t device, uint32_t session, void *list, uint32_t listSize);

/* Deletes the logical drives of LIST (u32 count at byte 8, u32 ids from byte
 * 12) in order: each is read (i2_getLogDrvInfo; 0x4030 when it is not there)
 * for its array, then 0x0404 (bytes 6-7 the logical drive, 8-9 its array,
 * 12-13 = 1, 60 s) is sent; the first failure ends the call. */
TIDECORE_API uint32_t i2_delLogDrv(uint64_t device, uint32_t session, void *list, uint32_t listSize);

/* As i2_delLogDrv for logical drives of the array whose id is LIST's first
 * word: 0x4040 when that array is not there, 0x4031 with nothing deleted
 * when a listed logical drive is not in it. */
TIDECORE_API uint32_t i2_delLogDrvInArray(uint64_t device, uint32_t session, void *list, uint32_t listSize);

/* Not supported: 0x104, nothing is sent. */
TIDECORE_API uint32_t i2_delAllDiskArray(uint64_t device, uint32_t session);

/* Array parameters and bulk configuration: no command of the device is known
 * for them, so both answer 0x104 "not supported" and send nothing. */
TIDECORE_API uint32_t i2_arrayConfigParam(uint64_t device, uint32_t session, void *request, uint32_t requestSize);
TIDECORE_API uint32_t i2_configArray(uint64_t device, uint32_t session, void *request, uint32_t requestSize);

TIDECORE_END_DECLS

#endif
