// The private data of Fernlink_Curl, for the files that define its members.
#pragma once

#include "fernlink/fernlink_curl.h"
#include "fernlink/subsys_setting.h"
#include "platform/net/udp_socket.h"
#include "platform/time/clock.h"

#include <memory>
#include <mutex>
#include <string>

struct Fernlink_Curl::Impl {
    // Hands the probe socket's calls to the client.
    struct FERNLINK_LOCAL ProbeDelegate final : platform::UdpSocketDelegate {
        explicit ProbeDelegate(Fernlink_Curl& c) : client(c) {}
        void udpSocket(platform::UdpSocket& socket, const std::string& data, const platform::UdpAddress& from,
                       void* filterContext) override {
            client.udpSocket(socket, data, from, filterContext);
        }
        Fernlink_Curl& client;
    };

    explicit Impl(Fernlink_Curl& client) : probeDelegate(client) {}

    // Shared with a cloud client whose session client this is.
    std::shared_ptr<SubsysSetting> subsysSetting;
    platform::Clock* clock = &platform::systemClock();
    std::string groupPath;
    ProbeDelegate probeDelegate;
    std::unique_ptr<platform::UdpSocket> udpSocket;  // destroyed before the delegate it calls
    mutable std::mutex scoutryMutex;
    std::string scoutryRet;
};
