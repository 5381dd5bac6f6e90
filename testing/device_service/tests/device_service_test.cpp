// The device service as its own process: two processes see the same devices
// and the same configuration lock, a removal leaves both, strangers are
// turned away while the service stays up.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>

#include "platform/devices/device_service_client.h"
#include "platform/devices/device_service_protocol.h"
#include "platform/fixed_paths.h"
#include "platform/process/child_process.h"
#include "testing/device_service/device_service.h"
#include "testing/interactive_child.h"
#include "testing/temp_dir.h"

namespace {

using namespace testing_support;
namespace dev = platform::devices;

const std::string kService = CORVANE_BINARY_DIR "/testing/programs/corvane-simd";
const std::string kTool = CORVANE_BINARY_DIR "/testing/programs/corvane_device_tool";
const std::string kProbe = CORVANE_BINARY_DIR "/testing/programs/corvane_sim_probe";

platform::ChildResult run(const std::string& program, std::vector<std::string> arguments) {
    platform::ChildSpec spec;
    spec.program = program;
    spec.arguments = std::move(arguments);
    return platform::runChild(spec);
}

// A registry that is told of the service's devices, and waits for a count.
struct Watched {
    dev::DeviceRegistry registry;
    std::mutex mutex;
    std::condition_variable changed;
    dev::Subscription subscription = registry.subscribeDevices([this](dev::DeviceEvent, const dev::TargetInfo&) {
        std::lock_guard lock(mutex);
        changed.notify_all();
    });

    // A bound on a test's mistake, not a pause: returns as soon as the count is reached.
    bool waitForTargets(size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return registry.targets().size() == count; });
    }
    std::vector<std::string> serials() {
        std::vector<std::string> out;
        for (const auto& t : registry.targets()) out.push_back(t.serial);
        return out;
    }
};

class DeviceServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = dir.file("model.json");
        socket = dir.file("devices.sock");
        std::ofstream(model) << R"({"subsystems": [
            {"serial": "SUB-A", "wwn": "2000000155000001"},
            {"serial": "SUB-B", "wwn": "2000000155000002", "controllers": [{"id": 0}, {"id": 1}]}]})";
        service = std::make_unique<InteractiveChild>(kService, std::vector<std::string>{model, "--socket", socket});
        ASSERT_TRUE(service->waitForLine("serving 2 simulated subsystem(s)"));
    }

    std::unique_ptr<InteractiveChild> tool() {
        return std::make_unique<InteractiveChild>(kTool, std::vector<std::string>{},
                                                  std::vector<std::pair<std::string, std::string>>{
                                                      {platform::fixedPathEnvName("device_service"), socket}});
    }

    // A raw connection that sends BYTES; whether the service then closed it
    // without a word.
    bool closedAfter(const std::string& bytes) {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, socket.c_str(), sizeof a.sun_path - 1);
        platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return false;
        ::send(fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ::shutdown(fd.get(), SHUT_WR);
        auto answer = dev::readFrame(fd.get());
        // A hello may come first when the stranger greeted properly; nothing after it.
        if (answer && answer->value("op", "") == "hello") answer = dev::readFrame(fd.get());
        return !answer;
    }

    TempDir dir;
    std::string model, socket;
    std::unique_ptr<InteractiveChild> service;
};

TEST_F(DeviceServiceTest, TwoProcessesShareTheDevicesAndTheirConfigurationLock) {
    struct stat st{};
    ASSERT_EQ(::stat(socket.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0660u);  // as a device node: owner and group

    Watched here;
    auto client = dev::DeviceServiceClient::connect(here.registry, socket);
    ASSERT_TRUE(client);
    EXPECT_EQ(here.serials(), (std::vector<std::string>{"SUB-A", "SUB-B"}));
    EXPECT_EQ(here.registry.targets()[1].paths.size(), 2u);
    auto other = tool();
    EXPECT_EQ(other->ask("list"), "targets 2 SUB-A,SUB-B,");

    // This process takes SUB-A's configuration lock; the other is refused.
    const auto a = here.registry.targets()[0];
    uint8_t acquire[16] = {0xD8, 0xBA, 0x01, 0x07, 0, 0, 0, 0, 0, 60, 0x00, 0x50};
    uint8_t data[80] = {}, sense[18] = {};
    dev::PassThroughRequest r{acquire, dev::DataDirection::FromDevice, data, sense, 10};
    auto got = here.registry.passThrough(a.targetId, a.paths[0].pathId, r);
    ASSERT_EQ(got.status, dev::TaskStatus::Good);
    ASSERT_EQ(got.transferred, 80u);
    const uint8_t key = data[64];
    EXPECT_EQ(other->ask("lock"), "lock refused 0x06");  // held
    uint8_t release[16] = {0xD8, 0xBA, 0x01, 0x08, key};
    dev::PassThroughRequest rel{release, dev::DataDirection::None, {}, sense, 10};
    ASSERT_EQ(here.registry.passThrough(a.targetId, a.paths[0].pathId, rel).status, dev::TaskStatus::Good);
    EXPECT_EQ(other->ask("lock"), "lock granted " + std::to_string(key + 1));

    // The service removes SUB-A: it leaves both processes; it comes back to both.
    EXPECT_EQ(client->control({{"action", "detach"}, {"serial", "SUB-A"}})->value("ok", false), true);
    EXPECT_TRUE(other->waitForLine("removed SUB-A"));
    ASSERT_TRUE(here.waitForTargets(1));
    EXPECT_EQ(here.serials(), (std::vector<std::string>{"SUB-B"}));
    other->writeLine("list");
    EXPECT_TRUE(other->waitForLine("targets 1 SUB-B,"));
    // The tool asks the service too (as a person would in a demo run).
    EXPECT_EQ(other->ask("attach NOPE"), "error no subsystem NOPE");
    other->writeLine("attach SUB-A");
    std::set<std::string> told{other->readLine().value_or(""), other->readLine().value_or("")};
    EXPECT_EQ(told, (std::set<std::string>{"ok", "arrived SUB-A"}));
    ASSERT_TRUE(here.waitForTargets(2));

    // A command to a device that left ends as gone; the service's end takes every device away.
    EXPECT_EQ(here.registry.passThrough(a.targetId, a.paths[0].pathId, r).status, dev::TaskStatus::DeviceGone);
    service->signal(SIGTERM);
    EXPECT_EQ(service->wait(), 0);
    ASSERT_TRUE(here.waitForTargets(0));
    EXPECT_FALSE(client->connected());
    EXPECT_EQ(::stat(socket.c_str(), &st), -1);  // the socket is gone with it
    other->writeLine("list");
    EXPECT_TRUE(other->waitForLine("targets 0 "));
}

TEST_F(DeviceServiceTest, TheToolRunsOneCommandGivenAsItsArguments) {
    ::setenv(platform::fixedPathEnvName("device_service").c_str(), socket.c_str(), 1);
    const struct {
        std::vector<std::string> arguments;
        const char* output;
        int exitStatus;
    } cases[] = {
        {{"list"}, "targets 2 SUB-A,SUB-B,\n", 0},
        {{"detach", "SUB-A"}, "ok\n", 0},
        {{"list"}, "targets 1 SUB-B,\n", 0},
        {{"attach", "NOPE"}, "error no subsystem NOPE\n", 1},
        {{"attach", "SUB-A"}, "ok\n", 0},
        {{"frobnicate", "SUB-A"}, "", 2},
    };
    for (const auto& c : cases) {
        auto result = run(kTool, c.arguments);
        EXPECT_EQ(result.exitStatus, c.exitStatus) << c.arguments[0];
        EXPECT_EQ(result.standardOutput, c.output) << c.arguments[0];
        if (c.exitStatus == 2) {
            EXPECT_NE(result.standardError.find("usage: corvane_device_tool"), std::string::npos);
        }
    }
}

TEST_F(DeviceServiceTest, AnotherProgramsTransportDiscoversAndAsksTheServedSubsystems) {
    // The probe runs the storage transport over its own registry, which
    // reaches the service through the socket its environment names.
    const std::string variable = platform::fixedPathEnvName("device_service");
    ::setenv(variable.c_str(), socket.c_str(), 1);
    auto probe = run(kProbe, {});
    ::unsetenv(variable.c_str());
    ASSERT_TRUE(probe.succeeded()) << probe.describe() << probe.standardError;
    const auto& out = probe.standardOutput;
    EXPECT_NE(out.find("discovery: 0x0, 2 subsystem(s)"), std::string::npos) << out;
    EXPECT_NE(out.find("Corvane Veltrix R8, 2 path(s)"), std::string::npos) << out;  // SUB-B's two controllers
    size_t locks = 0;
    for (size_t at = out.find("lock released            0x0"); at != std::string::npos;
         at = out.find("lock released            0x0", at + 1))
        ++locks;
    EXPECT_EQ(locks, 2u) << out;
}

TEST_F(DeviceServiceTest, LastingFaultsReachTheOtherProcesses) {
    Watched here;
    auto client = dev::DeviceServiceClient::connect(here.registry, socket);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->control({{"action", "fault"}, {"serial", "SUB-B"}, {"controller", 1}, {"fault", "busy"}})
                  ->value("ok", false),
              true);
    const auto b = here.registry.targets()[1];
    uint8_t info[16] = {0xD8, 0xBA, 0x03, 0x04};
    std::vector<uint8_t> data(576);
    uint8_t sense[18] = {};
    auto run = [&](size_t path) {
        dev::PassThroughRequest r{info, dev::DataDirection::FromDevice, data, sense, 10};
        return here.registry.passThrough(b.targetId, b.paths[path].pathId, r);
    };
    auto good = run(0);
    EXPECT_EQ(good.status, dev::TaskStatus::Good);
    EXPECT_EQ(good.transferred, 576u);
    EXPECT_EQ(run(1).status, dev::TaskStatus::Busy);  // controller 1's path
    EXPECT_FALSE(client->control({{"action", "fault"}, {"serial", "SUB-C"}, {"fault", "busy"}})->contains("ok"));
}

TEST_F(DeviceServiceTest, StrangersAreTurnedAwayAndTheServiceStaysUp) {
    const std::string hello = [] {
        nlohmann::json h{{"op", "hello"}, {"protocol", dev::kDeviceServiceProtocol}};
        std::string text = h.dump(), frame(4, '\0');
        for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>(text.size() >> (8 * i));
        return frame + text;
    }();
    auto frame = [](const std::string& text) {
        std::string f(4, '\0');
        for (int i = 0; i < 4; ++i) f[i] = static_cast<char>(text.size() >> (8 * i));
        return f + text;
    };
    const std::string strangers[] = {
        "GET / HTTP/1.0\r\n\r\n",                                          // another protocol: a huge length
        frame("not json"),
        frame(R"({"op": "hello", "protocol": "corvane-devices/0"})"),     // another version
        frame(R"({"op": "passThrough", "tag": 1})"),                       // no hello first
        hello + frame(R"({"op": "format", "tag": 2})"),                    // an unknown request
        hello + frame(R"({"op": "passThrough", "tag": 3, "cdb": "zz"})"),  // a malformed one
        frame(R"({"op": 5})"),                                             // members of the wrong type
        frame(R"({"op": "hello", "protocol": 1})"),
        hello + frame(R"({"op": 5, "tag": 4})"),
        hello + frame(R"({"op": "passThrough", "tag": 5, "target": 1, "path": 1, "cdb": "d8ba0304",)"
                      R"( "direction": "in", "length": 1099511627776})"),  // a read of a terabyte
        hello + frame(R"({"op": "passThrough", "tag": 6, "target": 1, "path": 1, "cdb": "d8ba0304",)"
                      R"( "direction": "in", "length": -1})"),
        std::string("\x05\x00\x00", 3),                                    // a cut frame
        hello + frame(R"({"op": "control", "tag": 4, "x": )" + std::string(100000, '[') + std::string(100000, ']') +
                      "}"),  // nested past any real request
    };
    for (const auto& s : strangers) {
        SCOPED_TRACE(s);
        EXPECT_TRUE(closedAfter(s));
    }
    Watched here;
    auto client = dev::DeviceServiceClient::connect(here.registry, socket);
    ASSERT_TRUE(client);
    EXPECT_EQ(here.registry.targets().size(), 2u);

    // A second service refuses the socket a live one serves; a bad model is named.
    auto second = run(kService, {model, "--socket", socket});
    EXPECT_EQ(second.exitStatus, 1);
    EXPECT_NE(second.standardError.find("already serves"), std::string::npos) << second.standardError;
    std::ofstream(dir.file("bad.json")) << R"({"storage": {"physicalDrives": [{"id": 1, "colour": 2}]}})";
    auto bad = run(kService, {dir.file("bad.json"), "--socket", dir.file("other.sock")});
    EXPECT_EQ(bad.exitStatus, 2);
    EXPECT_NE(bad.standardError.find(dir.file("bad.json")), std::string::npos) << bad.standardError;
    EXPECT_NE(bad.standardError.find("\"colour\""), std::string::npos) << bad.standardError;
}

// A device that fills every read it is given, and counts the commands.
struct FillingDevice : dev::DeviceBackend {
    std::mutex mutex;
    std::condition_variable ran;
    size_t commands = 0;
    dev::PassThroughResult passThrough(uint64_t, uint64_t, const dev::PassThroughRequest& r) override {
        std::fill(r.data.begin(), r.data.end(), 0xA5);
        std::lock_guard lock(mutex);
        ++commands;
        ran.notify_all();
        return {dev::TaskStatus::Good, r.data.size(), 0, 0};
    }
    bool waitFor(size_t count) {
        std::unique_lock lock(mutex);
        return ran.wait_for(lock, std::chrono::seconds(10), [&] { return commands >= count; });
    }
};

TEST(DeviceServiceInProcess, AClientThatStopsReadingHoldsUpNoOneElse) {
    TempDir dir;
    const std::string path = dir.file("devices.sock");
    dev::DeviceRegistry served;
    auto device = std::make_shared<FillingDevice>();
    dev::TargetInfo t;
    t.serial = "SUB-F";
    t.paths.push_back({0, "F:0", 0, false});
    const auto target = served.publish(t, device);
    DeviceService service(served, path);
    service.start();

    // A greeted client asks for far more answers than it ever reads.
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    platform::UniqueFd stalled(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(::connect(stalled.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    ASSERT_TRUE(dev::writeFrame(stalled.get(), {{"op", "hello"}, {"protocol", dev::kDeviceServiceProtocol}}));
    constexpr size_t kAsked = 8;
    for (size_t tag = 1; tag <= kAsked; ++tag)
        ASSERT_TRUE(dev::writeFrame(stalled.get(), {{"op", "passThrough"}, {"tag", tag}, {"target", target.targetId},
                                                    {"path", target.paths[0].pathId}, {"cdb", "d8ba0304"},
                                                    {"direction", "in"}, {"length", dev::kMaxDeviceServiceTransfer}}));
    ASSERT_TRUE(device->waitFor(kAsked));
    // It reads its hello and the start of the first answer, and no more.
    ASSERT_TRUE(dev::readFrame(stalled.get()));
    uint8_t head[4];
    ASSERT_EQ(::recv(stalled.get(), head, sizeof head, MSG_WAITALL), 4);

    // Others still connect, run commands and hear of a removal.
    Watched here;
    auto client = dev::DeviceServiceClient::connect(here.registry, path);
    ASSERT_TRUE(client);
    ASSERT_EQ(here.registry.targets().size(), 1u);
    const auto seen = here.registry.targets()[0];
    std::vector<uint8_t> data(64);
    uint8_t cdb[16] = {0xD8, 0xBA, 0x03, 0x04};
    auto read = [&](std::span<uint8_t> into) {
        return here.registry.passThrough(seen.targetId, seen.paths[0].pathId, {cdb, dev::DataDirection::FromDevice, into, {}, 10});
    };
    EXPECT_EQ(read(data).transferred, 64u);
    // A read longer than one message carries fails here, and the connection stays.
    std::vector<uint8_t> huge(dev::kMaxDeviceServiceTransfer + 1);
    EXPECT_EQ(read(huge).status, dev::TaskStatus::Failed);
    EXPECT_TRUE(client->connected());
    served.withdraw(target.targetId);
    EXPECT_TRUE(here.waitForTargets(0));
    service.stop();
}

}  // namespace
