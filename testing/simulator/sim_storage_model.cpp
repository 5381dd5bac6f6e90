/*
 * Builds the drives, arrays, logical drives, spares, enclosures and logs of a simulated subsystem,
 * either as a fixed standard set or from the "storage" object of a model file. The maker functions
 * fill in derived defaults; the readers then set the fields a file names, which marks them as
 * given. SimStorageModel::derive has to run once the lists are complete, because it works out
 * statuses and counts from the links between objects. SimEventLog::post numbers events, and the
 * activity methods work out progress from elapsed time.
 */
#include "testing/simulator/sim_storage_model.h"

#include "testing/simulator/sim_drive_health.h"

#include <algorithm>
#include <set>

namespace testing_support {
namespace {

constexpr uint32_t kPdArrayMember = 1, kPdGlobalSpare = 2, kPdDedicatedSpare = 4;
constexpr uint32_t kPdPresent = 1u << 21, kPdAccessible = 1u << 22, kPdOnline = 1u << 24;
constexpr uint32_t kLdOnline = 1u << 24, kLdInitialised = 1u << 16, kLdSynchronised = 1u << 18;
constexpr size_t kSpareArrayList = 116;
constexpr uint32_t kDaValid = 1u << 4;

// Returns a pointer into the vector, or null when no element has the id. Adding to or clearing the
// list can leave the pointer dangling.
template <typename T>
T* findIn(std::vector<T>& list, uint16_t id) {
    auto it = std::find_if(list.begin(), list.end(), [&](const T& o) { return o.id() == id; });
    return it == list.end() ? nullptr : &*it;
}

SimObject element(const SimLayout& layout, std::initializer_list<std::pair<const char*, int64_t>> defaults) {
    SimObject o{&layout};
    for (auto [name, value] : defaults) o.derive(name, value);
    return o;
}

}  // namespace

// Makes a drive that belongs to no array. The id feeds the serial and the counters, so drives can
// be told apart: drive 7 gets "SIMPD7", 1007 reads and 507 writes.
SimObject simDrive(uint16_t id) {
    SimObject d{&kSimDrivePage0, &kSimDrivePage1,  &kSimDrivePage3,  &kSimDriveSettings,
                &kSimDriveSmart, &kSimDriveStats, &kSimConfigDrive, &kSimDriveFirmware,
                &kSimDriveHealth};
    d.derive("id", id);
    d.record(kSimDrivePage1).derive("page", 1);
    d.record(kSimDrivePage3).derive("page", 3);
    d.derive("array", kSimNoArray);
    d.derive("type", 4);
    d.derive("linkSpeed", 3);
    d.derive("sectors", 1953525168);
    auto& page0 = d.record(kSimDrivePage0);
    // The 11 is the literal's length without its NUL. The bytes after it are still zero from the
    // record's start, which ends the text.
    if (!page0.given("model")) page0.patch(104, std::span(reinterpret_cast<const uint8_t*>("SIM SAS 1TB"), 11));
    const std::string serial = "SIMPD" + std::to_string(id);
    page0.patch(144, std::span(reinterpret_cast<const uint8_t*>(serial.data()), serial.size()));
    page0.patch(168, std::span(reinterpret_cast<const uint8_t*>("SIM1"), 4));
    d.derive("reads", 1000 + id);
    d.derive("writes", 500 + id);
    deriveDriveHealth(d);
    return d;
}

SimObject simDiskArray(uint16_t id) {
    SimObject a{&kSimDiskArray, &kSimDiskArraySettings, &kSimConfigArray};
    a.derive("marker", 1);
    a.derive("id", id);
    return a;
}

SimObject simLogicalDrive(uint16_t id) {
    SimObject l{&kSimLogicalDrive, &kSimLogicalDriveSettings, &kSimLogicalDriveStats, &kSimConfigLogicalDrive};
    l.derive("axleCount", 1);
    l.derive("id", id);
    l.derive("raidLevel", 5);
    l.derive("status", kLdOnline | kLdInitialised | kLdSynchronised);
    l.derive("policy", 0x3);  // write back, read ahead
    const std::string serial = "SIMLD" + std::to_string(id);
    l.record(kSimLogicalDrive).patch(84, std::span(reinterpret_cast<const uint8_t*>(serial.data()), serial.size()));
    l.derive("reads", 1000 + id);
    l.derive("writes", 500 + id);
    return l;
}

SimObject simSpare(uint16_t id) {
    SimObject s{&kSimSpare};
    s.derive("id", id);
    s.derive("type", kSimSpareGlobal);
    return s;
}

// Stamps and stores an event, then drops the oldest ones beyond the capacity. The capacity must be
// at least 1, or back() would be called on an empty log. The returned reference is to the stored
// event and is good only while that event stays in the log.
const SimRecord& SimEventLog::post(SimRecord event, int64_t now) {
    if (!event.given("time")) event.derive("time", now);
    // Overwrites a sequence number the event brought along, whereas a given time is kept.
    event.setNumber("sequence", nextSequence);
    nextSequence = static_cast<uint16_t>(nextSequence + 1);  // wraps from 65535 to 0
    records.push_back(std::move(event));
    while (records.size() > capacity) records.pop_front();
    return records.back();
}

void SimStorageModel::startActivity(SimActivity a, uint16_t object, int64_t now, uint16_t sequence) {
    SimObject& act = activity(a);
    // Read before the record is replaced, since the new one starts from zeros. The replacement
    // drops the old percent and the given marks; only the rate is carried over.
    const uint64_t rate = act.number("percentPerHour");
    act = SimObject{&kSimActivity};
    act.setNumber("state", kSimActivityRunning);
    act.setNumber("object", object);
    act.setNumber("sequence", sequence);
    act.setNumber("percentPerHour", static_cast<int64_t>(rate));
    act.setNumber("since", now);
}

// Progress is worked out on each call from "since" and is stored only at the end. A percent
// already in the record is added to it: from 10, at 50 percent an hour, 1800 seconds give 10 +
// 1800 * 50 / 3600 = 35.
uint8_t SimStorageModel::activityPercent(SimActivity a, int64_t now) {
    SimObject& act = activity(a);
    uint64_t percent = act.number("percent");
    if (act.number("state") == kSimActivityRunning) {
        // A clock that stands before the start counts as no time passed; a negative value would
        // become huge once cast to unsigned.
        const int64_t elapsed = std::max<int64_t>(0, now - static_cast<int64_t>(act.number("since")));
        percent += static_cast<uint64_t>(elapsed) * act.number("percentPerHour") / 3600;
        if (percent >= 100) {
            act.setNumber("state", kSimActivityInactive);
            act.setNumber("percent", 100);
            return 100;
        }
    }
    return static_cast<uint8_t>(std::min<uint64_t>(percent, 100));
}

SimObject* SimStorageModel::find(std::vector<SimObject>& list, uint16_t id) { return findIn(list, id); }

SimEnclosureModel* SimStorageModel::enclosure(uint16_t id) { return findIn(enclosures, id); }

// Fills in what follows from the links between objects. Fields that were set keep their values,
// and another call refreshes the rest after a change.
void SimStorageModel::derive() {
    for (auto& d : drives) {
        uint32_t config = d.number("array") != kSimNoArray ? kPdArrayMember : 0;
        // A spare's drive loses the member bit even if it names an array, because the value is
        // replaced and not added to. The last matching spare decides.
        for (const auto& s : spares)
            if (s.number("drive") == d.id()) config = s.number("type") == kSimSpareGlobal ? kPdGlobalSpare : kPdDedicatedSpare;
        // For a drive in an array this gives 1 + 0x200000 + 0x400000 + 0x1000000 = 0x1600001.
        d.derive("status", config | kPdPresent | kPdAccessible | kPdOnline);
        // Copies the status as it now reads, so a status given in a file shows up here too. The
        // line above therefore has to run first.
        d.derive("state", static_cast<int64_t>(d.number("status")));
        // Clears the low 11 bits, rounding down to a multiple of 2048 sectors: 1953525168 becomes
        // 1953523712.
        d.derive("configurableSectors", static_cast<int64_t>(d.number("sectors") & ~uint64_t(0x7FF)));  // whole MiB
    }
    for (auto& a : arrays) {
        uint64_t sectors = 0;
        int64_t members = 0, lds = 0;
        // Members are found by the drives' own "array" field, so a spare dedicated to the array
        // does not count unless its drive names the array. In the standard set three drives add up
        // to 5860575504 sectors.
        for (const auto& d : drives)
            if (d.number("array") == a.id()) ++members, sectors += d.number("sectors");
        for (const auto& l : logicalDrives)
            if (l.number("array") == a.id()) ++lds;
        a.derive("drives", members);
        a.derive("logicalDrives", lds);
        a.derive("sectors", static_cast<int64_t>(sectors));
        a.derive("driveCount", members);
        a.derive("logicalDriveCount", lds);
        a.derive("flags", kDaValid);
        for (auto& l : logicalDrives)
            if (l.number("array") == a.id()) l.derive("memberCount", members);
    }
    for (auto& e : enclosures) {
        e.info.derive("fans", static_cast<int64_t>(e.fans.size()));
        e.info.derive("powerSupplies", static_cast<int64_t>(e.powerSupplies.size()));
        e.info.derive("slots", static_cast<int64_t>(e.slots.size()));
        e.info.derive("temperatureSensors", static_cast<int64_t>(e.temperatureSensors.size()));
        e.info.derive("voltageSensors", static_cast<int64_t>(e.voltageSensors.size()));
        e.info.derive("maxBatteries", static_cast<int64_t>(e.batteries.size()));
    }
}

namespace {

SimEnclosureModel standardEnclosure(uint16_t id) {
    SimEnclosureModel e;
    e.info.derive("id", id);
    e.info.derive("maxControllers", 2);
    e.info.derive("productCode", 4);
    e.info.derive("temperatureWarning", 50);
    e.info.derive("temperatureCritical", 60);
    e.info.derive("pollInterval", 30);
    e.info.derive("controllerTemperature", 45);
    e.info.derive("controllerTemperatureWarning", 70);
    e.info.derive("controllerTemperatureCritical", 80);
    for (int i = 0; i < 2; ++i) {
        e.fans.push_back(element(kSimFan, {{"status", 0}, {"speedReading", 0x50}}));
        e.powerSupplies.push_back(element(kSimPowerSupply, {{"status", 0}}));
        e.temperatureSensors.push_back(element(kSimTemperatureSensor, {{"temperature", 30}, {"status", 0}}));
        e.voltageSensors.push_back(element(kSimVoltageSensor, {{"voltage", i == 0 ? 0xC0 : 0x50}, {"status", 0}}));
    }
    // Locations count from 1, while positions in the list count from 0.
    for (int i = 0; i < 8; ++i) e.slots.push_back(element(kSimSlot, {{"location", i + 1}}));
    e.batteries.push_back(element(kSimBattery, {{"id", 0}, {"status", 2}, {"capacity", 100}}));
    return e;
}

}  // namespace

SimStorageModel SimStorageModel::standard() {
    SimStorageModel s;
    for (uint16_t i = 0; i < 5; ++i) {
        SimObject d = simDrive(i);
        if (i < 3) {
            // This replaces the value simDrive derived, which is possible because that one was not
            // given. Drives 0 to 2 form array 0; drive 3 becomes the spare below and drive 4 stays
            // free.
            d.derive("array", 0);
            d.derive("sequence", i);
        }
        s.drives.push_back(std::move(d));
    }
    s.arrays.push_back(simDiskArray(0));
    s.arrays[0].set("name", "SimArray0");
    s.logicalDrives.push_back(simLogicalDrive(0));
    s.logicalDrives[0].set("array", 0);
    // RAID 5 over three drives spends one drive's space on parity, so two drives' worth of sectors
    // remain.
    s.logicalDrives[0].set("sectors", 2 * 1953525168ull);
    s.logicalDrives[0].set("name", "SimLD0");
    s.spares.push_back(simSpare(100));
    s.spares[0].set("drive", 3);
    s.enclosures.push_back(standardEnclosure(0));
    s.derive();
    return s;
}

// Patches go on in list order, so where two overlap the later one wins.
void applyRecordPatches(SimRecord& record, const nlohmann::json& patches, const std::string& where) {
    if (!patches.is_array()) throw SimModelError(where + ": field \"patches\": expects a list");
    for (const auto& p : patches) {
        try {
            const auto patch = parseBytesPatch(p);
            record.patch(patch.offset, patch.bytes);
        } catch (const std::exception& e) {
            throw SimModelError(where + ": field \"patches\": " + e.what());
        }
    }
}

namespace {

std::string idText(const nlohmann::json& item) {
    return item.contains("id") ? " (id " + item.at("id").dump() + ")" : "";
}

// One object of a list: made by MAKE(id), then given every field of ITEM but
// those in SKIP, then EXTRA(object, item); its patches go over its main record.
template <typename Make, typename Extra>
SimObject readObject(const nlohmann::json& item, Make make, Extra extra, std::initializer_list<std::string_view> skip,
                     const char* required) {
    if (!item.is_object()) throw SimFieldError("", "a record must be an object");
    for (const char* key : {"id", required})
        if (key && !item.contains(key)) throw SimFieldError(key, "missing");
    // The probe turns the id into a number by the field's own rules, so that MAKE can build
    // defaults from it, such as the serial "SIMPD7".
    SimObject probe = make(0);
    probe.set("id", item.at("id"));
    SimObject o = make(probe.id());
    for (const auto& [k, v] : item.items()) {
        if (k == "patches" || std::find(skip.begin(), skip.end(), k) != skip.end()) continue;
        o.set(k, v);
    }
    // Runs after the fields are set, and the patches come after it, so raw bytes can override
    // whatever was written to the main record before.
    extra(o, item);
    if (item.contains("patches")) applyRecordPatches(o.main(), item.at("patches"), "");
    return o;
}

void refuseTwice(std::set<uint16_t>& seen, uint16_t id) {
    if (!seen.insert(id).second) throw SimFieldError("id", "id " + std::to_string(id) + " given twice");
}

// Reads the list KEY of J into LIST (replacing the standard set).
template <typename Make, typename Extra>
void readList(const nlohmann::json& j, const char* key, std::vector<SimObject>& list, Make make, Extra extra,
              std::initializer_list<std::string_view> skip = {}, const char* required = nullptr) {
    // An absent key leaves the list as it is, while an empty list in the file clears it.
    if (!j.contains(key)) return;
    const auto& items = j.at(key);
    if (!items.is_array()) throw SimModelError(std::string("storage.") + key + ": expects a list");
    list.clear();
    std::set<uint16_t> seen;
    for (size_t i = 0; i < items.size(); ++i) {
        simNamingErrors(std::string("storage.") + key + "[" + std::to_string(i) + "]" + idText(items[i]), [&] {
            SimObject o = readObject(items[i], make, extra, skip, required);
            refuseTwice(seen, o.id());
            list.push_back(std::move(o));
        });
    }
}

void noExtra(SimObject&, const nlohmann::json&) {}

// A spare's dedicated arrays: u32 ids from byte 116, their count at 48.
void spareArrays(SimObject& spare, const nlohmann::json& item) {
    if (!item.contains("arrays")) return;
    const auto ids = item.at("arrays");
    if (!ids.is_array()) throw SimFieldError("arrays", "expects a list of disk array ids");
    std::vector<uint8_t> words;
    for (const auto& id : ids) {
        if (!id.is_number_unsigned() || id.get<uint64_t>() > UINT32_MAX) throw SimFieldError("arrays", "value does not fit 4 byte(s)");
        // Appends at the current end, four bytes per id: [1, 2] becomes 01 00 00 00 02 00 00 00.
        putLe(words, words.size(), id.get<uint64_t>(), 4);
    }
    spare.main().patch(kSpareArrayList, words);
    // Derived rather than set, so an "arrayCount" in the file wins over the real number of ids.
    spare.derive("arrayCount", static_cast<int64_t>(ids.size()));
}

// The order has to match elementList, since readEnclosure finds an index here and uses it there. A
// new kind of element goes into both at the same position.
constexpr std::pair<const char*, const SimLayout*> kElementLists[] = {
    {"fans", &kSimFan},
    {"powerSupplies", &kSimPowerSupply},
    {"slots", &kSimSlot},
    {"temperatureSensors", &kSimTemperatureSensor},
    {"voltageSensors", &kSimVoltageSensor},
    {"batteries", &kSimBattery},
};

std::vector<SimObject>& elementList(SimEnclosureModel& e, size_t i) {
    std::vector<SimObject>* lists[] = {&e.fans, &e.powerSupplies, &e.slots, &e.temperatureSensors, &e.voltageSensors,
                                       &e.batteries};
    return *lists[i];
}

// Starts from the standard enclosure, so lists and fields the file leaves out keep the standard
// contents. An enclosure without an id therefore has id 0, and a second one like it is refused by
// the caller.
SimEnclosureModel readEnclosure(const nlohmann::json& item) {
    if (!item.is_object()) throw SimFieldError("", "a record must be an object");
    SimEnclosureModel e = standardEnclosure(0);
    for (const auto& [k, v] : item.items()) {
        if (k == "patches") continue;
        size_t list = std::size(kElementLists);
        // Only an array replaces the elements. With "fans": 4 the number is passed to the info
        // record as a plain field, and the two standard fans stay.
        for (size_t i = 0; i < std::size(kElementLists); ++i)
            if (k == kElementLists[i].first && v.is_array()) list = i;
        if (list == std::size(kElementLists)) {
            e.info.set(k, v);
            continue;
        }
        auto& elements = elementList(e, list);
        elements.clear();
        for (size_t n = 0; n < v.size(); ++n) {
            simNamingErrors(k + "[" + std::to_string(n) + "]", [&, &v = v] {
                // Starts from zeros and not from the standard element's values, so a fan with only
                // "status" given has a speed reading of 0.
                SimObject el{kElementLists[list].second};
                el.apply(v[n]);
                elements.push_back(std::move(el));
            });
        }
    }
    if (item.contains("patches")) applyRecordPatches(e.info.main(), item.at("patches"), "");
    return e;
}

// A name's position is the index into activities, so the order here must match that array. Raising
// kSimActivityCount without adding a name would leave a null pointer for the search to compare.
constexpr const char* kActivityNames[kSimActivityCount] = {"mediaPatrol", "initialization", "rebuild",
                                                           "synchronization", "redundancyCheck", "spareCheck"};

void readEventLog(const nlohmann::json& j, SimEventLog& log) {
    for (const auto& [k, v] : j.items()) {
        if (k == "nextSequence") {
            if (!v.is_number_unsigned() || v.get<uint64_t>() > UINT16_MAX) throw SimFieldError(k, "value does not fit 2 byte(s)");
            log.nextSequence = v.get<uint16_t>();
        } else if (k == "capacity") {
            if (!v.is_number_unsigned() || v.get<uint64_t>() == 0) throw SimFieldError(k, "expects a positive number");
            log.capacity = v.get<size_t>();
        } else if (k != "records") {
            throw SimFieldError(k, "unknown field of an event log");
        }
    }
    // A second pass, so that the starting number and the capacity hold for all records. From
    // nextSequence 10 with capacity 2, three records get 10, 11 and 12, and the last two remain. A
    // record without a time gets 0.
    for (size_t n = 0; n < j.value("records", nlohmann::json::array()).size(); ++n) {
        simNamingErrors("records[" + std::to_string(n) + "]", [&] {
            SimRecord event(kSimEvent);
            for (const auto& [k, v] : j.at("records")[n].items()) event.set(k, v);
            log.post(std::move(event), 0);
        });
    }
}

}  // namespace

SimStorageModel parseStorageModel(const nlohmann::json& j) {
    if (!j.is_object()) throw SimModelError("storage: expects an object");
    SimStorageModel s;  // only what the file names
    const std::set<std::string> known{"physicalDrives", "diskArrays", "logicalDrives", "spares", "enclosures",
                                      "fcPorts", "sasPorts", "iscsiPorts", "activities", "events", "iscsiSessions",
                                      "pingReplies"};
    for (const auto& [k, v] : j.items())
        if (!known.count(k)) throw SimModelError("storage: field \"" + k + "\": unknown field");

    readList(j, "physicalDrives", s.drives, simDrive, noExtra);
    readList(j, "diskArrays", s.arrays, simDiskArray, noExtra);
    readList(j, "logicalDrives", s.logicalDrives, simLogicalDrive, noExtra);
    // "arrays" is kept from the field setter because it holds a list, which spareArrays reads
    // instead.
    readList(j, "spares", s.spares, simSpare, spareArrays, {"arrays"}, "drive");  // a spare names its drive
    readList(j, "fcPorts", s.fcPorts, [](uint16_t id) { SimObject o{&kSimFcPort}; o.derive("id", id); return o; }, noExtra);
    readList(j, "sasPorts", s.sasPorts, [](uint16_t id) { SimObject o{&kSimSasPort}; o.derive("id", id); return o; }, noExtra);
    readList(j, "iscsiPorts", s.iscsiPorts, [](uint16_t id) { SimObject o{&kSimIscsiPort}; o.derive("id", id); return o; }, noExtra);
    if (j.contains("enclosures")) {
        s.enclosures.clear();
        std::set<uint16_t> seen;
        const auto& items = j.at("enclosures");
        for (size_t i = 0; i < items.size(); ++i) {
            simNamingErrors("storage.enclosures[" + std::to_string(i) + "]" + idText(items[i]), [&] {
                SimEnclosureModel e = readEnclosure(items[i]);
                refuseTwice(seen, e.id());
                s.enclosures.push_back(std::move(e));
            });
        }
    }
    if (j.contains("activities")) {
        for (const auto& [k, v] : j.at("activities").items()) {
            auto name = std::find(std::begin(kActivityNames), std::end(kActivityNames), k);
            if (name == std::end(kActivityNames)) throw SimModelError("storage.activities: field \"" + k + "\": unknown activity");
            simNamingErrors("storage.activities." + k, [&, &v = v] { s.activities[static_cast<size_t>(name - kActivityNames)].apply(v); });
        }
    }
    if (j.contains("events")) {
        for (const auto& [k, v] : j.at("events").items()) {
            const uint8_t location = k == "runtime" ? kSimEventsRuntime
                                     : k == "ddf"   ? kSimEventsDdf
                                     : k == "nvram" ? kSimEventsNvram
                                                    : 0;
            if (!location) throw SimModelError("storage.events: field \"" + k + "\": unknown event log");
            simNamingErrors("storage.events." + k, [&, &v = v] { readEventLog(v, s.eventLogs[location]); });
        }
    }
    if (j.contains("iscsiSessions")) {
        for (const auto& [port, count] : j.at("iscsiSessions").items()) {
            simNamingErrors("storage.iscsiSessions", [&, &port = port, &count = count] {
                size_t used = 0;
                unsigned long number = 0;
                try {
                    // JSON object keys are text, so the port has to be parsed: "2" is port 2, "2x"
                    // uses one character of two and is refused, and "300" does not fit a byte.
                    number = std::stoul(port, &used);
                } catch (const std::exception&) {
                    used = 0;
                }
                if (used != port.size() || number > UINT8_MAX) throw SimFieldError(port, "not an iSCSI port number");
                s.iscsiSessions[static_cast<uint8_t>(number)] = count.get<unsigned>();
            });
        }
    }
    if (j.contains("pingReplies"))
        simNamingErrors("storage.pingReplies", [&] {
            for (const auto& address : j.at("pingReplies")) s.pingReplies.insert(address.get<std::string>());
        });
    // Needs the whole set, since spares decide what their drives report, and drives and logical
    // drives decide the counts of the arrays.
    s.derive();
    return s;
}

}  // namespace testing_support
