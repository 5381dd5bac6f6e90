// Texts built of items joined by ", " (lists of speeds, features, levels).
#pragma once

#include <cstring>
#include <string>

namespace tidecore::decode {

class TextList {
public:
    void add(const char* item) {
        if (!text_.empty()) text_ += ", ";
        text_ += item;
    }
    bool empty() const { return text_.empty(); }
    // Copies the list into DST (which the caller sized) and returns its length.
    int copyTo(char* dst) const {
        std::memcpy(dst, text_.c_str(), text_.size() + 1);
        return static_cast<int>(text_.size());
    }

private:
    std::string text_;
};

}  // namespace tidecore::decode
