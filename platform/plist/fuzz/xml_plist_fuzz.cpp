// A property list as the OS bridge reads it from a file of the host.
#include "platform/plist/xml_plist.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto value = platform::parseXmlPlist(std::string_view(reinterpret_cast<const char*>(data), size));
    if (value) (void)value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return 0;
}
