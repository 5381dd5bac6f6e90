// Each member of the cloud client as input and the body the appliance gets.
#include "appliance/cloud/tests/cloud_member_rows.h"

#include <utility>
#include <vector>

namespace cloud_test {
namespace {

// The optional keys every whole backup task may carry.
Keys taskOptions(Keys extra) {
    Keys keys = std::move(extra);
    for (auto key : Keys{{"triggerNow", "trigger_now"},
                         {"schedule", "schedule"},
                         {"policyRule", "policy_rule"},
                         {"integrityCheck", "integrity_check"},
                         {"limitMaxUpload", "limit_max_upload"},
                         {"limitMaxDownload", "limit_max_download"},
                         {"filterSize", "filter_size"},
                         {"filterTypes", "filter_types"},
                         {"excludeMtime", "exclude_mtime"}})
        keys.push_back(key);
    return keys;
}

const Keys kTaskId = {{"taskId", "task_id"}};

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"dashCpuUsage", &Fernlink_Cloud::dashCpuUsage, "dash_cpu_usage", {}, {}, {{"quantity", 100}, {"interval", 10}}},
        {"dashMemUsage", &Fernlink_Cloud::dashMemUsage, "dash_mem_usage", {}, {}, {{"quantity", 100}, {"interval", 10}}},
        {"pubcldCheckSystemTime", &Fernlink_Cloud::pubcldCheckSystemTime, "pubcld_check_system_time", {}, {}, {},
         RowIdentity::EmptyBody},
        {"validHbcldAlias", &Fernlink_Cloud::validHbcldAlias, "valid_hbcld_alias", {{"alias", "alias"}},
         {{"type", "type"}}, {}, RowIdentity::None},
        {"hbcldBackupTaskAdd", &Fernlink_Cloud::hbcldBackupTaskAdd, "hbcld_backup_task_add",
         {{"taskName", "task_name"}, {"aid", "aid"}, {"cid", "cid"}, {"cloudType", "cloud_type"},
          {"cloudPath", "cloud_path"}, {"localPath", "local_path"}, {"systemConfig", "system_config"},
          {"scheduleType", "schedule_type"}, {"switch", "switch"}, {"policy", "policy"}, {"password", "password"}},
         taskOptions({})},
        {"hbcldBackupTaskMod", &Fernlink_Cloud::hbcldBackupTaskMod, "hbcld_backup_task_mod",
         {{"taskId", "task_id"}, {"switch", "switch"}, {"policy", "policy"}},
         taskOptions({{"taskName", "task_name"}, {"localPath", "local_path"}, {"scheduleType", "schedule_type"}})},
        {"hbcldBackupTaskList", &Fernlink_Cloud::hbcldBackupTaskList, "hbcld_backup_task_list", {},
         {{"search", "search"}, {"sort", "sort"}, {"direct", "direct"}}},
        {"hbcldBackupBrowse", &Fernlink_Cloud::hbcldBackupBrowse, "hbcld_backup_browse",
         {{"taskId", "task_id"}, {"versionId", "version_id"}, {"path", "path"}}},
        {"hbcldBackupTaskStart", &Fernlink_Cloud::hbcldBackupTaskStart, "hbcld_backup_task_start", kTaskId},
        {"hbcldBackupTaskStop", &Fernlink_Cloud::hbcldBackupTaskStop, "hbcld_backup_task_stop", kTaskId},
        {"hbcldBackupTaskDel", &Fernlink_Cloud::hbcldBackupTaskDel, "hbcld_backup_task_del", kTaskId},
        {"hbcldRestoreTaskStart", &Fernlink_Cloud::hbcldRestoreTaskStart, "hbcld_restore_task_start",
         {{"taskId", "task_id"}, {"versionId", "version_id"}, {"targetPath", "target_path"}},
         {{"fileList", "file_list"}}},
        {"hbcldRestoreTaskStop", &Fernlink_Cloud::hbcldRestoreTaskStop, "hbcld_restore_task_stop", kTaskId},
        {"hbcldBackupVersionDel", &Fernlink_Cloud::hbcldBackupVersionDel, "hbcld_backup_version_del",
         {{"taskId", "task_id"}, {"versionId", "version_id"}}},
        {"hbcldBackupVersionList", &Fernlink_Cloud::hbcldBackupVersionList, "hbcld_backup_version_list", kTaskId,
         {{"search", "search"}}},
        {"hbcldDownloadLog", &Fernlink_Cloud::hbcldDownloadLog, "hbcld_download_log",
         {{"type", "type"}, {"taskId", "task_id"}}},
        {"hbcldBackupPrune", &Fernlink_Cloud::hbcldBackupPrune, "hbcld_backup_prune", kTaskId},
        {"hbcldBackupTaskRelink", &Fernlink_Cloud::hbcldBackupTaskRelink, "hbcld_backup_task_relink",
         {{"taskId", "task_id"}, {"taskName", "task_name"}, {"aid", "aid"}, {"cid", "cid"},
          {"cloudType", "cloud_type"}, {"remotePath", "remote_path"}, {"localPath", "local_path"},
          {"systemConfig", "system_config"}, {"scheduleType", "schedule_type"}, {"switch", "switch"},
          {"policy", "policy"}, {"configFile", "config_file"}},
         taskOptions({{"password", "password"}})},
        {"hbcldBackupConfigList", &Fernlink_Cloud::hbcldBackupConfigList, "hbcld_backup_config_list",
         {{"aid", "aid"}, {"cid", "cid"}}},
        {"hbcldBackupTaskConfigShow", &Fernlink_Cloud::hbcldBackupTaskConfigShow, "hbcld_backup_task_config_show",
         {{"aid", "aid"}, {"cid", "cid"}, {"remotePath", "remote_path"}}, {{"configFile", "config_file"}}},
        {"hbcldBackupTaskDonow", &Fernlink_Cloud::hbcldBackupTaskDonow, "hbcld_backup_task_donow", kTaskId},
        {"hbcldDashboardList", &Fernlink_Cloud::hbcldDashboardList, "hbcld_dashboard_list", {}, {}, {},
         RowIdentity::EmptyBody},
        {"hbcldUpdateEncryptInfo", &Fernlink_Cloud::hbcldUpdateEncryptInfo, "hbcld_update_encrypt_info",
         {{"cloudType", "cloud_type"}, {"aid", "aid"}}},
        {"hbcldConfig", &Fernlink_Cloud::hbcldConfig, "hbcld_config", {}},
    };
    return table;
}

class CloudMembersTest : public MemberRowsTest {};

// Every member posts its own service with the session's token; the body has
// its keys under their body names, the optional ones only when given, the
// defaults when not given, and the identity fields; nothing else.
TEST_F(CloudMembersTest, EveryMemberPostsItsKeysUnderTheirBodyNames) {
    ASSERT_EQ(rows().size(), 24u);  // the three of the core and the 21 of backup and restore
    expectEveryMemberPostsItsKeys(rows());
}

// A required key that is absent, or a missing or empty "wwn": nothing is
// sent and the reply is the failure reply.
TEST_F(CloudMembersTest, AMissingRequiredKeyOrWwnSendsNothing) { expectMissingRequiredKeySendsNothing(rows()); }

// A key counts as present whatever it holds: null goes out as null, the
// empty text as the empty text; a given default wins, whatever its value.
TEST_F(CloudMembersTest, PresentValuesGoOutUnchanged) {
    storeLoggedInEntry();
    cloud->hbcldBackupTaskMod({{"wwn", kWwn}, {"taskId", 7}, {"switch", ""}, {"policy", nullptr},
                               {"schedule", nullptr}, {"limitMaxUpload", 0}, {"aid", "a"}, {"password", "p"}});
    json body = serviceCalls("hbcld_backup_task_mod").at(0).json();
    EXPECT_EQ(body, (json{{"task_id", 7}, {"switch", ""}, {"policy", nullptr}, {"schedule", nullptr},
                          {"limit_max_upload", 0}, {"uid", appliance.uidOf("admin")}, {"domain", "Local"}}));

    cloud->dashMemUsage({{"wwn", kWwn}, {"quantity", "5"}, {"interval", 0}});
    body = serviceCalls("dash_mem_usage").at(0).json();
    EXPECT_EQ(body["quantity"], "5");
    EXPECT_EQ(body["interval"], 0);
    // Defaults go out as numbers.
    cloud->dashCpuUsage({{"wwn", kWwn}});
    const std::string text = serviceCalls("dash_cpu_usage").at(0).body;
    EXPECT_NE(text.find("\"quantity\":100"), std::string::npos) << text;
    EXPECT_NE(text.find("\"interval\":10"), std::string::npos) << text;
    // The empty bodies are the text "{}" whatever the input holds.
    cloud->pubcldCheckSystemTime({{"wwn", kWwn}, {"taskId", "1"}});
    cloud->hbcldDashboardList({{"wwn", kWwn}, {"uid", "9"}});
    EXPECT_EQ(serviceCalls("pubcld_check_system_time").at(0).body, "{}");
    EXPECT_EQ(serviceCalls("hbcld_dashboard_list").at(0).body, "{}");
}

}  // namespace
}  // namespace cloud_test
