#include "testing/simulator/sim_handlers.h"

namespace testing_support {
namespace {

using Family = void (*)(SimHandlerTable&);

// Every handler family of the simulator; add a row for a new family.
constexpr Family kHandlerFamilies[] = {
    addLockHandlers,
    addTimeHandlers,
    addControllerHandlers,
    addStorageHandlers,
};

}  // namespace

SimHandlerTable defaultHandlerTable() {
    SimHandlerTable table;
    for (Family add : kHandlerFamilies) add(table);
    return table;
}

void applyPatches(std::vector<uint8_t>& record, const std::vector<SimPatch>& patches, int page) {
    for (const auto& p : patches) {
        if (p.page != page) continue;
        if (record.size() < p.offset + p.bytes.size()) record.resize(p.offset + p.bytes.size());
        std::copy(p.bytes.begin(), p.bytes.end(), record.begin() + static_cast<long>(p.offset));
    }
}

}  // namespace testing_support
