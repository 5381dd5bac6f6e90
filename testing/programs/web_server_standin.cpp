// Stand-in for the web stack's application server and websocket server.
//
// Started as "<name> port=N host=ADDRESS" like the bundle's own servers. It
// listens on ADDRESS:N, answers every HTTP request with a short text naming
// itself and the request, accepts websocket clients on any path and prints
// each text message it receives on a line of its own on standard output.
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

std::string gName;

void serveWebsocket(tcp::socket socket, http::request<http::string_body> upgrade) {
    websocket::stream<tcp::socket> ws(std::move(socket));
    ws.accept(upgrade);
    for (;;) {
        beast::flat_buffer buffer;
        ws.read(buffer);
        if (ws.got_text()) std::cout << beast::buffers_to_string(buffer.data()) << std::endl;
    }
}

void serve(tcp::socket socket) {
    try {
        beast::flat_buffer buffer;
        for (;;) {
            http::request<http::string_body> req;
            http::read(socket, buffer, req);
            if (websocket::is_upgrade(req)) return serveWebsocket(std::move(socket), std::move(req));
            http::response<http::string_body> res{http::status::ok, req.version()};
            res.set(http::field::content_type, "text/plain");
            res.body() = gName + " answered " + std::string(req.method_string()) + " " +
                         std::string(req.target()) + "\n";
            res.keep_alive(req.keep_alive());
            res.prepare_payload();
            http::write(socket, res);
            if (!res.keep_alive()) return;
        }
    } catch (const std::exception&) {
        // The peer went away; nothing more to do for this connection.
    }
}

std::string argument(int argc, char** argv, std::string_view key) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a.substr(0, key.size()) == key) return std::string(a.substr(key.size()));
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    std::string_view self = argv[0];
    gName = std::string(self.substr(self.rfind('/') + 1));
    std::string port = argument(argc, argv, "port=");
    std::string host = argument(argc, argv, "host=");
    if (port.empty() || host.empty()) {
        std::cerr << gName << ": usage: " << gName << " port=N host=ADDRESS" << std::endl;
        return 2;
    }
    try {
        asio::io_context io;
        tcp::endpoint where(asio::ip::make_address(host), static_cast<unsigned short>(std::stoi(port)));
        tcp::acceptor acceptor(io, where);
        std::cout << gName << " listening on " << host << ":" << port << std::endl;
        for (;;) std::thread(serve, acceptor.accept()).detach();
    } catch (const std::exception& e) {
        std::cerr << gName << ": " << e.what() << std::endl;
        return 1;
    }
}
