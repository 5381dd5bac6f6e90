#include "apps/bgpmain/bgp_main.h"

#include "apps/bgpmain/app_delegate.h"
#include "apps/bgpmain/ipc_server.h"

#include "apps/bgpmain/tests/job_host_layout.h"
#include "platform/fixed_paths.h"
#include "platform/procfs/process_table.h"
#include "platform/system_log.h"
#include "testing/process_wait.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bgpmain_test::readFile;
using bgpmain_test::writeFile;
using nlohmann::json;

// The children of this process that have not ended (zombies left out),
// from a scan of /proc, which, unlike a thread's "children" list, never
// skips a process because another one ended during the scan.
std::vector<pid_t> runningChildren() {
    std::vector<pid_t> found;
    for (pid_t pid : platform::processIds().value_or(std::vector<pid_t>{})) {
        auto status = platform::processStatus(pid);
        if (status && status->parent == ::getpid() && !status->ended()) found.push_back(pid);
    }
    return found;
}

// Waits until every child of this process has ended. The tools are started
// and not waited for (a thread of the runner reaps them), so this watches
// each one through a process descriptor, without a time-out.
void waitForTools() {
    for (std::vector<pid_t> running = runningChildren(); !running.empty(); running = runningChildren()) {
        for (pid_t pid : running) testing_support::waitForExit(pid);
    }
}

// The job host's folders, with recording scripts as the two tools.
class JobHost : public ::testing::Test {
protected:
    void SetUp() override {
        app = layout.app;
        group = layout.group;
        jobFile = layout.jobFile;
        record = app / "record";
        platform::setFixedPath("applications", (app / "Applications").string());
    }
    void TearDown() override { waitForTools(); }

    // A script at PATH that records its three arguments, one line a run.
    void recordingTool(const fs::path& path) {
        writeFile(path, "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$0\" \"$1\" \"$2\" >> '" + record.string() + "'\n");
        fs::permissions(path, fs::perms::owner_all);
    }
    // Tools below AppPath, the way an installed utility names them.
    fs::path appPathTools() {
        writeFile(fs::path(group) / "utility/config/setting.json",
                  json{{"AppPath", (app / "Utility.app").string()}}.dump());
        recordingTool(app / "Utility.app/Contents/Resources/FormatDisk");
        recordingTool(app / "Utility.app/Contents/Resources/PkgUpdater_mac");
        return app / "Utility.app/Contents/Resources";
    }

    // Runs one poll and gives the tool runs it caused, sorted.
    std::vector<std::string> poll(BGPMain& host) {
        host.checkBGP();
        waitForTools();
        std::vector<std::string> lines;
        std::stringstream all(readFile(record));
        for (std::string line; std::getline(all, line);) lines.push_back(line);
        std::vector<std::string> fresh(lines.begin() + std::min(seenRuns, lines.size()), lines.end());
        seenRuns = lines.size();
        std::sort(fresh.begin(), fresh.end());
        return fresh;
    }

    bgpmain_test::JobHostLayout layout;
    fs::path app, jobFile, record;
    std::string group;
    std::size_t seenRuns = 0;
};

std::string job(const std::string& logId, const std::string& jobId, const std::string& state) {
    return json{{"log_id", logId}, {"job_id", jobId}, {"state_id", state}, {"progress", 0}}.dump();
}

TEST_F(JobHost, StartUpSetsPathsEmptiesTheJobFileAndDeletesOldLogs) {
    const fs::path tools = appPathTools();
    writeFile(jobFile, "[" + job("1", "FormatDisk", "WAIT") + "]");
    const fs::path logs = fs::path(group) / "utility/logs";
    for (const char* name : {"corvaneutil_bgpmain(0).txt", "corvaneutil_bgpmain(255).txt", "corvaneutil_bgpmain(256).txt",
                             "other.txt"})
        writeFile(logs / name, "old");
    writeFile(logs / "corvaneutil_bgpmain.txt", "old run");

    BGPMain host;
    EXPECT_EQ(&BGPMain::sharedInstance(), &host);
    EXPECT_EQ(host.GroupContainerPath(), group);
    EXPECT_EQ(host.BGPPath(), group + "utility/command/BGPLog.json");
    EXPECT_EQ(host.OnlineUpdatePath(), group + "tmp/OnlineUpdate");
    EXPECT_EQ(host.FormatToolPath(), (tools / "FormatDisk").string());
    EXPECT_EQ(host.PkgUpdaterPath(), (tools / "PkgUpdater_mac").string());
    EXPECT_FALSE(host.previousBGPArray());
    EXPECT_FALSE(host.bStop());

    EXPECT_TRUE(fs::exists(jobFile));
    EXPECT_EQ(fs::file_size(jobFile), 0u);
    EXPECT_FALSE(fs::exists(logs / "corvaneutil_bgpmain(0).txt"));
    EXPECT_FALSE(fs::exists(logs / "corvaneutil_bgpmain(255).txt"));
    EXPECT_TRUE(fs::exists(logs / "corvaneutil_bgpmain(256).txt"));
    EXPECT_TRUE(fs::exists(logs / "other.txt"));
    // The log of this run starts afresh.
    EXPECT_EQ(readFile(logs / "corvaneutil_bgpmain.txt").find("old run"), std::string::npos);
    EXPECT_NE(readFile(logs / "corvaneutil_bgpmain.txt").find("[setPath][debug] _PkgUpdaterPath = "), std::string::npos);
}

TEST_F(JobHost, EachNewWaitingJobStartsOnceWithItsArguments) {
    const fs::path tools = appPathTools();
    const std::string format = (tools / "FormatDisk").string(), pkg = (tools / "PkgUpdater_mac").string();
    auto ran = [&](const std::string& tool, const std::string& logId) { return tool + "|" + logId + "|" + group; };
    const std::string j17 = job("17", "FormatDisk", "WAIT"), j18 = job("18", "updateFW", "WAIT");
    struct Step {
        const char* what;
        std::optional<std::string> file;  // nothing: the file is gone
        std::vector<std::string> runs;
    };
    const std::vector<Step> steps = {
        {"the emptied file is the baseline", "", {}},
        {"a new waiting job starts", "[" + j17 + "]", {ran(format, "17")}},
        {"a job that stays waiting starts once", "[" + j17 + "]", {}},
        {"a half-written file keeps the baseline", "[" + j17 + ",{\"log_id\":\"18\",\"job_", {}},
        {"only the job that is really new starts", "[" + j17 + "," + j18 + "]", {ran(pkg, "18")}},
        {"a missing file keeps the baseline", std::nullopt, {}},
        {"after the file is back nothing starts twice", "[" + j17 + "," + j18 + "]", {}},
        {"an object in place of a list keeps the baseline", R"({"log_id":"17"})", {}},
        {"a job in another state does not start", "[" + j17 + "," + j18 + "," + job("19", "updateSW", "DONE") + "]", {}},
        {"nor when it turns waiting later", "[" + j17 + "," + j18 + "," + job("19", "updateSW", "WAIT") + "]", {}},
        {"a removed job", "[" + j18 + "]", {}},
        {"counts as new when written again", "[" + j17 + "," + j18 + "]", {ran(format, "17")}},
        {"every package job kind, in one poll",
         "[" + j17 + "," + j18 + "," + job("p1", "PkgUpdater", "WAIT") + "," + job("p2", "getOnlineUpdateData", "WAIT") +
             "," + job("p3", "downloadOnlineUpdateFile", "WAIT") + "," + job("p4", "updateSW", "WAIT") + "]",
         {ran(pkg, "p1"), ran(pkg, "p2"), ran(pkg, "p3"), ran(pkg, "p4")}},
        {"malformed entries are skipped, the others start",
         "[5,{\"log_id\":20,\"job_id\":\"FormatDisk\",\"state_id\":\"WAIT\"}," + json{{"log_id", "21"}, {"job_id", "FormatDisk"}}.dump() +
             "," + json{{"log_id", "22"}, {"job_id", "FormatDisk"}, {"state_id", 1}}.dump() + "," +
             job("23", "Other", "WAIT") + "," + job("24", "formatdisk", "WAIT") + "," + job("25", "FormatDisk", "WAIT") + "]",
         {ran(format, "25")}},
        {"an entry written twice into one list starts once",
         "[" + job("25", "FormatDisk", "WAIT") + "," + job("26", "updateSW", "WAIT") + "," + job("26", "updateSW", "WAIT") + "]",
         {ran(pkg, "26")}},
        {"an entry without a log_id starts nothing",
         "[{\"job_id\":\"FormatDisk\",\"state_id\":\"WAIT\"}," + job("25", "FormatDisk", "WAIT") + "]", {}},
        {"an empty file is an empty list", "", {}},
        {"so the same jobs are new again", "[" + job("25", "FormatDisk", "WAIT") + "]", {ran(format, "25")}},
    };
    BGPMain host;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.file)
            writeFile(jobFile, *step.file);
        else
            fs::remove(jobFile);
        std::vector<std::string> expected = step.runs;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(poll(host), expected);
    }
}

TEST_F(JobHost, JobsWrittenBeforeTheFirstPollAreTheBaseline) {
    appPathTools();
    BGPMain host;
    writeFile(jobFile, "[" + job("1", "FormatDisk", "WAIT") + "]");
    EXPECT_EQ(poll(host), std::vector<std::string>{});
    EXPECT_EQ(host.previousBGPArray(), json::parse("[" + job("1", "FormatDisk", "WAIT") + "]"));
    EXPECT_EQ(poll(host), std::vector<std::string>{});
}

// The log lines written since the last call, without their time stamp, file
// and line: "[function][level] message".
std::vector<std::string> newLogLines(const fs::path& log, std::size_t& seen) {
    std::vector<std::string> lines;
    const std::string all = readFile(log);
    static const std::regex stamp(R"(^\[\d\d:\d\d:\d\d\] \[bgp_main\.cpp\]\[\d+\](.*)$)");
    std::stringstream in(all.substr(std::min(seen, all.size())));
    seen = all.size();
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, stamp))
            lines.push_back(m[1].str());
        else if (!lines.empty())  // a message of several lines
            lines.back() += "\n" + line;
        else
            lines.push_back("unexpected line: " + line);
    }
    return lines;
}

TEST_F(JobHost, StoppedHostStartsNothingAndSaysSo) {
    appPathTools();
    const fs::path log = layout.log;
    BGPMain host;
    std::size_t seen = 0;
    newLogLines(log, seen);
    EXPECT_EQ(poll(host), std::vector<std::string>{});
    EXPECT_EQ(newLogLines(log, seen), (std::vector<std::string>{"[checkBGP][debug] checkBGP...",
                                                                 "[checkBGP][debug] currentJobArray = (\n)"}));
    host.stopBGPMain();
    writeFile(jobFile, "[" + job("1", "FormatDisk", "WAIT") + "]");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(poll(host), std::vector<std::string>{});
        EXPECT_EQ(newLogLines(log, seen),
                  (std::vector<std::string>{"[checkBGP][debug] checkBGP...", "[checkBGP][debug] BGPMain exit"}));
    }
    EXPECT_EQ(host.previousBGPArray(), json::array());
}

TEST_F(JobHost, LogsEachStartAndEachFailure) {
    const fs::path tools = appPathTools();
    fs::remove(tools / "FormatDisk");
    const fs::path log = layout.log;
    BGPMain host;
    poll(host);
    std::size_t seen = 0;
    newLogLines(log, seen);
    writeFile(jobFile, "[" + job("a", "FormatDisk", "WAIT") + ",7," + job("b", "updateSW", "WAIT") + "]");
    poll(host);
    const std::vector<std::string> lines = newLogLines(log, seen);
    const std::vector<std::string> expected = {
        "[checkBGP][debug] checkBGP...",
        "[checkBGP][debug] currentJobArray = ",  // the list itself follows
        "[execFormatDisk][debug] execFormatDisk, log_id = a",
        "[execFormatDisk][error] ",  // the platform's reason follows
        "[checkBGP][error] a job entry is not an object: 7",
        "[execPkgUpdater][debug] execPkgUpdater, log_id = b",
        "[execPkgUpdater][debug] pkgUpdatePath = " + (tools / "PkgUpdater_mac").string(),
        "[execPkgUpdater][debug] arguments = ",
    };
    ASSERT_GE(lines.size(), expected.size()) << ::testing::PrintToString(lines);
    std::size_t at = 0;
    for (const std::string& want : expected) {
        while (at < lines.size() && lines[at].rfind(want, 0) != 0) ++at;
        EXPECT_LT(at, lines.size()) << "missing in order: " << want << "\n" << ::testing::PrintToString(lines);
    }

    // What was read is logged before it is found to be no list.
    writeFile(jobFile, R"({"log_id":"c"})");
    poll(host);
    const std::vector<std::string> object = newLogLines(log, seen);
    ASSERT_EQ(object.size(), 3u) << ::testing::PrintToString(object);
    EXPECT_EQ(object[0], "[checkBGP][debug] checkBGP...");
    EXPECT_EQ(object[1].rfind("[checkBGP][debug] currentJobArray = {", 0), 0u) << object[1];
    EXPECT_EQ(object[2], "[checkBGP][error] the job file does not hold a list: {\"log_id\":\"c\"}");
}

TEST_F(JobHost, WithoutAppPathToolsComeFromTheFixedFolder) {
    const fs::path fixed = app / "Applications/CORVANE Utility Pro.app/Contents/Resources";
    recordingTool(fixed / "FormatDisk");
    recordingTool(fixed / "PkgUpdater_mac");
    const fs::path settings = fs::path(group) / "utility/config/setting.json";
    const std::vector<std::optional<std::string>> cases = {std::nullopt, "not json", R"({"other":1})", R"([1])"};
    int n = 0;
    for (const auto& content : cases) {
        SCOPED_TRACE(content.value_or("(no settings file)"));
        if (content)
            writeFile(settings, *content);
        else
            fs::remove(settings);
        seenRuns = 0;
        fs::remove(record);
        BGPMain host;
        EXPECT_FALSE(host.FormatToolPath());
        EXPECT_FALSE(host.PkgUpdaterPath());
        poll(host);
        const std::string a = std::to_string(++n), b = std::to_string(++n);
        writeFile(jobFile, "[" + job(a, "FormatDisk", "WAIT") + "," + job(b, "updateFW", "WAIT") + "]");
        std::vector<std::string> expected = {(fixed / "FormatDisk").string() + "|" + a + "|" + group,
                                             (fixed / "PkgUpdater_mac").string() + "|" + b + "|" + group};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(poll(host), expected);
    }
}

TEST_F(JobHost, AToolThatCannotStartDoesNotHoldUpTheOthers) {
    const fs::path tools = appPathTools();
    fs::remove(tools / "FormatDisk");
    BGPMain host;
    poll(host);
    writeFile(jobFile, "[" + job("a", "FormatDisk", "WAIT") + "," + job("b", "updateSW", "WAIT") + "]");
    EXPECT_EQ(poll(host), std::vector<std::string>{(tools / "PkgUpdater_mac").string() + "|b|" + group});
    // The failed job is not tried again.
    EXPECT_EQ(poll(host), std::vector<std::string>{});
}

TEST_F(JobHost, WithoutAGroupFolderNoJobRuns) {
    appPathTools();
    const std::string config = (app / "Contents/Resources/Config/setting.json").string();
    struct Case {
        const char* what;
        std::string bundle;
        std::optional<std::string> config;
    };
    const std::vector<Case> cases = {
        {"no settings", (app / "Contents/Library/x.app").string(), std::nullopt},
        {"settings not JSON", (app / "Contents/Library/x.app").string(), "{"},
        {"no app_group_name", (app / "Contents/Library/x.app").string(), R"({"app_group":"group.test"})"},
        {"app_group_name not a folder name", (app / "Contents/Library/x.app").string(), R"({"app_group_name":".."})"},
        {"bundle too near the root", "/bgp.app", R"({"app_group_name":"group.test"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::setenv("CORVANE_BUNDLE_ROOT", c.bundle.c_str(), 1);
        if (c.config)
            writeFile(config, *c.config);
        else
            fs::remove(config);
        writeFile(jobFile, "[" + job("1", "FormatDisk", "WAIT") + "]");
        BGPMain host;
        EXPECT_EQ(host.GroupContainerPath(), "");
        EXPECT_EQ(host.BGPPath(), "");
        EXPECT_EQ(readFile(jobFile), "[" + job("1", "FormatDisk", "WAIT") + "]");  // untouched
        EXPECT_EQ(poll(host), std::vector<std::string>{});
        EXPECT_EQ(poll(host), std::vector<std::string>{});
        EXPECT_FALSE(host.previousBGPArray());
    }
}

TEST_F(JobHost, ASecondHostLeavesTheJobFileAndTheLogAloneAndRunsNothing) {
    const fs::path tools = appPathTools();
    BGPMain first;
    ASSERT_FALSE(first.standingDown());
    EXPECT_EQ(poll(first), std::vector<std::string>{});  // the baseline: no job
    const std::string logBefore = readFile(layout.log);
    const std::string waiting = "[" + job("1", "FormatDisk", "WAIT") + "]";
    writeFile(jobFile, waiting);

    std::vector<std::string> told;
    platform::setSystemLogSink([&](int, const std::string& text) { told.push_back(text); });
    BGPMain second;
    platform::setSystemLogSink({});
    EXPECT_TRUE(second.standingDown());
    EXPECT_EQ(readFile(jobFile), waiting);  // not emptied
    EXPECT_EQ(readFile(layout.log), logBefore);  // neither deleted nor emptied
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("another job host (process " + std::to_string(::getpid()) + ") runs the jobs of " + group),
              std::string::npos)
        << told[0];
    bool scheduled = false;
    second.run([&](std::chrono::milliseconds, std::function<void()>) { scheduled = true; });
    EXPECT_FALSE(scheduled);

    // The waiting job starts once, from the first host.
    const std::string once = (tools / "FormatDisk").string() + "|1|" + group;
    EXPECT_EQ(poll(second), std::vector<std::string>{});
    EXPECT_EQ(poll(first), std::vector<std::string>{once});
    EXPECT_EQ(poll(second), std::vector<std::string>{});
}

TEST_F(JobHost, AHostToldToStandDownDoesNothing) {
    appPathTools();
    const std::string waiting = "[" + job("1", "FormatDisk", "WAIT") + "]";
    writeFile(jobFile, waiting);
    writeFile(layout.log, "the other host's log\n");
    BGPMain host("the lock port is served by process 1 of this user");
    EXPECT_TRUE(host.standingDown());
    EXPECT_EQ(poll(host), std::vector<std::string>{});
    EXPECT_EQ(poll(host), std::vector<std::string>{});
    EXPECT_EQ(readFile(jobFile), waiting);
    EXPECT_EQ(readFile(layout.log), "the other host's log\n");
}

TEST_F(JobHost, AHostWhoseLockPortThisUserServesRunsNoJob) {
    appPathTools();
    ::setenv("CORVANE_LOCK_PORT_ID", ("corvane.test." + std::to_string(::getpid()) + ".delegate").c_str(), 1);
    IPCServer other;  // another job host's lock service
    other.registerIPCMessagePort();
    ASSERT_TRUE(other.isServing());
    const std::string waiting = "[" + job("1", "FormatDisk", "WAIT") + "]";
    writeFile(jobFile, waiting);
    AppDelegate delegate;
    bool scheduled = false;
    delegate.applicationDidFinishLaunching([&](std::chrono::milliseconds, std::function<void()>) { scheduled = true; });
    EXPECT_FALSE(delegate.ipcServer()->isServing());
    EXPECT_TRUE(delegate.bgpMain()->standingDown());
    EXPECT_FALSE(scheduled);
    EXPECT_EQ(readFile(jobFile), waiting);
    ::unsetenv("CORVANE_LOCK_PORT_ID");
}

TEST_F(JobHost, HostileJobFilesAreRefusedAsUnreadable) {
    appPathTools();
    std::optional<BGPMain> host(std::in_place);
    EXPECT_EQ(poll(*host), std::vector<std::string>{});
    const fs::path elsewhere = app / "elsewhere.json";
    writeFile(elsewhere, "[" + job("9", "FormatDisk", "WAIT") + "]");
    struct Case {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"nested 100 000 levels deep", [&] { writeFile(jobFile, std::string(100000, '[') + std::string(100000, ']')); }},
        {"a symbolic link", [&] {
             fs::remove(jobFile);
             fs::create_symlink(elsewhere, jobFile);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        std::string error;
        EXPECT_FALSE(host->readJSONFile(&error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(poll(*host), std::vector<std::string>{});
        EXPECT_EQ(host->previousBGPArray(), json::array());  // the last list is kept
    }
    // The next host's start empties no file through the link either.
    fs::remove(layout.log);
    fs::create_symlink(elsewhere, layout.log);
    host.reset();
    host.emplace();
    EXPECT_EQ(readFile(elsewhere), "[" + job("9", "FormatDisk", "WAIT") + "]");
    EXPECT_TRUE(fs::is_symlink(jobFile));
}

TEST_F(JobHost, ItsLogIsTheOwnersAlone) {
    ::umask(022);
    BGPMain host;
    struct stat st {};
    ASSERT_EQ(::stat(layout.log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(JobHost, RunPollsEveryThreeSecondsFromTheLoop) {
    appPathTools();
    BGPMain host;
    std::vector<std::chrono::milliseconds> intervals;
    std::function<void()> tick;
    host.run([&](std::chrono::milliseconds every, std::function<void()> what) {
        intervals.push_back(every);
        tick = std::move(what);
    });
    ASSERT_EQ(intervals, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(3000)});
    EXPECT_FALSE(host.previousBGPArray());  // no poll at once
    tick();
    EXPECT_EQ(host.previousBGPArray(), json::array());
}

}  // namespace
