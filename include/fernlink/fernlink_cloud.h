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

    // The clock of the browser sign-in's pauses between its checks (the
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

private:
    struct Impl;
    struct Session;
    FERNLINK_LOCAL static std::shared_ptr<Session> newSession(std::shared_ptr<SubsysSetting> store,
                                                              const std::string& groupPath);
    FERNLINK_LOCAL nlohmann::json runLogin(const nlohmann::json& input);
    std::unique_ptr<Impl> d_;
};
