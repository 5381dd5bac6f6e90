// Whether the internet can be reached, in place of the platform's
// reachability monitor: on Linux, whether the routing table holds a default
// route that is up (IPv4 in fixedPath("route_table"), IPv6 in
// fixedPath("route_table6"), the kernel's /proc/net tables by default).
#pragma once

#include <string>

namespace platform {

// True when some default route is up.
bool internetReachable();

// True when the text of an IPv4 routing table (/proc/net/route) holds a
// default route (destination and mask 0) that is up.
bool hasDefaultRoute(const std::string& table);

// The same for the IPv6 table (/proc/net/ipv6_route): destination ::/0, up,
// not the kernel's unreachable entry of the loopback device.
bool hasDefaultRoute6(const std::string& table);

}  // namespace platform
