#include "platform/devices/device_registry.h"
#include "platform/devices/device_service_client.h"
#include "platform/devices/device_service_protocol.h"
#include "platform/files/unique_fd.h"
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

}  // namespace
