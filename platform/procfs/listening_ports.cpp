#include "platform/procfs/listening_ports.h"

#include "platform/procfs/proc_file.h"

#include <sstream>

namespace platform {
namespace {

constexpr const char* kTables[] = {"/proc/net/tcp", "/proc/net/tcp6"};
constexpr const char* kListenState = "0A";  // TCP_LISTEN in the kernel's tables

}  // namespace

// Each row: "sl local_address rem_address st ...", addresses as HEXADDR:HEXPORT.
std::set<int> parseListeningPorts(const std::string& table) {
    std::set<int> ports;
    std::istringstream rows(table);
    std::string row;
    std::getline(rows, row);  // the heading
    while (std::getline(rows, row)) {
        std::istringstream fields(row);
        std::string slot, local, remote, state;
        if (!(fields >> slot >> local >> remote >> state)) continue;
        if (state != kListenState) continue;
        auto colon = local.rfind(':');
        if (colon == std::string::npos) continue;
        try {
            std::size_t used = 0;
            unsigned long port = std::stoul(local.substr(colon + 1), &used, 16);
            if (used == local.size() - colon - 1 && port > 0 && port <= 65535)
                ports.insert(static_cast<int>(port));
        } catch (const std::exception&) {
        }
    }
    return ports;
}

std::optional<std::set<int>> listeningTcpPorts() {
    std::optional<std::set<int>> all;
    for (const char* path : kTables) {
        auto text = readProcFile(path);
        if (!text) continue;
        if (!all) all.emplace();
        all->merge(parseListeningPorts(*text));
    }
    return all;
}

bool isTcpPortListening(int port) {
    auto ports = listeningTcpPorts();
    return ports && ports->count(port) > 0;
}

}  // namespace platform
