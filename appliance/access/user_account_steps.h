// The steps of the account and user wrappers (fernlink_curl_services.def)
// that are more than a copy of input keys.
#pragma once

#include <nlohmann/json.hpp>

class Fernlink_Curl;

namespace fernlink {

// After a password change: the new password becomes the stored one only when
// the changed user ("username") is the session's own user (the entry's
// "nas_user"); another user's new password is never stored.
void storeOwnNewPassword(Fernlink_Curl& client, const nlohmann::json& input, const nlohmann::json& entry,
                         nlohmann::json& reply);

// The body of the folder list of one user: {"user": the input's "user"
// whatever its value} when the input has that key, else {"user": the
// entry's "nas_user"} when that is not empty, else {}.
nlohmann::json permListUserBody(const nlohmann::json& input, const nlohmann::json& entry);

}  // namespace fernlink
