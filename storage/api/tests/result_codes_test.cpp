/*
 * Checks the texts and the bit layout of the library's result codes. The tables are first checked
 * for order and content, then read through getErrorDescription, which has to choose between
 * library texts, firmware texts and fallbacks. The remaining tests build codes from a completion
 * status and SCSI sense data, split them again and print them. A built code carries 0x40 plus the
 * sense key in its top byte, then ASC, ASCQ and the status, and the firmware text cases rest on
 * that layout.
 */
#include "tidecore/result_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "storage/transport/result_code_tables.h"

namespace {

TEST(ResultCodeTables, AreSortedUniqueAndTexted) {
    for (auto table : {tidecore::libraryCodeTable(), tidecore::firmwareKeyTable()}) {
        ASSERT_FALSE(table.empty());
        for (size_t i = 0; i < table.size(); ++i) {
            ASSERT_NE(table[i].text, nullptr);
            EXPECT_GT(std::strlen(table[i].text), 0u) << std::hex << table[i].code;
            if (i > 0) {
                // Strictly less proves two things at once: the rows are in ascending order and no
                // code occurs twice.
                EXPECT_LT(table[i - 1].code, table[i].code) << "row " << i;
            }
        }
    }
    // A firmware key is either the ASCQ alone or ASC << 8 | ASCQ, so it has to fit in 16 bits.
    for (auto row : tidecore::firmwareKeyTable()) EXPECT_LE(row.code, 0xFFFFu);
}

TEST(ResultCodeTables, EveryRowIsFoundByTheLookup) {
    for (auto row : tidecore::libraryCodeTable()) {
        // Codes with bit 31 set read as pending, and codes of the CMIC form are looked up by their
        // firmware key. For such rows the lookup does not go by the code itself, so they are left
        // out.
        if (row.code & 0x80000000u || isCMICErrorCode(row.code)) continue;
        EXPECT_STREQ(getErrorDescription(row.code), row.text) << std::hex << row.code;
    }
}

struct DescriptionCase {
    uint32_t code;
    const char* text;
};

TEST(GetErrorDescription, LibraryFirmwareAndFallbackTexts) {
    // To follow a firmware case, split the code into bytes: 0x45A35202 is sense key 5, ASC 0xA3,
    // ASCQ 0x52, status 0x02. As 0x52 is at least 0x50, the key is 0xA352. In 0x45010402 the ASCQ
    // is 0x04 and the ASC nonzero, so the key is just 0x04.
    const std::vector<DescriptionCase> cases = {
        {0x0, "no error"},
        {0x1, "unknown error"},
        {I2_RC_INVALID_PARAMETER, "invalid parameter"},
        {0x410, "the specified firmware command is not supported."},
        {0x32006, "Cannot find SAS address according to WWN"},
        {0x40000000, "f/w returns an error code"},
        {0x80000000, "request is pending"},
        {0xFFFFFFFF, "request is pending"},       // negative codes read as pending
        {0x80000402, "request is pending"},
        {0x3, "unknown error"},                   // absent from the table
        {0x7FFFFFFF, "unknown error"},
        // firmware error codes: ASCQ below 0x50 with a nonzero ASC is keyed by the ASCQ
        {0x45010402, "invalid config lock in CDB"},
        {0x40FF0102, "unrecognized SCSI command Opcode"},
        // ASCQ of 0x50 or more is keyed by ASC << 8 | ASCQ
        {0x45A35202, "the API version is not supported"},
        {0x45A35102, "the Seq number is not found"},
        {0x45A35302, "f/w returns an error code"},  // no text for that key
        {0x45005202, "f/w returns an error code"},  // key 0x0052 unknown
        // with ASC 0 the key would be 0 ("success"): an error never says so
        {0x40000402, "f/w returns an error code"},
        {0x45100002, "f/w returns an error code"},
    };
    for (const auto& c : cases) EXPECT_STREQ(getErrorDescription(c.code), c.text) << std::hex << c.code;
}

TEST(CMICErrorCode, FormAndSplit) {
    // fixed-format sense: key in byte 2, ASC 12, ASCQ 13
    uint8_t fixed[18] = {0x70, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x24, 0x51};
    const uint32_t code = formCMICErrorCode(2, fixed, sizeof fixed);
    // 0x40 | 5 gives the top byte 0x45, followed by ASC 0x24, ASCQ 0x51 and status 0x02.
    EXPECT_EQ(code, 0x45245102u);
    EXPECT_TRUE(isCMICErrorCode(code));
    EXPECT_EQ(getCMICErrorSenseKey(code), 5);
    EXPECT_EQ(getCMICErrorAsc(code), 0x24);
    EXPECT_EQ(getCMICErrorAscq(code), 0x51);
    EXPECT_EQ(getCMICErrorStatus(code), 2);

    // Descriptor-format sense (0x72) has the key in byte 1, the ASC in byte 2 and the ASCQ in byte
    // 3, unlike the fixed format above.
    uint8_t descriptor[8] = {0x72, 0x0B, 0x44, 0x00};
    EXPECT_EQ(formCMICErrorCode(2, descriptor, sizeof descriptor), 0x4B440002u);

    EXPECT_EQ(formCMICErrorCode(0, fixed, sizeof fixed), 0u);  // success stays success
    // Without sense data, the key, ASC and ASCQ stay 0 and only the status is left. A null pointer
    // counts as no data even when a length of 18 comes with it.
    EXPECT_EQ(formCMICErrorCode(8, nullptr, 0), 0x40000008u);
    EXPECT_EQ(formCMICErrorCode(8, nullptr, 18), 0x40000008u);

    EXPECT_FALSE(isCMICErrorCode(0));
    EXPECT_FALSE(isCMICErrorCode(0x402));
    // Bit 30 alone does not make a CMIC code: here bit 31 is set as well.
    EXPECT_FALSE(isCMICErrorCode(0xC0000000));
}

TEST(CMICErrorCode, NeverReadsSensePastItsLength) {
    // Only the first LENGTH bytes are copied to the heap, so ASan reports any
    // read beyond them.
    const uint8_t full[18] = {0x70, 0, 0x03, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x11, 0x22};
    // A field enters the code once its byte lies within the length: the key (byte 2) from 3 bytes
    // on, the ASC (byte 12) from 13 and the ASCQ (byte 13) from 14. Fields that are cut off read
    // as 0.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0, 0x40000002}, {2, 0x40000002}, {3, 0x43000002}, {12, 0x43000002},
        {13, 0x43110002}, {14, 0x43112202}, {18, 0x43112202},
    };
    for (auto [length, code] : expected) {
        std::vector<uint8_t> sense(full, full + length);
        EXPECT_EQ(formCMICErrorCode(2, length ? sense.data() : nullptr, length), code) << length;
    }
}

TEST(CMICErrorCode, Description) {
    char text[I2_CMIC_DESCRIPTION_LENGTH];
    ASSERT_EQ(getCMICErrorDescription(0x45245102, text, sizeof text), 0u);
    EXPECT_STREQ(text, "completion status: 0x02 sense key: 0x5 asc: 0x24 ascq: 0x51");
    EXPECT_EQ(getCMICErrorDescription(0x45245102, nullptr, 60), I2_RC_INVALID_PARAMETER);
    // The text has 59 characters and needs 60 bytes with its NUL, so this buffer is one byte
    // short. The call must then leave it as it was and not write a cut text.
    char small[59] = "untouched";
    EXPECT_EQ(getCMICErrorDescription(0x45245102, small, sizeof small), I2_RC_BUFFER_IS_TOO_SMALL);
    EXPECT_STREQ(small, "untouched");
}

}  // namespace
