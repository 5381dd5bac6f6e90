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
    // One namespace for the whole process: a library's background threads (the
    // transfer engine of the session transport, for one) stay in the namespace
    // of the test that started them, so a second namespace would cut them off
    // from every appliance started after it.
    static const std::string kWhyNot = [] {
        if (unshare(CLONE_NEWNET) != 0) return platform::errnoText("cannot make a private network namespace");
        if (!runIp({"link", "set", "lo", "up"})) return std::string("cannot bring lo up in the private namespace");
        if (!runIp({"route", "add", "224.0.0.0/4", "dev", "lo"}))
            return std::string("cannot add the multicast route on lo");
        return std::string();
    }();
    return kWhyNot;
}

}  // namespace testing_support
