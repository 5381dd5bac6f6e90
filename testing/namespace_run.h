// Runs this program again inside private network, pid and mount namespaces,
// with a shell as pid 1 that reaps orphans (a daemonised server), so fixed
// ports, killall and pkill never reach another run or the host, and
// everything left running dies with the namespace.
#pragma once

#include "platform/process/child_process.h"

#include <string>
#include <vector>

namespace testing_support {

// Whether this process may make the namespaces, tried in a throw-away child.
bool canMakeNamespaces();

// This program with ARGUMENTS, inside the namespaces; MARK=1 is set in the
// environment of that run only, so it knows it is inside. Its standard
// error is merged into its output.
platform::ChildResult runSelfInNamespaces(const std::string& mark, const std::vector<std::string>& arguments);

}  // namespace testing_support
