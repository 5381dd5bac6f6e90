// The steps the cloud space members add to the request template (their rows
// are in fernlink_cloud_members.def); the list operations themselves are
// methods of Fernlink_Cloud (appliance/cloud/cloud_spaces.cpp).
#pragma once

#include <nlohmann/json.hpp>

class Fernlink_Cloud;

namespace fernlink::cloud {

// 1026 unless the input's "cloudspaces" is there and not an empty list.
long long checkCloudSpaceList(const nlohmann::json& input);
// A list reply with a list in it: the caller's reply with the host's flags
// merged in, and the host list of the entry brought up to date.
void takeCloudSpaceList(Fernlink_Cloud& cloud, const nlohmann::json& input, const nlohmann::json& entry,
                        nlohmann::json& reply);
// After an add, delete or change that went through (or got no answer): a
// list call of its own, whose reply is dropped.
void refreshCloudSpaces(Fernlink_Cloud& cloud, const nlohmann::json& input, nlohmann::json& reply);

}  // namespace fernlink::cloud
