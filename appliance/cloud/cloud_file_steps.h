// The steps the members that save files add to the request template (their
// rows are in fernlink_cloud_members.def; appliance/cloud/cloud_files.cpp).
#pragma once

#include <nlohmann/json.hpp>

class Fernlink_Cloud;

namespace fernlink::cloud {

// A 200 reply whose "data" is a log text: the save step ("transfer_log_"),
// waited for without a bound, and the reply as it leaves it.
void saveTransferLog(Fernlink_Cloud& cloud, const nlohmann::json& input, const nlohmann::json& entry,
                     nlohmann::json& reply);
// A 200 reply whose "data" is a configuration text: the save step
// ("cloud_backup_config_"), waited for at most 120 s.
void saveExportedConfig(Fernlink_Cloud& cloud, const nlohmann::json& input, nlohmann::json& reply);

}  // namespace fernlink::cloud
