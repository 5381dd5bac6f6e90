// Texts the services hand to a C caller, who frees them with free().
#pragma once

#include <string_view>

namespace tidecore::services {

// A malloc'd copy of TEXT with a terminator, or null without memory.
char* mallocCopy(std::string_view text);

}  // namespace tidecore::services
