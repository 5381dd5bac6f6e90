// The message collections of the event definition loader and of its schema
// validator: one 1024-character text each, filled during one load.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "tidecore/event_strings.h"

namespace tidecore::decode {

class ParseStatus {
public:
    // The loader's own messages go in while the text holds fewer than this.
    static constexpr size_t kOwnLimit = 896;
    // Messages of libxml2 and of the validator, while fewer than this.
    static constexpr size_t kLibraryLimit = 768;

    void clear() { text_[0] = '\0'; length_ = 0; }
    const char* text() const { return text_; }

    // Formats one message (at most 255 characters) and appends it while the
    // text is shorter than LIMIT; never beyond the 1023 characters.
    void add(size_t limit, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void addV(size_t limit, const char* format, va_list args) __attribute__((format(printf, 3, 0)));

private:
    char text_[EVT_STATUS_SIZE] = {};
    size_t length_ = 0;
};

// The loader's collection (checkTextStr writes to it as well).
ParseStatus& loaderStatus();

}  // namespace tidecore::decode
