// An answer to the UDP discovery probe, as the probe socket hands it to the
// client from any sender on the network.
#include "fernlink/fernlink_curl.h"
#include "platform/main_queue.h"
#include "platform/net/udp_socket.h"
#include "platform/system_log.h"
#include "testing/temp_dir.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

struct NoDelegate final : platform::UdpSocketDelegate {
    void udpSocket(platform::UdpSocket&, const std::string&, const platform::UdpAddress&, void*) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // What the probe logs stays in the process.
    static const bool quiet = (platform::setSystemLogSink([](int, const std::string&) {}), true);
    (void)quiet;
    static testing_support::TempDir folder("udp-probe-fuzz");
    static auto client = std::make_unique<Fernlink_Curl>(folder.path() + "/", folder.file("Fernlink.log"));
    static NoDelegate delegate;
    static platform::UdpSocket socket(delegate, platform::mainQueue());
    platform::UdpAddress from;
    client->udpSocket(socket, std::string(reinterpret_cast<const char*>(data), size), from, nullptr);
    const std::string answer = client->scoutryRet();
    if (!answer.empty() && answer.find('&') == std::string::npos) __builtin_trap();
    return 0;
}
