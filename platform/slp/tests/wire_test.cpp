#include "platform/process/child_process.h"
#include "platform/slp/wire.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

using slp::wire::Function;

// Bytes written out by hand: numbers are single bytes, texts their characters.
std::vector<uint8_t> bytes(std::initializer_list<std::variant<int, const char*>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) {
        if (std::holds_alternative<int>(p)) {
            out.push_back(static_cast<uint8_t>(std::get<int>(p)));
        } else {
            for (const char* c = std::get<const char*>(p); *c; ++c) out.push_back(static_cast<uint8_t>(*c));
        }
    }
    return out;
}

// What tshark's SLP dissector reads in MESSAGE, sent as one UDP datagram to
// port 427: the FIELDS joined by "|". Empty without tshark.
std::string dissected(const std::vector<uint8_t>& message, const std::vector<std::string>& fields) {
    const char* tshark = "/usr/bin/tshark";
    if (access(tshark, X_OK) != 0) return {};
    auto be16 = [](std::string& out, size_t v) {
        out += char(v >> 8);
        out += char(v & 0xFF);
    };
    auto le32 = [](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
    };
    std::string packet = {0x45, 0};  // IPv4, no options
    be16(packet, 28 + message.size());
    packet += std::string{0, 0, 0, 0, 64, 17, 0, 0, 127, 0, 0, 1, char(239), char(255), char(255), char(253)};
    be16(packet, 40000);
    be16(packet, 427);
    be16(packet, 8 + message.size());
    be16(packet, 0);
    packet.append(message.begin(), message.end());
    std::string pcap;
    for (uint32_t v : {0xa1b2c3d4u, 0x00040002u, 0u, 0u, 65535u, 101u}) le32(pcap, v);  // raw IP frames
    pcap.replace(4, 4, std::string{2, 0, 4, 0});                                       // version 2.4
    for (uint32_t v : {0u, 0u, uint32_t(packet.size()), uint32_t(packet.size())}) le32(pcap, v);
    pcap += packet;
    testing_support::TempDir dir("corvane-slp-pcap");
    testing_support::writeFile(dir.file("m.pcap"), pcap);
    platform::ChildSpec spec;
    spec.program = tshark;
    spec.arguments = {"-r", dir.file("m.pcap"), "-T", "fields", "-E", "separator=|"};
    for (const auto& f : fields) {
        spec.arguments.push_back("-e");
        spec.arguments.push_back(f);
    }
    std::string out = platform::runChild(spec).standardOutput;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

TEST(SlpWire, ServiceRequestBytes) {
    slp::wire::Request r;
    r.function = slp::wire::SrvRqst;
    r.xid = 0x1234;
    r.multicast = true;
    r.previousResponders = "127.0.0.2";
    r.target = "cellhive";
    r.scopes = "DEFAULT";
    EXPECT_EQ(slp::wire::encode(r),
              bytes({2, 1, 0, 0, 50, 0x20, 0, 0, 0, 0, 0x12, 0x34, 0, 2, "en",  // header, R flag
                     0, 9, "127.0.0.2", 0, 8, "cellhive", 0, 7, "DEFAULT", 0, 0, 0, 0}));
    std::string seen = dissected(slp::wire::encode(r), {"srvloc.version", "srvloc.function", "srvloc.pktlen",
                                                        "srvloc.xid", "srvloc.flags_v2.reqmulti", "srvloc.langtag",
                                                        "srvloc.srvreq.prlist", "srvloc.srvreq.srvtypelist",
                                                        "srvloc.srvreq.scopelist", "srvloc.srvreq.predicatelen"});
    if (!seen.empty()) {
        EXPECT_EQ(seen, "2|1|50|4660|1|en|127.0.0.2|cellhive|DEFAULT|0");
    }
}

TEST(SlpWire, AttributeRequestBytes) {
    slp::wire::Request r;
    r.function = slp::wire::AttrRqst;
    r.xid = 0x0102;
    r.target = "service:cellhive://10.0.0.5";
    r.scopes = "DEFAULT";
    EXPECT_EQ(slp::wire::encode(r),
              bytes({2, 6, 0, 0, 60, 0, 0, 0, 0, 0, 0x01, 0x02, 0, 2, "en",  // header, no flags
                     0, 0, 0, 27, "service:cellhive://10.0.0.5", 0, 7, "DEFAULT", 0, 0, 0, 0}));
    std::string seen = dissected(slp::wire::encode(r), {"srvloc.function", "srvloc.pktlen", "srvloc.xid",
                                                        "srvloc.flags_v2.reqmulti", "srvloc.attrreq.prlistlen",
                                                        "srvloc.attrreq.url", "srvloc.attrreq.scopelist",
                                                        "srvloc.attrreq.taglistlen"});
    if (!seen.empty()) {
        EXPECT_EQ(seen, "6|60|258|0|0|service:cellhive://10.0.0.5|DEFAULT|0");
    }
}

std::string text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// A SrvRply to XID 7 with two URLs; the second carries one authentication block.
std::vector<uint8_t> goodServiceReply() {
    return bytes({2, 2, 0, 0, 62, 0, 0, 0, 0, 0, 0, 7, 0, 2, "en", 0, 0, 0, 2,  //
                  0, 0, 60, 0, 12, "service:a://", 0,                          // lifetime 60, no blocks
                  0, 1, 0, 0, 12, "service:b://", 1, 0, 2, 0, 6, 9, 9});       // lifetime 256, 6-byte block
}

TEST(SlpWire, ServiceReplyEntries) {
    auto reply = slp::wire::decode(text(goodServiceReply()), slp::wire::SrvRply, 7);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->urls.size(), 2u);
    EXPECT_EQ(reply->urls[0].url, "service:a://");
    EXPECT_EQ(reply->urls[0].lifetime, 60);
    EXPECT_EQ(reply->urls[1].url, "service:b://");
    EXPECT_EQ(reply->urls[1].lifetime, 256);
}

TEST(SlpWire, MalformedRepliesAreDropped) {
    const auto good = goodServiceReply();
    struct Case {
        const char* what;
        std::vector<uint8_t> message;
        uint16_t xid = 7;
    };
    auto with = [&](size_t at, uint8_t value) {
        auto b = good;
        b[at] = value;
        return b;
    };
    std::vector<uint8_t> shortened(good.begin(), good.end() - 1);
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    std::vector<Case> cases = {
        {"version 1", with(0, 1)},
        {"an AttrRply", with(1, 7)},
        {"another XID", good, 8},
        {"length field one too long", with(4, 63)},
        {"length field one too short", with(4, 61)},
        {"datagram cut by one byte", shortened},
        {"a byte more than the length field says", longer},
        {"three entries announced, two present", with(19, 3)},
        {"URL length past the end", with(24, 200)},
        {"authentication block longer than the message", with(59, 30)},
        {"authentication block shorter than its own header", with(59, 3)},
        {"language tag past the end", with(13, 200)},
        {"extension offset past the end", with(9, 99)},
        {"a NUL inside a URL", with(28, 0)},
        {"just a header start", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(slp::wire::decode(text(c.message), slp::wire::SrvRply, c.xid)) << c.what;
}

TEST(SlpWire, AttributeReplyAndErrorReplies) {
    auto attrs = bytes({2, 7, 0, 0, 31, 0, 0, 0, 0, 0, 0, 9, 0, 2, "en", 0, 0, 0, 10, "(WWN=1234)", 0});
    auto reply = slp::wire::decode(text(attrs), slp::wire::AttrRply, 9);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->attributes, "(WWN=1234)");

    // An error reply may stop after its code.
    auto refused = bytes({2, 7, 0, 0, 18, 0, 0, 0, 0, 0, 0, 9, 0, 2, "en", 0, 4});
    reply = slp::wire::decode(text(refused), slp::wire::AttrRply, 9);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->error, 4);

    // With the overflow flag only the header is read: the body may be cut.
    auto overflow = bytes({2, 2, 0, 0, 18, 0x80, 0, 0, 0, 0, 0, 9, 0, 2, "en", 0, 0});
    reply = slp::wire::decode(text(overflow), slp::wire::SrvRply, 9);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->overflow());
    EXPECT_TRUE(reply->urls.empty());
}

}  // namespace
