/*
 * Two steps around account requests: one keeps the stored password in line with a change, the
 * other chooses the user whose folders are listed.
 */
#include "appliance/access/user_account_steps.h"

#include "appliance/access/nas_reply.h"
#include "fernlink/fernlink_curl.h"

using nlohmann::json;

namespace fernlink {

void storeOwnNewPassword(Fernlink_Curl& client, const json& input, const json& entry, json&) {
    const std::string sessionUser = textOf(entry, "nas_user");
    // Without the empty check, a blank session user would match a blank "username" and a password
    // would be stored.
    if (sessionUser.empty() || textOf(input, "username") != sessionUser) return;
    client.subsysSetting().updateSingleSubsysData(
        {{"wwn", textOf(entry, "wwn")}, {"nas_password", textOf(input, "new_passwd")}});
}

json permListUserBody(const json& input, const json& entry) {
    if (input.is_object() && input.contains("user")) return {{"user", input["user"]}};
    if (hasValue(entry, "nas_user")) return {{"user", entry["nas_user"]}};
    return json::object();
}

}  // namespace fernlink
