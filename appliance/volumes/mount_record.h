// What the mount and unmount code shares: the kinds of MountRecord, the
// records' names and keys, and the host's mount table as lines of the mount
// tool.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Fernlink_Curl;

namespace fernlink {

// "NASFolder", "TierFolder" and "CloudFolder": records named by "folder_name".
bool isFolderKind(const std::string& type);
// The record's share name: "folder_name" for the folder kinds, else "vol_name".
std::string recordName(const nlohmann::json& record);
// Whether RECORD is the one of ID (compared as an integer) and TYPE (exact).
bool isRecord(const nlohmann::json& record, const nlohmann::json& id, const std::string& type);

// One volume of the mount table: "SOURCE on PATH (TYPE, ...)".
struct MountedVolume {
    std::string source;  // "//jo@10.0.0.5/Media", without the leading "//" in share()
    std::string path;
    // SOURCE without a leading "//": "jo@10.0.0.5/Media".
    std::string share() const;
};

// The volumes of the mount tool's lines, read by field in either line form
// of platform::readMountLine (lines of neither form left out).
std::vector<MountedVolume> mountedVolumes(const std::vector<std::string>& lines);
// The mount table now; empty when the tool printed nothing.
std::vector<MountedVolume> currentMountTable();

// The root below which shares are mounted (the fixed path "volumes"),
// without a trailing "/".
std::string volumesRoot();
// Whether PATH is usable as a share's mount point: not empty, not "/", not
// the root itself nor a folder above it.
bool isShareMountPoint(const std::string& path);

// Where RECORD's share is mounted by the mount table: its "mount_point" when
// that path's last component is the share's name, else "mount_point/name";
// the first of them that TABLE lists, else "mount_point" itself when TABLE
// shows this share (by its source's name) there, as at "NAME-1"; never the
// root itself. Nothing when the table shows none of them (the share is not
// mounted there).
std::optional<std::string> shareUnmountPath(const nlohmann::json& record, const std::vector<MountedVolume>& table);

// The shares of RECORD as "portal/name" for each of ENTRY's portals
// (CloudFolder names carry "HBCLD_").
std::vector<std::string> shareSources(const nlohmann::json& entry, const nlohmann::json& record);
// Whether VOLUME is the share HOSTSHARE ("portal/name") mounted for USER:
// the user compared without its domain ("DOM\jo", "\jo" and the mount
// tool's "DOM;jo" are all "jo"), texts in decomposed form.
bool showsShare(const MountedVolume& volume, const std::string& user, const std::string& hostShare);

// The list one level below a reply's "data" (the appliance's own body's
// "data"); an empty list when there is none.
nlohmann::json bodyList(const nlohmann::json& reply);

// TEXT split at every SEPARATOR ("/a/b" at "/" gives "", "a", "b").
std::vector<std::string> splitAt(const std::string& text, char separator);

// The debug lines "========== METHOD start ==========" and "inputDict = %@",
// and "========== METHOD end ==========", of the mount list's methods.
void logStartAndInput(std::string_view method, const nlohmann::json& input);
void logEndLine(std::string_view method);
// One debug line of the mount code.
void logLine(const char* format);
void logLine(const char* format, const nlohmann::json& value);

// Unmounts every mounted share of {"wwn"} through the disk unmount, after a
// merge and a refresh of its list: {"result": 0, or 200707 when one stayed
// mounted, "resultStr", "data": the records handled, each with
// "mount_status" 0, "mount_result" and "mount_resultStr"}. The stored list is
// left for the next refresh.
nlohmann::json unmountAllShares(Fernlink_Curl& client, const nlohmann::json& input);

}  // namespace fernlink
