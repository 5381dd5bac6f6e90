// The host's side of an appliance's DAS volumes: the partitions as the disk
// tool describes them, their numbers in the disk's partition map, and their
// unmount.
#include "appliance/access/nas_reply.h"
#include "appliance/volumes/mount_record.h"
#include "fernlink/fernlink_curl.h"
#include "fernlink/ilog.h"
#include "platform/disks/disk_tool.h"
#include "platform/volumes/mount_line.h"

#include <regex>
#include <sstream>

using nlohmann::json;
using namespace fernlink;

namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// LINE without every LABEL, its words joined by SEPARATOR; "" without the label.
std::string labelValue(const std::string& line, const std::string& label, const char* separator) {
    if (line.find(label) == std::string::npos) return "";
    std::string rest = line;
    for (std::size_t at; (at = rest.find(label)) != std::string::npos;) rest.erase(at, label.size());
    std::string joined;
    for (const std::string& word : splitAt(rest, ' ')) {
        if (word.empty()) continue;
        if (!joined.empty()) joined += separator;
        joined += word;
    }
    return joined;
}

}  // namespace

std::string Fernlink_Curl::sendDiskUtilCommand(const std::string& argument, const std::string& verb) {
    return platform::runDiskTool({verb, argument});
}

std::string Fernlink_Curl::getVolumeNameInfo(const std::string& line) { return labelValue(line, "Volume Name:", " "); }
std::string Fernlink_Curl::getUUIDInfo(const std::string& line) { return labelValue(line, "Disk / Partition UUID:", " "); }
std::string Fernlink_Curl::getVolumeTotalSpace(const std::string& line) {
    return labelValue(line, "Volume Total Space:", "");
}

std::string Fernlink_Curl::getVolumeFileSystemInfo(const std::string& line) {
    const std::string label = "File System Personality:";
    const std::string value = labelValue(line, label, " ");
    const std::size_t at = line.find(label);
    const std::string after = at == std::string::npos ? "" : line.substr(at + label.size());
    if (after.find("ExFAT") != std::string::npos) return "exFAT";
    if (after.find("HFS+") != std::string::npos)
        return after.find("Case-sensitive") != std::string::npos ? "Case-sensitive HFS+" : "HFS+";
    for (const char* name : {"APFS", "NTFS", "FAT32"})
        if (after.find(name) != std::string::npos) return name;
    return value;
}

bool Fernlink_Curl::checkBSDNameIsMount(const std::string& bsdName,
                                        const std::optional<std::vector<std::string>>& mountLines) {
    if (bsdName.empty() || !mountLines) return false;
    for (const std::string& line : *mountLines)
        if (line.find("/dev/" + bsdName + " on") != std::string::npos ||
            line.find("/dev/" + bsdName + "s") != std::string::npos)
            return true;
    return false;
}

json Fernlink_Curl::getDASVolumeSystemInfo(const std::string& bsdName) {
    json info = {{"filesystem", ""}, {"vol_name", ""},       {"mounted_by_host", 0},
                 {"mount_point", ""}, {"partition_id", ""}, {"vol_total_space", ""}};
    if (!bsdName.empty()) {
        static const std::regex mountPoint(R"(^\s+Mount\sPoint:\s+(.*))", std::regex::icase);
        for (const std::string& line : linesOf(sendDiskUtilCommand(bsdName, "info"))) {
            if (line.empty()) continue;
            if (line.find("File System Personality:") != std::string::npos) info["filesystem"] = getVolumeFileSystemInfo(line);
            if (line.find("Volume Name:") != std::string::npos) info["vol_name"] = getVolumeNameInfo(line);
            if (line.find("FileVault:") != std::string::npos && line.find("Yes") != std::string::npos)
                info["filesystem"] = info["filesystem"].get<std::string>() + " Encrypted";
            if (line.find("Mount Point:") != std::string::npos) {
                std::smatch m;
                info["mount_point"] = std::regex_search(line, m, mountPoint) ? m[1].str() : "";
            }
            if (line.find("Disk / Partition UUID:") != std::string::npos) info["partition_id"] = getUUIDInfo(line);
            if (line.find("Volume Total Space:") != std::string::npos) info["vol_total_space"] = getVolumeTotalSpace(line);
        }
    }
    info["mounted_by_host"] = checkBSDNameIsMount(bsdName, getMountInfoByMountCmd()) ? 1 : 0;
    return info;
}

bool Fernlink_Curl::isSupportedDASPartition(const json& partition) {
    return !(partition.is_object() && partition.contains("filesystem") && partition.contains("vol_name") &&
             textOf(partition, "filesystem") == "MS-DOS FAT32" && textOf(partition, "vol_name") == "EFI");
}

json Fernlink_Curl::getDASVolumeIndex(const json& entry) {
    json result = entry.is_object() ? entry : json::object();
    if (!result.contains("bsd_name") || !result.contains("PartitionObjects")) return result;
    const std::vector<std::string> lines = linesOf(sendDiskUtilCommand(textOf(result, "bsd_name"), "list"));
    const json& partitions = result["PartitionObjects"];
    if (lines.empty() || !partitions.is_array() || partitions.empty()) return result;
    json numbered = json::array();
    for (json partition : partitions) {
        if (partition.is_object() && partition.contains("bsd_name") && partition.contains("filesystem")) {
            std::string key = textOf(partition, "bsd_name");
            // An APFS volume is numbered by its container's disk (disk5 for disk5s1).
            if (textOf(partition, "filesystem").find("APFS") != std::string::npos && key.rfind('s') != std::string::npos)
                key = key.substr(0, key.rfind('s'));
            bool found = false;
            for (const std::string& line : lines) {
                if (line.find(key) == std::string::npos) continue;
                std::string seq = line.substr(0, line.find(':'));
                seq.erase(std::remove(seq.begin(), seq.end(), ' '), seq.end());
                partition["partition_seq"] = seq;
                found = true;
                break;
            }
            if (!found && !partition.contains("partition_seq")) partition["partition_seq"] = "0";
        }
        numbered.push_back(std::move(partition));
    }
    result["PartitionObjects"] = std::move(numbered);
    return result;
}

std::string Fernlink_Curl::sendDiskUtilUnmountCommand(const json& partition) {
    const std::string mountPoint = textOf(partition, "mount_point");
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "sendDiskUtilUnmountCommand start, mountPath = %@", mountPoint);
    std::string result;
    const std::string bsdName = textOf(partition, "bsd_name");
    const auto lines = getMountInfoByMountCmd();
    // Only the partition's own mount, as the mount table shows it: never
    // "/", the share root or a folder above it.
    bool mountedThere = false;
    if (!bsdName.empty() && isShareMountPoint(mountPoint) && lines)
        for (const std::string& line : *lines)
            if (const auto fields = platform::readMountLine(line))
                mountedThere = mountedThere || (fields->source == "/dev/" + bsdName && fields->path == mountPoint);
    if (mountedThere) {
        result = sendDiskUtilCommand(mountPoint, "unmountDisk");
        const auto after = getMountInfoByMountCmd();
        if (result.empty() && after) {
            bool still = false;
            for (const std::string& line : *after)
                still = still || (line.find(mountPoint) != std::string::npos && line.find(bsdName) != std::string::npos);
            if (!still) result = "unmount " + mountPoint + " successful.";
        }
    }
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "sendDiskUtilUnmountCommand end, ret = %@", result);
    return result;
}
