// SMB mounts of an appliance's shares and the automatic mount.
//
// Choices of this system:
// - A share counts as mounted already when the mount table shows it (its
//   "portal/share" source), not when a directory of its stored mount point
//   exists; checkMountStatus compares the table's sources, and the mount
//   point stored after a mount is the path the mount reported or the table
//   shows, never the share root ("/Volumes") itself.
// - The share name goes into the mount URL percent-encoded, so names with
//   blanks or "#" mount; the stored "url" keeps the plain text.
// - The network mount always gives the share a directory of its own below the
//   mount directory and reports it, so no "MountAtMountDir" option is sent.
#include "appliance/access/appliance_errors.h"
#include "appliance/access/nas_reply.h"
#include "appliance/volumes/mount_record.h"
#include "fernlink/fernlink_curl.h"
#include "fernlink/ilog.h"
#include "fernlink/url_encoding.h"
#include "platform/volumes/volume_services.h"

#include <sys/stat.h>

using nlohmann::json;
using namespace fernlink;

namespace {

constexpr std::int64_t kMountedAlready = 17;
constexpr std::int64_t kUnusableUrl = 1025;
constexpr std::int64_t kAuthenticationRefused = 80;

json emptyRecord() {
    return {{"vol_name", ""}, {"folder_name", ""}, {"auto_mount", 0}, {"mount_status", 0}, {"type", ""}, {"id", ""}};
}

// "host/share" of an SMB URL text ("smb://host/share"), as the mount table's
// sources name it after their "user@".
std::string hostAndShare(const std::string& url) {
    constexpr std::string_view kScheme = "smb://";
    return url.rfind(kScheme, 0) == 0 ? url.substr(kScheme.size()) : url;
}

// The mount table's path of the share "host/share", if it is mounted.
std::optional<std::string> mountedAt(const std::string& share, const std::vector<MountedVolume>& table) {
    const std::string wanted = Fernlink_Curl::UnicodeDataNormalize(share, 2);
    for (const MountedVolume& volume : table) {
        const std::string source = volume.share();
        const std::size_t at = source.rfind('@', source.find('/'));  // a user name may hold "@"
        const std::string hostShare = at == std::string::npos ? source : source.substr(at + 1);
        if (Fernlink_Curl::UnicodeDataNormalize(hostShare, 2) == wanted && isShareMountPoint(volume.path))
            return volume.path;
    }
    return std::nullopt;
}

}  // namespace

json Fernlink_Curl::checkMountStatus(const std::string& url) {
    if (const auto path = mountedAt(hostAndShare(url), currentMountTable()))
        return {{"mount_status", "1"}, {"mount_point", *path}};
    return {{"mount_status", "0"}};
}

void Fernlink_Curl::createAllDirectories(const std::string& path) {
    logLine("========== createAllDirectories start ==========");
    logLine("path = %@", json(path));
    std::string prefix;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (!part.empty()) {
            prefix += "/" + part;
            struct stat st {};
            if (::stat(prefix.c_str(), &st) != 0) ::mkdir(prefix.c_str(), 0755);  // failures ignored
        }
        start = end + 1;
    }
    logLine("========== createAllDirectories end ==========");
}

json Fernlink_Curl::mountFolder(const json& request, const json& entry) {
    logLine("========== mountFolder start ==========");
    logLine("mountDict = %@", request);
    logLine("subsysDict = %@", entry);
    json reply;
    const std::string url = textOf(request, "url");
    if (const json status = checkMountStatus(url); textOf(status, "mount_status") == "1") {
        reply = {{"mount_result", kMountedAlready}, {"mount_resultStr", "no error"}, {"data", status}};
    } else {
        std::string user = textOf(entry, "nas_user");
        if (textOf(entry, "nas_domain") == "AD" && user.find('\\') == std::string::npos) user = "\\" + user;
        // The share part goes percent-encoded into the mount's URL.
        const std::string hostShare = hostAndShare(url);
        const std::size_t slash = hostShare.find('/');
        const std::string host = slash == std::string::npos ? "" : hostShare.substr(0, slash);
        const std::string shareName = slash == std::string::npos ? "" : UnicodeDataNormalize(hostShare.substr(slash + 1), 2);
        if (url.rfind("smb://", 0) != 0 || host.empty() || shareName.empty() ||
            shareName.find('/') != std::string::npos) {
            reply = {{"mount_result", kUnusableUrl}, {"mount_resultStr", errorDesc(kUnusableUrl)}};
        } else {
            platform::NetMountRequest mount;
            mount.url = "smb://" + host + "/" + URLEncodedString(shareName);
            mount.mountDirectory = textOf(request, "mount_point");
            createAllDirectories(mount.mountDirectory);
            iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "mount url %@ mount point sandbox- %@ ", mount.url, mount.mountDirectory);
            iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, " Mount %@ to %@ with %@:%@", mount.url, mount.mountDirectory, user,
                      std::string());
            mount.user = user;
            mount.password = textOf(entry, "nas_password");
            const platform::NetMountResult result = platform::volumeServices()->mountURLSync(mount);
            if (result.status == 0) {
                reply = {{"mount_result", 0}, {"mount_resultStr", "no error"}};
                if (!result.mountPaths.empty()) reply["mount_point"] = result.mountPaths.front();
            } else {
                const std::string description = platform::osStatusDescription(result.status);
                iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "some kind of error in FSMountServerVolumeSync - %d", result.status);
                logLine("error = %@", json(description));
                reply = {{"mount_result", result.status}, {"mount_resultStr", description}};
            }
        }
    }
    logLine("retDict = %@", reply);
    logEndLine("mountFolder");
    return reply;
}

json Fernlink_Curl::mountNASVolume(const json& input) {
    logLine("========== mountNASVolume start, inputDict = %@ ==========", input);
    std::int64_t code = kNoError;
    std::string text;  // a text of the mount's own, when it gave one
    json record = emptyRecord();
    json reply;
    bool replied = false;
    auto finish = [&](std::int64_t c) {
        code = c;
        replied = true;
    };

    const std::string wwn = textOf(input, "wwn");
    std::optional<json> entry;
    if (wwn.empty()) finish(kInvalidParameter);
    if (!replied && !((entry = getSubsysInfoFromWWN(wwn)) && entry->contains("wwn"))) finish(kDeviceNotFound);

    std::string ip;
    if (!replied) {
        const json portal = getIPList(entry->value("portals", json::array()), true, true, "");
        if (portal.contains("link_status") && portal.contains("ip") && textOf(portal, "link_status") == "down")
            finish(kSendFailed);
        ip = textOf(portal, "ip");
    }
    const std::string type = textOf(input, "type");
    if (!replied && (ip.empty() || !hasValue(*entry, "nas_user") || !hasValue(*entry, "nas_password") ||
                     !input.contains("id") || type.empty() || !entry->contains("mount_volume")))
        finish(kInvalidParameter);

    // What the appliance offers of this kind now.
    json offers;
    if (!replied) {
        json listReply;
        if (isFolderKind(type)) {
            listReply = getNASFolderMountList(input);
            offers = listReply.value("data", json::array());
        } else if (type.find("Thunderbolt") != std::string::npos) {
            offers = bodyList(listReply = getExternalVolume(input));
        } else if (type.find("USB") != std::string::npos) {
            offers = bodyList(listReply = getUsbVolume(input));
        } else {
            finish(kInvalidParameter);
        }
        if (!replied && resultOf(listReply) != kNoError) finish(resultOf(listReply));
    }

    std::string folderName, volName;
    if (!replied) {
        const json* offer = nullptr;
        if (!offers.is_array()) offers = json::array();
        for (const json& o : offers)
            if (o.is_object() && o.contains("id") && sameId(o["id"], input["id"]))
                if (offer == nullptr || type == "CloudFolder") offer = &o;  // a cloud folder: the last one
        if (offer == nullptr) {
            removeSingleMountListVolume(input);
            finish(kNotFound);
        } else if (isFolderKind(type)) {
            folderName = textOf(*offer, "foldername");
        } else {
            volName = textOf(*offer, "alias");
        }
    }

    std::string url;
    if (!replied) {
        record = {{"vol_name", volName}, {"folder_name", folderName}, {"auto_mount", 0},
                  {"mount_status", 0},   {"type", type},              {"id", input["id"]}};
        for (const json& stored : (*entry)["mount_volume"]) {
            if (!isRecord(stored, input["id"], type)) continue;
            if (stored.contains("auto_mount")) record["auto_mount"] = stored["auto_mount"];
            record["mount_point"] = stored.value("mount_point", json(""));
            // The daemon's mount of a folder the appliance has renamed meanwhile: no mount, no more automatic mounts.
            if (stored.contains("auto_mount") && input.contains("from_daemon") &&
                textOf(input, "folder_name") != folderName) {
                updateSingleMountListVolume(input, {{"auto_mount", 0}});
                reply = json::object();
                logLine("retDict = %@", reply);
                logEndLine("mountNASVolume");
                return reply;
            }
            break;
        }
        const std::string share = type == "CloudFolder" ? "HBCLD_" + folderName : isFolderKind(type) ? folderName : volName;
        url = "smb://" + ip + "/" + share;

        json mountReply;
        const std::vector<MountedVolume> table = currentMountTable();
        if (const auto path = mountedAt(ip + "/" + share, table)) {
            mountReply = {{"mount_result", kMountedAlready}, {"data", {{"mount_status", "1"}, {"mount_point", *path}}}};
        } else {
            const std::optional<json> again = getSubsysInfoFromWWN(wwn);
            if (!again || !again->contains("nas_user"))
                mountReply = {{"mount_result", kDeviceNotFound}};
            else if (textOf(*again, "nas_user") != textOf(*entry, "nas_user"))
                mountReply = {{"mount_result", kInvalidUserOrPassword}};
            else {
                json request = record;
                request["url"] = url;
                request["mount_point"] = volumesRoot();
                mountReply = mountFolder(request, *entry);
            }
        }

        record["url"] = url;
        if (!mountReply.contains("mount_result")) {
            code = kNoError;
        } else {
            const std::int64_t result = integerValue(mountReply["mount_result"]);
            if (result == kNoError) {
                record["mount_status"] = 1;
                record["auto_mount"] = 1;
                std::string path = textOf(mountReply, "mount_point");
                if (!isShareMountPoint(path)) path = mountedAt(ip + "/" + share, currentMountTable()).value_or("");
                record["mount_point"] = path;
                code = kNoError;
            } else if (result == kMountedAlready) {
                record["mount_status"] = 1;
                const std::string path = textOf(mountReply.value("data", json::object()), "mount_point");
                if (isShareMountPoint(path)) record["mount_point"] = path;
                code = kFileExists;
            } else if (result == kAuthenticationRefused) {
                record["mount_status"] = 0;
                code = kUserNotAuthorized;
            } else {
                record["mount_status"] = 0;
                code = result;
                text = textOf(mountReply, "mount_resultStr");
            }
            if (!isShareMountPoint(textOf(record, "mount_point"))) record["mount_point"] = "";
            updateSingleMountListVolume(input, {{"url", record["url"]},
                                                {"mount_point", record["mount_point"]},
                                                {"mount_status", record["mount_status"]},
                                                {"auto_mount", record["auto_mount"]},
                                                {"folder_name", record["folder_name"]},
                                                {"vol_name", record["vol_name"]}});
            for (const auto& [key, value] : mountReply.items()) record[key] = value;
        }
    }
    reply = nasReply(code, text.empty() ? errorDesc(code) : text, record);
    logLine("retDict = %@", reply);
    logEndLine("mountNASVolume");
    return reply;
}

void Fernlink_Curl::auto_mount_volumes() {
    logLine("========== auto_mount_volumes start ==========");
    for (const json& entry : subsysSetting().getAllSubsysData()) {
        if (!entry.is_object() || textOf(entry, "show_device") == "no") continue;
        const json records = entry.value("mount_volume", json::array());
        for (const json& record : records.is_array() ? records : json::array()) {
            if (!record.is_object() || !record.contains("auto_mount") || integerValue(record["auto_mount"]) != 1)
                continue;
            json input = {{"wwn", entry.value("wwn", json(""))},
                          {"id", record.value("id", json(""))},
                          {"type", record.value("type", json(""))},
                          {"folder_name", record.value("folder_name", json(""))}};
            if (record.contains("from_daemon")) input["from_daemon"] = true;
            mountNASVolume(input);
        }
    }
    logLine("========== auto_mount_volumes end ==========");
}
