/*
 * Wraps one Asio IPv4 UDP socket and reports datagrams and send results to the delegate through
 * the MainQueue. The socket and its flags live in a shared State, which handlers still pending
 * keep alive after the UdpSocket has gone. Two locks guard it, ops for the socket and delivering
 * for calls to the delegate; where both are held, delivering is taken first. close() clears the
 * delegate under both, which silences handlers still to come.
 */
#include "platform/net/udp_socket.h"

#include <boost/asio/ip/multicast.hpp>

#include <poll.h>

#include <array>
#include <cmath>
#include <mutex>

namespace platform {

namespace asio = boost::asio;
using asio::ip::udp;

struct UdpSocket::State : std::enable_shared_from_this<State> {
    State(UdpSocketDelegate& d, MainQueue& q, UdpSocket& o) : delegate(&d), queue(q), owner(&o), socket(q.context()) {}

    UdpSocketDelegate* delegate;
    MainQueue& queue;
    UdpSocket* owner;
    udp::socket socket;
    std::mutex ops;                    // every use of the socket object
    // Recursive, so that the delegate may call close() from inside a call on the same thread.
    std::recursive_mutex delivering;   // held while the delegate is called
    bool closed = false;
    // Larger than the biggest UDP payload over IPv4, 65507 bytes, so no datagram is cut short.
    std::array<char, 65536> buffer{};
    udp::endpoint from;

    bool ensureOpen(std::string* error) {
        if (socket.is_open()) return true;
        boost::system::error_code ec;
        socket.open(udp::v4(), ec);
        if (ec && error) *error = ec.message();
        return !ec;
    }

    // Calls CALL with the delegate unless the socket has gone.
    template <typename Call>
    void deliver(Call call) {
        std::lock_guard lock(delivering);
        if (delegate) call(*delegate, *owner);
    }

    void receiveNext() {
        std::lock_guard lock(ops);
        if (closed) return;
        // The captured pointer keeps State, and with it buffer and from, alive until the receive
        // has ended.
        socket.async_receive_from(asio::buffer(buffer), from,
                                  [self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
                                      self->received(ec, n);
                                  });
    }

    void received(boost::system::error_code ec, std::size_t n) {
        if (ec == asio::error::operation_aborted) return;
        if (!ec) {
            std::string data(buffer.data(), n);
            UdpAddress address{from};
            deliver([&](UdpSocketDelegate& d, UdpSocket& s) { d.udpSocket(s, data, address, nullptr); });
        }
        // Errors other than a cancelled receive do not end reception. The next receive starts
        // after the delegate has returned, because it reuses buffer and from.
        receiveNext();
    }
};

UdpSocket::UdpSocket(UdpSocketDelegate& delegate, MainQueue& delegateQueue)
    : state_(std::make_shared<State>(delegate, delegateQueue, *this)) {}

UdpSocket::~UdpSocket() { close(); }

void UdpSocket::close() {
    // Waits for a delegate call in progress on another thread. Taking it before ops matches the
    // order when the delegate calls sendData(), so the two cannot deadlock.
    std::lock_guard delivering(state_->delivering);
    std::lock_guard ops(state_->ops);
    state_->delegate = nullptr;
    state_->closed = true;
    boost::system::error_code ignored;
    state_->socket.close(ignored);
}

bool UdpSocket::bindToPort(uint16_t port, std::string* error) {
    std::lock_guard ops(state_->ops);
    if (!state_->ensureOpen(error)) return false;
    boost::system::error_code ec;
    state_->socket.bind(udp::endpoint(asio::ip::address_v4::any(), port), ec);
    if (ec && error) *error = ec.message();
    return !ec;
}

bool UdpSocket::joinMulticastGroup(const std::string& group, std::string* error) {
    std::lock_guard ops(state_->ops);
    boost::system::error_code ec;
    auto address = asio::ip::make_address_v4(group, ec);
    // If opening fails, ec stays clear and ensureOpen() has already filled in the reason; the
    // is_open() test below then makes the result false.
    if (!ec && state_->ensureOpen(error)) state_->socket.set_option(asio::ip::multicast::join_group(address), ec);
    if (ec && error) *error = ec.message();
    return !ec && state_->socket.is_open();
}

bool UdpSocket::beginReceiving(std::string* error) {
    {
        std::lock_guard ops(state_->ops);
        if (!state_->ensureOpen(error)) return false;
    }
    state_->receiveNext();
    return true;
}

void UdpSocket::sendData(const std::string& data, const std::string& host, uint16_t port, double timeout, long tag) {
    std::string failure;
    {
        std::lock_guard ops(state_->ops);
        boost::system::error_code ec;
        auto address = asio::ip::make_address_v4(host, ec);
        if (ec) {
            failure = "not an IPv4 address: " + host;
        } else if (state_->ensureOpen(&failure)) {
            udp::endpoint to(address, port);
            // Makes a full send buffer show as would_block, so that poll() can apply the time-out.
            state_->socket.non_blocking(true, ec);
            for (;;) {
                state_->socket.send_to(asio::buffer(data), to, 0, ec);
                if (ec != asio::error::would_block) break;
                pollfd p{state_->socket.native_handle(), POLLOUT, 0};
                // Rounded up, so 0.0004 s waits 1 ms and not zero; any negative time-out becomes
                // -1, which poll() takes as no limit.
                int ms = timeout < 0 ? -1 : static_cast<int>(std::ceil(timeout * 1000));
                if (::poll(&p, 1, ms) <= 0) {
                    ec = asio::error::timed_out;
                    break;
                }
            }
            if (ec) failure = ec.message();
        }
    }
    // Success and failure both go through the queue. The copy of state_ lets the report outlive
    // the UdpSocket; deliver() then finds no delegate and drops it.
    state_->queue.post([state = state_, tag, failure] {
        state->deliver([&](UdpSocketDelegate& d, UdpSocket& s) {
            if (failure.empty())
                d.udpSocketDidSendData(s, tag);
            else
                d.udpSocketDidNotSendData(s, tag, failure);
        });
    });
}

bool UdpSocket::getHost(std::string* host, uint16_t* port, const UdpAddress& address) {
    boost::system::error_code ec;
    std::string text = address.endpoint.address().to_string(ec);
    if (ec) return false;
    if (host) *host = text;
    if (port) *port = address.endpoint.port();
    return true;
}

}  // namespace platform
