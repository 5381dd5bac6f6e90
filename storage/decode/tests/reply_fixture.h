// Reply buffers for the decoder tests: the 64-byte header, whose data size
// names the bytes behind it, and the data. Reply is built record by record;
// ReplyBuffer is laid out at once and written field by field. The vector ends
// exactly at the data, so a read past it is caught by the address sanitizer.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "controller_fixture.h"

namespace decode_test {

struct Reply {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(64, 0);

    // Appends RECORD; returns its offset from the start of the buffer.
    size_t add(const Bytes& record) {
        const size_t at = bytes.size();
        bytes.insert(bytes.end(), record.data.begin(), record.data.end());
        syncDataSize();
        return at;
    }
    // A tagged record of PAGE for object ID with LENGTH data bytes.
    size_t tagged(uint16_t page, uint16_t id, uint16_t length, uint8_t fill = 0xEE) {
        const size_t at = bytes.size();
        bytes.resize(at + 4 + length, fill);
        std::memcpy(&bytes[at], &page, 2);
        std::memcpy(&bytes[at + 2], &length, 2);
        if (length >= 2) std::memcpy(&bytes[at + 4], &id, 2);
        syncDataSize();
        return at;
    }
    // A fixed record of SIZE bytes whose u16 id is at offset 0.
    size_t fixed(uint16_t id, size_t size) {
        const size_t at = bytes.size();
        bytes.resize(at + size, 0);
        std::memcpy(&bytes[at], &id, 2);
        syncDataSize();
        return at;
    }
    // Drops the last N bytes (a record cut short), keeping the data size in step.
    void truncate(size_t n) {
        bytes.resize(bytes.size() - n);
        syncDataSize();
    }
    // Little-endian VALUE at byte AT of the buffer.
    template <typename T>
    void put(size_t at, T value) {
        bytes.at(at + sizeof(T) - 1);
        std::memcpy(&bytes[at], &value, sizeof(T));
    }
    void setDataSize(uint32_t size) { std::memcpy(&bytes[36], &size, 4); }
    void syncDataSize() { setDataSize(static_cast<uint32_t>(bytes.size() - 64)); }
    uint8_t* data() { return bytes.data(); }
    const uint8_t* data() const { return bytes.data(); }
    uint32_t size() const { return static_cast<uint32_t>(bytes.size()); }
};

// A reply of DATASIZE bytes of data, written at offsets from the buffer start.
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

