// Daemon management: swmgt.xml read, brought up to date and changed; a
// stand-in daemon (a real program) started, stopped and reported through the
// table and the status file.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/fixed_paths.h"
#include "platform/procfs/process_table.h"
#include "storage/services/swmgt/swmgt_file.h"
#include "storage/transport/transport_clock.h"
#include "testing/file_text.h"
#include "testing/process_wait.h"
#include "testing/temp_dir.h"
#include "tidecore/swmgt.h"
#include "tidecore/user_mgt.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::writeFile;

// CORVANE_BINARY_DIR has to be a macro for a string literal, as the path is put together by
// literal concatenation at compile time.
const std::string kStandIn = CORVANE_BINARY_DIR "/testing/programs/corvane_standin_daemon";

// The values go into the XML as they are, with no escaping, so callers pass text that is already
// valid there. A ">" in a parameter is legal XML text, while a trailing "&" is written as the word
// "amp".
std::string daemonXml(const std::string& name, const std::string& cmdPath, const std::string& cmd,
                      const std::string& param, const char* startup = "auto") {
    return "<daemon><daemonName>" + name + "</daemonName><startupType>" + startup +
           "</startupType><internal>true</internal><heartbeat>polling</heartbeat><cmdPath>" + cmdPath +
           "</cmdPath><daemonCmd>" + cmd + "</daemonCmd><daemonParam>" + param + "</daemonParam></daemon>";
}

// The interval and port values are fixed at 15, 30 and 8090 because the first test reads the same
// numbers back from the table. DAEMONS is one or more results of daemonXml joined together.
std::string swmgtXml(const std::string& version, const std::string& daemons) {
    return "<?xml version=\"1.0\"?>\n<swmgt><global><version>" + version +
           "</version><pollingInterval>15</pollingInterval><heartbeatInterval>30</heartbeatInterval>"
           "<sockPort>8090</sockPort></global><daemons>" +
           daemons + "</daemons></swmgt>\n";
}

// Moves everything the daemon calls read or write into a temporary folder and lets them wait on a
// manual clock. The environment variable, the fixed paths and the transport clock belong to the
// whole process, so TearDown has to take back what SetUp sets.
class Swmgt : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("CORVANE_GROUP_CONTAINERS", dir.path().c_str(), 1);
        // This is where readSwmgt looks for swmgt.xml when it is given a null path, so the folder
        // chain has to exist before a test writes the file.
        conf = dir.path() + "/K4PD7XWQ2N.Quillon/Library/Application Support/apache2/conf/";
        fs::create_directories(conf);
        platform::setFixedPath("oem_code", dir.file("oemcode"));
        platform::setFixedPath("swmgt_pid", dir.file("swmgt.pid"));
        platform::setFixedPath("process_lock", dir.file("ps"));
        // The status file has to exist beforehand: once it is removed, a stop returns 0x103, as
        // the last test shows.
        writeFile(dir.file("swmgt.pid"), "");
        // Pauses between start attempts are counted by this clock instead of being waited out, so
        // a test can check them through slept().
        tidecore::setTransportClock(&clock);
        std::memset(table.get(), 0, sizeof(DaemonTable));
    }
    void TearDown() override {
        // The clock is a member of the fixture and dies with it, so the global pointer to it must
        // be withdrawn first.
        tidecore::setTransportClock(nullptr);
        ::unsetenv("CORVANE_GROUP_CONTAINERS");
        // These are the keys set in SetUp; a key added there has to be added here as well, since
        // the setting outlives the fixture.
        for (const char* key : {"oem_code", "swmgt_pid", "process_lock"}) platform::setFixedPath(key, "");
    }
    std::string file() { return conf + "swmgt.xml"; }
    // Returns a pointer into the table, or nullptr if no daemon has that name. The next read
    // refills the same table, so look the entry up again after each read.
    const DaemonEntry* entry(const char* name) {
        for (int i = 0; i < table->dt_u8DaemonCount; ++i)
            if (std::strcmp(table->dt_aDaemons[i].de_acDaemonName, name) == 0) return &table->dt_aDaemons[i];
        return nullptr;
    }
    // The stand-in daemon as the program CMD of the bundle "CMD.app" in the
    // test folder; CMD is named after the folder, so no other process on the
    // machine has it in its path.
    std::string installStandIn() {
        // With a test folder /tmp/abc the command is "sd-abc" and the returned folder is
        // /tmp/abc/sd-abc.app/Contents/MacOS/. The closing slash matters because path and command
        // are simply joined. The member cmd stays empty until this has run.
        cmd = "sd-" + fs::path(dir.path()).filename().string();
        const std::string folder = dir.path() + "/" + cmd + ".app/Contents/MacOS/";
        fs::create_directories(folder);
        fs::copy_file(kStandIn, folder + cmd);
        return folder;
    }

    testing_support::TempDir dir;
    platform::ManualClock clock;
    std::string conf;
    std::string cmd;
    std::unique_ptr<DaemonTable> table = std::make_unique<DaemonTable>();
};

TEST_F(Swmgt, OlderFileIsBroughtUpToDateOnDisk) {
    // The "(null)" parameter, the version 1.0, the missing Bonjour and Netsend entries and the
    // Webserver's own path and parameter are each something the read is expected to change.
    writeFile(file(), swmgtXml("1.0", daemonXml("i2", "/kelpshore/sw/bin/", "i2server", "(null)") +
                                          daemonXml("Webserver", "/opt/", "thttpd", "-x")));
    ASSERT_EQ(readSwmgt(nullptr, table.get()), 0u);
    EXPECT_STREQ(table->dt_acVersion, "1.1");
    EXPECT_EQ(table->dt_u8PollingInterval, 15);
    EXPECT_EQ(table->dt_u8HeartbeatInterval, 30);
    EXPECT_EQ(table->dt_u32SockPort, 8090u);
    // Two daemons come from the file and two are added by the read.
    ASSERT_EQ(table->dt_u8DaemonCount, 4);
    // Bonjour right after i2, Netsend at the end.
    EXPECT_STREQ(table->dt_aDaemons[0].de_acDaemonParam, "");
    EXPECT_STREQ(table->dt_aDaemons[1].de_acDaemonName, "Bonjour");
    EXPECT_STREQ(table->dt_aDaemons[1].de_acDaemonCmd, "avahi-daemon");
    // The Webserver does not keep what the file said: "/opt/" and "-x" are both replaced.
    EXPECT_STREQ(table->dt_aDaemons[2].de_acCmdPath, "/kelpshore/sw/bin/");
    EXPECT_STREQ(table->dt_aDaemons[2].de_acDaemonParam, "&");
    const DaemonEntry& netsend = table->dt_aDaemons[3];
    EXPECT_STREQ(netsend.de_acDaemonName, "Netsend");
    EXPECT_EQ(netsend.de_u8StartupType, SWMGT_STARTUP_MANUAL);
    EXPECT_EQ(netsend.de_u8Internal, 2);
    EXPECT_EQ(netsend.de_u8Heartbeat, 1);
    // The changes must reach the disk as well as the table, otherwise each later read would have
    // to make them again.
    const std::string saved = readFile(file());
    EXPECT_NE(saved.find("<version>1.1</version>"), std::string::npos);
    EXPECT_NE(saved.find("<daemonCmd>netsendd</daemonCmd>"), std::string::npos);
    // Read again, nothing more is added.
    ASSERT_EQ(readSwmgt(nullptr, table.get()), 0u);
    EXPECT_EQ(table->dt_u8DaemonCount, 4);
    EXPECT_EQ(readFile(file()), saved);
}

TEST_F(Swmgt, OemCodeComesOnlyFromATrustedFile) {
    const std::string daemons = daemonXml("i2", "/a/", "i2server", "") + daemonXml("Bonjour", "/usr/bin/", "avahi", "") +
                                daemonXml("Webserver", "/opt/", "thttpd", "-x");
    // Both files are written anew in each round, because a read may save its changes to swmgt.xml
    // and the second round must not start from the first one's result.
    for (unsigned mode : {0644u, 0666u}) {
        writeFile(file(), swmgtXml("1.1", daemons));
        writeFile(dir.file("oemcode"), "2270\n");
        // The mode is set explicitly after writing, so the process umask has no say in whether
        // others may write the file.
        fs::permissions(dir.file("oemcode"), static_cast<fs::perms>(mode));
        ASSERT_EQ(readSwmgt(file().c_str(), table.get()), 0u);
        const DaemonEntry* web = entry("Webserver");
        ASSERT_NE(web, nullptr);
        // With the code accepted, Bonjour is dropped and the Webserver gets its own path and
        // parameter. $SW_CONF_PATH stays unexpanded in the table.
        if (mode == 0644u) {
            EXPECT_EQ(entry("Bonjour"), nullptr);
            EXPECT_STREQ(web->de_acCmdPath, "/usr/bin/");
            EXPECT_STREQ(web->de_acDaemonParam, "-C $SW_CONF_PATH/thttpd.conf -D >/dev/null &");
        } else {  // a file anyone may write counts as no code
            EXPECT_NE(entry("Bonjour"), nullptr);
            EXPECT_STREQ(web->de_acCmdPath, "/kelpshore/sw/bin/");
        }
    }
}

// Covers both limits of the replacement: "amp" inside "camp.conf" or "ampere" is left alone, and
// only the first whole word is changed, so "-a amp amp" gives "-a & amp".
TEST_F(Swmgt, AmpIsReplacedOnlyAsAWholeWord) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"amp", "&"},           {"-D amp", "-D &"},           {"-c camp.conf amp", "-c camp.conf &"},
                 {"-f ampere", "-f ampere"}, {"-a amp amp", "-a & amp"}, {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(tidecore::services::ampAsAmpersand(c.in), c.out) << c.in;
}

TEST_F(Swmgt, StartupTypeAndFileErrors) {
    // Nothing has been written yet, so reading and changing both fail on the missing file.
    EXPECT_EQ(readSwmgt(nullptr, table.get()), 0x103u);
    EXPECT_EQ(swmgt_setDaemonStartupType("i2", 2), 0x103u);
    // The elements are never closed, so the file is found but cannot be parsed, which has a result
    // of its own.
    writeFile(file(), "<swmgt><global>");
    EXPECT_EQ(readSwmgt(nullptr, table.get()), 0x80000u);

    writeFile(file(), swmgtXml("1.1", daemonXml("i2", "/a/", "i2server", "") + daemonXml("Bonjour", "/b/", "av", "")));
    ASSERT_EQ(readSwmgt(nullptr, table.get()), 0u);
    // Taken after a successful read, so any update made by the read is already in it and a later
    // difference could only come from the refused change.
    const std::string before = readFile(file());
    EXPECT_EQ(swmgt_setDaemonStartupType("nobody", 2), 0x402u);
    EXPECT_EQ(readFile(file()), before);
    EXPECT_EQ(swmgt_setDaemonStartupType("i2", 2), 0u);
    ASSERT_EQ(readSwmgt(nullptr, table.get()), 0u);
    EXPECT_EQ(entry("i2")->de_u8StartupType, SWMGT_STARTUP_MANUAL);
    // Only the named daemon may change; its neighbour keeps the startup type it was written with.
    EXPECT_EQ(entry("Bonjour")->de_u8StartupType, SWMGT_STARTUP_AUTO);
}

TEST_F(Swmgt, DaemonStartedStoppedAndReported) {
    const std::string folder = installStandIn();
    ::setenv("STANDIN_DIR", dir.path().c_str(), 1);
    // installStandIn must have run by now, since it sets cmd. The final "amp" becomes "&", which
    // puts the program in the background so that the start call can return while it runs on.
    writeFile(file(), swmgtXml("1.1", daemonXml("Mail", "/a/", "maild", "") +
                                          daemonXml("Standin", folder, cmd, "-v $STANDIN_DIR/args.txt >/dev/null amp")));
    ASSERT_EQ(swmgt_getAllDaemonsInfo(table.get()), 0u);
    EXPECT_EQ(entry("Standin")->de_u8DaemonStatus, SWMGT_DAEMON_STOPPED);
    // A restart of a daemon that does not run does nothing.
    EXPECT_EQ(swmgt_startStopDaemon("Standin", SWMGT_ACTION_RESTART, 1), 0u);
    EXPECT_FALSE(fs::exists(dir.file("args.txt")));
    EXPECT_EQ(swmgt_startStopDaemon("nobody", SWMGT_ACTION_START, 1), 0x402u);

    ASSERT_EQ(swmgt_startStopDaemon("Standin", SWMGT_ACTION_START, 1), 0u);
    ::unsetenv("STANDIN_DIR");
    // The daemon runs on by itself: it may still be writing its arguments.
    const std::string expected = "-v " + dir.path() + "/args.txt\n";
    // At most 2000 rounds of 10 ms, about 20 seconds of real time. The manual clock is no help
    // here because the daemon is a separate process.
    for (int tries = 0; tries < 2000 && readFile(dir.file("args.txt")) != expected; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(readFile(dir.file("args.txt")), expected);
    // The status file has a line for each daemon in table order, including Mail, which was never
    // started: 1 stands for running and 2 for stopped.
    EXPECT_EQ(readFile(dir.file("swmgt.pid")), "Mail 2\nStandin 1\n");
    ASSERT_EQ(swmgt_getAllDaemonsInfo(table.get()), 0u);
    EXPECT_EQ(entry("Standin")->de_u8DaemonStatus, SWMGT_DAEMON_RUNNING);
    pid_t pid = 0;
    const auto processes = platform::runningProcesses();
    ASSERT_TRUE(processes);
    for (const auto& p : *processes)
        if (p.executable == folder + cmd) pid = p.pid;
    // Without a real pid the wait and the check after the stop would say nothing about the daemon.
    ASSERT_NE(pid, 0);

    ASSERT_EQ(swmgt_startStopDaemon("Standin", SWMGT_ACTION_STOP, 1), 0u);
    // The process may take a moment to end after the stop call returns, so it is given up to 20
    // seconds before the check.
    testing_support::waitForExit(pid, std::chrono::milliseconds(20000));
    EXPECT_TRUE(platform::processGone(pid));
    EXPECT_EQ(readFile(dir.file("swmgt.pid")), "Mail 2\nStandin 2\n");
    ASSERT_EQ(swmgt_getAllDaemonsInfo(table.get()), 0u);
    EXPECT_EQ(entry("Standin")->de_u8DaemonStatus, SWMGT_DAEMON_STOPPED);
}

TEST_F(Swmgt, EmailDaemonRestartGoesThroughTheTable) {
    writeFile(file(), swmgtXml("1.1", daemonXml("Mail", "/a/", "maild", "")));
    // The table has a Mail entry but none called Email, so the restart finds no daemon to act on.
    EXPECT_EQ(restartEmaild(), 0x402u);
    writeFile(file(), swmgtXml("1.1", daemonXml("Email", dir.path() + "/", "emaild-absent", dir.file("runs"))));
    EXPECT_EQ(restartEmaild(), 0u);  // it does not run: nothing is started
    EXPECT_FALSE(fs::exists(dir.file("runs")));
}

TEST_F(Swmgt, DaemonThatNeverComesUpIsTriedFiveTimes) {
    // The script adds a line to the file named by its first argument and ends at once. It never
    // shows up as a running daemon, but it leaves one line for each launch.
    writeFile(dir.file("never"), "#!/bin/sh\necho run >> \"$1\"\n");
    // The script is run directly by its path, so it needs the execute permission.
    fs::permissions(dir.file("never"), fs::perms::owner_all);
    writeFile(file(), swmgtXml("1.1", daemonXml("Never", dir.path() + "/", "never", dir.file("runs"))));
    EXPECT_EQ(swmgt_startStopDaemon("Never", SWMGT_ACTION_START, 1), 0x105u);
    EXPECT_EQ(readFile(dir.file("runs")), "run\nrun\nrun\nrun\nrun\n");
    // Five attempts add up to five seconds on the manual clock, so the test itself does not wait
    // for them.
    EXPECT_EQ(clock.slept(), std::chrono::seconds(5));
    // Without the status file a stop cannot record its state.
    fs::remove(dir.file("swmgt.pid"));
    EXPECT_EQ(swmgt_startStopDaemon("Never", SWMGT_ACTION_STOP, 1), 0x103u);
}

}  // namespace
