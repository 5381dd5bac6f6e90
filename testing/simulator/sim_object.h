// An object of the simulated device (a controller, a drive, an array ...) as
// the records that describe it, one per layout: a field set by name lands in
// every record that has it (the id in all of them), so a model file names
// fields without knowing which reply carries them.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "testing/simulator/sim_record.h"

namespace testing_support {

class SimObject {
public:
    SimObject() = default;
    SimObject(std::initializer_list<const SimLayout*> layouts);

    // Throws SimFieldError when no record has the field or the value does not fit.
    void set(std::string_view name, const nlohmann::json& value);
    void setNumber(std::string_view name, int64_t value) { set(name, nlohmann::json(value)); }
    void derive(std::string_view name, int64_t value);  // see SimRecord::derive
    bool given(std::string_view name) const;
    bool hasField(std::string_view name) const;
    uint64_t number(std::string_view name) const;  // from the first record that has it
    std::string text(std::string_view name) const;
    uint16_t id() const { return static_cast<uint16_t>(number("id")); }

    // Every key of OBJECT but those in SKIP, in order.
    void apply(const nlohmann::json& object, std::initializer_list<std::string_view> skip = {});

    // The object's main record (its first layout): the one model-file patches change.
    SimRecord& main() { return records_.at(0); }
    const SimRecord& main() const { return records_.at(0); }
    SimRecord& record(const SimLayout& layout);
    const SimRecord& record(const SimLayout& layout) const;

private:
    std::vector<SimRecord> records_;
};

}  // namespace testing_support
