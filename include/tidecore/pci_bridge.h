/* The PCIe bridge: the bridge nodes behind the PCIe bridge driver extension
 * and their switch's die temperature. */
#ifndef TIDECORE_PCI_BRIDGE_H
#define TIDECORE_PCI_BRIDGE_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

#pragma pack(push, 1)
/* One bridge node (68 bytes). */
typedef struct PciBridgeData {
    char u8Node_id[32];     /* the registry entry id as "0x%llx" */
    char u8Node_name[32];   /* the registry entry name */
    int32_t s32Temperature; /* the switch's die temperature, -1 when unknown */
} PciBridgeData;

/* The list: a count, then the nodes. */
typedef struct PciBridgeList {
    uint32_t u32Count;
    PciBridgeData pgd[1]; /* as many as the caller's capacity */
} PciBridgeList;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(PciBridgeData) == 68, "PciBridgeData is 68 bytes");
#else
_Static_assert(sizeof(PciBridgeData) == 68, "PciBridgeData is 68 bytes");
#endif

/* Fills LIST with one node per driver instance, at most CAPACITY nodes (the
 * room behind u32Count), each with the die temperature of its switch (MRPC
 * 0x10004). 0x402 for a null list or a capacity of 0. */
TIDECORE_API uint32_t pci_bridge_list(PciBridgeList *list, uint32_t capacity);

TIDECORE_END_DECLS

#endif
