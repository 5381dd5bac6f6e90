// Statistics of controllers (0x1203), logical drives (0x1204) and physical
// drives (0x1206): u16 count at 64, u16 record size at 66, records from 72;
// a reset (0x1200) zeroes the counters.
#include "testing/simulator/sim_handlers.h"
#include "testing/simulator/sim_layouts.h"

namespace testing_support {
namespace {

// T needs only id() and a non-const object(), so one body serves every kind of object that view()
// can wrap.
template <typename T>
SimReply statistics(const SimCommand& c, std::vector<T>& objects, const SimLayout& layout) {
    // Sorting pointers puts the reply in id order and leaves the caller's vector as it was.
    std::vector<T*> sorted;
    for (auto& o : objects)
        if (o.id() >= c.be16(6)) sorted.push_back(&o);
    std::sort(sorted.begin(), sorted.end(), [](const T* a, const T* b) { return a->id() < b->id(); });
    std::vector<uint8_t> payload(8, 0);
    uint16_t count = 0;
    for (T* o : sorted) {
        // Only whole records go out. The payload already holds its 8 leading bytes, so with
        // 96-byte records and room for 300, two fit (64 + 8 + 192 = 264) and a third would need
        // 360.
        if (count == replyCount(c) || 64 + payload.size() + layout.size > replyRoom(c)) break;
        std::vector<uint8_t> r = o->object().record(layout).bytes();
        // Each record must fill exactly the size announced at 66, or a reader stepping by that
        // size would lose its place.
        r.resize(layout.size);
        payload.insert(payload.end(), r.begin(), r.end());
        ++count;
    }
    putLe(payload, 0, count, 2);
    putLe(payload, 2, layout.size, 2);
    return SimReply::withHeader(std::move(payload));
}

// Views of the objects that carry statistics records.
struct Stats {
    // Not owned: the list behind a view must outlive it and must not reallocate meanwhile.
    SimObject* o;
    uint16_t id() const { return o->id(); }
    SimObject& object() { return *o; }
};

template <typename List>
std::vector<Stats> view(List& list) {
    std::vector<Stats> out;
    // Binding by reference matters here, as the address of a copy would dangle.
    for (auto& o : list) out.push_back({&o});
    return out;
}

SimReply reset(SimulatedSubsystem& sub, const SimCommand&) {
    for (auto* list : {&sub.storage().drives, &sub.storage().logicalDrives})
        for (auto& o : *list) o.setNumber("reads", 0), o.setNumber("writes", 0);
    return {};
}

}  // namespace

void addStatisticsHandlers(SimHandlerTable& table) {
    table.add(0x1200, reset);
    table.add(0x1203, [](SimulatedSubsystem& sub, const SimCommand& c) {
        // Built afresh on each read from the ids, so controller 1 reports 1001 reads and 501
        // writes even after a reset.
        std::vector<SimObject> ctrls;
        for (const auto& m : sub.controllers()) {
            SimObject o{&kSimControllerStats};
            o.setNumber("id", m.id());
            o.setNumber("reads", 1000 + m.id());
            o.setNumber("writes", 500 + m.id());
            ctrls.push_back(std::move(o));
        }
        // Taken only once ctrls is complete, because a later push_back could move the objects.
        auto v = view(ctrls);
        return statistics(c, v, kSimControllerStats);
    });
    table.add(0x1204, [](SimulatedSubsystem& sub, const SimCommand& c) {
        auto v = view(sub.storage().logicalDrives);
        return statistics(c, v, kSimLogicalDriveStats);
    });
    table.add(0x1206, [](SimulatedSubsystem& sub, const SimCommand& c) {
        auto v = view(sub.storage().drives);
        return statistics(c, v, kSimDriveStats);
    });
}

}  // namespace testing_support
