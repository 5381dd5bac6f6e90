// The steps of the service wrappers (appliance/access/fernlink_curl_services.def)
// that reach the host's volumes.
#pragma once

#include <nlohmann/json.hpp>

class Fernlink_Curl;

namespace fernlink {

// Before a folder's deletion: the host's mount of INPUT's "folder_id" and
// "type" unmounted (unmountNASVolume with {"wwn", "id", "type"}; without
// "type" only {"wwn", "id"}, which unmounts nothing). Its answer is not
// looked at: the deletion is asked whatever it says.
void unmountDeletedFolder(Fernlink_Curl& client, const nlohmann::json& input);

// After the list of the appliance's DAS mount points: its mount entries
// stored in the DAS volume records of ENTRY (updateDASInfoToConfigFile), and
// REPLY given the host's volume names of those mount points
// (addVolumeNameToDASVolumeMountPoint with the records stored).
void storeDASMountPoints(Fernlink_Curl& client, const nlohmann::json& input, const nlohmann::json& entry,
                         nlohmann::json& reply);

}  // namespace fernlink
