// A child program that a test talks to line by line: its standard input and
// output are pipes (standard error joins the output), started from an
// argument list with extra environment variables.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/unique_fd.h"

namespace testing_support {

class InteractiveChild {
public:
    // Throws std::runtime_error when it cannot start.
    InteractiveChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::vector<std::pair<std::string, std::string>>& environment = {});
    ~InteractiveChild();  // SIGTERM when still running, then waits
    InteractiveChild(const InteractiveChild&) = delete;
    InteractiveChild& operator=(const InteractiveChild&) = delete;

    void writeLine(const std::string& line);
    // The next line of output; nothing at its end, or when none comes within
    // ten seconds (a bound on a test's mistake, not a pause).
    std::optional<std::string> readLine();
    // Reads lines until one holds TEXT; false when the output ends first.
    bool waitForLine(const std::string& text);
    // A command line and the line that answers it.
    std::optional<std::string> ask(const std::string& line);

    void signal(int number);
    // Waits for the child to end: its exit status, or 128 + the signal.
    int wait();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    platform::UniqueFd input_, output_;
    std::string buffered_;
};

}  // namespace testing_support
