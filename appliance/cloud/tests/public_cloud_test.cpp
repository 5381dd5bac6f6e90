// The public cloud members: the body each sends for each cloud type, the
// inputs refused before anything is sent, and the browser sign-in.
#include "appliance/cloud/tests/cloud_fixture.h"

#include "platform/fixed_paths.h"
#include "platform/time/clock.h"
#include "testing/fifo_capture.h"
#include "testing/file_text.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace cloud_test {
namespace {

using Member = json (Fernlink_Cloud::*)(const json&);
using namespace std::chrono_literals;

struct Case {
    const char* name;
    Member member;
    const char* service;
    json input;     // without "wwn"
    json expected;  // "$uid", "$domain", "$ip" and "$user" stand for the session's values
};

const json kS3 = {{"aid", "a1"}, {"account", "acc"}, {"accessKey", "AK"}, {"secretKey", "SK"}, {"accessKeyId", "no"}};

const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        // ---- Accounts ----
        {"add S3 without aid", &Fernlink_Cloud::pubcldAccountAdd, "pubcld_account_add",
         {{"cloudType", "Amazon S3"}, {"account", "acc"}, {"secretKey", "SK"}, {"region", "eu"}, {"key", "no"}},
         {{"uid", "$uid"}, {"domain", "$domain"}, {"cloud_type", "Amazon S3"}, {"account", "acc"}, {"aid", ""},
          {"secret_key", "SK"}, {"region", "eu"}}},
        // An absent key is left out by itself: the keys after it still go.
        {"add S3 without account", &Fernlink_Cloud::pubcldAccountAdd, "pubcld_account_add",
         {{"cloudType", "Amazon S3"}, {"aid", "a1"}, {"region", "eu"}},
         {{"uid", "$uid"}, {"domain", "$domain"}, {"cloud_type", "Amazon S3"}, {"aid", "a1"}, {"region", "eu"}}},
        {"add Azure Blob", &Fernlink_Cloud::pubcldAccountAdd, "pubcld_account_add",
         {{"cloudType", "Azure Blob"}, {"account", "acc"}, {"key", "K"}, {"secretKey", "no"}},
         {{"uid", "$uid"}, {"domain", "$domain"}, {"cloud_type", "Azure Blob"}, {"account", "acc"}, {"aid", ""},
          {"key", "K"}}},
        {"add Minio", &Fernlink_Cloud::pubcldAccountAdd, "pubcld_account_add",
         {{"cloudType", "Minio"}, {"account", "acc"}, {"aid", 4}, {"secretKey", "SK"}, {"endPoint", "http://m"},
          {"region", "no"}},
         {{"uid", "$uid"}, {"domain", "$domain"}, {"cloud_type", "Minio"}, {"account", "acc"}, {"aid", 4},
          {"secret_key", "SK"}, {"endpoint", "http://m"}}},
        {"add Openstack Swift", &Fernlink_Cloud::pubcldAccountAdd, "pubcld_account_add",
         {{"cloudType", "Openstack Swift"}, {"account", "acc"}, {"aid", "a"}, {"authURL", "u"}, {"swiftDomain", "d"},
          {"tenant", "t"}, {"key", "K"}, {"version", 3}},
         {{"uid", "$uid"}, {"domain", "$domain"}, {"cloud_type", "Openstack Swift"}, {"account", "acc"}, {"aid", "a"},
          {"auth_url", "u"}, {"swift_domain", "d"}, {"tenant", "t"}, {"key", "K"}, {"version", 3}}},
        {"add Google Drive (no sign-in data in the reply)", &Fernlink_Cloud::pubcldAccountAdd, "pubcld_account_add",
         {{"cloudType", "Google Drive"}, {"account", "no"}, {"ip", "not the input's"}},
         {{"uid", "$uid"}, {"domain", "$domain"}, {"cloud_type", "Google Drive"}, {"aid", ""}, {"ip", "$ip"}}},
        {"sign-in check", &Fernlink_Cloud::checkPublicCloudRandomFile, "pubcld_check_auth_random_file",
         {{"random", "r1"}}, {{"uid", "$uid"}, {"domain", "$domain"}, {"random", "r1"}}},
        {"re-authorise with email only", &Fernlink_Cloud::pubcldGetAccountAuth, "pubcld_get_account_auth",
         {{"cloudType", "Wasabi"}, {"email", "e@x"}},
         {{"uid", "$uid"}, {"domain", "$domain"}, {"cloud_type", "Wasabi"}, {"ip", "$ip"}, {"email", "e@x"}}},
        {"change Dropbox", &Fernlink_Cloud::pubcldAccountMod, "pubcld_account_mod",
         {{"cloudType", "Dropbox"}, {"accountData", {{"aid", "a"}}}}, json::object()},
        {"change without a type", &Fernlink_Cloud::pubcldAccountMod, "pubcld_account_mod",
         {{"accountData", {{"aid", "a"}}}}, json::object()},
        {"change S3", &Fernlink_Cloud::pubcldAccountMod, "pubcld_account_mod",
         {{"cloudType", "Amazon S3"}, {"accountData", {{"account", "acc"}, {"oldAid", "o"}, {"key", "no"}}}},
         {{"uid", "$uid"}, {"domain", "$domain"}, {"account", "acc"}, {"aid", ""}, {"old_aid", "o"},
          {"cloud_type", "Amazon S3"}, {"secret_key", ""}, {"region", ""}}},
        {"change Openstack Swift without tenant", &Fernlink_Cloud::pubcldAccountMod, "pubcld_account_mod",
         {{"cloudType", "Openstack Swift"},
          {"accountData", {{"aid", "a"}, {"authURL", "u"}, {"swiftDomain", "no"}, {"version", "no"}}}},
         {{"uid", "$uid"}, {"domain", "$domain"}, {"account", ""}, {"aid", "a"}, {"old_aid", ""}, {"auth_url", "u"},
          {"cloud_type", "Openstack Swift"}, {"key", ""}, {"tenant", ""}}},
        {"change Backblaze", &Fernlink_Cloud::pubcldAccountMod, "pubcld_account_mod",
         {{"cloudType", "Backblaze"}, {"accountData", {{"endPoint", "e"}, {"secretKey", "S"}}}},
         {{"uid", "$uid"}, {"domain", "$domain"}, {"account", ""}, {"aid", ""}, {"old_aid", ""},
          {"cloud_type", "Backblaze"}, {"secret_key", "S"}, {"endpoint", "e"}}},
        {"delete", &Fernlink_Cloud::pubcldAccountDel, "pubcld_account_del",
         {{"accountData", {{"aid", {"a", "b"}}, {"x", nullptr}}}},
         {{"uid", "$uid"}, {"domain", "$domain"}, {"account_data", {{"aid", {"a", "b"}}, {"x", nullptr}}}}},
        {"list accounts with pageSize only", &Fernlink_Cloud::pubcldAccountList, "pubcld_account_list",
         {{"pageSize", 20}}, {{"uid", "$uid"}, {"domain", "$domain"}, {"page_size", 20}}},

        // ---- Tasks ----
        {"add an S3 task", &Fernlink_Cloud::pubcldTaskAdd, "pubcld_task_add",
         {{"data",
           {{"cloudType", "Amazon S3"}, {"aid", "a"}, {"account", "acc"}, {"cid", "c"}, {"cloudPath", "/c"},
            {"cloudPathID", "no"}, {"localPath", "/l"}, {"taskName", "t"}, {"policy", 1}, {"schedule", "s"},
            {"switchOnOff", 1}, {"endPoint", "no"}}}},
         {{"uid", "$uid"}, {"aid", "a"}, {"cid", "c"}, {"cloud_type", "Amazon S3"}, {"domain", "$domain"},
          {"account", "acc"}, {"cloud_path", "/c"}, {"local_path", "/l"}, {"secret_key", ""}, {"name", "t"},
          {"policy", 1}, {"direction", 0}, {"schedule", "s"}, {"switch", 1}, {"filter_extension", ""},
          {"filter_size", 0}, {"filter_mtime", 0}, {"limit_max_upload", -1}, {"limit_max_download", -1},
          {"proxy_mode", 0}}},
        // Without "cid" every other key still goes, the required ones too.
        {"add a task without cid, direction as text", &Fernlink_Cloud::pubcldTaskAdd, "pubcld_task_add",
         {{"data",
           {{"cloudType", "Aliyun"}, {"aid", "a"}, {"account", "acc"}, {"direction", "2"}, {"secretKey", "S"},
            {"filterSize", 5}}}},
         {{"uid", "$uid"}, {"aid", "a"}, {"cloud_type", "Aliyun"}, {"domain", "$domain"}, {"account", "acc"},
          {"secret_key", "S"}, {"direction", 2}, {"filter_extension", ""}, {"filter_size", 5}, {"filter_mtime", 0},
          {"limit_max_upload", -1}, {"limit_max_download", -1}, {"proxy_mode", 0}}},
        {"add a Google Drive task", &Fernlink_Cloud::pubcldTaskAdd, "pubcld_task_add",
         {{"data",
           {{"cloudType", "Google Drive"}, {"aid", "a"}, {"account", "acc"}, {"cloudPathID", "id"}, {"localPath", "/l"},
            {"direction", "x"}, {"secretKey", "no"}}}},
         {{"uid", "$uid"}, {"aid", "a"}, {"cloud_type", "Google Drive"}, {"domain", "$domain"}, {"account", "acc"},
          {"cloud_path_id", "id"}, {"local_path", "/l"}, {"direction", 0}, {"filter_extension", ""},
          {"filter_size", 0}, {"filter_mtime", 0}, {"limit_max_upload", -1}, {"limit_max_download", -1},
          {"proxy_mode", 0}}},
        {"add a Minio task", &Fernlink_Cloud::pubcldTaskAdd, "pubcld_task_add",
         {{"data", {{"cloudType", "Minio"}, {"aid", "a"}, {"account", "acc"}, {"authURL", "no"}, {"key", "no"}}}},
         {{"uid", "$uid"}, {"aid", "a"}, {"cloud_type", "Minio"}, {"domain", "$domain"}, {"account", "acc"},
          {"secret_key", ""}, {"endpoint", ""}, {"direction", 0}, {"filter_extension", ""}, {"filter_size", 0},
          {"filter_mtime", 0}, {"limit_max_upload", -1}, {"limit_max_download", -1}, {"proxy_mode", 0}}},
        {"add an Openstack Swift task", &Fernlink_Cloud::pubcldTaskAdd, "pubcld_task_add",
         {{"data", {{"cloudType", "Openstack Swift"}, {"aid", "a"}, {"account", "acc"}, {"projectName", "p"}}}},
         {{"uid", "$uid"}, {"aid", "a"}, {"cloud_type", "Openstack Swift"}, {"domain", "$domain"}, {"account", "acc"},
          {"auth_url", ""}, {"project_name", "p"}, {"swift_domain", ""}, {"version", ""}, {"direction", 0},
          {"filter_extension", ""}, {"filter_size", 0}, {"filter_mtime", 0}, {"limit_max_upload", -1},
          {"limit_max_download", -1}, {"proxy_mode", 0}}},
        {"add an Azure Blob task", &Fernlink_Cloud::pubcldTaskAdd, "pubcld_task_add",
         {{"data", {{"cloudType", "Azure Blob"}, {"aid", "a"}, {"account", "acc"}, {"key", "K"}}}},
         {{"uid", "$uid"}, {"aid", "a"}, {"cloud_type", "Azure Blob"}, {"domain", "$domain"}, {"account", "acc"},
          {"key", "K"}, {"direction", 0}, {"filter_extension", ""}, {"filter_size", 0}, {"filter_mtime", 0},
          {"limit_max_upload", -1}, {"limit_max_download", -1}, {"proxy_mode", 0}}},
        {"change a task", &Fernlink_Cloud::pubcldTaskMod, "pubcld_task_mod",
         {{"data", {{"taskID", 7}, {"secretKey", "no"}, {"cid", "no"}}}},
         {{"uid", "$uid"}, {"domain", "$domain"}, {"cloud_type", ""}, {"aid", ""}, {"account", ""}, {"task_id", 7},
          {"cloud_path", ""}, {"cloud_path_id", ""}, {"local_path", ""}, {"name", ""}, {"policy", ""},
          {"direction", ""}, {"schedule", ""}, {"switch", ""}, {"filter_extension", ""}, {"filter_size", 0},
          {"filter_mtime", 0}, {"limit_max_upload", -1}, {"limit_max_download", -1}, {"proxy_mode", 0}}},
        {"delete tasks", &Fernlink_Cloud::pubcldTaskDel, "pubcld_task_del", {{"taskIDList", {1, 2}}},
         {{"uid", "$uid"}, {"task_id_list", {1, 2}}, {"domain", "$domain"}}},
        {"progress without dic", &Fernlink_Cloud::pubcldGetTaskProgress, "pubcld_get_task_progress", json::object(),
         {{"uid", "$uid"}, {"dic", json::object()}}},
        {"progress of some tasks", &Fernlink_Cloud::pubcldGetTaskProgress, "pubcld_get_task_progress",
         {{"dic", {{"task_id", {3}}}}}, {{"uid", "$uid"}, {"dic", {{"task_id", {3}}}}}},
        {"execute without taskID", &Fernlink_Cloud::pubcldExecuteTask, "pubcld_execute_task", json::object(),
         {{"uid", "$uid"}}},
        {"stop", &Fernlink_Cloud::pubcldStopTask, "pubcld_stop_task", {{"taskID", "9"}},
         {{"uid", "$uid"}, {"task_id", "9"}}},
        {"list tasks with pageSize in camel case", &Fernlink_Cloud::pubcldTaskList, "pubcld_task_list",
         {{"pageSize", 5}, {"page", 2}}, {{"uid", "$uid"}, {"domain", "$domain"}, {"page", 2}}},

        // ---- Browsing and folders ----
        {"cloud list S3 without secretKey", &Fernlink_Cloud::pubcldGetCloudList, "pubcld_get_cloud_list",
         {{"accountData", {{"cloudType", "Amazon S3"}, {"aid", "a"}, {"path", "/"}, {"accessKey", "AK"}}}},
         {{"uid", "$uid"}, {"aid", "a"}, {"cloud_type", "Amazon S3"}, {"domain", "$domain"}, {"path", "/"},
          {"access_key", "AK"}, {"secret_key", ""}}},
        {"cloud list S3 without aid, with checkMode", &Fernlink_Cloud::pubcldGetCloudList, "pubcld_get_cloud_list",
         {{"accountData", {{"cloudType", "Amazon S3"}, {"path", ""}, {"checkMode", 1}}}},
         {{"uid", "$uid"}, {"cloud_type", "Amazon S3"}, {"domain", "$domain"}, {"path", ""}, {"access_key", ""},
          {"secret_key", ""}, {"check_mode", 1}}},
        {"cloud list Azure Blob", &Fernlink_Cloud::pubcldGetCloudList, "pubcld_get_cloud_list",
         {{"accountData", {{"cloudType", "Azure Blob"}, {"aid", "a"}, {"path", "/p"}, {"key", "K"}}}},
         {{"uid", "$uid"}, {"cloud_type", "Azure Blob"}, {"domain", "$domain"}, {"account", ""}, {"path", "/p"},
          {"key", "K"}}},
        {"cloud list Aliyun with endPoint", &Fernlink_Cloud::pubcldGetCloudList, "pubcld_get_cloud_list",
         {{"accountData", {{"cloudType", "Aliyun"}, {"aid", "a"}, {"path", "/"}, {"endPoint", "E"}}}},
         {{"uid", "$uid"}, {"aid", "a"}, {"cloud_type", "Aliyun"}, {"domain", "$domain"}, {"path", "/"},
          {"accessKeyId", ""}, {"accesskeySecret", ""}, {"endpoint", ""}}},
        {"cloud list Wasabi with endpoint", &Fernlink_Cloud::pubcldGetCloudList, "pubcld_get_cloud_list",
         {{"accountData", {{"cloudType", "Wasabi"}, {"aid", "a"}, {"path", "/"}, {"endpoint", "e"}}}},
         {{"uid", "$uid"}, {"aid", "a"}, {"cloud_type", "Wasabi"}, {"domain", "$domain"}, {"path", "/"},
          {"access_key", ""}, {"secret_key", ""}, {"endpoint", "e"}}},
        {"cloud list Openstack Swift", &Fernlink_Cloud::pubcldGetCloudList, "pubcld_get_cloud_list",
         {{"accountData", {{"cloudType", "Openstack Swift"}, {"aid", "a"}, {"path", "/"}, {"tenant", "t"}}}},
         {{"uid", "$uid"}, {"cloud_type", "Openstack Swift"}, {"domain", "$domain"}, {"account", ""}, {"path", "/"},
          {"key", ""}, {"swift_domain", ""}, {"auth_url", ""}, {"tenant", "t"}, {"version", ""}}},
        {"cloud list OneDrive", &Fernlink_Cloud::pubcldGetCloudList, "pubcld_get_cloud_list",
         {{"accountData", {{"cloudType", "OneDrive"}, {"aid", "a"}, {"path", "/"}, {"account", "me"}}}},
         {{"uid", "$uid"}, {"aid", "a"}, {"cloud_type", "OneDrive"}, {"domain", "$domain"}, {"account", "me"},
          {"path", "/"}}},
        {"local list with an empty path", &Fernlink_Cloud::pubcldGetLocalList, "pubcld_get_local_list",
         {{"path", ""}}, {{"uid", "$uid"}, {"path", ""}}},
        {"buckets of Google Cloud Storage", &Fernlink_Cloud::pubcldGetBucket, "pubcld_get_bucket",
         {{"cloudType", "Google Cloud Storage"}}, {{"uid", "$uid"}, {"domain", "$domain"},
          {"cloud_type", "Google Cloud Storage"}, {"aid", ""}, {"project_id", ""}}},
        {"buckets of Backblaze", &Fernlink_Cloud::pubcldGetBucket, "pubcld_get_bucket",
         {{"cloudType", "Backblaze"}, {"accountData", kS3}},
         {{"uid", "$uid"}, {"domain", "$domain"}, {"cloud_type", "Backblaze"}, {"aid", "a1"}, {"access_key", "AK"},
          {"secret_key", "SK"}, {"endpoint", ""}}},
        {"buckets of Aliyun", &Fernlink_Cloud::pubcldGetBucket, "pubcld_get_bucket",
         {{"cloudType", "Aliyun"}, {"accountData", {{"accessKeyId", "I"}, {"endPoint", "E"}}}},
         {{"uid", "$uid"}, {"domain", "$domain"}, {"cloud_type", "Aliyun"}, {"aid", ""}, {"accessKeyId", "I"},
          {"accesskeySecret", ""}, {"endpoint", "E"}}},
        {"bucket endpoint with bucketName beside accountData", &Fernlink_Cloud::pubcldGetBucketEndpoint,
         "pubcld_get_bucket_edp", {{"cloudType", "Amazon S3"}, {"bucketName", "b"}, {"accountData", kS3}},
         {{"uid", "$uid"}, {"domain", "$domain"}, {"cloud_type", "Amazon S3"}, {"aid", "a1"}, {"access_key", "AK"},
          {"secret_key", "SK"}, {"bucket_name", ""}}},
        {"bucket endpoint of Aliyun", &Fernlink_Cloud::pubcldGetBucketEndpoint, "pubcld_get_bucket_edp",
         {{"cloudType", "Aliyun"}, {"accountData", {{"bucketName", "b"}, {"accesskeySecret", "S"}}}},
         {{"uid", "$uid"}, {"domain", "$domain"}, {"cloud_type", "Aliyun"}, {"aid", ""}, {"accessKeyId", ""},
          {"accesskeySecret", "S"}, {"bucket_name", "b"}}},
        {"containers of Openstack Swift", &Fernlink_Cloud::pubcldGetContainer, "pubcld_get_container",
         {{"cloudType", "Openstack Swift"}, {"accountData", {{"account", "acc"}, {"version", 2}}}},
         {{"uid", "$uid"}, {"domain", "$domain"}, {"cloud_type", "Openstack Swift"}, {"aid", ""}, {"account", "acc"},
          {"key", ""}, {"tenant", ""}, {"version", 2}, {"auth_url", ""}, {"swift_domain", ""}}},
        {"containers of Azure Blob", &Fernlink_Cloud::pubcldGetContainer, "pubcld_get_container",
         {{"cloudType", "Azure Blob"}, {"accountData", {{"key", "K"}, {"tenant", "no"}}}},
         {{"uid", "$uid"}, {"domain", "$domain"}, {"cloud_type", "Azure Blob"}, {"aid", ""}, {"account", ""},
          {"key", "K"}}},
        {"local folder", &Fernlink_Cloud::pubcldLocalFolderAdd, "pubcld_local_folder_add",
         {{"path", "/share/new"}, {"user", "not the input's"}},
         {{"uid", "$uid"}, {"user", "$user"}, {"path", "/share/new"}}},
        {"cloud folder in S3", &Fernlink_Cloud::pubcldCloudFolderAdd, "pubcld_cloud_folder_add",
         {{"cloudType", "Amazon S3"}, {"accountData", {{"path", "/n"}, {"accessKey", "AK"}}}},
         {{"uid", "$uid"}, {"cloud_type", "Amazon S3"}, {"access_key", "AK"}, {"secret_key", ""}, {"path", "/n"}}},
        {"cloud folder in Dropbox without path", &Fernlink_Cloud::pubcldCloudFolderAdd, "pubcld_cloud_folder_add",
         {{"cloudType", "Dropbox"}, {"accountData", {{"account", "me"}}}},
         {{"uid", "$uid"}, {"domain", "$domain"}, {"account", "me"}, {"cloud_type", "Dropbox"}}},
        {"cloud folder in Minio", &Fernlink_Cloud::pubcldCloudFolderAdd, "pubcld_cloud_folder_add",
         {{"cloudType", "Minio"}, {"accountData", {{"endPoint", "E"}, {"path", "/n"}}}},
         {{"uid", "$uid"}, {"cloud_type", "Minio"}, {"access_key", ""}, {"secret_key", ""}, {"endpoint", "E"},
          {"path", "/n"}}},
        {"cloud folder in Aliyun", &Fernlink_Cloud::pubcldCloudFolderAdd, "pubcld_cloud_folder_add",
         {{"cloudType", "Aliyun"}, {"accountData", {{"accessKeyId", "I"}}}},
         {{"uid", "$uid"}, {"cloud_type", "Aliyun"}, {"accessKeyId", "I"}, {"accesskeySecret", ""}, {"endpoint", ""}}},
        {"storage classes", &Fernlink_Cloud::pubcldStorClassList, "pubcld_stor_class_list", json::object(),
         {{"uid", "$uid"}, {"domain", "$domain"}, {"types", json::array()}, {"features", json::array()}}},
    };
    return table;
}

class PublicCloudTest : public CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        if (IsSkipped()) return;
        cloud->setClock(clock);
        opened = std::make_unique<testing_support::FifoCapture>(root_ / "opened");
        const std::string tool = (root_ / "opener").string();
        testing_support::writeFile(tool,
                                   "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + opened->path().string() + "'\n");
        ::chmod(tool.c_str(), 0755);
        platform::setFixedPath("xdg_open", tool);
        storeLoggedInEntry();
    }
    void TearDown() override {
        platform::setFixedPath("xdg_open", "");
        CloudTest::TearDown();
    }

    json withSession(json body) {
        for (auto& [key, value] : body.items()) {
            if (value == "$uid") value = appliance.uidOf("admin");
            if (value == "$domain") value = "Local";
            if (value == "$ip") value = appliance.host();
            if (value == "$user") value = "admin";
        }
        return body;
    }
    static json withWwn(json input) {
        input["wwn"] = kWwn;
        return input;
    }

    // The sign-in reply of the add and the checks' answers, one per check
    // (the last one repeated).
    void answerSignIn(const std::string& url, std::vector<json> answers) {
        appliance.setCloudReply("pubcld_account_add",
                                {{"data", {{"url", url}, {"random", "r-7"}}}, {"addition", {{"rtn", "ok"}, {"step", 1}}}});
        appliance.onService("pubcld_check_auth_random_file", [this, answers](const RecordedRequest&) {
            const std::size_t at = std::min<std::size_t>(serviceCalls("pubcld_check_auth_random_file").size(),
                                                         answers.size()) - 1;
            return CannedReply::json({{"data", json::array()}, {"addition", answers[at]}});
        });
    }
    std::chrono::nanoseconds slept() { return clock.slept(); }

    platform::ManualClock clock;
    std::unique_ptr<testing_support::FifoCapture> opened;
};

const json kNotYet = {{"rtn", "error"}, {"msg", "the random file not exist yet"}};

// Each member and cloud type: the one request, its service, the body
// exactly (identity fields where the type has them, defaults, no key the
// member does not name), and the appliance's reply as it came.
TEST_F(PublicCloudTest, EachMemberAndCloudTypeSendsItsBody) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        appliance.clearRequests();
        const json reply = (cloud.get()->*c.member)(withWwn(c.input));
        const auto calls = serviceCalls(c.service);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(requestCount(), 1u);
        EXPECT_EQ(calls[0].json(), withSession(c.expected));
        EXPECT_EQ(reply["result"], 200) << reply.dump();
        EXPECT_EQ(reply["data"]["addition"]["service"], c.service);
    }
    // Secrets are masked in the log lines, also inside the input's dictionaries.
    const std::string log = logText();
    for (const char* secret : {"= SK;", "= K;", "= S;"}) EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    for (const char* masked : {"secretKey = \"******\";", "key = \"******\";", "accesskeySecret = \"******\";"})
        EXPECT_NE(log.find(masked), std::string::npos) << masked;
    EXPECT_NE(log.find("========== pubcldGetBucket start, inputDict = "), std::string::npos);
    EXPECT_NE(log.find("========== checkPublicCloudRandonFile end, retDict = "), std::string::npos);
    EXPECT_EQ(log.find("checkPublicCloudRandomFile"), std::string::npos);
    EXPECT_FALSE(opened->next(std::chrono::milliseconds(0)));
}

// A cloud type a member has no body for (an unknown one, one that differs
// in case, one another member knows), a required key absent or empty, or a
// task change without data: 1026, nothing sent, no page opened.
TEST_F(PublicCloudTest, InputsRefusedBeforeAnythingIsSent) {
    const std::vector<std::pair<Member, json>> refused = {
        {&Fernlink_Cloud::pubcldAccountAdd, {{"cloudType", "Unknown Cloud"}, {"account", "a"}}},
        {&Fernlink_Cloud::pubcldAccountAdd, {{"cloudType", "amazon s3"}}},
        {&Fernlink_Cloud::pubcldAccountAdd, {{"cloudType", ""}}},
        {&Fernlink_Cloud::pubcldAccountAdd, {{"aid", "a"}}},
        {&Fernlink_Cloud::pubcldGetAccountAuth, {{"cloudType", "Google drive"}}},
        {&Fernlink_Cloud::pubcldGetAccountAuth, {{"reauth", 1}}},
        {&Fernlink_Cloud::pubcldAccountMod, {{"cloudType", "Azure"}, {"accountData", json::object()}}},
        {&Fernlink_Cloud::pubcldAccountDel, json::object()},
        {&Fernlink_Cloud::pubcldTaskAdd, {{"data", {{"cloudType", "Minio "}, {"aid", "a"}, {"account", "b"}}}}},
        {&Fernlink_Cloud::pubcldTaskAdd, {{"data", {{"cloudType", "Minio"}, {"aid", ""}, {"account", "b"}}}}},
        {&Fernlink_Cloud::pubcldTaskAdd, {{"data", {{"cloudType", "Minio"}, {"aid", "a"}}}}},
        {&Fernlink_Cloud::pubcldTaskAdd, {{"cloudType", "Minio"}, {"aid", "a"}, {"account", "b"}}},
        {&Fernlink_Cloud::pubcldTaskMod, {{"data", json::object()}}},
        {&Fernlink_Cloud::pubcldTaskMod, {{"data", "7"}}},
        {&Fernlink_Cloud::pubcldTaskMod, {{"taskID", 7}}},
        {&Fernlink_Cloud::pubcldTaskDel, {{"taskIdList", {1}}}},
        {&Fernlink_Cloud::pubcldGetCloudList, {{"cloudType", "Amazon S3"}, {"path", "/"}}},
        {&Fernlink_Cloud::pubcldGetCloudList, {{"accountData", {{"cloudType", ""}, {"path", "/"}}}}},
        {&Fernlink_Cloud::pubcldGetCloudList, {{"accountData", {{"cloudType", "Amazon S3"}}}}},
        {&Fernlink_Cloud::pubcldGetCloudList, {{"accountData", {{"cloudType", "Other"}, {"path", "/"}}}}},
        {&Fernlink_Cloud::pubcldGetLocalList, json::object()},
        {&Fernlink_Cloud::pubcldGetBucket, {{"cloudType", "Dropbox"}, {"accountData", json::object()}}},
        {&Fernlink_Cloud::pubcldGetBucket, {{"accountData", {{"cloudType", "Amazon S3"}}}}},
        {&Fernlink_Cloud::pubcldGetBucketEndpoint, {{"cloudType", "Minio"}}},
        {&Fernlink_Cloud::pubcldGetContainer, {{"cloudType", "Amazon S3"}}},
        {&Fernlink_Cloud::pubcldLocalFolderAdd, {{"user", "admin"}}},
        {&Fernlink_Cloud::pubcldCloudFolderAdd, {{"cloudType", "Azure Blob"}, {"accountData", {{"path", "/"}}}}},
    };
    const json invalid = {{"result", 1026}, {"resultStr", "invalid parameter"}, {"data", json::object()}};
    for (const auto& [member, input] : refused) {
        EXPECT_EQ((cloud.get()->*member)(withWwn(input)), invalid) << input.dump();
        EXPECT_EQ(requestCount(), 0u) << input.dump();
    }
    // The wwn is needed by every member, the typed ones too.
    for (const Case& c : cases()) EXPECT_EQ((cloud.get()->*c.member)(c.input), invalid) << c.name;
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_FALSE(opened->next(std::chrono::milliseconds(0)));
}

// The page opens once, with its address as the opener's one argument; two
// checks answer that the sign-in file is not there yet, one second apart on
// the clock; the third answers "ok" and its reply ends the call.
TEST_F(PublicCloudTest, ASignInThatCompletesOnTheThirdCheck) {
    const std::string url = "https://accounts.example/auth?state=a&next=$(reboot)";
    const json bound = {{"rtn", "ok"}, {"msg", "bound"}, {"email", "me@example"}};
    answerSignIn(url, {kNotYet, kNotYet, bound});

    const json reply = cloud->pubcldAccountAdd(withWwn({{"cloudType", "Dropbox"}, {"aid", "a"}}));

    EXPECT_EQ(opened->next(), "1|" + url + "|");
    const auto checks = serviceCalls("pubcld_check_auth_random_file");
    ASSERT_EQ(checks.size(), 3u);
    for (const auto& check : checks)
        EXPECT_EQ(check.json(), (json{{"random", "r-7"}, {"uid", appliance.uidOf("admin")}, {"domain", "Local"}}));
    EXPECT_EQ(slept(), 2s);
    EXPECT_EQ(reply["result"], 200);
    EXPECT_EQ(reply["data"], (json{{"data", json::array()}, {"addition", bound}}));
    EXPECT_EQ(serviceCalls("pubcld_account_add").size(), 1u);
}

// A sign-in the user never finishes: 120 checks, 119 pauses of a second,
// and the add reply as the appliance gave it; an error other than the
// missing file ends the wait at once.
TEST_F(PublicCloudTest, ASignInThatNeverCompletes) {
    const std::string url = "http://127.0.0.1:9/sign-in";
    answerSignIn(url, {kNotYet, {{"rtn", "pending"}}, {{"msg", "no rtn"}}});
    appliance.setCloudReply("pubcld_get_account_auth", {{"data", {{"url", url}, {"random", 8}}}});
    const json again = cloud->pubcldGetAccountAuth(withWwn({{"cloudType", "Frame.io"}, {"reauth", 1}}));
    EXPECT_EQ(opened->next(), "1|" + url + "|");
    EXPECT_EQ(serviceCalls("pubcld_check_auth_random_file").size(), 120u);
    EXPECT_EQ(slept(), 119s);
    EXPECT_EQ(again["data"], (json{{"data", {{"url", url}, {"random", 8}}}}));

    appliance.clearRequests();
    const json refusedNow = {{"rtn", "error"}, {"msg", "the account was refused"}};
    answerSignIn(url, {kNotYet, refusedNow});
    const json error = cloud->pubcldAccountAdd(withWwn({{"cloudType", "OneDrive"}}));
    EXPECT_EQ(serviceCalls("pubcld_check_auth_random_file").size(), 2u);
    EXPECT_EQ(error["data"]["addition"], refusedNow);
    EXPECT_EQ(slept(), 120s);
}

// An account bound already: the add reply, its sign-in data replaced by the
// check's outcome. A page address that is no web address is never opened
// and nothing is checked; nor is a key-pair type's reply signed in.
TEST_F(PublicCloudTest, AnAccountBoundAlreadyAndAddressesNotOpened) {
    answerSignIn("https://accounts.example/", {{{"rtn", "ok"}, {"msg", "user has already bind!"}, {"email", "e"}}});
    const json reply = cloud->pubcldAccountAdd(withWwn({{"cloudType", "Google Cloud Storage"}}));
    EXPECT_TRUE(opened->next());
    EXPECT_EQ(reply["result"], 200);
    EXPECT_EQ(reply["data"], (json{{"data", json::object()},
                                   {"addition",
                                    {{"rtn", "ok"}, {"step", 1}, {"rtn_code", 0}, {"email", "e"},
                                     {"rtn_msg", "user has already bind!"}, {"msg", "user has already bind!"}}}}));

    for (const char* url : {"file:///etc/passwd", "sh -c reboot", "javascript:alert(1)"}) {
        appliance.clearRequests();
        answerSignIn(url, {kNotYet});
        const json left = cloud->pubcldAccountAdd(withWwn({{"cloudType", "Google Drive"}}));
        EXPECT_EQ(left["data"]["data"]["url"], url);
        EXPECT_EQ(serviceCalls("pubcld_check_auth_random_file").size(), 0u);
    }
    answerSignIn("https://accounts.example/", {kNotYet});
    cloud->pubcldAccountAdd(withWwn({{"cloudType", "Amazon S3"}}));
    EXPECT_EQ(serviceCalls("pubcld_check_auth_random_file").size(), 0u);
    EXPECT_FALSE(opened->next(std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace cloud_test
