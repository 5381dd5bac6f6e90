// A reply buffer written field by field at offsets from the buffer start:
// the 64-byte header with its data size, then the data.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace decode_test {

struct ReplyBuffer {
    std::vector<uint8_t> bytes;

    // A buffer of 64 + DATASIZE bytes whose header names DATASIZE.
    explicit ReplyBuffer(uint32_t dataSize) : bytes(64 + dataSize, 0) { setDataSize(dataSize); }

    void setDataSize(uint32_t size) { std::memcpy(&bytes[36], &size, 4); }
    ReplyBuffer& u8(size_t at, uint8_t v) {
        bytes.at(at) = v;
        return *this;
    }
    ReplyBuffer& u16(size_t at, uint16_t v) {
        bytes.at(at + 1);
        std::memcpy(&bytes[at], &v, 2);
        return *this;
    }
    ReplyBuffer& u32(size_t at, uint32_t v) {
        bytes.at(at + 3);
        std::memcpy(&bytes[at], &v, 4);
        return *this;
    }
    ReplyBuffer& text(size_t at, const char* t) {
        bytes.at(at + std::strlen(t) - 1);
        std::memcpy(&bytes[at], t, std::strlen(t));
        return *this;
    }
    const uint8_t* data() const { return bytes.data(); }
    uint32_t size() const { return static_cast<uint32_t>(bytes.size()); }
    // Offset of a pointer into this buffer.
    long at(const uint8_t* p) const { return p - bytes.data(); }
};

}  // namespace decode_test
