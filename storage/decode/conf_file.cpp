// The conf file reader and the test switch read through it.
#include "storage/decode/conf_file.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "storage/decode/c_boundary.h"
#include "tidecore/conf_file.h"
#include "tidecore/result_codes.h"

struct ConfFile {
    std::string text;   // the file's bytes as they were when it was opened
    uint32_t reserved;  // always 0
};

namespace {

constexpr size_t kMaxLineLength = 303;
constexpr uint32_t kSwitchValueSize = 256;

// The next line of TEXT from AT on, with its comment removed, into LINE;
// false at the end of the text.
bool readLine(std::string_view text, size_t& at, std::string& line) {
    line.clear();
    bool any = false, comment = false;
    while (at < text.size()) {
        const char c = text[at++];
        any = true;
        if (c == '\n') break;
        if (comment) continue;
        if (c == '#') {
            if (!line.empty() && line.back() == '\\') {
                line.back() = '#';
            } else {
                comment = true;
            }
            continue;
        }
        if (line.size() < kMaxLineLength) line += c;
    }
    return any;
}

std::string trimBlanks(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Calls USE with the value of every line of TAG until it returns true;
// false when none did.
bool forEachValue(const ConfFile* handle, const char* tag, const std::function<bool(const std::string&)>& use) {
    if (!handle) return false;
    const size_t tagLength = std::strlen(tag);
    std::string line;
    for (size_t at = 0; readLine(handle->text, at, line);) {
        if (line.empty() || line.compare(0, tagLength, tag) != 0) continue;
        const size_t equals = line.find('=', tagLength);
        if (equals == std::string::npos) continue;
        if (use(trimBlanks(line.substr(equals + 1)))) return true;
    }
    return false;
}

// The first kMaxConfFileSize bytes of the regular file at PATH, opened
// without waiting (a FIFO would hold the open up until a writer came) and
// without taking a terminal over; nothing for anything else.
std::optional<std::string> readRegularFile(const char* path) {
    int fd;
    do {
        fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::string text;
    char buffer[8192];
    while (text.size() < tidecore::decode::kMaxConfFileSize) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, tidecore::decode::kMaxConfFileSize - text.size()));
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

}  // namespace

namespace tidecore::decode {

uint32_t createConfFileFromText(ConfFile** handle, std::string_view text) {
    if (!handle) return I2_RC_INVALID_PARAMETER;
    return tidecore::cBoundary([&]() -> uint32_t {
        *handle = new ConfFile{std::string(text.substr(0, kMaxConfFileSize)), 0};
        return I2_RC_NO_ERROR;
    });
}

}  // namespace tidecore::decode

extern "C" {

uint32_t createConfFile(ConfFile** handle, const char* path) {
    if (!handle || !path) return I2_RC_INVALID_PARAMETER;
    return tidecore::cBoundary([&]() -> uint32_t {
        // A FIFO, a device or an endless file in its place must not hold the
        // caller up: only the first bytes of a regular file are read.
        const std::optional<std::string> text = readRegularFile(path);
        if (!text) return I2_RC_FILE_IS_NOT_FOUND;
        return tidecore::decode::createConfFileFromText(handle, *text);
    });
}

uint32_t destroyConfFile(ConfFile** handle) {
    if (!handle) return I2_RC_INVALID_PARAMETER;
    delete *handle;
    *handle = nullptr;
    return I2_RC_NO_ERROR;
}

uint32_t getConfFileString(ConfFile* handle, const char* tag, const char* defaultValue, char* buffer,
                           uint32_t size) {
    if (!tag || !defaultValue || !buffer) return I2_RC_INVALID_PARAMETER;
    return tidecore::cBoundary([&]() -> uint32_t {
        std::string chosen = defaultValue;
        forEachValue(handle, tag, [&](const std::string& value) {
            if (value.empty()) return false;
            chosen = value;
            return true;
        });
        if (chosen.size() >= size) return I2_RC_BUFFER_IS_TOO_SMALL;
        std::memcpy(buffer, chosen.c_str(), chosen.size() + 1);
        return I2_RC_NO_ERROR;
    });
}

uint32_t getConfFileInt(ConfFile* handle, const char* tag, int32_t defaultValue, int32_t* number) {
    if (!tag || !number) return I2_RC_INVALID_PARAMETER;
    *number = defaultValue;
    return tidecore::cBoundary([&]() -> uint32_t {
        forEachValue(handle, tag, [&](const std::string& value) {
            char* end = nullptr;
            errno = 0;
            const long v = std::strtol(value.c_str(), &end, 10);
            const bool digits = end != value.c_str() && value[0] != ' ' && value[0] != '\t';
            if (!digits) return false;
            *number = static_cast<int32_t>(v);
            return true;
        });
        return I2_RC_NO_ERROR;
    });
}

}  // extern "C"

namespace tidecore::decode {

bool fakeEventsSwitchedOn() {
    ConfFile* file = nullptr;
    if (createConfFile(&file, "i2apitest.conf") != I2_RC_NO_ERROR) return false;
    char value[kSwitchValueSize] = {};
    const uint32_t rc = getConfFileString(file, "FakeEvent", "FALSE", value, sizeof value);
    destroyConfFile(&file);
    return rc == I2_RC_NO_ERROR && strcasecmp(value, "TRUE") == 0;
}

}  // namespace tidecore::decode
