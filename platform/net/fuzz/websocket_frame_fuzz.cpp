// What a websocket server sends to the client connection after the
// handshake: arbitrary bytes as frames (texts, binary, fragments, pings,
// closes, bad headers), then the end of the stream. The connection reads and
// drops them; it must end Closed, whatever came.
#include "platform/net/websocket_connection.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

namespace {

struct Server {
    asio::io_context io;
    tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
    std::string url = "ws://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()) + "/";
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Server server;
    std::thread peer([&] {
        boost::system::error_code ec;
        tcp::socket socket(server.io);
        server.acceptor.accept(socket, ec);
        if (ec) return;
        websocket::stream<tcp::socket> ws(std::move(socket));
        ws.accept(ec);
        if (ec) return;
        auto& raw = ws.next_layer();
        asio::write(raw, asio::buffer(data, size), ec);
        raw.shutdown(tcp::socket::shutdown_send, ec);
        // Whatever the client answers (pongs, its close), until it has gone.
        char sink[4096];
        while (!ec) raw.read_some(asio::buffer(sink), ec);
    });
    {
        platform::WebSocketConnection connection(server.url);
        connection.open();
        (void)connection.send("hello");
        while (connection.readyState() != platform::WebSocketState::Closed) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    peer.join();
    return 0;
}
