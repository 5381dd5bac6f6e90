// The unmounts the volume code provides through hooks: of an appliance's
// shares (Fernlink_Curl::unmountAllNASVolume, which hiding and deleting an
// appliance call) and of its DAS partitions at logout. Without a hook there
// is nothing mounted to unmount.
#include "appliance/access/appliance_errors.h"
#include "appliance/access/nas_reply.h"
#include "appliance/access/unmount_hooks.h"
#include "fernlink/fernlink_curl.h"

#include <mutex>
#include <utility>

namespace {

std::mutex hookMutex;

enum Hook { kShares, kDASPartitions, kHooks };

fernlink::UnmountAllHook& hook(Hook which) {
    static fernlink::UnmountAllHook installed[kHooks];
    return installed[which];
}

fernlink::UnmountAllHook exchangeHook(Hook which, fernlink::UnmountAllHook newHook) {
    std::lock_guard lock(hookMutex);
    return std::exchange(hook(which), std::move(newHook));
}

nlohmann::json runHook(Hook which, Fernlink_Curl& client, const nlohmann::json& input) {
    fernlink::UnmountAllHook run;
    {
        std::lock_guard lock(hookMutex);
        run = hook(which);
    }
    if (run) return run(client, input);
    return fernlink::nasReply(fernlink::kNoError, Fernlink_Curl::errorDesc(fernlink::kNoError), nlohmann::json::array());
}

}  // namespace

fernlink::UnmountAllHook fernlink::setUnmountAllNASVolumeHook(UnmountAllHook newHook) {
    return exchangeHook(kShares, std::move(newHook));
}

fernlink::UnmountAllHook fernlink::setLogoutDASUnmountHook(UnmountAllHook newHook) {
    return exchangeHook(kDASPartitions, std::move(newHook));
}

nlohmann::json fernlink::unmountDASPartitionsForLogout(Fernlink_Curl& client, const nlohmann::json& input) {
    return runHook(kDASPartitions, client, input);
}

nlohmann::json Fernlink_Curl::unmountAllNASVolume(const nlohmann::json& input) {
    return runHook(kShares, *this, input);
}
