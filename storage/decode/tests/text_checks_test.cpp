// Text checks and converters, event data texts, RAID 6 texts and the flash
// image checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tidecore/decode_flash_image.h"
#include "tidecore/decode_text_checks.h"
#include "tidecore/result_codes.h"

namespace {

std::vector<uint8_t> binary(const char* hex, uint32_t* result, uint16_t* length) {
    std::vector<uint8_t> bytes(16, 0xEE);
    *length = 0;
    *result = decod_getBinaryFromString(bytes.data(), length, hex,
                                        static_cast<uint16_t>(std::strlen(hex)));
    bytes.resize(*result == 0 ? (std::strlen(hex) + 7) / 8 * 4 : 0);
    return bytes;
}

TEST(TextChecks, HexTextToBytes) {
    uint32_t result = 0;
    uint16_t length = 0;
    EXPECT_EQ(binary("0A0B0C0D", &result, &length), (std::vector<uint8_t>{0x0D, 0x0C, 0x0B, 0x0A}));
    EXPECT_EQ(length, 4);
    EXPECT_EQ(binary("0a0b0c0d112", &result, &length),
              (std::vector<uint8_t>{0x0D, 0x0C, 0x0B, 0x0A, 0x12, 0x01, 0, 0}));
    EXPECT_EQ(length, 6);
    binary("0g", &result, &length);
    EXPECT_EQ(result, I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(length, 0);
    uint8_t untouched = 0xEE;
    length = 7;
    EXPECT_EQ(decod_getBinaryFromString(&untouched, &length, "0A", 0), I2_RC_NO_ERROR);
    EXPECT_EQ(decod_getBinaryFromString(&untouched, &length, nullptr, 2), I2_RC_NO_ERROR);
    EXPECT_EQ(length, 7);
    EXPECT_EQ(untouched, 0xEE);
}

TEST(TextChecks, NamesAliasesAndNumbers) {
    EXPECT_EQ(decod_validateStringAlias("my disk_1"), I2_RC_NO_ERROR);
    EXPECT_EQ(decod_validateStringAlias(""), I2_RC_NO_ERROR);
    EXPECT_EQ(decod_validateStringAlias(" disk"), I2_RC_INVALID_CHARACTER_IN_ALIAS);
    EXPECT_EQ(decod_validateStringAlias("disk-1"), I2_RC_INVALID_CHARACTER_IN_ALIAS);
    EXPECT_EQ(decod_validateStringAlias(nullptr), I2_RC_INVALID_CHARACTER_IN_ALIAS);
    EXPECT_EQ(decod_validateStringUsername("admin_2"), I2_RC_NO_ERROR);
    EXPECT_EQ(decod_validateStringUsername("my disk"), I2_RC_INVALID_USERNAME);
    EXPECT_EQ(decod_validateStringUsername(nullptr), I2_RC_INVALID_USERNAME);

    char text[128];
    const struct {
        uint64_t value;
        const char* expected;
    } numbers[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"},
                   {18446744073709551615ull, "18,446,744,073,709,551,615"}};
    for (const auto& n : numbers) {
        EXPECT_EQ(decod_getStringStatsNumber(n.value, text), int(std::strlen(n.expected)));
        EXPECT_STREQ(text, n.expected);
    }

    EXPECT_STREQ(decod_getStringSMTPAuthentication(0x101), "Login");
    EXPECT_STREQ(decod_getStringSMTPAuthentication(3), "No");
    EXPECT_STREQ(decod_getStringSMTPAuthentication(0), "Yes");
    decod_getRAID6ParityPace(text, 0x101);
    EXPECT_STREQ(text, "narrow pace");
    decod_getRAID6ParityPace(text, 4);
    EXPECT_STREQ(text, "wide pace (4)");
    decod_getRAID6CodecScheme(text, 3);
    EXPECT_STREQ(text, "Q+Q");
    decod_getRAID6CodecScheme(text, 0);
    EXPECT_STREQ(text, "Unknown");
}

TEST(TextChecks, EventSpecificData) {
    uint8_t event[64] = {};
    for (int i = 0; i < 32; ++i) event[16 + i] = static_cast<uint8_t>(i);
    event[47] = 0xAB;
    char text[80];
    ASSERT_EQ(decod_getStrEventSpecificData(text, 73, event), I2_RC_NO_ERROR);
    EXPECT_STREQ(text, "000102030405060708 090A0B0C0D0E0F10 1112131415161718 191A1B1C1D1EAB");
    EXPECT_EQ(std::strlen(text), 67u);
    EXPECT_EQ(decod_getStrEventSpecificData(text, 72, event), I2_RC_BUFFER_IS_TOO_SMALL);
    EXPECT_EQ(decod_getStrEventSpecificData(nullptr, 80, event), I2_RC_OPERATION_FAILED);
}

TEST(FlashImage, TypeNames) {
    uint8_t code = 0;
    EXPECT_EQ(decod_getFlashImageType("firmware", &code), I2_RC_NO_ERROR);
    EXPECT_EQ(code, 5);
    EXPECT_EQ(decod_getFlashImageType("Zoning exp firmware", &code), I2_RC_NO_ERROR);
    EXPECT_EQ(code, 128);
    EXPECT_EQ(decod_getFlashImageType("3RD PARTY MICROCODE", &code), I2_RC_NO_ERROR);
    EXPECT_EQ(code, 21);
    EXPECT_EQ(decod_getFlashImageType("Firmwares", &code), I2_RC_INVALID_FLASH_IMAGE);
    EXPECT_STREQ(decod_getStringFlashImageType(1), "Manufacturing");
    EXPECT_STREQ(decod_getStringFlashImageType(0x180), "Zoning Exp Firmware");
    EXPECT_STREQ(decod_getStringFlashImageType(22), "Unknown");
    EXPECT_STREQ(decod_getStringFlashImageType(0), "Unknown");
}

TEST(FlashImage, GenericHeaderByProductType) {
    struct Case {
        uint32_t productType;
        uint16_t flashType;
        uint8_t major;
        uint32_t expected;
    } cases[] = {
        {4, 0, 0, 0},   {5, 12, 1, 0},  {6, 3, 0, 0},
        {3, 12, 2, 0},  {3, 12, 3, I2_RC_FLASH_IMAGE_VERSION_NOT_SUPPORTED},
        {3, 5, 2, I2_RC_INVALID_FLASH_IMAGE},
        {128, 5, 0, 0}, {129, 12, 0, I2_RC_INVALID_FLASH_IMAGE},
        {1, 5, 0, I2_RC_INVALID_FLASH_IMAGE},
    };
    for (const Case& c : cases) {
        ImgHeader header{};
        header.ih_u32ProductType = c.productType;
        header.ih_u16FlashType = c.flashType;
        header.ih_u8Major = c.major;
        EXPECT_EQ(decod_getStatusFlashImageType(&header), c.expected)
            << c.productType << "/" << c.flashType << "/" << int(c.major);
    }
    EXPECT_EQ(decod_getStatusFlashImageType(nullptr), I2_RC_INVALID_FLASH_IMAGE);
}

TEST(FlashImage, ControllerImageMatchesTheController) {
    struct Case {
        const char* name;
        uint16_t product;
        uint16_t board, model, variant, imageProduct;
        uint8_t flag;
        uint32_t page1Word;
        uint32_t expected;
    } cases[] = {
        {"family 0x88", 0x88D5, 0x8870, 0, 0, 0x8870, 0, 0, 0},
        {"family 0x88, other board", 0x88D5, 0x8871, 0, 0, 0x8870, 0, 0, I2_RC_INVALID_FLASH_IMAGE},
        {"family 0x88, any product", 0x88D5, 0x8870, 0, 0, 0, 0, 0, I2_RC_INVALID_FLASH_IMAGE},
        {"family 0x44 on the 0x88 board", 0x44A0, 0x8870, 0, 0, 0x4700, 0, 0, 0},
        {"family 0x44, odd product", 0x44A0, 0x8870, 0, 0, 0x44A0, 0, 0, I2_RC_INVALID_FLASH_IMAGE},
        {"family 0x44 on its own board", 0x44A0, 0x5742, 0x5033, 0, 0x1234, 0, 0, 0},
        {"family 0x44, wrong model", 0x44A0, 0x5742, 0x5034, 0, 0, 0, 0, I2_RC_INVALID_FLASH_IMAGE},
        {"0x45DB needs its flag", 0x45DB, 0x5742, 0x5033, 0, 0, 0, 0, I2_RC_INVALID_FLASH_IMAGE},
        {"0x45DB with its flag", 0x45DB, 0x5742, 0x5033, 0, 0, 1, 0, 0},
        {"flag on another product", 0x44A0, 0x5742, 0x5033, 0, 0, 1, 0, I2_RC_INVALID_FLASH_IMAGE},
        {"family 0x42, board 0x8761", 0x4210, 0x8761, 0, 0, 0x4210, 0, 0, 0},
        {"family 0x42, board 0", 0x4210, 0, 0, 0, 0, 0, 0, 0},
        {"family 0x42, other board", 0x4210, 0x8770, 0, 0, 0, 0, 0, I2_RC_INVALID_FLASH_IMAGE},
        {"family 0x42, other product", 0x4210, 0, 0, 0, 0x4211, 0, 0, I2_RC_INVALID_FLASH_IMAGE},
        {"other family, any product", 0x5010, 0x1111, 0, 0, 0, 0, 0, 0},
        {"other family, other product", 0x5010, 0x1111, 0, 0, 0x5011, 0, 0, I2_RC_INVALID_FLASH_IMAGE},
        {"variant 0x1033 on word 70", 0x5010, 0, 0, 0x1033, 0, 0, 70, 0},
        {"variant 0x1033 on word 71", 0x5010, 0, 0, 0x1033, 0, 0, 71, I2_RC_INVALID_FLASH_IMAGE},
    };
    for (const Case& c : cases) {
        GVImageHeader_t header{};
        std::memcpy(header.gv_achSignature, "CV", 2);
        header.gv_u16BoardCode = c.board;
        header.gv_u16ModelCode = c.model;
        header.gv_u16VariantCode = c.variant;
        header.gv_u16ProductId = c.imageProduct;
        header.gv_u8ProductFlag = c.flag;
        uint8_t page0[320] = {}, page1[80] = {};
        std::memcpy(page0 + 304, &c.product, 2);
        std::memcpy(page1 + 68, &c.page1Word, 4);
        EXPECT_EQ(decod_getStatusFlashGVImageType(&header, page0, page1), c.expected) << c.name;
        header.gv_achSignature[1] = 'X';
        EXPECT_EQ(decod_getStatusFlashGVImageType(&header, page0, page1), I2_RC_INVALID_FLASH_IMAGE)
            << c.name << " without its signature";
    }
}

}  // namespace
