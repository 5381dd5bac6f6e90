// A UDP socket that reports to a delegate on a queue of its choosing, built
// on Boost.Asio: bind to a port, join a multicast group, receive without
// end, send datagrams with a time-out and a tag, and read a sender's
// address as host text and port.
//
//   platform::UdpSocket socket(delegate, mainQueue);
//   std::string error;
//   if (!socket.bindToPort(3058, &error)) log(error);
//   socket.beginReceiving(&error);
//   socket.sendData("hello", "225.0.0.1", 3059, -1, 0);
//
// The delegate's calls run on the thread that pumps the delegate queue.
// Once the socket is destroyed (or closed) no further call reaches the
// delegate; destroying it from another thread waits for a call in progress.
#pragma once

#include "platform/main_queue.h"

#include <boost/asio/ip/udp.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Where a datagram came from.
struct UdpAddress {
    boost::asio::ip::udp::endpoint endpoint;
};

class UdpSocket;

class UdpSocketDelegate {
public:
    virtual ~UdpSocketDelegate() = default;
    // A datagram DATA from FROM (FILTERCONTEXT is always null here: the
    // socket applies no receive filter).
    virtual void udpSocket(UdpSocket& socket, const std::string& data, const UdpAddress& from,
                           void* filterContext) = 0;
    // The datagram sent with TAG has left, or could not be sent (ERROR says why).
    virtual void udpSocketDidSendData(UdpSocket&, long /*tag*/) {}
    virtual void udpSocketDidNotSendData(UdpSocket&, long /*tag*/, const std::string& /*error*/) {}
};

class UdpSocket {
public:
    UdpSocket(UdpSocketDelegate& delegate, MainQueue& delegateQueue);
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Binds the (IPv4) socket to PORT on every local address. On failure
    // false, with *ERROR the reason.
    bool bindToPort(uint16_t port, std::string* error);
    // Joins the IPv4 multicast GROUP on the interface the routing table picks.
    bool joinMulticastGroup(const std::string& group, std::string* error);
    // Delivers every datagram that arrives from now on.
    bool beginReceiving(std::string* error);
    // Sends DATA to HOST (a dotted IPv4 address) and PORT, waiting at most
    // TIMEOUT seconds for room to send (negative: no limit); the delegate
    // hears of it with TAG.
    void sendData(const std::string& data, const std::string& host, uint16_t port, double timeout, long tag);
    // Stops receiving and releases the port; no delegate call follows.
    void close();

    // The host text and port of ADDRESS.
    static bool getHost(std::string* host, uint16_t* port, const UdpAddress& address);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace platform
