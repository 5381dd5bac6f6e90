// A program that links both shipped libraries (not their static twins) holds
// one of each process-wide object: the fixed path table, the device registry
// and the main queue are the platform's, shared by the program, Tidecore and
// Fernlink.
#include "fernlink/fernlink_main_queue.h"
#include "fernlink/send_curl_command.h"
#include "platform/devices/device_registry.h"
#include "platform/fixed_paths.h"
#include "platform/main_queue.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"
#include "tidecore/error_handler.h"
#include "tidecore/result_codes.h"
#include "tidecore/storage_client.h"
#include "tidecore/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
namespace dev = platform::devices;

class TwoLibraries : public ::testing::Test {
protected:
    void TearDown() override {
        platform::setFixedPath("curl", "");
        platform::setFixedPath("process_lock", "");
    }
    testing_support::TempDir temp_{"two-libraries"};
    const fs::path dir_{temp_.path()};
};

struct NoDevice : dev::DeviceBackend {
    dev::PassThroughResult passThrough(uint64_t, uint64_t, const dev::PassThroughRequest&) override {
        return {dev::TaskStatus::DeviceGone};
    }
};

TEST_F(TwoLibraries, AFixedPathSetOnceIsSeenByBothLibraries) {
    const fs::path curl = dir_ / "curl";
    testing_support::writeFile(curl, "#!/bin/sh\ncat >/dev/null\nprintf 'HTTP/1.1 200 OK\\r\\n\\r\\n{\"from\":\"stand-in\"}\\n'\n");
    fs::permissions(curl, fs::perms::owner_all);
    platform::setFixedPath("curl", curl.string());
    platform::setFixedPath("process_lock", (dir_ / "ps").string());

    // Fernlink runs the curl the table names ...
    auto reply = SendCurlCommand::sendCurlCommand("https://127.0.0.1/x", "GET", {}, "");
    EXPECT_EQ(reply.value("httpCode", ""), "200") << reply.dump();
    EXPECT_NE(reply.value("retData", "").find("stand-in"), std::string::npos) << reply.dump();

    // ... and Tidecore takes its process lock where the same table says.
    int lock = -1;
    ASSERT_EQ(syncByLock(&lock), I2_RC_NO_ERROR);
    EXPECT_TRUE(fs::is_regular_file(dir_ / "ps"));
    EXPECT_EQ(syncByUnLock(&lock), I2_RC_NO_ERROR);
}

TEST_F(TwoLibraries, OneRegistryAnnouncesADeviceToTheProgramAndTidecore) {
    const fs::path log = dir_ / "tidecore.log";
    ErrorHandlerConfig config{};
    config.fileFlag = 1;
    config.level = ERROR_HANDLER_LEVEL_INFO;
    config.filePath = log.c_str();
    ErrorHandler* handler = nullptr;
    ASSERT_EQ(createErrorHandler(&handler, &config), I2_RC_NO_ERROR);
    I2ClientInitParams params{};
    params.iip_pLogger = handler;
    params.iip_u32Version = 0xBABA0000u;
    params.iip_u8Mode = I2_INIT_MODE_DEFAULTS;
    ASSERT_EQ(i2_initialize(&params), I2_RC_NO_ERROR);

    auto& registry = dev::DeviceRegistry::instance();
    std::atomic<int> heard{0};
    auto subscription = registry.subscribeDevices([&](dev::DeviceEvent e, const dev::TargetInfo&) {
        if (e == dev::DeviceEvent::Arrived) ++heard;
    });
    dev::TargetInfo target;
    target.inquiry.vendor = "Corvane";
    target.inquiry.product = "TwoLibraries";
    target.paths.push_back({0, "path-0", 0, false});
    auto published = registry.publish(target, std::make_shared<NoDevice>());
    EXPECT_EQ(heard.load(), 1);

    // Discovery waits for the device monitor, which writes what it heard to the log.
    i2_discover(0);
    EXPECT_NE(testing_support::readFile(log).find("arrival of Corvane TwoLibraries"), std::string::npos) << testing_support::readFile(log);

    registry.withdraw(published.targetId);
    EXPECT_EQ(i2_finalize(), I2_RC_NO_ERROR);
    EXPECT_EQ(destroyErrorHandler(&handler), I2_RC_NO_ERROR);
}

TEST_F(TwoLibraries, FernlinkPostsToTheProgramsMainQueue) {
    EXPECT_EQ(&fernlink::mainQueue(), &platform::mainQueue());
}

}  // namespace
