/*
 * Runs a websocket client on its own thread, sending texts in order and dropping what the server
 * sends. open() starts a chain of handlers: resolve, connect, handshake, then a read loop and
 * pump(), which writes the queue one text at a time. send() and close() touch the queue and flags
 * under the mutex and post stream work to the io_context. Failures in the chain end in fail(),
 * which marks the connection Closed.
 */
#include "platform/net/websocket_connection.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

struct Address {
    std::string host, port, path;
};

std::optional<Address> parseAddress(const std::string& url) {
    const std::string scheme = "ws://";
    if (url.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
    const std::string rest = url.substr(scheme.size());
    const auto slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    Address a;
    a.path = slash == std::string::npos ? "/" : rest.substr(slash);
    const auto colon = authority.rfind(':');
    if (colon == std::string::npos) {
        a.host = authority;
        a.port = "80";
    } else {
        a.host = authority.substr(0, colon);
        a.port = authority.substr(colon + 1);
        // Five digits at most keep std::stoul from throwing; 99999 gets that far and fails the
        // range test.
        if (a.port.empty() || a.port.size() > 5 || a.port.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(a.port) > 65535)
            return std::nullopt;
    }
    if (a.host.empty()) return std::nullopt;
    return a;
}

}  // namespace

// Everything below runs on the connection's thread, except where a member
// says it is shared (under mutex).
struct WebSocketConnection::Session {
    explicit Session(std::atomic<WebSocketState>& s) : state(s) {}

    std::atomic<WebSocketState>& state;
    asio::io_context io;
    tcp::resolver resolver{io};
    websocket::stream<beast::tcp_stream> ws{io};
    beast::flat_buffer incoming;
    Address address;
    std::thread thread;
    // async_write() refers to these bytes until its handler runs, so they cannot live in a local
    // variable.
    std::string writing;  // the text being written

    std::mutex mutex;                // shared: the four below, and moves of the state to Open
    std::deque<std::string> queue;   // texts not yet written
    // Stays true once the closing handshake has begun, which bars any further write.
    bool writeUnderWay = false;
    bool closeWanted = false;
    bool started = false;

    void start() {
        resolver.async_resolve(address.host, address.port, [this](beast::error_code resolved, tcp::resolver::results_type r) {
            // close() can come just after a step has succeeded, when there is nothing left to
            // cancel, so each step asks again.
            if (resolved || givenUp()) return fail();
            auto& socket = beast::get_lowest_layer(ws);
            socket.expires_after(std::chrono::seconds(30));
            socket.async_connect(r, [this](beast::error_code connected, const tcp::endpoint&) {
                if (connected || givenUp()) return fail();
                // The websocket stream applies its own time-outs from here; the 30 seconds set
                // above would otherwise run on and cut the connection.
                beast::get_lowest_layer(ws).expires_never();
                ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
                ws.async_handshake(address.host + ":" + address.port, address.path,
                                   [this](beast::error_code ec) { opened(ec); });
            });
        });
    }

    bool givenUp() {
        std::lock_guard lock(mutex);
        return closeWanted;
    }

    void opened(beast::error_code ec) {
        if (ec) return fail();
        {
            // Testing closeWanted and moving to Open under one lock leaves no gap: either close()
            // is seen here, or it finds Open and posts pump() itself.
            std::lock_guard lock(mutex);
            if (closeWanted) {
                // Given up while opening.
                queue.clear();
                beast::get_lowest_layer(ws).close();
                state = WebSocketState::Closed;
                return;
            }
            state = WebSocketState::Open;
        }
        read();
        // Starts on the texts that send() accepted while the connection was opening.
        pump();
    }

    void read() {
        ws.async_read(incoming, [this](beast::error_code ec, std::size_t) {
            if (ec) return fail();
            // The content is unused, but reading must go on: it is how pings are answered and the
            // server's close is noticed.
            incoming.consume(incoming.size());
            read();
        });
    }

    // Writes the next text, or closes once every text is written and a close is wanted.
    void pump() {
        std::unique_lock lock(mutex);
        // The stream allows one write at a time, and the handler of the write under way calls
        // pump() again. Closing still passes, so texts queued before close() go out ahead of the
        // close frame.
        if (writeUnderWay || (state != WebSocketState::Open && state != WebSocketState::Closing)) return;
        if (queue.empty()) {
            if (!closeWanted) return;
            writeUnderWay = true;  // nothing more is written
            lock.unlock();
            ws.async_close(websocket::close_code::normal, [this](beast::error_code ec) {
                // The read ends when the server's close frame arrives; a failed close ends here.
                if (ec) fail();
            });
            return;
        }
        writing = std::move(queue.front());
        queue.pop_front();
        writeUnderWay = true;
        lock.unlock();
        ws.text(true);
        ws.async_write(asio::buffer(writing), [this](beast::error_code ec, std::size_t) {
            {
                // The block ends before fail() or pump() takes the same mutex, which is not
                // recursive.
                std::lock_guard written(mutex);
                writeUnderWay = false;
            }
            if (ec) return fail();
            pump();
        });
    }

    // Can run more than once: closing the socket ends other pending operations with errors, and
    // their handlers come here too.
    void fail() {
        std::lock_guard lock(mutex);
        queue.clear();
        state = WebSocketState::Closed;
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().close(ignored);
    }
};

WebSocketConnection::WebSocketConnection(std::string url)
    : url_(std::move(url)), session_(std::make_unique<Session>(state_)) {}

WebSocketConnection::~WebSocketConnection() {
    // Makes run() return without finishing, so texts still queued are lost. The join must follow
    // before session_ is destroyed, because the thread uses it.
    session_->io.stop();
    if (session_->thread.joinable()) session_->thread.join();
}

void WebSocketConnection::open() {
    auto& s = *session_;
    {
        std::lock_guard lock(s.mutex);
        if (s.started) return;
        s.started = true;
        auto address = parseAddress(url_);
        // started stays set, so a later open() does not try again.
        if (!address || s.closeWanted) {
            state_ = WebSocketState::Closed;
            return;
        }
        s.address = std::move(*address);
    }
    // An operation must be pending before the thread starts, as run() returns at once when it has
    // no work.
    s.start();
    s.thread = std::thread([&s] { s.io.run(); });
}

bool WebSocketConnection::send(std::string text) {
    auto& s = *session_;
    std::lock_guard lock(s.mutex);
    const auto state = state_.load();
    if (state == WebSocketState::Closing || state == WebSocketState::Closed || s.closeWanted) return false;
    s.queue.push_back(std::move(text));
    // Posted because the stream belongs to the connection's thread. Before Open the text just
    // waits for opened().
    if (state == WebSocketState::Open) asio::post(s.io, [&s] { s.pump(); });
    return true;
}

void WebSocketConnection::close() {
    auto& s = *session_;
    std::lock_guard lock(s.mutex);
    if (s.closeWanted || state_ == WebSocketState::Closed) return;
    s.closeWanted = true;
    // Closing refuses new texts at once, while pump() still writes those already queued.
    if (state_ == WebSocketState::Open) {
        state_ = WebSocketState::Closing;
        asio::post(s.io, [&s] { s.pump(); });
    } else if (!s.started) {
        state_ = WebSocketState::Closed;
    } else {
        // Still opening: what is under way ends as given up.
        asio::post(s.io, [&s] {
            // The pending step then ends with an error and its handler goes to fail(), which sets
            // Closed.
            s.resolver.cancel();
            beast::get_lowest_layer(s.ws).cancel();
        });
    }
}

}  // namespace platform
