// Fernlink_Curl::unmountAllNASVolume: the unmount of an appliance's shares,
// which the mount code provides through a hook. Hiding and deleting an
// appliance call it; without a hook there is nothing mounted to unmount.
#include "appliance/access/appliance_errors.h"
#include "appliance/access/nas_reply.h"
#include "fernlink/fernlink_curl.h"

#include <mutex>
#include <utility>

namespace {

std::mutex hookMutex;
fernlink::UnmountAllHook& hook() {
    static fernlink::UnmountAllHook installed;
    return installed;
}

}  // namespace

fernlink::UnmountAllHook fernlink::setUnmountAllNASVolumeHook(UnmountAllHook newHook) {
    std::lock_guard lock(hookMutex);
    return std::exchange(hook(), std::move(newHook));
}

nlohmann::json Fernlink_Curl::unmountAllNASVolume(const nlohmann::json& input) {
    fernlink::UnmountAllHook run;
    {
        std::lock_guard lock(hookMutex);
        run = hook();
    }
    if (run) return run(*this, input);
    return fernlink::nasReply(fernlink::kNoError, errorDesc(fernlink::kNoError), nlohmann::json::array());
}
