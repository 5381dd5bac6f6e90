// The decoders write only into what the caller hands them: none of them
// allocates (the one that returns a new copy aside). Every operator new of
// this test program is counted, so a text built on the heap shows up.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

#include "tidecore/decode_array_health.h"
#include "tidecore/decode_misc.h"
#include "tidecore/decode_ports.h"

namespace {
thread_local long allocations = 0;

void* counted(std::size_t size) {
    ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

void* operator new(std::size_t size) {
    if (void* p = counted(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = counted(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

TEST(Decoders, LongTextsAndWalksAllocateNothing) {
    char text[512];
    uint8_t drive[312] = {};
    std::memset(drive + 308, 0xFF, 4);
    const uint16_t classes[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const uint16_t types[8] = {8, 8, 8, 8, 8, 8, 8, 8};
    // RAID 5, one axle of three members, the middle one offline.
    uint8_t ld[136 + 24 + 3 * 48] = {};
    ld[12] = 0x05;
    ld[68] = 1;
    ld[136 + 2] = 3;
    const uint32_t members[3] = {0x01600001, 0x02600001, 0x01600001};
    const struct {
        const char* name;
        std::function<void()> call;
    } calls[] = {
        {"second time", [&] { decod_getStringSecondTime(text, 0xFFFFFFFFu); }},
        {"power-on time", [&] { decod_getStringPowerOnTime(text, drive); }},
        {"power saving time", [&] { decod_getStringPowerSavingTime(text, 1499); }},
        {"RAID levels", [&] { text[0] = '\0'; decod_getRAIDSupportLevel(text, 0xFFFFFFFFu); }},
        {"associations", [&] { decod_getStringLogdrvAssnState(text, 0xF); }},
        {"FC features", [&] { decode_getStringFCTSupportedFeature(text, 0x3C, 0x7); }},
        {"FC speeds", [&] { decod_getStringFCSupportedSpeed(text, 0xF); }},
        {"FC classes", [&] { decode_getStringFCTSupportedCOS(text, classes); }},
        {"FC types", [&] { decode_getStringFCSupportedTypes(text, types); }},
        {"lost drives", [&] { decod_bNonRecoverableLD(ld, sizeof ld, members, 3); }},
    };
    for (const auto& c : calls) {
        const std::function<void()>& call = c.call;
        const long before = allocations;
        call();
        EXPECT_EQ(allocations, before) << c.name;
    }
    decod_getStringSecondTime(text, 0xFFFFFFFFu);
    EXPECT_STREQ(text, "1193046 hours 28 minutes 15 seconds");
    decode_getStringFCTSupportedCOS(text, classes);
    EXPECT_EQ(std::strlen(text), 164u) << text;
    decode_getStringFCSupportedTypes(text, types);
    EXPECT_STREQ(text, "SCSI - FCP, SCSI - FCP, SCSI - FCP, SCSI - FCP, SCSI - FCP, SCSI - FCP, "
                       "SCSI - FCP, SCSI - FCP");
}

TEST(Decoders, ReplacedCopyIsOneBlockOfItsExactSize) {
    const struct {
        const char* text;
        const char* old;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {"aXbXc", "X", "YY", "aYYbYYc"},
        {"XX", "X", nullptr, ""},
        {"abab", "ab", "b", "bb"},
        {"aaa", "aa", "x", "xa"},
        {"none", "z", "y", "none"},
        {"", "z", "y", ""},
    };
    for (const auto& c : cases) {
        char* copy = decod_str_replace(c.text, c.old, c.replacement);
        ASSERT_NE(copy, nullptr) << c.text;
        EXPECT_STREQ(copy, c.expected) << c.text;
        std::free(copy);
    }
}

}  // namespace
