// Quillon signals and counts only its own servers. Decoys run beside the
// stack: unrelated programs named like each server, another installation's
// and another instance's servers, and another user's processes; the start-up
// sweep, the watchdog's look and the forced stop must leave every one alone,
// while the stop ends this instance's servers, also those that ignore SIGTERM.
#include "apps/quillon/app_delegate.h"
#include "apps/quillon/config_setting.h"
#include "apps/quillon/sw_manager.h"
#include "apps/quillon/tests/isolated_run.h"
#include "apps/quillon/tests/quillon_fixture.h"
#include "platform/procfs/listening_ports.h"
#include "platform/procfs/process_table.h"
#include "platform/process/child_process.h"
#include "testing/other_user.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace quillon_test {
namespace {

using namespace std::chrono_literals;

// Makes TEXT one word for the shell. A single quote closes the string, adds an escaped quote and
// opens it again, so it's becomes 'it'\''s'. Commands holding quoted paths are quoted a second
// time in detached, so this has to nest.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class OwnProcesses : public QuillonTest {
protected:
    // Runs COMMAND (bash, ending in an exec of the process meant) in the
    // background of a session whose leader is gone, as another user when
    // OTHER_USER; its pid once its first argument holds STARTED_AS.
    pid_t detached(const std::string& command, bool otherUser, const std::string& startedAs) {
        // setpriv switches user and group, drops the supplementary groups and then executes bash,
        // which keeps the pid.
        const std::string as = otherUser ? "/usr/bin/setpriv --reuid=" + std::to_string(testing_support::kOtherUser) +
                                               " --regid=" + std::to_string(testing_support::kOtherUser) +
                                               " --clear-groups "
                                         : "";
        platform::ChildSpec spec;
        spec.program = "/usr/bin/setsid";
        // The inner shell prints the background pid and exits, which leaves the process an orphan.
        // The redirects keep it from holding on to the output that the pid is read from.
        spec.arguments = {"/bin/bash", "-c", as + "/bin/bash -c " + quoted(command) + " </dev/null >/dev/null 2>&1 & echo $!"};
        auto run = platform::runChild(spec);
        EXPECT_TRUE(run.succeeded()) << command;
        const pid_t pid = std::atoi(run.standardOutput.c_str());
        // The pid stays the same through each exec, but the first argument changes only with the
        // last one. Waiting for it ensures that the process already looks as meant, and that a
        // trap set before that exec is in force.
        EXPECT_TRUE(waitUntil([&] {
            return platform::processExecutable(pid).value_or("").find(startedAs) != std::string::npos;
        })) << command;
        return pid;
    }
    bool alive(pid_t pid) {
        auto status = platform::processStatus(pid);
        // A process that has ended but can still be looked up counts as dead.
        return status && !status->ended();
    }
    bool waitUntil(const std::function<bool()>& done) {
        // The limit is 10 seconds of real time, whatever the fixture's clock says. The condition
        // is tested before the deadline, so one that already holds returns at once.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            clock.waitForChange(50ms);
        }
        return true;
    }
};

TEST_F(OwnProcesses, TheSweepTheWatchdogAndTheStopLeaveEveryDecoyAlone) {
    if (!fs::exists("/usr/sbin/nginx")) GTEST_SKIP() << "Debian's nginx is not installed";
    // On the host the test ends here, after the inner run. Everything below starts processes and
    // uses fixed ports and must run only inside.
    RUN_ISOLATED();
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv (util-linux) is needed to run another user's process";
    const std::string waitress = (resources / "quillon_waitress_server").string();
    const std::string websocket = (resources / SWManager::websocket_name()).string();
    const std::string nginx = (resources / "nginx/sbin/webserver_nginx").string();
    const fs::path decoys = root / "decoys";
    // Through these links the decoys carry a server's file name while running plain sleep from
    // outside the bundle.
    for (const char* name : {"webserver_nginx", "quillon_waitress_server"}) {
        fs::create_directories(decoys);
        fs::create_symlink("/bin/sleep", decoys / name);
    }
    // Another instance of this bundle: its nginx on a prefix of its own.
    const fs::path other = root / "other";
    fs::create_directories(other / "logs");
    writeFile(other / "nginx.conf",
              "daemon off;\nworker_processes 1;\nerror_log logs/error.log;\npid logs/nginx.pid;\nevents {}\n"
              "http { access_log off; server { listen 127.0.0.1:9412; return 200; } }\n");
    // A second installation whose path ends in this one's.
    const std::string elsewhere = "/Volumes/Backup" + waitress;

    // exec -a changes only the first argument, so such a decoy shows a server's name or path while
    // the program is /bin/sleep. startedAs is the text detached waits for, and pid is filled in
    // when the row is started.
    struct Decoy {
        const char* what;
        std::string command;
        bool otherUser;
        std::string startedAs;
        pid_t pid = 0;
    } rows[] = {
        {"an unrelated program named webserver_nginx", "exec " + quoted((decoys / "webserver_nginx").string()) + " 1000",
         false, "decoys/webserver_nginx"},
        {"an unrelated program named quillon_waitress_server",
         "exec " + quoted((decoys / "quillon_waitress_server").string()) + " 1000", false, "decoys/quillon_waitress"},
        {"a process whose first argument is the websocket server's name",
         "exec -a " + SWManager::websocket_name() + " /bin/sleep 1000", false, SWManager::websocket_name()},
        {"a process with webserver_nginx.conf among its arguments", "exec /bin/bash -c 'sleep 1000; :' webserver_nginx.conf",
         false, "/bin/bash"},
        {"a second installation's application server", "exec -a " + quoted(elsewhere) + " /bin/sleep 1000", false,
         "/Volumes/Backup"},
        {"another instance's nginx from this bundle",
         "exec " + quoted(nginx) + " -p " + quoted(other.string() + "/") + " -c nginx.conf", false, "nginx: master"},
        {"another user's process of this bundle's application server", "exec -a " + quoted(waitress) + " /bin/sleep 1000",
         true, waitress},
        {"another user's unrelated webserver_nginx", "exec " + quoted((decoys / "webserver_nginx").string()) + " 1000",
         true, "decoys/webserver_nginx"},
    };
    for (auto& row : rows) row.pid = detached(row.command, row.otherUser, row.startedAs);
    // The other instance must really be serving before the sweep, or its survival would prove
    // little.
    ASSERT_TRUE(waitUntil([] { return platform::isTcpPortListening(9412); }));
    auto expectDecoysAlive = [&](const char* after) {
        for (const auto& row : rows) EXPECT_TRUE(alive(row.pid)) << row.what << ", after " << after;
    };
    const std::string serverNames[] = {"quillon_waitress_server", "webserver_nginx", SWManager::websocket_name()};
    platform::ManualClock instant;  // the stop's waits pass at once
    AppDelegate delegate(platform::Application::shared(), instant, clock);

    SWManager sw(clock);
    sw.SyncNginxFolder();
    sw.SyncConfigFolder();
    sw.SyncSettingData();
    // This instance has started no server yet, so a process that disappears here was a decoy.
    sw.stopWebService();  // the start-up sweep
    EXPECT_TRUE(waitUntil([] { return zombiePids().empty(); }));
    expectDecoysAlive("the start-up sweep");
    // Decoys with these very names are running, so a match by name alone would answer true.
    for (const auto& name : serverNames) EXPECT_FALSE(delegate.isProcessRunning(name)) << name << " counts as running";

    ConfigSetting::setWebsocketport(-1);
    ASSERT_TRUE(sw.startWebService({"nginx", "waitress", "websocket"}));
    // The same question must now turn true, which shows that the earlier answer was not simply a
    // constant no.
    for (const auto& name : serverNames) EXPECT_TRUE(delegate.isProcessRunning(name)) << name;
    std::vector<pid_t> own;
    // The lookup may also return decoys that carry the same path, such as the other instance's
    // nginx. They are filtered out by pid, so OWN holds only what the stop has to end.
    for (const auto& program : {waitress, websocket, nginx})
        for (const auto& entry : sw.getProcessByProcesName(program))
            if (std::none_of(std::begin(rows), std::end(rows), [&](const Decoy& d) { return d.pid == entry["pid"]; }))
                own.push_back(entry["pid"].get<pid_t>());
    // And two of this instance's that ignore SIGTERM, one named as its nginx master.
    const std::string master = "nginx: master process " + nginx + " -p " + quillon::nginxPrefix(group) + " -c conf/nginx.conf";
    // A signal ignored by the shell stays ignored after exec, so these two sleeps survive SIGTERM
    // and need more than that to end.
    for (const auto& title : {waitress, master})
        own.push_back(detached("trap '' TERM; exec -a " + quoted(title) + " /bin/sleep 1000", false, title));

    // This is another object than the one that started the servers, and on the manual clock its
    // waits take no real time.
    SWManager(instant).stopWebService();
    EXPECT_TRUE(waitUntil([&] {
        return std::none_of(own.begin(), own.end(), [&](pid_t pid) { return alive(pid); });
    })) << "this instance's servers outlive the stop";
    // The listen port comes free only when nginx's workers are gone too, not just the master.
    EXPECT_TRUE(waitUntil([&] { return !platform::isTcpPortListening(9300); }));
    expectDecoysAlive("the stop");
    // A living master is not enough: an answer needs a worker as well, so this shows that the
    // other instance lost neither.
    EXPECT_EQ(httpGet(9412, "/").status, 200) << "the other instance's nginx serves on";
}

}  // namespace
}  // namespace quillon_test
