// An SMB share URL as the mount code takes it from an appliance's reply or
// the user: its host and decoded share, and a path's last component.
#include "platform/volumes/smb_url.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto share = platform::parseSmbUrl(text)) {
        // What the parser promises: neither part empty, no control character, no "/" in the share.
        if (share->host.empty() || share->share.empty()) __builtin_trap();
        for (unsigned char c : share->host + share->share) {
            if (c < 0x20 || c == 0x7F) __builtin_trap();
        }
        if (share->share.find('/') != std::string::npos) __builtin_trap();
    }
    const std::string last = platform::lastPathComponent(text);
    if (last.size() > size || last.find('/') != std::string::npos) __builtin_trap();
    return 0;
}
