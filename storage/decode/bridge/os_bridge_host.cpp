// The host information record: the system's names and its IPv4 interfaces.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/utsname.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "storage/decode/bridge/os_bridge.h"
#include "storage/decode/c_boundary.h"
#include "tidecore/os_bridge.h"

using namespace tidecore::bridge;

extern "C" uint32_t getHostInfo(HostInfo* info) {
    if (!info) return 0;
    return tidecore::cBoundary([&]() -> uint32_t {
        utsname names{};
        if (::uname(&names) == 0) {
            copyCut(info->hi_acHostName, sizeof info->hi_acHostName, names.nodename);
            std::snprintf(info->hi_acSystem, sizeof info->hi_acSystem, "%s %s %s", names.sysname, names.release,
                          names.machine);
        }
        ifaddrs* first = nullptr;
        if (::getifaddrs(&first) != 0) return 0;
        const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> list(first, ::freeifaddrs);
        std::vector<const ifaddrs*> configured;
        for (const ifaddrs* a = list.get(); a && configured.size() < HOST_INFO_MAX_INTERFACES; a = a->ifa_next)
            if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET) configured.push_back(a);
        uint32_t filled = 0;
        for (auto it = configured.rbegin(); it != configured.rend(); ++it) {
            HostInterfaceInfo& entry = info->hi_aInterfaces[filled];
            copyCut(entry.hii_acName, sizeof entry.hii_acName, (*it)->ifa_name);
            const auto* address = reinterpret_cast<const sockaddr_in*>((*it)->ifa_addr);
            char dotted[INET_ADDRSTRLEN] = {};
            if (!::inet_ntop(AF_INET, &address->sin_addr, dotted, sizeof dotted)) continue;
            entry.hii_u16Flags = static_cast<uint16_t>((*it)->ifa_flags);
            copyCut(entry.hii_acIpAddress, sizeof entry.hii_acIpAddress, dotted);
            ++filled;
        }
        info->hi_u32InterfaceCount = filled;
        return 0;
    });
}
