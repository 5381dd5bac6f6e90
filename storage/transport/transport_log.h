// Log lines of the transport, the pool and the lines, through the client's
// ErrorHandler (a null handler logs nothing).
#pragma once

#include <cstdint>

struct ErrorHandler;

namespace tidecore {

void transportLogInfo(ErrorHandler* logger, const char* format, ...) __attribute__((format(printf, 2, 3)));
void transportLogError(ErrorHandler* logger, uint32_t code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace tidecore
