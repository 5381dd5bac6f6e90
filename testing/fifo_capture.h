// A named pipe that catches what a child process writes into it, for tests
// of programs that start a tool and do not wait for it (put a stand-in at
// the tool's path that writes its arguments into the pipe).
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace testing_support {

class FifoCapture {
public:
    // Makes the pipe at PATH (which must not exist) and holds it open for
    // reading, so a writer never blocks on opening it.
    explicit FifoCapture(std::filesystem::path path);
    ~FifoCapture();
    FifoCapture(const FifoCapture&) = delete;
    FifoCapture& operator=(const FifoCapture&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Everything one writer wrote, once it has closed the pipe; nothing when
    // no writer came and went within LIMIT.
    std::optional<std::string> next(std::chrono::milliseconds limit = std::chrono::seconds(20));

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

}  // namespace testing_support
