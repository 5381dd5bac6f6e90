/*
 * Copies a text that need not end in a terminator into malloc'd memory and adds one for C callers.
 */
#include "storage/services/malloc_text.h"

#include <cstdlib>
#include <cstring>

namespace tidecore::services {

char* mallocCopy(std::string_view text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

}  // namespace tidecore::services
