// The PCIe bridge driver's user client, the MRPC commands, the bridge list
// and the switch firmware upgrade against simulated switches that are
// devices of a device service, reached through its socket.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/devices/device_service_client.h"
#include "platform/pcibridge/pci_bridge_driver.h"
#include "storage/api/pci_bridge_framework.h"
#include "storage/api/switch_firmware.h"
#include "testing/device_service/device_service.h"
#include "testing/flash_images.h"
#include "testing/simulator/simulated_switch.h"
#include "testing/temp_dir.h"
#include "tidecore/pci_bridge.h"
#include "tidecore/result_codes.h"

namespace {

using namespace testing_support;
using tidecore::PCIBridgeFramework;
using tidecore::SwitchtecFWUpgrade;

class PciBridge : public ::testing::Test {
protected:
    // Teardown runs against the order of serve: the framework's client goes first, then the socket
    // connection, then the service and at last the switches. The connection is null in tests that
    // never call serve. The shared client belongs to the process, so each test needs it closed to
    // see a fresh connect.
    void TearDown() override {
        PCIBridgeFramework::clear();
        if (connection) connection->close();
        service.stop();
        // Both switches are detached even when a test served one or none.
        for (auto* s : {&first, &second}) s->detach();
    }
    // The switches SERVED become devices of the service, which the process's
    // registry then reaches (its hello carries them: they are there when
    // this returns).
    void serve(std::initializer_list<SimulatedSwitch*> served) {
        // The switches must be attached before the service starts and the client connects,
        // otherwise the registry might not show them yet when a test looks.
        for (auto* s : served) s->attach(serviceRegistry);
        service.start();
        connection = platform::devices::DeviceServiceClient::connect(platform::devices::DeviceRegistry::instance(),
                                                                 dir.file("devices.sock"));
        // An assertion in a helper returns from the helper only; the test itself runs on with a
        // null connection.
        ASSERT_TRUE(connection);
    }
    // The caller closes the returned descriptor. A test that opens a second image passes another
    // name, so the first file is not overwritten.
    int openFile(const std::vector<uint8_t>& bytes, const char* name = "switch.img") {
        writeImageFile(dir.file(name), bytes);
        const int fd = ::open(dir.file(name).c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        return fd;
    }
    SimulatedSwitch first{"PCIBridge@0"}, second{"PCIBridge@1"};
    TempDir dir{"pci-bridge"};
    // This registry is the service's own and separate from DeviceRegistry::instance(), so commands
    // really cross the socket. It and dir are declared before service because members are
    // initialised in that order and service uses both.
    platform::devices::DeviceRegistry serviceRegistry;
    DeviceService service{serviceRegistry, dir.file("devices.sock")};
    std::shared_ptr<platform::devices::DeviceServiceClient> connection;
};

TEST_F(PciBridge, WithoutTheDriverNothingConnectsAndEveryCommandSaysSo) {
    serve({});
    auto& client = PCIBridgeFramework::sharedClient();
    EXPECT_EQ(client.openPCIBridgeDextUserClient(), "Driver Extension is not running");
    const auto reply = client.send_mrpc_cmd(tidecore::kMrpcDieTemp, {});
    // Without a connection the command is still answered with a reply object, whose status 1 and
    // description carry the failure; nothing is thrown.
    EXPECT_EQ(reply["status"], 1);
    EXPECT_EQ(reply["description"], "Cannot send user app command since user client is not connected.");
    PciBridgeList list{};
    // Having no bridges is not an error: the list succeeds with a count of 0.
    EXPECT_EQ(pci_bridge_list(&list, 1), I2_RC_NO_ERROR);
    EXPECT_EQ(list.u32Count, 0u);
    EXPECT_EQ(pci_bridge_list(nullptr, 1), I2_RC_INVALID_PARAMETER);
}

TEST_F(PciBridge, MrpcCommandsAnswerWithTheirMembers) {
    first.images[1].version = 0x04500700;
    first.images[1].crc = 0xCAFEF00D;
    // Partition 1 is made the active one, so that the part info below cannot pass by reporting a
    // default of 0.
    first.activeImage = 1;
    serve({&first});
    auto& client = PCIBridgeFramework::sharedClient();
    EXPECT_EQ(client.openPCIBridgeDextUserClient(), "Connection to user client succeeded");
    EXPECT_EQ(client.openPCIBridgeDextUserClient(), "User client is already connected");

    auto temp = client.send_mrpc_cmd(tidecore::kMrpcDieTemp, {});
    EXPECT_EQ(temp["status"], 0);
    EXPECT_EQ(temp["data"]["temp"], 42);
    auto info = client.send_mrpc_cmd(tidecore::kMrpcDeviceInfo, {});
    EXPECT_EQ(info["data"]["fw_version"], "4.50.07.12");
    EXPECT_EQ(info["data"]["chip_id"], 0x4000);
    // The reply has a member named success whose value is the text "success", besides the numeric
    // status.
    EXPECT_EQ(info["data"]["success"], "success");
    auto parts = client.send_mrpc_cmd(tidecore::kMrpcPartInfo, {});
    EXPECT_EQ(parts["data"]["img"], 1);
    EXPECT_EQ(parts["data"]["cfg"], 0);
    auto detail = client.send_mrpc_cmd(tidecore::kMrpcPartInfoDetail, {{"part_id", 1}});
    EXPECT_EQ(detail["data"]["part_id"], 1);
    EXPECT_EQ(detail["data"]["version"], 0x04500700u);
    EXPECT_EQ(detail["data"]["crc"], 0xCAFEF00Du);
    // The detailed form goes to the switch as the partition command.
    EXPECT_EQ(first.commands, (std::vector<uint16_t>{0x04, 0x36, 0x2B, 0x2B}));
    // A driver whose method fails answers in the reply.
    first.refuseMethod = true;
    auto failed = client.send_mrpc_cmd(tidecore::kMrpcDieTemp, {});
    // The connection stays open here; the failure is the method's own, shown as the driver's code
    // in hex.
    EXPECT_EQ(failed["status"], 1);
    EXPECT_EQ(failed["description"], "Driver method failed: 0xe00002cd");
    first.refuseMethod = false;

    // Another process's command on the same switch keeps its own input
    // while this one's runs in between; a method without an input of its
    // token is refused.
    namespace pb = platform::pcibridge;
    namespace dev = platform::devices;
    first.configs[1].version = 0x0BADC0DE;
    const auto entry = pb::matchingEntries().at(0);
    // A bridge entry is the registry's target id plus 0x100000000, so entry 0x100000005 would
    // belong to target 5.
    const auto target = dev::DeviceRegistry::instance().target(entry - 0x100000000ull);
    ASSERT_TRUE(target);
    // This sends a raw bridge command past the shared client, as a second process would. Byte 8
    // holds the token that ties a loaded input to the run that uses it.
    auto strangers = [&](uint8_t opcode, uint8_t token, dev::DataDirection direction, std::span<uint8_t> data) {
        std::array<uint8_t, pb::kBridgeCdbSize> cdb{opcode};
        cdb[8] = token;
        cdb[16] = 0x2B, cdb[18] = 1;  // the partition command's selector
        dev::PassThroughRequest r{cdb, direction, data, {}, 10};
        return dev::DeviceRegistry::instance().passThrough(target->targetId, target->paths[0].pathId, r).status;
    };
    std::vector<uint8_t> strangerInput(pb::kBridgeInputSize, 0), strangerReply(pb::kBridgeReplySize, 0);
    // The stranger asks for a different partition than the client does, so a mixed-up input would
    // show as the wrong version.
    strangerInput[0] = 3;  // the second configuration partition
    ASSERT_EQ(strangers(pb::kBridgeLoadInput, 0x5A, dev::DataDirection::ToDevice, strangerInput), dev::TaskStatus::Good);
    // The client loads and runs its own input while the one under 0x5A is still waiting, and must
    // get its own partition's version.
    detail = client.send_mrpc_cmd(tidecore::kMrpcPartInfoDetail, {{"part_id", 1}});
    EXPECT_EQ(detail["data"]["version"], 0x04500700u);
    ASSERT_EQ(strangers(pb::kBridgeRunMethod, 0x5A, dev::DataDirection::FromDevice, strangerReply), dev::TaskStatus::Good);
    uint32_t version = 0;
    // Copied byte by byte, since the reply is a byte buffer without any alignment promised for a
    // 32-bit read.
    std::memcpy(&version, &strangerReply[80], sizeof version);
    EXPECT_EQ(version, 0x0BADC0DEu);
    // The run before used up the input of this token, so the same run again finds none and is
    // refused.
    EXPECT_EQ(strangers(pb::kBridgeRunMethod, 0x5A, dev::DataDirection::FromDevice, strangerReply),
              dev::TaskStatus::CheckCondition);

    // A switch that has left the service: the method says the device is gone.
    client.send_mrpc_cmd(tidecore::kMrpcDieTemp, {});
    // Closing the connection takes the switches out of this process's registry while the client
    // still believes it is connected. The command therefore fails in the driver call, with another
    // code than a refused method, and not with the message about a missing connection.
    connection->close();
    auto gone = client.send_mrpc_cmd(tidecore::kMrpcDieTemp, {});
    EXPECT_EQ(gone["status"], 1);
    EXPECT_EQ(gone["description"], "Driver method failed: 0xe00002c0");
    EXPECT_TRUE(platform::pcibridge::matchingEntries().empty());
}

TEST_F(PciBridge, TheListTakesOneNodePerBridgeUpToItsCapacity) {
    second.temperatureHundredths = 6125;
    serve({&first, &second});
    const auto entries = platform::pcibridge::matchingEntries();
    ASSERT_EQ(entries.size(), 2u);
    const uint64_t a = entries[0], b = entries[1];
    // The list ends in its first node, and more gives room for two further nodes right behind it,
    // which makes a capacity of three. The fill pattern shows which of them were written.
    struct Room {
        PciBridgeList list;
        PciBridgeData more[2];
    } room;
    std::memset(&room, 0xAB, sizeof room);
    ASSERT_EQ(pci_bridge_list(&room.list, 1), I2_RC_NO_ERROR);
    EXPECT_EQ(room.list.u32Count, 1u);
    char id[32];
    // A node's id is its registry entry in hex, with the 0x prefix.
    std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(a));
    EXPECT_STREQ(room.list.pgd[0].u8Node_id, id);
    EXPECT_STREQ(room.list.pgd[0].u8Node_name, "PCIBridge@0");
    EXPECT_EQ(room.list.pgd[0].s32Temperature, 42);
    // The cast is needed because a plain char may be signed: 0xAB is then -85 and would never
    // equal 171.
    EXPECT_EQ(room.more[0].u8Node_id[0], static_cast<char>(0xAB));  // nothing past the capacity

    second.refuseMethod = true;
    ASSERT_EQ(pci_bridge_list(&room.list, 3), I2_RC_NO_ERROR);
    // The count is the number of bridges found, not the capacity of 3, and a bridge that fails to
    // answer is still listed.
    EXPECT_EQ(room.list.u32Count, 2u);
    std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(b));
    const PciBridgeData* nodes = room.list.pgd;
    EXPECT_STREQ(nodes[1].u8Node_id, id);
    EXPECT_EQ(nodes[1].s32Temperature, -1);  // no answer
    EXPECT_EQ(room.more[1].u8Node_id[0], static_cast<char>(0xAB));
}

TEST_F(PciBridge, SwitchImageFilesAreRecognisedFromTheirHeaders) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;  // nullptr: recognised
        const char* generation;
        const char* type;
    };
    std::vector<uint8_t> pmc{'P', 'M', 'C', '1', 0, 0, 0, 0};
    std::vector<uint8_t> other(700, 0x11);
    std::vector<uint8_t> shortMscc = buildSwitchImage(700);
    // At 600 bytes the file keeps its magic but is shorter than the header, and it gets the same
    // error as a foreign file.
    shortMscc.resize(600);  // the magic, but the header runs past the file
    // The version's top byte selects the generation: 0x04000001 is GEN4 and 0x05000002 is GEN5. An
    // unknown generation or type does not make the file invalid; gen6 is recognised and both texts
    // are UNKNOWN. Two bytes are too few for the magic, so tiny fails as a read error instead.
    const Case cases[] = {
        {"gen4", buildSwitchImage(5000, 0x04000001, 2), nullptr, "GEN4", "IMG"},
        {"gen5cfg", buildSwitchImage(1000, 0x05000002, 3, true), nullptr, "GEN5", "CFG"},
        {"gen6", buildSwitchImage(1000, 0x06000000, 0x77), nullptr, "UNKNOWN", "UNKNOWN"},
        {"pmc", pmc, "Not supported!", nullptr, nullptr},
        {"other", other, "Unrecognized firmware file magic", nullptr, nullptr},
        {"short", shortMscc, "Unrecognized firmware file magic", nullptr, nullptr},
        {"tiny", {'M', 'S'}, "Failed to read file magic", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeImageFile(dir.file(c.name), c.bytes);
        std::string error;
        auto info = SwitchtecFWUpgrade::infoWithFileAtPath(dir.file(c.name), &error);
        if (!c.error) {
            // The info is dereferenced next, so a missing one must end the test here, with the
            // reported error as the message.
            ASSERT_TRUE(info) << error;
            EXPECT_EQ(SwitchtecFWUpgrade::firmwareGenerationStringFromInfo(*info), c.generation);
            EXPECT_EQ(SwitchtecFWUpgrade::firmwareTypeStringFromInfo(*info), c.type);
            EXPECT_EQ(info->fileSize, c.bytes.size());
        } else {
            EXPECT_FALSE(info);
            EXPECT_EQ(error, c.error);
        }
    }
    std::string error;
    EXPECT_FALSE(SwitchtecFWUpgrade::infoWithFileAtPath(dir.file("missing"), &error));
    EXPECT_EQ(error, "Failed to open " + dir.file("missing"));
    EXPECT_FALSE(SwitchtecFWUpgrade::infoWithFileDescriptor(-1, &error));
    EXPECT_EQ(error, "Invalid file descriptor");
    EXPECT_EQ(SwitchtecFWUpgrade::switchtec_fw_perror(tidecore::kDlCrcIncorrect), "CRC incorrect");
    // An unlisted code is given back in hex, and its text ends in a newline that the known texts
    // do not have.
    EXPECT_EQ(SwitchtecFWUpgrade::switchtec_fw_perror(0x99), "Unknown Error (0x99)\n");
}

TEST_F(PciBridge, ASwitchFirmwareUpgradeRunsEndToEndWithItsProgress) {
    serve({&first});
    auto& client = PCIBridgeFramework::sharedClient();
    ASSERT_EQ(client.openPCIBridgeDextUserClient(), "Connection to user client succeeded");
    auto& upgrade = SwitchtecFWUpgrade::shared_client();
    std::vector<int> progress;
    // The switch calls this for each piece it receives, so the state is seen in the middle of the
    // upgrade.
    first.onPiece = [&] {
        EXPECT_TRUE(upgrade.is_running);
        progress.push_back(upgrade.get_progress());
    };
    // 628 + 2016 + 100 = 2744 bytes. Cut into pieces of 1008 this gives offsets 0, 1008 and 2016,
    // with 728 bytes in the last.
    const auto image = buildSwitchImage(628 + 2 * 1008 + 100, 0x04500800);  // three pieces
    const int fd = openFile(image);
    // The header is read through the same descriptor that the upgrade uses next. The upgrade must
    // still send the file from its first byte, which the offsets and the stored image confirm.
    ASSERT_EQ(SwitchtecFWUpgrade::infoWithFileDescriptor(fd, nullptr)->generation, tidecore::SwitchGeneration::Gen4);
    ASSERT_EQ(upgrade.switchtec_fw_write_file(client.io_connection, fd, false, false), 0);
    ::close(fd);
    EXPECT_FALSE(upgrade.is_running);
    EXPECT_EQ(upgrade.get_progress(), 100);
    EXPECT_EQ(first.pieceOffsets, (std::vector<uint32_t>{0, 1008, 2016}));
    ASSERT_EQ(progress.size(), 3u);
    // The first piece arrives before progress is counted, so it sees 0; 100 is reached once the
    // call is over.
    EXPECT_EQ(progress.front(), 0);
    EXPECT_LT(progress[1], progress[2]);
    // The new image went into the other partition, which is now active.
    EXPECT_EQ(first.activeImage, 1);
    EXPECT_EQ(first.images[1].image, image);
    auto detail = client.send_mrpc_cmd(tidecore::kMrpcPartInfoDetail, {{"part_id", 1}});
    EXPECT_EQ(detail["data"]["version"], 0x04500800u);

    // Left inactive, then made active by the toggle.
    const int again = openFile(buildSwitchImage(2000, 0x04500900), "again.img");
    ASSERT_EQ(upgrade.switchtec_fw_write_file(client.io_connection, again, true, false), 0);
    ::close(again);
    EXPECT_EQ(first.activeImage, 1);
    // Partition 1 is active by now, so the second image goes to partition 0 and the running one is
    // not overwritten.
    EXPECT_EQ(first.images[0].version, 0x04500900u);
    ASSERT_EQ(upgrade.switchtec_fw_toggle_active_partition(client.io_connection, false, true), 0);
    EXPECT_EQ(first.activeImage, 0);

    // A damaged image is the switch's refusal.
    auto damaged = buildSwitchImage(3000);
    // Byte 2000 lies in the second piece, 1008 to 2015, so the header stays intact and the damage
    // is found by the switch's checksum.
    damaged[2000] ^= 0xFF;
    const int bad = openFile(damaged, "bad.img");
    // The switch's own status code is the return value, so it can be turned into text by
    // switchtec_fw_perror.
    EXPECT_EQ(upgrade.switchtec_fw_write_file(client.io_connection, bad, false, false),
              static_cast<int>(tidecore::kDlCrcIncorrect));
    ::close(bad);
    // The running flag has to fall after a failure too, and the switch still reports the refusal
    // when asked afterwards.
    EXPECT_FALSE(upgrade.is_running);
    EXPECT_EQ(SwitchtecFWUpgrade::switchtec_fw_perror(static_cast<uint64_t>(upgrade.switchtec_fw_dlstatus(client.io_connection))),
              "CRC incorrect");
}

// One thread upgrades the switch while another asks it for its temperature
// and partitions over the same connection: each command runs on its own
// input and reads its own output.
TEST_F(PciBridge, CommandsOfTwoThreadsOnOneConnectionKeepTheirOwnInputsAndOutputs) {
    // The upgrade writes partition 1 and leaves it inactive, so partition 0 keeps this version
    // throughout and each answer of the asker can be compared with a constant.
    first.images[0].version = 0x04500100;
    serve({&first});
    auto& client = PCIBridgeFramework::sharedClient();
    ASSERT_EQ(client.openPCIBridgeDextUserClient(), "Connection to user client succeeded");
    // 30868 bytes make 31 pieces, which gives the asker's 120 commands many chances to fall
    // between them.
    const auto image = buildSwitchImage(628 + 30 * 1008, 0x04500800);
    const int fd = openFile(image);
    // The asking thread counts its wrong answers, and the total is judged after the join.
    std::atomic<int> wrong{0};
    std::thread asker([&] {
        for (int i = 0; i < 60; ++i) {
            const auto temp = client.send_mrpc_cmd(tidecore::kMrpcDieTemp, {});
            const auto part = client.send_mrpc_cmd(tidecore::kMrpcPartInfoDetail, {{"part_id", 0}});
            if (temp["status"] != 0 || temp["data"]["temp"] != 42 || part["status"] != 0 ||
                part["data"]["version"] != 0x04500100u)
                ++wrong;
        }
    });
    const int rc = SwitchtecFWUpgrade::shared_client().switchtec_fw_write_file(client.io_connection, fd, true, false);
    // The join comes before any check, as the thread uses locals by reference and destroying a
    // thread that is still joinable ends the program.
    asker.join();
    ::close(fd);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(wrong.load(), 0);
    // The stored image must match byte for byte, so no piece was mixed with the input of a query.
    EXPECT_EQ(first.images[1].image, image);
}

}  // namespace
