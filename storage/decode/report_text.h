// A report text that grows at its end inside the caller's buffer and is cut,
// still terminated, where the buffer ends.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace tidecore::decode {

class ReportText {
public:
    // TEXT already holds a terminated text (or CAPACITY is 0); appending goes on after it.
    ReportText(char* text, size_t capacity) : text_(text), capacity_(capacity) {
        start_ = length_ = (text_ && capacity_) ? strnlen(text_, capacity_ - 1) : 0;
        if (text_ && capacity_) text_[length_] = '\0';
    }

    __attribute__((format(printf, 2, 3))) void add(const char* format, ...) {
        if (!text_ || length_ + 1 >= capacity_) return;
        va_list args;
        va_start(args, format);
        const int wanted = std::vsnprintf(text_ + length_, capacity_ - length_, format, args);
        va_end(args);
        if (wanted < 0) {
            text_[length_] = '\0';
            return;
        }
        const size_t room = capacity_ - length_ - 1;
        length_ += static_cast<size_t>(wanted) < room ? static_cast<size_t>(wanted) : room;
    }

    // The characters appended since construction.
    size_t appended() const { return length_ - start_; }

private:
    char* text_;
    size_t capacity_;
    size_t start_;
    size_t length_;
};

}  // namespace tidecore::decode
