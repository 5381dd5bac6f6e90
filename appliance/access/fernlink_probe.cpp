// The UDP discovery probe of Fernlink_Curl.
#include "fernlink/fernlink_curl.h"
#include "appliance/access/fernlink_curl_impl.h"
#include "fernlink/fernlink_main_queue.h"
#include "platform/main_queue.h"
#include "appliance/access/utf8_text.h"
#include "platform/system_log.h"

#include <syslog.h>

namespace {

constexpr uint16_t kProbePort = 3058;
constexpr const char* kProbeGroup = "225.0.0.1";
constexpr uint16_t kAnswerPort = 3059;
constexpr const char* kProbe = "SCOUT&FIND";

void note(const std::string& text) { platform::systemLog(LOG_NOTICE, text); }

}  // namespace

void Fernlink_Curl::scanByScoutry() {
    {
        std::lock_guard lock(d_->scoutryMutex);
        d_->scoutryRet.clear();
    }
    d_->udpSocket.reset();  // frees port 3058 before the new socket binds it
    d_->udpSocket = std::make_unique<platform::UdpSocket>(d_->probeDelegate, fernlink::mainQueue());
    std::string error;
    if (!d_->udpSocket->bindToPort(kProbePort, &error)) note("Error binding to port: " + error);
    if (!d_->udpSocket->joinMulticastGroup(kProbeGroup, &error)) note("Error connecting to multicast group: " + error);
    if (!d_->udpSocket->beginReceiving(&error)) note("Error receiving: " + error);
    note("Socket Ready");
    d_->udpSocket->sendData(kProbe, kProbeGroup, kAnswerPort, -1, 0);
}

void Fernlink_Curl::udpSocket(platform::UdpSocket&, const std::string& data, const platform::UdpAddress& from,
                              void*) {
    note("Did Receive Data");
    if (!fernlink::isValidUtf8(data)) {
        std::string host;
        uint16_t port = 0;
        platform::UdpSocket::getHost(&host, &port, from);
        note("Unknown Message: " + host + ":" + std::to_string(port));
        return;
    }
    note("Message: " + data);
    // An answer is at least two fields, "&" between them.
    size_t first = data.find('&');
    if (first == std::string::npos) return;
    {
        std::lock_guard lock(d_->scoutryMutex);
        d_->scoutryRet = data;
    }
    note("==> 1 Corvane Product: " + data);
}

std::string Fernlink_Curl::scoutryRet() const {
    std::lock_guard lock(d_->scoutryMutex);
    return d_->scoutryRet;
}
