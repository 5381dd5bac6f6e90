// Codes looked up by their text, without regard to case.
#pragma once

#include <strings.h>

#include <cstddef>
#include <cstdint>

namespace tidecore::decode {

struct NamedCode {
    const char* name;
    uint32_t code;
};

// The code of the first row whose name equals TEXT whole, ignoring case;
// false when none does (or TEXT is null).
template <size_t N>
bool codeByName(const NamedCode (&rows)[N], const char* text, uint32_t* code) {
    if (text == nullptr) return false;
    for (const NamedCode& row : rows) {
        if (strcasecmp(row.name, text) == 0) {
            *code = row.code;
            return true;
        }
    }
    return false;
}

}  // namespace tidecore::decode
