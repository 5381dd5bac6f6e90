// Message ports for tests: names no other test process uses, and a port
// served on a thread of its own.
#pragma once

#include "platform/message_port.h"

#include <memory>
#include <string>
#include <thread>

namespace testing_support {

// "corvane.test.<pid>.<WHAT>": a port name of this test process alone.
std::string uniquePortName(const std::string& what);

// Serves NAME with HANDLER on a thread of its own until the object goes,
// when the port is stopped and the thread joined.
struct RunningPort {
    RunningPort(const std::string& name, platform::MessagePortServer::Handler handler);
    ~RunningPort();
    RunningPort(const RunningPort&) = delete;
    RunningPort& operator=(const RunningPort&) = delete;

    std::unique_ptr<platform::MessagePortServer> port;  // null when NAME could not be served
    std::string error;                                  // then why
    std::thread thread;
};

}  // namespace testing_support
