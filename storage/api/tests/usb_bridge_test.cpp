// USB bridge maintenance against a simulated subsystem behind a USB bridge,
// a device of a device service that the process reaches through its socket:
// the vendor command blocks, the NVRAM record, the firmware pieces, and the
// USB command lock asked around every command.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "storage/api/usb_bridge_state.h"
#include "storage/transport/inband_transport.h"
#include "testing/device_service/device_service.h"
#include "testing/flash_images.h"
#include "testing/running_port.h"
#include "testing/simulated_storage.h"
#include "testing/simulator/sim_handlers.h"
#include "testing/temp_dir.h"
#include "tidecore/i2_passthru.h"
#include "tidecore/i2_usb_bridge.h"
#include "tidecore/result_codes.h"

namespace {

using namespace testing_support;

bool raw(const RecordedCommand& r) { return r.cdb.size() < 2 || r.cdb[0] != 0xD8 || r.cdb[1] != 0xBA; }

class UsbBridge : public ::testing::Test {
protected:
    void start(bool usb) {
        storage.reset();
        SimSubsystemModel m;
        m.usbBridge = usb;
        storage = std::make_unique<SimulatedStorage>(std::vector<SimSubsystemModel>{m}, nullptr, 4,
                                                     SimulatedStorage::Reach::DeviceService);
        ASSERT_EQ(storage->service()->clientCount(), 1u);
    }
    void SetUp() override {
        ::setenv("CORVANE_LOCK_PORT_ID", uniquePortName("usb-bridge-lock").c_str(), 1);  // no service: go on alone
        start(true);
    }
    void TearDown() override {
        storage.reset();
        tidecore::usbfw_flag = 0;
        ::unsetenv("CORVANE_LOCK_PORT_ID");
    }
    SimulatedSubsystem& sim() { return storage->subsystem(); }
    static uint64_t dev() { return SimulatedStorage::device(); }
    std::vector<RecordedCommand> rawCommands() {
        std::vector<RecordedCommand> out;
        for (const auto& r : sim().recorded())
            if (raw(r)) out.push_back(r);
        return out;
    }
    FlashImageParam file(const std::vector<uint8_t>& bytes) {
        writeImageFile(dir.file("usb.bin"), bytes);
        FlashImageParam p{};
        std::snprintf(p.rpf_uTransfer.rpf_u8ImageFilePath, sizeof p.rpf_uTransfer.rpf_u8ImageFilePath, "%s",
                      dir.file("usb.bin").c_str());
        return p;
    }

    std::unique_ptr<SimulatedStorage> storage;
    TempDir dir{"usb-bridge"};
};

std::vector<uint8_t> pattern(size_t size) {
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; ++i) v[i] = static_cast<uint8_t>(i * 7 + 1);
    return v;
}

TEST_F(UsbBridge, ADeviceNotBehindTheBridgeGetsNoBridgeCommand) {
    start(false);
    uint8_t buffer[I2_USB_NVRAM_SIZE] = {};
    char text[64];
    uint32_t flag = 0;
    UsbImageParam usb{};
    FlashImageParam image = file(pattern(100));
    EXPECT_EQ(i2_rescanforH3u(dev(), 1), 0x4027u);
    EXPECT_EQ(i2_mac_getChipInfo(dev(), 1, buffer), 0x4027u);
    EXPECT_EQ(i2_mac_getNVRAM(dev(), 1, buffer), 0x4027u);
    EXPECT_EQ(i2_mac_flashNVRAM(dev(), 1, buffer), 0x4027u);
    EXPECT_EQ(i2_mac_getUSBSpeed(dev(), 1, buffer), 0x4027u);
    EXPECT_EQ(i2_mac_flashUSBFWbin(dev(), 1, &image, &usb), 0x4027u);
    EXPECT_EQ(i2_mac_setNVRAM(dev(), 1, &image, &usb, buffer), 0x4027u);
    EXPECT_EQ(i2_mac_checkUSBFWVersion(dev(), 1, &usb, &flag), 0x4027u);
    EXPECT_EQ(i2_getUSBFWVersion(dev(), 1, text), I2_RC_COMMAND_NOT_SUPPORTED_BY_PRODUCT);
    EXPECT_TRUE(rawCommands().empty());
}

TEST_F(UsbBridge, TheChipsVersionIsReadAndComparedWithTheImages) {
    char text[64];
    ASSERT_EQ(i2_getUSBFWVersion(dev(), 1, text), I2_RC_NO_ERROR);
    EXPECT_STREQ(text, "2.1.0.7");
    auto cmds = rawCommands();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].cdb, (std::vector<uint8_t>{0xE0, 0xF4, 0xE7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(cmds[0].dataLength, 16u);
    EXPECT_EQ(cmds[0].timeoutSeconds, 10u);

    struct Case {
        uint8_t major, minor, build;
        uint32_t fourth;
        uint32_t different;
    };
    const Case cases[] = {{2, 1, 0, 7, 0}, {3, 1, 0, 7, 1}, {2, 0, 0, 7, 1}, {2, 1, 1, 7, 1}, {2, 1, 0, 8, 1}};
    for (const Case& c : cases) {
        UsbImageParam usb{};
        usb.usb_u8VersionMajor = c.major, usb.usb_u8VersionMinor = c.minor, usb.usb_u8VersionBuild = c.build;
        usb.usb_u32VersionFourth = c.fourth;
        uint32_t flag = 99;
        ASSERT_EQ(i2_mac_checkUSBFWVersion(dev(), 1, &usb, &flag), I2_RC_NO_ERROR);
        EXPECT_EQ(flag, c.different);
    }
}

TEST_F(UsbBridge, TheDefaultNvramRecordIsBuiltWrittenReadBackAndMarksTheNextShutdown) {
    std::vector<uint8_t> image = pattern(4000);
    FlashImageParam param = file(image);
    UsbImageParam usb{};
    uint8_t record[I2_USB_NVRAM_SIZE];
    ASSERT_EQ(i2_mac_setNVRAM(dev(), 1, &param, &usb, record), I2_RC_NO_ERROR);
    EXPECT_EQ(record[0] | record[1] << 8, 0x04E5);
    EXPECT_EQ(record[2] | record[3] << 8, 0x8870);
    EXPECT_TRUE(std::equal(record + 4, record + 8, image.begin() + 4));  // from the file's start
    EXPECT_EQ(record[12], 0x22);
    EXPECT_EQ(record[48], 0x22);
    EXPECT_EQ(record[84], 0x28);
    EXPECT_STREQ(reinterpret_cast<char*>(record + 14), "Corvane");
    EXPECT_STREQ(reinterpret_cast<char*>(record + 50), "Veltrix RAID System");
    EXPECT_STREQ(reinterpret_cast<char*>(record + 86), "2000000155000001");  // the WWN without "-"
    EXPECT_STREQ(reinterpret_cast<char*>(record + 200), "Veltrix RAID Volume");
    EXPECT_TRUE(rawCommands().empty());  // built, not written

    ASSERT_EQ(i2_mac_flashNVRAM(dev(), 1, record), I2_RC_NO_ERROR);
    EXPECT_TRUE(std::equal(record, record + sizeof record, sim().channelState().bridgeNvram.begin()));
    uint8_t back[I2_USB_NVRAM_SIZE] = {};
    ASSERT_EQ(i2_mac_getNVRAM(dev(), 1, back), I2_RC_NO_ERROR);
    EXPECT_EQ(std::memcmp(back, record, sizeof back), 0);

    const uint8_t action[2] = {0, 1};
    ASSERT_EQ(i2_shutdown(dev(), 1, action), I2_RC_NO_ERROR);
    EXPECT_TRUE(sim().channelState().shutdownUsbFlag);

    // The identity of an image's USB part, and bytes 4-7 of its last 512 bytes.
    usb.usb_u32Source = 1;
    usb.usb_u32checkUSB = 1;
    usb.usb_u16VendorId = 0x1234, usb.usb_u16ProductId = 0x5678, usb.usb_u8NvramOption = 3;
    std::memcpy(usb.usb_achVendor, "VendorSixteen!!!", 16);  // all 16 bytes, no terminator
    std::strcpy(usb.usb_achProductName, "Box");
    ASSERT_EQ(i2_mac_setNVRAM(dev(), 1, &param, &usb, record), I2_RC_NO_ERROR);
    EXPECT_EQ(record[0] | record[1] << 8, 0x1234);
    EXPECT_TRUE(std::equal(record + 4, record + 8, image.end() - 512 + 4));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record + 14), 16), "VendorSixteen!!!");
    EXPECT_EQ(record[30], 0);
    EXPECT_STREQ(reinterpret_cast<char*>(record + 50), "Box");
    EXPECT_EQ(record[244], 3);
}

TEST_F(UsbBridge, FirmwareTravelsIn1024BytePiecesAndNothingPast128KiB) {
    struct Case {
        size_t size;
        uint32_t source;
        uint32_t expected;
        size_t pieces;
    };
    const Case cases[] = {
        {2500, 0, I2_RC_NO_ERROR, 3},
        {131072, 0, I2_RC_NO_ERROR, 128},
        {131073, 0, I2_RC_INVALID_PARAMETER, 0},
        {0, 0, I2_RC_INVALID_PARAMETER, 0},
        {2500, 2, I2_RC_INVALID_PARAMETER, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        sim().clearRecord();
        sim().channelState().bridgeFirmware.clear();
        const auto firmware = pattern(c.size);
        FlashImageParam param = file(firmware);
        UsbImageParam usb{};
        usb.usb_u32Source = c.source;
        EXPECT_EQ(i2_mac_flashUSBFWbin(dev(), 1, &param, &usb), c.expected);
        auto cmds = rawCommands();
        ASSERT_EQ(cmds.size(), c.pieces);
        for (size_t i = 0; i < cmds.size(); ++i) {
            const auto& cdb = cmds[i].cdb;
            EXPECT_EQ(cdb[0], 0x3B);
            EXPECT_EQ(cdb[1], 0x0E);
            EXPECT_EQ(size_t{cdb[3]} << 16 | size_t{cdb[4]} << 8 | cdb[5], i * 1024);
            EXPECT_EQ(size_t{cdb[6]} << 16 | size_t{cdb[7]} << 8 | cdb[8], 1024u);
            EXPECT_EQ(cmds[i].dataOut.size(), 1024u);
        }
        if (c.pieces) {
            const auto& written = sim().channelState().bridgeFirmware;
            ASSERT_EQ(written.size(), c.pieces * 1024);
            EXPECT_TRUE(std::equal(firmware.begin(), firmware.end(), written.begin()));
        }
    }
    // The USB part at the end of an image file.
    sim().clearRecord();
    sim().channelState().bridgeFirmware.clear();
    auto image = pattern(10000);
    FlashImageParam param = file(image);
    UsbImageParam usb{};
    usb.usb_u32Source = 1;
    usb.usb_u32checkUSB = 1;
    usb.usb_u32USBImagesize = 3000;
    ASSERT_EQ(i2_mac_flashUSBFWbin(dev(), 1, &param, &usb), I2_RC_NO_ERROR);
    EXPECT_TRUE(std::equal(image.end() - 3000, image.end(), sim().channelState().bridgeFirmware.begin()));
    usb.usb_u32USBImagesize = 10001;  // more than the file holds
    EXPECT_EQ(i2_mac_flashUSBFWbin(dev(), 1, &param, &usb), I2_RC_FAILED_TO_READ_FILE);
    std::strcpy(param.rpf_uTransfer.rpf_u8ImageFilePath, dir.file("missing.bin").c_str());
    EXPECT_EQ(i2_mac_flashUSBFWbin(dev(), 1, &param, &usb), I2_RC_IMAGE_FILE_CANNOT_OPEN);
}

TEST_F(UsbBridge, TheRescanAsksTheBridgeAndRediscovers) {
    ASSERT_EQ(i2_rescanforH3u(dev(), 1), I2_RC_NO_ERROR);
    EXPECT_EQ(sim().channelState().bridgeRescans, 1u);
    auto cmds = rawCommands();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(std::string(cmds[0].cdb.begin() + 1, cmds[0].cdb.begin() + 8), "Corvane");
    EXPECT_EQ(cmds[0].timeoutSeconds, 60u);
    uint8_t speed[I2_USB_SPEED_SIZE] = {};
    ASSERT_EQ(i2_mac_getUSBSpeed(dev(), 1, speed), I2_RC_NO_ERROR);
    EXPECT_EQ(speed[0], 0x0F);
}

TEST_F(UsbBridge, EachCommandTakesTheLockOnceBeforeAndGivesItBackOnceAfter) {
    const std::string id = uniquePortName("usb-bridge-service");
    ::setenv("CORVANE_LOCK_PORT_ID", id.c_str(), 1);
    struct Event {
        std::string method, command;
        size_t sentBefore;
    };
    std::vector<Event> events;
    std::mutex mutex;
    RunningPort service(platform::usbLockPortName(), [&](const std::string& request, const platform::PeerCredentials&) {
        const auto parsed = nlohmann::json::parse(request);
        std::lock_guard guard(mutex);
        events.push_back({parsed["method"], parsed["command"], sim().recorded().size()});
        return std::optional<std::string>(nlohmann::json{{"method", parsed["method"]}, {"lock", "approve"}}.dump());
    });
    ASSERT_TRUE(service.port) << service.error;
    tidecore::ib_setUsbCommandLock(nullptr);  // the transport's own lock client
    uint8_t info[I2_USB_CHIP_INFO_SIZE] = {};
    ASSERT_EQ(i2_mac_getChipInfo(dev(), 1, info), I2_RC_NO_ERROR);

    const auto commands = sim().recorded();
    std::lock_guard guard(mutex);
    // Every command of the call went over the bridge between one acquire and one release.
    ASSERT_EQ(events.size(), 2 * commands.size());
    for (size_t i = 0; i < commands.size(); ++i) {
        std::string text;
        char hex[4];
        for (uint8_t b : commands[i].cdb) std::snprintf(hex, sizeof hex, "%02x ", b), text += hex;
        EXPECT_EQ(events[2 * i].method, "acquireLock");
        EXPECT_EQ(events[2 * i].command, text);
        EXPECT_EQ(events[2 * i].sentBefore, i);
        EXPECT_EQ(events[2 * i + 1].method, "releaseLock");
        EXPECT_EQ(events[2 * i + 1].command, text);
        EXPECT_EQ(events[2 * i + 1].sentBefore, i + 1);
    }
    EXPECT_EQ(events[events.size() - 2].command.rfind("e0 f4 e7 ", 0), 0u);
}

TEST_F(UsbBridge, ACommandRunsOnWhenNoLockServiceAnswers) {
    // A service that takes the request and never answers: the command goes on
    // without the lock and is not given back.
    const std::string id = uniquePortName("usb-bridge-silent");
    ::setenv("CORVANE_LOCK_PORT_ID", id.c_str(), 1);
    std::vector<std::string> methods;
    std::mutex mutex;
    RunningPort service(platform::usbLockPortName(), [&](const std::string& request, const platform::PeerCredentials&) {
        std::lock_guard guard(mutex);
        methods.push_back(nlohmann::json::parse(request)["method"]);
        return std::optional<std::string>();
    });
    ASSERT_TRUE(service.port) << service.error;
    tidecore::ib_setUsbCommandLock(nullptr);  // the transport's own lock client
    uint8_t info[I2_USB_CHIP_INFO_SIZE] = {};
    ASSERT_EQ(i2_mac_getChipInfo(dev(), 1, info), I2_RC_NO_ERROR);
    EXPECT_EQ(info[12], 2);
    std::lock_guard guard(mutex);
    EXPECT_EQ(methods.size(), sim().recorded().size());
    for (const auto& m : methods) EXPECT_EQ(m, "acquireLock");
}

}  // namespace
