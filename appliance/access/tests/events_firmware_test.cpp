// The event list, drive status and firmware wrappers, and the stored time of
// the last event, against the test appliance over real HTTPS.
#include "appliance/access/tests/appliance_client_fixture.h"

#include "testing/file_text.h"

#include <filesystem>

namespace appliance_client_test {
namespace {

class EventsFirmwareTest : public ApplianceClientTest {
protected:
    // A session the appliance knows: a login with the stored credentials.
    void loggedIn(const json& extra = json::object()) {
        storeEntry(extra);
        ASSERT_EQ(client->loginNAS({{"wwn", kWwn}})["result"], 0);
        appliance.clearRequests();
    }

    std::vector<RecordedRequest> requestsTo(const std::string& path) const {
        std::vector<RecordedRequest> found;
        for (const auto& request : appliance.requests())
            if (request.path() == path) found.push_back(request);
        return found;
    }
};

TEST_F(EventsFirmwareTest, EventListBodyFollowsSearchAndMinute) {
    const json events = json::array({{{"id", 7}, {"desc", "fan"}}});
    appliance.setEvents(events);
    struct Row {
        const char* what;
        json stamp;  // the stored "event_timestamp"; null: none stored
        json input;
        json body;
    };
    const std::vector<Row> rows = {
        {"no search, a minute", "1700", {{"minute", "5"}}, json::object()},
        {"minute 0 and no stored time", "-1", {{"search", "disk"}, {"minute", "0"}}, {{"search", "disk"}}},
        {"minute 0 and no time at all", nullptr, {{"search", "disk"}, {"minute", "0"}}, {{"search", "disk"}}},
        {"minute 0 and a stored time", "1700", {{"search", "disk"}, {"minute", "0"}},
         {{"search", "disk"}, {"timestamp", "1700"}}},
        {"minute 30", "1700", {{"search", ""}, {"minute", "30"}}, {{"search", ""}, {"minute", "30"}}},
        {"minute as a number", "1700", {{"search", "x"}, {"minute", 0}}, {{"search", "x"}, {"minute", 0}}},
        {"no minute", "1700", {{"search", "x"}}, {{"search", "x"}}},
    };
    loggedIn();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        storeEntry({{"nas_token", lastToken()}, {"event_timestamp", row.stamp}});
        appliance.clearRequests();
        json input = row.input;
        input["wwn"] = kWwn;
        const json reply = client->getEvents(input);
        EXPECT_EQ(reply["result"], 0);
        EXPECT_EQ(reply["data"], json({{"result", 0}, {"data", events}}));
        const auto sent = appliance.requests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].service(), "util_evt_list");
        EXPECT_EQ(sent[0].json(), row.body);
    }
}

// The plain wrappers: their address, headers and empty body, the reply body
// whole as "data", and an expired session renewed once.
TEST_F(EventsFirmwareTest, PlainWrappersSendAnEmptyObjectAndRenewOnce) {
    appliance.setDriveStatus(json::array({{{"pd_id", 1}, {"status", "OK"}}}));
    struct Row {
        json (Fernlink_Curl::*call)(const json&);
        std::string path;
        std::string service;
        json answer;
    };
    const std::vector<Row> rows = {
        {&Fernlink_Curl::getPDStatus, kServicePath, "util_pd_stat_list",
         {{"result", 0}, {"data", json::array({{{"pd_id", 1}, {"status", "OK"}}})}}},
        {&Fernlink_Curl::getProFWInfo, kServicePath, "firmware_info",
         {{"result", 0}, {"nasinfo", {{"fw_build_ver", "1.0.0-test"}, {"fw_api_ver", "1.0"}}}}},
        {&Fernlink_Curl::flashFinalize, "/service/nasflashfinalize", "", {{"result", 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path + " " + row.service);
        storeEntry();  // a token the appliance never issued
        appliance.clearRequests();
        const json reply = (client.get()->*row.call)({{"wwn", kWwn}});
        EXPECT_EQ(reply["result"], 0) << reply.dump();
        EXPECT_EQ(reply["data"], row.answer);
        const auto sent = requestsTo(row.path);
        // The firmware query needs no session; the others cost one login and one repeat.
        const bool open = row.service == "firmware_info";
        ASSERT_EQ(sent.size(), open ? 1u : 2u);
        EXPECT_EQ(logins(), open ? 0u : 1u);
        EXPECT_EQ(sent.back().service(), row.service);
        EXPECT_EQ(sent.back().header("Content-Type"), "application/json");
        EXPECT_EQ(sent.back().header("Nasinfo"), open ? "stale-token" : lastToken());
        EXPECT_EQ(sent.back().json(), json::object());
    }
}

TEST_F(EventsFirmwareTest, UploadedImageArrivesByteExact) {
    std::string image;
    for (int round = 0; round < 64; ++round)
        for (int byte = 0; byte < 256; ++byte) image += static_cast<char>(byte);
    image += "\r\n--boundary\r\n\r\n--\r\n";  // what a multipart reader might take for its own
    const std::string path = (root_ / "fw image.bin").string();
    testing_support::writeFile(path, image);
    loggedIn();
    storeEntry({{"nas_token", lastToken()}});

    const json reply = client->uploadProFW({{"wwn", kWwn}, {"filePath", path}});
    EXPECT_EQ(reply["result"], 0) << reply.dump();
    EXPECT_EQ(reply["data"], json({{"result", 0}}));
    const auto parts = appliance.uploads();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].name, "filename");
    EXPECT_EQ(parts[0].filename, "fw image.bin");
    EXPECT_TRUE(parts[0].content == image) << "the image changed on its way (" << parts[0].content.size() << " of "
                                           << image.size() << " bytes)";
    const auto sent = requestsTo("/service/nasupload");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("Nasinfo"), lastToken());
    EXPECT_EQ(sent[0].header("Content-Type").rfind("multipart/form-data", 0), 0u);

    // Without a file the request goes without a file part.
    EXPECT_EQ(client->uploadProFW({{"wwn", kWwn}})["result"], 0);
    EXPECT_EQ(appliance.uploads().size(), 1u);
    EXPECT_EQ(requestsTo("/service/nasupload").size(), 2u);
}

TEST_F(EventsFirmwareTest, MissingWwnOrUnknownApplianceSendsNothing) {
    storeEntry();
    for (auto call : {&Fernlink_Curl::getEvents, &Fernlink_Curl::getPDStatus, &Fernlink_Curl::getProFWInfo,
                      &Fernlink_Curl::flashFinalize, &Fernlink_Curl::uploadProFW}) {
        EXPECT_EQ((client.get()->*call)({{"wwn", ""}, {"filePath", "/nonexistent"}})["result"], 1026);
        EXPECT_EQ((client.get()->*call)(json::object())["result"], 1026);
        EXPECT_EQ((client.get()->*call)({{"wwn", "2000001378ACFFFF"}})["result"], 16384);
    }
    EXPECT_TRUE(appliance.requests().empty());
}

TEST_F(EventsFirmwareTest, EventTimeStampIsStoredAndRemoved) {
    storeEntry();
    const json stored = client->setSubsysEventTimeStamp({{"wwn", kWwn}, {"timestamp", "1735689600"}});
    EXPECT_EQ(stored, json({{"result", 0}, {"resultStr", Fernlink_Curl::errorDesc(0)}, {"data", ""}}));
    EXPECT_EQ(storedEntry()["event_timestamp"], "1735689600");

    // No "timestamp" removes the key rather than putting the default back.
    EXPECT_EQ(client->setSubsysEventTimeStamp({{"wwn", kWwn}})["result"], 0);
    const json entry = storedEntry();
    EXPECT_FALSE(entry.contains("event_timestamp")) << entry.dump();
    EXPECT_EQ(entry["nas_user"], "admin");

    // Unknown or missing appliances: an empty answer and an untouched file.
    const std::string file = client->subsysSetting().settingFilePath();
    const std::string before = testing_support::readFile(file);
    for (const json& input : {json{{"wwn", "2000001378ACFFFF"}, {"timestamp", "1"}}, json{{"timestamp", "1"}},
                              json{{"wwn", ""}, {"timestamp", "1"}}})
        EXPECT_EQ(client->setSubsysEventTimeStamp(input), json::object()) << input.dump();
    EXPECT_EQ(testing_support::readFile(file), before);
    EXPECT_TRUE(appliance.requests().empty());
}

}  // namespace
}  // namespace appliance_client_test
