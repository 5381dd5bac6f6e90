/* Host, driver and product-family topology information: the host computer
 * and its network interfaces, the host LUNs matched to logical drives, the
 * host driver's version, and the subsystems of each host port. */
#ifndef TIDECORE_I2_HOST_INFO_H
#define TIDECORE_I2_HOST_INFO_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/export.h"
#include "tidecore/veltrix_topology.h"

#define HOST_INFO_RECORD_FIXED_SIZE 472u
#define HOST_INFO_RECORD_INTERFACE_SIZE 64u
#define HOST_INFO_RECORD_MAX_INTERFACES 16u
#define HOST_LUN_ENTRY_SIZE 128u
#define HOST_LUN_FILTER_BY_ID 1u
#define DRIVER_INFO_TEXT_SIZE 64u

TIDECORE_BEGIN_DECLS

#pragma pack(push, 1)

/* One network interface of HostInfoRecord (64 bytes). */
typedef struct HostInfoRecordInterface {
    char hri_acName[16];      /* 0: at most 15 characters */
    char hri_acAddress[16];   /* 16: IPv4 as dotted text, at most 15 characters */
    uint8_t hri_au8Zero[32];  /* 32 */
} HostInfoRecordInterface;

/* The caller's host information record: 472 + 64 x interfaces bytes. */
typedef struct HostInfoRecord {
    char hir_acHostName[64];          /* 0: at most 63 characters */
    char hir_acSystem[128];           /* 64: at most 127 characters */
    uint8_t hir_au8Reserved192[256];
    uint32_t hir_u32InterfaceCount;   /* 448 */
    uint8_t hir_au8Reserved452[20];
    HostInfoRecordInterface hir_aInterfaces[HOST_INFO_RECORD_MAX_INTERFACES]; /* 472 */
} HostInfoRecord;

/* One host LUN (128 bytes), behind a 64-byte result header. */
typedef struct HostLunEntry {
    uint8_t hle_au8Bytes0[6];
    uint16_t hle_u16HostLogDrvId;  /* 6: the logical drive id as the host sees it */
    uint8_t hle_au8Bytes8[6];
    uint16_t hle_u16LogDrvId;      /* 14: the controller's logical drive id (written by the call) */
    char hle_acSerial[40];         /* 16: serial number text, 40 characters */
    uint8_t hle_au8Bytes56[72];
} HostLunEntry;

/* Which host LUNs i2_getHostLunInfo reports: with mode HOST_LUN_FILTER_BY_ID
 * only those whose host-side id is hlf_u32LogDrvId, else all. */
typedef struct HostLunFilter {
    uint32_t hlf_u32LogDrvId;
    uint32_t hlf_u32Mode;
} HostLunFilter;

#pragma pack(pop)

/* The subsystems of each host port: the transport's topology scan, each
 * subsystem asked for its information (i2_getSubsystemInfo, session 0, the
 * subsystem numbered by the device's index byte). Devices whose information
 * reads and whose model text holds "Veltrix" are kept, with their WWN text
 * and model text (15 characters); an entry with at least one such device is
 * appended at TOPOLOGY's entry count, which the caller sets (normally to 0)
 * and which never passes 16, with at most 6 devices. 0 and TOPOLOGY
 * untouched when the scan finds nothing; else the last subsystem query's
 * result. 0x1001 without a client, 0x402 for a null TOPOLOGY. */
TIDECORE_API uint32_t i2_getVeltrixTopology(VeltrixTopology *topology);

/* The RAID host driver's version text (the SAS host driver's for ...Pro)
 * into the caller's 64 bytes, cleared first; the driver version query's
 * result. 0x1001 without a client, 0x402 for a null TEXT. */
TIDECORE_API uint32_t i2_getDriverInfo(uint64_t device, uint32_t session, char *text);
TIDECORE_API uint32_t i2_getDriverInfoPro(uint64_t device, uint32_t session, char *text);

/* The host's name, system text and IPv4 interfaces (the OS bridge's
 * getHostInfo). LENGTH must reach 472 + 64 x interfaces (else 0x107); that
 * much is cleared and filled. 0x1001 without a client, 0x402 for a null
 * RECORD, or the bridge's code. */
TIDECORE_API uint32_t i2_getHostInfo(uint64_t device, uint32_t session, HostInfoRecord *record, uint32_t length);

/* The host LUNs (the OS bridge's getHostLunInfo) that FILTER keeps, each
 * matched by its serial text (without regard to case) to a logical drive of
 * DEVICE, whose id goes into the entry's byte 14; the matched entries follow
 * a 64-byte result header in BUFFER as far as LENGTH holds them, and the
 * header counts only those written (data size 128 x k at bytes 36-39, total
 * 128 x k + 64 at bytes 32-35). BUFFER is cleared whole first. 0 when the
 * list was made, also when an entry had no match; 0x4030 when the device has
 * no logical drive or the host reports no LUN (as the bridge here always
 * does); 0x107 for a LENGTH below 64; 0x1001, 0x402, or the code of a query
 * on the way. */
TIDECORE_API uint32_t i2_getHostLunInfo(uint64_t device, uint32_t session, const HostLunFilter *filter,
                                        void *buffer, uint32_t length);

TIDECORE_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(HostInfoRecordInterface) == 64);
static_assert(offsetof(HostInfoRecord, hir_acSystem) == 64);
static_assert(offsetof(HostInfoRecord, hir_u32InterfaceCount) == 448);
static_assert(offsetof(HostInfoRecord, hir_aInterfaces) == 472);
static_assert(sizeof(HostLunEntry) == HOST_LUN_ENTRY_SIZE);
static_assert(offsetof(HostLunEntry, hle_u16HostLogDrvId) == 6);
static_assert(offsetof(HostLunEntry, hle_u16LogDrvId) == 14);
static_assert(offsetof(HostLunEntry, hle_acSerial) == 16);
#endif

#endif
