// A websocket client connection (text messages, no TLS) on a thread of its
// own. It is made for an address, opened, sends text messages and closes;
// its ready state says where it stands. Messages from the server are read
// and dropped (the read keeps pings and the server's close answered).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// The ready states, numbered as websocket clients number them.
enum class WebSocketState : long { Connecting = 0, Open = 1, Closing = 2, Closed = 3 };

class WebSocketConnection {
public:
    // For URL, "ws://HOST[:PORT][/PATH]" (port 80 when none is given). Its
    // state is Connecting until open() fails or succeeds.
    explicit WebSocketConnection(std::string url);
    // Ends the connection at once, without the close handshake, and drops
    // the texts not yet sent.
    ~WebSocketConnection();
    WebSocketConnection(const WebSocketConnection&) = delete;
    WebSocketConnection& operator=(const WebSocketConnection&) = delete;

    // Starts opening the connection (once; later calls do nothing). An
    // address that is no "ws://" address, a server that does not answer or
    // refuses the handshake: Closed.
    void open();

    WebSocketState readyState() const { return state_.load(); }
    const std::string& url() const { return url_; }

    // Sends TEXT as one text message: at once when Open, once open while
    // Connecting (texts go in the order they were handed over). False, and
    // nothing sent, when Closing or Closed.
    bool send(std::string text);

    // Closes the connection (texts handed over before are sent first);
    // Closing, then Closed when the server has answered or the connection
    // is lost. A connection still opening is given up: Closed.
    void close();

private:
    struct Session;
    const std::string url_;
    std::atomic<WebSocketState> state_{WebSocketState::Connecting};
    std::unique_ptr<Session> session_;
};

}  // namespace platform
