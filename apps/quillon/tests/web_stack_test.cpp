// The web stack for real: Debian's nginx and the stand-in servers, each test
// inside private network, pid and mount namespaces.
#include "apps/quillon/config_setting.h"
#include "apps/quillon/sw_manager.h"
#include "apps/quillon/tests/isolated_run.h"
#include "apps/quillon/tests/quillon_fixture.h"
#include "platform/logwriter/program_forms.h"
#include "platform/procfs/listening_ports.h"
#include "platform/procfs/process_table.h"
#include "platform/process/child_process.h"

#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>

namespace quillon_test {
namespace {

using nlohmann::json;

// Sends TEXT to the websocket server on PORT and closes; once the close
// handshake is done, the server has handled the text.
void sendWebsocketText(int port, const std::string& text) {
    namespace asio = boost::asio;
    asio::io_context io;
    asio::ip::tcp::resolver resolver(io);
    boost::beast::websocket::stream<asio::ip::tcp::socket> ws(io);
    asio::connect(ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
    ws.handshake("127.0.0.1", "/");
    ws.write(asio::buffer(text));
    ws.close(boost::beast::websocket::close_code::normal);
    boost::beast::flat_buffer rest;
    boost::system::error_code ec;
    // Reading from a closed stream ends in an error; this overload stores it in ec where the other
    // would throw.
    ws.read(rest, ec);  // until the server's close frame
}

class WebStack : public QuillonTest {
protected:
    void SetUp() override {
        // Skipping returns before the base SetUp, so no bundle is copied, and gtest doesn't run
        // the test body.
        if (!fs::exists("/usr/sbin/nginx")) GTEST_SKIP() << "Debian's nginx is not installed";
        QuillonTest::SetUp();
    }
    // Quillon's start-up sequence as far as the web stack goes.
    void startUp(SWManager& sw) {
        ConfigSetting::setWebsocketport(-1);
        sw.SyncNginxFolder();
        sw.SyncConfigFolder();
        sw.SyncSettingData();
        // Stopping first clears servers left from an earlier start, so startUp doesn't depend on
        // an idle machine.
        sw.stopWebService();
        EXPECT_TRUE(sw.startWebService({"nginx", "waitress", "websocket"}));
    }
    json gui() { return json::parse(readFile(group + "nginx/gui/setting.json")); }
    std::set<int> listening() { return platform::listeningTcpPorts().value_or(std::set<int>{}); }
    // The processes started from PROGRAM once they have settled: a new nginx
    // worker carries its master's command line for a moment after the fork,
    // until it takes its own title.
    json settledProcesses(SWManager& sw, const std::string& program) {
        json found = sw.getProcessByProcesName(program);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // While a new worker still shows its master's command line, two processes match; its
        // change of title wakes the wait and the next lookup finds one. No match also ends the
        // loop, and after 10 seconds the last result is returned as it is, so callers assert the
        // size themselves.
        while (found.size() > 1 && std::chrono::steady_clock::now() < deadline) {
            clock.waitForChange(deadline - std::chrono::steady_clock::now());
            found = sw.getProcessByProcesName(program);
        }
        return found;
    }
    void expectNothingLeft() {
        // Only pid 1 of the namespace and the test itself may remain. Zombies are listed among all
        // pids too, so a child that was never reaped already fails here.
        EXPECT_EQ(allPids(), (std::set<int>{1, ::getpid()}));
        EXPECT_TRUE(zombiePids().empty());
        EXPECT_TRUE(listening().empty());
    }
};

TEST_F(WebStack, ColdStartServesThroughNginxAndStopsClean) {
    RUN_ISOLATED();
    fs::create_directories(group + "logs");
    quillon::setLogPath((group + "logs/quillon.txt").c_str());
    SWManager sw(clock);
    startUp(sw);
    // With nothing in the way, each server gets the first port of its range: nginx 9300, waitress
    // 9350, websocket 9500.
    EXPECT_EQ(listening(), (std::set<int>{9300, 9350, 9500}));
    std::string log = readFile(group + "logs/quillon.txt");
    EXPECT_NE(log.find("][startNginx][debug] start nginx\n"), std::string::npos) << log;
    // Process ids count up in a new pid namespace: the start order shows in them,
    // whatever order the list named the servers in.
    auto pidOf = [&](const fs::path& program) {
        json found = sw.getProcessByProcesName(program.string());
        // A program that isn't running gives 0, which breaks the chain of comparisons below
        // wherever it occurs. For nginx a worker may match as well as the master, but both started
        // after the websocket server, so either pid fits the order.
        return found.empty() ? 0 : found[0]["pid"].get<int>();
    };
    int waitress = pidOf(resources / "quillon_waitress_server");
    int websocket = pidOf(resources / SWManager::websocket_name());
    int nginx = pidOf(resources / "nginx/sbin/webserver_nginx");
    EXPECT_TRUE(0 < waitress && waitress < websocket && websocket < nginx) << waitress << " " << websocket << " " << nginx;

    // A missing port setting becomes port 0, so the request fails with status 0 instead of an
    // exception ending the test.
    Reply login = httpGet(std::stoi(ConfigSetting::getNginxPortFromHost().value_or("0")), "/login");
    EXPECT_EQ(login.status, 200);
    // The request went to nginx's port, yet the answer names the waitress server, which proves the
    // proxying.
    EXPECT_EQ(login.body, "quillon_waitress_server answered GET /login\n");

    sendWebsocketText(9500, "{\"method\":\"discovery\",\"status\":\"plug\"}");
    EXPECT_NE(readFile(group + "logs/websocket.log").find("{\"method\":\"discovery\",\"status\":\"plug\"}\n"),
              std::string::npos);
    EXPECT_NE(readFile(group + "logs/waitress.log").find("listening on 127.0.0.1:9350"), std::string::npos);
    // The GUI's "port" is the waitress port, not the one nginx listens on.
    EXPECT_EQ(gui()["port"], "9350");
    EXPECT_EQ(gui()["websocket_port"], "9500");

    sw.stopWebService();
    expectNothingLeft();
}

TEST_F(WebStack, TakenPortsMoveTheServersAndNginxConfFollows) {
    RUN_ISOLATED();
    SWManager sw(clock);
    sw.SyncNginxFolder();
    // The settings file must exist before the port can be stored, hence the sync above. The syncs
    // in startUp then see the same version and keep the value.
    ASSERT_TRUE(ConfigSetting::setNginxPortToHost("9350"));  // the top of nginx's range
    // Both sockets must be open before startUp so that the port searches meet them. nginx finds
    // 9350 taken and wraps to 9300, waitress moves from 9350 to 9351, and websocket from 9500 to
    // 9501.
    Listener waitressPort(9350), websocketPort(9500);
    startUp(sw);

    // Five ports are open: 9350 and 9500 belong to the test's own listeners, the other three to
    // the servers.
    EXPECT_EQ(listening(), (std::set<int>{9300, 9350, 9351, 9500, 9501}));
    std::string conf = readFile(group + "nginx/conf/nginx.conf");
    EXPECT_NE(conf.find("        listen       127.0.0.1:9300;\n"), std::string::npos) << conf;
    EXPECT_NE(conf.find("            proxy_pass http://127.0.0.1:9351;\n"), std::string::npos) << conf;
    EXPECT_NE(conf.find("Access-Control-Allow-Origin \"http://127.0.0.1:9351\";\n"), std::string::npos) << conf;
    EXPECT_EQ(gui()["port"], "9351");
    EXPECT_EQ(gui()["websocket_port"], "9501");
    EXPECT_EQ(httpGet(9300, "/login").body, "quillon_waitress_server answered GET /login\n");

    sw.stopWebService();
    // Stopping closes the servers' ports only; the test's listeners stay open.
    EXPECT_EQ(listening(), (std::set<int>{9350, 9500}));
}

TEST_F(WebStack, ARunningServerIsStoppedAndStartedAgain) {
    RUN_ISOLATED();
    SWManager sw(clock);
    startUp(sw);
    std::string waitress = (resources / "quillon_waitress_server").string();
    std::string nginx = (resources / "nginx/sbin/webserver_nginx").string();
    // Once settled, nginx matches with its master alone, so the pids compared below are those of
    // the masters.
    json firstWaitress = settledProcesses(sw, waitress), firstNginx = settledProcesses(sw, nginx);
    ASSERT_EQ(firstWaitress.size(), 1u);
    ASSERT_EQ(firstNginx.size(), 1u);

    // Both servers are still running here, so each start has to end the old process before the new
    // one can take over the same port.
    EXPECT_TRUE(sw.startWaitress("9350"));
    EXPECT_TRUE(sw.startNginx());
    json againWaitress = settledProcesses(sw, waitress), againNginx = settledProcesses(sw, nginx);
    ASSERT_EQ(againWaitress.size(), 1u);
    ASSERT_EQ(againNginx.size(), 1u);
    // A different pid shows a real restart; a start that merely found the server running would
    // leave the pid unchanged.
    EXPECT_NE(againWaitress[0]["pid"], firstWaitress[0]["pid"]);
    EXPECT_NE(againNginx[0]["pid"], firstNginx[0]["pid"]);
    EXPECT_EQ(httpGet(9300, "/login").status, 200);

    EXPECT_TRUE(sw.stopNginx());  // nginx's own stop command
    EXPECT_TRUE(sw.getProcessByProcesName(nginx).empty());
    // nginx is already gone, so this call has waitress and websocket left to stop and must cope
    // with the missing third server.
    sw.stopWebService();
    expectNothingLeft();
}

// Another instance's nginx, its master in the foreground in a session whose
// leader has ended, is no orphan: its master and workers keep serving.
TEST_F(WebStack, AnotherInstancesNginxOutsideItsSessionIsLeftServing) {
    RUN_ISOLATED();
    const fs::path other = root / "other";
    fs::create_directories(other / "logs");
    fs::create_symlink("/usr/sbin/nginx", other / "webserver_nginx");
    writeFile(other / "nginx.conf",
              "daemon off;\nworker_processes 2;\nerror_log logs/error.log;\npid logs/nginx.pid;\nevents {}\n"
              "http { access_log off; server { listen 127.0.0.1:9411; return 200; } }\n");
    platform::ChildSpec spec;
    spec.program = "/usr/bin/setsid";
    // setsid makes the shell a session leader; the shell puts nginx in the background and exits,
    // which leaves nginx in a session without its leader. The redirections keep nginx from holding
    // on to the streams it would inherit from the shell.
    spec.arguments = {"/bin/sh", "-c",
                      "'" + (other / "webserver_nginx").string() + "' -p '" + other.string() +
                          "/' -c nginx.conf </dev/null >/dev/null 2>&1 & exit 0"};
    ASSERT_TRUE(platform::runChild(spec).succeeded());
    // Counts by the process name, which master and workers share, rather than by the command line,
    // which nginx rewrites. "webserver_nginx" has 15 characters, just within Linux's limit for
    // such names.
    auto nginxCount = [] {
        size_t n = 0;
        for (pid_t pid : platform::processIds().value_or(std::vector<pid_t>{}))
            if (auto status = platform::processStatus(pid); status && status->name == "webserver_nginx") ++n;
        return n;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Both conditions are needed, since the master opens the port before it forks its workers. One
    // master and two workers make three.
    while ((!listening().count(9411) || nginxCount() < 3) && std::chrono::steady_clock::now() < deadline)
        clock.waitForChange(std::chrono::milliseconds(50));
    ASSERT_TRUE(listening().count(9411));
    ASSERT_EQ(nginxCount(), 3u);

    SWManager sw(clock);
    sw.stopWebService();
    // The count alone would miss a master that replaced a stopped worker, so the request after it
    // also checks that the port still answers.
    EXPECT_EQ(nginxCount(), 3u);
    EXPECT_EQ(httpGet(9411, "/").status, 200);
}

}  // namespace
}  // namespace quillon_test
