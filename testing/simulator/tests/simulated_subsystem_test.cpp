/*
 * Checks a simulated storage subsystem from the outside, by sending command blocks through the
 * device registry and reading the reply bytes, and from the inside, through its record of
 * commands. The Simulator tests build a block, set its parameter bytes, send it and compare
 * status, data and sense. Between sends they move the device time, script faults and stalls, or
 * attach another model. The SimulatorModel tests parse JSON into models and check which input is
 * refused; the last of them works on the process-wide registry and therefore detaches what it
 * attached.
 */
#include "testing/simulator/simulated_subsystem.h"
#include "testing/simulator/simulated_switch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <thread>

#include "testing/simulator/sim_environment.h"
#include "testing/simulator/sim_model.h"
#include "testing/simulator/tests/sim_fixture.h"
#include "testing/joined_thread.h"

namespace {

using namespace testing_support;
using namespace sim_tests;
using platform::devices::DataDirection;
using platform::devices::DeviceRegistry;
using platform::devices::PassThroughRequest;
using platform::devices::PassThroughResult;
using platform::devices::TaskStatus;

TEST_F(Simulator, ConfigurationLockFollowsKeysAndDeviceClock) {
    // acquire for 120 s
    auto acquire = block(0x0107);
    // The lock time is a big-endian number of seconds in bytes 6 to 9 of the block.
    putBe32(acquire, 6, 120);
    auto got = send(acquire);
    ASSERT_EQ(got.result.status, TaskStatus::Good);
    // A reply is a 64-byte header, with the payload length little-endian at offset 36, followed by
    // the payload: 64 + 16 = 80. The key is payload byte 0 and the expiry time payload bytes 8 to
    // 15.
    ASSERT_EQ(got.data.size(), 80u);
    EXPECT_EQ(le(got.data, 36, 4), 16u);
    uint8_t key = got.data[64];
    EXPECT_NE(key, 0);
    EXPECT_EQ(static_cast<int64_t>(le(got.data, 72, 8)), sim->deviceTime() + 120);

    struct Step {
        const char* what;
        uint16_t opcode;
        int keyDelta;  // key sent = key + delta
        int64_t advance;
        bool ok;
    };
    // The steps build on each other and can't be reordered. With the first acquire at time 0, the
    // renewal comes at 100 and moves the expiry to 100 + 120 = 220. The check at 219 passes and
    // the one at 220 fails, so the lock is already gone in the second it expires.
    const Step steps[] = {
        {"second acquire while held", 0x0107, 0, 0, false},
        {"check with the wrong key", 0x010B, 1, 0, false},
        {"check with the key", 0x010B, 0, 0, true},
        {"renew with the key", 0x0109, 0, 100, true},   // now expires at +220
        {"check after 219 s", 0x010B, 0, 119, true},
        {"check after expiry", 0x010B, 0, 1, false},
        {"release of an expired lock", 0x0108, 0, 0, false},
        {"acquire again", 0x0107, 0, 0, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // Time moves before the command is sent, so a step's advance counts towards its own
        // result.
        sim->advanceDeviceTime(s.advance);
        auto b = block(s.opcode);
        // The key is the one from the first acquire throughout, even for the last step, whose
        // reply carries a new key that is not read here.
        b[4] = static_cast<uint8_t>(key + s.keyDelta);
        putBe32(b, 6, 120);
        auto r = send(b);
        EXPECT_EQ(r.result.status == TaskStatus::Good, s.ok);
        if (!s.ok) {
            // A refusal is a check condition (0x02) with fixed-format sense (0x70). Byte 13 tells
            // the two reasons apart: an acquire finds the lock held, while the other commands
            // present a key that is not valid.
            EXPECT_EQ(r.result.scsiStatus, 0x02);
            EXPECT_EQ(r.sense[0], 0x70);
            EXPECT_EQ(r.sense[13], s.opcode == 0x0107 ? kFwLockHeld : kFwInvalidLock);
        }
    }
    // A new acquire hands out a new key; release needs it, force release does not.
    auto b = block(0x0108);
    // This key belongs to the expired lock. The "acquire again" step left a newer lock in place,
    // so the old key must not release it.
    b[4] = key;
    EXPECT_EQ(send(b, 0, DataDirection::None).result.status, TaskStatus::CheckCondition);
    EXPECT_EQ(send(block(0x010A), 0, DataDirection::None).result.status, TaskStatus::Good);
    // Succeeds only because the forced release really freed the lock; a lock still held would
    // refuse it, as in the first step.
    EXPECT_EQ(send(acquire).result.status, TaskStatus::Good);
}

TEST_F(Simulator, DeviceTimeAndUnknownCommands) {
    auto time = block(0x0307);
    time[14] = 1;
    sim->advanceDeviceTime(5);
    auto got = send(time);
    ASSERT_EQ(got.result.status, TaskStatus::Good);
    // The expected start is the default model's own deviceTime, so the check holds whatever that
    // default is, as long as the fixture attaches a model that keeps it.
    EXPECT_EQ(static_cast<int64_t>(le(got.data, 64, 8)), SimSubsystemModel{}.deviceTime + 5);

    // The same command with byte 14 cleared is refused for its parameter, not as an unknown
    // command: sense byte 13 is set here, while the unknown commands below leave it 0.
    time[14] = 0;
    EXPECT_EQ(send(time).sense[13], kFwInvalidParameter);
    EXPECT_EQ(send(block(0x0304), 0).result.transferred, 0u);  // no room: nothing copied
    // Unknown commands, with and without the firmware signature, are refused
    // as a device refuses them: check condition, illegal request, ASC 0x20.
    std::array<uint8_t, 32> inquiry{0x12};
    for (const auto& unknown : {block(0x2309), block(0x0312), inquiry}) {
        auto r = send(unknown);
        EXPECT_EQ(r.result.status, TaskStatus::CheckCondition);
        EXPECT_EQ(r.result.scsiStatus, 0x02);
        EXPECT_EQ(r.sense[2], 0x05);
        EXPECT_EQ(r.sense[12], 0x20);
        EXPECT_EQ(r.sense[13], 0x00);
    }
    // Plain SCSI commands are answered by raw handlers when a family adds one.
    sim->setHandler(rawCommandKey(0x12), [](SimulatedSubsystem& s, const SimCommand&) {
        auto b = platform::devices::InquiryData{0x0C, s.model().vendor, s.model().product, s.model().revision}.bytes();
        return SimReply{{b.begin(), b.end()}, std::nullopt};
    });
    // The same block was refused in the loop above, so this answer can only come from the handler
    // just added.
    auto answer = send(inquiry, 36);
    ASSERT_EQ(answer.result.status, TaskStatus::Good);
    // The vendor field of INQUIRY data is 8 bytes from offset 8. Seven are compared, the length of
    // "Corvane", which leaves out the padding.
    EXPECT_EQ(std::string(answer.data.begin() + 8, answer.data.begin() + 15), "Corvane");
}

TEST_F(Simulator, ControllerAndSubsystemInformation) {
    SimSubsystemModel model;
    model.modelText = "Veltrix R16";
    model.controllers = {SimControllerModel(0), SimControllerModel(1)};
    for (auto& c : model.controllers) c.set("productId", 0x45DB);
    // The patch puts bytes AB CD at offset 10 of page 1, for controller 0 only. Read back
    // little-endian they give 0xCDAB.
    model.controllers[0].patches = {{1, 10, {0xAB, 0xCD}}};
    attach(model);

    struct Case {
        uint8_t page;
        uint16_t start;
        uint8_t count;
        size_t room;
        std::vector<std::pair<uint16_t, uint16_t>> records;  // {page, controller}
    };
    // Page 0xFF asks for pages 0, 1 and 2 together, ordered by controller and then by page. In the
    // last case the room holds the header, the 1592 bytes of one controller's three pages and 10
    // bytes more, so the second controller is left out entirely instead of being cut short.
    const Case cases[] = {
        {0, 0, 2, 4096, {{0, 0}, {0, 1}}},
        {0, 1, 1, 4096, {{0, 1}}},
        {1, 0, 1, 4096, {{1, 0}}},
        {0xFF, 0, 2, 32768, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
        {0xFF, 0, 2, 64 + 1592 + 10, {{0, 0}, {1, 0}, {2, 0}}},  // whole controllers only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << int(c.page) << " start " << c.start);
        auto b = block(0x0301);
        putBlockBe(b, 6, c.start, 2);
        b[8] = c.page;
        b[14] = c.count;
        auto got = send(b, c.room);
        ASSERT_EQ(got.result.status, TaskStatus::Good);
        std::vector<std::pair<uint16_t, uint16_t>> records;
        size_t at = 64;
        // Walks the records by their own lengths. Each starts with its page and the count of bytes
        // after the first four, both 16-bit little-endian, so the next record lies 4 + length
        // further on. The header's payload length ends the walk, not the room offered.
        while (at < 64 + le(got.data, 36, 4)) {
            uint16_t page = le(got.data, at, 2);
            records.emplace_back(page, le(got.data, at + 4, 2));
            if (page == 0) {
                EXPECT_EQ(le(got.data, at + 304, 2), 0x45DB);
            }
            if (page == 1 && le(got.data, at + 4, 2) == 0) {
                EXPECT_EQ(le(got.data, at + 10, 2), 0xCDAB);
            }
            at += 4 + le(got.data, at + 2, 2);
        }
        EXPECT_EQ(records, c.records);
    }
    auto bad = block(0x0301);
    bad[8] = 6;
    EXPECT_EQ(send(bad, 4096).sense[13], kFwInvalidParameter);

    // 576 is the 64-byte header plus a 512-byte payload; the offsets 24 and 120 below count from
    // the start of that payload.
    auto info = send(block(0x0304), 576);
    ASSERT_EQ(info.data.size(), 576u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&info.data[64 + 24]), "Veltrix R16");
    EXPECT_EQ(0, std::memcmp(&info.data[64 + 120], model.wwn.data(), 8));
}

TEST_F(Simulator, ScriptedFaultsAreConsumedInOrderAndRecorded) {
    auto info = block(0x0304);
    // The two busy answers are tied to this opcode, while the sense below names none. They are
    // used up in the order scripted, so the fourth send finds no fault left and succeeds.
    sim->scriptBusy(2, 0x0304);
    sim->scriptSense({0x02, 0x06, 0x29, 0x00}, 1);
    std::vector<TaskStatus> outcomes;
    for (int i = 0; i < 4; ++i) outcomes.push_back(send(info, 576).result.status);
    EXPECT_EQ(outcomes, (std::vector<TaskStatus>{TaskStatus::Busy, TaskStatus::Busy, TaskStatus::CheckCondition,
                                                 TaskStatus::Good}));

    auto rec = sim->recorded();
    ASSERT_EQ(rec.size(), 4u);
    EXPECT_EQ(rec[0].cdb.size(), 16u);
    EXPECT_EQ(rec[0].opcode(), 0x0304);
    EXPECT_EQ(rec[2].outcome, TaskStatus::CheckCondition);
    EXPECT_EQ(rec[3].dataLength, 576u);

    // Data sent to the device is kept.
    std::array<uint8_t, 32> write = block(0x0308);
    Sent s;
    std::vector<uint8_t> out = {1, 2, 3};
    // Built by hand because this command carries data to the device. Only the first 16 bytes of
    // the 32-byte block travel as the CDB, the same size the record shows for the earlier sends.
    PassThroughRequest r{std::span(write.data(), 16), DataDirection::ToDevice, out, s.sense, 60};
    registry.passThrough(sim->targetId(), sim->target().paths[0].pathId, r);
    EXPECT_EQ(sim->recorded(0x0308).at(0).dataOut, out);

    // A bounded record keeps the last commands, their outcomes in place; none keeps nothing.
    sim->setRecordCapacity(2);
    // Five commands have been sent by now. Lowering the capacity drops the three oldest at once,
    // without waiting for the next command.
    EXPECT_EQ(sim->recorded().size(), 2u);
    // With no opcode given, the busy answer goes to the next command, 0x0301. Both entries must
    // then keep their own outcomes although older ones were pushed out.
    sim->scriptBusy(1);
    send(block(0x0301), 576);
    send(info, 576);
    rec = sim->recorded();
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0].opcode(), 0x0301);
    EXPECT_EQ(rec[0].outcome, TaskStatus::Busy);
    EXPECT_EQ(rec[1].outcome, TaskStatus::Good);
    sim->setRecordCapacity(0);
    // Recording nothing must not change the answer to a command.
    EXPECT_EQ(send(info, 576).result.status, TaskStatus::Good);
    EXPECT_TRUE(sim->recorded().empty());
}

TEST_F(Simulator, StallsHoldCommandsUntilReleasedExpiredOrDetached) {
    sim->scriptStall(2);
    // Each thread writes its own element, and the vector is read only after both joins, so no lock
    // is needed.
    std::vector<TaskStatus> results(2);
    // A failed ASSERT_TRUE below leaves the test while both sends may still be held; this
    // callback, handed to both thread objects, is what can let them go.
    const auto release = [&] { sim->releaseStalls(); };
    testing_support::JoinedThread a([&] { results[0] = send(block(0x0304), 576).result.status; }, release);
    testing_support::JoinedThread b([&] { results[1] = send(block(0x0304), 576).result.status; }, release);
    // Both stalls must be taken before the next send. Otherwise that send, made on the test's own
    // thread, could take one itself and block before it reaches releaseStalls.
    ASSERT_TRUE(sim->waitForStalled(2));
    EXPECT_EQ(send(block(0x0304), 576).result.status, TaskStatus::Good);  // others still pass
    sim->releaseStalls();
    a.join();
    b.join();
    EXPECT_EQ(results, (std::vector<TaskStatus>{TaskStatus::Good, TaskStatus::Good}));

    // One stalled command, its stall ended by END: its outcome.
    auto stalledUntil = [&](auto end) {
        sim->scriptStall(1);
        TaskStatus outcome = TaskStatus::Good;
        std::thread t([&] { outcome = send(block(0x0304), 576).result.status; });
        EXPECT_TRUE(sim->waitForStalled(1));
        end();
        t.join();
        return outcome;
    };
    EXPECT_EQ(stalledUntil([&] { sim->expireStalls(); }), TaskStatus::TimedOut);
    EXPECT_EQ(sim->recorded().back().outcome, TaskStatus::TimedOut);
    // Comes last because detaching takes the target out of the registry, after which nothing more
    // can be sent to it.
    EXPECT_EQ(stalledUntil([&] { sim->detach(); }), TaskStatus::DeviceGone);
    EXPECT_TRUE(registry.targets().empty());
}

TEST_F(Simulator, AnswersFromTheMomentItsArrivalIsTold) {
    // A listener that sends at once, as a device monitor on another thread may.
    std::vector<TaskStatus> outcomes;
    auto info = block(0x0304);
    // The callback uses outcomes and info by reference. They are declared before the subscription,
    // so they are destroyed after it.
    auto subscription = registry.subscribeDevices([&](platform::devices::DeviceEvent e, const auto& target) {
        if (e != platform::devices::DeviceEvent::Arrived) return;
        std::vector<uint8_t> data(576);
        std::array<uint8_t, 32> sense{};
        for (const auto& path : target.paths) {
            PassThroughRequest r{std::span(info.data(), 16), DataDirection::FromDevice, data, sense, 10};
            outcomes.push_back(registry.passThrough(target.targetId, path.pathId, r).status);
        }
    });
    SimSubsystemModel twoControllers;
    // Adds controller 1 to the one the default model already has. Each has one path, hence two
    // sends and two outcomes.
    twoControllers.controllers.emplace_back(1);
    attach(twoControllers);
    EXPECT_EQ(outcomes, (std::vector<TaskStatus>{TaskStatus::Good, TaskStatus::Good}));
    auto rec = sim->recorded();
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[1].controller, 1u);  // the controller behind the second path
}

TEST(SimulatorModel, ParsesFilesAndRejectsBadModels) {
    auto models = loadModelFile(CORVANE_SOURCE_DIR "/testing/simulator/models/two_subsystems.json");
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[1].controllers.size(), 2u);
    EXPECT_EQ(models[1].controllers[1].object.number("productId"), 0x45DBu);
    EXPECT_EQ(models[1].wwn[7], 0x02);
    EXPECT_EQ(models[1].chain, 1u);
    EXPECT_EQ(models[0].peripheralType, 3) << "the demo's first subsystem is a processor device, as a Thunderbolt unit shows";
    auto usb = parseSubsystemModel(nlohmann::json::parse(
        R"({"peripheralType": 12, "usbVendorName": "Corvane Technology Inc", "usbProductName": "Veltrix5"})"));
    ASSERT_TRUE(usb.usbDevice);
    EXPECT_EQ(usb.usbDevice->productName, "Veltrix5");
    EXPECT_FALSE(models[1].usbDevice);

    // Each text breaks one rule: a WWN that is too short or not hexadecimal, an empty controller
    // list, an unknown kind, zero paths, a number for a serial, and a USB vendor name without its
    // product name.
    const char* bad[] = {
        R"({"wwn": "12"})",
        R"({"wwn": "zz00000000000000"})",
        R"({"controllers": []})",
        R"({"kind": "tape"})",
        R"({"pathsPerController": 0})",
        R"({"serial": 5})",
        R"({"usbVendorName": "Corvane Technology Inc"})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parseModelFile(nlohmann::json::parse(text)), std::invalid_argument);
    }
    EXPECT_THROW(loadModelFile("/nonexistent/model.json"), std::invalid_argument);
}

TEST(SimulatorModel, ReadsThePcieSwitchesBesideTheSubsystems) {
    // JSON has no hexadecimal numbers, so the values are decimal: 83886081 is 0x05000001 and 20480
    // is 0x5000. The temperature is in hundredths and may be negative.
    const auto file = nlohmann::json::parse(R"({"subsystems": [{"serial": "A"}],
        "pciBridges": [{"name": "PCIBridge@2", "temperature": -150, "firmwareVersion": 83886081, "chipId": 20480}, {"name": "B"}]})");
    EXPECT_EQ(parseModelFile(file).size(), 1u);
    const auto switches = parseSwitchModels(file);
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_EQ(switches[0].name, "PCIBridge@2");
    EXPECT_EQ(switches[0].temperatureHundredths, -150);
    EXPECT_EQ(switches[0].firmwareVersion, 0x05000001u);
    EXPECT_EQ(switches[0].chipId, 0x5000);
    EXPECT_EQ(switches[1].chipId, SimSwitchModel{}.chipId);
    // A file that has only switches gives no subsystem at all, not one with default values.
    EXPECT_TRUE(parseModelFile(nlohmann::json::parse(R"({"pciBridges": []})")).empty());
    EXPECT_TRUE(parseSwitchModels(nlohmann::json::parse(R"({"serial": "A"})")).empty());

    // Refused here are an object in place of the list, an unknown key, a repeated name, an empty
    // name, a chip id above 65535 and a temperature that is not a number.
    const char* bad[] = {
        R"({"pciBridges": {"name": "A"}})",
        R"({"pciBridges": [{"name": "A", "fans": 2}]})",
        R"({"pciBridges": [{"name": "A"}, {"name": "A"}]})",
        R"({"pciBridges": [{"name": ""}]})",
        R"({"pciBridges": [{"chipId": 70000}]})",
        R"({"pciBridges": [{"temperature": "hot"}]})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parseSwitchModels(nlohmann::json::parse(text)), SimModelError);
    }
    EXPECT_THROW(parseModelFile(nlohmann::json::parse(R"({"pciBridges": [], "tapes": []})")), SimModelError);
}

TEST(SimulatorModel, EnvironmentModelAttachesToTheRegistry) {
    setenv(kSimModelVariable, CORVANE_SOURCE_DIR "/testing/simulator/models/two_subsystems.json", 1);
    auto subs = attachModelFromEnvironment();
    ASSERT_EQ(subs.size(), 2u);
    EXPECT_EQ(DeviceRegistry::instance().targets().size(), 2u);
    EXPECT_EQ(DeviceRegistry::instance().targets()[1].paths.size(), 2u);
    EXPECT_EQ(attachModelFromEnvironment().size(), 2u);  // once per process
    // The registry is shared by the whole process, so targets left attached would show up in the
    // counts of later tests.
    for (auto& s : subs) s->detach();
}

}  // namespace
