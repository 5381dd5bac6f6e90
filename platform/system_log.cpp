#include "platform/system_log.h"

#include <syslog.h>

#include <mutex>

namespace platform {
namespace {

std::mutex gMutex;
SystemLogSink& sink() {
    static SystemLogSink s;
    return s;
}

}  // namespace

void systemLog(int priority, const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (sink()) {
            sink()(priority, text);
            return;
        }
    }
    ::syslog(priority, "%s", text.c_str());
}

void setSystemLogSink(SystemLogSink s) {
    std::lock_guard<std::mutex> lock(gMutex);
    sink() = std::move(s);
}

}  // namespace platform
