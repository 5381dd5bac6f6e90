// The host service report with stand-in tools, zipped and opened again with
// the unzip tool, and the three openers.
#include "appliance/access/tests/registry_fixture.h"

#include "fernlink/fernlink_curl.h"
#include "fernlink/ilog.h"
#include "platform/fixed_paths.h"
#include "platform/process/child_process.h"
#include "platform/time/clock.h"
#include "testing/fifo_capture.h"
#include "testing/file_text.h"
#include "testing/joined_thread.h"

#include <atomic>
#include <filesystem>
#include <thread>
#include <set>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::readFile;
using testing_support::writeFile;

constexpr const char* kPassword = "report-pw";

class ServiceReportTest : public registry_test::RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        tools_ = root_ / "tools";
        platform::setFixedPath("applications", (root_ / "Applications").string());
        tool("journalctl", "echo 'Jan 01 host kernel: journal line'");
        tool("ioreg", "echo '+-o Root  <class IORegistryEntry>'");
        tool("system_profiler", "echo '<plist version=\"1.0\"><array/></plist>'");
        utility("CORVANE Utility Pro.app/Contents/Resources/corvaneutil", 3);
        client = std::make_unique<Fernlink_Curl>(group_, (root_ / "Fernlink.log").string());
        setPassword(kPassword);
    }
    void TearDown() override {
        defaultSetting();
        RegistryTest::TearDown();
    }

    // A stand-in for the tool of fixed path KEY that runs BODY.
    void tool(const std::string& key, const std::string& body) {
        const fs::path path = tools_ / key;
        script(path, body);
        platform::setFixedPath(key, path.string());
    }
    static void script(const fs::path& path, const std::string& body) {
        writeFile(path, "#!/bin/sh\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all);
    }
    // The maker's utility at RELATIVE below the applications folder: it
    // counts ADAPTERS and notes every run's arguments, "|" after each.
    void utility(const std::string& relative, int adapters) {
        script(root_ / "Applications" / relative,
               "for a in \"$@\"; do printf '%s|' \"$a\"; done >> '" + runsPath() + "'\necho >> '" + runsPath() +
                   "'\n"
                   "if [ \"$7\" = spath ]; then echo 'Veltrix HBA list'; echo 'Totally " +
                   std::to_string(adapters) + " HBA(s) found'; exit 0; fi\n"
                   "echo \"SMART data of adapter $4\"");
    }
    std::string runsPath() const { return (root_ / "utility-runs.txt").string(); }
    std::string reportPath() const { return group_ + "utility/system_report"; }

    // The archive's files as the unzip tool takes them out with PASSWORD.
    std::map<std::string, std::string> unzipped(const fs::path& archive, const std::string& password) {
        const fs::path out = root_ / "unzipped";
        fs::remove_all(out);
        platform::ChildSpec spec;
        spec.program = platform::fixedPath("unzip");
        spec.arguments = {"-q", "-P", password, archive.string(), "-d", out.string()};
        const platform::ChildResult run = platform::runChild(spec);
        EXPECT_TRUE(run.succeeded()) << run.describe() << run.standardError;
        std::map<std::string, std::string> files;
        std::error_code ec;
        for (const auto& item : fs::directory_iterator(out, ec)) files[item.path().filename()] = readFile(item.path());
        return files;
    }

    fs::path tools_;
    std::unique_ptr<Fernlink_Curl> client;
};

TEST_F(ServiceReportTest, ThreeAdaptersMakeThreeFilesInAnArchiveUnzipOpens) {
    // What an earlier report left: an adapter that is gone, a folder someone put there.
    writeFile(reportPath() + "/smart-hba-4.txt", "old adapter");
    fs::create_directories(reportPath() + "/kept");
    const fs::path archive = root_ / "report.zip";
    writeFile(archive, "an older archive");

    const json reply = client->archiveServiceReport(archive.string());
    const std::string listing = reply.value("retStr", "");
    for (const char* name : {"smart-hba-1.txt", "smart-hba-2.txt", "smart-hba-3.txt", "system.log", "ioreg.txt",
                             "profiler.spx"})
        EXPECT_NE(listing.find(std::string("  adding: ") + name), std::string::npos) << name << " in " << listing;

    const auto files = unzipped(archive, kPassword);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(files.count("smart-hba-" + std::to_string(n) + ".txt") ? files.at("smart-hba-" + std::to_string(n) + ".txt") : "",
                  "SMART data of adapter " + std::to_string(n) + "\n");
    EXPECT_FALSE(files.count("smart-hba-4.txt"));
    EXPECT_EQ(files.count("system.log") ? files.at("system.log") : "", "Jan 01 host kernel: journal line\n");
    EXPECT_EQ(files.count("ioreg.txt") ? files.at("ioreg.txt") : "", "+-o Root  <class IORegistryEntry>\n");
    EXPECT_TRUE(files.count("profiler.spx"));
    EXPECT_TRUE(fs::is_directory(reportPath() + "/kept"));

    // The count run, then one run per adapter with its nine arguments, the seventh empty.
    EXPECT_EQ(readFile(runsPath()),
              "-T|hba|-P|1|-S|-C|spath|\n"
              "-T|hba|-P|1|-S|-C||smart|-v|\n"
              "-T|hba|-P|2|-S|-C||smart|-v|\n"
              "-T|hba|-P|3|-S|-C||smart|-v|\n");

    // Without the password the archive does not open.
    platform::ChildSpec wrong;
    wrong.program = platform::fixedPath("unzip");
    wrong.arguments = {"-q", "-P", "not-it", archive.string(), "-d", (root_ / "wrong").string()};
    EXPECT_FALSE(platform::runChild(wrong).succeeded());
}

TEST_F(ServiceReportTest, AHangingToolIsEndedAndTheReportGoesOn) {
    testing_support::FifoCapture started(root_ / "started");
    tool("system_profiler", "echo '<plist'; echo started > '" + started.path().string() + "'; exec sleep 600");
    platform::ManualClock clock;
    client->setClock(clock);
    std::atomic<bool> finished{false};
    // Joining moves the clock on until the report has ended: the profile, its
    // last step, runs past its time limit whenever it took its start time.
    testing_support::JoinedThread report(
        [&] {
            client->saveSystemReport();
            finished = true;
        },
        [&] {
            while (!finished) {
                clock.advance(std::chrono::hours(1));
                std::this_thread::yield();
            }
        });
    EXPECT_TRUE(started.next(std::chrono::minutes(2)).has_value()) << "the profiler did not start";
    report.join();
    EXPECT_FALSE(fs::exists(reportPath() + "/profiler.spx")) << "a tool that was ended leaves its file out";
    for (const char* name : {"system.log", "ioreg.txt", "smart-hba-3.txt"})
        EXPECT_TRUE(fs::exists(reportPath() + "/" + name)) << name;
}

TEST_F(ServiceReportTest, MissingToolsAndUndecodableOutputLeaveTheirFilesOut) {
    platform::setFixedPath("journalctl", (tools_ / "missing").string());
    tool("ioreg", "printf 'caf\\303\\251\\n'");               // not ASCII
    tool("system_profiler", "printf '\\377\\376 plist\\n'");  // not UTF-8
    client->saveSystemReport();
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(reportPath())) names.insert(item.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"smart-hba-1.txt", "smart-hba-2.txt", "smart-hba-3.txt"}));
}

TEST_F(ServiceReportTest, EmptyArchivePathStillCollects) {
    EXPECT_EQ(client->archiveServiceReport(""), json({{"retStr", ""}}));
    EXPECT_TRUE(fs::exists(reportPath() + "/smart-hba-2.txt"));
    EXPECT_FALSE(fs::exists(group_ + "ServiceReport"));
}

TEST_F(ServiceReportTest, AFolderAtTheArchivePathIsNeverRemoved) {
    const fs::path folder = root_ / "Documents";
    writeFile(folder / "thesis.txt", "years of work");
    const std::string out = client->archiveServiceReport(folder.string())["retStr"];
    EXPECT_EQ(out.rfind("zip error", 0), 0u) << out;
    EXPECT_EQ(readFile(folder / "thesis.txt"), "years of work");
}

TEST_F(ServiceReportTest, WithoutAUtilityFolderThereIsNoReport) {
    fs::remove_all(group_ + "utility");
    EXPECT_EQ(client->getSystemReportPath(), "");
    client->saveSystemReport();
    EXPECT_FALSE(fs::exists(runsPath()));
    Fernlink_Curl plain;  // no group folder at all: nothing relative to the working folder
    EXPECT_EQ(plain.getSystemReportPath(), "");
}

TEST(ServiceReportCount, AdapterCountBetweenItsWords) {
    const std::vector<std::pair<std::string, long long>> cases = {
        {"Totally 2 HBA(s)", 2},
        {"header\nTotally   12 HBA(s) found\n", 12},
        {"Totally -1 HBA(s)", -1},
        {"Totally x3 HBA(s)", 0},
        {"Totally 3", 0},
        {" HBA(s) before Totally 3", 0},
        {"3 HBA(s)", 0},
        {"", 0},
    };
    for (const auto& [output, count] : cases) EXPECT_EQ(Fernlink_Curl::getVeltrixCount(output), count) << output;
}

TEST_F(ServiceReportTest, UtilityPathFollowsTheEditionInTheGroupPath) {
    const std::string apps = (root_ / "Applications").string();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/x/group.tessaly.OSTREL/", apps + "/TESSALY Utility Pro.app/Contents/Resources/tessalyutil"},
        {"/x/Ostrel/", apps + "/OSTREL Utility Pro.app/Contents/Resources/ostrelutilpro"},
        {"/x/other/", apps + "/CORVANE Utility Pro.app/Contents/Resources/corvaneutil"},
    };
    for (const auto& [group, path] : cases) {
        Fernlink_Curl edition(group, (root_ / "Fernlink.log").string());
        EXPECT_EQ(edition.getCliPath(), path) << group;
    }
}

TEST_F(ServiceReportTest, OpenersOpenOnlyWebAddressesAndFolders) {
    testing_support::FifoCapture opened(root_ / "opened");
    tool("xdg_open", "{ echo $#; for a in \"$@\"; do echo \"$a\"; done; } > '" + opened.path().string() + "'");
    json entry = client->subsysSetting().setDefaultSubsysData("2000001378AC0001");
    entry["ip"] = "192.0.2.7";
    client->subsysSetting().setSubsysData(entry);

    // None of these opens anything...
    client->openBrowser({{"url", "file:///etc/passwd"}});
    client->openBrowser({{"url", "https://host/a b"}});
    client->openBrowser({{"url", "-a https://host/"}});
    client->openBrowser(json::object());
    client->openArdeno({{"wwn", "2000001378ACFFFF"}});
    client->showinFinder((root_ / "tools/journalctl").string());  // a file, not a folder
    client->showinFinder("tools");                                 // not an absolute path
    // ...so the first opening is this one, its address one argument.
    client->openBrowser({{"url", "https://host/page?x=1&y=2"}});
    EXPECT_EQ(opened.next().value_or(""), "1\nhttps://host/page?x=1&y=2\n");
    client->openArdeno({{"wwn", "2000001378AC0001"}});
    EXPECT_EQ(opened.next().value_or(""), "1\nhttps://192.0.2.7\n");
    client->showinFinder(root_.string());
    EXPECT_EQ(opened.next().value_or(""), "1\n" + root_.string() + "\n");
}

}  // namespace
