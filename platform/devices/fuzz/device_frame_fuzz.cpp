// What a device service sends to a program's device registry: its hello with
// the targets it serves, then arrivals, removals and the answer to one
// command. The input is the service's side of the stream: its first frame
// (by the length it announces) answers the hello; the rest is sent once the
// client has asked its first command (or has gone).
#include "platform/devices/device_registry.h"
#include "platform/devices/device_service_client.h"
#include "platform/devices/device_service_protocol.h"
#include "platform/files/unique_fd.h"
#include "testing/temp_dir.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace dev = platform::devices;

namespace {

void sendAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0) return;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
}

// The service's end: a listening socket for the whole run.
struct Service {
    testing_support::TempDir folder{"device-frame-fuzz"};
    std::string path = folder.file("devices.sock");
    platform::UniqueFd listening{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};

    Service() {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        if (::bind(listening.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listening.get(), 4) != 0)
            std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Service service;
    size_t first = size;
    if (size >= 4) {
        const size_t announced = size_t{data[0]} | size_t{data[1]} << 8 | size_t{data[2]} << 16 | size_t{data[3]} << 24;
        first = announced <= size - 4 ? 4 + announced : size;
    }
    std::thread peer([&] {
        platform::UniqueFd c(::accept4(service.listening.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!c) return;
        (void)dev::readFrame(c.get());  // the hello
        sendAll(c.get(), data, first);
        // A hello cut short: nothing more comes, so the client's read ends.
        if (first == size) ::shutdown(c.get(), SHUT_WR);
        (void)dev::readFrame(c.get());  // the command, or the client's end
        sendAll(c.get(), data + first, size - first);
        ::shutdown(c.get(), SHUT_RDWR);
    });
    {
        dev::DeviceRegistry registry;
        auto client = dev::DeviceServiceClient::connect(registry, service.path);
        if (client) {
            const auto targets = registry.targets();
            if (!targets.empty() && !targets[0].paths.empty()) {
                const uint8_t cdb[16] = {0xD8, 0xBA, 0x03, 0x04};
                uint8_t buffer[64] = {}, sense[18] = {};
                dev::PassThroughRequest request{cdb, dev::DataDirection::FromDevice, buffer, sense, 10};
                const auto result = registry.passThrough(targets[0].targetId, targets[0].paths[0].pathId, request);
                if (result.transferred > sizeof buffer || result.senseLength > sizeof sense) __builtin_trap();
            }
            client->close();
        }
    }
    peer.join();
    return 0;
}
