// DAS units exported as appliance folders: the host's volume names of the
// appliance's mount points, the export of every unit the host could give,
// and the automatic give-back of the units that finished Quickferry tasks
// were using.
#include "appliance/access/appliance_errors.h"
#include "appliance/access/nas_reply.h"
#include "fernlink/fernlink_curl.h"
#include "fernlink/send_curl_command.h"
#include "fernlink/ilog.h"

#include <algorithm>

using nlohmann::json;
using namespace fernlink;

namespace {

json listOf(const json& value) { return value.is_array() ? value : json::array(); }

// The "vol_name" of the first partition of RECORD whose appliance mount
// point is MOUNTPOINT, or null.
json volumeNameAt(const json& record, const json& mountPoint) {
    for (const json& p : listOf(record["PartitionObjects"]))
        if (p.is_object() && p.contains("device_mountpoint") && p.contains("vol_name") &&
            p["device_mountpoint"] == mountPoint)
            return p["vol_name"];
    return nullptr;
}

// The DAS unit ids a task record uses.
json unitIds(const json& task) { return task.is_object() && task.contains("id") ? listOf(task["id"]) : json::array(); }

bool sharesUnit(const json& task, const std::vector<json>& others) {
    for (const json& id : unitIds(task))
        for (const json& other : others)
            for (const json& otherId : unitIds(other))
                if (sameId(id, otherId)) return true;
    return false;
}

// Whether the unit of a DAS list entry can be exported: entries without the
// host's view of the unit are passed over silently, the others that are not
// connected, mounted on the host, unformatted or of a file system the host
// does not support are only logged.
bool exportable(const json& unit) {
    for (const char* key : {"id", "mounted_by_host", "connected_to_host", "partition_count", "isSupported_filesystem"})
        if (!unit.is_object() || !unit.contains(key)) return false;
    const char* why = integerValue(unit["connected_to_host"]) == 0 ? "below das is not connected to host: %@"
                      : integerValue(unit["mounted_by_host"]) == 1 ? "below das volume is mounted by host: %@"
                      : integerValue(unit["partition_count"]) <= 0
                          ? "below das volume doesn't format or no volume data found in ioreg: %@"
                      : integerValue(unit["isSupported_filesystem"]) == 0 ? "below das volume file system is not supported: %@"
                                                                          : nullptr;
    if (why != nullptr) iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, why, unit);
    return why == nullptr;
}

}  // namespace

json Fernlink_Curl::addVolumeNameToDASVolumeMountPoint(const json& reply, const json& records) {
    json result = reply;
    if (!reply.is_object() || !reply.contains("data") || !reply["data"].is_object() ||
        !reply["data"].contains("data") || !reply["data"]["data"].is_array())
        return result;
    json entries = json::array();
    for (json g : reply["data"]["data"]) {
        if (g.is_object() && g.contains("das_id") && g.contains("mountpoint"))
            for (const json& record : listOf(records)) {
                if (!record.is_object() || !record.contains("id") || !record.contains("PartitionObjects") ||
                    !sameId(record["id"], g["das_id"]))
                    continue;
                const json name = volumeNameAt(record, g["mountpoint"]);
                if (!name.is_null()) g["vol_name"] = name;
            }
        entries.push_back(std::move(g));
    }
    result["data"]["data"] = std::move(entries);
    return result;
}

json Fernlink_Curl::auto_unmount_dasvolumes_from_middleware() {
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "========== auto_unmount_dasvolumes_from_middleware start ==========");
    json givenBackAll = json::array();
    for (const json& subsystem : listOf(subsysSetting().getAllSubsysData())) {
        if (!subsystem.is_object() || !subsystem.contains("wwn")) continue;
        const json wwn = subsystem["wwn"];
        const json stored = getQuickferryTaskInConfig({{"wwn", wwn}});
        if (resultOf(stored) != kNoError) continue;

        // Each task's progress as the appliance reads it now.
        std::vector<json> finished, unfinished;
        for (const json& record : listOf(stored.value("data", json::array()))) {
            if (!record.is_object() || !record.contains("task_id")) continue;
            json task = record;
            const json progress =
                QuickferryTaskGetProgress({{"wwn", wwn}, {"task_id", json::array({record["task_id"]})}});
            json progressEntry;
            if (hasResult(progress) && resultOf(progress) == 200 && progress.contains("data") &&
                progress["data"].is_object() && progress["data"].contains("data") &&
                progress["data"]["data"].is_array() && !progress["data"]["data"].empty()) {
                progressEntry = progress["data"]["data"][0];
                if (progressEntry.is_object() && progressEntry.contains("progress"))
                    task["progress"] = progressEntry["progress"];
            }
            task["wwn"] = wwn;
            if (progressEntry.is_object() && progressEntry.contains("progress") && progressEntry["progress"].is_object())
                (textOf(progressEntry["progress"], "info") == "Done" ? finished : unfinished).push_back(task);
        }

        // A unit that an unfinished task still uses stays exported.
        std::vector<json> givenBack;
        for (const json& task : finished) {
            if (sharesUnit(task, unfinished)) continue;
            bool allGiven = true;
            for (const json& id : unitIds(task))
                if (resultOf(DASFolderToVolume({{"wwn", task["wwn"]}, {"id", id}})) != kNoError) {
                    allGiven = false;
                    break;
                }
            if (allGiven) givenBack.push_back(task);
        }
        for (const json& task : givenBack) {
            removeQuickferryTaskFromConfig({{"wwn", task["wwn"]}, {"task", task}});
            givenBackAll.push_back(task);
        }
    }
    const json reply = nasReply(kNoError, errorDesc(kNoError), givenBackAll);
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION,
              "========== auto_unmount_dasvolumes_from_middleware end, retDict = %@ ==========", reply);
    return reply;
}

json Fernlink_Curl::executeAllDASVolumeToFolder(const json& input) {
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION,
              "========== executeAllDASVolumeToFolder start, inputDict = %@ ==========", input);
    std::int64_t code = kNoError;
    json exported = json::array();
    const std::string wwn = textOf(input, "wwn");
    std::optional<json> entry = wwn.empty() ? std::nullopt : getSubsysInfoFromWWN(wwn);
    if (wwn.empty()) {
        code = kInvalidParameter;
    } else if (!entry || !entry->contains("wwn")) {
        code = kDeviceNotFound;
    } else {
        checkNASRequestData(*entry);
        entry = getSubsysInfoFromWWN(wwn);  // a login may have stored a new token
        const std::string ip = entry ? textOf(*entry, "ip") : std::string();
        const std::string token = entry ? textOf(*entry, "nas_token") : std::string();
        const json list = getDASList(input);
        if (!hasResult(list) || !list.contains("data") || !list["data"].is_object() ||
            !list["data"].contains("data") || !list["data"]["data"].is_array())
            code = kNotFound;
        else
            code = resultOf(list);
        for (const json& unit : code == kNoError ? list["data"]["data"] : json::array()) {
            if (!exportable(unit)) continue;
            const json curlReply = SendCurlCommand::sendCurlCommand(
                "https://" + ip + "/service/nasuserapi?name=stor_das_mount", "POST",
                {"Content-Type: application/json", "Nasinfo: " + token}, json{{"id", unit["id"]}}.dump());
            const json reply = updateReturnDict(curlReply);
            if (resultOf(reply) == kNoError && reply.contains("data")) exported.push_back(reply["data"]);
        }
    }
    const json reply = nasReply(code, code == kNoError ? errorDesc(kNoError) : std::string(), exported);
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION,
              "========== executeAllDASVolumeToFolder end, retDict = %@ ==========", reply);
    return reply;
}
