// The web-API pass-through and the CVXF services against the simulated
// controller's web interface.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <memory>
#include <string>
#include <vector>

#include "storage/api/webapi_channel.h"
#include "storage/transport/transport_clock.h"
#include "testing/simulated_storage.h"
#include "testing/simulator/sim_handlers.h"
#include "tidecore/i2_webapi.h"
#include "tidecore/result_codes.h"

namespace {

using namespace testing_support;

constexpr uint16_t kSequence = 4242;

uint16_t be16(const std::vector<uint8_t>& cdb, size_t at) { return static_cast<uint16_t>(cdb[at] << 8 | cdb[at + 1]); }

class WebApi : public ::testing::Test {
protected:
    void SetUp() override {
        SimSubsystemModel m;
        m.controllers.front().set("productId", 0x48D1);
        storage = std::make_unique<SimulatedStorage>(std::vector<SimSubsystemModel>{m});
        tidecore::setWebApiSequenceSource([] { return kSequence; });
    }
    void TearDown() override { tidecore::setWebApiSequenceSource({}); }
    SimulatedSubsystem& sim() { return storage->subsystem(); }
    static uint64_t dev() { return SimulatedStorage::device(); }

    std::unique_ptr<SimulatedStorage> storage;
};

// A JSON answer of exactly SIZE bytes.
std::string answerOf(size_t size) {
    const std::string head = "{\"error_code\":0,\"data\":\"", tail = "\"}";
    std::string text = head;
    for (size_t i = 0; text.size() + tail.size() < size; ++i) text += static_cast<char>('a' + i % 26);
    return text + tail;
}

TEST_F(WebApi, LargeAnswersArriveWholeInThePiecesOfTheirSize) {
    struct Case {
        size_t size;
        std::vector<uint16_t> lengths;  // bytes 10-11 of every 0x2308 read
        std::vector<uint16_t> offsets;  // bytes 12-13
        std::vector<uint8_t> units;     // byte 15 bits 6-7
    };
    const Case cases[] = {
        {100, {65535}, {0}, {0}},
        {65471, {65535}, {0}, {0}},
        {65472, {65535, 65535, 65535}, {0, 0, 65471}, {0, 0, 0}},
        {130942, {65535, 65535, 65535}, {0, 0, 65471}, {0, 0, 0}},
        {130943, {65535, 61504, 61504, 61504}, {0, 0, 61440, 240}, {0, 0, 0, 1}},  // 122,880 / 512
    };
    std::vector<char> answer(200000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        sim().clearRecord();
        const std::string expected = answerOf(c.size);
        ASSERT_EQ(expected.size(), c.size);
        sim().channelState().webRoutes["GET /service/big"] = expected;
        ASSERT_EQ(i2_sendPassThruCurlCommandBigFile(dev(), 1, "curl -X GET http://127.0.0.1:8080/service/big",
                                                    answer.data(), static_cast<uint32_t>(answer.size())),
                  I2_RC_NO_ERROR);
        EXPECT_EQ(std::string(answer.data()), expected);
        std::vector<uint16_t> lengths, offsets;
        std::vector<uint8_t> units;
        for (const auto& r : sim().recorded(0x2308)) {
            EXPECT_EQ(be16(r.cdb, 6), kSequence);
            lengths.push_back(be16(r.cdb, 10));
            offsets.push_back(be16(r.cdb, 12));
            units.push_back(r.cdb[15] >> 6);
        }
        EXPECT_EQ(lengths, c.lengths);
        EXPECT_EQ(offsets, c.offsets);
        EXPECT_EQ(units, c.units);
    }
    // An answer that does not fit the caller's buffer with its terminator.
    sim().channelState().webRoutes["GET /service/big"] = answerOf(70000);
    EXPECT_EQ(i2_sendPassThruCurlCommand(dev(), 1, "curl -X GET http://127.0.0.1:8080/service/big", answer.data(),
                                         70000),
              I2_RC_BUFFER_IS_TOO_SMALL);
    // A small buffer takes what fits of a small answer, terminated.
    sim().channelState().webRoutes["GET /service/big"] = answerOf(100);
    char small[10];
    ASSERT_EQ(i2_sendPassThruCurlCommand(dev(), 1, "curl -X GET http://127.0.0.1:8080/service/big", small, 10),
              I2_RC_NO_ERROR);
    EXPECT_EQ(std::string(small), answerOf(100).substr(0, 9));
}

TEST_F(WebApi, ACommandLineThatDoesNotFitIsRefusedNotCut) {
    const std::string suffix = " -o /tmp/web4242";
    const std::string prefix = "curl -X GET http://127.0.0.1:8080/service/big?";
    sim().channelState().webRoutes["GET /service/big"] = "{\"error_code\":0}";
    char answer[256];
    for (size_t total : {959u, 960u}) {
        SCOPED_TRACE(total);
        sim().clearRecord();
        sim().channelState().webCommands.clear();
        const std::string line = prefix + std::string(total - prefix.size() - suffix.size(), 'q');
        const uint32_t rc = i2_sendPassThruCurlCommand(dev(), 1, line.c_str(), answer, sizeof answer);
        if (total == 959) {
            EXPECT_EQ(rc, I2_RC_NO_ERROR);
            const auto commands = sim().recorded(0x2307);
            ASSERT_EQ(commands.size(), 1u);
            const auto& sent = commands[0];
            EXPECT_EQ(sent.dataOut.size(), 1024u);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent.dataOut.data()) + 64), line + suffix);
            EXPECT_EQ(sent.dataOut[64 + 959], 0);
        } else {
            EXPECT_EQ(rc, I2_RC_INVALID_PARAMETER);
            EXPECT_TRUE(sim().recorded().empty());
        }
    }
}

TEST_F(WebApi, ReadsWaitForTheAnswerAndGiveUpAfterTwelveRounds) {
    sim().channelState().webRoutes["GET /service/x"] = "{\"error_code\":0}";
    char answer[256];
    const char* line = "curl -X GET http://127.0.0.1:8080/service/x";
    auto& clock = tidecore::transportClock();

    // "the Seq number is not found" eleven times: the first round ends after
    // ten retries, the second reads the answer.
    sim().scriptSense(SimSense::firmware(0xA351), 11, 0x2308);
    ASSERT_EQ(i2_sendPassThruCurlCommand(dev(), 1, line, answer, sizeof answer), I2_RC_NO_ERROR);
    EXPECT_EQ(sim().recorded(0x2308).size(), 12u);
    EXPECT_STREQ(answer, "{\"error_code\":0}");
    // Every id taken was given back.
    EXPECT_EQ(sim().recorded(0x0105).size(), sim().recorded(0x0106).size());

    // Empty answers twelve times: 0x1104 after twelve seconds of waiting.
    sim().clearRecord();
    sim().channelState().webEmptyReads = 12;
    const auto before = clock.now();
    EXPECT_EQ(i2_sendPassThruCurlCommand(dev(), 1, line, answer, sizeof answer), I2_RC_REQUEST_FAILED);
    EXPECT_EQ(sim().recorded(0x2308).size(), 12u);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(clock.now() - before).count(), 12);

    // Eleven empty answers, then the answer in the last round.
    sim().channelState().webEmptyReads = 11;
    EXPECT_EQ(i2_sendPassThruCurlCommand(dev(), 1, line, answer, sizeof answer), I2_RC_NO_ERROR);
}

TEST_F(WebApi, AnswersBecomeTheirRecord) {
    struct Case {
        const char* answer;
        uint32_t code;
        int result;
        const char* resultStr;
        const char* data;
    };
    const Case cases[] = {
        {"<html><body>405</body></html>", 0, 500, "Internal Server Error or Method Not Allowed", "0"},
        {"{\"error_code\":7,\"error_msg\":\"busy\",\"data\":[1]}", 7, 7, "busy", "[ 1 ]"},
        {"{\"error_code\":0}", 0, 0, "Internal Server Error or Method Not Allowed", "{ }"},
        {"{\"error_msg\":\"no code\"}", 500, 500, "no code", "{ }"},
        {"not json", I2_RC_REQUEST_FAILED, 500, "Internal Server Error or Method Not Allowed", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        json_object* record = nullptr;
        EXPECT_EQ(tidecore::_checkReturnData(c.answer, &record), c.code);
        ASSERT_NE(record, nullptr);
        json_object *result = nullptr, *text = nullptr, *data = nullptr;
        ASSERT_TRUE(json_object_object_get_ex(record, "result", &result));
        ASSERT_TRUE(json_object_object_get_ex(record, "resultStr", &text));
        ASSERT_TRUE(json_object_object_get_ex(record, "data", &data));
        EXPECT_EQ(json_object_get_int(result), c.result);
        EXPECT_STREQ(json_object_get_string(text), c.resultStr);
        EXPECT_STREQ(json_object_to_json_string(data), c.data);
        json_object_put(record);
    }
    // The message is cut at 1024 characters.
    json_object* record = nullptr;
    const std::string longText(3000, 'm');
    tidecore::_checkReturnData("{\"error_code\":1,\"error_msg\":\"" + longText + "\"}", &record);
    json_object* text = nullptr;
    json_object_object_get_ex(record, "resultStr", &text);
    EXPECT_EQ(std::string(json_object_get_string(text)).size(), 1024u);
    json_object_put(record);
}

TEST_F(WebApi, ACvxfImageIsAnalysedFlashedWatchedAndFinalised) {
    sim().flashState().image.assign(300000, 0x5A);
    CvxfImageInfo info{};
    ASSERT_EQ(i2_analyzeCVXFImage(dev(), 1, &info), I2_RC_NO_ERROR);
    EXPECT_EQ(info.u32FWType, 1u);
    EXPECT_STREQ(info.u8ImageType, "CVXF");
    EXPECT_STREQ(info.u8ImageVersion, "1.0.0");
    EXPECT_EQ(info.u32ImageSize, 300000u);
    EXPECT_STREQ(info.u8BuildDate, "2026-12-01");

    // Finalising before the flash is done is the device's refusal.
    EXPECT_EQ(i2_finializeCVXFImage(dev(), 1), I2_RC_NO_ERROR);  // the pass-through's code
    EXPECT_FALSE(sim().channelState().cvxfFinalized);

    ASSERT_EQ(i2_flashCVXFImage(dev(), 1), I2_RC_NO_ERROR);
    std::vector<int> percents;
    CvxfFlashStatus status{};
    do {
        ASSERT_EQ(i2_getFlashCVXFImageStatus(dev(), 1, &status), I2_RC_NO_ERROR);
        percents.push_back(status.fp_u8Percentage);
    } while (status.fp_u8Percentage < 100 && percents.size() < 5);
    EXPECT_EQ(percents, (std::vector<int>{50, 100}));
    EXPECT_EQ(status.fp_u8Status, 1);
    EXPECT_EQ(status.fp_u8Stage, 2);
    ASSERT_EQ(i2_finializeCVXFImage(dev(), 1), I2_RC_NO_ERROR);
    EXPECT_TRUE(sim().channelState().cvxfFinalized);

    const auto& commands = sim().channelState().webCommands;
    EXPECT_EQ(commands.front(), "curl -X POST http://127.0.0.1:8080/service/flashanalyze");
    EXPECT_EQ(commands.back(), "curl -X POST http://127.0.0.1:8080/service/flashfinalize");

    // A status the device answers with an error code gives that code.
    sim().channelState().webRoutes["GET /service/flashstatus"] = "{\"error_code\":9,\"error_msg\":\"x\",\"data\":[]}";
    EXPECT_EQ(i2_getFlashCVXFImageStatus(dev(), 1, &status), 9u);
    // The delete command is never sent.
    const size_t sent = commands.size();
    EXPECT_EQ(i2_flashDeleteCVXFImage(), I2_RC_NO_ERROR);
    EXPECT_EQ(commands.size(), sent);
}

}  // namespace
