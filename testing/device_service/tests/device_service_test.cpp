// The device service as its own process: two processes see the same devices
// and the same configuration lock, a removal leaves both, strangers are
// turned away while the service stays up.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include "platform/devices/device_service_client.h"
#include "platform/devices/device_service_protocol.h"
#include "platform/fixed_paths.h"
#include "platform/pcibridge/pci_bridge_driver.h"
#include "platform/process/child_process.h"
#include "storage/api/pci_bridge_framework.h"
#include "storage/api/switch_firmware.h"
#include "testing/device_service/device_service.h"
#include "testing/flash_images.h"
#include "testing/interactive_child.h"
#include "testing/simulator/simulated_switch.h"
#include "testing/stepped_clock.h"
#include "testing/temp_dir.h"
#include "tidecore/pci_bridge.h"
#include "tidecore/result_codes.h"

namespace {

using namespace testing_support;
namespace dev = platform::devices;

const std::string kService = CORVANE_BINARY_DIR "/testing/programs/corvane-simd";
const std::string kTool = CORVANE_BINARY_DIR "/testing/programs/corvane_device_tool";
const std::string kProbe = CORVANE_BINARY_DIR "/testing/programs/corvane_sim_probe";
const std::string kRegistryDump = CORVANE_BINARY_DIR "/platform/registry_dump/corvane-ioreg";

platform::ChildResult run(const std::string& program, std::vector<std::string> arguments) {
    platform::ChildSpec spec;
    spec.program = program;
    spec.arguments = std::move(arguments);
    return platform::runChild(spec);
}

platform::UniqueFd connectTo(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd && ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) fd.reset();
    return fd;
}

// A connection that has begun its hello and sent ten of its bytes.
platform::UniqueFd halfSent(const std::string& path) {
    auto fd = connectTo(path);
    const std::string hello = dev::encodeFrame({{"op", "hello"}, {"protocol", dev::kDeviceServiceProtocol}});
    if (fd) dev::sendFrame(fd.get(), std::string_view(hello).substr(0, 10));
    return fd;
}

// What a refused connection was told; "" when it was told nothing (yet).
std::string refusalOn(int fd, bool wait) {
    pollfd p{fd, POLLIN, 0};
    if (!wait && ::poll(&p, 1, 0) != 1) return "";
    auto frame = dev::readFrame(fd);
    return frame && frame->header.value("op", "") == "refused" ? frame->header.value("error", "") : "";
}

size_t threadCount() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// The soft descriptor limit raised to hold COUNT more; false when the hard limit is too low.
struct DescriptorRoom {
    rlimit saved{};
    bool ok = false;
    explicit DescriptorRoom(rlim_t count) {
        ::getrlimit(RLIMIT_NOFILE, &saved);
        rlimit wanted = saved;
        wanted.rlim_cur = std::max<rlim_t>(saved.rlim_cur, count + 256);
        ok = wanted.rlim_cur <= saved.rlim_max && ::setrlimit(RLIMIT_NOFILE, &wanted) == 0;
    }
    ~DescriptorRoom() { ::setrlimit(RLIMIT_NOFILE, &saved); }
};

size_t residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6));
    return 0;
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
        // A hello may come first when the stranger greeted properly, or a
        // refusal that says why; nothing after it.
        if (answer && (answer->header.value("op", "") == "hello" || answer->header.value("op", "") == "refused"))
            answer = dev::readFrame(fd.get());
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
        {{"event", "SUB-A", "4"}, "ok\n", 0},
        {{"event", "SUB-A", "9"}, "error severity is not 0 to 7\n", 1},
        {{"event", "NOPE", "1"}, "error no subsystem NOPE\n", 1},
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

// The service report's registry dump lists what the service serves, in ASCII.
TEST_F(DeviceServiceTest, TheRegistryDumpListsTheServedTargets) {
    ::setenv(platform::fixedPathEnvName("device_service").c_str(), socket.c_str(), 1);
    auto listed = run(kRegistryDump, {"-l"});
    ASSERT_EQ(listed.exitStatus, 0) << listed.standardError;
    const std::string& text = listed.standardOutput;
    EXPECT_EQ(text.rfind("+-o Root  <class RegistryRoot>\n  | \"targets\" = 2\n", 0), 0u) << text;
    for (const char* line : {"| \"serial\" = \"SUB-A\"", "| \"serial\" = \"SUB-B\"",
                             "| \"world wide name\" = \"2000000155000002\"", "<class LogicalUnit>",
                             "<class TargetPath>"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));

    auto brief = run(kRegistryDump, {});
    EXPECT_EQ(brief.exitStatus, 0);
    EXPECT_EQ(brief.standardOutput.find("| "), std::string::npos) << "no properties without -l";
    EXPECT_NE(brief.standardOutput.find("<class SCSITarget>"), std::string::npos);

    ::setenv(platform::fixedPathEnvName("device_service").c_str(), dir.file("nothing.sock").c_str(), 1);
    auto alone = run(kRegistryDump, {"-l"});
    EXPECT_EQ(alone.exitStatus, 1);
    EXPECT_EQ(alone.standardOutput, "");
    EXPECT_EQ(run(kRegistryDump, {"-x"}).exitStatus, 2);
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

TEST_F(DeviceServiceTest, AModelsPcieSwitchIsServedAndTakesAFirmwareUpgradeThroughTheService) {
    const std::string switchModel = dir.file("switch.json"), switchSocket = dir.file("switch.sock");
    std::ofstream(switchModel) << R"({"pciBridges": [{"name": "PCIBridge@7", "temperature": 5150,
                                     "firmwareVersion": 83952131, "chipId": 20480}]})";
    InteractiveChild served(kService, {switchModel, "--socket", switchSocket});
    ASSERT_TRUE(served.waitForLine("serving 0 simulated subsystem(s) and 1 simulated PCIe switch(es)"));

    // This process's registry reaches the switch, and the bridge driver's user client through it.
    auto client = dev::DeviceServiceClient::connect(dev::DeviceRegistry::instance(), switchSocket);
    ASSERT_TRUE(client);
    struct Cleanup {
        std::shared_ptr<dev::DeviceServiceClient> client;
        ~Cleanup() {
            tidecore::PCIBridgeFramework::clear();
            client->close();
        }
    } cleanup{client};
    EXPECT_EQ(client->control({{"action", "list"}})->at("pciBridges"),
              nlohmann::json::parse(R"([{"name": "PCIBridge@7", "attached": true}])"));
    PciBridgeList list{};
    ASSERT_EQ(pci_bridge_list(&list, 1), I2_RC_NO_ERROR);
    ASSERT_EQ(list.u32Count, 1u);
    EXPECT_STREQ(list.pgd[0].u8Node_name, "PCIBridge@7");
    EXPECT_EQ(list.pgd[0].s32Temperature, 51);

    auto& bridge = tidecore::PCIBridgeFramework::sharedClient();
    ASSERT_EQ(bridge.openPCIBridgeDextUserClient(), "Connection to user client succeeded");
    EXPECT_EQ(bridge.send_mrpc_cmd(tidecore::kMrpcDeviceInfo, {})["data"]["fw_version"], "5.01.02.03");
    auto& upgrade = tidecore::SwitchtecFWUpgrade::shared_client();
    const auto image = buildSwitchImage(628 + 5 * 1008 + 7, 0x05000900);
    writeImageFile(dir.file("gen5.img"), image);
    const int fd = ::open(dir.file("gen5.img").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(upgrade.switchtec_fw_write_file(bridge.io_connection, fd, false, false), 0);
    ::close(fd);
    EXPECT_FALSE(upgrade.is_running);
    EXPECT_EQ(upgrade.get_progress(), 100);
    // Written to the other image partition, which the switch now runs.
    EXPECT_EQ(bridge.send_mrpc_cmd(tidecore::kMrpcPartInfo, {})["data"]["img"], 1);
    auto detail = bridge.send_mrpc_cmd(tidecore::kMrpcPartInfoDetail, {{"part_id", 1}});
    EXPECT_EQ(detail["data"]["version"], 0x05000900u);
    EXPECT_EQ(detail["data"]["crc"], image[84] | image[85] << 8 | image[86] << 16 | uint32_t{image[87]} << 24);

    // The switch leaves the service and comes back as its model says; the
    // service's end takes it away: nothing is listed, a command says the
    // device is gone.
    std::mutex mutex;
    std::condition_variable changed;
    auto subscription = dev::DeviceRegistry::instance().subscribeDevices([&](dev::DeviceEvent, const dev::TargetInfo&) {
        std::lock_guard lock(mutex);
        changed.notify_all();
    });
    auto bridges = [&](size_t count) {
        // A bound on a test's mistake, not a pause.
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10),
                                [&] { return platform::pcibridge::matchingEntries().size() == count; });
    };
    EXPECT_EQ(client->control({{"action", "detach"}, {"serial", "PCIBridge@7"}})->value("ok", false), true);
    ASSERT_TRUE(bridges(0));
    EXPECT_EQ(bridge.send_mrpc_cmd(tidecore::kMrpcDieTemp, {})["description"], "Driver method failed: 0xe00002c0");
    EXPECT_EQ(client->control({{"action", "list"}})->at("pciBridges"),
              nlohmann::json::parse(R"([{"name": "PCIBridge@7", "attached": false}])"));
    EXPECT_EQ(client->control({{"action", "attach"}, {"serial", "PCIBridge@7"}})->value("ok", false), true);
    ASSERT_TRUE(bridges(1));
    tidecore::PCIBridgeFramework::clear();
    auto& again = tidecore::PCIBridgeFramework::sharedClient();
    ASSERT_EQ(again.openPCIBridgeDextUserClient(), "Connection to user client succeeded");
    EXPECT_EQ(again.send_mrpc_cmd(tidecore::kMrpcPartInfo, {})["data"]["img"], 0);

    served.signal(SIGTERM);
    EXPECT_EQ(served.wait(), 0);
    EXPECT_TRUE(bridges(0));
    EXPECT_EQ(again.send_mrpc_cmd(tidecore::kMrpcDieTemp, {})["status"], 1);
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

    // A controller or path outside its field is refused, not cut to fit (65537 is not controller 1).
    EXPECT_EQ(client->control({{"action", "fault"}, {"serial", "SUB-B"}, {"controller", 1}, {"fault", "none"}})
                  ->value("ok", false),
              true);
    const std::pair<const char*, nlohmann::json> outOfRange[] = {
        {"controller", 65537}, {"controller", 1e300}, {"controller", -1}, {"controller", 1.5},
        {"path", 1e300},       {"path", -1},          {"path", 1.5}};
    for (const auto& [key, value] : outOfRange) {
        SCOPED_TRACE(std::string(key) + " " + value.dump());
        auto answer = client->control({{"action", "fault"}, {"serial", "SUB-B"}, {key, value}, {"fault", "busy"}});
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->contains("ok"));
        EXPECT_TRUE(answer->contains("error"));
    }
    EXPECT_EQ(run(1).status, dev::TaskStatus::Good);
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
        hello + frame(R"({"op": "passThrough", "tag": 5, "target": 1, "path": 1, "cdbLength": 0,)"
                      R"( "direction": "in", "length": 1099511627776})"),  // a read of a terabyte
        hello + frame(R"({"op": "passThrough", "tag": 6, "target": 1, "path": 1, "cdbLength": 0,)"
                      R"( "direction": "in", "length": -1})"),
        hello + frame(R"({"op": "passThrough", "tag": 7, "target": 1, "path": 1, "cdbLength": 4, "bytes": 4,)"
                      R"( "direction": "none"})"),  // bytes announced, never sent
        hello + frame(R"({"op": "passThrough", "tag": 8, "bytes": 1099511627776})"),
        std::string("\x05\x00\x00", 3),                                    // a cut frame
        hello + frame(R"({"op": "control", "tag": 4, "x": )" + std::string(100000, '[') + std::string(100000, ']') +
                      "}"),  // nested past any real request
    };
    for (const auto& s : strangers) {
        SCOPED_TRACE(s);
        EXPECT_TRUE(closedAfter(s));
    }
    // Numbers out of their field's range (floats among them) end the connection before the device sees them.
    const nlohmann::json command = {{"op", "passThrough"}, {"tag", 9}, {"target", 1}, {"path", 1}, {"cdbLength", 0},
                                    {"direction", "none"}, {"senseLength", 18}, {"timeout", 10}};
    const std::pair<const char*, nlohmann::json> outOfRange[] = {
        {"senseLength", 1e300}, {"timeout", 1e300}, {"target", 1e300}, {"path", 1e300}, {"senseLength", 253},
        {"timeout", 4294967296}, {"cdbLength", 1}, {"tag", 1e300}, {"target", -1}, {"senseLength", 18.5}};
    for (const auto& [key, value] : outOfRange) {
        SCOPED_TRACE(std::string(key) + " " + value.dump());
        nlohmann::json bad = command;
        bad[key] = value;
        EXPECT_TRUE(closedAfter(hello + frame(bad.dump())));
    }
    auto connected = [&] {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, socket.c_str(), sizeof a.sun_path - 1);
        platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        EXPECT_EQ(::connect(fd.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
        return fd;
    };
    {
        // The same command in range is answered (the device does not know an empty CDB).
        auto fd = connected();
        ASSERT_TRUE(dev::sendFrame(fd.get(), hello + frame(command.dump())));
        ASSERT_TRUE(dev::readFrame(fd.get()));
        auto answer = dev::readFrame(fd.get());
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->header.value("op", ""), "result");
        EXPECT_EQ(answer->header.value("status", ""), "checkCondition");
        EXPECT_EQ(answer->bytes.size(), 18u);  // the sense data
    }
    // Another version of the protocol hears which one this service speaks.
    {
        auto fd = connected();
        ASSERT_TRUE(dev::writeFrame(fd.get(), {{"op", "hello"}, {"protocol", "corvane-devices/1"}}));
        auto answer = dev::readFrame(fd.get());
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->header.value("op", ""), "refused");
        EXPECT_EQ(answer->header.value("error", ""),
                  "this device service speaks corvane-devices/2, not \"corvane-devices/1\"");
        EXPECT_FALSE(dev::readFrame(fd.get()));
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
        ASSERT_TRUE(dev::sendFrame(stalled.get(), dev::encodeFrame({{"op", "passThrough"}, {"tag", tag},
                                                                    {"target", target.targetId},
                                                                    {"path", target.paths[0].pathId}, {"cdbLength", 4},
                                                                    {"direction", "in"},
                                                                    {"length", dev::kMaxDeviceServiceTransfer}},
                                                                   std::vector<uint8_t>{0xD8, 0xBA, 0x03, 0x04})));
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

// A device that answers each read with the CDB's last byte, and a sense
// byte of its own when the CDB asks for one.
struct EchoingDevice : dev::DeviceBackend {
    dev::PassThroughResult passThrough(uint64_t, uint64_t, const dev::PassThroughRequest& r) override {
        std::fill(r.data.begin(), r.data.end(), r.cdb.back());
        if (r.cdb[0] != 0x5E || r.sense.empty()) return {dev::TaskStatus::Good, r.data.size(), 0, 0};
        r.sense[0] = r.cdb.back();
        return {dev::TaskStatus::CheckCondition, 0, 1, 2};
    }
};

// Callers of one connection read its answers in turn: each gets its own
// answer, whichever of them read it off the socket, and news that arrive
// among the answers still reach the registry.
TEST(DeviceServiceInProcess, CallersSharingAConnectionEachGetTheirOwnAnswer) {
    TempDir dir;
    const std::string path = dir.file("devices.sock");
    dev::DeviceRegistry served;
    dev::TargetInfo t;
    t.serial = "SUB-E";
    t.paths.push_back({0, "E:0", 0, false});
    served.publish(t, std::make_shared<EchoingDevice>());
    DeviceService service(served, path);
    service.start();
    Watched here;
    auto client = dev::DeviceServiceClient::connect(here.registry, path);
    ASSERT_TRUE(client);
    const auto target = here.registry.targets().at(0);

    constexpr size_t kCallers = 8, kCommands = 300;
    std::atomic<size_t> wrong{0};
    std::vector<std::thread> callers;
    for (size_t i = 0; i < kCallers; ++i)
        callers.emplace_back([&, i] {
            std::vector<uint8_t> data(100 + 900 * (i % 2));  // answers of two sizes
            for (size_t n = 0; n < kCommands; ++n) {
                const uint8_t mark = static_cast<uint8_t>(i * kCommands + n);
                const bool sensed = n % 7 == 0;
                uint8_t cdb[6] = {static_cast<uint8_t>(sensed ? 0x5E : 0x28), 0, 0, 0, 0, mark};
                uint8_t sense[18] = {};
                const auto got = here.registry.passThrough(target.targetId, target.paths[0].pathId,
                                                           {cdb, dev::DataDirection::FromDevice, data, sense, 10});
                const bool right = sensed ? got.status == dev::TaskStatus::CheckCondition && got.senseLength == 1 &&
                                                sense[0] == mark
                                          : got.status == dev::TaskStatus::Good && got.transferred == data.size() &&
                                                std::all_of(data.begin(), data.end(), [&](uint8_t b) { return b == mark; });
                if (!right) ++wrong;
            }
        });
    // Arrivals told while the callers read.
    for (int k = 0; k < 3; ++k) {
        dev::TargetInfo more;
        more.serial = "SUB-N" + std::to_string(k);
        more.paths.push_back({0, "N:" + std::to_string(k), 0, false});
        served.publish(more, std::make_shared<EchoingDevice>());
    }
    for (auto& c : callers) c.join();
    EXPECT_EQ(wrong, 0u);
    EXPECT_TRUE(here.waitForTargets(4));
    client->close();
    EXPECT_TRUE(here.registry.targets().empty());
}

// 2,000 clients that begin a frame and never finish it hold no thread and
// at most the bound on clients; the rest are told why. Once the frame
// deadline passes their places are free and a normal client is served.
TEST(DeviceServiceInProcess, HalfSentFramesHoldNoThreadsAndExpire) {
    constexpr size_t kHalfSent = 2000, kBound = 64;
    DescriptorRoom room(kHalfSent + kBound);
    if (!room.ok) GTEST_SKIP() << "the descriptor limit leaves no room for " << kHalfSent << " connections";
    TempDir dir;
    const std::string path = dir.file("devices.sock");
    dev::DeviceRegistry served;
    dev::TargetInfo t;
    t.serial = "SUB-F";
    t.paths.push_back({0, "F:0", 0, false});
    served.publish(t, std::make_shared<FillingDevice>());
    SteppedClock clock;
    DeviceService service(served, path, nullptr, {2, kBound, std::chrono::seconds(10)}, clock);
    service.start();
    const size_t threads = threadCount();

    std::vector<platform::UniqueFd> held;
    for (size_t i = 0; i < kHalfSent; ++i) {
        held.push_back(halfSent(path));
        ASSERT_TRUE(held.back()) << i;
    }
    // Accepted in the order they came: the first kBound are held, the others refused.
    const std::string full = "the device service serves at most 64 clients";
    EXPECT_EQ(refusalOn(held.back().get(), true), full);
    for (size_t i = kBound; i + 1 < kHalfSent; ++i) ASSERT_EQ(refusalOn(held[i].get(), true), full) << i;
    for (size_t i = 0; i < kBound; ++i) ASSERT_EQ(refusalOn(held[i].get(), false), "") << i;
    EXPECT_EQ(service.clientCount(), kBound);
    EXPECT_EQ(threadCount(), threads);

    Watched here;
    std::string error;
    EXPECT_FALSE(dev::DeviceServiceClient::connect(here.registry, path, &error));
    EXPECT_NE(error.find("refused this client: " + full), std::string::npos) << error;

    clock.advance(std::chrono::seconds(11));
    auto client = dev::DeviceServiceClient::connect(here.registry, path, &error);
    ASSERT_TRUE(client) << error;
    EXPECT_EQ(here.registry.targets().size(), 1u);
    EXPECT_FALSE(dev::readFrame(held[0].get()));  // closed without an answer
    EXPECT_EQ(service.clientCount(), 1u);
    service.stop();
}

// The deadline is each frame's: a client whose every read ends inside its
// next frame, while each frame is finished well within the deadline, is
// served on (its connection is not timed from its first unfinished frame).
TEST(DeviceServiceInProcess, AClientWhoseFramesKeepComingIsNotCutOff) {
    TempDir dir;
    const std::string path = dir.file("devices.sock");
    dev::DeviceRegistry served;
    SteppedClock clock;
    DeviceService service(served, path, nullptr, {2, 8, std::chrono::seconds(10)}, clock);
    service.start();
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(::connect(fd.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    auto command = [](size_t tag) { return dev::encodeFrame({{"op", "control"}, {"tag", tag}, {"action", "list"}}); };
    std::string next = command(0);
    ASSERT_TRUE(dev::sendFrame(fd.get(), dev::encodeFrame({{"op", "hello"}, {"protocol", dev::kDeviceServiceProtocol}}) +
                                             next.substr(0, 5)));
    ASSERT_TRUE(dev::readFrame(fd.get()));
    for (size_t tag = 1; tag <= 4; ++tag) {
        SCOPED_TRACE(tag);
        clock.advance(std::chrono::seconds(6));
        const std::string after = command(tag);
        ASSERT_TRUE(dev::sendFrame(fd.get(), next.substr(5) + after.substr(0, 5)));
        next = after;
        auto answer = dev::readFrame(fd.get());
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->header.value("tag", 99u), tag - 1);
    }
    // A frame that then stays unfinished past the deadline still ends the connection.
    clock.advance(std::chrono::seconds(11));
    EXPECT_FALSE(dev::readFrame(fd.get()));
    service.stop();
}

// A client and a service of different protocols refuse each other and say why.
TEST(DeviceServiceInProcess, AClientRefusesAServiceOfAnotherProtocol) {
    TempDir dir;
    const std::string path = dir.file("other.sock");
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    platform::UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener.get(), 4), 0);
    std::thread other([&] {
        platform::UniqueFd fd(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        dev::readFrame(fd.get());
        dev::writeFrame(fd.get(), {{"op", "hello"}, {"protocol", "corvane-devices/3"}, {"targets", nlohmann::json::array()}});
    });
    dev::DeviceRegistry registry;
    std::string error;
    EXPECT_FALSE(dev::DeviceServiceClient::connect(registry, path, &error));
    other.join();
    EXPECT_EQ(error, "the device service at " + path + " speaks corvane-devices/3, this client corvane-devices/2");
}

// With no descriptor left the service refuses each newcomer with a word and
// goes on accepting; once descriptors are free again a normal client is served.
TEST_F(DeviceServiceTest, RunningOutOfDescriptorsRefusesClientsAndTheServiceGoesOn) {
    constexpr size_t kHalfSent = 2000;
    DescriptorRoom room(kHalfSent);
    if (!room.ok) GTEST_SKIP() << "the descriptor limit leaves no room for " << kHalfSent << " connections";
    const std::string limited = dir.file("limited.sock");
    InteractiveChild few("/usr/bin/prlimit", {"--nofile=64", kService, model, "--socket", limited});
    ASSERT_TRUE(few.waitForLine("serving 2 simulated subsystem(s)"));
    std::vector<platform::UniqueFd> held;
    for (size_t i = 0; i < kHalfSent; ++i) {
        held.push_back(halfSent(limited));
        ASSERT_TRUE(held.back()) << i << ": " << std::strerror(errno);
    }
    const std::string none = "the device service has no descriptor left for another client";
    EXPECT_EQ(refusalOn(held.back().get(), true), none);
    size_t refused = 0;
    for (auto& fd : held) refused += refusalOn(fd.get(), false) == none;
    EXPECT_GT(refused, kHalfSent - 64);
    held.clear();

    // The service drops the closed ones as it comes to them; each refusal is a round trip.
    Watched here;
    std::shared_ptr<dev::DeviceServiceClient> client;
    std::string error;
    for (int attempt = 0; attempt < 1000 && !client; ++attempt)
        client = dev::DeviceServiceClient::connect(here.registry, limited, &error);
    ASSERT_TRUE(client) << error;
    EXPECT_EQ(here.serials(), (std::vector<std::string>{"SUB-A", "SUB-B"}));
}

// A client of the protocol's own frames that keeps a window of commands
// under way, as a busy process does: the load on the service without the
// client library's costs in this process.
struct WindowedClient {
    platform::UniqueFd fd;
    std::string command;  // one frame, sent WINDOW times at once

    bool greet(const std::string& path, size_t which) {
        fd = connectTo(path);
        if (!fd || !dev::writeFrame(fd.get(), {{"op", "hello"}, {"protocol", dev::kDeviceServiceProtocol}})) return false;
        auto hello = dev::readFrame(fd.get());
        if (!hello || !hello->header.contains("targets")) return false;
        const auto& target = hello->header["targets"].at(which);
        command = dev::FlatHeader()
                      .name("op", "passThrough")
                      .count("tag", which + 1)
                      .count("target", target.at("id").get<uint64_t>())
                      .count("path", target.at("paths").at(0).at("id").get<uint64_t>())
                      .count("cdbLength", 16)
                      .name("direction", "in")
                      .count("senseLength", 18)
                      .count("timeout", 10)
                      .count("length", 576)
                      .frame(std::vector<uint8_t>{0xD8, 0xBA, 0x03, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        return true;
    }
    // COMMANDS commands, WINDOW at a time; the answers that were not a good read of 576 bytes.
    size_t run(size_t commands, size_t window) {
        std::string burst;
        for (size_t i = 0; i < window; ++i) burst += command;
        size_t bad = 0;
        for (size_t done = 0; done < commands; done += window) {
            if (!dev::sendFrame(fd.get(), burst)) return commands - done;
            for (size_t i = 0; i < window; ++i) {
                auto answer = dev::readFrame(fd.get());
                if (!answer) return commands - done;
                bad += answer->header.value("status", "") != "good" || answer->bytes.size() != 576;
            }
        }
        return bad;
    }
};

// 64 clients of 2,500 commands each: the service's memory stays where the
// first round left it. (Ten thousand each take 2-4 minutes under the
// sanitizers on a busy machine, close to a test's time limit.)
TEST_F(DeviceServiceTest, SixtyFourClientsOfManyCommandsLeaveItsMemoryFlat) {
    constexpr size_t kClients = 64, kCommands = 2500, kWarmUp = 500, kWindow = 20;
    const std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    const std::string loaded = dir.file("loaded.sock");
    // Freed memory is held back by the sanitizer for a while: a small
    // quarantine keeps that out of the figure; no allocation stacks, so
    // each command costs the service what it costs without the sanitizer's
    // bookkeeping.
    InteractiveChild busy(kService, {model, "--socket", loaded},
                          {{"ASAN_OPTIONS", asan + (asan.empty() ? "" : ":") + "quarantine_size_mb=16:malloc_context_size=0"}});
    ASSERT_TRUE(busy.waitForLine("serving 2 simulated subsystem(s)"));

    std::vector<WindowedClient> clients(kClients);
    for (size_t i = 0; i < kClients; ++i) ASSERT_TRUE(clients[i].greet(loaded, i % 2)) << i;
    std::atomic<size_t> failed{0};
    auto round = [&](size_t commands) {
        std::vector<std::thread> threads;
        for (auto& client : clients) threads.emplace_back([&] { failed += client.run(commands, kWindow); });
        for (auto& t : threads) t.join();
    };
    round(kWarmUp);
    const size_t before = residentKiB(busy.pid());
    round(kCommands - kWarmUp);
    const size_t after = residentKiB(busy.pid());
    EXPECT_EQ(failed, 0u);
    ASSERT_GT(before, 0u);
    EXPECT_LT(after, before + before / 5) << "resident " << before << " KiB after the first round, " << after
                                          << " KiB at the end";
}

}  // namespace
