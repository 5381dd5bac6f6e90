/* The product-family topology record: the subsystems of each host port
 * (daisy chain), filled by the transport's scan and by i2_getVeltrixTopology. */
#ifndef TIDECORE_VELTRIX_TOPOLOGY_H
#define TIDECORE_VELTRIX_TOPOLOGY_H

#include <stddef.h>
#include <stdint.h>

#define TIDECORE_TOPOLOGY_MAX_ENTRIES 16
#define TIDECORE_TOPOLOGY_MAX_DEVICES 6

#pragma pack(push, 1)
/* One subsystem of a chain (64 bytes). */
typedef struct TopologyDevice {
    char wwn[40];        /* 0: the subsystem's WWN text */
    char model[16];      /* 40: model text, at most 15 characters and a NUL */
    uint8_t deviceIndex; /* 56: the 1-based place of the subsystem in the transport's discovery */
    uint8_t reserved[7]; /* 57 */
} TopologyDevice;

/* One host port with its subsystems (388 bytes). */
typedef struct TopologyEntry {
    uint32_t deviceCount;
    TopologyDevice devices[TIDECORE_TOPOLOGY_MAX_DEVICES];
} TopologyEntry;

typedef struct VeltrixTopology {
    uint32_t entryCount;
    uint8_t reserved[4];
    TopologyEntry entries[TIDECORE_TOPOLOGY_MAX_ENTRIES];
} VeltrixTopology;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(TopologyDevice) == 64, "TopologyDevice is 64 bytes");
static_assert(offsetof(TopologyDevice, model) == 40, "model at 40");
static_assert(offsetof(TopologyDevice, deviceIndex) == 56, "device index at 56");
static_assert(sizeof(TopologyEntry) == 388, "TopologyEntry is 388 bytes");
static_assert(offsetof(VeltrixTopology, entries) == 8, "entries from byte 8");
#endif

#endif
