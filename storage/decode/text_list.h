// Texts built of items joined by ", " (lists of speeds, features, levels),
// gathered in a fixed area: the decoders never allocate.
#pragma once

#include <cstddef>
#include <cstring>

namespace tidecore::decode {

class TextList {
public:
    // Items that would not fit the area are left out; the longest list of the
    // decoders (eight classes of service) takes about 210 characters.
    void add(const char* item) {
        const size_t separator = length_ == 0 ? 0 : 2;
        const size_t itemLength = std::strlen(item);
        if (length_ + separator + itemLength >= sizeof text_) return;
        std::memcpy(text_ + length_, ", ", separator);
        std::memcpy(text_ + length_ + separator, item, itemLength + 1);
        length_ += separator + itemLength;
    }
    bool empty() const { return length_ == 0; }
    // Copies the list into DST (which the caller sized) and returns its length.
    int copyTo(char* dst) const {
        std::memcpy(dst, text_, length_ + 1);
        return static_cast<int>(length_);
    }

private:
    char text_[256] = "";
    size_t length_ = 0;
};

}  // namespace tidecore::decode
