#include "testing/private_network.h"

#include "platform/errno_text.h"
#include "platform/process/child_process.h"

#include <sched.h>


namespace testing_support {

bool runIp(std::vector<std::string> arguments) {
    platform::ChildSpec spec;
    spec.program = "/usr/bin/ip";
    spec.arguments = std::move(arguments);
    spec.mergeStandardError = true;
    return platform::runChild(spec).succeeded();
}

std::string enterPrivateNetwork() {
    if (unshare(CLONE_NEWNET) != 0)
        return platform::errnoText("cannot make a private network namespace");
    if (!runIp({"link", "set", "lo", "up"})) return "cannot bring lo up in the private namespace";
    if (!runIp({"route", "add", "224.0.0.0/4", "dev", "lo"}))
        return "cannot add the multicast route on lo";
    return {};
}

}  // namespace testing_support
