// The client of an appliance's HTTPS service interface.
//
// Nearly every public method takes one dictionary holding the "wwn" of the
// target appliance and returns a NasReply {"result", "resultStr", "data"}.
// The session of each appliance (user, password, token, user id, domain)
// lives in its registry entry (SubsysSetting), never in the client: every
// call reads the entry afresh. The service wrappers below all take one road
// inside the library, the service-request template, each driven by a row of
// the library's service table.
//
//   Fernlink_Curl client("/path/to/group/", "/path/to/Fernlink.log");
//   nlohmann::json reply = client.loginNAS({{"wwn", wwn}, {"username", "admin"}, {"password", pw}});
//
// Every method blocks its caller until its requests have ended. The calls
// that go through the URL-session transport wait for their reply on the
// main queue (fernlink::mainQueue()), so call them off the main thread of a
// process that pumps that queue. Methods may run on several threads at once.
#pragma once

#include "fernlink/subsys_setting.h"
#include "fernlink/url_session.h"
#include "fernlink/fernlink_export.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Fernlink_Curl;

namespace platform {
class Clock;
class UdpSocket;
struct UdpAddress;
namespace devices {
class RegistryEntry;
}  // namespace devices
}  // namespace platform

namespace fernlink {
// What unmountAllNASVolume() runs: the unmount of every share of the
// appliance of INPUT's "wwn" that CLIENT's registry records as mounted,
// answering {"result": 0 or 200707, "resultStr", "data": the records
// handled}. The mount code fills it; until then (and after an empty hook)
// nothing is unmounted and the answer is 0 with an empty list.
using UnmountAllHook = std::function<nlohmann::json(Fernlink_Curl& client, const nlohmann::json& input)>;
// Sets the hook for the whole process (call it before the clients are used)
// and returns the one it replaces.
FERNLINK_API UnmountAllHook setUnmountAllNASVolumeHook(UnmountAllHook hook);
}  // namespace fernlink

class FERNLINK_API Fernlink_Curl {
public:
    // A client made by init().
    Fernlink_Curl();
    // A client made by initWithGroupPath().
    Fernlink_Curl(const std::string& groupPath, const std::string& logPath);
    virtual ~Fernlink_Curl();
    Fernlink_Curl(const Fernlink_Curl&) = delete;
    Fernlink_Curl& operator=(const Fernlink_Curl&) = delete;

    // The process-wide client, made with the plain constructor on first use
    // (exactly once, also when several threads ask at the same moment) and
    // kept until the process ends.
    static Fernlink_Curl& sharedClient();

    // init and initWithGroupPath (re)make the client's registry store: call
    // them only while no other thread uses the client.
    //
    // A registry without file paths: it finds no entries (calls that need
    // one answer 16384) until setGroupPath() points it at a group folder.
    // GroupPath() becomes empty.
    Fernlink_Curl& init();
    // The registry below GROUPPATH (a folder path ending in "/"), GroupPath()
    // a copy of it, and the library's log file set to LOGPATH.
    Fernlink_Curl& initWithGroupPath(const std::string& groupPath, const std::string& logPath);

    // Re-points the registry at GROUPPATH; GroupPath() keeps its value.
    void setGroupPath(const std::string& groupPath);
    // The group folder given to the constructor; empty for a plain client.
    const std::string& GroupPath() const;
    // The client's own registry store.
    SubsysSetting& subsysSetting();

    // TEXT in Unicode normalisation form 1 (NFC, composed) or 2 (NFD,
    // decomposed); any other FORM gives TEXT unchanged.
    static std::string UnicodeDataNormalize(const std::string& text, int form);

    // The appliance error table's text of CODE; "unknown" for any other code.
    static std::string errorDesc(long long code);

    // Whether a CurlReply's "httpCode" (text or number) lies in 200..299.
    static bool checkHttpCode(const nlohmann::json& curlReply);

    // A CurlReply as a NasReply: "result" 0 and "no error" for a 2xx status,
    // else the code and "httpDesc"; "data" the parsed "retData". A 2xx reply
    // without "retData" gives 1 "unknown error", one whose "retData" is not
    // JSON 1030 "invalid data buffer"; "data" is then absent.
    static nlohmann::json updateReturnDict(const nlohmann::json& curlReply);

    // Prepares the stored session of ENTRY before a request: logs in when it
    // has user and password but no token, and reads the user data when it
    // lacks "nas_uid" or "nas_domain". Returns {"resultStr": the text of the
    // outcome, "data": the last login or user-data reply, else {}}; it holds
    // no "result", and a failed step does not stop the caller's request.
    nlohmann::json checkNASRequestData(const nlohmann::json& entry);

    // A copy of the registry entry of WWN, or nothing.
    std::optional<nlohmann::json> getSubsysInfoFromWWN(const std::string& wwn);

    // Logs in to the appliance of "wwn" with "username" and "password" (both
    // given, else the stored ones) and stores the session: token, user,
    // password, domain, and "auto_login" / "account_login" when given. A
    // stored user other than the given one is logged out first. Codes: 1026
    // without "wwn", 16384 for an unknown appliance, 514 without a user name
    // or password, else the appliance's. "data" is the reply's user list on
    // success, else an empty list.
    nlohmann::json loginNAS(const nlohmann::json& input);

    // Checks "username" and "password" (or the stored ones) against the
    // appliance of "wwn"; stores nothing and logs nobody out.
    nlohmann::json validateNasUser(const nlohmann::json& input);

    // Reads the stored user's record on the appliance of "wwn" (service
    // "nas_user_view") and stores its user id as "nas_uid" and its domain
    // type as "nas_domain". Without a stored
    // user it sends nothing and answers an empty record; without a token it
    // logs in first; a session the appliance refuses costs one login and one
    // repeat. The "addition" of the reply carries "password" "" and the
    // entry's "auto_login" and "account_login". 1030 when the reply has no
    // user id or domain type (nothing is stored then).
    nlohmann::json getNASUserData(const nlohmann::json& input);

    // The identity this host shows an appliance (no log line, nothing sent):
    // {"result": 0, "resultStr": "no error", "data": {"macmodelname": the
    // host's model name without digits, ",", "." and "-"; "username": the
    // login name of the process's user, "administrator" followed by the last
    // group of the host UUID; "fullname"; "dev_id": the host UUID}}, each an
    // empty text where its source has nothing.
    nlohmann::json getHostUserData();

    // Opens the appliance's web interface at the page "redirectto" in the
    // default browser, logged in with the stored token (the session check
    // runs first and logs in when no token is stored) and in currentLang().
    // Token and page travel as encoded query values; no "redirectto" is the
    // empty text. "data" is an empty list; 1026 without "wwn", 16384 for an
    // unknown appliance (nothing opens), else 0 whether or not a browser
    // could show the page.
    nlohmann::json nasUserRedirect(const nlohmann::json& input);

    // "zh" when the user's first preferred language is simplified Chinese
    // (its tag holds "zh-Hans"), else "en".
    std::string currentLang();

    // Logs out the session of {"wwn", "username"?}: every share of the
    // appliance unmounted (unmountAllNASVolume), then the stored token,
    // password, domain, user id and mount list cleared and "auto_login"
    // "no"; the user name stays when "account_login" is "yes". Nothing is
    // sent to the appliance. 1026 without "wwn", for a "username" other than
    // the stored user or without a stored user (nothing changes then), 16384
    // for an unknown appliance, else the unmount's code; "data" the records
    // the unmount handled. A login under another user name runs it first.
    virtual nlohmann::json logout(const nlohmann::json& input);

    // Unmounts every share of the appliance of {"wwn"} through the hook of
    // fernlink::setUnmountAllNASVolumeHook (0 and an empty list without one).
    // Hiding and deleting an appliance run it when a user is stored.
    nlohmann::json unmountAllNASVolume(const nlohmann::json& input);

    // --- reachability and portal choice ------------------------------------
    //
    // An appliance has several addresses (portals: {"ip_addr", "linkspeed",
    // "link_status"}); these probe them and choose one. Each probe blocks its
    // caller for a bounded time, so choosing among many portals takes a few
    // seconds per portal that does not answer; call them off the main thread.

    // "up" when the appliance's HTTPS service at ADDRESS answers its
    // firmware query (the reply names "nasinfo", "fw_build_ver" and
    // "fw_api_ver"), else "down". No session is sent. curl connects within
    // 1 s and the whole exchange ends within 3 s.
    std::string sendPingCommand(const std::string& address);

    // "up" when a TCP connection to ADDRESS (dotted IPv4) on the appliance's
    // service port, 443, completes or is refused within 1 s (something
    // answers there), "down" when it fails otherwise or no answer comes in
    // time. Any other address text is "down" without a connection.
    std::string ping(const std::string& address);

    // The packets received that the summary line of the ping tool's OUTPUT
    // reports ("3 packets transmitted, 2 packets received, ..."); 0 when it
    // has none.
    static long long getReceivedPackage(const std::string& output);

    // Chooses a portal of PORTALS (entries naming their address "ip_addr",
    // "ipv4" or "ipv6_addr" and their speed "linkspeed" or "link_speed").
    // Returns {"portals": one {"ip_addr", "linkspeed", "link_status"} per
    // entry that has an address, in order; "ip", "link_status": the choice},
    // without "ip" and "link_status" when no entry has an address. With
    // DOPING each address is probed (sendPingCommand), else the entry's own
    // "link_status" stands. The candidates are the portals that are "up" and
    // have a speed; their speeds are compared as numbers (10000 above 2500),
    // highest first with WITHHIGHESTSPEED, else lowest first, equal speeds in
    // input order. The choice is the candidate at DEFAULTIP (when not empty),
    // else the first candidate; without candidates the portal at DEFAULTIP,
    // else the first portal.
    nlohmann::json getIPList(const nlohmann::json& portals, bool withHighestSpeed, bool doPing,
                             const std::string& defaultIP);

    // The portals of NICINFO (a unicast record's "nic_info", {"ip", "speed"}
    // entries), one each, in order: the "link_status" of a stored portal of
    // STORED at the same address, else ping() of the address. Stored portals
    // that NICINFO does not name are dropped.
    nlohmann::json mergePortalsWithSlpUniCast(const nlohmann::json& stored, const nlohmann::json& nicInfo);

    // Re-checks PORTAL of the appliance WWN with a unicast SLP query of its
    // address and appends {"ip_addr", "portals": the answer's portals when
    // the answer is from WWN, else [], "linkspeed", "link_status": "up" when
    // portals were found, else "down"} to PORTALARRAY.
    void updatePortals(const nlohmann::json& portal, const std::string& wwn, nlohmann::json& portalArray);

    // Re-checks the portals of ENTRY (a SubsysEntry) side by side, at most 64
    // at a time, and returns
    // {"result", "resultStr", "data": a copy of ENTRY with "portals", "ip"
    // and "link_status" updated}: 0 when a portal answered for the entry's
    // wwn (one at speed 1000 preferred), 8241 when none did ("link_status"
    // "down"), 1030 when the entry lacks wwn, ip or portals. Writes nothing.
    nlohmann::json syncIP2SubsystemDict(const nlohmann::json& entry);

    // --- the appliance list ------------------------------------------------
    //
    // The visible list holds one dictionary per stored appliance that is not
    // hidden ("show_device" "no"): "ip", "link_status", "portals" and, once
    // confirmed, "wwn", "alias", "model", "nas_bind", "auto_login",
    // "account_login", "nas_user". No reply of these methods carries a stored
    // password or token. Discovery and the refreshes block for seconds (SLP
    // waits, probes): call them off the main thread.

    // Discovers the appliances on the network (two SLP scans 5 s apart,
    // the first one overlapping the pause), merges them into the registry and
    // answers the refreshed visible list.
    nlohmann::json getVeltrixNASList();
    // The refreshed visible list of the registry; a discovery when the
    // registry is empty.
    nlohmann::json getVeltrixNASListInCache();
    // The visible list with every appliance's portal chosen again; FOUND
    // lists the wwns a discovery has just seen. An appliance not found by
    // discovery is asked by unicast SLP at its chosen address: another wwn
    // answering there hides the stored appliance (its session and
    // credentials kept) and lists the new one. An appliance whose refresh
    // names no wwn stays visible.
    nlohmann::json executeGetVeltrixNASListInCache(const nlohmann::json& found);
    // {"result": 0, "data": the hidden appliances' entries}.
    nlohmann::json getHiddenNASList();
    nlohmann::json executeHiddenGetNASListInCache();
    // The appliance at {"ip"}: 1026 without "ip", 4259840 when its HTTPS
    // service does not answer ("data" {"portals": []}), 16384 when it gives
    // no SLP answer, else 0 and its discovery record with its chosen portal.
    nlohmann::json searchVeltrixProDevice(const nlohmann::json& input);
    // Stores {"devData": a record from searchVeltrixProDevice} as a visible
    // appliance; 16384 without "devData". "data": the visible entries.
    nlohmann::json addVeltrixProDevice(const nlohmann::json& input);
    // Hides the appliance of {"wwn"}: its shares unmounted (when a user and
    // password are stored), its session, credentials and mount records
    // cleared. 1026, 16384, the unmount's code or 0; "data": the visible entries.
    nlohmann::json removeVeltrixProDevice(const nlohmann::json& input);
    // Shows the hidden appliance of {"wwn"} again once a portal of it
    // answers (syncIP2SubsystemDict); its code otherwise, nothing written.
    nlohmann::json recallNASDevice(const nlohmann::json& input);
    // Removes the appliance of {"wwn"} from the registry after unmounting
    // its shares as removeVeltrixProDevice does.
    nlohmann::json deleteNASDevice(const nlohmann::json& input);

    // The URL-session transport (fernlink/url_session.h): METHOD to
    // URL with the session TOKEN and the JSON body DATA. The asynchronous
    // form returns at once and calls SUCCESS with the reply on the main
    // queue; the synchronous form waits at most 120 s for the reply (an empty
    // object when none came).
    void sendHTTPRequest(const std::string& method, const std::string& url, const std::string& token,
                         const std::string& data, fernlink::ReplyCallback success, fernlink::FailureCallback failure);
    nlohmann::json sendHTTPRequestHandler(const std::string& method, const std::string& url, const std::string& token,
                                          const std::string& data);
    // The same pair for uploads: an empty reply body calls FAILURE (and the
    // synchronous form returns an empty object at once).
    void sendFileUploadHTTPRequest(const std::string& method, const std::string& url, const std::string& token,
                                   const std::string& data, fernlink::ReplyCallback success,
                                   fernlink::FailureCallback failure);
    nlohmann::json sendFileUploadHTTPRequestHandler(const std::string& method, const std::string& url,
                                                    const std::string& token, const std::string& data);

    // ---- The service wrappers ----
    //
    // Each takes INPUT with the "wwn" of the appliance and the keys named
    // below, and answers as the service-request template does: 1026 when
    // "wwn" or a required key is missing or empty, 16384 for an unknown
    // appliance; otherwise the session is checked (a login when no token is
    // stored), the request goes to "https://<ip>/service/nasuserapi?name=
    // <service>" with the stored token, and a first 401 for an expired
    // session costs one login and one repeat. The curl wrappers answer a
    // NasReply with the parsed reply body as "data" (1030 for a body that is
    // not JSON); the session wrappers hand on the transport's reply.

    // Accounts and device binding (curl). Bodies take "owner" from the
    // session's user; "accept" travels as a JSON number (a text that holds
    // anything but a whole number is refused with 1026, and so is a new
    // password that is not a text). A few need no session of their own.
    nlohmann::json changeNASUserPassword(const nlohmann::json& input);
    nlohmann::json requestAccountBinding(const nlohmann::json& input);
    nlohmann::json setAccountBinding(const nlohmann::json& input);
    nlohmann::json getAccountBinding(const nlohmann::json& input);
    nlohmann::json listAccountBinding(const nlohmann::json& input);
    nlohmann::json createLocalAccount(const nlohmann::json& input);
    nlohmann::json getAdminChangePwdState(const nlohmann::json& input);
    nlohmann::json setLocalAccountInfo(const nlohmann::json& input);

    // Appliance users, groups and network settings (curl).
    nlohmann::json settingNetList(const nlohmann::json& input);
    nlohmann::json nasUserList(const nlohmann::json& input);
    nlohmann::json nasUserGroupList(const nlohmann::json& input);
    nlohmann::json nasUserPermList(const nlohmann::json& input);

    // Folder permissions and their editing (the shared client's URL session;
    // the transport's reply as it is). "token" is the caller's edit token,
    // not the session's.
    nlohmann::json permList(const nlohmann::json& input);
    nlohmann::json permEditBegin(const nlohmann::json& input);
    nlohmann::json permEditCancel(const nlohmann::json& input);
    nlohmann::json permEditApply(const nlohmann::json& input);
    nlohmann::json permEditGet(const nlohmann::json& input);
    nlohmann::json permEditSet(const nlohmann::json& input);

    // The appliance's storage lists (curl; "search", "page" default "1",
    // "page_size" default "1024", "sort", "direct").
    nlohmann::json getPoolList(const nlohmann::json& input);
    nlohmann::json getNASList(const nlohmann::json& input);
    nlohmann::json getVolumeList(const nlohmann::json& input);
    nlohmann::json getExternalVolume(const nlohmann::json& input);
    nlohmann::json getUsbVolume(const nlohmann::json& input);
    nlohmann::json getMissingDefaultFolder(const nlohmann::json& input);

    // Events, drive status and firmware (curl; "data" the appliance's whole
    // reply body).
    // {wwn, search?, minute?}: the event list. Without "search" nothing else
    // is asked; with it, a "minute" of "0" asks for the events since the
    // stored "event_timestamp" (all while none is stored), another "minute"
    // for those of the last minutes.
    nlohmann::json getEvents(const nlohmann::json& input);
    // {wwn}: the physical drives' status.
    nlohmann::json getPDStatus(const nlohmann::json& input);
    // {wwn}: the firmware information.
    nlohmann::json getProFWInfo(const nlohmann::json& input);
    // {wwn, filePath}: uploads the firmware image at "filePath" (a multipart
    // body; without "filePath" no file goes); flashFinalize({wwn}) commits it.
    nlohmann::json uploadProFW(const nlohmann::json& input);
    nlohmann::json flashFinalize(const nlohmann::json& input);
    // {wwn, timestamp?}: stores "timestamp" as the entry's "event_timestamp"
    // (no "timestamp" removes it) and answers 0 with "data" ""; sends
    // nothing. An empty object, with nothing stored, without "wwn" or for an
    // unknown appliance.
    nlohmann::json setSubsysEventTimeStamp(const nlohmann::json& input);

    // The appliance's file manager and its NAS folders. Browse and refresh
    // (URL session, the transport's reply with the folder listing as "data"):
    // "full_path" (text), and as given when the input has them "is_das" and,
    // for the browse, "search", "page", "page_size", "sort", "direct"; the
    // browse sends the session's user id as "uid". Create, add, delete and
    // modify (URL session): {"result": the HTTP status, 200 on success,
    // "resultStr", "data": {}}. FMCreate: "full_path", "name", "is_das"
    // (texts), with the session's user as "owner". addNASFolder: "alias"
    // (text), "vid", "ftp", "nfs", "smb", "webdav", "tm_enable" (present,
    // all but "alias" sent as numbers). deleteNASFolder: "folder_id"
    // (present, sent as the number "id"), "type" (the mount record's kind,
    // such as "NASFolder"): the host's mount of that folder is unmounted
    // (unmountNASVolume) before each request, whatever the unmount answers;
    // without "type" nothing is unmounted. modNASFolder: "folder_id", "alias"
    // (text) and those of the five switches the input has, as numbers.
    nlohmann::json FMBrowser(const nlohmann::json& input);
    nlohmann::json FMRefresh(const nlohmann::json& input);
    nlohmann::json FMCreate(const nlohmann::json& input);
    nlohmann::json addNASFolder(const nlohmann::json& input);
    nlohmann::json deleteNASFolder(const nlohmann::json& input);
    nlohmann::json modNASFolder(const nlohmann::json& input);

    // Tier moves (the client's own URL session; the transport's reply, a 401
    // renewed only when its text is exactly "unauthorized" or "Not
    // authorized"). Each body ends at the first value that is absent:
    // tierLevelChange: "srcList" (a list of at least one path), "mediaType",
    // sent as {"uid", "user" (the session's), "src_list", "media_type"};
    // tierLevelChangeMod: "taskIDList" (present), {"vid", "task_id_list",
    // "media_type"}; tierLevelChangeCancel: "taskIDList", {"task_id_list"};
    // getTierRatio: "vid" (present), {"vid"}; getTierMapping: "fullPath",
    // {"full_path"}.
    nlohmann::json tierLevelChange(const nlohmann::json& input);
    nlohmann::json tierLevelChangeMod(const nlohmann::json& input);
    nlohmann::json tierLevelChangeCancel(const nlohmann::json& input);
    nlohmann::json getTierRatio(const nlohmann::json& input);
    nlohmann::json getTierMapping(const nlohmann::json& input);

    // Quickferry transfer tasks on the appliance ("uid" and "domain" of the
    // session in every body; the task settings pass through as given).
    // QuickferryTaskList (curl): "search", "page", "page_size", "sort",
    // "direct" when given. The others answer the transport's reply, whose
    // "data" is the appliance's body: QuickferryTaskAdd: "src_list" (a list
    // of paths), "dest_path", "mode", "direction", "policy", "schedule",
    // "max_speed", "switch"; QuickferryTaskModify: those and "task_id";
    // QuickferryTaskAddAndLaunch (the client's own session): the add's keys
    // but "schedule" and "switch"; QuickferryTaskLaunch and
    // QuickferryTaskCancel: "task_id"; QuickferryTaskDelete: "task_id" (the
    // empty text when absent); QuickferryTaskGetProgress: "task_id", a list of
    // task ids (sent as "task_id_list", [] when absent), whose reply's body
    // holds one entry per task with its "progress" {"info": "Done" once
    // finished, ...}; QuickferrySetLock: "lock" (a text, sent as a number).
    nlohmann::json QuickferryTaskList(const nlohmann::json& input);
    nlohmann::json QuickferryTaskAdd(const nlohmann::json& input);
    nlohmann::json QuickferryTaskModify(const nlohmann::json& input);
    nlohmann::json QuickferryTaskAddAndLaunch(const nlohmann::json& input);
    nlohmann::json QuickferryTaskLaunch(const nlohmann::json& input);
    nlohmann::json QuickferryTaskCancel(const nlohmann::json& input);
    nlohmann::json QuickferryTaskDelete(const nlohmann::json& input);
    nlohmann::json QuickferryTaskGetProgress(const nlohmann::json& input);
    nlohmann::json QuickferrySetLock(const nlohmann::json& input);

    // ---- The host's Quickferry task records ----
    //
    // The tasks that use the appliance's DAS volumes, kept in its registry
    // entry under "quickferry" -> "task" until the automatic give-back finds
    // them done. Records are told apart by "task_id". Each answers
    // {"result", "resultStr": the error table's text}: 1026 without "wwn"
    // (the add and remove also without "task"), 16384 for an unknown
    // appliance, else 0; only the task list of the entry is written.

    // "data": a copy of the stored list; no "data" when none is stored.
    nlohmann::json getQuickferryTaskInConfig(const nlohmann::json& input);
    // Appends "task" to the list (the first one makes it) unless a record of
    // its "task_id" is stored; "data" {}.
    nlohmann::json addQuickferryTaskToConfig(const nlohmann::json& input);
    // {"wwn", "data": the appliance's task entries, paging keys of the
    // volume list?}: records the first task whose source or destination
    // paths lie on DAS volumes of the appliance's volume list, with "id" and
    // "mountpoint" (those volumes' ids, each once, and mount points), "type"
    // "DAS" and "progress" {"info": "start"}; "data" {"wwn", "task": that
    // record}, else {}. 1026 without "wwn" or "data", 256 when the appliance
    // lists no volumes, the volume list's code when it fails.
    nlohmann::json addQuickferryDASTaskToConfig(const nlohmann::json& input);
    // Removes every record of "task"'s "task_id"; "data" {}.
    nlohmann::json removeQuickferryTaskFromConfig(const nlohmann::json& input);

    // ---- DAS units exported as appliance folders ----
    //
    // The appliance mounts a DAS unit itself and serves it as its folders
    // ("export"), and gives it back to the host. Curl wrappers: the
    // NasReply with the appliance's body as "data".

    // {"wwn", "id": the unit's id (not empty)}: the export of one unit.
    nlohmann::json DASVolumeToFolder(const nlohmann::json& input);
    // {"wwn", "id" (present)}: the give-back of one unit.
    nlohmann::json DASFolderToVolume(const nlohmann::json& input);
    // {"wwn", "id" (present, sent as a number)}: the appliance's mount
    // entries {"das_id", "mountpoint", "filesystem"} of exported units
    // (body "data"), stored as the "device_mountpoint" of the DAS volume
    // records' partitions, each entry with the "vol_name" of the host's
    // partition of that mount point where the records name one.
    nlohmann::json ListDASVolumeMountPoint(const nlohmann::json& input);
    // A copy of REPLY (a mount entry list reply) whose entries {"das_id",
    // "mountpoint"} take "vol_name" from the partition of RECORDS (DAS volume
    // records) of the same unit id whose "device_mountpoint" is that mount
    // point; a reply without the list comes back as it is.
    static nlohmann::json addVolumeNameToDASVolumeMountPoint(const nlohmann::json& reply,
                                                             const nlohmann::json& records);
    // {"wwn", and the keys of getDASList}: every unit of the DAS list that is
    // connected to the host, not mounted there, formatted and of a supported
    // file system is exported (one "stor_das_mount" request each, no renewal
    // of the session); the others are only logged. "data": the reply bodies
    // of the exports that succeeded; 1026 without "wwn", 16384 for an unknown
    // appliance, 256 when the DAS list brought no list, its code when it
    // failed otherwise, else 0 ("resultStr" "no error", else empty).
    nlohmann::json executeAllDASVolumeToFolder(const nlohmann::json& input);
    // The automatic give-back: for every appliance of the registry, the
    // recorded Quickferry tasks whose progress reads "Done" and whose units
    // no unfinished task of the appliance uses have their units given back
    // (DASFolderToVolume, id by id; the first refusal keeps the task) and
    // their records removed. {"result": 0, "resultStr": "no error", "data":
    // the tasks given back, each with "wwn" and its "progress"}. Reads the
    // progress on the URL session: call it off the main thread.
    nlohmann::json auto_unmount_dasvolumes_from_middleware();

    // ---- Mounts and unmounts of the appliances' shares ----
    //
    // The host's side goes through platform/volumes/volume_services.h (the
    // network mount, the disk unmount, the unmount-and-eject); the mount
    // table is read from the mount tool (fixed path "mount"); shares are
    // mounted below the fixed path "volumes" ("/Volumes"), which is never
    // stored as a share's mount point nor unmounted itself.

    // The clock of the unmount waits and of the pause between the two
    // discovery scans (the system clock unless a test sets one).
    void setClock(platform::Clock& clock);

    // Unmounts the volume at MOUNTPATH (URL-encoded, as the callers pass it)
    // through the disk unmount and waits for its answer: up to 50 passes of
    // 1 s and 200 ms. 0 when it was unmounted, when no volume is mounted
    // there (nothing is asked, nothing is waited for) and when no answer
    // came; 200707 when it was refused. The answer is kept in state shared
    // with the callback, so one that comes after the wait writes into
    // nothing that was freed. With BACKGROUND the unmount is asked without
    // an answer and, after 1 s, 0 is returned without the wait (no answer
    // could end it).
    int unmountVolume(const std::string& mountPath, bool background);

    // The output lines of the mount tool (the last may be empty), or nothing
    // when it printed nothing.
    static std::optional<std::vector<std::string>> getMountInfoByMountCmd();
    // The mount path of one mount tool line: the words after the first "on"
    // up to the first word that begins with "("; "" without them.
    static std::string getMountPath(const std::string& line);

    // The stored mount list of {"wwn"} brought in line with what the
    // appliance offers (its permitted folders, Thunderbolt and USB devices):
    // renamed records move to the end, records no longer offered are dropped
    // (unmounted first when mounted), new ones are appended. A kind whose
    // list request failed keeps its stored records as they are. Nothing is
    // written when nothing changed.
    void mergeVolumeList(const nlohmann::json& input);
    // "mount_point" and "mount_status" of every record of {"wwn"} from the
    // mount table: a record is mounted where a line of the table shows the
    // share "user@portal/name " of one of the appliance's portals.
    void updateMountPoint(const nlohmann::json& input);
    // {wwn}: the merged and refreshed list; no reply (null) without "wwn" or
    // entry. With the project setting "event_startup" 0 the reply's records
    // carry "auto_mount" 0 (the stored list keeps its values).
    nlohmann::json getMountVolume(const nlohmann::json& input);
    // {wwn, volume_list}: stores the elements' "auto_mount", "vol_name",
    // "folder_name", "mount_point", "url", "pin" and "newest" into the records
    // of the same "type" and integer "id"; null without "wwn", list or records.
    nlohmann::json setMountVolume(const nlohmann::json& input);
    // {wwn}: "mount_status" of every record checked against the mount table.
    nlohmann::json getNASMountStatus(const nlohmann::json& input);
    // {wwn}: the NAS folders the logged-in user may mount.
    nlohmann::json getNASFolderMountList(const nlohmann::json& input);
    // The records of ({wwn, id, type}) take those of "url", "mount_point",
    // "mount_status", "auto_mount", "folder_name" and "vol_name" that VALUES
    // holds; 1030 when the entry has no records, else 0.
    int updateSingleMountListVolume(const nlohmann::json& input, const nlohmann::json& values);
    // Removes the records of {wwn, id, type}; 1030 when the entry has none, else 0.
    int removeSingleMountListVolume(const nlohmann::json& input);
    // LIST without the records of {id, type}; stores nothing.
    static nlohmann::json removeMountListVolume(const nlohmann::json& input, const nlohmann::json& list);
    // FRESH (a DAS list) with the partition data of the stored DAS volume
    // records STORED carried over: per volume of the same integer "id", a
    // partition of the same "bsd_name" whose "mount_point" is empty takes the
    // stored partition (keeping its own "mounted_by_host" and
    // "device_mountpoint"), and one without "device_mountpoint" takes the
    // stored one ("" when none). A copy of FRESH when either list is empty.
    static nlohmann::json mergeDeviceVolMountPoint(const nlohmann::json& stored, const nlohmann::json& fresh);

    // {wwn, id, type, folder_name?, from_daemon?}: mounts the share over SMB
    // below "/Volumes" on the best portal and records the outcome.
    nlohmann::json mountNASVolume(const nlohmann::json& input);
    // Mounts REQUEST ({"url", "mount_point", ...}) with ENTRY's credentials:
    // {"mount_result", "mount_resultStr", "mount_point"?, "data"?}.
    nlohmann::json mountFolder(const nlohmann::json& request, const nlohmann::json& entry);
    // {"mount_status": "1" and "mount_point" while the mount table shows the
    // share of URL ("smb://host/share") mounted, else "0"}.
    static nlohmann::json checkMountStatus(const std::string& url);
    // Creates each missing directory of PATH, one level at a time.
    static void createAllDirectories(const std::string& path);
    // Mounts every share marked "auto_mount" 1 of every appliance that is not hidden.
    void auto_mount_volumes();

    // Unmounts and ejects the volume at MOUNTPATH through the desktop: true
    // only when it was refused with an error (logged); false on success,
    // for a refusal without an error and when nothing is at MOUNTPATH.
    bool unmountAndEjectVolume(const std::string& mountPath);
    // {wwn, id, type}: unmounts and ejects the share at the path where the
    // mount table shows it (nothing for a share not mounted), then switches
    // its automatic mount off. 0, 200707 when it stays mounted, 1026 for a
    // missing "wwn", "id" or "type", 16384 for an unknown appliance; "data"
    // the share's record as stored afterwards ({} when there is none).
    nlohmann::json unmountNASVolume(const nlohmann::json& input);
    // {wwn, id, type}: the share's "auto_mount" becomes 0 and every record's
    // mount point and state are refreshed from the mount table, when the
    // entry has a session, portals and records and the table has lines.
    void updateMountPointAndDisableAutoMount(const nlohmann::json& input);

    // The mount point of a volume that went away (the desktop's unmount
    // notice): every record mounted there, of the first appliance that
    // answers the probe of its share's host, is no longer mounted nor
    // mounted automatically. Appliances that do not answer keep their records.
    void updateUnmountSetting(const std::string& devicePath);


    // ---- The host's DAS partitions ----
    //
    // The disk tool (fixed path "diskutil") describes the partitions of the
    // appliances' DAS volumes; each run has an argument list and a time limit.

    // The disk tool's output for VERB ("info", "list") and ARGUMENT; "" when
    // it could not run.
    std::string sendDiskUtilCommand(const std::string& argument, const std::string& verb);
    // The partition BSDNAME as the disk tool's "info" tells it:
    // {"filesystem", "vol_name", "mount_point", "partition_id",
    // "vol_total_space": texts, "" when not told; "mounted_by_host": 1 when
    // the mount table shows the disk or a slice of it, else 0}.
    nlohmann::json getDASVolumeSystemInfo(const std::string& bsdName);
    // The values of one line of the disk tool's "info": the label removed,
    // the words joined by one blank (the total space's with none).
    // File systems read "exFAT", "HFS+", "Case-sensitive HFS+", "APFS",
    // "NTFS" or "FAT32" where the line names one of them.
    static std::string getVolumeFileSystemInfo(const std::string& line);
    static std::string getVolumeNameInfo(const std::string& line);
    static std::string getUUIDInfo(const std::string& line);
    static std::string getVolumeTotalSpace(const std::string& line);
    // Whether a mount tool line of MOUNTLINES shows "/dev/BSDNAME" or one of
    // its slices mounted.
    static bool checkBSDNameIsMount(const std::string& bsdName,
                                    const std::optional<std::vector<std::string>>& mountLines);
    // False only for the "EFI" partition of file system "MS-DOS FAT32".
    static bool isSupportedDASPartition(const nlohmann::json& partition);
    // A copy of ENTRY (a DAS list entry) whose partitions carry
    // "partition_seq", their number in the partition map that the disk
    // tool's "list" of the entry's "bsd_name" prints ("0" when not listed).
    nlohmann::json getDASVolumeIndex(const nlohmann::json& entry);
    // Unmounts PARTITION ({"bsd_name", "mount_point"}) with the disk tool's
    // "unmountDisk", only where the mount table shows "/dev/BSD_NAME"
    // mounted at "mount_point" (never "/", the share root or a folder above
    // it): the tool's answer, "unmount PATH successful." when it answered
    // nothing and the table no longer shows it, else "".
    std::string sendDiskUtilUnmountCommand(const nlohmann::json& partition);

    // ---- The host's DAS units ----
    //
    // The maker's storage units that the host sees below its SAS/Thunderbolt
    // host driver ("CorvaneSASTB"), from the device tree of the process's
    // device registry, walked afresh on every call. A unit is
    // {"sn": its "INQUIRY Unit Serial Number", "bsd_name"?: its whole disk,
    // "PartitionObjects": [{"bsd_name"}] each partition below that disk once,
    // "partition_count": their number, "isSupported_filesystem": 1,
    // "target_device_sn"?: the serial of the SCSI target that carries it}.

    // The units of the SCSI targets, then those of their logical units (a
    // unit seen as both is listed twice, its target's entry first).
    nlohmann::json getHostVeltrixProDASList();
    nlohmann::json getHostVeltrixProDASListLUN0();
    nlohmann::json getHostVeltrixProDASListLUN();
    // 0 when ENTRY hangs below the host driver (within three parents), else 1.
    static int checkIsVeltrixProDevice(const platform::devices::RegistryEntry& entry);
    // ENTRY described as a unit, without "sn".
    static nlohmann::json getHostVeltrixProDASInfo(const platform::devices::RegistryEntry& entry);

    // {wwn, id? (-1: all), search?, page?, page_size?, sort?, direct?}: the
    // appliance's DAS list (service "stor_das_list", curl) with each unit
    // joined to what the host sees of it: "connected_to_host",
    // "mounted_by_host", "partition_count", "isSupported_filesystem",
    // "bsd_name" and its usable "PartitionObjects" (each with the disk tool's
    // description, its mount point as the mount table shows it,
    // "partition_seq" and the appliance's "device_mountpoint"). "data" is
    // the reply body with its "data" the joined list, also stored as the
    // appliance's DAS volume records (all units, or the one of "id").
    nlohmann::json getDASList(const nlohmann::json& input);
    // {wwn, id}: unmounts every partition of DAS unit ID that the host has
    // mounted (only at the mount the table shows): 0, 200707 when one stayed
    // mounted, 1026, 16384 or the DAS list's code; "data" [{"mount_point",
    // "unmount_status": 1 or 0}].
    nlohmann::json unmountDASVolume(const nlohmann::json& input);

    // ---- The DAS volume records ("das_volume" of a registry entry) ----
    //
    // One record per DAS unit {"id", "alias", "bsd_name"?, "PartitionObjects"},
    // the partitions with their host mount points and, as "device_mountpoint",
    // the appliance's.

    // Stores the DAS list of DASDATA's "data" as ENTRY's records, in its
    // order (records of units no longer listed dropped): the records stored,
    // or a copy of the list when nothing changed or the list is empty.
    nlohmann::json updateDASListToConfigFile(const nlohmann::json& entry, const nlohmann::json& dasData);
    // The same for some units (DASDATA's "data" is DAS list entries or the
    // appliance's mount entries {"das_id", "mountpoint", "filesystem"}): the
    // other stored records are kept after them. The stored records when
    // nothing changed.
    nlohmann::json updateDASInfoToConfigFile(const nlohmann::json& entry, const nlohmann::json& dasData);
    // STORED with ENTRY's "id" (then "das_id"), "PartitionObjects", "alias" and "bsd_name".
    static nlohmann::json updateNewDASDict(const nlohmann::json& entry, const nlohmann::json& stored);
    // A new record of ENTRY: "id" ("das_id" when it has one), "PartitionObjects" ([]), "alias" ("").
    static nlohmann::json addNewDASDict(const nlohmann::json& entry);
    // Whether MERGED's partitions differ from STORED's, order aside.
    static bool checkDASVolumeInfo(const nlohmann::json& stored, const nlohmann::json& merged);
    // The stored partitions of the record DASID of ENTRY that carry
    // "mounted_by_host", each with "mounted_by_host" 0.
    static nlohmann::json getPartitionObjectsInConfigFile(const nlohmann::json& entry, const nlohmann::json& dasId);
    // STORED with the appliance's mount points of MOUNTS (its mount entries,
    // the partition number after the last "_p" of "mountpoint") as
    // "device_mountpoint" of the partitions of the same unit and number.
    static nlohmann::json mergeDASVolMountPoint(const nlohmann::json& mounts, const nlohmann::json& stored);
    // STORED partitions, each with "partition_seq" taking the "mount_point"
    // of the first of APPLIANCE whose "bsd_name" is that number.
    static nlohmann::json mergePartitionObject(const nlohmann::json& stored, const nlohmann::json& appliance);

    // ---- The host service report ----
    //
    // The report folder GroupPath() + "utility/system_report" holds, after a
    // collection: "system.log" (the host's journal, fixed path "journalctl"),
    // "ioreg.txt" (the device registry listing, fixed path "ioreg" with
    // "-l"), "smart-hba-N.txt" (the maker's utility's SMART output of adapter
    // N = 1, 2, ...) and "profiler.spx" (fixed path "system_profiler" with
    // "-xml"). Each tool runs from an argument list with its standard input
    // an empty pipe and a time limit of 10 minutes (on the client's clock);
    // one that is missing, fails to start, is ended or prints nothing (or
    // bytes that do not decode: ASCII for the registry and the utility, UTF-8
    // for the profile) leaves its file out, and the report goes on. Files are
    // owner-only and written aside and moved into place. Everything blocks
    // for as long as the tools run; call it off the main thread.

    // Collects the report, then zips the group's "utility" folder into
    // ARCHIVEPATH (zipUtilityFolder, with the log archives' password):
    // {"retStr": its output}. A file at ARCHIVEPATH is removed first, a
    // folder never (the zip then fails). {"retStr": ""} without zipping for
    // an empty path or a client without a group folder.
    nlohmann::json archiveServiceReport(const std::string& archivePath);
    // Fills the report folder: system log, device registry, SMART data, system profile.
    void saveSystemReport();
    // The report folder, emptied of the files of an earlier report (a folder
    // inside it stays) or made anew (without parent folders); "" when it
    // cannot be made or the client has no group folder.
    std::string getSystemReportPath();
    void copySystemLog(const std::string& reportPath);
    void getIoregData(const std::string& reportPath);
    // The utility's adapter count ("-T hba -P 1 -S -C spath"), then for each
    // adapter N its SMART output ("-T hba -P N -S -C '' smart -v").
    void getVeltrixSMARTData(const std::string& reportPath);
    void getSystemProfiler(const std::string& reportPath);
    // The number between the first "Totally " and the first " HBA(s)" of
    // OUTPUT (read as a signed decimal; 0 when they are missing, in the other
    // order or hold no leading digits).
    static long long getVeltrixCount(const std::string& output);
    // The maker's utility of the edition the group path names (TESSALY, else
    // OSTREL, else CORVANE; in any case), below the applications folder.
    std::string getCliPath();

    // Shows the folder PATH in the desktop's file manager (a file or a
    // relative path opens nothing).
    void showinFinder(const std::string& path);
    // Opens {"url"} in the default browser when it is an http or https
    // address (platform::openURL; the address is the opener's one argument).
    void openBrowser(const nlohmann::json& input);
    // Opens "https://<ip>" of the appliance of {"wwn"}; nothing for an
    // unknown appliance or one without "ip".
    void openArdeno(const nlohmann::json& input);

    // The UDP discovery probe: a new socket on port 3058 (replacing the one
    // of the previous probe, which is released first) joins 225.0.0.1 and
    // sends "SCOUT&FIND" to 225.0.0.1 port 3059. Answers arrive on the main
    // queue for as long as the socket lives. Failures to bind, join or
    // receive go to the system log and the datagram is still sent. Any
    // thread, one probe at a time.
    void scanByScoutry();
    // The probe socket's receive callback: an answer of at least two
    // "&"-separated fields becomes scoutryRet(); everything is logged to the
    // system log, an answer that is no UTF-8 with its sender's host and port.
    void udpSocket(platform::UdpSocket& socket, const std::string& data, const platform::UdpAddress& from,
                   void* filterContext);
    // The latest accepted answer; "" from the start of each probe.
    std::string scoutryRet() const;

private:
    struct Impl;
    // The cloud client's session client: the cloud client's own registry
    // STORE, shared, and GROUPPATH; the library's log file is left alone.
    friend class Fernlink_Cloud;
    FERNLINK_LOCAL Fernlink_Curl(std::shared_ptr<SubsysSetting> store, const std::string& groupPath);

    FERNLINK_LOCAL nlohmann::json runLogin(const nlohmann::json& input, bool keepSession);
    FERNLINK_LOCAL nlohmann::json runGetNASUserData(const nlohmann::json& input);
    FERNLINK_LOCAL nlohmann::json runNasUserRedirect(const nlohmann::json& input);

    FERNLINK_LOCAL nlohmann::json refreshedEntry(const nlohmann::json& entry, const nlohmann::json& found);
    FERNLINK_LOCAL nlohmann::json visibleEntries(const std::string& leaveOut = {});
    FERNLINK_LOCAL nlohmann::json forgetDevice(const nlohmann::json& input, const char* method, bool remove);

    std::unique_ptr<Impl> d_;
};
