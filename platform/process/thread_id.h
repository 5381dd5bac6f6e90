// The kernel's id of the calling thread (what log lines and the process
// table show; the initial thread's equals the process id).
#pragma once

namespace platform {

long currentThreadId();

}  // namespace platform
