// Fernlink_Curl::logout: the appliance's shares and the host's mounts of its
// DAS partitions unmounted, then its stored session forgotten. Nothing is sent to the appliance; a login under another
// user name runs it first.
#include "appliance/access/appliance_errors.h"
#include "appliance/access/nas_reply.h"
#include "appliance/access/unmount_hooks.h"
#include "fernlink/fernlink_curl.h"
#include "fernlink/ilog.h"

using nlohmann::json;
using namespace fernlink;

json Fernlink_Curl::logout(const json& input) {
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "========== logout start ==========");
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "inputDict = %@", input);
    std::int64_t code = kNoError;
    json unmounted;
    const std::string wwn = textOf(input, "wwn");
    std::optional<json> entry;
    if (wwn.empty()) {
        code = kInvalidParameter;
    } else if (!(entry = getSubsysInfoFromWWN(wwn)) || !entry->contains("wwn")) {
        code = kDeviceNotFound;
    } else {
        const std::string storedUser = textOf(*entry, "nas_user");
        const std::string user = hasValue(input, "username") ? textOf(input, "username") : storedUser;
        if (user.empty() || user != storedUser) code = kInvalidParameter;
    }
    if (code == kNoError) {
        unmounted = unmountAllNASVolume(input);
        // The partitions of the appliance's DAS units go too, while the
        // session can still list them.
        const json partitions = unmountDASPartitionsForLogout(*this, input);
        if (resultOf(partitions) != kNoError && unmounted.is_object() && resultOf(unmounted) == kNoError)
            unmounted["result"] = resultOf(partitions);
        json fields = {{"wwn", (*entry)["wwn"]}, {"nas_token", ""},  {"nas_password", ""}, {"auto_login", "no"},
                       {"nas_domain", ""},       {"nas_uid", ""},    {"mount_volume", json::array()}};
        if (textOf(*entry, "account_login") != "yes") {
            fields["nas_user"] = "";
            fields["account_login"] = "no";
        }
        subsysSetting().updateSingleSubsysData(fields);
    }
    if (unmounted.is_object() && unmounted.contains("result")) code = resultOf(unmounted);
    json data = unmounted.is_object() && unmounted.contains("data") ? unmounted["data"] : json::array();
    json reply = nasReply(code, errorDesc(code), std::move(data));
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "retDict = %@", reply);
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "========== logout end ==========");
    return reply;
}
