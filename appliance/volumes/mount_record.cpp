/*
 * Relates the host's mount table to the appliance's stored records, to tell which share is mounted
 * where. Mount lines become pairs of source and path; a record yields a name, by which
 * shareUnmountPath picks a path the table really shows. shareSources and showsShare go by the
 * source instead, from an expected host and share to a table row. Further helpers read reply
 * bodies, split text and write log lines. No state is kept between calls: a table is a snapshot
 * that the caller passes in.
 */
#include "appliance/volumes/mount_record.h"

#include "appliance/access/nas_reply.h"
#include "fernlink/fernlink_curl.h"
#include "fernlink/ilog.h"
#include "platform/fixed_paths.h"
#include "platform/volumes/mount_line.h"
#include "platform/volumes/smb_url.h"

namespace fernlink {

using nlohmann::json;

bool isFolderKind(const std::string& type) {
    return type == "NASFolder" || type == "TierFolder" || type == "CloudFolder";
}

std::string recordName(const json& record) {
    return textOf(record, isFolderKind(textOf(record, "type")) ? "folder_name" : "vol_name");
}

bool isRecord(const json& record, const json& id, const std::string& type) {
    return record.is_object() && record.contains("id") && record.contains("type") &&
           sameId(record["id"], id) && textOf(record, "type") == type;
}

// "//user@nas/Media" becomes "user@nas/Media"; a device such as "/dev/disk4s1" stays as it is.
std::string MountedVolume::share() const { return source.rfind("//", 0) == 0 ? source.substr(2) : source; }

std::vector<MountedVolume> mountedVolumes(const std::vector<std::string>& lines) {
    // By field, not by getMountPath's words: a share named "Media (old)" or
    // "Songs on tape" is seen at its whole path.
    std::vector<MountedVolume> volumes;
    // A line that readMountLine cannot read is skipped, so the result may be shorter than LINES.
    for (const std::string& line : lines)
        if (std::optional<platform::MountLine> fields = platform::readMountLine(line))
            volumes.push_back({std::move(fields->source), std::move(fields->path)});
    return volumes;
}

std::vector<MountedVolume> currentMountTable() {
    const auto lines = Fernlink_Curl::getMountInfoByMountCmd();
    // A failed read looks the same as an empty table. A caller that must tell them apart has to
    // ask getMountInfoByMountCmd itself.
    return lines ? mountedVolumes(*lines) : std::vector<MountedVolume>{};
}

std::string volumesRoot() {
    std::string root = platform::fixedPath("volumes");
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

bool isShareMountPoint(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    // Trailing slashes are gone from both sides, so plain comparison will do. With the root
    // "/a/Volumes", "/a" is refused because "/a/" begins the root; the added slash keeps "/a/Vol"
    // from being taken for such a parent.
    const std::string root = volumesRoot();
    // Never "/", the root itself, nor a folder that holds the root.
    return !trimmed.empty() && trimmed != "/" && trimmed != root && root.rfind(trimmed + "/", 0) != 0;
}

std::optional<std::string> shareUnmountPath(const json& record, const std::vector<MountedVolume>& table) {
    const std::string mountPoint = textOf(record, "mount_point");
    const std::string name = recordName(record);
    if (mountPoint.empty() || name.empty()) return std::nullopt;
    // A cloud folder's share is mounted under its "HBCLD_" name.
    std::vector<std::string> names = {name};
    if (textOf(record, "type") == "CloudFolder") names.push_back("HBCLD_" + name);
    std::vector<std::string> candidates;
    for (const std::string& n : names)
        if (platform::lastPathComponent(mountPoint) == n) candidates.push_back(mountPoint);
    // A record may name the share's own folder or its parent, so both are tried, the folder first.
    // For "Media", "/Volumes" gives "/Volumes/Media". A candidate counts only if the table shows
    // that exact path.
    for (const std::string& n : names) candidates.push_back((mountPoint.back() == '/' ? mountPoint : mountPoint + "/") + n);
    for (const std::string& candidate : candidates) {
        if (!isShareMountPoint(candidate)) continue;
        for (const MountedVolume& volume : table)
            if (volume.path == candidate) return candidate;
    }
    // A mount point of another name ("NAME-1", when "NAME" was taken) that
    // the table shows with this share as its source.
    if (isShareMountPoint(mountPoint))
        for (const MountedVolume& volume : table)
            for (const std::string& n : names)
                if (volume.path == mountPoint &&
                    Fernlink_Curl::UnicodeDataNormalize(platform::lastPathComponent(volume.share()), 2) ==
                        Fernlink_Curl::UnicodeDataNormalize(n, 2))
                    return mountPoint;
    return std::nullopt;
}

// One "address/share" text per portal, the form showsShare takes as its hostShare.
std::vector<std::string> shareSources(const json& entry, const json& record) {
    const std::string type = textOf(record, "type");
    const std::string name = type == "CloudFolder" ? "HBCLD_" + textOf(record, "folder_name") : recordName(record);
    std::vector<std::string> sources;
    for (const json& portal : entry.value("portals", json::array()))
        sources.push_back(textOf(portal, "ip_addr") + "/" + name);
    return sources;
}

namespace {
std::string withoutDomain(const std::string& user) {
    const std::size_t cut = user.find_last_of("\\;");
    return cut == std::string::npos ? user : user.substr(cut + 1);
}
}  // namespace

bool showsShare(const MountedVolume& volume, const std::string& user, const std::string& hostShare) {
    const std::string source = volume.share();
    // The last "@" before the first "/" ends the user, so "u@corp@nas/a@b" splits into "u@corp"
    // and "nas/a@b". A source without one never matches.
    const std::size_t at = source.rfind('@', source.find('/'));
    if (at == std::string::npos) return false;
    return withoutDomain(source.substr(0, at)) == withoutDomain(user) &&
           Fernlink_Curl::UnicodeDataNormalize(source.substr(at + 1), 2) ==
               Fernlink_Curl::UnicodeDataNormalize(hostShare, 2);
}

namespace {
std::string functionName(std::string_view method) { return "-[Fernlink_Curl " + std::string(method) + ":]"; }
}  // namespace

json bodyList(const json& reply) {
    // The list sits in "data" inside "data"; any other shape gives an empty array, so callers can
    // loop without checks.
    if (!reply.is_object() || !reply.contains("data") || !reply["data"].is_object()) return json::array();
    const json list = reply["data"].value("data", json::array());
    return list.is_array() ? list : json::array();
}

// N separators give N + 1 parts, empty ones included: "a,,b" gives "a", "" and "b", and an empty
// text gives one empty part.
std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

void logLine(const char* format) { iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, format); }
void logLine(const char* format, const json& value) { iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, format, value); }

void logStartAndInput(std::string_view method, const json& input) {
    const std::string function = functionName(method);
    // A string_view need not end in a null character, so METHOD is copied into a string before
    // c_str().
    iLog_tell(0, __FILE__, __LINE__, function.c_str(), "========== %s start ==========", std::string(method).c_str());
    iLog_tell(0, __FILE__, __LINE__, function.c_str(), "inputDict = %@", input);
}

void logEndLine(std::string_view method) {
    iLog_tell(0, __FILE__, __LINE__, functionName(method).c_str(), "========== %s end ==========",
              std::string(method).c_str());
}

}  // namespace fernlink
