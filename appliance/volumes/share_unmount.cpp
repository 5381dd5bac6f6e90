// Fernlink_Curl::unmountNASVolume and what it rests on: the unmount-and-eject
// of one share, and the refresh that switches the share's automatic mount off.
#include "appliance/access/appliance_errors.h"
#include "appliance/access/nas_reply.h"
#include "appliance/volumes/mount_record.h"
#include "fernlink/fernlink_curl.h"
#include "fernlink/ilog.h"
#include "platform/volumes/volume_services.h"

using nlohmann::json;
using namespace fernlink;

namespace {

// The first stored record of INPUT's "id" and "type", or null.
const json* findRecord(const json& list, const json& input) {
    if (!list.is_array()) return nullptr;
    for (const json& record : list)
        if (isRecord(record, input.value("id", json()), textOf(input, "type"))) return &record;
    return nullptr;
}

}  // namespace

bool Fernlink_Curl::unmountAndEjectVolume(const std::string& mountPath) {
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION,
              "==========  unmountAndEjectVolume start, mountpath = %@ ==========", mountPath);
    const platform::EjectResult result = platform::volumeServices()->unmountAndEject(mountPath);
    const bool failed = result.reachable && result.refused && !result.error.empty();
    if (failed)
        iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION,
                  "==========  unmountAndEjectVolume failed, mountpath = %@,  error = %@ ==========", mountPath,
                  result.error);
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "==========  unmountAndEjectVolume end, mountpath = %@ ,err = %d ==========",
              mountPath, failed ? 1 : 0);
    return failed;
}

void Fernlink_Curl::updateMountPointAndDisableAutoMount(const json& input) {
    logStartAndInput("updateMountPointAndDisableAutoMount", input);
    const std::string wwn = textOf(input, "wwn");
    std::optional<json> entry = wwn.empty() ? std::nullopt : getSubsysInfoFromWWN(wwn);
    if (entry && entry->contains("wwn") && entry->contains("mount_volume") && entry->contains("portals") &&
        hasValue(*entry, "nas_user") && !currentMountTable().empty()) {
        json list = entry->value("mount_volume", json::array());
        bool changed = false;
        if (list.is_array() && input.contains("id") && hasValue(input, "type"))
            for (json& record : list)
                if (isRecord(record, input["id"], textOf(input, "type")) &&
                    integerValue(record.value("auto_mount", json(0))) != 0) {
                    record["auto_mount"] = 0;
                    changed = true;
                }
        if (changed) subsysSetting().updateSingleSubsysData({{"wwn", (*entry)["wwn"]}, {"mount_volume", list}});
        // The mount points and states from the mount table, as every refresh does.
        if (list.is_array() && !list.empty()) updateMountPoint(input);
    }
    logLine("updateMountPointAndDisableAutoMount end");
}

json Fernlink_Curl::unmountNASVolume(const json& input) {
    logStartAndInput("unmountNASVolume", input);
    std::int64_t code = kNoError;
    const std::string wwn = textOf(input, "wwn");
    if (wwn.empty()) {
        code = kInvalidParameter;
    } else {
        mergeVolumeList(input);
        updateMountPoint(input);
        const std::optional<json> entry = getSubsysInfoFromWWN(wwn);
        if (!entry || !entry->contains("wwn"))
            code = kDeviceNotFound;
        else if (!input.contains("id") || !hasValue(input, "type") || !entry->contains("mount_volume"))
            code = kInvalidParameter;
        else {
            const json* record = findRecord((*entry)["mount_volume"], input);
            bool refused = false;
            if (record != nullptr && integerValue(record->value("mount_status", json(0))) != 0) {
                // Only where the mount table shows this share: never "/", the
                // share root or a folder above it.
                if (const auto path = shareUnmountPath(*record, currentMountTable()))
                    refused = unmountAndEjectVolume(*path);
            }
            if (refused)
                code = kCannotUnmountDisk;
            else
                updateMountPointAndDisableAutoMount(input);
        }
    }
    if (code != kNoError) updateMountPoint(input);
    json data = json::object();
    const std::optional<json> entry = wwn.empty() ? std::nullopt : getSubsysInfoFromWWN(wwn);
    const json list = entry ? entry->value("mount_volume", json::array()) : json::array();
    if (const json* record = findRecord(list, input)) {
        data = *record;
        if (integerValue(record->value("mount_status", json(0))) != 0 && code == kNoError) code = kCannotUnmountDisk;
    }
    json reply = nasReply(code, errorDesc(code), data);
    logLine("retDict = %@", reply);
    logLine("========== unmountNASVolume end, retDict = %@ ==========", reply);
    return reply;
}
