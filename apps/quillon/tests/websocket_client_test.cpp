// The device plug notifier against the bundle's stand-in websocket server,
// with simulated devices that the device service adds and removes. Each test
// runs in a private network namespace (the websocket port is the fixed 9500).
#include "apps/quillon/config_setting.h"
#include "apps/quillon/sw_manager.h"
#include "apps/quillon/tests/quillon_fixture.h"
#include "apps/quillon/websocket_client.h"
#include "platform/devices/device_service_client.h"
#include "platform/system_log.h"
#include "testing/interactive_child.h"
#include "testing/joined_thread.h"
#include "testing/private_network.h"
#include "testing/stepped_clock.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace quillon_test {
namespace {

namespace dev = platform::devices;
using testing_support::InteractiveChild;

const std::string kDeviceService = CORVANE_BINARY_DIR "/testing/programs/corvane-simd";

class Notifier : public QuillonTest {
protected:
    void SetUp() override {
        if (auto why = testing_support::enterPrivateNetwork(); !why.empty()) GTEST_SKIP() << why;
        QuillonTest::SetUp();
        ASSERT_EQ(ConfigSetting::getWebsocketport(), "9500");
    }

    // The bundle's websocket server on the websocket port; it prints every text it gets.
    std::unique_ptr<InteractiveChild> startServer() {
        auto server = std::make_unique<InteractiveChild>(
            quillon::bundleResource(SWManager::websocket_name()), std::vector<std::string>{"port=9500", "host=127.0.0.1"});
        EXPECT_TRUE(server->waitForLine("listening on 127.0.0.1:9500"));
        return server;
    }
};

// The main queue of the test: the registrations' events are handled on its thread.
struct RunLoop {
    platform::MainQueue queue;
    std::thread thread{[this] { queue.run(); }};
    ~RunLoop() {
        queue.stop();
        thread.join();
    }
};

TEST_F(Notifier, EachFamilySendsItsTextsAndDevicesPresentAtStartOnlyTheirRemoval) {
    auto server = startServer();
    const std::string socket = scratch->file("devices.sock");
    const std::string model = scratch->file("model.json");
    std::ofstream(model) << R"({"subsystems": [
        {"serial": "TB-1", "wwn": "2000000155000001", "peripheralType": 3},
        {"serial": "V5-1", "wwn": "2000000155000002", "usbBridge": true,
         "usbVendorName": "Corvane Technology Inc", "usbProductName": "Veltrix5"},
        {"serial": "Q4-1", "wwn": "2000000155000003", "usbBridge": true,
         "usbVendorName": "Corvane Technology Inc", "usbProductName": "Veltrix5 Q4"},
        {"serial": "OTHER-1", "wwn": "2000000155000004", "usbBridge": true,
         "usbVendorName": "Another Maker Inc", "usbProductName": "Veltrix5"}]})";
    InteractiveChild service(kDeviceService, {model, "--socket", socket});
    ASSERT_TRUE(service.waitForLine("serving 4 simulated subsystem(s)"));

    dev::DeviceRegistry registry;
    auto devices = dev::DeviceServiceClient::connect(registry, socket);
    ASSERT_TRUE(devices);
    ASSERT_EQ(registry.targets().size(), 4u);
    RunLoop loop;
    WebSocket_Client client(registry, loop.queue);
    client.setDevice_status("device_changed");
    client.registerVeltrixDeviceTBCallbackHandler();
    client.registerHostDeviceCallbackHandler();
    client.registerVeltrix5Q4DeviceCallbackHandler();
    EXPECT_EQ(client.device_status(), "");

    auto control = [&](const std::string& action, const std::string& serial) {
        auto answer = devices->control({{"action", action}, {"serial", serial}});
        ASSERT_TRUE(answer && answer->value("ok", false)) << action << " " << serial;
    };
    // The devices were there before the registrations: the first text the
    // server gets is the first removal, no arrival.
    const struct {
        const char* serial;
        const char* unplug;
        const char* plug;
    } kFamilies[] = {
        {"TB-1", R"({"method":"discovery","device":["das"],"status":"unplug"})",
         R"({"method":"discovery","device":["das"],"status":"plug"})"},
        {"V5-1", R"({"method":"discovery","device":["das","pcie"],"status":"unplug"})",
         R"({"method":"discovery","device":["das","pcie"],"status":"plug"})"},
        {"Q4-1", R"({"method":"discovery","device":["pcie"],"status":"unplug"})",
         R"({"method":"discovery","device":["pcie"],"status":"plug"})"},
    };
    for (const auto& f : kFamilies) {
        SCOPED_TRACE(f.serial);
        // A device of another maker sends nothing, before or after.
        control("detach", "OTHER-1");
        control("attach", "OTHER-1");
        control("detach", f.serial);
        EXPECT_EQ(server->readLine(), f.unplug);
        EXPECT_EQ(client.device_status(), "device_changed");
        client.setDevice_status("");
        control("attach", f.serial);
        EXPECT_EQ(server->readLine(), f.plug);
        EXPECT_EQ(client.device_status(), "device_changed");
    }
}

TEST_F(Notifier, TheLoopDropsTheConnectionWhenTheServerGoesAndReconnectsWhenItComesBack) {
    auto server = startServer();
    testing_support::SteppedClock stepped;
    dev::DeviceRegistry registry;
    WebSocket_Client client(registry, platform::mainQueue(), stepped);
    // A failed assertion below still ends the loop (wherever it waits) and joins its thread.
    std::atomic<bool> ended{false};
    testing_support::JoinedThread loop(
        [&] {
            client.createWebSocket();
            ended = true;
        },
        [&] {
            client.stopWebSocketLoop();
            while (!ended) {
                stepped.advance(std::chrono::seconds(1));
                std::this_thread::yield();
            }
        });

    // The first pass runs at once and connects.
    ASSERT_TRUE(stepped.waitForSleepers());
    auto first = client.webSocket();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->url(), "ws://localhost:9500");
    client.sendMessage("first");
    EXPECT_EQ(server->readLine(), "first");
    EXPECT_EQ(client.webSocket(), first) << "the loop's connection carried it";

    // Nothing changes while the server listens.
    ASSERT_TRUE(stepped.advanceAndSettle(std::chrono::seconds(5)));
    EXPECT_EQ(client.webSocket(), first);

    server->signal(SIGTERM);
    server->wait();
    ASSERT_TRUE(stepped.advanceAndSettle(std::chrono::seconds(5)));
    EXPECT_FALSE(client.webSocket()) << "closed and dropped once the port is free";

    server = startServer();
    ASSERT_TRUE(stepped.advanceAndSettle(std::chrono::seconds(5)));
    auto second = client.webSocket();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    // Whether it is still opening or open, the text goes on this connection.
    client.sendMessage("second");
    EXPECT_EQ(server->readLine(), "second");
    EXPECT_EQ(client.webSocket(), second);

    loop.join();
    client.close();
}

TEST_F(Notifier, TextsHandedOverWhileOpeningArriveInOrderAndNoServerMeansNoSend) {
    std::vector<std::string> logged;
    std::mutex logMutex;
    platform::setSystemLogSink([&](int, const std::string& text) {
        std::lock_guard lock(logMutex);
        logged.push_back(text);
    });
    dev::DeviceRegistry registry;
    WebSocket_Client client(registry, platform::mainQueue());
    // No server: the text goes to a connection that never opens.
    client.sendMessage("lost");
    ASSERT_TRUE(client.webSocket());
    {
        std::lock_guard lock(logMutex);
        EXPECT_EQ(logged, std::vector<std::string>{"WebSocket is not open. State: 0"});
    }

    auto server = startServer();
    client.connectWebSocket();
    const auto opening = client.webSocket();
    for (const char* text : {"one", "two", "three"}) client.sendMessage(text);
    for (const char* text : {"one", "two", "three"}) EXPECT_EQ(server->readLine(), text);
    EXPECT_EQ(client.webSocket(), opening);
    client.close();
    platform::setSystemLogSink(nullptr);
}

}  // namespace
}  // namespace quillon_test
