#include "tidecore/error_handler.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/files/fd_io.h"
#include "platform/files/file_lock.h"
#include "platform/process/thread_id.h"
#include "platform/system_log.h"
#include "storage/decode/c_boundary.h"
#include "storage/transport/time_stamp.h"
#include "tidecore/result_codes.h"

struct ErrorHandler {
    std::string name;
    uint32_t sinks = 0;
    uint8_t level = 0;
    std::string filePath;
    uint32_t lineLimit = 0;     // 0: no limit
    uint32_t linesWritten = 1;  // counts from 1, as the limit does
    bool writeFailed = false;   // the last line could not be written (told once on the system log)
    std::mutex mutex;           // one message at a time
};

namespace {

constexpr int kPriorityError = LOG_ERR;   // 3
constexpr int kPriorityInfo = LOG_INFO;   // 6
constexpr size_t kDumpBytesPerLine = 16;

std::string vformat(const char* format, va_list args) {
    if (format == nullptr) return {};
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return {};
    std::string text(static_cast<size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

std::string format(const char* fmt, ...) TIDECORE_PRINTF(1, 2);
std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = vformat(fmt, args);
    va_end(args);
    return text;
}

// "MM/DD/YYYY hh:mm:ss [name:pid:tid] "
std::string linePrefix(const ErrorHandler& handler) {
    return tidecore::localTimeStamp() + format(" [%s:%d:%ld] ", handler.name.c_str(), static_cast<int>(::getpid()),
                                               platform::currentThreadId());
}

int openLogFile(const std::string& path, int extraFlags) {
    return platform::openResumed(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | extraFlags, 0600);
}

// Writes one line to every sink of the handler, leaving errno as it was.
// The caller holds the handler's mutex.
void writeLine(ErrorHandler& handler, int priority, const std::string& text) {
    const int savedErrno = errno;
    const std::string prefix = linePrefix(handler);
    const std::string line = prefix + text + "\n";
    if (handler.sinks & ERROR_HANDLER_STDOUT) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
    if (handler.sinks & ERROR_HANDLER_SYSLOG) {
        platform::systemLog(priority, prefix);
        platform::systemLog(priority, text);
    }
    if ((handler.sinks & ERROR_HANDLER_FILE) &&
        (handler.lineLimit == 0 || handler.linesWritten < handler.lineLimit)) {
        // Opened for append per line: one write per line, so handlers of
        // several processes on one file never split each other's lines.
        // A line reaches the file whole or not at all: what a short write (a
        // full disk) left of it is cut back under the file's lock, before a
        // writer of another process appends behind it.
        const int fd = openLogFile(handler.filePath, O_APPEND);
        if (fd >= 0) {
            platform::lockFile(fd, LOCK_EX);
            struct stat before {};
            const bool sized = ::fstat(fd, &before) == 0;
            const bool written = platform::writeAll(fd, line);
            if (written) {
                ++handler.linesWritten;
            } else {
                const int error = errno;
                if (sized) {
                    const int ignored = ::ftruncate(fd, before.st_size);
                    (void)ignored;
                }
                if (!handler.writeFailed)
                    platform::systemLog(kPriorityError, "log " + handler.filePath + ": a line could not be written (" +
                                                            std::strerror(error) +
                                                            "); lines are lost until writing works again");
            }
            handler.writeFailed = !written;
            ::close(fd);  // and with it the lock
        }
    }
    errno = savedErrno;
}

void writeMessage(ErrorHandler* handler, int priority, const std::string& text) {
    std::lock_guard<std::mutex> lock(handler->mutex);
    writeLine(*handler, priority, text);
}

bool enabled(const ErrorHandler* handler, uint8_t level) { return handler != nullptr && handler->level >= level; }

}  // namespace

extern "C" {

uint32_t createErrorHandler(ErrorHandler** handler, const ErrorHandlerConfig* config) {
    if (handler == nullptr || config == nullptr) return I2_RC_INVALID_PARAMETER;
    return tidecore::cBoundary([&]() -> uint32_t {
        if (config->fileFlag) {
            if (config->filePath == nullptr) return I2_RC_INVALID_PARAMETER;
            if (std::strlen(config->filePath) > ERROR_HANDLER_MAX_PATH) return I2_RC_PATH_IS_TOO_LONG;
            const int fd = openLogFile(config->filePath, O_TRUNC);
            if (fd < 0) {
                const int error = errno;
                std::printf("createErrorhandler failed - (%d) - %s\n", error, std::strerror(error));
                std::fflush(stdout);
                return I2_RC_OPERATION_FAILED;
            }
            ::close(fd);
        }
        auto h = std::make_unique<ErrorHandler>();
        const char* name = config->name && *config->name ? config->name : "NONAME";
        h->name.assign(name, ::strnlen(name, ERROR_HANDLER_MAX_NAME));
        h->sinks = (config->stdoutFlag ? ERROR_HANDLER_STDOUT : 0) | (config->syslogFlag ? ERROR_HANDLER_SYSLOG : 0) |
                   (config->fileFlag ? ERROR_HANDLER_FILE : 0) | (config->fourthFlag ? ERROR_HANDLER_FOURTH : 0);
        h->level = config->level;
        if (config->fileFlag) h->filePath = config->filePath;
        h->lineLimit = static_cast<uint32_t>(static_cast<uint64_t>(config->fileSizeKB) * 1024 / 80);
        *handler = h.release();
        if (enabled(*handler, ERROR_HANDLER_LEVEL_ERROR)) writeMessage(*handler, kPriorityInfo, "Error Log started");
        return I2_RC_NO_ERROR;
    });
}

uint32_t destroyErrorHandler(ErrorHandler** handler) {
    if (handler == nullptr) return I2_RC_INVALID_PARAMETER;
    delete *handler;
    *handler = nullptr;
    return I2_RC_NO_ERROR;
}

// The message calls write nothing when the line cannot be formed or written
// (no memory, a lock the system refused); the caller goes on.

void logInfoMsg(ErrorHandler* handler, const char* fmt, ...) {
    if (!enabled(handler, ERROR_HANDLER_LEVEL_INFO)) return;
    va_list args;
    va_start(args, fmt);
    tidecore::cBoundaryVoid([&] { writeMessage(handler, kPriorityInfo, vformat(fmt, args)); });
    va_end(args);
}

void logErrMsg(ErrorHandler* handler, uint32_t code, const char* fmt, ...) {
    if (!enabled(handler, ERROR_HANDLER_LEVEL_ERROR)) return;
    va_list args;
    va_start(args, fmt);
    tidecore::cBoundaryVoid([&] {
        std::string text = "ERR " + vformat(fmt, args);
        text += format(" - (0x%x) %s", code, getErrorDescription(code));
        writeMessage(handler, kPriorityError, text);
    });
    va_end(args);
}

void logSysErrMsg(ErrorHandler* handler, const char* fmt, ...) {
    const int error = errno;
    if (!enabled(handler, ERROR_HANDLER_LEVEL_ERROR)) return;
    va_list args;
    va_start(args, fmt);
    tidecore::cBoundaryVoid([&] {
        std::string text = vformat(fmt, args);
        text += format(" - syserr: (%d) %s", error, std::strerror(error));
        writeMessage(handler, kPriorityError, text);
    });
    va_end(args);
}

void logDataMsg(ErrorHandler* handler, const void* data, uint32_t length, const char* fmt, ...) {
    if (!enabled(handler, ERROR_HANDLER_LEVEL_DATA)) return;
    va_list args;
    va_start(args, fmt);
    tidecore::cBoundaryVoid([&] {
        std::string text = vformat(fmt, args);
        text += format(" (DATA length %d)", static_cast<int>(length));
        if (data == nullptr) length = 0;

        std::lock_guard<std::mutex> lock(handler->mutex);
        writeLine(*handler, kPriorityInfo, text);
        const auto* bytes = static_cast<const uint8_t*>(data);
        char line[80];  // "ffffffff-ffffffff:" and 16 bytes
        for (uint32_t offset = 0; offset < length; offset += kDumpBytesPerLine) {
            const uint32_t n = std::min<uint32_t>(kDumpBytesPerLine, length - offset);
            getByteHexString(line, sizeof line, bytes + offset, n, offset);
            writeLine(*handler, kPriorityInfo, line);
        }
    });
    va_end(args);
}

uint32_t getByteHexString(char* out, uint32_t outLength, const uint8_t* data, uint32_t length, uint32_t offset) {
    if (out == nullptr || data == nullptr || length == 0 || length > kDumpBytesPerLine)
        return I2_RC_INVALID_PARAMETER;
    return tidecore::cBoundary([&]() -> uint32_t {
        std::string line = format("%04x-%04x:", offset, offset + length - 1);
        for (uint32_t i = 0; i < length; ++i) line += format(" %02x", data[i]);
        if (line.size() + 1 > outLength) return I2_RC_BUFFER_IS_TOO_SMALL;
        std::memcpy(out, line.c_str(), line.size() + 1);
        return I2_RC_NO_ERROR;
    });
}

uint32_t getWordHexString(char* out, uint32_t outLength, const uint16_t* words, uint32_t count, uint32_t offset) {
    if (out == nullptr || words == nullptr || count == 0 || count > kDumpBytesPerLine / 2)
        return I2_RC_INVALID_PARAMETER;
    return tidecore::cBoundary([&]() -> uint32_t {
        std::string line = format("%04x-%04x:", offset, offset + count * 2 - 1);
        for (uint32_t i = 0; i < count; ++i) line += format(" %04x", words[i]);
        if (line.size() + 1 > outLength) return I2_RC_BUFFER_IS_TOO_SMALL;
        std::memcpy(out, line.c_str(), line.size() + 1);
        return I2_RC_NO_ERROR;
    });
}

}  // extern "C"
