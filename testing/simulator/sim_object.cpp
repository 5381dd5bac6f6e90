/*
 * Spreads one simulated object over several SimRecords and finds fields by name across them.
 * Writes go to each record that has the field, while reads stop at the first, so the order of the
 * layouts given to the constructor decides which copy is read and which record is the main one.
 * set fails on an unknown name, whereas derive skips it.
 */
#include "testing/simulator/sim_object.h"

#include <algorithm>

namespace testing_support {

SimObject::SimObject(std::initializer_list<const SimLayout*> layouts) {
    for (const SimLayout* l : layouts) records_.emplace_back(*l);
}

// The value has to fit the field in each record that has it, even where the widths differ.
void SimObject::set(std::string_view name, const nlohmann::json& value) {
    bool any = false;
    for (auto& r : records_)
        if (r.hasField(name)) {
            r.set(name, value);
            any = true;
        }
    if (!any) throw SimFieldError(std::string(name), std::string("unknown field of a ") + (records_.empty() ? "record" : records_[0].layout().family));
}

void SimObject::derive(std::string_view name, int64_t value) {
    for (auto& r : records_)
        if (r.hasField(name)) r.derive(name, value);
}

bool SimObject::given(std::string_view name) const {
    return std::any_of(records_.begin(), records_.end(), [&](const SimRecord& r) { return r.given(name); });
}

bool SimObject::hasField(std::string_view name) const {
    return std::any_of(records_.begin(), records_.end(), [&](const SimRecord& r) { return r.hasField(name); });
}

uint64_t SimObject::number(std::string_view name) const {
    for (const auto& r : records_)
        if (r.hasField(name)) return r.number(name);
    throw SimFieldError(std::string(name), "unknown field");
}

std::string SimObject::text(std::string_view name) const {
    for (const auto& r : records_)
        if (r.hasField(name)) return r.text(name);
    throw SimFieldError(std::string(name), "unknown field");
}

void SimObject::apply(const nlohmann::json& object, std::initializer_list<std::string_view> skip) {
    if (!object.is_object()) throw SimFieldError("", "a record must be an object");
    for (const auto& [key, value] : object.items()) {
        if (std::find(skip.begin(), skip.end(), key) != skip.end()) continue;
        set(key, value);
    }
}

// Matches by the layout's address, not its contents, so callers must pass the same SimLayout
// object the constructor got.
SimRecord& SimObject::record(const SimLayout& layout) {
    for (auto& r : records_)
        if (&r.layout() == &layout) return r;
    throw std::logic_error(std::string("no ") + layout.family + " record");
}

const SimRecord& SimObject::record(const SimLayout& layout) const {
    // The cast only reuses the search above, which changes nothing, and the result is const again.
    return const_cast<SimObject*>(this)->record(layout);
}

}  // namespace testing_support
