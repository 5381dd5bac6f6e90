// A reply buffer built record by record: the 64-byte header, whose data size
// follows what has been appended, and the records behind it. The vector ends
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

}  // namespace decode_test
