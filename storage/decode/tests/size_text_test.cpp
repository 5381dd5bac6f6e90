// Size texts and the size parser.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tidecore/decode_common.h"
#include "tidecore/result_codes.h"

namespace {

constexpr uint64_t KiB = 1ull << 10, MiB = 1ull << 20, GiB = 1ull << 30, TiB = 1ull << 40;

using SizeText = int (*)(char*, uint64_t);

struct SizeCase {
    SizeText function;
    const char* name;
    uint64_t bytes;
    const char* text;
};

TEST(SizeText, Table) {
    const SizeCase cases[] = {
        {decod_getStringSize, "binary", 0, "0Byte"},
        {decod_getStringSize, "binary", 1, "1Byte"},
        {decod_getStringSize, "binary", 2, "2Bytes"},
        {decod_getStringSize, "binary", 1023, "1023Bytes"},
        {decod_getStringSize, "binary", 1024, "1KB"},
        {decod_getStringSize, "binary", 1035, "1.01KB"},
        {decod_getStringSize, "binary", 1536, "1.50KB"},
        {decod_getStringSize, "binary", 1048063, "1023.50KB"},
        {decod_getStringSize, "binary", 1073741823, "1024MB"},
        {decod_getStringSize, "binary", 3 * GiB, "3GB"},
        {decod_getStringSize, "binary", 3 * GiB + GiB / 20, "3.05GB"},
        {decod_getStringSize, "binary", 3 * GiB + GiB / 4, "3.25GB"},
        {decod_getStringSize, "binary", 2047 * MiB + 1023 * KiB, "2GB"},
        {decod_getStringSize, "binary", 5000 * TiB, "5000TB"},
        {decod_getStringSize, "binary", UINT64_MAX, "16777216TB"},
        {decod_getStringSize1000Based, "decimal", 999, "999Bytes"},
        {decod_getStringSize1000Based, "decimal", 1000, "1KB"},
        {decod_getStringSize1000Based, "decimal", 999000, "999KB"},
        {decod_getStringSize1000Based, "decimal", 999999, "1MB"},
        {decod_getStringSize1000Based, "decimal", 999999999, "1GB"},
        {decod_getStringSize1000Based, "decimal", 999999999999ull, "1TB"},
        {decod_getStringSize1000Based, "decimal", 402995000000ull, "403GB"},
        {decod_getStringSize1000Based, "decimal", 1500000, "1.50MB"},
        {decod_getStringSizeMax, "never overstated", 1999 * GiB / 1000, "1.99GB"},
        {decod_getStringSize, "rounded", 1999 * GiB / 1000, "2GB"},
        {decod_getStringSizeMax, "never overstated", 1048063, "1023.50KB"},
        {decod_getStringSizeMax, "never overstated", 1073741823, "1023.99MB"},
        {decod_getStringSizeMax, "never overstated", 3 * GiB + GiB / 20 + 1, "3.05GB"},
        {decod_getStringSizeMax, "never overstated", 512, "512Bytes"},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.bytes));
        char text[64];
        const int length = c.function(text, c.bytes);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(length, static_cast<int>(std::strlen(c.text)));
    }
}

TEST(SizeParse, Table) {
    struct Case {
        const char* text;
        bool decimal;
        uint32_t result;
        uint64_t bytes;
    } cases[] = {
        {"1.5GB", false, I2_RC_NO_ERROR, 1610612736},
        {"1.55GB", false, I2_RC_NO_ERROR, GiB + 55 * GiB / 100},
        {"1.559GB", false, I2_RC_NO_ERROR, GiB + 55 * GiB / 100},
        {"12 MB", false, I2_RC_NO_ERROR, 12582912},
        {"12mb", false, I2_RC_NO_ERROR, 12582912},
        {"100B", false, I2_RC_NO_ERROR, 100},
        {"7 b", false, I2_RC_NO_ERROR, 7},
        {"2TB", false, I2_RC_NO_ERROR, 2 * TiB},
        {"3KB", false, I2_RC_NO_ERROR, 3072},
        {"1.5GB", true, I2_RC_NO_ERROR, 1500000000},
        {"4TB", true, I2_RC_NO_ERROR, 4000000000000ull},
        {"1.0B", false, I2_RC_NO_ERROR, 1},
        {"1.5B", false, I2_RC_INVALID_SIZE, 0},
        {"1.GB", false, I2_RC_INVALID_SIZE, 0},
        {"1..5GB", false, I2_RC_INVALID_SIZE, 0},
        {"1.5.5GB", false, I2_RC_INVALID_SIZE, 0},
        {"B", false, I2_RC_INVALID_SIZE, 0},
        {"GB", false, I2_RC_INVALID_SIZE, 0},
        {"12", false, I2_RC_INVALID_SIZE, 0},
        {"1x2GB", false, I2_RC_INVALID_SIZE, 0},
        {"-1GB", false, I2_RC_INVALID_SIZE, 0},
        {"12345678901234567890123", false, I2_RC_INVALID_SIZE, 0},  // 23 characters
        {"123456789012345GB", false, I2_RC_INVALID_SIZE, 0},        // 15 before GB
        {"12345678901234GB", false, I2_RC_INVALID_SIZE, 0},         // fits, overflows
        {"1234567890TB", false, I2_RC_INVALID_SIZE, 0},             // 10 digits, overflows
        {"123456789012TB", false, I2_RC_INVALID_SIZE, 0},           // 12 before TB
        {"99999999999999999999B", false, I2_RC_INVALID_SIZE, 0},    // 20 digits
        {"9999999999999999999B", false, I2_RC_NO_ERROR, 9999999999999999999ull},
        {"99999999999999999KB", false, I2_RC_INVALID_SIZE, 0},      // wraps in 64 bits
        {"16777215TB", false, I2_RC_NO_ERROR, 16777215 * TiB},
        {"16777216TB", false, I2_RC_INVALID_SIZE, 0},
        {"16777215.99TB", false, I2_RC_NO_ERROR, 16777215 * TiB + 99 * TiB / 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.decimal ? " (1000-based)" : ""));
        uint64_t bytes = 0;
        const uint32_t result =
            c.decimal ? decod_getSize1000Based(c.text, &bytes) : decod_getSize(c.text, &bytes);
        EXPECT_EQ(result, c.result);
        if (c.result == I2_RC_NO_ERROR) {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
}

}  // namespace
