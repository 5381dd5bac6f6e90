// Request checks of the settings writes and the event reads: the data
// header they prepare and the limits they enforce.
#include <gtest/gtest.h>

#include "controller_fixture.h"
#include "tidecore/reqdata.h"
#include "tidecore/result_codes.h"

namespace {

using decode_test::Bytes;
using decode_test::Controller;
using decode_test::query;

using SetCheck = uint32_t (*)(const FeatureBits*, const FirmwareCapabilities*,
                              ObjectQueryRequest*, void*, uint32_t*);

// 0 = header prepared with SIZE; the bytes before the check were 0xAA.
void expectHeader(const Bytes& data, uint32_t size) {
    for (size_t i = 0; i < 32; ++i) ASSERT_EQ(data.data[i], 0) << "byte " << i;
    EXPECT_EQ(data.u32At(32), size);
    EXPECT_EQ(data.u32At(36), size);
    for (size_t i = 40; i < 64; ++i) ASSERT_EQ(data.data[i], 0) << "byte " << i;
}

TEST(SettingsWrites, Table) {
    Controller c;
    struct Case {
        const char* name;
        SetCheck check;
        uint16_t page;
        uint32_t count, length;
        uint16_t firstId;  // the u16 id of each record (logical drives, arrays)
        uint32_t result;
        uint32_t dataSize = 0;
    } cases[] = {
        {"ctrl page 0", reqdata_checkReqParamSetCtrlSettings, 0, 2, 4096, 0, I2_RC_NO_ERROR, 768},
        {"ctrl count above the controllers", reqdata_checkReqParamSetCtrlSettings, 0, 3, 4096, 0,
         I2_RC_INVALID_COUNT},
        {"ctrl count 0", reqdata_checkReqParamSetCtrlSettings, 0, 0, 4096, 0, I2_RC_INVALID_COUNT},
        {"ctrl page 2", reqdata_checkReqParamSetCtrlSettings, 2, 1, 4096, 0,
         I2_RC_INVALID_PAGE_CODE},
        {"ctrl one byte short", reqdata_checkReqParamSetCtrlSettings, 6, 2, 64 + 111, 0,
         I2_RC_BUFFER_IS_TOO_SMALL},
        {"ctrl exact", reqdata_checkReqParamSetCtrlSettings, 6, 2, 64 + 112, 0, I2_RC_NO_ERROR,
         112},
        {"pd page 2", reqdata_checkReqParamSetPDSettings, 2, 64, 64 + 64 * 54, 0, I2_RC_NO_ERROR,
         64 * 54},
        {"pd count past the drives", reqdata_checkReqParamSetPDSettings, 2, 65, 65535, 0,
         I2_RC_INVALID_COUNT},
        {"pd negative page", reqdata_checkReqParamSetPDSettings, 0xFFFF, 1, 4096, 0,
         I2_RC_INVALID_PAGE_CODE},
        {"ld settings", reqdata_checkReqParamSetLDSettings, 0, 2, 64 + 224, 7, I2_RC_NO_ERROR,
         224},
        {"ld count equal to the maximum", reqdata_checkReqParamSetLDSettings, 0, 32, 65535, 0,
         I2_RC_MAX_LOGICAL_DRIVES},
        {"ld count 0", reqdata_checkReqParamSetLDSettings, 0, 0, 4096, 0,
         I2_RC_INVALID_PARAMETER},
        {"ld records past the length", reqdata_checkReqParamSetLDSettings, 0, 2, 64 + 223, 0,
         I2_RC_INVALID_PARAMETER},
        {"ld id at the maximum", reqdata_checkReqParamSetLDSettings, 0, 1, 4096, 32,
         I2_RC_INVALID_LOGICAL_DRIVE_ID},
        {"array settings", reqdata_checkReqParamSetArraySettings, 0, 1, 4096, 15, I2_RC_NO_ERROR,
         112},
        {"array count at the maximum", reqdata_checkReqParamSetArraySettings, 0, 16, 65535, 0,
         I2_RC_MAX_DISK_ARRAYS},
        {"array id at the maximum", reqdata_checkReqParamSetArraySettings, 0, 1, 4096, 16,
         I2_RC_INVALID_DISK_ARRAY_ID},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Bytes data(std::max<uint32_t>(k.length, 64));
        std::fill(data.data.begin(), data.data.begin() + 64, 0xAA);
        for (uint32_t i = 0; i < k.count && 64 + i * 112 + 2 <= data.size(); ++i)
            data.u16(64 + i * 112, k.firstId);
        ObjectQueryRequest request = query(0, k.count, k.page);
        uint32_t length = k.length;
        EXPECT_EQ(k.check(&c.features, &c.caps, &request, data.get(), &length), k.result);
        if (k.result == I2_RC_NO_ERROR) {
            expectHeader(data, k.dataSize);
            EXPECT_EQ(length, 64 + k.dataSize);
            EXPECT_EQ(request.oqr_u32StartId, k.firstId);
        } else {
            EXPECT_EQ(length, k.length);
            EXPECT_EQ(data.data[0], 0xAA) << "a failed check leaves the data header";
        }
    }
}

TEST(EnclosureSettings, VersionEntriesAndLength) {
    struct Case {
        uint8_t requestVersion, dataVersion, entries;
        uint32_t length;
        uint32_t result;
    } cases[] = {
        {4, 4, 3, 78, I2_RC_NO_ERROR},
        {4, 4, 3, 77, I2_RC_BUFFER_IS_TOO_SMALL},
        {3, 4, 0, 72, I2_RC_NOT_SUPPORTED},
        {4, 5, 0, 72, I2_RC_NOT_SUPPORTED},
        {4, 4, 0, 65, I2_RC_BUFFER_IS_TOO_SMALL},
    };
    for (const Case& k : cases) {
        Bytes request(8);
        request.u8(1, k.requestVersion);
        Bytes data(std::max<uint32_t>(k.length, 66));
        data.u8(64, k.dataVersion).u8(65, k.entries);
        uint32_t length = k.length;
        EXPECT_EQ(reqdata_checkReqParamSetEnclSettings(request.get(), data.get(), &length),
                  k.result);
        if (k.result == I2_RC_NO_ERROR) {
            EXPECT_EQ(length, 72u + 2 * k.entries);
            EXPECT_EQ(data.u32At(36), 8u + 2 * k.entries);
        }
    }
    uint32_t length = 3;
    EXPECT_EQ(reqdata_checkReqParamGetEnclSettings(nullptr, &length), I2_RC_NO_ERROR);
}

TEST(EventChecks, Table) {
    struct Case {
        const char* name;
        uint8_t location;
        uint32_t count, length;
        uint32_t result;
        uint32_t countAfter = 0, lengthAfter = 0;
    } cases[] = {
        {"location 3", 3, 10, 4096, I2_RC_INVALID_EVENT_LOCATION},
        {"location checked first", 0, 10, 0, I2_RC_INVALID_EVENT_LOCATION},
        {"below 128", 1, 10, 127, I2_RC_BUFFER_IS_TOO_SMALL},
        {"exactly one", 2, 10, 128, I2_RC_NO_ERROR, 1, 128},
        {"ram capped at 1024", 1, 5000, 64 + 2000 * 64, I2_RC_NO_ERROR, 1024, 64 + 1024 * 64},
        {"nvram not capped", 4, 5000, 64 + 2000 * 64, I2_RC_NO_ERROR, 2000, 64 + 2000 * 64},
        {"count kept when it fits", 1, 3, 4096, I2_RC_NO_ERROR, 3, 64 + 3 * 64},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ObjectQueryRequest request = query(7, k.count);
        request.oqr_au8Caller[0] = k.location;
        uint32_t length = k.length;
        EXPECT_EQ(reqdata_checkReqParamGetEvents(&request, &length), k.result);
        if (k.result == I2_RC_NO_ERROR) {
            EXPECT_EQ(request.oqr_u32Count, k.countAfter);
            EXPECT_EQ(length, k.lengthAfter);
        }
    }

    struct InfoCase {
        uint32_t count, length, result;
    } infos[] = {{0, 4096, I2_RC_INVALID_COUNT},
                 {256, 65535, I2_RC_INVALID_COUNT},
                 {255, 64 + 255 * 16, I2_RC_NO_ERROR},
                 {2, 64 + 31, I2_RC_BUFFER_IS_TOO_SMALL}};
    for (const InfoCase& k : infos) {
        ObjectQueryRequest request = query(0, k.count);
        uint32_t length = k.length;
        EXPECT_EQ(reqdata_checkReqParamGetEventInfo(&request, &length), k.result);
        Bytes data(k.length);
        length = k.length;
        EXPECT_EQ(reqdata_checkReqParamSetEventInfo(&request, data.get(), &length), k.result);
        if (k.result == I2_RC_NO_ERROR) {
            EXPECT_EQ(length, 64 + 16 * k.count);
            EXPECT_EQ(data.u32At(32), 16 * k.count);
        }
    }
}

}  // namespace
