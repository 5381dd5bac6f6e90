/*
 * Decides reachability from the text of the kernel's routing tables, without probing the network.
 * internetReachable reads the IPv4 table first and the IPv6 one only if that gave no answer, and
 * each text goes to its own parser. A parser stops at the first default route that is up and not a
 * reject entry; both are stateless and take any table text.
 */
#include "platform/network/reachability.h"

#include "platform/fixed_paths.h"
#include "platform/procfs/proc_file.h"

#include <cstdlib>
#include <sstream>

namespace platform {
namespace {

constexpr unsigned long kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned long kRouteReject = 0x0200;  // RTF_REJECT

}  // namespace

bool hasDefaultRoute(const std::string& table) {
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string iface, destination, gateway, flags, refcnt, use, metric, mask;
        if (!(f >> iface >> destination >> gateway >> flags >> refcnt >> use >> metric >> mask)) continue;
        // The flags are hexadecimal text: "0003" gives 3, which has the kRouteUp bit. Text that is
        // no number gives 0, so the route counts as down.
        const unsigned long bits = std::strtoul(flags.c_str(), nullptr, 16);
        if (destination == "00000000" && mask == "00000000" && (bits & kRouteUp) && !(bits & kRouteReject))
            return true;
    }
    return false;
}

bool hasDefaultRoute6(const std::string& table) {
    std::istringstream lines(table);
    std::string line;
    // Unlike the IPv4 table this one has no heading, so the first line is already a route.
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string destination, length, source, sourceLength, next, metric, refcnt, use, flags, iface;
        if (!(f >> destination >> length >> source >> sourceLength >> next >> metric >> refcnt >> use >> flags >>
              iface))
            continue;
        const unsigned long bits = std::strtoul(flags.c_str(), nullptr, 16);
        // Flags "00200200" carry kRouteReject without kRouteUp, so such a row fails both tests.
        if (destination == std::string(32, '0') && length == "00" && (bits & kRouteUp) && !(bits & kRouteReject) &&
            iface != "lo")
            return true;
    }
    return false;
}

bool internetReachable() {
    if (auto table = readProcFile(fixedPath("route_table")); table && hasDefaultRoute(*table)) return true;
    if (auto table = readProcFile(fixedPath("route_table6")); table && hasDefaultRoute6(*table)) return true;
    return false;
}

}  // namespace platform
