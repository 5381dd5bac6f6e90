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
        setDataSize(static_cast<uint32_t>(bytes.size() - 64));
        return at;
    }
    // Drops the last N bytes (a record cut short), keeping the data size in step.
    void truncate(size_t n) {
        bytes.resize(bytes.size() - n);
        setDataSize(static_cast<uint32_t>(bytes.size() - 64));
    }
    void setDataSize(uint32_t size) { std::memcpy(&bytes[36], &size, 4); }
    const uint8_t* data() const { return bytes.data(); }
    uint32_t size() const { return static_cast<uint32_t>(bytes.size()); }
};

}  // namespace decode_test
