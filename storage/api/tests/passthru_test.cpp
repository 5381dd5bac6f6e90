// Drive, console and bypass pass-through, the fan calls and the shutdown
// against the simulated subsystem.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "storage/transport/i2_request.h"
#include "testing/simulated_storage.h"
#include "testing/simulator/sim_handlers.h"
#include "tidecore/i2_passthru.h"
#include "tidecore/i2_webapi.h"
#include "tidecore/result_codes.h"

namespace {

using namespace testing_support;

// The command bytes are big-endian: 0x02 0x40 reads as 0x0240, which is 576.
uint16_t be16(const std::vector<uint8_t>& cdb, size_t at) { return static_cast<uint16_t>(cdb[at] << 8 | cdb[at + 1]); }

class PassThru : public ::testing::Test {
protected:
    void start(SimSubsystemModel m = {}) {
        // The old simulator is destroyed before the new one is built. Assigning straight away
        // would construct the second while the first still exists. References taken from sim()
        // before a restart are dangling afterwards.
        storage.reset();
        storage = std::make_unique<SimulatedStorage>(std::vector<SimSubsystemModel>{m});
    }
    void SetUp() override { start(); }
    SimulatedSubsystem& sim() { return storage->subsystem(); }
    static uint64_t dev() { return SimulatedStorage::device(); }

    // The opcodes the device saw, in order.
    std::vector<uint16_t> opcodes() {
        std::vector<uint16_t> out;
        for (const auto& r : sim().recorded()) out.push_back(r.opcode());
        return out;
    }

    // The record points into the fixture's data buffer, which each call resizes and clears. Only
    // the record built last may therefore be used for a transfer, and answers must be read from
    // data before the next call.
    PassThruParam param(uint8_t protocol, uint8_t direction, uint32_t opcode, std::vector<uint8_t> cdb,
                        uint32_t dataLength) {
        // The buffer holds the 64-byte command area and then the payload, so an identify of 512
        // bytes needs 576.
        data.assign(PASSTHRU_COMMAND_AREA + dataLength, 0);
        // Zeroing the record leaves the unique id at 0, which makes the call take an id of its
        // own. A test that wants to supply one sets it afterwards.
        PassThruParam p{};
        p.ptc_u16PdId = 1;
        p.ptc_u8Protocol = protocol;
        p.ptc_u8Direction = direction;
        p.ptc_u32Opcode = opcode;
        p.ptc_u32Timeout = 70;
        p.ptc_u32Status = 0x80000000u;
        p.ptc_u32CdbLength = static_cast<uint32_t>(cdb.size());
        // The command must fit ptc_u8CDB, as nothing here limits the copy. The tests pass 6, 10 or
        // 16 bytes.
        std::memcpy(p.ptc_u8CDB, cdb.data(), cdb.size());
        p.ptc_u32DataLength = dataLength;
        p.ptc_pData = data.data();
        return p;
    }

    std::unique_ptr<SimulatedStorage> storage;
    std::vector<uint8_t> data;
};

std::vector<uint8_t> ataBlock(uint8_t features, uint8_t command) {
    // Just the features and command bytes differ between the tests' ATA commands; the other fields
    // are the same for all, also where the command does not need them.
    std::vector<uint8_t> b(16, 0);
    b[1] = features, b[7] = 0x4F, b[9] = 0xC2, b[11] = command;
    return b;
}

// An ATA text as IDENTIFY DEVICE holds it: two characters a word, swapped.
std::string ataText(const uint8_t* at, size_t words) {
    std::string s;
    // Flipping the lowest bit of the index swaps each pair: index 0 reads byte 1 and index 1 reads
    // byte 0, so the stored bytes "BA" become "AB". Trailing padding spaces are then cut off.
    for (size_t i = 0; i < words * 2; ++i) s += static_cast<char>(at[i ^ 1]);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST_F(PassThru, EachProtocolAndDirectionSendsItsCommandsAndTheDriveAnswersFromItsModel) {
    const std::string model = sim().storage().drives.at(1).text("model");
    // A read takes two commands: a command phase of 64 bytes, then a read-back of 64 plus the data
    // length, 576 for identify and 319 for the inquiry. A write carries its data along with the
    // command, so one transfer of 576 is enough, and a command without data is a single transfer
    // of 64.
    struct Case {
        const char* name;
        uint8_t protocol, direction;
        uint32_t opcode;
        std::vector<uint8_t> cdb;
        uint32_t dataLength;
        std::vector<uint16_t> sent;          // between the unique id's take and release
        std::vector<uint32_t> lengths;       // bytes 10-11 of each
        // The SCSI rows with data expect their data length here, 255, while the ATA rows expect 0
        // even when they move 512 bytes.
        uint16_t lengthField;                // bytes 6-7 of the command phase
    };
    const Case cases[] = {
        {"AtaIdentify", 1, 1, 0x0D81, ataBlock(0, 0xEC), 512, {0x0D81, 0x0DFE}, {64, 576}, 0},
        {"AtaSmartStatus", 1, 0, 0x0D82, ataBlock(0xDA, 0xB0), 0, {0x0D82}, {64}, 0},
        {"AtaWrite", 1, 2, 0x0D80, ataBlock(0xD8, 0xB0), 512, {0x0D80}, {576}, 0},
        {"ScsiInquiry", 2, 1, 0x0D81, {0x12, 0, 0, 0, 255, 0}, 255, {0x0D81, 0x0DFE}, {64, 319}, 255},
        {"ScsiInquiryLong", 2, 1, 0x0D85, {0x12, 0, 0, 0, 255, 0}, 255, {0x0D85, 0x0DFA}, {64, 319}, 255},
        {"ScsiNoData", 2, 0, 0x0D82, {0x1D, 0x20, 0, 0, 0, 0}, 0, {0x0D82}, {64}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is cleared for each case, because the count and the positions checked below
        // are taken from its start.
        sim().clearRecord();
        PassThruParam p = param(c.protocol, c.direction, c.opcode, c.cdb, c.dataLength);
        const uint32_t rc = i2_sendPassThruCommand(dev(), 1, &p);
        if (std::string(c.name) == "AtaWrite") {
            // The drive refuses a write it does not know; the command still went out whole.
            EXPECT_TRUE(isCMICErrorCode(rc));
        } else {
            ASSERT_EQ(rc, I2_RC_NO_ERROR);
        }
        auto all = sim().recorded();
        // The two extra commands are the taking and the release of the unique id. This must be an
        // assertion, since front, back and all[1] are used next.
        ASSERT_EQ(all.size(), c.sent.size() + 2);
        EXPECT_EQ(all.front().opcode(), 0x0105);
        EXPECT_EQ(all.back().opcode(), 0x0106);
        // The call writes the id it took back into the record, and the release has to name that
        // same id.
        EXPECT_EQ(all.back().cdb[4], p.ptc_u8UniqueId);
        for (size_t i = 0; i < c.sent.size(); ++i) {
            // Position 0 is the taking of the id, so the case's own commands start at 1.
            const auto& r = all[i + 1];
            EXPECT_EQ(r.opcode(), c.sent[i]);
            EXPECT_EQ(r.cdb[4], p.ptc_u8UniqueId);
            EXPECT_EQ(be16(r.cdb, 8), 1);
            EXPECT_EQ(be16(r.cdb, 10), c.lengths[i]);
            EXPECT_EQ(r.dataLength, c.lengths[i]);
        }
        const auto& command = all[1];
        EXPECT_EQ(be16(command.cdb, 6), c.lengthField);
        ASSERT_GE(command.dataOut.size(), 64u);
        // The drive's command travels at the very start of the 64-byte area in the data, not in
        // the controller command itself.
        EXPECT_TRUE(std::equal(c.cdb.begin(), c.cdb.end(), command.dataOut.begin()));
    }
    // What the drive answered, behind the 64-byte area.
    PassThruParam identify = param(1, 1, 0x0D81, ataBlock(0, 0xEC), 512);
    ASSERT_EQ(i2_sendPassThruCommand(dev(), 1, &identify), I2_RC_NO_ERROR);
    // The model text starts at word 27 of the identify data, which is byte 54, and is 20 words
    // long. The 64 skips the command area.
    EXPECT_EQ(ataText(data.data() + 64 + 54, 20), model);
    PassThruParam inquiry = param(2, 1, 0x0D81, {0x12, 0, 0, 0, 255, 0}, 255);
    ASSERT_EQ(i2_sendPassThruCommand(dev(), 1, &inquiry), I2_RC_NO_ERROR);
    // The product name in inquiry data is 16 characters from byte 16. A shorter model is compared
    // without its padding, and a longer one by its first 16 characters.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.data()) + 64 + 16, 16).substr(0, model.size()),
              model.substr(0, 16));
}

TEST_F(PassThru, AnIdTheCallTookIsReleasedOnEveryPathAndACallersIdIsLeftAlone) {
    // Protocol 3 is refused after the id was taken: it is still released.
    PassThruParam bad = param(3, 1, 0x0D81, ataBlock(0, 0xEC), 512);
    EXPECT_EQ(i2_sendPassThruCommand(dev(), 1, &bad), I2_RC_INVALID_PARAMETER);
    // No drive command may show up between the two, since the protocol is refused before one is
    // built.
    EXPECT_EQ(opcodes(), (std::vector<uint16_t>{0x0105, 0x0106}));
    // A failing command phase still releases it.
    sim().clearRecord();
    sim().scriptSense(SimSense{0x02, 0x03, 0x11, 0x00}, 1, 0x0D81);
    PassThruParam failing = param(1, 1, 0x0D81, ataBlock(0, 0xEC), 512);
    EXPECT_TRUE(isCMICErrorCode(i2_sendPassThruCommand(dev(), 1, &failing)));
    // After a failed command phase there is nothing to read back, so 0x0DFE is missing and the
    // release follows at once.
    EXPECT_EQ(opcodes(), (std::vector<uint16_t>{0x0105, 0x0D81, 0x0106}));
    // The caller's own id: neither asked for nor released.
    sim().clearRecord();
    PassThruParam own = param(1, 0, 0x0D82, ataBlock(0xDA, 0xB0), 0);
    // A nonzero id marks it as the caller's. The call then sends the drive command alone and
    // leaves the release to the caller.
    own.ptc_u8UniqueId = 42;
    EXPECT_EQ(i2_sendPassThruCommand(dev(), 1, &own), I2_RC_NO_ERROR);
    EXPECT_EQ(opcodes(), (std::vector<uint16_t>{0x0D82}));
    EXPECT_EQ(sim().recorded().front().cdb[4], 42);
}

TEST_F(PassThru, SenseOfARefusedCommandComesBackClampedToItsField) {
    PassThruParam p = param(2, 1, 0x0D81, {0x4C, 0, 0x4D, 0, 0, 0, 0, 0, 252, 0}, 252);  // LOG SELECT: unknown
    // The sense field is filled with a pattern first, so the byte checks below pass only if the
    // call really wrote there.
    std::memset(p.ptc_u8Sense, 0xEE, sizeof p.ptc_u8Sense);
    const uint32_t rc = i2_sendPassThruCommand(dev(), 1, &p);
    ASSERT_TRUE(isCMICErrorCode(rc));
    EXPECT_EQ(p.ptc_u32Status, rc);
    ASSERT_GT(p.ptc_u32SenseLength, 0u);
    EXPECT_LE(p.ptc_u32SenseLength, 64u);
    // The top bit of the first sense byte is a validity flag and is masked off; 0x70 is the fixed
    // format, in which the key is in byte 2 and the additional code in byte 12.
    EXPECT_EQ(p.ptc_u8Sense[0] & 0x7F, 0x70);
    EXPECT_EQ(p.ptc_u8Sense[2] & 0x0F, 0x05);  // illegal request
    EXPECT_EQ(p.ptc_u8Sense[12], 0x20);        // invalid command operation code
}

TEST_F(PassThru, RecordsThatCannotTravelAreRefusedBeforeAnythingIsSent) {
    PassThruParam noData = param(1, 1, 0x0D81, ataBlock(0, 0xEC), 512);
    noData.ptc_pData = nullptr;
    // 65535 - 63 is 65472, and with the 64-byte area the transfer would be 65536 bytes, one more
    // than the 16-bit length in bytes 10-11 can express.
    PassThruParam tooLong = param(1, 1, 0x0D81, ataBlock(0, 0xEC), 65535 - 63);
    EXPECT_EQ(i2_sendPassThruCommand(dev(), 1, nullptr), I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(i2_sendPassThruCommand(dev(), 1, &noData), I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(i2_sendPassThruCommand(dev(), 1, &tooLong), I2_RC_INVALID_PARAMETER);
    // Not even the request for a unique id may have gone out, unlike the unknown protocol above,
    // which is refused after its id was taken.
    EXPECT_TRUE(sim().recorded().empty());
}

TEST_F(PassThru, ABypassRecordTravelsAsTheCallerBuiltIt) {
    std::vector<uint8_t> reply(576, 0);
    tidecore::DirectPassThroughRecord rec{};
    rec.timeout = 70;
    rec.direction = 1;
    rec.cdbLength = 0x10;
    // Bytes 2-3 give the opcode 0x0DFE, byte 4 the id, bytes 8-9 the drive, and bytes 10-11 the
    // length 0x0240 = 576. That length matches dataLength and replySize below.
    rec.block[0] = 0xD8, rec.block[1] = 0xBA, rec.block[2] = 0x0D, rec.block[3] = 0xFE;
    rec.block[4] = 9, rec.block[9] = 1, rec.block[10] = 0x02, rec.block[11] = 0x40;
    rec.dataLength = 576;
    rec.replySize = 576;
    rec.reply = reply.data();
    // A read-back with nothing waiting under id 9: the device refuses it.
    EXPECT_TRUE(isCMICErrorCode(i2_sendBypassCommand(dev(), 1, &rec)));
    auto r = sim().recorded();
    // A single command shows that no id is taken or released around a bypass record; the id in it
    // is the caller's affair.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].opcode(), 0x0DFE);
    EXPECT_EQ(r[0].cdb[4], 9);
    EXPECT_EQ(r[0].dataLength, 576u);
    EXPECT_EQ(r[0].direction, platform::devices::DataDirection::FromDevice);
    EXPECT_EQ(r[0].timeoutSeconds, 70u);
    // The failure is reported in the record as well as in the return value, together with the
    // sense data.
    EXPECT_NE(rec.status, 0u);
    EXPECT_GT(rec.senseLength, 0u);
    EXPECT_EQ(i2_sendBypassCommand(dev(), 1, nullptr), I2_RC_INVALID_PARAMETER);
}

TEST_F(PassThru, FanControlGoesThroughTheConsoleAndItsOutputIsReadWithinTheBuffer) {
    std::vector<uint8_t> buffer(I2_FAN_DATA_SIZE, 0);
    char text[I2_FAN_TEXT_SIZE] = {};
    // Start values the simulator never reports show that both outputs were written.
    uint32_t level = 99, enabled = 99;
    ASSERT_EQ(i2_getFanInfo(&level, &enabled, dev(), 1, text, buffer.data(), I2_FAN_DATA_SIZE), I2_RC_NO_ERROR);
    EXPECT_EQ(level, 3u);  // "SmartFan: Enable level: 3"
    EXPECT_EQ(enabled, 1u);

    ASSERT_EQ(i2_fanCtrlSmartFan(0, dev(), 1, text, buffer.data()), I2_RC_NO_ERROR);
    // The text buffer is an output too: it holds the command line that was sent to the console.
    EXPECT_STREQ(text, "fanctrl -c 0");
    ASSERT_EQ(i2_fanCtrlLevel(5, dev(), 1, text, buffer.data()), I2_RC_NO_ERROR);
    EXPECT_STREQ(text, "fanctrl --level 5");
    ASSERT_EQ(i2_getFanInfo(&level, &enabled, dev(), 1, text, buffer.data(), I2_FAN_DATA_SIZE), I2_RC_NO_ERROR);
    // The level comes from the call just made and the disabled state from the one before it, so
    // both changes reached the simulated fan.
    EXPECT_EQ(level, 5u);
    EXPECT_EQ(enabled, 0u);
    // Every console command carried its text from byte 64, terminated, in 65,535 bytes.
    for (const auto& r : sim().recorded(0x2302)) {
        EXPECT_EQ(be16(r.cdb, 10), 65535);
        ASSERT_EQ(r.dataOut.size(), 65535u);
        // Building the string from a pointer stops at the first zero byte, so this depends on the
        // terminator. rfind with position 0 tests that the text starts with the word.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.dataOut.data()) + 64).rfind("fanctrl", 0), 0u);
    }
    // The console read runs under the configuration lock.
    EXPECT_FALSE(sim().recorded(0x2303).empty());
    EXPECT_FALSE(sim().recorded(0x0107).empty());

    // A read of 64 + 10 bytes sees "SmartFan: " only: nothing past it is read.
    level = 77, enabled = 77;
    ASSERT_EQ(i2_getFanInfo(&level, &enabled, dev(), 1, text, buffer.data(), 64 + 10), I2_RC_NO_ERROR);
    // Missing values are not an error: the call succeeds and leaves the caller's variables as they
    // were.
    EXPECT_EQ(level, 77u);
    EXPECT_EQ(enabled, 77u);
}

TEST_F(PassThru, AConsoleTextMustFitItsDataLength) {
    std::vector<uint8_t> buffer(128, 0);
    const std::string fits(63, 'x');  // 64 + 63 + terminator = 128
    const std::string over(64, 'x');
    EXPECT_EQ(i2_tansferConsolecmd(dev(), 1, fits.c_str(), buffer.data(), 128), I2_RC_NO_ERROR);
    // 64 + 64 + 1 = 129, one byte more than the 128 given.
    EXPECT_EQ(i2_tansferConsolecmd(dev(), 1, over.c_str(), buffer.data(), 128), I2_RC_BUFFER_IS_TOO_SMALL);
    EXPECT_EQ(i2_tansferConsolecmd(dev(), 1, "x", buffer.data(), 63), I2_RC_BUFFER_IS_TOO_SMALL);
    // A length above 65535 is a wrong parameter, not a small buffer. It has to be refused before
    // the buffer is touched, which really holds 128 bytes.
    EXPECT_EQ(i2_tansferConsolecmd(dev(), 1, "x", buffer.data(), 65536), I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(i2_getReturnData(dev(), 1, nullptr, buffer.data(), 128), I2_RC_INVALID_PARAMETER);
    // Of the four texts only the fitting one reached the device.
    EXPECT_EQ(sim().recorded(0x2302).size(), 1u);
}

TEST_F(PassThru, ShutdownConfirmsThenSendsTheActionsCommand) {
    // The action is in the second byte: 1 shuts down, 2 restarts, and 3 is refused.
    const uint8_t shutdown[2] = {0, 1}, restart[2] = {0, 2}, other[2] = {0, 3};
    ASSERT_EQ(i2_shutdown(dev(), 1, shutdown), I2_RC_NO_ERROR);
    EXPECT_EQ(sim().channelState().shutdownAction, 1);
    auto sent = opcodes();
    ASSERT_GE(sent.size(), 2u);
    // The confirmation has to come directly before the shutdown command. Positions are counted
    // from the end because other queries may precede the pair.
    EXPECT_EQ(sent[sent.size() - 2], 0x0321);
    EXPECT_EQ(sent.back(), 0x030C);
    EXPECT_FALSE(sim().channelState().shutdownUsbFlag);

    ASSERT_EQ(i2_shutdown(dev(), 1, restart), I2_RC_NO_ERROR);
    EXPECT_EQ(sim().channelState().shutdownAction, 2);
    sim().clearRecord();
    EXPECT_EQ(i2_shutdown(dev(), 1, other), I2_RC_INVALID_PARAMETER);
    // The confirmation still went out for the unknown action, but no shutdown command followed it.
    EXPECT_EQ(opcodes().back(), 0x0321);

    // The confirmation's answer counts, not just its arrival: with this reply the call fails
    // instead of going on to shut down.
    sim().setHandler(0x0321, [](SimulatedSubsystem&, const SimCommand&) { return SimReply{{0x55}, std::nullopt}; });
    EXPECT_EQ(i2_shutdown(dev(), 1, shutdown), I2_RC_OPERATION_FAILED);
    EXPECT_EQ(i2_shutdown(dev(), 1, nullptr), I2_RC_INVALID_PARAMETER);
}

TEST_F(PassThru, ShutdownIsRefusedWhileAFlashRuns) {
    // Progress bytes 2 and 5 (the second controller's) as the device reports them.
    auto progress = [](uint8_t byte2, uint8_t byte5) {
        // The handler runs after the outer lambda has returned, so the two bytes are captured by
        // value.
        return [=](SimulatedSubsystem&, const SimCommand&) {
            std::vector<uint8_t> p(8, 0);
            p[2] = byte2, p[5] = byte5;
            return SimReply::withHeader(p);
        };
    };
    struct Case {
        bool dualBit;
        uint8_t byte2, byte5;
        uint32_t expected;
    };
    // Among these rows the value 4 blocks the shutdown and 3 does not. The second byte is looked
    // at only when the controller's flashProgress bit is set.
    const Case cases[] = {
        {false, 4, 0, I2_RC_FLASH_UPDATE_IN_PROGRESS},
        {false, 0, 4, I2_RC_NO_ERROR},  // the second controller's byte counts only with the bit
        {true, 0, 4, I2_RC_FLASH_UPDATE_IN_PROGRESS},
        {true, 4, 0, I2_RC_FLASH_UPDATE_IN_PROGRESS},
        {true, 3, 3, I2_RC_NO_ERROR},
    };
    const uint8_t action[2] = {0, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dualBit << " " << int{c.byte2} << " " << int{c.byte5});
        SimSubsystemModel m;
        m.controllers.front().set("flashProgress", c.dualBit ? 1 : 0);
        // A restart builds a new subsystem, so the handler has to be installed after it or it
        // would be lost.
        start(m);
        sim().setHandler(0x1D03, progress(c.byte2, c.byte5));
        EXPECT_EQ(i2_shutdown(dev(), 1, action), c.expected);
        // The flash check comes before the confirmation, so a refused shutdown must leave no
        // 0x0321 behind.
        EXPECT_EQ(sim().recorded(0x0321).empty(), c.expected != I2_RC_NO_ERROR);
    }
}

TEST_F(PassThru, AWebApiDeviceIsShutDownThroughItsWebServiceWithoutTheConfirmation) {
    SimSubsystemModel m;
    // The product id decides the route; the calling code is the same as for the other shutdown
    // tests.
    m.controllers.front().set("productId", 0x48D1);
    start(m);
    const uint8_t restart[2] = {0, 2};
    ASSERT_EQ(i2_shutdown(dev(), 1, restart), I2_RC_NO_ERROR);
    EXPECT_TRUE(sim().recorded(0x0321).empty());
    EXPECT_TRUE(sim().recorded(0x030B).empty());
    ASSERT_EQ(sim().channelState().webCommands.size(), 1u);
    // The requested action ends up in the JSON body, and the whole command line is compared,
    // quotes included.
    EXPECT_EQ(sim().channelState().webCommands[0],
              "curl -X POST http://127.0.0.1:8080/service/shutdown --header \"Content-Type: application/json\" -d "
              "'{\"action\": 2}'");
    EXPECT_EQ(sim().channelState().shutdownAction, 2);
}

}  // namespace
