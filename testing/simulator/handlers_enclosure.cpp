// Enclosures: information (0x0F00), the status buffer (0x0F01) laid out by
// the element counts, and batteries (0x0F07 information, 0x0F17 capacity).
#include "testing/simulator/sim_handlers.h"
#include "testing/simulator/sim_layouts.h"

namespace testing_support {
namespace {

constexpr size_t kStatusBuffer = 1024;

SimReply enclosureInfo(SimulatedSubsystem& sub, const SimCommand& c) {
    return pagedReply<SimEnclosureModel>(c, sub.storage().enclosures, [](SimEnclosureModel& e) {
        std::vector<uint8_t> r = e.info.record(kSimEnclosure).bytes();
        r.resize(kSimEnclosure.size);
        return r;
    });
}

// Value n of a group is the byte at the group's start + n (offsets from the
// start of the reply, with f fans, p power supplies, s slots, v voltage and
// t temperature sensors). The enclosure-wide values are written after the
// elements, in this order, where their places overlap those of the
// temperature statuses.
SimReply enclosureStatus(SimulatedSubsystem& sub, const SimCommand& c) {
    SimEnclosureModel* e = sub.storage().enclosure(c.be16(6));
    if (!e) return SimReply::fail(kFwInvalidParameter);
    const size_t f = e->info.number("fans"), p = e->info.number("powerSupplies"), s = e->info.number("slots");
    const size_t v = e->info.number("voltageSensors"), t = e->info.number("temperatureSensors");
    std::vector<uint8_t> b(kStatusBuffer, 0);
    auto put = [&](size_t at, uint64_t value) {
        if (at < b.size()) b[at] = static_cast<uint8_t>(value);
    };
    auto group = [&](const std::vector<SimObject>& elements, const char* field, size_t start) {
        for (size_t i = 0; i < elements.size(); ++i) put(start + i, elements[i].number(field));
    };
    group(e->fans, "status", 64);
    group(e->powerSupplies, "status", 64 + f);
    group(e->slots, "location", 64 + f + p);
    group(e->temperatureSensors, "temperature", 66 + f + p + s);
    group(e->voltageSensors, "voltage", 69 + f + p + s + v);
    group(e->fans, "speedReading", 69 + f + p + s + v + t);
    group(e->temperatureSensors, "status", 69 + 2 * f + p + s + v + t);
    group(e->voltageSensors, "status", 70 + 2 * f + p + s + 2 * v + t);
    const size_t wide = 69 + 2 * f + p + s + v + t;
    const char* const values[] = {"temperatureWarning",    "temperatureCritical",          "pollInterval",
                                  "controllerTemperature", "controllerTemperatureWarning", "controllerTemperatureCritical"};
    for (size_t i = 0; i < std::size(values); ++i) put(wide + i, e->info.number(values[i]));
    std::vector<uint8_t> payload(b.begin() + 64, b.end());
    return SimReply::withHeader(std::move(payload));
}

// The battery of the id in bytes 6-7 of the first enclosure.
SimReply batteryInfo(SimulatedSubsystem& sub, const SimCommand& c) {
    auto& encs = sub.storage().enclosures;
    for (auto& e : encs)
        for (auto& b : e.batteries)
            if (b.id() == c.be16(6)) return SimReply::withHeader(b.main().bytes());
    return SimReply::fail(kFwInvalidParameter);
}

}  // namespace

void addEnclosureHandlers(SimHandlerTable& table) {
    table.add(0x0F00, enclosureInfo);
    table.add(0x0F01, enclosureStatus);
    table.add(0x0F07, batteryInfo);
    table.add(0x0F17, batteryInfo);
}

}  // namespace testing_support
