#include "platform/devices/device_registry.h"
#include "platform/devices/device_service_client.h"
#include "platform/devices/device_service_protocol.h"
#include "platform/dictionary/json_text.h"
#include "platform/files/unique_fd.h"
#include "platform/time/clock.h"
#include "testing/temp_dir.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

namespace dev = platform::devices;
using nlohmann::json;

// A service that answers one client's hello with TARGET and then waits for its end.
class OneHelloService {
public:
    explicit OneHelloService(json target) {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        if (::bind(listening_.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listening_.get(), 1) != 0)
            throw std::runtime_error("cannot listen at " + path);
        thread_ = std::thread([this, target = std::move(target)] {
            platform::UniqueFd c(::accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!c || !dev::readFrame(c.get())) return;
            dev::writeFrame(c.get(), {{"op", "hello"}, {"protocol", dev::kDeviceServiceProtocol}, {"targets", {target}}});
            while (dev::readFrame(c.get())) {
            }
        });
    }
    ~OneHelloService() {
        ::shutdown(listening_.get(), SHUT_RDWR);
        thread_.join();
    }

    testing_support::TempDir folder{"device-client-test"};
    const std::string path = folder.file("devices.sock");

private:
    platform::UniqueFd listening_{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    std::thread thread_;
};

json goodTarget() {
    return {{"id", 7}, {"kind", "subsystem"}, {"peripheralType", 12}, {"vendor", "Corvane"}, {"product", "R8"},
            {"revision", "1.0"}, {"wwn", "2000000155000001"}, {"serial", "SUB-A"}, {"chain", 0},
            {"units", {{{"lun", 0}, {"type", 12}, {"bsdName", "disk2"}}}},
            {"paths", {{{"id", 1}, {"name", "p1"}, {"controller", 1}, {"usbBridge", false}}}}};
}

// A number the service sends that its field cannot hold (too large, negative,
// a fraction) is no number of the protocol: that service is no service, and
// nothing of it is published cut down to a different value.
TEST(DeviceServiceClient, NumbersOutsideTheirFieldsRangeMakeTheTargetBad) {
    const struct {
        const char* field;
        json value;
    } cases[] = {
        {"/peripheralType", 300}, {"/peripheralType", 1e10}, {"/peripheralType", 2.5}, {"/peripheralType", -1},
        {"/id", -1},              {"/id", 1e30},             {"/chain", 4294967296},  {"/paths/0/controller", 70000},
        {"/units/0/type", 256},   {"/units/0/lun", 0.5},
    };
    for (const auto& c : cases) {
        json target = goodTarget();
        target[json::json_pointer(c.field)] = c.value;
        OneHelloService service(target);
        dev::DeviceRegistry registry;
        std::string error;
        EXPECT_FALSE(dev::DeviceServiceClient::connect(registry, service.path, &error)) << c.field << " " << c.value;
        EXPECT_NE(error.find("bad target"), std::string::npos) << error;
        EXPECT_TRUE(registry.targets().empty()) << c.field;
    }
    OneHelloService service(goodTarget());
    dev::DeviceRegistry registry;
    auto client = dev::DeviceServiceClient::connect(registry, service.path);
    ASSERT_TRUE(client);
    ASSERT_EQ(registry.targets().size(), 1u);
    EXPECT_EQ(registry.targets()[0].inquiry.peripheralType, 12);
    EXPECT_EQ(registry.targets()[0].paths[0].controller, 1);
    client->close();
}

// A service that takes the connection and never answers the hello: the
// client gives up once the hello's time is up on its clock.
TEST(DeviceServiceClient, AServiceThatNeverAnswersTheHelloIsGivenUp) {
    testing_support::TempDir folder{"device-client-test"};
    const std::string path = folder.file("devices.sock");
    platform::UniqueFd listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    ASSERT_EQ(::bind(listening.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listening.get(), 1), 0);
    platform::UniqueFd taken;
    std::thread silent([&] { taken = platform::UniqueFd(::accept4(listening.get(), nullptr, nullptr, SOCK_CLOEXEC)); });

    platform::ManualClock clock;
    clock.setAutoAdvance(std::chrono::seconds(4));
    dev::DeviceRegistry registry;
    std::string error;
    EXPECT_FALSE(dev::DeviceServiceClient::connect(registry, path, &error, clock));
    silent.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(error, "the device service at " + path + " did not answer within 10 s");
    EXPECT_TRUE(registry.targets().empty());
}

// A header written flat reads as the same header made as JSON.
TEST(DeviceServiceProtocol, AFlatHeaderReadsAsTheJsonOne) {
    const std::vector<uint8_t> bytes{1, 2, 3}, more{4};
    const std::string flat = dev::FlatHeader()
                                 .name("op", "result")
                                 .count("tag", UINT64_MAX)
                                 .count("senseLength", 0)
                                 .name("status", dev::statusName(dev::TaskStatus::CheckCondition))
                                 .frame(bytes, more);
    const std::string made = dev::encodeFrame(
        {{"op", "result"}, {"tag", UINT64_MAX}, {"senseLength", 0}, {"status", "checkCondition"}}, bytes, more);
    const auto text = [](const std::string& frame) { return std::string_view(frame).substr(4, frame.size() - 8); };
    ASSERT_EQ(flat.size(), made.size());
    EXPECT_EQ(dev::parseHeader(text(flat)), dev::parseHeader(text(made)));
    EXPECT_EQ(flat.substr(0, 4), made.substr(0, 4));
    EXPECT_EQ(flat.substr(flat.size() - 4), made.substr(made.size() - 4));
    EXPECT_EQ(dev::FlatHeader().frame(), dev::encodeFrame(nlohmann::json::object()));
}

// Headers read without the general parser give what it gives, and whatever
// they do not take is left to it.
TEST(DeviceServiceProtocol, HeadersReadAsTheGeneralParserReadsThem) {
    const char* texts[] = {
        R"({})", R"({"op":"result","tag":18446744073709551615,"status":"good"})", R"({"a":1,"a":2})",
        R"({"a":"x","a":3})", R"({"n":0})", R"({"n":00})", R"({"n":01})", R"({"n":-1})", R"({"n":2.5})",
        R"({"n":1e3})", R"({"n":18446744073709551616})", R"({"n":99999999999999999999})", R"({"s":"a\"b"})",
        R"({"s":"a\u0041"})", R"({"s":"Ã©"})", R"({"s":"ÿ"})", R"({ "a":1})", R"({"a":1 })", R"({"a":true})",
        R"({"a":null})", R"({"a":[1]})", R"({"a":{"b":1}})", R"({"a":1,})", R"({"a":1}x)", R"({"a":1)", R"({"a")",
        R"({"":1})", R"({"k-y":1})", R"([1])", R"("a")", R"()", "{\"s\":\"a\x01\"}", R"({"s":""})",
    };
    for (const char* text : texts) {
        const auto general = platform::parseJson(text);
        const auto read = dev::parseHeader(text);
        if (general.is_discarded() || !general.is_object()) {
            EXPECT_FALSE(read) << text;
            continue;
        }
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(*read, general) << text;
    }
}

}  // namespace
