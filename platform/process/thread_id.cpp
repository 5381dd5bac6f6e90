#include "platform/process/thread_id.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

long currentThreadId() { return static_cast<long>(::syscall(SYS_gettid)); }

}  // namespace platform
