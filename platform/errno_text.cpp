#include "platform/errno_text.h"

#include <cstring>

namespace platform {

std::string errnoText(std::string_view what, int err) {
    return std::string(what) + ": " + std::strerror(err);
}

}  // namespace platform
