// Request checks of the background activities.
#include <gtest/gtest.h>

#include <functional>

#include "controller_fixture.h"
#include "tidecore/reqdata.h"
#include "tidecore/result_codes.h"

namespace {

using decode_test::Bytes;
using decode_test::Controller;

// Checks the request validators of rebuild, initialisation, synchronisation, redundancy check,
// spare check, migration progress and media patrol against the limits of the Controller fixture.
// Progress checks take a length that is both input and output: it must cover the reply, and on
// success it is replaced by the exact size needed. Control checks take no length and only judge
// ids. Requests are written by byte offset into Bytes, and most tables pair the last accepted
// value with the first refused one.
constexpr uint32_t kAll = REQDATA_ID_ALL;

// Base limits: 64 physical drives, 32 logical drives, 16 arrays, 32 drives
// per array, spares 100-107 (8).
TEST(BackgroundActivityChecks, Table) {
    // The wrappers below refer to this object, so it has to outlive them.
    Controller c;
    using Sized = std::function<uint32_t(const void*, uint32_t*)>;
    // Binds the controller's features and limits, so that checks of different types share one
    // signature and fit one table. The check is copied into the wrapper, the controller is
    // referenced.
    auto withCaps = [&](auto check) {
        return Sized([&c, check](const void* request, uint32_t* length) {
            return check(&c.features, &c.caps, request, length);
        });
    };
    const Sized rebuild = withCaps(reqdata_checkReqParamRebuildProgress);
    const Sized ldi = withCaps(reqdata_checkReqParamLdiProgress);
    const Sized lds = withCaps(reqdata_checkReqParamLdsProgress);
    const Sized rcp = withCaps(reqdata_checkReqParamRcProgress);
    const Sized spare = withCaps(reqdata_checkReqParamSpareCheckProgress);
    const Sized migration = withCaps(reqdata_checkReqParamGetMigrationProg);
    struct Case {
        const char* name;
        // A reference to one of the wrappers above, not a copy.
        const Sized& check;
        uint32_t first, second;
        uint32_t length;
        uint32_t result;
        // Expected length on success only; rows that fail leave it at 0 and are compared with the
        // length passed in. Sizes are the 64-byte header plus the records: one array's rebuild is
        // 64 + 48 = 112, one migration 64 + 160 = 224.
        uint32_t lengthAfter = 0;
    } cases[] = {
        {"rebuild one drive", rebuild, 3, 5, 4096, I2_RC_NO_ERROR, 88},
        {"rebuild all drives of one array", rebuild, 3, kAll, 4096, I2_RC_NO_ERROR, 112},
        {"rebuild all arrays", rebuild, kAll, 5, 4096, I2_RC_NO_ERROR, 64 + 48 * 16},
        {"rebuild all arrays, small buffer", rebuild, kAll, 0, 64 + 48 * 16 - 1, I2_RC_BUFFER_IS_TOO_SMALL},
        {"rebuild array at the maximum", rebuild, 16, 0, 4096, I2_RC_INVALID_DISK_ARRAY_ID},
        {"rebuild sequence at the maximum", rebuild, 0, 32, 4096,
         I2_RC_INVALID_DRIVE_SEQUENCE_NUMBER},
        {"rebuild one drive, 87 bytes", rebuild, 0, 0, 87, I2_RC_BUFFER_IS_TOO_SMALL},
        {"init one", ldi, 31, 0, 72, I2_RC_NO_ERROR, 72},
        {"init id at the maximum", ldi, 32, 0, 72, I2_RC_INVALID_LOGICAL_DRIVE_ID},
        {"sync all", lds, kAll, 0, 4096, I2_RC_NO_ERROR, 64 + 8 * 32},
        {"redundancy check all, small", rcp, kAll, 0, 64 + 8 * 32 - 1, I2_RC_BUFFER_IS_TOO_SMALL},
        {"spare check one", spare, 107, 0, 4096, I2_RC_NO_ERROR, 72},
        {"spare check below the first", spare, 99, 0, 4096, I2_RC_INVALID_SPARE_ID},
        {"spare check past the last", spare, 108, 0, 4096, I2_RC_INVALID_SPARE_ID},
        {"spare check all", spare, kAll, 0, 4096, I2_RC_NO_ERROR, 64 + 8 * 8},
        {"migration one", migration, 2, 1, 4096, I2_RC_NO_ERROR, 224},
        {"migration all", migration, kAll, 16, 4096, I2_RC_NO_ERROR, 64 + 160 * 16},
        {"migration count 0", migration, 2, 0, 4096, I2_RC_INVALID_COUNT},
        {"migration count above the arrays", migration, kAll, 17, 65535, I2_RC_INVALID_COUNT},
        {"migration id at the maximum", migration, 16, 1, 4096, I2_RC_INVALID_DISK_ARRAY_ID},
        {"migration past the length", migration, 0, 2, 383, I2_RC_INVALID_PARAMETER},
    };
    // The first word is the id, or kAll. The second is the drive sequence for rebuild and the
    // count for migration; with kAll arrays the rebuild check accepts any sequence tried here.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Bytes request(8);
        request.u32(0, k.first).u32(4, k.second);
        uint32_t length = k.length;
        EXPECT_EQ(k.check(request.get(), &length), k.result);
        // A refused request must leave the caller's length alone, even when the buffer was too
        // small.
        EXPECT_EQ(length, k.result == I2_RC_NO_ERROR ? k.lengthAfter : k.length);
    }

    // Media patrol has no request, only the length: 76 bytes plus 8 for each of the 64 physical
    // drives, 588 in all.
    uint32_t length = 76 + 8 * 64;
    EXPECT_EQ(reqdata_checkReqParamMediaPatrolProgress(&c.features, &c.caps, &length),
              I2_RC_NO_ERROR);
    length = 76 + 8 * 64 - 1;
    EXPECT_EQ(reqdata_checkReqParamMediaPatrolProgress(&c.features, &c.caps, &length),
              I2_RC_BUFFER_IS_TOO_SMALL);
}

// Several rows hold more than one bad id, so the result shows the order: drive, then array, then
// sequence.
TEST(BackgroundActivityChecks, ControlsCheckTheirIdsInOrder) {
    Controller c;
    struct Case {
        uint32_t array, sequence, drive, result;
    } rebuilds[] = {
        {0, 0, 63, I2_RC_NO_ERROR},
        {99, 99, 64, I2_RC_INVALID_PHYSICAL_DRIVE_ID},  // the drive comes first
        {16, 99, 0, I2_RC_INVALID_DISK_ARRAY_ID},
        {15, 32, 0, I2_RC_INVALID_DRIVE_SEQUENCE_NUMBER},
    };
    for (const Case& k : rebuilds) {
        Bytes request(12);
        request.u32(0, k.array).u32(4, k.sequence).u32(8, k.drive);
        EXPECT_EQ(reqdata_checkReqParamRebuildControl(&c.features, &c.caps, request.get()),
                  k.result);
    }
    using Control = uint32_t (*)(const FeatureBits*, const FirmwareCapabilities*, const void*);
    for (Control control : {reqdata_checkReqParamLdiOther, reqdata_checkReqParamLdsStart,
                            reqdata_checkReqParamLdsStop, reqdata_checkReqParamLdsPause,
                            reqdata_checkReqParamLdsResume, reqdata_checkReqParamRcOther}) {
        Bytes request(4);
        request.u32(0, 31);
        EXPECT_EQ(control(&c.features, &c.caps, request.get()), I2_RC_NO_ERROR);
        request.u32(0, 32);
        EXPECT_EQ(control(&c.features, &c.caps, request.get()), I2_RC_INVALID_LOGICAL_DRIVE_ID);
        // A control acts on one logical drive, so the value that means all of them in the progress
        // checks is refused as an id.
        request.u32(0, kAll);
        EXPECT_EQ(control(&c.features, &c.caps, request.get()), I2_RC_INVALID_LOGICAL_DRIVE_ID);
    }
}

// The request must hold 534 bytes plus the pattern, whose length is first limited to 512. A length
// of 4000 thus needs 534 + 512 = 1046 bytes, and the shorter value is stored in the request only
// when the check succeeds.
TEST(BackgroundActivityChecks, InitialisationPatternIsCutAndBounded) {
    Controller c;
    struct Case {
        uint32_t logDrv;
        uint16_t pattern;
        uint32_t requestLength;
        uint32_t result;
        uint16_t patternAfter;
    } cases[] = {
        {0, 100, 534 + 100, I2_RC_NO_ERROR, 100},
        {0, 100, 534 + 99, I2_RC_INVALID_PARAMETER, 100},
        {0, 4000, 534 + 512, I2_RC_NO_ERROR, 512},
        {0, 4000, 534 + 511, I2_RC_INVALID_PARAMETER, 4000},
        {32, 0, 534, I2_RC_INVALID_LOGICAL_DRIVE_ID, 0},
        {0, 0, 23, I2_RC_INVALID_PARAMETER, 0},
    };
    for (const Case& k : cases) {
        // At least 24 bytes are allocated because the u16 at offset 22 is written even for the
        // 23-byte case; the check is still told 23.
        Bytes request(std::max<uint32_t>(k.requestLength, 24));
        request.u32(0, k.logDrv).u16(22, k.pattern);
        EXPECT_EQ(reqdata_checkReqParamLdiStart(&c.features, &c.caps, request.get(),
                                                k.requestLength),
                  k.result);
        uint16_t after;
        std::memcpy(&after, request.get() + 22, 2);
        EXPECT_EQ(after, k.patternAfter);
    }
}

}  // namespace
