// The archive, mount and sync service members as input and the body the
// appliance gets: one table per family.
#include "appliance/cloud/tests/cloud_member_rows.h"

#include <utility>
#include <vector>

namespace cloud_test {
namespace {

const Keys kTaskId = {{"taskId", "task_id"}};
const Keys kConfigId = {{"configId", "config_id"}};
const json kEmptyConfigId = {{"config_id", ""}};

Keys join(std::initializer_list<Keys> parts) {
    Keys out;
    for (const Keys& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Hybrid cloud archive and retrieve.
const std::vector<Row>& archiveRows() {
    static const Keys kArchiveFilters = {{"filterExtension", "filter_extension"},
                                         {"filterSize", "filter_size"},
                                         {"filterMtime", "filter_mtime"}};
    static const Keys kLimits = {{"limitMaxUpload", "limit_max_upload"}, {"limitMaxDownload", "limit_max_download"}};
    static const std::vector<Row> table = {
        {"hbcldArchiveTaskStart", &Fernlink_Cloud::hbcldArchiveTaskStart, "hbcld_archive_task_start", kTaskId},
        {"hbcldArchiveTaskStop", &Fernlink_Cloud::hbcldArchiveTaskStop, "hbcld_archive_task_stop", kTaskId},
        {"hbcldArchiveTaskAdd", &Fernlink_Cloud::hbcldArchiveTaskAdd, "hbcld_archive_task_add", {},
         join({{{"preserveData", "preserve_data"},
                {"preservePath", "preserve_path"},
                {"compression", "compression"},
                {"encryption", "encryption"},
                {"password", "password"},
                {"triggerNow", "trigger_now"},
                {"schedule", "schedule"},
                {"tier", "tier"}},
               kArchiveFilters}),
         {{"aid", ""},
          {"cid", ""},
          {"cloud_type", ""},
          {"task_name", ""},
          {"cloud_path", ""},
          {"local_path", ""},
          {"schedule_type", ""},
          {"switch", ""},
          {"limit_max_upload", -1},
          {"limit_max_download", -1}},
         RowIdentity::UidAndDomain,
         join({{{"aid", "aid"},
                {"cid", "cid"},
                {"cloudType", "cloud_type"},
                {"taskName", "task_name"},
                {"cloudPath", "cloud_path"},
                {"localPath", "local_path"},
                {"scheduleType", "schedule_type"},
                {"switch", "switch"}},
               kLimits})},
        {"hbcldArchiveTaskDel", &Fernlink_Cloud::hbcldArchiveTaskDel, "hbcld_archive_task_del", kTaskId,
         {{"rmRemoteData", "rm_remote_data"}}},
        {"hbcldArchiveTaskMod", &Fernlink_Cloud::hbcldArchiveTaskMod, "hbcld_archive_task_mod", {},
         join({{{"scheduleType", "schedule_type"},
                {"preserveData", "preserve_data"},
                {"preservePath", "preserve_path"},
                {"triggerNow", "trigger_now"},
                {"schedule", "schedule"}},
               kArchiveFilters}),
         {{"task_id", ""},
          {"task_name", ""},
          {"cloud_path", ""},
          {"local_path", ""},
          {"limit_max_upload", -1},
          {"limit_max_download", -1}},
         RowIdentity::UidAndDomain,
         join({{{"taskId", "task_id"}, {"taskName", "task_name"}, {"cloudPath", "cloud_path"},
                {"localPath", "local_path"}},
               kLimits})},
        {"hbcldArchiveTaskList", &Fernlink_Cloud::hbcldArchiveTaskList, "hbcld_archive_task_list", {},
         {{"search", "search"}}},
        {"hbcldArchiveBrowse", &Fernlink_Cloud::hbcldArchiveBrowse, "hbcld_archive_browse",
         {{"cloudType", "cloud_type"},
          {"localPath", "local_path"},
          {"bucket", "bucket"},
          {"recordName", "record_name"},
          {"path", "path"}},
         {{"page", "page"}, {"pageSize", "page_size"}}},
        {"hbcldArchiveRecordList", &Fernlink_Cloud::hbcldArchiveRecordList, "hbcld_archive_record_list", kTaskId},
        {"hbcldArchiveRecordDel", &Fernlink_Cloud::hbcldArchiveRecordDel, "hbcld_archive_record_del",
         {{"recordId", "record_id"}, {"taskId", "task_id"}}, {{"rmRemoteData", "rm_remote_data"}}},
        {"hbcldArchiveRecordImport", &Fernlink_Cloud::hbcldArchiveRecordImport, "hbcld_archive_record_import", {},
         {{"extDrvPath", "ext_drv_path"}, {"aid", "aid"}, {"cloudType", "cloud_type"}, {"cloudPath", "cloud_path"}},
         {{"type", ""}, {"team_folder_path", ""}}, RowIdentity::UidAndDomain,
         {{"type", "type"}, {"teamFolderPath", "team_folder_path"}}},
        {"hbcldArchiveRecordExport", &Fernlink_Cloud::hbcldArchiveRecordExport, "hbcld_archive_record_export",
         {{"taskId", "task_id"}, {"type", "type"}}, {{"extDrvPath", "ext_drv_path"}, {"cloudPath", "cloud_path"}}},
        {"hbcldRetrieveTaskStart", &Fernlink_Cloud::hbcldRetrieveTaskStart, "hbcld_retrieve_task_start",
         {{"taskId", "task_id"},
          {"taskStartTimestamp", "task_start_timestamp"},
          {"fileList", "file_list"},
          {"localPath", "local_path"}}},
        {"hbcldRetrieveTaskStop", &Fernlink_Cloud::hbcldRetrieveTaskStop, "hbcld_retrieve_task_stop", kTaskId},
        {"hbcldArchiveTaskDonow", &Fernlink_Cloud::hbcldArchiveTaskDonow, "hbcld_archive_task_donow", kTaskId},
    };
    return table;
}

// Hybrid cloud mounts and cache: nothing is required.
const std::vector<Row>& mountRows() {
    static const Keys kBufferAndCache = {{"bufferSize", "buffer_size"},
                                         {"cacheMode", "cache_mode"},
                                         {"cacheSize", "cache_size"},
                                         {"lvmId", "lvm_id"},
                                         {"writeBackFreq", "write_back_freq"}};
    static const Keys kProtocols = {
        {"smb", "smb"}, {"nfs", "nfs"}, {"ftp", "ftp"}, {"webdav", "webdav"}, {"tmEnable", "tm_enable"}};
    static const std::vector<Row> table = {
        {"hbcldMountConfigList", &Fernlink_Cloud::hbcldMountConfigList, "hbcld_mount_config_list", {}},
        {"hbcldMountConfigAdd", &Fernlink_Cloud::hbcldMountConfigAdd, "hbcld_mount_config_add", {},
         join({{{"scheUpdate", "sche_update"}}, kProtocols, kBufferAndCache}),
         {{"aid", ""}, {"cid", ""}, {"cloud_type", ""}, {"config_name", ""}, {"bucket", ""}, {"switch", ""}},
         RowIdentity::UidAndDomain,
         {{"aid", "aid"},
          {"cid", "cid"},
          {"cloudType", "cloud_type"},
          {"configName", "config_name"},
          {"bucket", "bucket"},
          {"switch", "switch"}}},
        {"hbcldMountConfigMod", &Fernlink_Cloud::hbcldMountConfigMod, "hbcld_mount_config_mod", {},
         join({{{"configName", "config_name"}, {"switch", "switch"}, {"scheUpdate", "sche_update"}}, kBufferAndCache}),
         kEmptyConfigId, RowIdentity::UidAndDomain, kConfigId},
        {"hbcldMountConfigDel", &Fernlink_Cloud::hbcldMountConfigDel, "hbcld_mount_config_del", {},
         {{"forceUmount", "force_umount"}}, kEmptyConfigId, RowIdentity::UidAndDomain, kConfigId},
        {"hbcldMountCacheView", &Fernlink_Cloud::hbcldMountCacheView, "hbcld_mount_cache_view", {}, {},
         kEmptyConfigId, RowIdentity::UidAndDomain, kConfigId},
        {"hbcldMountCacheRank", &Fernlink_Cloud::hbcldMountCacheRank, "hbcld_mount_cache_rank", {}, {},
         kEmptyConfigId, RowIdentity::UidAndDomain, kConfigId},
        {"hbcldMountCleanCache", &Fernlink_Cloud::hbcldMountCleanCache, "hbcld_mount_clean_cache", {},
         {{"dirPrefix", "dir_prefix"}, {"fileList", "file_list"}}, {{"config_id", ""}, {"clean_all", ""}},
         RowIdentity::UidAndDomain, {{"configId", "config_id"}, {"cleanAll", "clean_all"}}},
        {"hbcldMountSyncMeta", &Fernlink_Cloud::hbcldMountSyncMeta, "hbcld_mount_sync_meta", {}, {}, kEmptyConfigId,
         RowIdentity::UidAndDomain, kConfigId},
        {"hbcldMountProGet", &Fernlink_Cloud::hbcldMountProGet, "hbcld_mount_pro_get", {}, {}, kEmptyConfigId,
         RowIdentity::UidAndDomain, kConfigId},
        {"hbcldMountProSet", &Fernlink_Cloud::hbcldMountProSet, "hbcld_mount_pro_set", {},
         join({kProtocols, {{"allowIP", "allow_ip"}}}), kEmptyConfigId, RowIdentity::UidAndDomain, kConfigId},
    };
    return table;
}

// Sync service servers and modules.
const Keys kConnection = {{"serverIp", "server_ip"},
                          {"serverPort", "server_port"},
                          {"serverAccount", "server_account"},
                          {"serverPassword", "server_password"},
                          {"transEncry", "trans_encry"}};

const std::vector<Row>& syncServerRows() {
    static const std::vector<Row> table = {
        {"prsyncServerDel", &Fernlink_Cloud::prsyncServerDel, "prsync_server_del", {{"serverIp", "server_ip"}}},
        {"prsyncServerMod", &Fernlink_Cloud::prsyncServerMod, "prsync_server_mod", kTaskId,
         {{"newServerIp", "new_server_ip"},
          {"serverPort", "server_port"},
          {"serverAccount", "server_account"},
          {"serverPassword", "server_password"},
          {"module", "module"},
          {"transEncry", "trans_encry"}}},
        {"prsyncServerModuleList", &Fernlink_Cloud::prsyncServerModuleList, "prsync_server_module_list", kConnection},
        {"validPrsyncDir", &Fernlink_Cloud::validPrsyncDir, "valid_prsync_dir",
         join({kConnection, {{"module", "module"}, {"directory", "directory"}}})},
        {"prsyncModuleListTask", &Fernlink_Cloud::prsyncModuleListTask, "prsync_module_list_by_task", kTaskId,
         kConnection},
        {"prsyncDirListModule", &Fernlink_Cloud::prsyncDirListModule, "prsync_dir_list_by_module",
         join({kConnection, {{"module", "module"}}})},
        {"prsyncTaskConfigShow", &Fernlink_Cloud::prsyncTaskConfigShow, "prsync_task_config_show",
         join({kConnection, {{"module", "module"}, {"directory", "directory"}}})},
        {"prsyncTestModule", &Fernlink_Cloud::prsyncTestModule, "prsync_test_module",
         join({kConnection, {{"module", "module"}}})},
    };
    return table;
}

// Sync service tasks and versions.
const std::vector<Row>& syncTaskRows() {
    static const Keys kTransfer = {{"transEncry", "trans_encry"},
                                   {"compression", "compression"},
                                   {"bwlimit", "bwlimit"},
                                   {"filterSize", "filter_size"},
                                   {"filterTypes", "filter_types"}};
    static const Keys kTaskConnection = {
        {"serverIp", "server_ip"}, {"port", "port"}, {"account", "account"}, {"password", "password"}};
    static const std::vector<Row> table = {
        {"prsyncSyncTaskAdd", &Fernlink_Cloud::prsyncSyncTaskAdd, "prsync_sync_task_add",
         join({{{"taskName", "task_name"}},
               kTaskConnection,
               {{"action", "action"},
                {"clientPath", "client_path"},
                {"module", "module"},
                {"scheduleType", "schedule_type"},
                {"switch", "switch"}}}),
         join({{{"triggerNow", "trigger_now"}, {"schedule", "schedule"}, {"syncDel", "sync_del"}}, kTransfer})},
        {"prsyncSyncTaskDel", &Fernlink_Cloud::prsyncSyncTaskDel, "prsync_sync_task_del", kTaskId},
        {"prsyncSyncTaskMod", &Fernlink_Cloud::prsyncSyncTaskMod, "prsync_sync_task_mod",
         {{"taskId", "task_id"}, {"taskName", "task_name"}, {"triggerNow", "trigger_now"}},
         join({{{"action", "action"},
                {"clientPath", "client_path"},
                {"module", "module"},
                {"scheduleType", "schedule_type"},
                {"switch", "switch"},
                {"schedule", "schedule"},
                {"syncDel", "sync_del"}},
               kTransfer})},
        {"prsyncBackupTaskAdd", &Fernlink_Cloud::prsyncBackupTaskAdd, "prsync_backup_task_add",
         join({{{"taskName", "task_name"}},
               kTaskConnection,
               {{"clientPath", "client_path"},
                {"directory", "directory"},
                {"module", "module"},
                {"triggerNow", "trigger_now"},
                {"scheduleType", "schedule_type"},
                {"policy", "policy"},
                {"switch", "switch"}}}),
         join({{{"schedule", "schedule"}, {"policyRule", "policy_rule"}}, kTransfer, {{"actType", "act_type"}}})},
        {"prsyncBackupTaskDel", &Fernlink_Cloud::prsyncBackupTaskDel, "prsync_backup_task_del", kTaskId},
        {"prsyncBackupTaskMod", &Fernlink_Cloud::prsyncBackupTaskMod, "prsync_backup_task_mod",
         {{"taskId", "task_id"}, {"taskName", "task_name"}, {"policy", "policy"}, {"switch", "switch"}},
         join({{{"clientPath", "client_path"},
                {"module", "module"},
                {"triggerNow", "trigger_now"},
                {"scheduleType", "schedule_type"},
                {"schedule", "schedule"},
                {"policyRule", "policy_rule"}},
               kTransfer})},
        {"prsyncSyncTaskStart", &Fernlink_Cloud::prsyncSyncTaskStart, "prsync_sync_task_start", kTaskId},
        {"prsyncSyncTaskStop", &Fernlink_Cloud::prsyncSyncTaskStop, "prsync_sync_task_stop", kTaskId},
        {"prsyncBackupTaskStart", &Fernlink_Cloud::prsyncBackupTaskStart, "prsync_backup_task_start", kTaskId},
        {"prsyncBackupTaskStop", &Fernlink_Cloud::prsyncBackupTaskStop, "prsync_backup_task_stop", kTaskId},
        {"prsyncBackupVersionDel", &Fernlink_Cloud::prsyncBackupVersionDel, "prsync_backup_version_del",
         {{"taskId", "task_id"}, {"versionId", "version_id"}}},
        {"prsyncRestoreTaskStart", &Fernlink_Cloud::prsyncRestoreTaskStart, "prsync_restore_task_start",
         {{"taskId", "task_id"}, {"versionId", "version_id"}, {"targetPath", "target_path"}}},
        {"prsyncRestoreTaskStop", &Fernlink_Cloud::prsyncRestoreTaskStop, "prsync_restore_task_stop", kTaskId},
        {"prsyncBackupTaskDonow", &Fernlink_Cloud::prsyncBackupTaskDonow, "prsync_backup_task_donow", kTaskId},
        {"prsyncSyncTaskDonow", &Fernlink_Cloud::prsyncSyncTaskDonow, "prsync_sync_task_donow", kTaskId},
        {"prsyncTaskList", &Fernlink_Cloud::prsyncTaskList, "prsync_task_list", {},
         {{"search", "search"}, {"sort", "sort"}, {"direct", "direct"}}},
        {"prsyncBackupVersionList", &Fernlink_Cloud::prsyncBackupVersionList, "prsync_backup_version_list",
         kTaskId},
        {"prsyncDashboardList", &Fernlink_Cloud::prsyncDashboardList, "prsync_dashboard_list", {}, {}, {},
         RowIdentity::EmptyBody},
    };
    return table;
}

class CloudFamilyMembersTest : public MemberRowsTest {};

TEST_F(CloudFamilyMembersTest, ArchiveMembersPostTheirKeys) {
    ASSERT_EQ(archiveRows().size(), 14u);
    expectEveryMemberPostsItsKeys(archiveRows());
    expectMissingRequiredKeySendsNothing(archiveRows());
}

TEST_F(CloudFamilyMembersTest, MountMembersPostTheirKeys) {
    ASSERT_EQ(mountRows().size(), 10u);
    expectEveryMemberPostsItsKeys(mountRows());
    expectMissingRequiredKeySendsNothing(mountRows());
}

TEST_F(CloudFamilyMembersTest, SyncServerMembersPostTheirKeys) {
    ASSERT_EQ(syncServerRows().size(), 8u);
    expectEveryMemberPostsItsKeys(syncServerRows());
    expectMissingRequiredKeySendsNothing(syncServerRows());
}

TEST_F(CloudFamilyMembersTest, SyncTaskMembersPostTheirKeys) {
    ASSERT_EQ(syncTaskRows().size(), 18u);
    expectEveryMemberPostsItsKeys(syncTaskRows());
    expectMissingRequiredKeySendsNothing(syncTaskRows());
}

// Given values go out as they are: a limit of 0 stays 0, the empty text and
// null stay, a number stays a number; keys set only at an add never go out
// with a change.
TEST_F(CloudFamilyMembersTest, GivenValuesGoOutUnchangedAndAddOnlyKeysStayOut) {
    storeLoggedInEntry();
    const json identity = {{"uid", appliance.uidOf("admin")}, {"domain", "Local"}};
    cloud->hbcldArchiveTaskAdd({{"wwn", kWwn}, {"limitMaxUpload", 0}, {"taskName", ""}, {"schedule", nullptr}});
    json body = serviceCalls("hbcld_archive_task_add").at(0).json();
    EXPECT_EQ(body["limit_max_upload"], 0);
    EXPECT_EQ(body["limit_max_download"], -1);
    EXPECT_EQ(body["task_name"], "");
    EXPECT_TRUE(body.contains("schedule") && body["schedule"].is_null());

    cloud->hbcldArchiveTaskMod({{"wwn", kWwn}, {"aid", "a"}, {"cloudType", "t"}, {"switch", "1"}, {"tier", "x"},
                                {"password", "p"}});
    body = serviceCalls("hbcld_archive_task_mod").at(0).json();
    json expected = {{"task_id", ""}, {"task_name", ""}, {"cloud_path", ""}, {"local_path", ""},
                     {"limit_max_upload", -1}, {"limit_max_download", -1}};
    expected.update(identity);
    EXPECT_EQ(body, expected);

    cloud->hbcldMountProSet({{"wwn", kWwn}, {"configId", "c"}, {"smb", 0}});
    expected = {{"config_id", "c"}, {"smb", 0}};
    expected.update(identity);
    EXPECT_EQ(serviceCalls("hbcld_mount_pro_set").at(0).json(), expected);
    cloud->hbcldMountConfigAdd({{"wwn", kWwn}, {"allowIP", json::array({"10.0.0.1"})}});
    EXPECT_FALSE(serviceCalls("hbcld_mount_config_add").at(0).json().contains("allow_ip"));

    cloud->prsyncModuleListTask({{"wwn", kWwn}, {"taskId", 1}, {"serverPassword", nullptr}, {"module", "m"}});
    expected = {{"task_id", 1}, {"server_password", nullptr}};
    expected.update(identity);
    EXPECT_EQ(serviceCalls("prsync_module_list_by_task").at(0).json(), expected);

    // A task's connection goes under its short names; the server's long ones do not stand in.
    const json invalid = {{"result", 1026}, {"resultStr", "invalid parameter"}, {"data", json::object()}};
    appliance.clearRequests();
    EXPECT_EQ(cloud->prsyncSyncTaskAdd({{"wwn", kWwn}, {"taskName", "t"}, {"serverIp", "h"}, {"serverPort", 873},
                                        {"serverAccount", "a"}, {"serverPassword", "p"}, {"action", "a"},
                                        {"clientPath", "c"}, {"module", "m"}, {"scheduleType", "s"},
                                        {"switch", "1"}}),
              invalid);
    EXPECT_EQ(requestCount(), 0u);
}

// The start lines never show the passwords of a task or a server.
TEST_F(CloudFamilyMembersTest, PasswordsAreMaskedInTheStartLines) {
    storeLoggedInEntry();
    cloud->prsyncServerMod({{"wwn", kWwn}, {"taskId", 1}, {"serverPassword", "server-secret-1"}});
    cloud->hbcldArchiveTaskAdd({{"wwn", kWwn}, {"password", "archive-secret-2"}});
    const std::string log = logText();
    EXPECT_NE(log.find("prsyncServerMod start"), std::string::npos);
    EXPECT_NE(log.find("hbcldArchiveTaskAdd start"), std::string::npos);
    EXPECT_EQ(log.find("server-secret-1"), std::string::npos);
    EXPECT_EQ(log.find("archive-secret-2"), std::string::npos);
    // They do go out to the appliance.
    EXPECT_EQ(serviceCalls("prsync_server_mod").at(0).json()["server_password"], "server-secret-1");
}

}  // namespace
}  // namespace cloud_test
