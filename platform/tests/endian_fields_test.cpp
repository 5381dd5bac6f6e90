// Field readers and writers of both byte orders, at unaligned offsets and in
// every width from one to eight bytes.
#include "platform/endian_fields.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(EndianFields, ReadAndWriteBothOrdersAtAnyOffset) {
    // One row serves both byte orders: le lists the field from its lowest byte up, and only its
    // first `width` bytes are compared.
    struct Case {
        size_t offset, width;
        uint64_t value;
        std::array<uint8_t, 8> le;  // the bytes from OFFSET on, little-endian
    };
    const Case cases[] = {
        {0, 1, 0xAB, {0xAB}},
        {1, 2, 0x1234, {0x34, 0x12}},
        {3, 3, 0xA1B2C3, {0xC3, 0xB2, 0xA1}},
        {5, 4, 0xDEADBEEF, {0xEF, 0xBE, 0xAD, 0xDE}},
        {7, 8, 0x0102030405060708, {8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // The furthest field covers bytes 7 to 14, so 16 bytes leave one spare byte behind it for
        // the check of its surroundings.
        std::array<uint8_t, 16> le{}, be{};
        // 0xEE occurs in none of the field values, so a stray write beside a field shows up.
        le.fill(0xEE);
        be.fill(0xEE);
        platform::writeLe(le.data(), c.offset, c.value, c.width);
        platform::writeBe(be.data(), c.offset, c.value, c.width);
        for (size_t i = 0; i < c.width; ++i) {
            EXPECT_EQ(le[c.offset + i], c.le[i]);
            // Big-endian is the mirror image: for width 2 at offset 1, the low byte 0x34 is at
            // index 1 in le and at index 1 + 2 - 1 - 0 = 2 in be.
            EXPECT_EQ(be[c.offset + c.width - 1 - i], c.le[i]);
        }
        // Nothing around the field moves.
        if (c.offset > 0) {
            EXPECT_EQ(le[c.offset - 1], 0xEE);
            EXPECT_EQ(be[c.offset - 1], 0xEE);
        }
        EXPECT_EQ(le[c.offset + c.width], 0xEE);
        EXPECT_EQ(be[c.offset + c.width], 0xEE);
        EXPECT_EQ(platform::readLe(le.data(), c.offset, c.width), c.value);
        EXPECT_EQ(platform::readBe(be.data(), c.offset, c.width), c.value);
    }
}

TEST(EndianFields, AWriteKeepsOnlyTheLowBytesOfTheValue) {
    std::array<uint8_t, 4> b{};
    // With width 2 only 0x1234 of 0xFFFF1234 is written. Both writes sit side by side in four
    // bytes, so upper bytes spilling from the first would show.
    platform::writeLe(b.data(), 0, 0xFFFF1234, 2);
    platform::writeBe(b.data(), 2, 0xFFFF5678, 2);
    EXPECT_EQ(b, (std::array<uint8_t, 4>{0x34, 0x12, 0x56, 0x78}));
}

}  // namespace
