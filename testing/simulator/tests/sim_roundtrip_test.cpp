// A field a model file sets, read back through the storage client and the
// library's decoders.
#include <gtest/gtest.h>

#include <fstream>

#include "storage/decode/reply_walk.h"
#include "testing/simulated_storage.h"
#include "testing/temp_dir.h"
#include "tidecore/decode_common.h"
#include "tidecore/i2_drives.h"
#include "tidecore/i2_event_log.h"

namespace {

using namespace testing_support;

TEST(RoundTrip, AModelFilesFieldsReachTheCallerThroughQueryAndDecoder) {
    TempDir dir;
    const std::string path = dir.file("model.json");
    // The unnamed stream is closed at the end of this statement, so the whole file is written
    // before loadModelFile reads it.
    std::ofstream(path) << R"({
        "serial": "RT-1",
        "storage": {
            "physicalDrives": [{"id": 2, "model": "  SIM NVMe 4TB   ", "type": 7, "sectors": 7814037168}],
            "events": {"runtime": {"nextSequence": 65535, "records": [{"class": 13}, {"class": 13}]}}
        }
    })";
    SimulatedStorage storage(loadModelFile(path));
    std::vector<uint8_t> buffer(4096);
    ObjectQueryRequest q{};
    q.oqr_u32Count = 4;
    ASSERT_EQ(i2_getPhyDrvInfo(SimulatedStorage::device(), 1, &q, buffer.data(), buffer.size()), 0u);
    const uint8_t* record = nullptr;
    ASSERT_EQ(tidecore::decode::locateTaggedRecord(buffer.data(), buffer.size(), 0, 2, {0x4020, true}, &record), 0u);
    char text[64] = {};
    // The 40-byte field loses its blanks at both ends, which leaves the 12 characters of "SIM NVMe
    // 4TB".
    EXPECT_EQ(decod_getStringSATAFRUInfo(text, record + 104, 40), 12);
    EXPECT_STREQ(text, "SIM NVMe 4TB");
    EXPECT_EQ(record[102], 7);
    char size[32] = {};
    // 7814037168 sectors of 512 bytes are 4000787030016 bytes. Divided by 2^40 that is about
    // 3.639, shown as 3.64, so the unit is binary although the model text says 4TB.
    decod_getStringSize(size, *reinterpret_cast<const uint64_t*>(record + 176) * 512);
    EXPECT_STREQ(size, "3.64TB");

    // Event numbers wrap from 65535 to 0.
    std::memset(&q, 0, sizeof q);
    q.oqr_au8Caller[0] = 1;  // the runtime log
    ASSERT_EQ(i2_getEventLocationStats(SimulatedStorage::device(), 1, &q, buffer.data(), 128), 0u);
    // The first record takes nextSequence itself, 65535, and the second wraps to 0. The count must
    // still come out as 2, which a plain last minus first would not give.
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(&buffer[64]), 65535u);
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(&buffer[68]), 0u);
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(&buffer[72]), 2u);
}

}  // namespace
