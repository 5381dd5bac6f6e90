// The two text tables behind getErrorDescription(), for the library's own use.
#pragma once

#include <cstdint>
#include <span>

namespace tidecore {

struct CodeText {
    uint32_t code;
    const char* text;
};

// Library result codes, sorted by code.
std::span<const CodeText> libraryCodeTable();

// Firmware completion texts, sorted by key.
std::span<const CodeText> firmwareKeyTable();

// The firmware key of a firmware error code (see getErrorDescription()).
uint32_t firmwareKeyOf(uint32_t code);

}  // namespace tidecore
