// The client of an appliance's cloud services: public cloud accounts, tasks
// and cloud spaces, hybrid cloud backup, archive and mounts, the sync service
// and the dashboards.
//
// Every request method (a member) takes one dictionary whose keys are in
// lower camel case and which names the appliance by "wwn", posts a JSON body
// whose keys are in snake case to "https://<ip>/service/nasuserapi?name=
// <service>" with the session token in the "Nasinfo" header, and returns a
// NasReply {"result", "resultStr", "data"}:
// - nothing is sent, and the reply is {"result": code, "resultStr": its
//   text, "data": {}}, for a missing or empty "wwn" or a missing required key
//   (1026 "invalid parameter") and for an appliance the registry does not
//   know (16384 "device not found");
// - otherwise the session is checked first (a login when no token is stored,
//   the user's "uid" and "domain" fetched when the registry lacks them), the
//   reply is the transport's as it came (fernlink/url_session.h), and a
//   first 401 whose text is exactly "unauthorized" or "Not authorized" costs
//   one login and one repeat; any other 401 comes back as it is.
// A key is required, has a default (sent when the input lacks it), is
// optional (sent only when present; a null value counts as present), or is
// an identity field ("uid", "domain") that the client adds from the
// registry. Values go out unchanged; input keys a member does not name are
// never sent. Each member logs a start and an end line at the debug level
// ("========== NAME start, inputDict = ... =========="), with the values of
// password, secret-key and token keys masked at every depth.
//
//   Fernlink_Cloud cloud("/path/to/group/", "/path/to/Fernlink.log");
//   nlohmann::json reply = cloud.hbcldBackupTaskStart({{"wwn", wwn}, {"taskId", "7"}});
//
// Every method blocks its caller for up to two requests of at most 120 s
// each and one login between them. Called on a thread other than the main
// one, a request's reply is handed over on the main queue
// (fernlink::mainQueue()), which must keep running; called on the main
// thread, the request runs on the calling thread. Methods may run on several
// threads at once; calls for one appliance are not serialised.
#pragma once

#include "fernlink/fernlink_export.h"
#include "fernlink/subsys_setting.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace platform {
class Clock;
}

class FERNLINK_API Fernlink_Cloud {
public:
    // A client made by init().
    Fernlink_Cloud();
    // A client made by initWithGroupPath().
    Fernlink_Cloud(const std::string& groupPath, const std::string& logPath);
    virtual ~Fernlink_Cloud();
    Fernlink_Cloud(const Fernlink_Cloud&) = delete;
    Fernlink_Cloud& operator=(const Fernlink_Cloud&) = delete;

    // A fresh registry store without file paths: every member answers 16384
    // until setGroupPath() points it at a group folder. GroupPath() empty.
    Fernlink_Cloud& init();
    // A fresh store on the registry below GROUPPATH (a folder path ending in
    // "/"), GroupPath() a copy of it, and the library's log file set to
    // LOGPATH (with the rotation settings back at their defaults).
    Fernlink_Cloud& initWithGroupPath(const std::string& groupPath, const std::string& logPath);

    // Re-points the store at GROUPPATH; GroupPath() keeps its value.
    void setGroupPath(const std::string& groupPath);
    const std::string& GroupPath() const;

    // The client's registry store, shared by the session checks, logins and
    // logouts of its calls. Replacing it lets calls already under way end
    // on the old one.
    std::shared_ptr<SubsysSetting> subsysSetting() const;
    void setSubsysSetting(std::shared_ptr<SubsysSetting> store);
    // A slot for the caller; nothing of the class reads it.
    std::shared_ptr<Fernlink_Cloud> FernlinkCloud() const;
    void setFernlinkCloud(std::shared_ptr<Fernlink_Cloud> cloud);

    // The clock of the browser sign-in's pauses between its checks, of the
    // file names of saved files and of the waits for the file steps (the
    // system clock unless a test sets one; it must outlive the calls).
    void setClock(platform::Clock& clock);
    platform::Clock& clock() const;

    // ---- Session methods ----

    // {"errorCode": 0 or 16384, "subsysDict": the registry entry of WWN after
    // the session check (checkNASRequestData), {} when there is none}.
    nlohmann::json getSubsysDict(const std::string& wwn);
    // The "result" of loginNAS({"wwn": WWN}): 0 when the login succeeded.
    long long renewToken(const std::string& wwn);
    // Logs in to the appliance of "wwn" through the curl tool with "username"
    // and "password" (both given and not empty, else the stored ones; a
    // stored user other than the given one is logged out first) and stores
    // the user, password and token, and "auto_login" / "account_login" when
    // given. Codes: 1026 without "wwn", 16384 for an unknown appliance, 514
    // without a user name or password, else the appliance's (an unknown
    // account switches a stored automatic login off). "data" is the reply
    // body on success, else an empty list. A success without a token stores
    // nothing.
    nlohmann::json loginNAS(const nlohmann::json& input);
    // Logs out {"wwn", "username"?}: every share of the appliance unmounted
    // first, then the stored session, password, uid, domain and mount list
    // cleared and "auto_login" "no" (the user name stays when
    // "account_login" is "yes"). Nothing is sent to the appliance. 1026
    // without "wwn", for a "username" other than the stored user or without
    // a stored user, 16384 for an unknown appliance, else the unmount's code
    // (200707 when a share stays mounted; the session is cleared all the
    // same); "data" the mount records the unmount handled.
    nlohmann::json logout(const nlohmann::json& input);
    // The session check of a request on ENTRY: a login when it has a user
    // and password but no token, the user data when it lacks "nas_uid" or
    // "nas_domain". {"resultStr": the outcome's text, "data": the last login
    // or user-data reply, else {}}; no "result".
    nlohmann::json checkNASRequestData(const nlohmann::json& entry);
    // Whether a CurlReply's "httpCode" lies in 200..299.
    static bool checkHttpCode(const nlohmann::json& curlReply);
    // A CurlReply as a NasReply ("result" 0 for a 2xx status, else the code
    // and "httpDesc"; "data" the parsed "retData"; a 2xx reply without a body
    // gives 1 "unknown error", one whose body is not JSON 1030).
    static nlohmann::json updateReturnDict(const nlohmann::json& curlReply);
    // The cloud client's error text of CODE; "unknown" for 8241, 4259896 and
    // every code outside the table.
    static std::string errorDesc(long long code);

    // ---- Dashboards and the system time ----

    // {"wwn", "quantity"? (default 100), "interval"? (default 10)}.
    nlohmann::json dashCpuUsage(const nlohmann::json& input);
    nlohmann::json dashMemUsage(const nlohmann::json& input);
    // An empty body; writes no log line.
    nlohmann::json pubcldCheckSystemTime(const nlohmann::json& input);

    // ---- Public cloud accounts and the browser sign-in ----
    //
    // A cloud type ("cloudType") is one of "Google Drive", "Google Cloud
    // Storage", "OneDrive", "Dropbox", "Frame.io" (these five sign in through
    // the browser), "Amazon S3", "Aliyun", "Openstack Swift", "Azure Blob",
    // "Minio", "Wasabi" and "Backblaze", compared whole and in the same case;
    // it chooses the account keys a request sends. A type that the member
    // has no body for is refused with 1026 and nothing is sent. Every key of
    // a body is sent by itself: an absent optional key is left out alone.
    // "secretKey", "accesskeySecret" and "key" are credentials (masked in the
    // log lines, also inside "accountData" and "data").

    // "page"?, "pageSize"? (as "page_size").
    nlohmann::json pubcldAccountList(const nlohmann::json& input);
    // "cloudType" (not empty), "aid" (default ""), and by type: "ip" (the
    // appliance's own address) for the browser types; "account"?,
    // "secretKey"?, "region"? for "Amazon S3"; "account"?, "secretKey"?,
    // "endPoint"? for "Aliyun", "Minio", "Wasabi", "Backblaze"; "account"?,
    // "authURL"?, "swiftDomain"?, "tenant"?, "key"?, "version"? for
    // "Openstack Swift"; "account"?, "key"? for "Azure Blob". For a browser
    // type whose reply holds data.data.url and data.data.random, the
    // browser sign-in follows: the page is opened (only an http or https
    // address) and checkPublicCloudRandomFile() asked up to 120 times, one
    // second apart on clock(); the reply is the check's once it answers
    // "ok" or an "error" other than "random file not exist" (the add reply
    // with the check's outcome in data.addition when the account was bound
    // already), else the add reply as it came.
    nlohmann::json pubcldAccountAdd(const nlohmann::json& input);
    // "random"?; its log lines name it "checkPublicCloudRandonFile".
    nlohmann::json checkPublicCloudRandomFile(const nlohmann::json& input);
    // "cloudType" (not empty), "ip" from the registry, "reauth"?, "email"?;
    // the browser sign-in follows as for the add.
    nlohmann::json pubcldGetAccountAuth(const nlohmann::json& input);
    // "cloudType"? and "accountData" {"account", "aid", "oldAid", and by
    // type "secretKey" and "region" ("Amazon S3"), "secretKey" and
    // "endPoint" ("Aliyun", "Minio", "Wasabi", "Backblaze"), "authURL",
    // "key" and "tenant" ("Openstack Swift"), "key" ("Azure Blob")}, each
    // "" when absent, sent at the top level; for a browser type or without
    // "cloudType" the body "{}".
    nlohmann::json pubcldAccountMod(const nlohmann::json& input);
    // "accountData" (as "account_data", unchanged).
    nlohmann::json pubcldAccountDel(const nlohmann::json& input);

    // ---- Public cloud tasks ----

    // "page"?, "page_size"?.
    nlohmann::json pubcldTaskList(const nlohmann::json& input);
    // "data" {"aid", "account", "cloudType" (all three not empty), "cid"?,
    // "cloudPath"?, "cloudPathID"? (browser types only), "localPath"?,
    // "taskName"? (as "name"), "policy"?, "direction" (sent as a whole
    // number, 0 when absent), "schedule"?, "switchOnOff"? (as "switch"),
    // "filterExtension" (""), "filterSize" (0), "filterMtime" (0),
    // "limitMaxUpload" (-1), "limitMaxDownload" (-1), "proxyMode" (0), and by
    // type "secretKey" ("Amazon S3", "Aliyun", "Minio", "Wasabi",
    // "Backblaze"), "endPoint" ("Minio", "Wasabi", "Backblaze"), "authURL",
    // "projectName", "swiftDomain", "version" ("Openstack Swift"), "key"
    // ("Azure Blob"), each "" when absent}, sent at the top level.
    nlohmann::json pubcldTaskAdd(const nlohmann::json& input);
    // "data" (a dictionary of at least one key) {"taskID", "cloudType",
    // "aid", "account", "cloudPath", "cloudPathID", "localPath", "taskName",
    // "policy", "direction", "schedule", "switchOnOff", "filterExtension",
    // each "" when absent; "filterSize", "filterMtime", "proxyMode" 0 and
    // the two limits -1 when absent}; no account keys.
    nlohmann::json pubcldTaskMod(const nlohmann::json& input);
    nlohmann::json pubcldTaskDel(const nlohmann::json& input);          // "taskIDList"
    nlohmann::json pubcldGetTaskProgress(const nlohmann::json& input);  // "dic" (default {}); uid only
    nlohmann::json pubcldExecuteTask(const nlohmann::json& input);      // "taskID"?; uid only
    nlohmann::json pubcldStopTask(const nlohmann::json& input);         // "taskID"?; uid only

    // ---- Public cloud browsing and folders ----
    //
    // The account is described by "accountData" with the keys of the
    // accounts ("aid", "account", "accessKey", "secretKey", "accessKeyId",
    // "accesskeySecret", "endPoint", "key", "authURL", "swiftDomain",
    // "tenant", "version", "projectID", "bucketName"), each "" when absent
    // and sent as the type needs it.

    // "accountData" {"cloudType" (not empty), "path", "aid"? (not for
    // "Openstack Swift" and "Azure Blob"), "endpoint" (lower case here),
    // "checkMode"?, and the type's keys}.
    nlohmann::json pubcldGetCloudList(const nlohmann::json& input);
    nlohmann::json pubcldGetLocalList(const nlohmann::json& input);  // "path"; uid only
    // "cloudType" ("Google Cloud Storage", "Amazon S3", "Minio", "Wasabi",
    // "Backblaze", "Aliyun"), "accountData".
    nlohmann::json pubcldGetBucket(const nlohmann::json& input);
    // "cloudType" ("Amazon S3", "Wasabi", "Aliyun"), "accountData" with "bucketName".
    nlohmann::json pubcldGetBucketEndpoint(const nlohmann::json& input);
    // "cloudType" ("Azure Blob", "Openstack Swift"), "accountData".
    nlohmann::json pubcldGetContainer(const nlohmann::json& input);
    // "path"; the body also carries "user", the appliance user of the session; uid only.
    nlohmann::json pubcldLocalFolderAdd(const nlohmann::json& input);
    // "cloudType" (a browser type: uid and domain; "Amazon S3", "Minio",
    // "Wasabi", "Backblaze", "Aliyun": uid only), "accountData" with "path"?.
    nlohmann::json pubcldCloudFolderAdd(const nlohmann::json& input);
    nlohmann::json pubcldStorClassList(const nlohmann::json& input);  // "types" ([]), "features" ([])

    // ---- Hybrid cloud backup and restore ----
    //
    // A backup task joins a local path of the appliance and a path in a cloud
    // account. The add needs "taskName", "aid", "cid", "cloudType",
    // "cloudPath", "localPath", "systemConfig", "scheduleType", "switch",
    // "policy" and "password"; the change "taskId", "switch" and "policy"
    // (never the account, cloud type, cloud path, system configuration or
    // password); the relink the add's keys with "taskId", "remotePath" and
    // "configFile" in place of "cloudPath", "password" optional. All three
    // may carry "triggerNow", "schedule", "policyRule", "integrityCheck",
    // "limitMaxUpload", "limitMaxDownload", "filterSize", "filterTypes" and
    // "excludeMtime"; the change also "taskName", "localPath" and
    // "scheduleType".
    nlohmann::json validHbcldAlias(const nlohmann::json& input);      // "alias", "type"?; no uid, domain
    nlohmann::json hbcldBackupTaskAdd(const nlohmann::json& input);
    nlohmann::json hbcldBackupTaskMod(const nlohmann::json& input);
    nlohmann::json hbcldBackupTaskList(const nlohmann::json& input);  // "search"?, "sort"?, "direct"?
    nlohmann::json hbcldBackupBrowse(const nlohmann::json& input);    // "taskId", "versionId", "path"
    nlohmann::json hbcldBackupTaskStart(const nlohmann::json& input);  // "taskId"
    nlohmann::json hbcldBackupTaskStop(const nlohmann::json& input);   // "taskId"
    nlohmann::json hbcldBackupTaskDel(const nlohmann::json& input);    // "taskId"
    // "taskId", "versionId", "targetPath", "fileList"?
    nlohmann::json hbcldRestoreTaskStart(const nlohmann::json& input);
    nlohmann::json hbcldRestoreTaskStop(const nlohmann::json& input);     // "taskId"
    nlohmann::json hbcldBackupVersionDel(const nlohmann::json& input);    // "taskId", "versionId"
    nlohmann::json hbcldBackupVersionList(const nlohmann::json& input);   // "taskId", "search"?
    nlohmann::json hbcldDownloadLog(const nlohmann::json& input);         // "type", "taskId"; the reply as it came
    nlohmann::json hbcldBackupPrune(const nlohmann::json& input);         // "taskId"
    nlohmann::json hbcldBackupTaskRelink(const nlohmann::json& input);
    nlohmann::json hbcldBackupConfigList(const nlohmann::json& input);    // "aid", "cid"
    // "aid", "cid", "remotePath", "configFile"?
    nlohmann::json hbcldBackupTaskConfigShow(const nlohmann::json& input);
    nlohmann::json hbcldBackupTaskDonow(const nlohmann::json& input);     // "taskId"
    nlohmann::json hbcldDashboardList(const nlohmann::json& input);       // the body "{}"
    nlohmann::json hbcldUpdateEncryptInfo(const nlohmann::json& input);   // "cloudType", "aid"
    nlohmann::json hbcldConfig(const nlohmann::json& input);              // only uid and domain

    // ---- Transfer logs and the configuration as files ----
    //
    // The user picks the place through the desktop's open panel
    // (platform/workspace/open_panel.h), run on the main queue; the member
    // waits for it. A saved file is "<chosen folder>/PREFIX
    // yyyy_MM_dd_HH_mm.txt" at the local time of clock(), written whole.
    //
    // The transfer log of a public cloud task ("type"?, "taskID"? sent only
    // with "type") or of a sync task ("taskId"?): a 200 reply whose "data"
    // is the log text opens the panel (and the member waits for the user);
    // the reply's "data" becomes {"data": [], "addition": {"download_status":
    // 1}} when "transfer_log_..." was written, 0 when the panel was
    // cancelled; a failed write gives "result" 1 and "resultStr" "Failed to
    // download transfer log" with the log left in "data". Any other reply
    // comes back as it came.
    nlohmann::json pubcldDownloadLog(const nlohmann::json& input);
    nlohmann::json prsyncDownloadLog(const nlohmann::json& input);
    // The cloud backup configuration: a 200 reply whose "data" is the text
    // opens the panel; "cloud_backup_config_..." is written there, a failed
    // write sets "resultStr" to "Failed to save config". The member waits for
    // the panel at most 120 s; a later answer still writes the file but no
    // longer changes the reply.
    nlohmann::json pubcldExportConfig(const nlohmann::json& input);
    // Uploads a configuration file the user picks, as multipart/form-data
    // with the fields "uid" and "domain" and the file (named by its base
    // name), and returns the appliance's reply. {} when the panel was
    // cancelled or the upload did not end within 120 s; a file that cannot
    // be read as UTF-8 text is not sent ({"result": 1, "resultStr": "Error
    // reading file: ..."}). A first 401 "unauthorized" costs one login and
    // one more panel and upload.
    nlohmann::json pubcldImportConfig(const nlohmann::json& input);

    // ---- Cloud spaces ----
    //
    // The host keeps its own list of an appliance's cloud spaces in the
    // registry entry ("cloudspaces": {"name"?, "id"?, "pin", "newest"}), with
    // two flags per space that only the host knows. Every list reply that
    // carries a list comes back as {"data": the appliance's spaces with
    // "pin" and "newest" filled in by name from the host list, "addition"?}
    // and makes the host list mirror the appliance's (flags carried over by
    // name, new or renamed spaces at 0). An add, delete or change that the
    // appliance answered with 200 (or not at all) is followed by a list call.
    nlohmann::json pubcldCloudspaceAdd(const nlohmann::json& input);  // "cloudspaces" (a non-empty list)
    nlohmann::json pubcldCloudspaceDel(const nlohmann::json& input);  // "ids" (default an empty list)
    // "page"?, "pageSize"? (sent only with "page")
    nlohmann::json pubcldCloudspaceList(const nlohmann::json& input);
    nlohmann::json pubcldCloudspaceListCheck(const nlohmann::json& input);  // "feature"? (not the empty text)
    nlohmann::json pubcldCloudspaceMod(const nlohmann::json& input);        // "cloudspaces" (a non-empty list)
    // Sets the flags of named spaces in the host list ("cloudspaces": a
    // non-empty list of {"name", "pin"?, "newest"?}); sends no request of
    // its own and writes no log line. 1026 without "wwn" or "cloudspaces" or
    // when no element carries a flag, 16384 for an unknown appliance, else 0
    // (also when no name is known); "data" {}.
    nlohmann::json pubcldCloudspaceUpdateConfig(const nlohmann::json& input);
    nlohmann::json pubcldCloudspaceTaskList(const nlohmann::json& input);  // "names" (default an empty list)

    // The list operations behind them; none changes its arguments, and an
    // absent list counts as empty unless told otherwise.
    // SPACES (dictionaries or names) as host entries {"name"?, "id"?, "pin",
    // "newest"}: a dictionary's flags, else those of the host entry of its
    // name, else 0; a name has both flags 0.
    static nlohmann::json convertCloudData(const nlohmann::json& spaces, const nlohmann::json& hostList);
    // The appliance's list with the flags of the host entry of each name
    // where an element lacks them (0 without one).
    static nlohmann::json mergeCloudData(const nlohmann::json& applianceList, const nlohmann::json& hostList);
    // Whether the host list must be written: another length, or an entry of
    // CONVERTED that the host list lacks as a whole.
    static bool checkHostCloudSpaceData(const nlohmann::json& converted, const nlohmann::json& hostList);
    // The host list after a list reply: one entry per converted entry, the
    // stored flags carried over by "id" (else by "name") where the converted
    // entry lacks them. HOSTLIST null: the entry had no list at all.
    static nlohmann::json updateHostCloudSpaceData(const nlohmann::json& converted, const nlohmann::json& hostList);
    // The host list after a flag change: its spaces and order, each named
    // one with the given flags and id (the stored ones where not given).
    // HOSTLIST null: an empty list.
    static nlohmann::json modHostCloudSpaceData(const nlohmann::json& converted, const nlohmann::json& hostList);

    // ---- Hybrid cloud archive and retrieve ----
    //
    // A whole archive task: the add sends "aid", "cid", "cloudType",
    // "taskName", "cloudPath", "localPath", "scheduleType" and "switch" (the
    // empty text when absent) and "limitMaxUpload", "limitMaxDownload" (-1
    // when absent), and may carry "preserveData", "preservePath",
    // "compression", "encryption", "password", "triggerNow", "schedule",
    // "tier", "filterExtension", "filterSize" and "filterMtime". The change
    // sends "taskId", "taskName", "cloudPath", "localPath" (the empty text
    // when absent) and both limits, and may carry "scheduleType",
    // "preserveData", "preservePath", "triggerNow", "schedule" and the three
    // filters; it never changes the account, cloud type, switch,
    // compression, encryption, password or tier.
    nlohmann::json hbcldArchiveTaskStart(const nlohmann::json& input);  // "taskId"
    nlohmann::json hbcldArchiveTaskStop(const nlohmann::json& input);   // "taskId"
    nlohmann::json hbcldArchiveTaskAdd(const nlohmann::json& input);
    nlohmann::json hbcldArchiveTaskDel(const nlohmann::json& input);    // "taskId", "rmRemoteData"?
    nlohmann::json hbcldArchiveTaskMod(const nlohmann::json& input);
    nlohmann::json hbcldArchiveTaskList(const nlohmann::json& input);   // "search"?
    // "cloudType", "localPath", "bucket", "recordName", "path", "page"?, "pageSize"?
    nlohmann::json hbcldArchiveBrowse(const nlohmann::json& input);
    nlohmann::json hbcldArchiveRecordList(const nlohmann::json& input);  // "taskId"
    // "recordId", "taskId", "rmRemoteData"?
    nlohmann::json hbcldArchiveRecordDel(const nlohmann::json& input);
    // "type" and "teamFolderPath" (the empty text when absent), "extDrvPath"?,
    // "aid"?, "cloudType"?, "cloudPath"?
    nlohmann::json hbcldArchiveRecordImport(const nlohmann::json& input);
    // "taskId", "type", "extDrvPath"?, "cloudPath"?
    nlohmann::json hbcldArchiveRecordExport(const nlohmann::json& input);
    // "taskId", "taskStartTimestamp", "fileList", "localPath"
    nlohmann::json hbcldRetrieveTaskStart(const nlohmann::json& input);
    nlohmann::json hbcldRetrieveTaskStop(const nlohmann::json& input);  // "taskId"
    nlohmann::json hbcldArchiveTaskDonow(const nlohmann::json& input);  // "taskId"

    // ---- Hybrid cloud mounts and cache ----
    //
    // No key is required; "configId" goes out as the empty text when absent.
    // The add sends "aid", "cid", "cloudType", "configName", "bucket" and
    // "switch" (the empty text when absent) and may carry "scheUpdate",
    // "smb", "nfs", "ftp", "webdav", "tmEnable", "bufferSize", "cacheMode",
    // "cacheSize", "lvmId" and "writeBackFreq"; the change "configId" and
    // any of "configName", "switch", "scheUpdate" and the buffer and cache
    // settings; the protocol setting "configId" and any of "smb", "nfs",
    // "ftp", "webdav", "tmEnable" and "allowIP".
    nlohmann::json hbcldMountConfigList(const nlohmann::json& input);  // only uid and domain
    nlohmann::json hbcldMountConfigAdd(const nlohmann::json& input);
    nlohmann::json hbcldMountConfigMod(const nlohmann::json& input);
    nlohmann::json hbcldMountConfigDel(const nlohmann::json& input);   // "configId", "forceUmount"?
    nlohmann::json hbcldMountCacheView(const nlohmann::json& input);   // "configId"
    nlohmann::json hbcldMountCacheRank(const nlohmann::json& input);   // "configId"
    // "configId", "cleanAll" (the empty text when absent), "dirPrefix"?, "fileList"?
    nlohmann::json hbcldMountCleanCache(const nlohmann::json& input);
    nlohmann::json hbcldMountSyncMeta(const nlohmann::json& input);  // "configId"
    nlohmann::json hbcldMountProGet(const nlohmann::json& input);    // "configId"
    nlohmann::json hbcldMountProSet(const nlohmann::json& input);

    // ---- Sync service servers and modules ----
    //
    // A server is reached by "serverIp", "serverPort", "serverAccount",
    // "serverPassword" and "transEncry" (all required where a member reaches
    // a server by them; optional where it starts from "taskId").
    nlohmann::json prsyncServerDel(const nlohmann::json& input);  // "serverIp"
    // "taskId", "newServerIp"?, "serverPort"?, "serverAccount"?, "serverPassword"?, "module"?, "transEncry"?
    nlohmann::json prsyncServerMod(const nlohmann::json& input);
    nlohmann::json prsyncServerModuleList(const nlohmann::json& input);  // the connection
    nlohmann::json validPrsyncDir(const nlohmann::json& input);          // the connection, "module", "directory"
    nlohmann::json prsyncModuleListTask(const nlohmann::json& input);    // "taskId", the connection?
    nlohmann::json prsyncDirListModule(const nlohmann::json& input);     // the connection, "module"
    nlohmann::json prsyncTaskConfigShow(const nlohmann::json& input);    // the connection, "module", "directory"
    nlohmann::json prsyncTestModule(const nlohmann::json& input);        // the connection, "module"

    // ---- Sync service tasks and versions ----
    //
    // A sync add needs "taskName", "serverIp", "port", "account",
    // "password", "action", "clientPath", "module", "scheduleType" and
    // "switch"; a backup add "taskName", "serverIp", "port", "account",
    // "password", "clientPath", "directory", "module", "triggerNow",
    // "scheduleType", "policy" and "switch"; a sync change "taskId",
    // "taskName" and "triggerNow"; a backup change "taskId", "taskName",
    // "policy" and "switch". The changes never send the connection.
    nlohmann::json prsyncSyncTaskAdd(const nlohmann::json& input);
    nlohmann::json prsyncSyncTaskDel(const nlohmann::json& input);  // "taskId"
    nlohmann::json prsyncSyncTaskMod(const nlohmann::json& input);
    nlohmann::json prsyncBackupTaskAdd(const nlohmann::json& input);
    nlohmann::json prsyncBackupTaskDel(const nlohmann::json& input);  // "taskId"
    nlohmann::json prsyncBackupTaskMod(const nlohmann::json& input);
    nlohmann::json prsyncSyncTaskStart(const nlohmann::json& input);     // "taskId"
    nlohmann::json prsyncSyncTaskStop(const nlohmann::json& input);      // "taskId"
    nlohmann::json prsyncBackupTaskStart(const nlohmann::json& input);   // "taskId"
    nlohmann::json prsyncBackupTaskStop(const nlohmann::json& input);    // "taskId"
    nlohmann::json prsyncBackupVersionDel(const nlohmann::json& input);  // "taskId", "versionId"
    // "taskId", "versionId", "targetPath"
    nlohmann::json prsyncRestoreTaskStart(const nlohmann::json& input);
    nlohmann::json prsyncRestoreTaskStop(const nlohmann::json& input);    // "taskId"
    nlohmann::json prsyncBackupTaskDonow(const nlohmann::json& input);    // "taskId"
    nlohmann::json prsyncSyncTaskDonow(const nlohmann::json& input);      // "taskId"
    nlohmann::json prsyncTaskList(const nlohmann::json& input);           // "search"?, "sort"?, "direct"?
    nlohmann::json prsyncBackupVersionList(const nlohmann::json& input);  // "taskId"
    nlohmann::json prsyncDashboardList(const nlohmann::json& input);      // the body "{}"

private:
    struct Impl;
    struct Session;
    FERNLINK_LOCAL static std::shared_ptr<Session> newSession(std::shared_ptr<SubsysSetting> store,
                                                              const std::string& groupPath);
    FERNLINK_LOCAL nlohmann::json runLogin(const nlohmann::json& input);
    std::unique_ptr<Impl> d_;
};
