// Waiting for a process to end, for tests: through a process descriptor, so
// nothing sleeps or polls the process table.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>

namespace testing_support {

// Blocks until PID has ended (an unreaped zombie counts), at most LIMIT when
// one is given. Returns at once when PID is already gone.
void waitForExit(pid_t pid, std::optional<std::chrono::milliseconds> limit = std::nullopt);

}  // namespace testing_support
