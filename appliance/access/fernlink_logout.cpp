// Fernlink_Curl::logout, the step a login under another user name takes
// first. This client keeps no session of its own to forget: the login that
// follows replaces the stored one. The unmount and logout code gives it its
// whole meaning (the shares unmounted, the stored session cleared).
#include "appliance/access/appliance_errors.h"
#include "fernlink/fernlink_curl.h"
#include "appliance/access/nas_reply.h"

nlohmann::json Fernlink_Curl::logout(const nlohmann::json&) {
    return fernlink::nasReply(fernlink::kNoError, errorDesc(fernlink::kNoError));
}
