// Request checks of the paged queries: one table through every check.
#include <gtest/gtest.h>

#include "controller_fixture.h"
#include "tidecore/reqdata.h"
#include "tidecore/result_codes.h"

namespace {

using decode_test::Controller;
using decode_test::query;

using PagedCheck = uint32_t (*)(const FeatureBits*, const FirmwareCapabilities*,
                                ObjectQueryRequest*, uint32_t*);

struct Controllers {
    Controller base;
    Controller noHost;
    Controller noItems;
    Controllers() {
        noHost.features.fb_u32HostInterface = 0;
        noItems.caps.fc_u8CtrlPageItems = 0;
    }
};

struct PagedCase {
    const char* name;
    PagedCheck check;
    const Controller* controller;
    uint16_t page;
    uint32_t start, count, length;
    uint32_t result;
    uint32_t countAfter = 0, lengthAfter = 0;  // on success
};

TEST(PagedChecks, Table) {
    const Controllers k;
    const Controller* b = &k.base;
    // Base limits: 2 controllers, 64 physical drives, 32 logical drives,
    // 16 disk arrays, spares 100-107, 4 host ports, 3 page items.
    const uint32_t cfg = 32 * (48 * 32 + 24 * 16 + 136) + 76 * 32 + 4 * 4 + 116;
    const PagedCase cases[] = {
        // The common clamp, on the logical drive information (200-byte records).
        {"start id equal to the limit", reqdata_checkReqParamLogDrvInfo, b, 0, 32, 1, 4096,
         I2_RC_INVALID_START_ID},
        {"count 0 before the buffer is looked at", reqdata_checkReqParamLogDrvInfo, b, 0, 0, 0, 0,
         I2_RC_INVALID_COUNT},
        {"exactly one record", reqdata_checkReqParamLogDrvInfo, b, 0, 0, 5, 264, I2_RC_NO_ERROR, 1,
         264},
        {"one byte short of one record", reqdata_checkReqParamLogDrvInfo, b, 0, 0, 5, 263,
         I2_RC_BUFFER_IS_TOO_SMALL},
        {"shorter than the header", reqdata_checkReqParamLogDrvInfo, b, 0, 0, 5, 10,
         I2_RC_BUFFER_IS_TOO_SMALL},
        {"cut to the ids left", reqdata_checkReqParamLogDrvInfo, b, 0, 30, 100, 65535,
         I2_RC_NO_ERROR, 2, 464},
        {"cut to the limit", reqdata_checkReqParamLogDrvInfo, b, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF,
         I2_RC_NO_ERROR, 32, 64 + 32 * 200},
        {"cut to the buffer", reqdata_checkReqParamLogDrvInfo, b, 0, 0, 32, 64 + 3 * 200 + 199,
         I2_RC_NO_ERROR, 3, 664},
        {"logical drive settings", reqdata_checkReqParamGetLDSettings, b, 0, 0, 2, 4096,
         I2_RC_NO_ERROR, 2, 64 + 224},
        {"disk array information", reqdata_checkReqParamGetArrayInfo, b, 0, 15, 2, 4096,
         I2_RC_NO_ERROR, 1, 64 + 184},
        {"disk array settings: twice the arrays", reqdata_checkReqParamGetArraySettings, b, 0, 31,
         5, 4096, I2_RC_NO_ERROR, 1, 64 + 116},
        {"disk array settings start 32", reqdata_checkReqParamGetArraySettings, b, 0, 32, 1, 4096,
         I2_RC_INVALID_START_ID},
        // Controller information pages.
        {"ctrl page 0", reqdata_checkReqParamCtrlInfo, b, 0, 0, 2, 65535, I2_RC_NO_ERROR, 2,
         64 + 2 * 1048},
        {"ctrl page 2", reqdata_checkReqParamCtrlInfo, b, 2, 1, 2, 65535, I2_RC_NO_ERROR, 1,
         64 + 400},
        {"ctrl page 4 with ports", reqdata_checkReqParamCtrlInfo, b, 4, 0, 1, 65535,
         I2_RC_NO_ERROR, 1, 64 + 24 + 176 * 4},
        {"ctrl page 4 without a host interface", reqdata_checkReqParamCtrlInfo, &k.noHost, 4, 0,
         1, 65535, I2_RC_COMMAND_NOT_SUPPORTED_BY_PRODUCT},
        {"ctrl page 7 by items", reqdata_checkReqParamCtrlInfo, b, 7, 0, 1, 65535,
         I2_RC_NO_ERROR, 1, 64 + 20 + 228 * 3},
        {"ctrl page 5 without items keeps the length", reqdata_checkReqParamCtrlInfo, &k.noItems,
         5, 0, 9, 1000, I2_RC_NO_ERROR, 9, 1000},
        {"ctrl page 5 without items, bad start", reqdata_checkReqParamCtrlInfo, &k.noItems, 5, 2,
         1, 1000, I2_RC_INVALID_START_ID},
        {"ctrl page 6", reqdata_checkReqParamCtrlInfo, b, 6, 0, 1, 65535,
         I2_RC_INVALID_PARAMETER},
        {"ctrl all pages", reqdata_checkReqParamCtrlInfo, b, 255, 0, 2, 65535, I2_RC_NO_ERROR, 2,
         64 + 2 * 2680},
        {"ctrl page 8", reqdata_checkReqParamCtrlInfo, b, 8, 0, 1, 65535, I2_RC_INVALID_PARAMETER},
        // Controller settings pages.
        {"settings page 0", reqdata_checkReqParamGetCtrlSettings, b, 0, 0, 1, 65535,
         I2_RC_NO_ERROR, 1, 64 + 384},
        {"settings page 1", reqdata_checkReqParamGetCtrlSettings, b, 1, 0, 1, 65535,
         I2_RC_INVALID_PAGE_CODE},
        {"settings page 8", reqdata_checkReqParamGetCtrlSettings, b, 8, 0, 1, 65535,
         I2_RC_INVALID_PAGE_CODE},
        {"settings page 4", reqdata_checkReqParamGetCtrlSettings, b, 4, 0, 1, 65535,
         I2_RC_NO_ERROR, 1, 64 + 8 + 152 * 4},
        {"settings page 4 without host", reqdata_checkReqParamGetCtrlSettings, &k.noHost, 4, 0, 1,
         65535, I2_RC_COMMAND_NOT_SUPPORTED_BY_PRODUCT},
        {"settings page 5 without items", reqdata_checkReqParamGetCtrlSettings, &k.noItems, 5, 0,
         1, 65535, I2_RC_COMMAND_NOT_SUPPORTED_BY_PRODUCT},
        {"settings page 6", reqdata_checkReqParamGetCtrlSettings, b, 6, 0, 1, 65535,
         I2_RC_NO_ERROR, 1, 64 + 56},
        // Physical drives.
        {"pd page 0", reqdata_checkReqParamPhyDrvInfo, b, 0, 60, 10, 65535, I2_RC_NO_ERROR, 4,
         64 + 4 * 264},
        {"pd page 3", reqdata_checkReqParamPhyDrvInfo, b, 3, 0, 1, 65535, I2_RC_NO_ERROR, 1,
         64 + 128},
        {"pd page 2", reqdata_checkReqParamPhyDrvInfo, b, 2, 0, 1, 65535, I2_RC_INVALID_PARAMETER},
        {"pd all pages", reqdata_checkReqParamPhyDrvInfo, b, 255, 0, 1, 65535, I2_RC_NO_ERROR, 1,
         64 + 392},
        {"pd settings page 4", reqdata_checkReqParamGetPDSettings, b, 4, 0, 2, 65535,
         I2_RC_NO_ERROR, 2, 64 + 2 * 73},
        {"pd settings page 5", reqdata_checkReqParamGetPDSettings, b, 5, 0, 1, 65535,
         I2_RC_INVALID_PAGE_CODE},
        // Spares count from the first spare id; the start id is given back.
        {"spares from the first id", reqdata_checkReqParamSpareInfo, b, 0, 100, 20, 65535,
         I2_RC_NO_ERROR, 8, 64 + 8 * 208},
        {"spares from the last id", reqdata_checkReqParamSpareInfo, b, 0, 107, 20, 65535,
         I2_RC_NO_ERROR, 1, 64 + 208},
        {"spare id past the last", reqdata_checkReqParamSpareInfo, b, 0, 108, 1, 65535,
         I2_RC_INVALID_START_ID},
        {"spare id below the first", reqdata_checkReqParamSpareInfo, b, 0, 99, 1, 65535,
         I2_RC_INVALID_START_ID},
        // The array configuration is read in pieces: too small is fine.
        {"configuration too big for the buffer", reqdata_checkReqParamDiskArrayConfig, b, 0, 0, 3,
         65535, I2_RC_NO_ERROR, 3, 65535},
        {"configuration of two arrays", reqdata_checkReqParamDiskArrayConfig, b, 0, 0, 3,
         64 + 2 * cfg + 5, I2_RC_NO_ERROR, 2, 64 + 2 * cfg},
        {"configuration start past the arrays", reqdata_checkReqParamDiskArrayConfig, b, 0, 16, 1,
         65535, I2_RC_INVALID_START_ID},
    };
    for (const PagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectQueryRequest request = query(c.start, c.count, c.page);
        uint32_t length = c.length;
        EXPECT_EQ(c.check(&c.controller->features, &c.controller->caps, &request, &length),
                  c.result);
        EXPECT_EQ(request.oqr_u32StartId, c.start);
        if (c.result == I2_RC_NO_ERROR) {
            EXPECT_EQ(request.oqr_u32Count, c.countAfter);
            EXPECT_EQ(length, c.lengthAfter);
        } else {
            EXPECT_EQ(request.oqr_u32Count, c.count) << "a failed check leaves the request";
            EXPECT_EQ(length, c.length) << "a failed check leaves the length";
        }
        EXPECT_EQ(c.check(nullptr, &c.controller->caps, &request, &length),
                  I2_RC_INVALID_PARAMETER);
    }
}

TEST(PagedChecks, AllSpareInfoNeedsRoomForEverySpare) {
    Controller c;
    const uint32_t needed = 64 + 8 * (192 + 4 * 4);
    uint32_t length = needed - 1;
    EXPECT_EQ(reqdata_checkReqParamAllSpareInfo(&c.features, &c.caps, &length),
              I2_RC_BUFFER_IS_TOO_SMALL);
    EXPECT_EQ(length, needed - 1);
    length = 65535;
    EXPECT_EQ(reqdata_checkReqParamAllSpareInfo(&c.features, &c.caps, &length), I2_RC_NO_ERROR);
    EXPECT_EQ(length, needed);
}

}  // namespace
