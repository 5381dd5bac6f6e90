/* The plug-in function table: a program that loads the library at run time
 * looks up only i2_getPlugInAPITable and takes every other i2_ call from the
 * table it returns.
 *
 * The table has PLUGIN_API_SLOT_COUNT slots, each a fixed slot number for one
 * call (the numbers never change meaning; the README lists them). A slot
 * whose call the library does not export is null. */
#ifndef TIDECORE_PLUGIN_TABLE_H
#define TIDECORE_PLUGIN_TABLE_H

#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

#define PLUGIN_API_SLOT_COUNT 768u

/* A slot: the address of an exported call, to be cast to its own type. */
typedef void (*PlugInAPIFunction)(void);

/* The table header: the slot count (0 while the table is not built,
 * PLUGIN_API_SLOT_COUNT once it is) and the slot array. */
typedef struct PlugInAPITable {
    uint16_t pat_u16Count;
    PlugInAPIFunction *pat_pfnAPIs;
} PlugInAPITable;

/* Sets *TABLE to the library's table and returns 0; 0x402 when TABLE is
 * null. LIBRARY is the handle the dynamic loader gave for this library: the
 * first call fills the slots by looking each name up in it (dlsym), once per
 * process, also when several threads make the first call at the same time;
 * later calls, with any handle, return the same table. */
TIDECORE_API uint32_t i2_getPlugInAPITable(void *library, PlugInAPITable **table);

TIDECORE_END_DECLS

#endif
