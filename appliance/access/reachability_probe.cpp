// The reachability probes of Fernlink_Curl: the HTTPS probe of an
// appliance's service, the TCP probe of an address, and the packet count of
// the ping tool's summary.
#include "appliance/access/curl_run.h"
#include "fernlink/fernlink_curl.h"
#include "fernlink/ilog.h"
#include "platform/dictionary/values.h"
#include "platform/files/unique_fd.h"
#include "platform/net/ipv4_text.h"
#include "platform/system_log.h"
#include "platform/time/clock.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <syslog.h>

#include <cerrno>
#include <chrono>
#include <sstream>
#include <vector>

namespace {

using namespace std::chrono;

constexpr const char* kUp = "up";
constexpr const char* kDown = "down";

// The HTTPS probe connects within 1 s; a service that accepts and then says
// nothing is given up after 3 s in all.
constexpr fernlink::CurlLimits kProbeLimits{"1", seconds(3)};
constexpr const char* kProbeFunction = "-[Fernlink_Curl sendPingCommand:]";

// The TCP probe knocks at the appliance's HTTPS service port and waits 1 s in all.
constexpr uint16_t kProbePort = 443;
constexpr milliseconds kConnectLimit{1000};

// Something answers at the address when the connection completed or was refused.
bool answered(int error) { return error == 0 || error == ECONNREFUSED; }

}  // namespace

std::string Fernlink_Curl::sendPingCommand(const std::string& address) {
    const std::string url = "https://" + address + "/service/nasuserapi?name=firmware_info";
    const platform::ChildResult run = fernlink::runCurl(
        kProbeFunction, "POST", url, kProbeLimits, fernlink::curlConfig({"Content-Type: application/json"}, ""));
    const std::string& out = run.standardOutput;
    const bool up = !out.empty() && out.find("nasinfo") != std::string::npos &&
                    out.find("fw_build_ver") != std::string::npos && out.find("fw_api_ver") != std::string::npos;
    return up ? kUp : kDown;
}

std::string Fernlink_Curl::ping(const std::string& address) {
    platform::UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket) {
        platform::systemLog(LOG_ERR, "Failed to create socket.");
        return kDown;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(kProbePort);
    if (!platform::isDottedIPv4(address) || ::inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1) return kDown;

    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) return kUp;
    if (errno != EINPROGRESS && errno != EINTR) return answered(errno) ? kUp : kDown;

    // The connection is under way: its outcome is the socket's error once it is writable.
    platform::Clock& clock = platform::systemClock();
    const auto deadline = clock.now() + kConnectLimit;
    for (;;) {
        const auto left = duration_cast<milliseconds>(deadline - clock.now());
        if (left.count() <= 0) return kDown;
        pollfd entry{socket.get(), POLLOUT, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            platform::systemLog(LOG_ERR, "ping error");
            return kDown;
        }
        if (ready == 0) return kDown;
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) return kDown;
        return answered(error) ? kUp : kDown;
    }
}

long long Fernlink_Curl::getReceivedPackage(const std::string& output) {
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("packets received") == std::string::npos) continue;
        std::vector<std::string> words;
        for (size_t begin = 0;;) {
            const size_t space = line.find(' ', begin);
            words.push_back(line.substr(begin, space - begin));
            if (space == std::string::npos) break;
            begin = space + 1;
        }
        for (size_t i = words.size(); i-- > 2;)
            if (words[i] == "received," && words[i - 1] == "packets")
                return platform::integerValue(nlohmann::json(words[i - 2]));
        return 0;
    }
    return 0;
}
