// Enclosure and iSCSI replies of the simulated subsystem, asked through the
// storage client and read with the decoders.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "testing/simulated_storage.h"
#include "testing/temp_dir.h"
#include "tidecore/decode_enclosure.h"
#include "tidecore/decode_iscsi.h"
#include "tidecore/i2_enclosure.h"
#include "tidecore/i2_iscsi.h"
#include "tidecore/result_codes.h"

namespace {

using namespace testing_support;

std::vector<SimSubsystemModel> model(const TempDir& dir, const char* storage) {
    const std::string path = dir.file("model.json");
    std::ofstream(path) << R"({"serial": "DEC-1", "storage": )" << storage << "}";
    return loadModelFile(path);
}

TEST(SimulatedReplies, EnclosureStatusReadThroughTheDecoders) {
    TempDir dir;
    SimulatedStorage storage(model(dir, R"({"enclosures": [{
        "id": 0, "productCode": 7,
        "fans": [{"status": 0, "speedReading": 30}, {"status": 1, "speedReading": 0}],
        "powerSupplies": [{"status": 16}],
        "slots": [{"location": 1}, {"location": 2}, {"location": 3}],
        "temperatureSensors": [{"temperature": 40, "status": 0}, {"temperature": 52, "status": 1}],
        "voltageSensors": [{"voltage": 51, "status": 1}, {"voltage": 80, "status": 1},
                           {"voltage": 192, "status": 1}, {"voltage": 17, "status": 1},
                           {"voltage": 18, "status": 0}],
        "temperatureWarning": 50, "temperatureCritical": 60, "pollInterval": 15,
        "controllerTemperature": 45}]})"));
    std::vector<uint8_t> info(4096), status(4096);
    ObjectQueryRequest q{};
    q.oqr_u32Count = 1;
    ASSERT_EQ(i2_getEnclosureInfo(SimulatedStorage::device(), 1, &q, info.data(), info.size()), 0u);
    ASSERT_EQ(i2_getEnclosureStatus(SimulatedStorage::device(), 1, 0, status.data()), 0u);
    const auto* e = reinterpret_cast<const EnclosureInfoRecord*>(info.data() + 64);
    ASSERT_EQ(e->ei_u8NumFans, 2);
    ASSERT_EQ(e->ei_u8NumVoltageSensors, 5);

    EXPECT_STREQ(decod_getStringFanStatus(decod_getEnclFanStatus(e, 1, status.data()), 0),
                 "Malfunction");
    EXPECT_EQ(decod_getEnclFanSpeed(e, 0, status.data()), 3000u);
    EXPECT_EQ(decod_getEnclFanSpeed(e, 1, status.data()), 0u);
    EXPECT_STREQ(decod_getStringPsuStatus(decod_getEnclPsuStatus(e, 0, status.data())),
                 "Detected and Powered On");
    EXPECT_EQ(decod_getEnclSlotLocation(e, 2, status.data()), 3);

    char text[40];
    decod_getStringTemperature(text, decod_getEnclTemperature(e, 1, status.data()), 1);
    EXPECT_STREQ(text, "52C/125F");
    EXPECT_STREQ(decod_getStringTemperaturStatus(decod_getEnclTemperature(e, 1, status.data()),
                                                 decod_getEnclTempThWarning(e, status.data()),
                                                 decod_getEnclTempThCritical(e, status.data())),
                 "warning");
    EXPECT_EQ(decod_getEnclPollInterval(e, status.data()), 15);
    EXPECT_EQ(decod_getEnclCtrlTemp(e, status.data()), 45);

    decod_getStringVoltage(text, decod_getEnclVoltage(e, 0, status.data(), nullptr));
    EXPECT_STREQ(text, "3.3V");
    // With five sensors the voltage statuses lie clear of the enclosure-wide values.
    decod_getStringVoltageStatus(text, decod_getVoltageStatus(e, 4, status.data()));
    EXPECT_STREQ(text, "Malfunctioning");
    decod_getStringVoltageStatus(text, decod_getVoltageStatus(e, 3, status.data()));
    EXPECT_STREQ(text, "Operational");
    uint8_t kind = 0;
    decod_getStringVoltageSensorType(text, e, 4, &kind);
    EXPECT_STREQ(text, "1.2V");
}

TEST(SimulatedReplies, IscsiPortsReadThroughTheDecoders) {
    TempDir dir;
    SimulatedStorage storage(model(dir, R"({"iscsiPorts": [
        {"id": 0, "linkStatus": 1}, {"id": 1, "linkStatus": 2}, {"id": 3, "linkStatus": 3}]})"));
    uint8_t request[8] = {};
    request[1] = 0;  // from port 0
    request[2] = 1;  // the ports
    request[4] = 8;  // count
    std::vector<uint8_t> buffer(4096);
    ASSERT_EQ(i2_getiSCSIInfo(SimulatedStorage::device(), 1, request, buffer.data(), buffer.size()), 0u);
    uint32_t count = 0;
    ASSERT_EQ(decod_getISCSINumOfPorts(buffer.data(), &count), 0u);
    EXPECT_EQ(count, 3u);
    const uint8_t* port = nullptr;
    ASSERT_EQ(decod_locateISCSIPortData(buffer.data(), 3, &port), 0u);
    EXPECT_STREQ(decod_getStringPortLinkStatus(port[2]), "Error");
    EXPECT_EQ(decod_locateISCSIPortData(buffer.data(), 2, &port), I2_RC_NOT_FOUND);
}

}  // namespace
