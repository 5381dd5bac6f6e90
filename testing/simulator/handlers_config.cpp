// The array configuration: its read (0x0402 for a disk array id, in chunks),
// array creation (0x0400) and logical drive creation (0x0403) in chunks
// between 0x04FB and 0x04FD, the end of a chunked read (0x04FC), and the
// deletion of arrays and spares (0x0401) and logical drives (0x0404).
//
// The configuration is a run of disk array entries: 116 fixed bytes, a list
// of max(n, 1) u32 words, the 76-byte drive entries, then the logical drive
// entries with their axles and members (sim_layouts.h).
#include <map>

#include "testing/simulator/sim_handlers.h"
#include "testing/simulator/sim_layouts.h"

namespace testing_support {
namespace {

constexpr uint16_t kControllerChooses = 0xFFFF;

// Drives of the logical drive's size that hold data (the rest hold parity
// or mirrors), by RAID level.
uint64_t dataDrives(uint8_t level, uint64_t n, uint64_t axles) {
    uint64_t d = n;
    switch (level) {
        case 1: case 16: case 95: d = n / 2; break;
        case 5: case 245: d = n - 1; break;
        case 6: d = n - 2; break;
        case 80: d = n - axles; break;
        case 81: d = n / 2 - 1; break;
        case 96: d = n - 2 * axles; break;
        default: break;
    }
    return d == 0 || d > n ? 1 : d;
}

std::vector<const SimObject*> membersOf(SimStorageModel& s, uint16_t array) {
    std::vector<const SimObject*> members;
    for (const auto& d : s.drives)
        if (d.number("array") == array) members.push_back(&d);
    std::sort(members.begin(), members.end(),
              [](const SimObject* a, const SimObject* b) { return a->number("sequence") < b->number("sequence"); });
    return members;
}

void append(std::vector<uint8_t>& out, std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

std::vector<uint8_t> arrayEntry(SimStorageModel& s, SimObject& array) {
    std::vector<uint8_t> out;
    SimRecord fixed = array.record(kSimConfigArray);
    if (!fixed.given("text")) {
        const std::string name = array.text("name");
        fixed.patch(0, std::span(reinterpret_cast<const uint8_t*>(name.data()), name.size()));
    }
    append(out, fixed.bytes(), kSimConfigArray.size);
    const size_t words = std::max<uint64_t>(fixed.number("listWords"), 1);
    out.resize(out.size() + 4 * words, 0);

    const auto members = membersOf(s, array.id());
    for (const SimObject* d : members) append(out, d->record(kSimConfigDrive).bytes(), kSimConfigDrive.size);

    std::vector<SimObject*> lds;
    for (auto& l : s.logicalDrives)
        if (l.number("array") == array.id()) lds.push_back(&l);
    std::sort(lds.begin(), lds.end(), [](const SimObject* a, const SimObject* b) { return a->id() < b->id(); });
    uint64_t start = 0;  // per-drive extents follow one another
    for (SimObject* l : lds) {
        const uint64_t n = members.size();
        const uint64_t a = std::max<uint64_t>(1, l->number("axleCount"));
        const uint64_t perDrive = l->number("sectors") / dataDrives(static_cast<uint8_t>(l->number("raidLevel")), n, a);
        std::vector<uint8_t> entry = l->record(kSimConfigLogicalDrive).bytes();
        entry.resize(kSimConfigLogicalDrive.size);
        size_t member = 0;
        for (uint64_t axle = 0; axle < a; ++axle) {
            const uint64_t m = n / a + (axle < n % a ? 1 : 0);
            SimRecord record(kSimConfigAxle);
            record.setNumber("number", static_cast<int64_t>(axle));
            record.setNumber("memberCount", static_cast<int64_t>(m));
            append(entry, record.bytes(), kSimConfigAxle.size);
            for (uint64_t i = 0; i < m; ++i, ++member) {
                SimRecord mem(kSimConfigMember);
                mem.setNumber("drive", members[member]->id());
                mem.setNumber("start", static_cast<int64_t>(start));
                mem.setNumber("length", static_cast<int64_t>(perDrive));
                append(entry, mem.bytes(), kSimConfigMember.size);
            }
        }
        // Never shorter than the fixed 208 bytes of an entry below two axles.
        if (entry.size() < 208) entry.resize(208, 0);
        out.insert(out.end(), entry.begin(), entry.end());
        start += perDrive;
    }
    return out;
}

// The byte offset in bytes 12-13, in the unit of byte 15 bits 6-7.
size_t transferOffset(const SimCommand& c) {
    static constexpr size_t kUnits[] = {1, 512, 1024, 4096};
    return size_t{c.be16(12)} * kUnits[c.block[15] >> 6];
}

}  // namespace

SimReply arrayConfigurationRead(SimulatedSubsystem& sub, const SimCommand& c) {
    auto& s = sub.storage();
    std::vector<uint8_t> config;
    size_t taken = 0;
    std::vector<SimObject*> arrays;
    for (auto& a : s.arrays)
        if (a.id() >= c.be16(6)) arrays.push_back(&a);
    std::sort(arrays.begin(), arrays.end(), [](const SimObject* a, const SimObject* b) { return a->id() < b->id(); });
    for (SimObject* a : arrays) {
        if (taken++ == replyCount(c)) break;
        auto entry = arrayEntry(s, *a);
        config.insert(config.end(), entry.begin(), entry.end());
    }
    const size_t offset = transferOffset(c);
    if (offset > config.size()) return SimReply::fail(kFwInvalidParameter);
    const size_t room = replyRoom(c) > 64 ? replyRoom(c) - 64 : 0;
    const size_t length = std::min(room, config.size() - offset);
    SimReply reply = SimReply::withHeader({config.begin() + static_cast<long>(offset),
                                           config.begin() + static_cast<long>(offset + length)});
    putLe(reply.data, 32, config.size(), 4);  // the whole configuration
    return reply;
}

namespace {

bool admitted(SimulatedSubsystem& sub, const SimCommand& c) { return sub.configLockSupported() ? lockAdmits(sub, c) : true; }

uint16_t freeId(const std::vector<SimObject>& list) {
    uint16_t id = 0;
    while (std::any_of(list.begin(), list.end(), [&](const SimObject& o) { return o.id() == id; })) ++id;
    return id;
}

// Logical drive entries from AT in DATA, COUNT of them, created in ARRAY.
uint16_t addLogicalDrives(SimStorageModel& s, const std::vector<uint8_t>& data, size_t at, size_t count,
                          uint16_t array) {
    const size_t n = membersOf(s, array).size();
    for (size_t i = 0; i < count; ++i) {
        if (at + kSimConfigLogicalDrive.size > data.size()) return kFwInvalidParameter;
        SimRecord entry(kSimConfigLogicalDrive);
        entry.patch(0, std::span(data).subspan(at, kSimConfigLogicalDrive.size));
        const uint64_t axles = entry.number("axleCount"), members = entry.number("memberCount");
        const size_t size = (axles < 2 ? 208 : 136 + 72 * axles) + (members > axles ? 48 * (members - axles) : 0);
        if (at + size > data.size() || at + 136 + 24 + 48 > data.size()) return kFwInvalidParameter;
        uint16_t id = static_cast<uint16_t>(entry.number("id"));
        if (id == kControllerChooses) id = freeId(s.logicalDrives);
        if (s.find(s.logicalDrives, id)) return kFwInvalidParameter;
        const uint64_t perDrive = getLe(data, at + 136 + 24 + 12, 8);  // the first member's length
        SimObject ld = simLogicalDrive(id);
        ld.setNumber("array", array);
        ld.setNumber("raidLevel", static_cast<int64_t>(entry.number("raidLevel")));
        ld.derive("axleCount", static_cast<int64_t>(std::max<uint64_t>(axles, 1)));
        ld.setNumber("sectors", static_cast<int64_t>(perDrive * dataDrives(static_cast<uint8_t>(entry.number("raidLevel")), n, std::max<uint64_t>(axles, 1))));
        s.logicalDrives.push_back(std::move(ld));
        at += size;
    }
    return 0;
}

// A whole array creation image (without its 64-byte header).
uint16_t createArray(SimStorageModel& s, const std::vector<uint8_t>& data) {
    if (data.size() < kSimConfigArray.size + 4) return kFwInvalidParameter;
    SimRecord entry(kSimConfigArray);
    entry.patch(0, std::span(data).subspan(0, kSimConfigArray.size));
    uint16_t id = static_cast<uint16_t>(entry.number("id"));
    if (id == kControllerChooses) id = freeId(s.arrays);
    if (s.find(s.arrays, id)) return kFwInvalidParameter;
    const size_t drives = entry.number("driveCount");
    size_t at = kSimConfigArray.size + 4 * std::max<uint64_t>(entry.number("listWords"), 1);
    if (drives == 0 || at + drives * kSimConfigDrive.size > data.size()) return kFwInvalidParameter;
    std::vector<std::pair<SimObject*, uint64_t>> members;
    for (size_t i = 0; i < drives; ++i, at += kSimConfigDrive.size) {
        SimObject* d = s.find(s.drives, static_cast<uint16_t>(getLe(data, at, 2)));
        if (!d || d->number("array") != kSimNoArray) return kFwInvalidParameter;
        for (const auto& sp : s.spares)
            if (sp.number("drive") == d->id()) return kFwInvalidParameter;
        members.emplace_back(d, getLe(data, at + 16, 4));
    }
    SimObject array = simDiskArray(id);
    const std::string text(reinterpret_cast<const char*>(data.data()), strnlen(reinterpret_cast<const char*>(data.data()), 32));
    array.set("name", text);
    s.arrays.push_back(std::move(array));
    for (auto [d, sequence] : members) {
        d->setNumber("array", id);
        d->setNumber("sequence", static_cast<int64_t>(sequence));
    }
    if (uint16_t rc = addLogicalDrives(s, data, at, entry.number("logicalDriveCount"), id)) {
        // Nothing of a refused image stays.
        std::erase_if(s.logicalDrives, [&](const SimObject& l) { return l.number("array") == id; });
        for (auto [d, sequence] : members) d->setNumber("array", kSimNoArray);
        std::erase_if(s.arrays, [&](const SimObject& a) { return a.id() == id; });
        return rc;
    }
    return 0;
}

SimReply finishTransfer(SimulatedSubsystem& sub) {
    auto& s = sub.storage();
    auto t = std::move(s.transfer);
    s.transfer = {};
    uint16_t rc = 0;
    if (t.opcode == 0x0400) {
        rc = createArray(s, t.data);
    } else {
        SimObject* array = s.find(s.arrays, t.array);
        if (!array) return SimReply::fail(kFwInvalidParameter);
        const size_t before = s.logicalDrives.size();
        size_t count = 0;
        for (size_t at = 0; at + kSimConfigLogicalDrive.size <= t.data.size(); ++count) {
            const uint64_t axles = getLe(t.data, at + 68, 2), members = getLe(t.data, at + 72, 2);
            at += (axles < 2 ? 208 : 136 + 72 * axles) + (members > axles ? 48 * (members - axles) : 0);
        }
        rc = addLogicalDrives(s, t.data, 0, count, t.array);
        if (rc) s.logicalDrives.resize(before);
    }
    s.derive();
    return rc ? SimReply::fail(rc) : SimReply{};
}

// Chunks of an image: each a 64-byte header and data at the block's offset.
SimReply chunk(SimulatedSubsystem& sub, const SimCommand& c) {
    if (!admitted(sub, c)) return SimReply::fail(kFwInvalidLock);
    auto& s = sub.storage();
    if (c.dataOut.size() < 64) return SimReply::fail(kFwInvalidParameter);
    auto& t = s.transfer;
    const uint64_t grant = transferGrant(sub);
    if (t.active && t.grant != grant) return SimReply::fail(kFwInvalidLock);  // another lock's image
    if (!t.active) t = {true, grant, c.opcode(), c.be16(8), 0, {}};
    if (t.opcode == 0) t.opcode = c.opcode(), t.array = c.be16(8);  // begun by 0x04FB
    if (t.opcode != c.opcode()) return SimReply::fail(kFwInvalidParameter);
    const size_t offset = transferOffset(c);
    const size_t length = c.dataOut.size() - 64;
    if (t.data.size() < offset + length) t.data.resize(offset + length);
    std::copy(c.dataOut.begin() + 64, c.dataOut.end(), t.data.begin() + static_cast<long>(offset));
    if (!t.begun) return finishTransfer(sub);  // a single chunk is the whole image
    return {};
}

SimReply beginTransfer(SimulatedSubsystem& sub, const SimCommand& c) {
    if (!admitted(sub, c)) return SimReply::fail(kFwInvalidLock);
    if (c.dataOut.size() < 64) return SimReply::fail(kFwInvalidParameter);
    // A new image: whatever was under way is dropped. The first chunk's
    // opcode says what the image creates.
    sub.storage().transfer = {true, transferGrant(sub), 0, c.be16(8), static_cast<uint32_t>(getLe(c.dataOut, 32, 4)), {}};
    sub.storage().transfer.begun = true;
    return {};
}

SimReply endTransfer(SimulatedSubsystem& sub, const SimCommand& c) {
    if (!admitted(sub, c)) return SimReply::fail(kFwInvalidLock);
    const auto& t = sub.storage().transfer;
    if (!t.active) return SimReply::fail(kFwInvalidParameter);
    if (t.grant != transferGrant(sub)) return SimReply::fail(kFwInvalidLock);
    return finishTransfer(sub);
}

// 0x0401 deletes a disk array, or a spare by a spare id (from the first
// spare id on), as the configuration read (0x0402) tells them apart.
SimReply deleteArray(SimulatedSubsystem& sub, const SimCommand& c) {
    auto& s = sub.storage();
    const uint16_t id = c.be16(6);
    if (id >= sub.controllers().front().object.number("firstSpareId")) {
        if (!s.find(s.spares, id)) return SimReply::fail(kFwInvalidParameter);
        std::erase_if(s.spares, [&](const SimObject& sp) { return sp.id() == id; });
        s.derive();
        return {};
    }
    if (!s.find(s.arrays, id)) return SimReply::fail(kFwInvalidParameter);
    std::erase_if(s.logicalDrives, [&](const SimObject& l) { return l.number("array") == id; });
    for (auto& d : s.drives)
        if (d.number("array") == id) d.setNumber("array", kSimNoArray), d.setNumber("sequence", 0);
    std::erase_if(s.arrays, [&](const SimObject& a) { return a.id() == id; });
    s.derive();
    return {};
}

SimReply deleteLogicalDrive(SimulatedSubsystem& sub, const SimCommand& c) {
    auto& s = sub.storage();
    SimObject* ld = s.find(s.logicalDrives, c.be16(6));
    if (!ld || ld->number("array") != c.be16(8)) return SimReply::fail(kFwInvalidParameter);
    std::erase_if(s.logicalDrives, [&](const SimObject& l) { return l.id() == c.be16(6); });
    s.derive();
    return {};
}

}  // namespace

void addConfigHandlers(SimHandlerTable& table) {
    table.add(0x0400, chunk);
    table.add(0x0403, chunk);
    table.add(0x0401, deleteArray);
    table.add(0x0404, deleteLogicalDrive);
    table.add(0x04FB, beginTransfer);
    table.add(0x04FC, [](SimulatedSubsystem&, const SimCommand&) { return SimReply{}; });
    table.add(0x04FD, endTransfer);
}

}  // namespace testing_support
