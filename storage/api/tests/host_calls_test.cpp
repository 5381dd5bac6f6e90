// The host, host LUN, driver, topology and ping calls against the simulated
// subsystems and the host as the OS bridge sees it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/fixed_paths.h"
#include "storage/api/host_lun_match.h"
#include "storage/api/iscsi_ping.h"
#include "storage/transport/inband_transport.h"
#include "testing/file_text.h"
#include "testing/simulated_storage.h"
#include "testing/simulator/sim_model.h"
#include "testing/temp_dir.h"
#include "tidecore/decode_logdrv.h"
#include "tidecore/i2_drives.h"
#include "tidecore/i2_host_info.h"
#include "tidecore/i2_iscsi.h"
#include "tidecore/os_bridge.h"
#include "tidecore/result_codes.h"

namespace {

using namespace testing_support;

const uint64_t D = SimulatedStorage::device();

TEST(HostInfo, NeedsRoomForEveryInterfaceAndCopiesWithinTheFields) {
    SimulatedStorage storage;
    HostInfo host{};
    ASSERT_EQ(getHostInfo(&host), 0u);
    const uint32_t needed = 472 + 64 * host.hi_u32InterfaceCount;
    std::vector<uint8_t> bytes(sizeof(HostInfoRecord) + 1, 0xEE);
    auto* record = reinterpret_cast<HostInfoRecord*>(bytes.data());
    EXPECT_EQ(i2_getHostInfo(D, 1, record, needed - 1), I2_RC_BUFFER_IS_TOO_SMALL);
    EXPECT_EQ(bytes[0], 0xEE);
    ASSERT_EQ(i2_getHostInfo(D, 1, record, needed), 0u);
    EXPECT_EQ(bytes[needed], 0xEE);  // nothing past the length it needs
    EXPECT_EQ(record->hir_u32InterfaceCount, host.hi_u32InterfaceCount);
    EXPECT_EQ(std::string(record->hir_acHostName), std::string(host.hi_acHostName).substr(0, 63));
    EXPECT_EQ(std::string(record->hir_acSystem), std::string(host.hi_acSystem).substr(0, 127));
    for (uint32_t i = 0; i < host.hi_u32InterfaceCount; ++i) {
        EXPECT_EQ(std::string(record->hir_aInterfaces[i].hri_acName),
                  std::string(host.hi_aInterfaces[i].hii_acName).substr(0, 15));
        EXPECT_STREQ(record->hir_aInterfaces[i].hri_acAddress, host.hi_aInterfaces[i].hii_acIpAddress);
    }
    EXPECT_EQ(i2_getHostInfo(D, 1, nullptr, needed), I2_RC_INVALID_PARAMETER);
    storage.finalize();
    EXPECT_EQ(i2_getHostInfo(D, 1, record, needed), I2_RC_NOT_INITIALIZED);
}

TEST(DriverInfo, ClearsTheTextAndGivesTheTransportsAnswer) {
    SimulatedStorage storage;
    using Call = uint32_t (*)(uint64_t, uint32_t, char*);
    using Query = uint32_t (*)(char*, uint32_t);
    const std::pair<Call, Query> calls[] = {{i2_getDriverInfo, tidecore::ib_getDriverInfo},
                                            {i2_getDriverInfoPro, tidecore::ib_getProDriverInfo}};
    for (auto [call, query] : calls) {
        char expected[DRIVER_INFO_TEXT_SIZE] = {};
        const uint32_t want = query(expected, sizeof expected);
        char text[DRIVER_INFO_TEXT_SIZE];
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(call(D, 1, text), want);
        EXPECT_EQ(std::memcmp(text, expected, sizeof text), 0);
        EXPECT_EQ(call(D, 1, nullptr), I2_RC_INVALID_PARAMETER);
    }
    storage.finalize();
    char text[DRIVER_INFO_TEXT_SIZE];
    EXPECT_EQ(i2_getDriverInfo(D, 1, text), I2_RC_NOT_INITIALIZED);
}

TEST(HostLunInfo, TheHostReportsNoLunsAndAShortHeaderIsRefused) {
    SimulatedStorage storage;
    HostLunFilter all{};
    std::vector<uint8_t> buffer(1024, 0xEE);
    EXPECT_EQ(i2_getHostLunInfo(D, 1, &all, buffer.data(), 63), I2_RC_BUFFER_IS_TOO_SMALL);
    EXPECT_EQ(i2_getHostLunInfo(D, 1, &all, buffer.data(), 1024), I2_RC_LOGICAL_DRIVE_NOT_FOUND);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), 1024);  // cleared whole
    EXPECT_EQ(i2_getHostLunInfo(D, 1, nullptr, buffer.data(), 1024), I2_RC_INVALID_PARAMETER);
}

// Host LUN entries matched to the standard subsystem's logical drive 0.
TEST(HostLunInfo, MatchesBySerialAndCountsOnlyTheEntriesWritten) {
    SimulatedStorage storage;
    std::vector<uint8_t> drives(65535);
    ObjectQueryRequest request{};
    request.oqr_u32Count = 32;
    ASSERT_EQ(i2_getLogDrvInfo(D, 1, &request, drives.data(), 65535), 0u);
    uint32_t count = 0, dataSize = 0;
    std::memcpy(&dataSize, &drives[36], 4);
    ASSERT_EQ(decod_getBufferCountLogDrvInfo(drives.data(), dataSize + 64, &count), 0u);
    ASSERT_GE(count, 1u);
    char serial[41] = {};
    decod_getStringLogDrvSerialNo(serial, &drives[64 + LOGDRV_INFO_SERIAL_OFFSET]);

    auto entry = [&](uint16_t hostId, std::string text) {
        HostLunEntry e{};
        e.hle_u16HostLogDrvId = hostId;
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::memcpy(e.hle_acSerial, text.data(), std::min<size_t>(text.size(), 40));
        e.hle_au8Bytes56[0] = static_cast<uint8_t>(hostId);  // passed through
        return e;
    };
    const HostLunEntry luns[] = {entry(7, serial), entry(8, "00112233445566778899AABBCCDDEEFF00112233"),
                                 entry(9, serial)};
    const auto* lunBytes = reinterpret_cast<const uint8_t*>(luns);
    const uint32_t replySize = dataSize + 64;

    const struct {
        const char* name;
        HostLunFilter filter;
        uint32_t length;
        std::vector<uint16_t> hostIds;  // the entries written, in order
    } cases[] = {
        {"all, room for both", {0, 0}, 64 + 256, {7, 9}},
        {"all, room for one", {0, 0}, 64 + 255, {7}},
        {"header only", {0, 0}, 64, {}},
        {"host id 9", {9, HOST_LUN_FILTER_BY_ID}, 1024, {9}},
        {"host id 8 has no match", {8, HOST_LUN_FILTER_BY_ID}, 1024, {}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out(1024, 0);
        ASSERT_EQ(tidecore::matchHostLuns(lunBytes, sizeof luns, drives.data(), replySize, count, c.filter,
                                          out.data(), c.length),
                  0u)
            << c.name;
        uint32_t total = 0, data = 0;
        std::memcpy(&total, &out[32], 4);
        std::memcpy(&data, &out[36], 4);
        EXPECT_EQ(data, 128 * c.hostIds.size()) << c.name;
        EXPECT_EQ(total, data + 64) << c.name;
        for (size_t k = 0; k < c.hostIds.size(); ++k) {
            HostLunEntry got;
            std::memcpy(&got, &out[64 + 128 * k], sizeof got);
            EXPECT_EQ(got.hle_u16HostLogDrvId, c.hostIds[k]) << c.name;
            EXPECT_EQ(got.hle_u16LogDrvId, 0) << c.name;
            EXPECT_EQ(got.hle_au8Bytes56[0], c.hostIds[k]) << c.name;
        }
        EXPECT_EQ(out[64 + 128 * c.hostIds.size()], 0) << c.name;
    }
}

SimSubsystemModel chained(const std::string& model, uint32_t chain, uint8_t last) {
    SimSubsystemModel m;
    m.modelText = model;
    m.chain = chain;
    m.serial = "SIM000000" + std::to_string(last);
    m.wwn[7] = last;
    return m;
}

TEST(VeltrixTopology, KeepsTheFamilysSubsystemsAndNeverPassesSixteenEntries) {
    SimulatedStorage storage({chained("Veltrix R8 Long Model Text", 0, 1), chained("Other Box", 0, 2),
                              chained("Other Box", 1, 3), chained("Veltrix R4", 2, 4)});
    auto topology = std::make_unique<VeltrixTopology>();
    std::memset(topology.get(), 0xAB, sizeof *topology);
    topology->entryCount = 0;
    ASSERT_EQ(i2_getVeltrixTopology(topology.get()), 0u);
    ASSERT_EQ(topology->entryCount, 2u);
    const TopologyEntry& first = topology->entries[0];
    ASSERT_EQ(first.deviceCount, 1u);
    EXPECT_STREQ(first.devices[0].wwn, "2000-0001-5500-0001");
    EXPECT_STREQ(first.devices[0].model, "Veltrix R8 Long");  // 15 characters
    EXPECT_EQ(first.devices[1].deviceIndex, 0);                // the rest of the entry zero
    const TopologyEntry& second = topology->entries[1];
    ASSERT_EQ(second.deviceCount, 1u);
    EXPECT_STREQ(second.devices[0].wwn, "2000-0001-5500-0004");
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&topology->entries[2])[0], 0xAB);  // nothing further

    // The caller's count says where entries go, up to the sixteenth.
    topology->entryCount = 15;
    ASSERT_EQ(i2_getVeltrixTopology(topology.get()), 0u);
    EXPECT_EQ(topology->entryCount, 16u);
    EXPECT_STREQ(topology->entries[15].devices[0].wwn, "2000-0001-5500-0001");
    auto full = std::make_unique<VeltrixTopology>();
    full->entryCount = 16;
    ASSERT_EQ(i2_getVeltrixTopology(full.get()), 0u);
    EXPECT_EQ(full->entryCount, 16u);
    EXPECT_EQ(i2_getVeltrixTopology(nullptr), I2_RC_INVALID_PARAMETER);
}

class IscsiPing : public ::testing::Test {
protected:
    void TearDown() override { platform::setFixedPath("ping", ""); }
    // A stand-in ping tool that notes its arguments and prints OUTPUT.
    void standIn(const std::string& output) {
        writeFile(dir.file("output"), output);
        writeFile(dir.file("ping"), "#!/bin/sh\necho \"$@\" > '" + dir.file("arguments") + "'\ncat '" +
                                        dir.file("output") + "'\n");
        ::chmod(dir.file("ping").c_str(), 0755);
        platform::setFixedPath("ping", dir.file("ping"));
    }
    static SimSubsystemModel withPorts(uint16_t productId) {
        SimSubsystemModel m;
        m.controllers[0].set("productId", productId);
        for (uint16_t id = 0; id < 2; ++id) {
            SimObject port{&kSimIscsiPort};
            port.derive("id", id);
            m.storage.iscsiPorts.push_back(port);
        }
        m.storage.pingReplies = {"10.1.2.3"};
        return m;
    }
    static std::vector<uint8_t> record(const std::vector<uint8_t>& address) {
        std::vector<uint8_t> r(584, 0);
        std::copy(address.begin(), address.end(), r.begin() + 68);
        return r;
    }
    TempDir dir;
};

TEST_F(IscsiPing, TheHostPingsThroughTheToolAndReadsItsSummary) {
    SimulatedStorage storage({withPorts(0x0400)});
    uint8_t port[8] = {1};
    auto r = record({10, 1, 2, 3});
    const struct {
        const char* output;
        uint32_t want;
    } cases[] = {
        {"PING 10.1.2.3\n\n--- 10.1.2.3 ping statistics ---\n4 packets transmitted, 3 packets received, 25% packet loss\n", 0},
        {"--- 10.1.2.3 ping statistics ---\n4 packets transmitted, 0 packets received, 100.0% packet loss\n",
         tidecore::kPingNoAnswer},
        {"4 packets transmitted, 0 received, +4 errors, 100% packet loss, time 3004ms\n", tidecore::kPingNoAnswer},
        {"4 packets transmitted, 10 received\n", 0},
        {"4 packets transmitted,", tidecore::kPingNoAnswer},  // the count would lie past the output
        {"", tidecore::kPingNoAnswer},
    };
    for (const auto& c : cases) {
        standIn(c.output);
        EXPECT_EQ(i2_iscsiPing(D, 1, port, r.data(), 72), c.want) << c.output;
    }
    EXPECT_EQ(readFile(dir.file("arguments")), "-c 4 -n -I eth2 10.1.2.3\n");
    EXPECT_EQ(i2_iscsiPing(D, 1, port, r.data(), 71), I2_RC_BUFFER_IS_TOO_SMALL);
    platform::setFixedPath("ping", dir.file("missing"));
    EXPECT_EQ(i2_iscsiPing(D, 1, port, r.data(), 584), tidecore::kPingNoAnswer);
    EXPECT_TRUE(storage.subsystem().recorded(0x0E04).empty());
}

TEST_F(IscsiPing, TheControllerPingsThroughTheDevice) {
    SimulatedStorage storage({withPorts(0x0001)});
    uint8_t port[8] = {1};
    auto answered = record({10, 1, 2, 3});
    EXPECT_EQ(i2_iscsiPing(D, 1, port, answered.data(), 583), I2_RC_BUFFER_IS_TOO_SMALL);
    EXPECT_TRUE(storage.subsystem().recorded(0x0E04).empty());
    ASSERT_EQ(i2_iscsiPing(D, 1, port, answered.data(), 584), 0u);
    auto sent = storage.subsystem().recorded(0x0E04);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].cdb[7], 1);
    EXPECT_EQ(sent[0].cdb[10] << 8 | sent[0].cdb[11], 584);
    ASSERT_EQ(sent[0].dataOut.size(), 584u);
    uint32_t sizes[2] = {};
    std::memcpy(sizes, &sent[0].dataOut[32], 8);
    EXPECT_EQ(sizes[0], 584u);
    EXPECT_EQ(sizes[1], 584u);
    auto silent = record({10, 9, 9, 9});
    EXPECT_NE(i2_iscsiPing(D, 1, port, silent.data(), 584), 0u);
    EXPECT_EQ(i2_iscsiPing(D, 1, nullptr, silent.data(), 584), I2_RC_INVALID_PARAMETER);
}

}  // namespace
