// The host's mounts of an appliance's DAS partitions unmounted: one unit's
// (Fernlink_Curl::unmountDASVolume) and, at logout, every unit's.
#include "appliance/access/appliance_errors.h"
#include "appliance/access/nas_reply.h"
#include "appliance/access/unmount_hooks.h"
#include "appliance/volumes/mount_record.h"
#include "fernlink/fernlink_curl.h"
#include "fernlink/ilog.h"

using nlohmann::json;
using namespace fernlink;

namespace {

// Whether the host's mount table no longer shows BSDNAME mounted anywhere
// (an earlier unmount of the same run took it: another unit claiming the
// same partition, or the disk tool's unmount of its whole disk). False when
// the table cannot be read.
bool goneFromTable(const std::string& bsdName) {
    const auto lines = Fernlink_Curl::getMountInfoByMountCmd();
    if (!lines || bsdName.empty()) return false;
    for (const MountedVolume& volume : mountedVolumes(*lines))
        if (volume.source == "/dev/" + bsdName) return false;
    return true;
}

// Unmounts every partition of UNIT (a DAS list entry) that the host has
// mounted: one answer {"mount_point", "unmount_status"} each, into ANSWERS
// (one already gone from the mount table counts as unmounted, with no tool
// run). False when one stayed mounted. An unmounted partition of UNIT is marked
// so ("mount_point" "", "mounted_by_host" 0).
bool unmountPartitionsOf(Fernlink_Curl& client, json& unit, json& answers) {
    bool allDone = true;
    if (!unit.is_object() || !unit.contains("PartitionObjects") || !unit["PartitionObjects"].is_array()) return true;
    for (json& partition : unit["PartitionObjects"]) {
        if (!partition.is_object() || integerValue(partition.value("mounted_by_host", json(0))) != 1 ||
            textOf(partition, "mount_point").empty())
            continue;
        const bool done = goneFromTable(textOf(partition, "bsd_name")) ||
                          client.sendDiskUtilUnmountCommand(partition).find("successful") != std::string::npos;
        answers.push_back({{"mount_point", partition["mount_point"]}, {"unmount_status", done ? 1 : 0}});
        if (done) {
            partition["mount_point"] = "";
            partition["mounted_by_host"] = 0;
        }
        allDone = allDone && done;
    }
    return allDone;
}

// The logout's unmount of every DAS partition of the appliance of {"wwn"}
// that the host has mounted, after which the DAS records say so. An
// appliance whose DAS list cannot be read has nothing known to unmount.
json unmountAllDASPartitions(Fernlink_Curl& client, const json& input) {
    logStartAndInput("unmountAllDASVolume", input);
    json answers = json::array();
    std::int64_t code = kNoError;
    const json list = client.getDASList({{"wwn", input.value("wwn", json(""))}});
    if (resultOf(list) == kNoError) {
        json units = bodyList(list);
        bool changed = false;
        for (json& unit : units) {
            const std::size_t before = answers.size();
            if (!unmountPartitionsOf(client, unit, answers)) code = kCannotUnmountDisk;
            changed = changed || answers.size() != before;
        }
        if (changed)
            if (const auto entry = client.getSubsysInfoFromWWN(textOf(input, "wwn")))
                client.updateDASListToConfigFile(*entry, {{"data", units}});
    }
    json reply = nasReply(code, Fernlink_Curl::errorDesc(code), std::move(answers));
    logLine("retDict = %@", reply);
    logEndLine("unmountAllDASVolume");
    return reply;
}

const bool kLogoutHookSet = (setLogoutDASUnmountHook(&unmountAllDASPartitions), true);

}  // namespace

json Fernlink_Curl::unmountDASVolume(const json& input) {
    logStartAndInput("unmountDASVolume", input);
    std::int64_t code = kNoError;
    json answers = json::array();
    std::optional<json> entry;
    if (!hasValue(input, "wwn") || !hasValue(input, "id")) {
        code = kInvalidParameter;
    } else if (!(entry = getSubsysInfoFromWWN(textOf(input, "wwn"))) || !entry->contains("wwn")) {
        code = kDeviceNotFound;
    } else {
        const json list = getDASList({{"wwn", input["wwn"]}, {"id", input["id"]}});
        code = resultOf(list);
        json units = bodyList(list);
        if (code == kNoError && !units.empty() && !unmountPartitionsOf(*this, units[0], answers))
            code = kCannotUnmountDisk;
    }
    json reply = nasReply(code, errorDesc(code), std::move(answers));
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "retDict = %@", reply);
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "========== unmountDASVolume end, retDict = %@ ==========", reply);
    return reply;
}
