// Sending one request and collecting its replies: multicast rounds with the
// previous-responder list, unicast retries, and the TCP repeat of a reply
// that did not fit a datagram. Every wait goes through Timing, so tests can
// run the same rounds on a clock of their own.
#pragma once

#include "wire.h"

#include <poll.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace slp {

struct Timing {
    std::function<std::chrono::steady_clock::time_point()> now;
    // poll(2): waits at most the given milliseconds for the descriptors.
    std::function<int(pollfd*, nfds_t, int)> poll;

    static Timing system();
};

// One reply and the address (dotted IPv4) of the agent that sent it.
struct Response {
    std::string from;
    wire::Reply reply;
};

// Gets a response; returns false to end the exchange.
using ResponseSink = std::function<bool(const Response&)>;

enum class Outcome { Done, Stopped, TimedOut, NetworkError };

// Multicasts REQUEST on every multicast-capable IPv4 interface in rounds
// ("net.slp.multicastTimeouts") within "net.slp.multicastMaximumWait". Each
// round carries the agents that answered so far; the rounds end when a
// repeat brings no new agent, when the waits are used up, or when the list
// no longer fits "net.slp.MTU". Each agent's reply reaches SINK once.
Outcome multicastExchange(wire::Request request, const Timing& timing, const ResponseSink& sink);

// Sends REQUEST to the agent at ADDRESS (dotted IPv4), repeating it after
// each of "net.slp.unicastTimeouts" until a reply comes, within
// "net.slp.unicastMaximumWait". TimedOut when none came.
Outcome unicastExchange(wire::Request request, const std::string& address, const Timing& timing,
                        const ResponseSink& sink);

// The IPv4 addresses of the interfaces that are up and multicast-capable;
// with "net.slp.interfaces" set, only the addresses it lists ("none" when it
// lists no usable one, so nothing is sent).
std::vector<std::string> multicastInterfaces();

// True when TEXT is a dotted IPv4 address ("10.0.0.5"; no other spelling).
bool isDottedIPv4(const char* text);

}  // namespace slp
