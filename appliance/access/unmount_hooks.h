// The unmounts that the appliance code asks of the volume code, which lies
// above it in the library and fills these hooks when it loads.
#pragma once

#include "fernlink/fernlink_curl.h"

namespace fernlink {

// What logout() runs after the unmount of the appliance's shares: the
// unmount of the partitions of its DAS units that the host has mounted,
// answering {"result": 0 or 200707, "data": the partitions handled}.
// Without a hook nothing is unmounted and the answer is 0 with an empty list.
UnmountAllHook setLogoutDASUnmountHook(UnmountAllHook hook);
nlohmann::json unmountDASPartitionsForLogout(Fernlink_Curl& client, const nlohmann::json& input);

}  // namespace fernlink
