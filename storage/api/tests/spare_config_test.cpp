// Spare creation, settings and deletion, migration progress and SSD cache
// information end to end against the simulated subsystem, and the bulk
// configuration calls that no device command serves.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "testing/simulated_storage.h"
#include "testing/simulator/sim_storage_model.h"
#include "tidecore/decode_migration_stats.h"
#include "tidecore/decode_spare.h"
#include "tidecore/i2_array_config.h"
#include "tidecore/i2_background.h"
#include "tidecore/i2_drives.h"
#include "tidecore/reqdata.h"
#include "tidecore/result_codes.h"

namespace {

using namespace testing_support;

constexpr uint32_t kAll = 0xFFFFFFFF;

void putLe32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }

// Each test gets a new simulated storage, so spares added or deleted in one do not reach the next.
// The tests rely on what it starts with: array 0 and one spare, id 100, on drive 3.
class SpareConfig : public ::testing::Test {
protected:
    void SetUp() override { storage = std::make_unique<SimulatedStorage>(); }
    SimulatedSubsystem& sim() { return storage->subsystem(); }
    static uint64_t dev() { return SimulatedStorage::device(); }
    SimObject* spare(uint16_t id) { return sim().storage().find(sim().storage().spares, id); }
    // Takes the low byte of the drive's status, which the tests expect to be 0 for a free drive, 2
    // for a global spare and 4 for a dedicated one. The drive must exist, as the lookup is not
    // checked for null.
    uint32_t driveConfig(uint16_t id) {
        return static_cast<uint32_t>(sim().storage().find(sim().storage().drives, id)->number("status") & 0xFF);
    }
    std::vector<uint8_t> allSpares() {
        // A 64-byte header and eight records of 256 bytes, 2112 bytes in all.
        std::vector<uint8_t> reply(64 + 8 * (192 + 4 * 16));
        EXPECT_EQ(i2_getAllSpareInfo(dev(), 1, reply.data(), static_cast<uint32_t>(reply.size())), 0u);
        return reply;
    }

    std::unique_ptr<SimulatedStorage> storage;
};

// A spare list of one entry.
std::vector<uint8_t> oneSpare(uint16_t id, uint16_t drive, uint8_t type, std::vector<uint32_t> arrays) {
    // The count fills the first four of eight leading bytes and the entry starts at byte 8.
    // `arrays` must not be longer than the entry's id array, since the loop copies without a
    // limit.
    std::vector<uint8_t> list(8 + sizeof(SpareAddEntry));
    putLe32(list.data(), 1);
    SpareAddEntry e{};
    e.sae_u16SpareId = id;
    e.sae_u16PhyDrvId = drive;
    e.sae_u8Type = type;
    e.sae_u16ArrayCount = static_cast<uint16_t>(arrays.size());
    for (size_t i = 0; i < arrays.size(); ++i) e.sae_au32ArrayIds[i] = arrays[i];
    std::memcpy(list.data() + 8, &e, sizeof e);
    return list;
}

TEST_F(SpareConfig, ASpareIsAddedChangedAndDeletedAndTheQueriesShowEachStep) {
    // Drive 4 becomes a dedicated spare of array 0 under an id the device picks.
    auto list = oneSpare(SPARE_ID_AUTO, 4, SPARE_TYPE_DEDICATED, {0});
    sim().clearRecord();
    ASSERT_EQ(i2_addSpare(dev(), 1, list.data(), static_cast<uint32_t>(list.size())), 0u);
    const auto sent = sim().recorded(0x040F);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].dataOut, list);
    EXPECT_NE(sent[0].cdb[4], 0) << "sent under the configuration lock";
    // The storage already holds spare 100, and the device gives the new one 101. The later steps
    // use that number directly.
    ASSERT_NE(spare(101), nullptr);
    EXPECT_EQ(spare(101)->number("drive"), 4u);
    EXPECT_EQ(driveConfig(4), 4u);  // a dedicated spare

    auto reply = allSpares();
    uint32_t count = 0;
    ASSERT_EQ(decod_getBufferCountSpareInfo(reply.data(), static_cast<uint32_t>(reply.size()), &count), 0u);
    EXPECT_EQ(count, 2u);
    const SpareInfoRecord* record = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(decod_locateBufferSpareInfo(reply.data(), static_cast<uint32_t>(reply.size()), 101, &record, &length), 0u);
    // The settings write takes the same layout as the query's reply, so the record is placed
    // behind 64 zero bytes and the offsets below count from there: the type is byte 40 of the
    // record.
    std::vector<uint8_t> settings(64 + length);
    std::memcpy(settings.data() + 64, record, length);

    // The record read back, made global, is the settings write.
    settings[64 + 40] = SPARE_TYPE_GLOBAL;
    putLe32(settings.data() + 64 + 48, 0);
    ObjectQueryRequest q{};
    q.oqr_u32StartId = 101;
    q.oqr_u32Count = 1;
    ASSERT_EQ(i2_setSpareDriveSettings(dev(), 1, &q, settings.data(), static_cast<uint32_t>(settings.size())), 0u);
    EXPECT_EQ(spare(101)->number("type"), SPARE_TYPE_GLOBAL);
    EXPECT_EQ(driveConfig(4), 2u);  // a global spare

    // Both spares go with one list, each by its own 0x0401.
    uint32_t ids[3] = {2, 100, 101};
    sim().clearRecord();
    ASSERT_EQ(i2_delSpare(dev(), 1, ids, sizeof ids), 0u);
    const auto deleted = sim().recorded(0x0401);
    ASSERT_EQ(deleted.size(), 2u);
    // The id travels high byte first in bytes 6 and 7, so 101 arrives as 0x00 0x65. The commands
    // keep the order of the list.
    EXPECT_EQ(deleted[0].cdb[6] << 8 | deleted[0].cdb[7], 100);
    EXPECT_EQ(deleted[1].cdb[6] << 8 | deleted[1].cdb[7], 101);
    EXPECT_EQ(deleted[1].cdb[14], 1);
    EXPECT_TRUE(sim().storage().spares.empty());
    EXPECT_EQ(driveConfig(3), 0u);
    EXPECT_EQ(driveConfig(4), 0u);
    EXPECT_EQ(sim().storage().arrays.size(), 1u);  // the array below the spare ids stays
}

TEST_F(SpareConfig, RefusedSparesLeaveTheModelAsItWas) {
    // A drive of array 0 cannot be a spare: the device refuses.
    auto member = oneSpare(SPARE_ID_AUTO, 0, SPARE_TYPE_GLOBAL, {});
    // The refusal comes from the device, so only a non-zero result is expected and no particular
    // code. The record is cleared after it, or the check that nothing was sent would see this
    // command.
    EXPECT_NE(i2_addSpare(dev(), 1, member.data(), static_cast<uint32_t>(member.size())), 0u);
    // The checks refuse before anything is sent.
    auto globalWithArrays = oneSpare(SPARE_ID_AUTO, 4, SPARE_TYPE_GLOBAL, {0});
    sim().clearRecord();
    EXPECT_EQ(i2_addSpare(dev(), 1, globalWithArrays.data(), static_cast<uint32_t>(globalWithArrays.size())),
              I2_RC_GLOBAL_SPARE_WITH_DISK_ARRAYS);
    // One id, 0, which belongs to array 0. It must be refused before sending, so that a spare
    // deletion cannot reach an array.
    uint32_t belowSpares[2] = {1, 0};
    EXPECT_EQ(i2_delSpare(dev(), 1, belowSpares, sizeof belowSpares), I2_RC_INVALID_SPARE_ID);
    EXPECT_EQ(i2_delSpare(dev(), 1, nullptr, 8), I2_RC_INVALID_PARAMETER);
    EXPECT_TRUE(sim().recorded().empty());
    // A spare the device does not hold: the device's refusal, the rest of the list untried.
    uint32_t missingFirst[3] = {2, 105, 100};
    EXPECT_NE(i2_delSpare(dev(), 1, missingFirst, sizeof missingFirst), 0u);
    EXPECT_NE(spare(100), nullptr);
    ASSERT_EQ(sim().storage().spares.size(), 1u);

    // The list passed here is well formed, so the result is due to the calls themselves and not to
    // their arguments.
    for (uint32_t rc : {i2_delAllSpare(dev(), 1), i2_arrayConfigParam(dev(), 1, missingFirst, sizeof missingFirst),
                        i2_configArray(dev(), 1, missingFirst, sizeof missingFirst)})
        EXPECT_EQ(rc, I2_RC_NOT_SUPPORTED);
    // The single deletion is the one tried for 105. It shows both that the list stopped there and
    // that the three unsupported calls sent no deletion.
    EXPECT_EQ(sim().recorded(0x0401).size(), 1u);
}

TEST_F(SpareConfig, MigrationProgressHasARecordPerArrayAsked) {
    // The request is a start id and a count. The command has 16 bits for the id, so 0xFFFFFFFF
    // goes out as 0xFFFF.
    uint32_t request[2] = {kAll, 1};
    std::vector<uint8_t> reply(64 + 160);
    sim().clearRecord();
    ASSERT_EQ(i2_getMigrationProgress(dev(), 1, request, reply.data(), static_cast<uint32_t>(reply.size())), 0u);
    const auto sent = sim().recorded(0x1405);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].cdb[6] << 8 | sent[0].cdb[7], 0xFFFF);
    EXPECT_EQ(sent[0].cdb[14], 1);
    // The reply length, 224, is sent high byte first as 0x00 0xE0.
    EXPECT_EQ(sent[0].cdb[10] << 8 | sent[0].cdb[11], 64 + 160);
    uint32_t count = 0;
    ASSERT_EQ(decod_getBufferCountMigrationProg(reply.data(), static_cast<uint32_t>(reply.size()), &count), 0u);
    EXPECT_EQ(count, 1u);

    uint32_t none[2] = {0, 0};
    EXPECT_EQ(i2_getMigrationProgress(dev(), 1, none, reply.data(), static_cast<uint32_t>(reply.size())),
              I2_RC_INVALID_COUNT);
    // Two records need 64 + 2 * 160 = 384 bytes and the reply has 224. The count of commands below
    // stays at one, so this and the zero count are refused before sending.
    uint32_t two[2] = {0, 2};
    EXPECT_EQ(i2_getMigrationProgress(dev(), 1, two, reply.data(), static_cast<uint32_t>(reply.size())),
              I2_RC_INVALID_PARAMETER);  // no room for two records
    EXPECT_EQ(sim().recorded(0x1405).size(), 1u);
}

TEST_F(SpareConfig, SSDCacheInformationIsThePhysicalDriveQuery) {
    ObjectQueryRequest q{};
    q.oqr_u32StartId = 0;
    q.oqr_u32Count = 5;
    std::vector<uint8_t> drives(64 + 5 * 264), cache(drives.size());
    ASSERT_EQ(i2_getPhyDrvInfo(dev(), 1, &q, drives.data(), static_cast<uint32_t>(drives.size())), 0u);
    // Set again so that the second query also asks for five drives, whatever the first call did
    // with the struct. The two replies are then compared byte for byte.
    q.oqr_u32Count = 5;
    sim().clearRecord();
    ASSERT_EQ(i2_getSSDCacheInfo(dev(), 1, &q, cache.data(), static_cast<uint32_t>(cache.size())), 0u);
    EXPECT_EQ(sim().recorded(0x0408).size(), 1u);
    EXPECT_EQ(cache, drives);
    q.oqr_u16PageCode = 2;
    EXPECT_EQ(i2_getSSDCacheInfo(dev(), 1, &q, cache.data(), static_cast<uint32_t>(cache.size())),
              I2_RC_INVALID_PARAMETER);
}

}  // namespace
