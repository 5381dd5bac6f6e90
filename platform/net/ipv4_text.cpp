#include "platform/net/ipv4_text.h"

#include <arpa/inet.h>

#include <string>

namespace platform {

bool isDottedIPv4(std::string_view text) {
    in_addr a{};
    // inet_pton takes the four-part decimal form alone, leading zeros refused.
    return text.size() <= 15 && inet_pton(AF_INET, std::string(text).c_str(), &a) == 1;
}

}  // namespace platform
