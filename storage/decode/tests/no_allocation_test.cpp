// The decoders write only into what the caller hands them: none of them
// allocates (the one that returns a new copy aside). Every operator new of
// this test program is counted, so a text built on the heap shows up; and
// every one can be made to fail, so an exported call that does allocate is
// seen to give "out of memory" rather than let std::bad_alloc out.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

#include "testing/allocation_count/allocation_count.h"
#include "testing/file_text.h"
#include "testing/simulated_storage.h"
#include "testing/temp_dir.h"
#include "tidecore/conf_file.h"
#include "tidecore/decode_array_health.h"
#include "tidecore/decode_misc.h"
#include "tidecore/decode_ports.h"
#include "tidecore/error_handler.h"
#include "tidecore/event_strings.h"
#include "tidecore/i2_flash.h"
#include "tidecore/i2_subsystem.h"
#include "tidecore/os_bridge.h"
#include "tidecore/reqdata.h"
#include "tidecore/result_codes.h"
#include "tidecore/storage_client.h"

namespace {
// A running total for the whole program, so a test takes one reading before and one after a call
// and compares them. Whatever else allocates between the two readings is charged to the call.
long allocations() { return static_cast<long>(testing_support::allocationsSoFar()); }
}  // namespace

namespace {

// Each decoder gets input that yields a long text or a full walk, since a short text could fit
// inside a std::string and never reach the counter. The second half checks some of the texts, so a
// decoder that wrote nothing would not pass by being idle.
TEST(Decoders, LongTextsAndWalksAllocateNothing) {
    char text[512];
    uint8_t drive[312] = {};
    // Sets the last four bytes of the drive record to the highest 32-bit value, which reads the
    // same in either byte order.
    std::memset(drive + 308, 0xFF, 4);
    const uint16_t classes[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const uint16_t types[8] = {8, 8, 8, 8, 8, 8, 8, 8};
    // RAID 5, one axle of three members, the middle one offline.
    uint8_t ld[136 + 24 + 3 * 48] = {};
    ld[12] = 0x05;
    ld[68] = 1;
    ld[136 + 2] = 3;
    // The members differ in their top byte alone: 01 for the outer two, 02 for the offline one in
    // the middle.
    const uint32_t members[3] = {0x01600001, 0x02600001, 0x01600001};
    // The std::function objects are built together with this table, so whatever they allocate is
    // spent before the first reading in the loop. The calls share one text buffer, each
    // overwriting the last result.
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
        const long before = allocations();
        call();
        EXPECT_EQ(allocations(), before) << c.name;
    }
    // Decoded again because later rows have overwritten the buffer. 4294967295 seconds are 1193046
    // hours with 1695 seconds left, which is 28 minutes and 15 seconds.
    decod_getStringSecondTime(text, 0xFFFFFFFFu);
    EXPECT_STREQ(text, "1193046 hours 28 minutes 15 seconds");
    decode_getStringFCTSupportedCOS(text, classes);
    // Eight class names with their separators, well inside the 512 bytes of the buffer.
    EXPECT_EQ(std::strlen(text), 164u) << text;
    decode_getStringFCSupportedTypes(text, types);
    // Equal types are not merged: eight times 10 characters and seven separators of 2 make 94,
    // with no separator after the last.
    EXPECT_STREQ(text, "SCSI - FCP, SCSI - FCP, SCSI - FCP, SCSI - FCP, SCSI - FCP, SCSI - FCP, "
                       "SCSI - FCP, SCSI - FCP");
}

// The returned copy belongs to the caller and is given back with free, not delete. A null
// replacement removes the matches. The search runs from the left and goes on behind each match, so
// "aaa" with "aa" replaced by "x" gives "xa", not "ax".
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
        // A null copy ends the test here, before it could be compared as a string.
        ASSERT_NE(copy, nullptr) << c.text;
        EXPECT_STREQ(copy, c.expected) << c.text;
        std::free(copy);
    }
}

// Every allocation fails while the call runs: no exception leaves an
// exported function, each gives its result for it.
TEST(ExportedCalls, AnAllocationThatFailsIsTheCallsResult) {
    testing_support::TempDir dir;
    // 40 characters are more than the usual std::string keeps inside itself, so holding this value
    // takes a heap block that can be made to fail.
    testing_support::writeFile(dir.file("test.conf"), "Tag = " + std::string(40, 'v') + "\n");
    const std::string confPath = dir.file("test.conf");
    ConfFile* conf = nullptr;
    // Opened while memory is still available, because the lookup row needs a working object and
    // must fail by itself.
    ASSERT_EQ(createConfFile(&conf, confPath.c_str()), I2_RC_NO_ERROR);
    const uint8_t bytes[16] = {};
    char text[OBJCBRIDGE_PATH_SIZE];
    FeatureBits features{};
    FirmwareCapabilities caps{};
    // Limits wide enough for the request below, which asks for two drives with the ids 0 and 1.
    // The check has to accept it, or the row would fail for a reason other than memory.
    caps.fc_u16MaxDiskArray = 4;
    caps.fc_u16MaxPhyDrv = 16;
    caps.fc_u16MaxPhyDrvPerArray = 8;
    DiskArrayAddRequest array{};
    array.daa_u32DriveCount = 2;
    array.daa_au32DriveIds[1] = 1;
    // The image file really exists, so the scan can get past opening it.
    testing_support::writeFile(dir.file("fw.img"), std::string(4096, 'x'));
    FlashImageParam image{};
    std::snprintf(image.rpf_uTransfer.rpf_u8ImageFilePath, sizeof image.rpf_uTransfer.rpf_u8ImageFilePath, "%s",
                  dir.file("fw.img").c_str());
    UsbImageParam usb{};
    I2ClientInitParams init{};
    // The magic number goes into the upper half of the version word; the lower half stays 0.
    init.iip_u32Version = I2_INTERFACE_VERSION_MAGIC << 16;
    // Arguments are meant to be valid in each row, so that the failing allocation decides the
    // result. The last two functions have no error code to return and fall back to 0, which a
    // caller cannot tell from a real "not running" or "not set".
    const struct {
        const char* name;
        std::function<uint32_t()> call;
        uint32_t result;
    } calls[] = {
        {"conf file", [&] { ConfFile* f = nullptr; return createConfFile(&f, confPath.c_str()); },
         I2_RC_OUT_OF_MEMORY},
        {"conf lookup", [&] { return getConfFileString(conf, "Tag", "d", text, sizeof text); }, I2_RC_OUT_OF_MEMORY},
        {"hex dump line", [&] { return getByteHexString(text, sizeof text, bytes, 16, 0); }, I2_RC_OUT_OF_MEMORY},
        {"group folder", [&] { return objcbridge_getTempPath(text); }, I2_RC_OUT_OF_MEMORY},
        {"host driver", [&] { return objcbridge_getTBHostDriver(text); }, I2_RC_OUT_OF_MEMORY},
        {"array request check",
         [&] { return reqdata_checkReqParamDiskArrayAdd(&features, &caps, &array, sizeof array); },
         I2_RC_OUT_OF_MEMORY},
        {"event texts", [] { return initEvtStrLib(); }, I2_RC_OUT_OF_MEMORY},
        {"image part scan", [&] { return i2_getUSBImageInfo(&image, &usb); }, I2_RC_OUT_OF_MEMORY},
        {"storage client", [&] { return i2_initialize(&init); }, I2_RC_OUT_OF_MEMORY},
        {"process check (a flag: not running)", [] { return objcbridge_checkProcessIsRunning("x"); }, 0},
        {"setting (a number: 0)", [] { return static_cast<uint32_t>(objcbridge_getSupportVeltrix()); }, 0},
    };
    for (const auto& c : calls) {
        // A reference, because copying a std::function may itself allocate.
        const std::function<uint32_t()>& call = c.call;
        uint32_t result = 0;
        {
            // The inner block ends the failure mode before the comparison: a failed check builds
            // its message on the heap, and that has to work.
            testing_support::FailingAllocations failing;
            result = call();
        }
        EXPECT_EQ(result, c.result) << c.name;
    }
    // The calls work again once memory is there.
    EXPECT_EQ(getConfFileString(conf, "Tag", "d", text, sizeof text), I2_RC_NO_ERROR);
    EXPECT_EQ(std::string(text), std::string(40, 'v'));
    EXPECT_EQ(reqdata_checkReqParamDiskArrayAdd(&features, &caps, &array, sizeof array), I2_RC_NO_ERROR);
    destroyConfFile(&conf);
    // Called although initEvtStrLib ran out of memory above, so the clean-up also has to cope with
    // a start that did not finish.
    finalizeEvtStrLib();
}

// A query's road through the library, once it has run, allocates nothing of
// its own: the call costs what the same command given straight to the
// simulated subsystem costs (which keeps no record here).
TEST(QueryRoad, AQueryAllocatesNothingBeyondWhatTheDeviceDoes) {
    testing_support::SimulatedStorage storage;
    auto& sim = storage.subsystem();
    // Allocated once up front, so that no query pays for its own reply buffer.
    std::vector<uint8_t> buffer(4096);
    auto query = [&] {
        ObjectQueryRequest request{};
        request.oqr_u32Count = 1;
        return i2_getControllerInfo(testing_support::SimulatedStorage::device(), 1, &request, buffer.data(),
                                    static_cast<uint32_t>(buffer.size()));
    };
    // These warm-up queries let one-time set-up happen outside the measurement and leave a
    // recorded command to replay.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(query(), I2_RC_NO_ERROR);
    // Copied before the record capacity drops to 0, so the replay does not depend on what the
    // simulator still keeps.
    const auto sent = sim.recorded().back();
    const auto target = sim.target();
    // Keeping a record could allocate on each command and blur the comparison.
    sim.setRecordCapacity(0);
    std::vector<uint8_t> data(sent.dataLength);
    uint8_t sense[32] = {};
    for (int i = 0; i < 3; ++i) {
        const long before = allocations();
        ASSERT_EQ(query(), I2_RC_NO_ERROR);
        // What the query cost through the library, including the work of the simulated device.
        const long road = allocations() - before;
        // The command as it was recorded, with buffers made before the loop, so the direct call
        // does the same device work as the query.
        platform::devices::PassThroughRequest r{sent.cdb, sent.direction, data, sense, sent.timeoutSeconds};
        ASSERT_EQ(sim.passThrough(target.targetId, target.paths.at(0).pathId, r).status,
                  platform::devices::TaskStatus::Good);
        // The total since the first reading, less the query's share, is the cost of the direct
        // call. If the query took 3 and the replay 3, the total is 6 and 6 - 3 equals 3; a single
        // extra allocation in the library would break the match.
        EXPECT_EQ(road, allocations() - before - road) << "call " << i;
    }
}

}  // namespace
