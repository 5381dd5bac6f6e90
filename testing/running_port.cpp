#include "testing/running_port.h"

#include <unistd.h>

namespace testing_support {

std::string uniquePortName(const std::string& what) {
    return "corvane.test." + std::to_string(::getpid()) + "." + what;
}

RunningPort::RunningPort(const std::string& name, platform::MessagePortServer::Handler handler)
    : port(platform::MessagePortServer::create(name, std::move(handler), &error)) {
    if (port) thread = std::thread([this] { port->run(); });
}

RunningPort::~RunningPort() {
    if (port) port->stop();
    if (thread.joinable()) thread.join();
}

}  // namespace testing_support
