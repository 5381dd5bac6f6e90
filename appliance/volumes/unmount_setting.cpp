// Fernlink_Curl::updateUnmountSetting: a share unmounted while Quillon was
// not running loses its automatic mount, once its appliance answers.
#include "appliance/access/nas_reply.h"
#include "appliance/volumes/mount_record.h"
#include "fernlink/fernlink_curl.h"
#include "fernlink/ilog.h"

using nlohmann::json;
using namespace fernlink;

void Fernlink_Curl::updateUnmountSetting(const std::string& devicePath) {
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "========== updateUnmountFlag start, devicePath = %@ ==========",
              devicePath);
    for (const json& entry : subsysSetting().getAllSubsysData()) {
        json list = entry.is_object() ? entry.value("mount_volume", json::array()) : json::array();
        if (!list.is_array()) continue;
        bool changed = false;
        for (json& record : list) {
            if (!record.is_object() || textOf(record, "mount_point") != devicePath) continue;
            iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "Find mount point, volumeDict= %@", record);
            // "smb://host/share": the host is the third part.
            const std::vector<std::string> parts = splitAt(textOf(record, "url"), '/');
            if (parts.size() <= 3 || sendPingCommand(parts[2]) != "up") continue;
            iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "Send ping ok");
            for (const char* key : {"auto_mount", "mount_status"})
                if (record.contains(key) && integerValue(record[key]) == 1) {
                    record[key] = 0;
                    changed = true;
                }
        }
        if (changed) {
            subsysSetting().updateSingleSubsysData({{"wwn", entry["wwn"]}, {"mount_volume", list}});
            break;
        }
    }
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "========== updateUnmountFlag end ==========");
}
