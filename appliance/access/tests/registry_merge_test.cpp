/*
 * These tests fix the rules by which new data is merged into the registry. A single update merges
 * key by key, setSubsysData replaces a whole entry, and a discovery result refreshes known keys
 * and keeps the rest. Along with the resulting list, most tests compare the counter of settings
 * file writes before and after, because an update that changes nothing must not write. Later tests
 * cover removal, the time at which a store reloads its cache, and a store that has no paths.
 */
#include "appliance/access/registry_files.h"
#include "registry_fixture.h"

#include <functional>

namespace registry_test {
namespace {

// Starts from the defaults for the wwn and lets the given keys replace them, so a row names only
// what differs. An entry stored this way lacks no default key, and an update cannot cause a write
// merely by filling one in.
json fullEntry(SubsysSetting& s, const std::string& wwn, json changes = json::object()) {
    json e = s.setDefaultSubsysData(wwn);
    e.update(changes);
    return e;
}

// One row gives the registry before, the update, and what must follow. The stored list comes from
// a function because its defaults are taken from the store under test, which exists only once the
// loop runs. A null check means that the unchanged bytes say enough.
struct MergeRow {
    const char* name;
    std::function<json(SubsysSetting&)> stored;  // the file before, plain (nothing: no file)
    json given;
    bool writes;
    std::function<void(const json& list)> check;
};

TEST_F(RegistryTest, UpdateSingleEntryMergeTable) {
    const MergeRow table[] = {
        {"equal to the stored entry after defaults",
         [](SubsysSetting& s) { return json::array({fullEntry(s, "W1", {{"ip", "10.0.0.1"}})}); },
         {{"wwn", "W1"}, {"ip", "10.0.0.1"}}, false, nullptr},
        {"only equal values given",
         [](SubsysSetting& s) { return json::array({fullEntry(s, "W1", {{"alias", "a"}})}); },
         {{"wwn", "W1"}, {"alias", "a"}, {"show_device", "yes"}}, false, nullptr},
        {"null values are not taken",
         [](SubsysSetting& s) { return json::array({fullEntry(s, "W1", {{"alias", "a"}})}); },
         {{"wwn", "W1"}, {"alias", nullptr}}, false, nullptr},
        {"stored entry gains the default keys it lacks",
         [](SubsysSetting&) { return json::array({{{"wwn", "W1"}, {"ip", "10.0.0.1"}, {"extra", 7}}}); },
         {{"wwn", "W1"}}, true,
         [](const json& l) {
             // Giving only the wwn still causes a write here, because the stored entry lacks
             // default keys. They are added, while the stored ip and the unknown key "extra" stay.
             ASSERT_EQ(l.size(), 1u);
             EXPECT_EQ(l[0]["ip"], "10.0.0.1");
             EXPECT_EQ(l[0]["extra"], 7);
             EXPECT_EQ(l[0]["event_timestamp"], "-1");
             EXPECT_EQ(l[0]["show_device"], "yes");
             EXPECT_EQ(l[0]["mount_volume"], json::array());
         }},
        {"a new key keeps every stored key",
         [](SubsysSetting& s) {
             // W1 is placed second, so the update has to find it by its wwn, and W0 shows that a
             // neighbour is not touched.
             return json::array({fullEntry(s, "W0"), fullEntry(s, "W1", {{"nas_user", "u"}, {"nas_token", "t"},
                                                                        {"mount_volume", {{{"id", "1"}}}}})});
         },
         {{"wwn", "W1"}, {"quickferry", {{"task", json::array({{{"id", "q"}}})}}}}, true,
         [](const json& l) {
             ASSERT_EQ(l.size(), 2u);
             EXPECT_EQ(l[0]["wwn"], "W0");
             EXPECT_EQ(l[1]["nas_user"], "u");
             EXPECT_EQ(l[1]["nas_token"], "t");
             EXPECT_EQ(l[1]["mount_volume"][0]["id"], "1");
             EXPECT_EQ(l[1]["quickferry"]["task"][0]["id"], "q");
         }},
        {"given values win",
         [](SubsysSetting& s) { return json::array({fullEntry(s, "W1", {{"ip", "10.0.0.1"}})}); },
         {{"wwn", "W1"}, {"ip", "10.0.0.2"}}, true,
         [](const json& l) { EXPECT_EQ(l[0]["ip"], "10.0.0.2"); }},
        {"an unknown wwn is appended with the defaults and the given keys",
         [](SubsysSetting& s) { return json::array({fullEntry(s, "W0")}); },
         {{"wwn", "W9"}, {"alias", "new"}}, true,
         [](const json& l) {
             ASSERT_EQ(l.size(), 2u);
             // A store without a group gives the same defaults, so they depend on the wwn and not
             // on any file.
             json expected = SubsysSetting().setDefaultSubsysData("W9");
             expected["alias"] = "new";
             EXPECT_EQ(l[1], expected);
         }},
        {"an unknown wwn alone still registers the appliance",
         [](SubsysSetting&) { return json(); }, {{"wwn", "W9"}}, true,
         [](const json& l) { EXPECT_EQ(l, json::array({SubsysSetting().setDefaultSubsysData("W9")})); }},
        {"an entry without a wwn is ignored",
         [](SubsysSetting& s) { return json::array({fullEntry(s, "W0")}); }, {{"alias", "x"}}, false, nullptr},
    };
    for (const MergeRow& row : table) {
        SCOPED_TRACE(row.name);
        fs::remove(registryPath());
        SubsysSetting setting(group_);
        // A null result leaves the registry missing. The file is written after the store is built,
        // which works because the store has not read anything yet.
        if (json stored = row.stored(setting); !stored.is_null()) writeRegistry(stored);
        // The counter runs on across rows and tests, so only the difference has meaning.
        const auto writesBefore = fernlink::settingsFileWrites();
        const std::string bytesBefore = readBytes(registryPath());
        setting.updateSingleSubsysData(row.given);
        // Exactly one write is expected for a change; a second one would mean that the store saved
        // the same update twice.
        EXPECT_EQ(fernlink::settingsFileWrites() - writesBefore, row.writes ? 1u : 0u);
        if (!row.writes) {
            EXPECT_EQ(readBytes(registryPath()), bytesBefore);
        }
        if (row.check) {
            // The same check runs on the raw file, on a new store that reads it, and on the cache
            // of the store that wrote it. An update that reached the file but not the cache would
            // pass the first two and fail the third.
            row.check(registryFile());
            row.check(SubsysSetting(group_).getAllSubsysData());
            row.check(setting.getAllSubsysDataFromCache());
        }
    }
}

TEST_F(RegistryTest, SetSubsysDataReplacesByWwnInPlaceAndSkipsEqualEntries) {
    SubsysSetting setting(group_);
    const json a = setting.setDefaultSubsysData("A"), b = setting.setDefaultSubsysData("B");
    // Two objects in braces become a JSON array, so this stores a list of A followed by B.
    writeRegistry({a, b});
    auto writes = fernlink::settingsFileWrites();
    // The entry equals the stored one, so nothing is written.
    setting.setSubsysData(b);
    EXPECT_EQ(fernlink::settingsFileWrites(), writes);

    const json newA = {{"wwn", "A"}, {"ip", "10.1.1.1"}};  // whole entry: no defaults added
    // The new A replaces the old one at index 0 and drops its other keys, where
    // updateSingleSubsysData would have kept them. An unknown wwn, as with C below, goes to the
    // end.
    setting.setSubsysData(newA);
    EXPECT_EQ(registryFile(), json::array({newA, b}));
    const json c = {{"wwn", "C"}};
    setting.setSubsysData(c);
    EXPECT_EQ(registryFile(), json::array({newA, b, c}));
}

struct PortalRow {
    const char* name;
    json records;
    json expected;
};

TEST_F(RegistryTest, UpdateIPInSubsyArrayBuildsOneRecordPerWwn) {
    // Builds the portal that is expected for one address. The link status is "up" throughout, and
    // a record without a linkspeed gives "None".
    auto up = [](const char* ip, const char* speed) {
        return json{{"ip_addr", ip}, {"linkspeed", speed}, {"link_status", "up"}};
    };
    // Records with the same wwn fold into the first one, and each new address adds a portal. In
    // the nic_info row, address A comes from the record itself and is listed again in nic_info, so
    // it gives one portal and C gives the second.
    const PortalRow table[] = {
        {"two addresses of one wwn",
         {{{"wwn", "W"}, {"ip", "A"}}, {{"wwn", "W"}, {"ip", "B"}}},
         {{{"wwn", "W"}, {"ip", "A"}, {"portals", {up("A", "None"), up("B", "None")}}}}},
        {"a known address adds nothing; absent elements are skipped",
         {{{"wwn", "W"}, {"ip", "A"}, {"linkspeed", "10G"}}, nullptr, {{"wwn", "W"}, {"ip", "A"}}},
         {{{"wwn", "W"}, {"ip", "A"}, {"linkspeed", "10G"}, {"portals", {up("A", "10G")}}}}},
        {"nic_info adds the other addresses",
         {{{"wwn", "W"},
           {"ip", "A"},
           {"linkspeed", "1G"},
           {"nic_info", {{{"ip", "A"}, {"speed", "1G"}}, {{"ip", "C"}, {"speed", "10G"}}}}},
          {{"wwn", "V"}, {"ip", "D"}}},
         {{{"wwn", "W"},
           {"ip", "A"},
           {"linkspeed", "1G"},
           {"nic_info", {{{"ip", "A"}, {"speed", "1G"}}, {{"ip", "C"}, {"speed", "10G"}}}},
           {"portals", {up("A", "1G"), up("C", "10G")}}},
          {{"wwn", "V"}, {"ip", "D"}, {"portals", {up("D", "None")}}}}},
        {"a record with portals of its own keeps them",
         {{{"wwn", "W"}, {"ip", "A"}, {"portals", {up("Z", "1G")}}}},
         {{{"wwn", "W"}, {"ip", "A"}, {"portals", {up("Z", "1G")}}}}},
    };
    // No group folder is needed, since the call works only on the records it is given.
    SubsysSetting setting;
    for (const PortalRow& row : table) EXPECT_EQ(setting.updateIPInSubsyArray(row.records), row.expected) << row.name;
}

TEST_F(RegistryTest, UpdateAllSubsysDataRefreshesDiscoveryKeysAndKeepsTheRest) {
    SubsysSetting setting(group_);
    // W1 gets keys that a discovery result does not carry, such as the password and the volumes,
    // to show that a refresh keeps them.
    setting.updateSingleSubsysData({{"wwn", "W1"}, {"ip", "10.0.0.1"}, {"nas_user", "admin"},
                                    {"nas_password", "secret"}, {"mount_volume", {{{"id", "7"}}}}});
    setting.updateSingleSubsysData({{"wwn", "W2"}, {"alias", "not found this time"}});
    const json before = registryFile();

    auto writes = fernlink::settingsFileWrites();
    setting.updateAllSubsysData(json::array());
    EXPECT_EQ(fernlink::settingsFileWrites(), writes) << "an empty result changes nothing";
    // The null element is skipped, and the address matches the stored one, so there is nothing to
    // write.
    setting.updateAllSubsysData(json::array({nullptr, {{"wwn", "W1"}, {"ip", "10.0.0.1"}}}));
    EXPECT_EQ(fernlink::settingsFileWrites(), writes) << "an unchanged address changes nothing";
    EXPECT_EQ(registryFile(), before);

    const json found = setting.updateIPInSubsyArray(
        {{{"wwn", "W1"}, {"ip", "10.0.0.9"}, {"model", "VX-8"}, {"nic_info", {{{"ip", "10.0.1.9"}, {"speed", "10G"}}}}},
         {{"wwn", "W3"}, {"ip", "10.0.0.3"}}});
    setting.updateAllSubsysData(found);
    // Refreshing W1 and adding W3 are saved together in one write.
    EXPECT_EQ(fernlink::settingsFileWrites(), writes + 1);
    const json list = SubsysSetting(group_).getAllSubsysData();
    // The order is part of the result: W1 and W3 come first as they were found, and W2, which was
    // not found, moves behind them instead of being dropped.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["wwn"], "W1");
    EXPECT_EQ(list[0]["ip"], "10.0.0.9");
    EXPECT_EQ(list[0]["model"], "VX-8");
    EXPECT_EQ(list[0]["portals"].size(), 2u);
    EXPECT_EQ(list[0]["nas_user"], "admin");
    EXPECT_EQ(list[0]["nas_password"], "secret");
    EXPECT_EQ(list[0]["mount_volume"][0]["id"], "7");
    EXPECT_FALSE(list[0].contains("nic_info")) << "keys beyond the defaults are not taken";
    // The expected entry for W3 is the defaults plus its address and portals, so any further key
    // taken from the record would fail the comparison.
    EXPECT_EQ(list[1], [&] {
        json e = setting.setDefaultSubsysData("W3");
        e["ip"] = "10.0.0.3";
        e["portals"] = found[1]["portals"];
        return e;
    }());
    EXPECT_EQ(list[2]["alias"], "not found this time");
}

TEST_F(RegistryTest, RemoveSubsysData) {
    SubsysSetting setting(group_);
    // The result is 256 when nothing was removed, be it for a missing file, an unknown wwn or an
    // entry without one, and 0 after a removal.
    EXPECT_EQ(setting.removeSubsysData({{"wwn", "W1"}}), 256) << "no file";
    setting.updateSingleSubsysData({{"wwn", "W1"}, {"nas_password", "one"}});
    setting.updateSingleSubsysData({{"wwn", "W2"}, {"nas_password", "two"}});
    const std::string bytes = readBytes(registryPath());
    const json stored = registryFile();
    const auto writes = fernlink::settingsFileWrites();

    EXPECT_EQ(setting.removeSubsysData({{"wwn", "W9"}}), 256);
    EXPECT_EQ(setting.removeSubsysData({{"alias", "no wwn"}}), 256);
    EXPECT_EQ(fernlink::settingsFileWrites(), writes);
    // Equal bytes show that a removal that finds nothing leaves the file exactly as it was.
    EXPECT_EQ(readBytes(registryPath()), bytes);

    EXPECT_EQ(setting.removeSubsysData({{"wwn", "W1"}}), 0);
    // The comparison is with the raw stored entry, so the password of W2 must still be in its
    // enciphered form after the rewrite.
    EXPECT_EQ(registryFile(), json::array({stored[1]})) << "the kept entry is written as it was stored";
    ASSERT_EQ(setting.getAllSubsysDataFromCache().size(), 1u);
    // The store that did the removal still gives the plain password of W2, and the lookup of W1
    // returns no value.
    EXPECT_EQ(setting.getSubsysInfoFromWWN("W2").value()["nas_password"], "two");
    EXPECT_FALSE(setting.getSubsysInfoFromWWN("W1"));
}

TEST_F(RegistryTest, CacheReloadsOnlyWhenEmptyOrCleaned) {
    SubsysSetting reader(group_), writer(group_);
    writer.updateSingleSubsysData({{"wwn", "W1"}, {"alias", "first"}});
    // This first lookup finds an empty cache and loads it from the file.
    EXPECT_EQ(reader.getSubsysInfoFromWWN("W1").value()["alias"], "first");
    writer.updateSingleSubsysData({{"wwn", "W1"}, {"alias", "second"}});
    // The file now says "second", but a lookup answers from the filled cache. Code that needs the
    // current state must clean the cache or call getAllSubsysData.
    EXPECT_EQ(reader.getSubsysInfoFromWWN("W1").value()["alias"], "first");
    reader.cleanSubsysCache();
    EXPECT_EQ(reader.getSubsysInfoFromWWN("W1").value()["alias"], "second");
    writer.updateSingleSubsysData({{"wwn", "W1"}, {"alias", "third"}});
    // getAllSubsysData sees the third value without cleanSubsysCache, because it reads the file
    // and not only the cache.
    EXPECT_EQ(reader.getAllSubsysData()[0]["alias"], "third");
}

TEST_F(RegistryTest, WithoutFilePathsReadsAreEmptyAndWritesGoNowhere) {
    SubsysSetting setting;
    const auto writes = fernlink::settingsFileWrites();
    // With no group folder the registry path is empty, so the update has nowhere to go. It must
    // neither count as a write nor leave W1 behind for the later read, which expects an empty
    // list.
    setting.updateSingleSubsysData({{"wwn", "W1"}});
    setting.setOnlineUpdateData({{"a", 1}});
    EXPECT_EQ(setting.removeSubsysData({{"wwn", "W1"}}), 256);
    EXPECT_EQ(fernlink::settingsFileWrites(), writes);
    EXPECT_EQ(setting.getAllSubsysData(), json::array());
    EXPECT_EQ(setting.getProjectSettingData(), json::object());
    EXPECT_EQ(setting.settingFilePath(), "");
}

}  // namespace
}  // namespace registry_test
