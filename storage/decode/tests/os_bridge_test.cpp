// The OS bridge: folders of the group container, the settings lookups, the
// driver versions through a stand-in system_profiler and an extensions
// database, the process check with real children, the network status and
// the host information record.
#include <gtest/gtest.h>
#include <net/if.h>
#include <signal.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/fixed_paths.h"
#include "platform/process/child_process.h"
#include "platform/procfs/process_table.h"
#include "testing/file_text.h"
#include "testing/process_wait.h"
#include "testing/temp_dir.h"
#include "tidecore/os_bridge.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::writeFile;

// Gives each test its own temporary group container and points the library at it through the
// environment. Tests put files below the group folder or redirect a fixed system path, call the
// bridge, then look at the buffer, the return value and the files left behind.
class OsBridge : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("CORVANE_GROUP_CONTAINERS", dir.path().c_str(), 1);
        // Ends in a slash, so the tests append relative names directly.
        group = dir.path() + "/K4PD7XWQ2N.Quillon/Library/Application Support/";
    }
    void TearDown() override {
        ::unsetenv("CORVANE_GROUP_CONTAINERS");
        // These overrides hold for the whole process, not for one fixture. They are cleared after
        // each test, whichever it set, because the files they name go away with the temporary
        // folder.
        for (const char* key : {"system_profiler", "system_extensions_db", "route_table", "route_table6"})
            platform::setFixedPath(key, "");
    }
    // A stand-in system_profiler that prints PLIST and counts its runs.
    void standInProfiler(const std::string& plist) {
        writeFile(dir.file("profiler.plist"), plist);
        // The script exits with 2 unless it gets exactly the expected arguments. That check comes
        // before the run is logged, so a wrong command line shows up as a failed scan and is not
        // counted.
        writeFile(dir.file("system_profiler"), "#!/bin/sh\n[ \"$1 $2\" = \"-xml SPExtensionsDataType\" ] || exit 2\n"
                                               "echo run >> '" + dir.file("runs") + "'\ncat '" +
                                                   dir.file("profiler.plist") + "'\n");
        // Without the execute permission the script could not be started as a program.
        fs::permissions(dir.file("system_profiler"), fs::perms::owner_all);
        platform::setFixedPath("system_profiler", dir.file("system_profiler"));
    }
    // Each run appends "run" and a line end, 4 bytes, so the file size divided by 4 is the number
    // of runs.
    size_t profilerRuns() { return readFile(dir.file("runs")).size() / 4; }

    testing_support::TempDir dir;
    std::string group;
};

// One entry of the profiler's list. The loaded mark is a text, "spext_yes" or "spext_no", not a
// boolean.
std::string extension(const char* id, const char* version, const char* loaded) {
    return std::string("<dict><key>spext_bundleid</key><string>") + id + "</string><key>version</key><string>" +
           version + "</string><key>spext_loaded</key><string>" + loaded + "</string></dict>";
}

// Wraps the entries in the nesting the bridge has to walk: an array, its first dictionary, then
// the "_items" array.
std::string profilerList(const std::string& items) {
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict><key>_items</key><array>" + items +
           "</array></dict></array></plist>";
}

// The plain host driver calls look for this identifier; the Pro call looks for the one below.
constexpr const char* kRaid = "com.corvane.driver.ravk";
constexpr const char* kSas = "com.corvane.driver.sas12g.CorvaneSASTB";

TEST_F(OsBridge, FoldersOfTheGroupContainer) {
    EXPECT_STREQ(getGroupPath(), "K4PD7XWQ2N.Quillon");
    char path[OBJCBRIDGE_PATH_SIZE];
    EXPECT_EQ(objcbridge_getGroupContainerPath(path), 0u);
    EXPECT_EQ(path, group);
    EXPECT_EQ(objcbridge_getTempPath(path), 0u);
    // No slash at the end here, unlike the container path above.
    EXPECT_EQ(path, group + "utility/tmp");
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(objcbridge_getHomePath(path), 0u);
    EXPECT_STREQ(path, "/home/someone");

    // A container path longer than the buffer is cut and terminated.
    const std::string deep = dir.path() + "/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/" +
                             std::string(200, 'c');
    ::setenv("CORVANE_GROUP_CONTAINERS", deep.c_str(), 1);
    // Eight bytes more than the bridge may use. They are filled with 'x', so a write past the
    // limit would show.
    char big[OBJCBRIDGE_PATH_SIZE + 8];
    std::memset(big, 'x', sizeof big);
    objcbridge_getGroupContainerPath(big);
    // The terminator takes the last byte of the allowed size, which leaves one less for text.
    EXPECT_EQ(std::strlen(big), OBJCBRIDGE_PATH_SIZE - 1);
    EXPECT_EQ(big[OBJCBRIDGE_PATH_SIZE], 'x');
}

// These lookups return 1 when the key was found and 0 when not, the reverse of the folder calls,
// where 0 is success. The table varies which of the two file names exists and what it holds.
TEST_F(OsBridge, SettingLookups) {
    const std::string config = group + "utility/config/";
    const struct {
        const char* name;
        const char* lower;  // setting.json (null: none)
        const char* upper;  // Setting.json (null: none)
        uint32_t found;
        const char* cli;
        int32_t support;
    } cases[] = {
        {"both keys", R"({"AppPath": "/Apps/U.app", "supportVeltrix": 2})", nullptr, 1,
         "/Apps/U.app/Contents/Resources/corvaneutil", 2},
        {"only Setting.json", nullptr, R"({"AppPath": "/B.app", "supportVeltrix": "3"})", 1,
         "/B.app/Contents/Resources/corvaneutil", 3},
        {"setting.json is the one read", R"({"AppPath": "/A"})", R"({"AppPath": "/B", "supportVeltrix": 1})", 1,
         "/A/Contents/Resources/corvaneutil", 0},
        {"no key", R"({"other": 1})", nullptr, 0, "untouched", 0},
        {"not JSON", "{AppPath", nullptr, 0, "untouched", 0},
        {"not an object", R"(["AppPath"])", nullptr, 0, "untouched", 0},
        {"no file", nullptr, nullptr, 0, "untouched", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the files of the previous row, which could otherwise answer for a row that has
        // none.
        fs::remove_all(config);
        if (c.lower) writeFile(config + "setting.json", c.lower);
        if (c.upper) writeFile(config + "Setting.json", c.upper);
        // The marker shows that a lookup without a result leaves the caller's buffer as it was.
        char path[OBJCBRIDGE_PATH_SIZE] = "untouched";
        EXPECT_EQ(objcbridge_getCliPath(path), c.found);
        EXPECT_STREQ(path, c.cli);
        // The number may be stored as a number or as a text: "3" gives 3. The two files are not
        // merged: where setting.json lacks the key, the 1 in Setting.json is ignored and the
        // result is 0.
        EXPECT_EQ(objcbridge_getSupportVeltrix(), c.support);
    }
    writeFile(config + "setting.json", R"({"AppPath": "/U.app"})");
    char path[OBJCBRIDGE_PATH_SIZE];
    EXPECT_EQ(objcbridge_getEmailDaemonPath(path), 1u);
    EXPECT_STREQ(path, "/U.app/Contents/Library/LoginItems/corvaneutil_emaild.app/Contents/MacOS/corvaneutil_emaild");

    std::strcpy(path, "untouched");
    // The main application's name is not taken from the file just written. It comes from another
    // folder, "Config" directly below the group folder, and from the key "app_name".
    EXPECT_EQ(objcbridge_getMainAppPath(path), 0u);
    EXPECT_STREQ(path, "untouched");
    writeFile(group + "Config/setting.json", R"({"app_name": "Quillon"})");
    EXPECT_EQ(objcbridge_getMainAppPath(path), 1u);
    EXPECT_STREQ(path, "Quillon");
}

TEST_F(OsBridge, HostDriverFromItsCacheWithoutAScan) {
    // The scan would report 9.9.9 and the cache says 6.2.9, so the version alone tells which
    // source answered.
    standInProfiler(profilerList(extension(kRaid, "9.9.9", "spext_yes")));
    writeFile(group + "utility/tmp/system_profiler.txt", std::string(kRaid) + ":6.2.9");
    char version[OBJCBRIDGE_VERSION_SIZE] = {};
    EXPECT_EQ(objcbridge_getTBHostDriver(version), 0u);
    EXPECT_STREQ(version, "6.2.9");
    EXPECT_EQ(profilerRuns(), 0u);

    // A cache that names another driver is no answer: the scan runs.
    writeFile(group + "utility/tmp/system_profiler.txt", std::string(kSas) + ":1.0");
    std::memset(version, 0, sizeof version);
    EXPECT_EQ(objcbridge_getTBHostDriver(version), 0u);
    EXPECT_STREQ(version, "9.9.9");
    EXPECT_EQ(profilerRuns(), 1u);
    // The scan replaces the cache that did not match, so the next call can do without a scan.
    EXPECT_EQ(readFile(group + "utility/tmp/system_profiler.txt"), std::string(kRaid) + ":9.9.9");
    // The profiler's raw output is a working file and is gone once the scan is over.
    EXPECT_FALSE(fs::exists(group + "utility/tmp/system_profiler.plist"));
}

TEST_F(OsBridge, OneScanWritesBothCaches) {
    // An unrelated extension comes first, so the scan has to go on to the matching identifiers
    // instead of taking the first entry.
    standInProfiler(profilerList(extension("com.other", "1", "spext_yes") + extension(kRaid, "6.3.0", "spext_yes") +
                                 extension(kSas, "2.1.4", "spext_yes")));
    char raid[OBJCBRIDGE_VERSION_SIZE] = {}, sas[OBJCBRIDGE_VERSION_SIZE] = {};
    EXPECT_EQ(objcbridge_getTBHostDriverBySystemProfiler(raid), 0u);
    EXPECT_STREQ(raid, "6.3.0");
    // Asking for one driver also stores the other in its own cache file, because both stand in the
    // same list.
    EXPECT_EQ(readFile(group + "utility/tmp/system_profiler_pro.txt"), std::string(kSas) + ":2.1.4");
    EXPECT_EQ(objcbridge_getTBHostDriverPro(sas), 0u);
    EXPECT_STREQ(sas, "2.1.4");
    // Still one run after the Pro call, so that answer came from the cache.
    EXPECT_EQ(profilerRuns(), 1u);
}

TEST_F(OsBridge, HostDriverNotLoadedOrNoToolLeavesTheBufferEmpty) {
    // The driver is listed with a version but not loaded, which counts as no driver: the result is
    // 1 and no cache is written that later calls would believe.
    standInProfiler(profilerList(extension(kRaid, "6.3.0", "spext_no")));
    char version[OBJCBRIDGE_VERSION_SIZE] = {};
    EXPECT_EQ(objcbridge_getTBHostDriver(version), 1u);
    EXPECT_STREQ(version, "");
    EXPECT_FALSE(fs::exists(group + "utility/tmp/system_profiler.txt"));
    standInProfiler("not a property list");
    EXPECT_EQ(objcbridge_getTBHostDriverPro(version), 1u);
    // A tool that cannot be started gives the same result as a list without the driver.
    platform::setFixedPath("system_profiler", dir.file("missing-tool"));
    EXPECT_EQ(objcbridge_getTBHostDriver(version), 1u);
    EXPECT_STREQ(version, "");
}

// A scan whose tool prints without end is ended at the output bound and
// counts as failed: nothing is read from it, no cache is written.
TEST_F(OsBridge, AScanThatPrintsWithoutEndFails) {
    standInProfiler(profilerList(extension(kRaid, "6.3.0", "spext_yes")));
    // A complete, valid list comes first, so the empty result shows that output cut at the bound
    // is thrown away and not searched. With exec, the endless printer takes the place of the
    // shell, and ending that one process stops the output.
    writeFile(dir.file("system_profiler"), "#!/bin/sh\ncat '" + dir.file("profiler.plist") + "'\nexec yes\n");
    char version[OBJCBRIDGE_VERSION_SIZE] = {};
    EXPECT_EQ(objcbridge_getTBHostDriver(version), 1u);
    EXPECT_STREQ(version, "");
    // The direct scan returns 0 even though it failed. Its callers have to look at the buffer,
    // which stays empty.
    EXPECT_EQ(objcbridge_getTBHostDriverBySystemProfiler(version), 0u);
    EXPECT_STREQ(version, "");
    EXPECT_FALSE(fs::exists(group + "utility/tmp/system_profiler.txt"));
    EXPECT_FALSE(fs::exists(group + "utility/tmp/system_profiler.plist"));
}

TEST_F(OsBridge, SystemExtensionVersions) {
    // The version sits one level deeper than the identifier and the state, inside the
    // "bundleVersion" dictionary.
    auto entry = [](const char* id, const char* state, const char* version) {
        return std::string("<dict><key>identifier</key><string>") + id + "</string><key>state</key><string>" + state +
               "</string><key>bundleVersion</key><dict><key>CFBundleShortVersionString</key><string>" + version +
               "</string></dict></dict>";
    };
    const char* kit = "com.corvane.driverkit.veltrix";
    const char* pro = "com.corvane.driverkit.veltrixpro";
    // The state has to be exactly "activated_enabled"; "activated_enabled_later" does not pass.
    // Order matters too: an entry waiting for the user that is listed before an enabled one of the
    // same identifier still gives 1 and no version.
    const struct {
        const char* name;
        std::string entries;
        uint32_t rc;
        const char* version;
    } cases[] = {
        {"enabled", entry(pro, "activated_enabled", "9") + entry(kit, "activated_enabled", "1.2.3"), 0, "1.2.3"},
        {"waiting listed before enabled", entry(kit, "activated_waiting_for_user", "1.0") +
                                               entry(kit, "activated_enabled", "1.1"), 1, ""},
        {"the last of the inactive ones", entry(kit, "terminated_waiting_to_uninstall_on_reboot", "0.9") +
                                               entry(kit, "activated_enabled_later", "1.0"), 1, ""},
        {"only the other extension", entry(pro, "activated_enabled", "9"), 1, ""},
        {"empty list", "", 1, ""},
    };
    platform::setFixedPath("system_extensions_db", dir.file("db.plist"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file("db.plist"), "<plist><dict><key>extensions</key><array>" + c.entries +
                                            "</array></dict></plist>");
        char version[OBJCBRIDGE_VERSION_SIZE] = {};
        EXPECT_EQ(objcbridge_getTBDriverKitVersion(version), c.rc);
        EXPECT_STREQ(version, c.version);
    }
    char version[OBJCBRIDGE_VERSION_SIZE] = {};
    writeFile(dir.file("db.plist"), "<plist><dict><key>extensions</key><array>" +
                                        entry(pro, "activated_enabled", "2.0") + "</array></dict></plist>");
    // The Pro call reads the same database and differs in the identifier it accepts.
    EXPECT_EQ(objcbridge_getTBDriverKitProVersion(version), 0u);
    EXPECT_STREQ(version, "2.0");
    fs::remove(dir.file("db.plist"));
    // A missing database gives the same result as one without the extension.
    EXPECT_EQ(objcbridge_getTBDriverKitVersion(version), 1u);
}

TEST_F(OsBridge, ProcessRunningFromInsideTheBundle) {
    const std::string exe = dir.path() + "/Quillon.app/Contents/MacOS/quillon";
    fs::create_directories(fs::path(exe).parent_path());
    // The process check goes by the path of the running program, so a real program is copied into
    // the bundle and started from there.
    fs::copy_file("/bin/sleep", exe);
    // The file is in place but nothing runs yet: a bundle on disk is not enough.
    EXPECT_EQ(objcbridge_checkProcessIsRunning((dir.path() + "/Quillon.app").c_str()), 0u);
    platform::ChildSpec spec;
    spec.program = exe;
    // Sleeps for 30 seconds, so the child would end by itself if the test stopped before the kill.
    spec.arguments = {"30"};
    std::string error;
    const auto pid = platform::startChild(spec, &error);
    ASSERT_TRUE(pid) << error;
    EXPECT_EQ(objcbridge_checkProcessIsRunning((dir.path() + "/Quillon.app").c_str()), 1u);
    ::kill(*pid, SIGKILL);
    // The signal is only sent by kill. Without this wait the next check could still see the child.
    testing_support::waitForExit(*pid);
    EXPECT_EQ(objcbridge_checkProcessIsRunning((dir.path() + "/Quillon.app").c_str()), 0u);
    // An empty name is found in every path, so it matches nothing.
    EXPECT_EQ(objcbridge_checkProcessIsRunning(""), 0u);
    EXPECT_EQ(objcbridge_checkProcessIsRunning(nullptr), 0u);
}

TEST_F(OsBridge, NetworkStatusFollowsTheDefaultRoute) {
    const std::string heading = "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n";
    // Destination and mask are both zero, which makes this the default route; flags 0003 mean that
    // it is up and uses a gateway.
    writeFile(dir.file("route"), heading + "eth0\t00000000\t0102A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n");
    // The IPv6 table stays empty throughout, so the IPv4 table alone decides the result.
    writeFile(dir.file("route6"), "");
    platform::setFixedPath("route_table", dir.file("route"));
    platform::setFixedPath("route_table6", dir.file("route6"));
    // 0 means that a default route exists, 1 that none was found.
    EXPECT_EQ(objcbridge_getNetworkStatus(), 0u);
    writeFile(dir.file("route"), heading);
    EXPECT_EQ(objcbridge_getNetworkStatus(), 1u);
    // A table that cannot be read counts as no network, just like one that holds nothing but its
    // heading.
    platform::setFixedPath("route_table", dir.file("missing"));
    EXPECT_EQ(objcbridge_getNetworkStatus(), 1u);
}

TEST_F(OsBridge, HostInformation) {
    HostInfo info;
    // Filled with a pattern instead of zeros, so that fields the call leaves alone can be
    // recognised afterwards.
    std::memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(getHostInfo(&info), 0u);
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_STREQ(info.hi_acHostName, names.nodename);
    EXPECT_EQ(std::string(info.hi_acSystem),
              std::string(names.sysname) + " " + names.release + " " + names.machine);
    ASSERT_GE(info.hi_u32InterfaceCount, 1u);
    // Has to hold before the loop, which uses the count as an index into a fixed-size array.
    ASSERT_LE(info.hi_u32InterfaceCount, HOST_INFO_MAX_INTERFACES);
    bool loopback = false;
    for (uint32_t i = 0; i < info.hi_u32InterfaceCount; ++i) {
        const HostInterfaceInfo& e = info.hi_aInterfaces[i];
        if (std::strcmp(e.hii_acIpAddress, "127.0.0.1") == 0) {
            loopback = true;
            EXPECT_STREQ(e.hii_acName, "lo");
            EXPECT_TRUE(e.hii_u16Flags & IFF_LOOPBACK);
        }
        // The pattern is still there, so the reserved bytes of a filled entry keep whatever the
        // caller had in them.
        EXPECT_EQ(e.hii_au8Reserved272[0], 0xAB);  // not written
    }
    // Makes sure that the checks inside the loop were reached at least once.
    EXPECT_TRUE(loopback);
}

}  // namespace
