// An SLP reply as the user agent reads it off the network and as discovery
// then takes it apart: the message (service or attribute reply, or the
// length a stream's first bytes announce), each URL it carries, and the
// attribute list as discovery reads it into an appliance record.
#include "appliance/access/discovery_record.h"
#include "fernlink/scan_veltrix_pro_by_slp.h"
#include "platform/slp/wire.h"

#include <slp.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Byte 0 picks the reply kind, bytes 1-2 the XID asked for; the rest is the message.
    if (size < 3) return 0;
    const auto function = data[0] & 1 ? slp::wire::AttrRply : slp::wire::SrvRply;
    const uint16_t xid = static_cast<uint16_t>(data[1] << 8 | data[2]);
    const std::string_view message(reinterpret_cast<const char*>(data + 3), size - 3);
    if (auto length = slp::wire::announcedLength(message); length && *length < 5) __builtin_trap();
    auto reply = slp::wire::decode(message, function, xid);
    if (!reply) return 0;
    for (const auto& entry : reply->urls) {
        std::string url = entry.url;
        SLPSrvURL* parsed = nullptr;
        if (SLPParseSrvURL(url.data(), &parsed) == SLP_OK) SLPFree(parsed);
    }
    nlohmann::json record = nlohmann::json::object();
    parseAttr(reply->attributes.c_str(), &record);
    if (fernlink::namesAppliance(record)) (void)fernlink::portalsOf(record);
    return 0;
}
