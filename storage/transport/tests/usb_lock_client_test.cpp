#include "storage/transport/usb_lock_client.h"

#include "platform/message_port.h"
#include "testing/running_port.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

using nlohmann::json;
using tidecore::UsbLockClient;
using tidecore::UsbLockOutcome;

using testing_support::uniquePortName;

// A lock service stand-in that answers from a script and records requests.
struct ScriptedService {
    std::function<std::optional<std::string>(int index)> script;
    std::vector<json> requests;
    std::mutex mutex;
    testing_support::RunningPort running;  // last: stopped before the rest goes

    explicit ScriptedService(const std::string& name, std::function<std::optional<std::string>(int)> s)
        : script(std::move(s)),
          running(name, [this](const std::string& req, const platform::PeerCredentials&) {
              std::lock_guard<std::mutex> lock(mutex);
              requests.push_back(json::parse(req, nullptr, false));
              return script(static_cast<int>(requests.size()) - 1);
          }) {}
};

struct Case {
    const char* name;
    std::function<std::optional<std::string>(int)> script;
    UsbLockOutcome outcome;
    int requests;
};

std::optional<std::string> said(const char* lock) {
    return json{{"method", "acquireLock"}, {"lock", lock}}.dump();
}

TEST(UsbLockClient, AcquireStopsByTheRules) {
    const std::vector<Case> cases = {
        {"approvedAtOnce", [](int) { return said("approve"); }, UsbLockOutcome::Approved, 1},
        {"approvedAfterRejects", [](int i) { return said(i < 3 ? "reject" : "approve"); }, UsbLockOutcome::Approved, 4},
        {"serviceSaysNone", [](int) { return said("none"); }, UsbLockOutcome::NoService, 1},
        {"replyWithoutMethod", [](int) { return std::optional<std::string>(R"({"method_x":1})"); },
         UsbLockOutcome::NoReply, 1},
        {"replyNotJson", [](int) { return std::optional<std::string>("no json"); }, UsbLockOutcome::NoReply, 1},
        {"replyNestedTooDeep",
         [](int) { return std::optional<std::string>(std::string(100000, '[') + std::string(100000, ']')); },
         UsbLockOutcome::NoReply, 1},
        {"noReplyAtAll", [](int) { return std::optional<std::string>(); }, UsbLockOutcome::NoReply, 1},
        {"alwaysRejected", [](int) { return said("reject"); }, UsbLockOutcome::GaveUp, UsbLockClient::kMaxTries},
        {"unknownLockWord", [](int) { return said("eject"); }, UsbLockOutcome::GaveUp, UsbLockClient::kMaxTries},
    };
    const std::uint8_t block[] = {0xd8, 0xba, 0x07, 0x04, 0x00, 0x1f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedService service(uniquePortName(c.name), c.script);
        ASSERT_TRUE(service.running.port);
        platform::ManualClock clock;
        UsbLockClient client(service.running.port->name(), clock);

        EXPECT_EQ(client.acquireUSBLock(block, sizeof block), c.outcome);
        ASSERT_EQ(static_cast<int>(service.requests.size()), c.requests);
        EXPECT_EQ(clock.slept(), (c.requests - 1) * std::chrono::milliseconds(5));
        for (int i = 0; i < c.requests; ++i) {
            const json expected = {{"method", "acquireLock"}, {"pid", ::getpid()},
                                   {"command", "d8 ba 07 04 00 1f "}, {"retry", i}};
            ASSERT_EQ(service.requests[i], expected);
        }
    }
}

TEST(UsbLockClient, WithoutAServiceGoesOnAtOnce) {
    platform::ManualClock clock;
    UsbLockClient client(uniquePortName("absent"), clock);
    const std::uint8_t block[] = {1, 2};
    EXPECT_EQ(client.acquireUSBLock(block, sizeof block), UsbLockOutcome::NoService);
    EXPECT_EQ(clock.slept(), std::chrono::nanoseconds(0));
    EXPECT_EQ(client.sendDict(json{{"method", "acquireLock"}}), (json{{"method", "none"}, {"lock", "none"}}));
}

TEST(UsbLockClient, ReleaseSendsOneRequestAndIgnoresTheReply) {
    ScriptedService service(uniquePortName("release"), [](int) { return std::optional<std::string>("garbage"); });
    ASSERT_TRUE(service.running.port);
    platform::ManualClock clock;
    UsbLockClient client(service.running.port->name(), clock);
    const std::uint8_t block[] = {0xab};
    client.releaseUSBLock(block, sizeof block);
    ASSERT_EQ(service.requests.size(), 1u);
    EXPECT_EQ(service.requests[0],
              (json{{"method", "releaseLock"}, {"pid", ::getpid()}, {"command", "ab "}, {"retry", 0}}));
    EXPECT_EQ(clock.slept(), std::chrono::nanoseconds(0));
}

TEST(UsbLockClient, CommandTextFitsTheRequestBuffer) {
    std::vector<std::uint8_t> bytes(300, 0x5a);
    EXPECT_EQ(UsbLockClient::commandText(bytes.data(), 0), "");
    EXPECT_EQ(UsbLockClient::commandText(nullptr, 4), "");
    EXPECT_EQ(UsbLockClient::commandText(bytes.data(), 2), "5a 5a ");
    // 170 whole bytes (510 characters) fit in 511; the rest is cut.
    std::string text = UsbLockClient::commandText(bytes.data(), bytes.size());
    EXPECT_EQ(text.size(), 510u);
    EXPECT_EQ(text.substr(text.size() - 3), "5a ");
}

TEST(UsbLockClient, DefaultPortNameFollowsTheSharedIdentifier) {
    ::setenv("CORVANE_LOCK_PORT_ID", "org.example.lock", 1);
    EXPECT_EQ(UsbLockClient().portName(), "org.example.lock.USBFilterPort");
    ::unsetenv("CORVANE_LOCK_PORT_ID");
    EXPECT_EQ(UsbLockClient().portName(), platform::usbLockPortName());
}

}  // namespace
