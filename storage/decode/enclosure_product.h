// What the enclosure rules read of an enclosure information record: its
// product code c (byte 14), its platform word (bytes 28-29) and platform
// byte P (byte 29), and small tests on them.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "tidecore/decode_enclosure.h"

namespace tidecore::decode {

struct EnclosureProduct {
    uint8_t code;
    uint16_t platformWord;
    uint8_t platform;

    explicit EnclosureProduct(const EnclosureInfoRecord& info)
        : code(info.ei_u8ProductCode),
          platformWord(info.ei_u16Platform),
          platform(static_cast<uint8_t>(info.ei_u16Platform >> 8)) {}

    bool is(std::initializer_list<int> codes) const {
        for (const int c : codes) {
            if (code == c) return true;
        }
        return false;
    }
    bool within(int low, int high) const { return code >= low && code <= high; }
    // Platform byte 4 or 5: the product answers by its platform, not its code.
    bool platformRules() const { return platform == 4 || platform == 5; }
};

}  // namespace tidecore::decode
