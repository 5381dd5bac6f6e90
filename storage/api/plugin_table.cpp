// The plug-in function table: 768 slots filled once per process by looking
// each slot's name up in the library handle of the first caller.
#include <dlfcn.h>

#include <array>
#include <mutex>

#include "storage/decode/c_boundary.h"
#include "tidecore/plugin_table.h"
#include "tidecore/result_codes.h"

namespace {

struct Slot {
    uint16_t number;
    const char* name;
};

constexpr Slot kSlots[] = {
#define I2_PLUGIN_SLOT(number, name) {number, name},
#include "storage/api/plugin_slot_list.h"
#undef I2_PLUGIN_SLOT
};

static_assert(std::size(kSlots) == 123);

std::array<PlugInAPIFunction, PLUGIN_API_SLOT_COUNT> ls_fpAPIPointers{};
PlugInAPITable ls_patAPITable{};
std::once_flag tableBuilt;

void buildTable(void* library) {
    ls_fpAPIPointers.fill(nullptr);
    for (const Slot& slot : kSlots) {
        static_assert(sizeof(void*) == sizeof(PlugInAPIFunction));
        ls_fpAPIPointers[slot.number] = reinterpret_cast<PlugInAPIFunction>(dlsym(library, slot.name));
    }
    ls_patAPITable.pat_pfnAPIs = ls_fpAPIPointers.data();
    ls_patAPITable.pat_u16Count = PLUGIN_API_SLOT_COUNT;
}

}  // namespace

extern "C" uint32_t i2_getPlugInAPITable(void* library, PlugInAPITable** table) {
    if (!table) return I2_RC_INVALID_PARAMETER;
    return tidecore::cBoundary([&] {
        // A thread that asks while another builds the table waits for it.
        std::call_once(tableBuilt, buildTable, library);
        *table = &ls_patAPITable;
        return I2_RC_NO_ERROR;
    });
}
