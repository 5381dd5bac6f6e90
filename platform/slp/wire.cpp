#include "wire.h"

namespace slp::wire {
namespace {

void put8(std::vector<uint8_t>& out, unsigned v) { out.push_back(static_cast<uint8_t>(v)); }
void put16(std::vector<uint8_t>& out, unsigned v) {
    put8(out, v >> 8);
    put8(out, v);
}
void put24(std::vector<uint8_t>& out, size_t v) {
    put8(out, static_cast<unsigned>(v >> 16));
    put16(out, static_cast<unsigned>(v & 0xFFFF));
}
void putString(std::vector<uint8_t>& out, std::string_view s) {
    put16(out, static_cast<unsigned>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

// A cursor that never reads past END; every read fails once a field does not fit.
class Reader {
public:
    Reader(std::string_view bytes, size_t end) : bytes_(bytes), end_(end) {}

    bool ok() const { return ok_; }
    size_t position() const { return pos_; }
    void seek(size_t pos) { pos_ = pos; }

    unsigned u8() { return ok_ && take(1) ? byte(pos_ - 1) : 0; }
    unsigned u16() { return ok_ && take(2) ? (byte(pos_ - 2) << 8) | byte(pos_ - 1) : 0; }
    size_t u24() {
        if (!ok_ || !take(3)) return 0;
        return (size_t{byte(pos_ - 3)} << 16) | (byte(pos_ - 2) << 8) | byte(pos_ - 1);
    }
    std::string string() {
        size_t n = u16();
        if (!ok_ || !take(n)) return {};
        std::string s(bytes_.substr(pos_ - n, n));
        if (s.find('\0') != std::string::npos) ok_ = false;  // cannot reach a caller as C text
        return s;
    }
    void skip(size_t n) {
        if (ok_) take(n);
    }

private:
    unsigned byte(size_t at) const { return static_cast<uint8_t>(bytes_[at]); }
    bool take(size_t n) {
        if (n > end_ - pos_) return ok_ = false;
        pos_ += n;
        return true;
    }

    std::string_view bytes_;
    size_t end_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Authentication blocks: a descriptor, a length covering the whole block
// (at least its own four bytes), and what it holds.
void skipAuthBlocks(Reader& r) {
    unsigned count = r.u8();
    for (unsigned i = 0; i < count && r.ok(); ++i) {
        size_t start = r.position();
        r.u16();
        size_t length = r.u16();
        if (length < 4) return r.skip(SIZE_MAX);  // a malformed block fails the read
        r.seek(start);
        r.skip(length);
    }
}

}  // namespace

std::vector<uint8_t> encode(const Request& request) {
    std::vector<uint8_t> body;
    putString(body, request.previousResponders);
    putString(body, request.target);
    putString(body, request.scopes);
    putString(body, request.filter);
    putString(body, "");  // SLP SPI

    std::vector<uint8_t> out;
    size_t total = 14 + request.language.size() + body.size();
    put8(out, 2);
    put8(out, request.function);
    put24(out, total);
    put16(out, request.multicast ? kFlagMulticast : 0);
    put24(out, 0);
    put16(out, request.xid);
    putString(out, request.language);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::optional<size_t> announcedLength(std::string_view head) {
    if (head.size() < 5 || static_cast<uint8_t>(head[0]) != 2) return std::nullopt;
    Reader r(head, 5);
    r.skip(2);
    size_t length = r.u24();
    if (length < 14) return std::nullopt;
    return length;
}

std::optional<Reply> decode(std::string_view bytes, Function function, uint16_t xid) {
    Reader r(bytes, bytes.size());
    if (r.u8() != 2 || r.u8() != function) return std::nullopt;
    size_t length = r.u24();
    Reply reply;
    reply.flags = static_cast<uint16_t>(r.u16());
    size_t extension = r.u24();
    unsigned gotXid = r.u16();
    r.string();  // language tag
    if (!r.ok() || length != bytes.size() || gotXid != xid) return std::nullopt;
    if (reply.overflow()) return reply;

    // The body ends where the first extension begins.
    size_t bodyEnd = bytes.size();
    if (extension != 0) {
        if (extension < r.position() || extension > bytes.size()) return std::nullopt;
        bodyEnd = extension;
    }
    Reader body(bytes, bodyEnd);
    body.seek(r.position());
    reply.error = static_cast<uint16_t>(body.u16());
    if (!body.ok()) return std::nullopt;
    if (reply.error != 0) return reply;  // an error reply need carry nothing else
    if (function == SrvRply) {
        unsigned count = body.u16();
        for (unsigned i = 0; i < count && body.ok(); ++i) {
            body.u8();  // reserved
            UrlEntry entry;
            entry.lifetime = static_cast<uint16_t>(body.u16());
            entry.url = body.string();
            skipAuthBlocks(body);
            if (body.ok()) reply.urls.push_back(std::move(entry));
        }
    } else {
        reply.attributes = body.string();
        skipAuthBlocks(body);
    }
    if (!body.ok()) return std::nullopt;
    return reply;
}

}  // namespace slp::wire
