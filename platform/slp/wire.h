// SLPv2 messages as bytes: the requests a user agent sends and the replies
// it reads. Numbers are big-endian, strings a 2-byte length and their bytes.
// Replies are read with strict bounds: a wrong version, function or XID, a
// length field that disagrees with the bytes received, or any field that
// runs past the end gives no reply at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace slp::wire {

enum Function : uint8_t { SrvRqst = 1, SrvRply = 2, AttrRqst = 6, AttrRply = 7 };

constexpr uint16_t kFlagOverflow = 0x8000;
constexpr uint16_t kFlagMulticast = 0x2000;
constexpr size_t kMaxMessage = 0xFFFFFF;

// The fields every request carries after its header.
struct Request {
    Function function = SrvRqst;
    uint16_t xid = 0;
    bool multicast = false;
    std::string language = "en";
    std::string previousResponders;  // comma-separated addresses
    std::string target;              // service type (SrvRqst) or URL / type (AttrRqst)
    std::string scopes;
    std::string filter;              // predicate (SrvRqst) or tag list (AttrRqst)
};

// The request's bytes (SPI string empty, no extensions).
std::vector<uint8_t> encode(const Request& request);

struct UrlEntry {
    uint16_t lifetime = 0;
    std::string url;
};

struct Reply {
    uint16_t flags = 0;
    uint16_t error = 0;             // the error code on the wire
    std::vector<UrlEntry> urls;     // SrvRply
    std::string attributes;         // AttrRply

    bool overflow() const { return (flags & kFlagOverflow) != 0; }
};

// BYTES read as the reply of FUNCTION (SrvRply or AttrRply) to request XID,
// or nothing. A reply with the overflow flag is returned with its header
// alone: its body may be cut short and is not read.
std::optional<Reply> decode(std::string_view bytes, Function function, uint16_t xid);

// The message length that the first five bytes of a message announce (for
// reading a reply off a stream), or nothing when they do not begin an SLPv2
// message.
std::optional<size_t> announcedLength(std::string_view head);

}  // namespace slp::wire
