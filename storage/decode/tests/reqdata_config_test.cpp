// Request checks of the configuration changes: creation of disk arrays,
// logical drives and spares, deletions and migration.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "controller_fixture.h"
#include "tidecore/reqdata.h"
#include "tidecore/result_codes.h"

namespace {

using decode_test::Bytes;
using decode_test::Controller;

// Checks the request validators that change the configuration: adding logical drives, disk arrays
// and spares, deleting them, and migrating. Helpers build a valid request as raw bytes, a table
// row alters one thing, and the validator's code is compared with the expected one. Some
// validators also write to their input: logical drive entries get their final level, axles and
// algorithm, and several lengths are replaced by the size needed. Requests are therefore built
// afresh for each row, and limits come from the Controller fixture.
LogDrvRequestEntry raid5(uint16_t drives = 4) {
    // Value-initialised, so axles, algorithm, the automatic flag and the use-max-size flag are 0
    // unless a test sets them.
    LogDrvRequestEntry e{};
    e.ldr_u16LogDrvId = LOGDRV_ID_AUTO;
    e.ldr_u8RaidLevel = RAID_LEVEL_5;
    e.ldr_u16DriveCount = drives;
    e.ldr_u64Size = 1000;
    e.ldr_u16StripeSize = 128;
    e.ldr_u16SectorSize = 512;
    return e;
}

// Lays out a 16-byte head followed by 96 bytes per entry, with the count taken from the list.
std::vector<uint8_t> logDrvAdd(uint32_t arrayId, const std::vector<LogDrvRequestEntry>& entries) {
    LogDrvAddRequest head{};
    head.lda_u32ArrayId = arrayId;
    head.lda_u32Count = static_cast<uint32_t>(entries.size());
    // Room for one entry is kept even for an empty list, so the buffer is at least 112 bytes
    // whatever size the test reports.
    std::vector<uint8_t> bytes(sizeof head + std::max<size_t>(entries.size(), 1) * 96);
    std::memcpy(bytes.data(), &head, sizeof head);
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!entries.empty()) std::memcpy(bytes.data() + 16, entries.data(), entries.size() * 96);
    return bytes;
}

// Copies the entry out instead of casting, since a byte offset in a vector promises no alignment
// for the struct.
LogDrvRequestEntry entryAt(const std::vector<uint8_t>& bytes, size_t offset) {
    LogDrvRequestEntry e;
    std::memcpy(&e, bytes.data() + offset, sizeof e);
    return e;
}

// Runs the rule for one logical drive through the add request. Levels are stored as numbers whose
// hex digits read like the name: 16 is RAID 10, 80 is RAID 50 and 96 is RAID 60.
TEST(LogicalDriveRule, Table) {
    Controller c;  // RAID 5, 6, 60 with 16-drive axles, 32 drives per array
    using Tweak = std::function<void(LogDrvRequestEntry&)>;
    struct Case {
        const char* name;
        // Changes the entry that raid5() returns, so a row names only what differs from a valid
        // four-drive RAID 5.
        Tweak tweak;
        uint32_t result;
        // The entry as the check should leave it. These three are compared on success only, so
        // refused rows leave them out.
        uint8_t level = 0;
        uint16_t axles = 0;
        uint8_t algorithm = 0;
    } cases[] = {
        {"RAID 5 takes one axle and the default algorithm", [](auto&) {}, I2_RC_NO_ERROR, 5, 1, 4},
        {"non-hybrid axles forced to 1", [](auto& e) { e.ldr_u16Axles = 3; }, I2_RC_NO_ERROR, 5, 1,
         4},
        {"algorithm kept", [](auto& e) { e.ldr_u8R5Algorithm = 2; }, I2_RC_NO_ERROR, 5, 1, 2},
        {"automatic", [](auto& e) { e.ldr_u8Automatic = 1; e.ldr_u8RaidLevel = 0; },
         I2_RC_NO_ERROR, 5, 1, 4},
        {"RAID 5 past one axle becomes 50",
         [](auto& e) { e.ldr_u16DriveCount = 20; }, I2_RC_NO_ERROR, 80, 3, 4},
        {"RAID 6 past one axle becomes 60",
         [](auto& e) { e.ldr_u8RaidLevel = 6; e.ldr_u16DriveCount = 20; }, I2_RC_NO_ERROR, 96, 3,
         4},
        {"RAID 1 has no algorithm", [](auto& e) { e.ldr_u8RaidLevel = 1; e.ldr_u16DriveCount = 2; },
         I2_RC_NO_ERROR, 1, 1, 0},
        {"RAID 10 with given axles", [](auto& e) { e.ldr_u8RaidLevel = 16; e.ldr_u16Axles = 2; },
         I2_RC_NO_ERROR, 16, 2, 0},
        {"level not offered", [](auto& e) { e.ldr_u8RaidLevel = 3; }, I2_RC_INVALID_RAID_LEVEL},
        {"RAID 10 over an odd count", [](auto& e) { e.ldr_u8RaidLevel = 16; e.ldr_u16DriveCount = 5; },
         I2_RC_INVALID_RAID_LEVEL},
        {"RAID 10 with three axles",
         [](auto& e) { e.ldr_u8RaidLevel = 16; e.ldr_u16DriveCount = 6; e.ldr_u16Axles = 3; },
         I2_RC_INVALID_NUMBER_OF_AXLES},
        {"RAID 50 with one axle",
         [](auto& e) { e.ldr_u8RaidLevel = 80; e.ldr_u16DriveCount = 20; e.ldr_u16Axles = 1; },
         I2_RC_INVALID_NUMBER_OF_AXLES},
        {"bad algorithm", [](auto& e) { e.ldr_u8R5Algorithm = 5; }, I2_RC_INVALID_RAID5_ALGORITHM},
        {"size 0", [](auto& e) { e.ldr_u64Size = 0; }, I2_RC_INVALID_LOGICAL_DRIVE_SIZE},
        {"size 0 taking the free space",
         [](auto& e) { e.ldr_u64Size = 0; e.ldr_u8UseMaxSize = 1; }, I2_RC_NO_ERROR, 5, 1, 4},
        {"stripe not supported", [](auto& e) { e.ldr_u16StripeSize = 100; },
         I2_RC_INVALID_STRIPE_SIZE},
        {"explicit id at the maximum", [](auto& e) { e.ldr_u16LogDrvId = 32; },
         I2_RC_INVALID_LOGICAL_DRIVE_ID},
        {"explicit id below it", [](auto& e) { e.ldr_u16LogDrvId = 31; }, I2_RC_NO_ERROR, 5, 1, 4},
        {"automatic beyond the array",
         [](auto& e) { e.ldr_u8Automatic = 1; e.ldr_u16DriveCount = 33; },
         I2_RC_MAX_PHYSICAL_DRIVES_PER_DISK_ARRAY},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh entry per row keeps one tweak from reaching the next.
        LogDrvRequestEntry entry = raid5();
        k.tweak(entry);
        std::vector<uint8_t> request = logDrvAdd(3, {entry});
        // The check may write into the request, so a copy is needed to prove that a refusal
        // changed nothing.
        const std::vector<uint8_t> before = request;
        EXPECT_EQ(reqdata_checkReqParamLogDrvAdd(&c.features, &c.caps, request.data(),
                                                 static_cast<uint32_t>(request.size())),
                  k.result);
        if (k.result != I2_RC_NO_ERROR) {
            EXPECT_EQ(request, before) << "a failed check leaves the request";
            continue;
        }
        // The first entry starts right behind the 16-byte head. With 20 drives, more than one
        // 16-drive axle holds, level 5 has become 80 and axles 3.
        const LogDrvRequestEntry after = entryAt(request, 16);
        EXPECT_EQ(after.ldr_u8RaidLevel, k.level);
        EXPECT_EQ(after.ldr_u16Axles, k.axles);
        EXPECT_EQ(after.ldr_u8R5Algorithm, k.algorithm);
    }
}

// The size must cover 16 + 96 bytes per entry and at least one entry, so an empty request of 16
// bytes is refused. Explicit ids must differ even when another entry lies between them, whereas
// LOGDRV_ID_AUTO may repeat.
TEST(LogicalDriveAdd, RoomArrayCountAndDistinctIds) {
    Controller c;  // 16 arrays, 8 logical drives per array
    LogDrvRequestEntry a = raid5(), b = raid5();
    a.ldr_u16LogDrvId = 4;
    b.ldr_u16LogDrvId = 4;
    struct Case {
        const char* name;
        std::vector<uint8_t> request;
        // Told to the check separately from the vector's real size, so a row can claim fewer bytes
        // than are allocated.
        uint32_t size;
        uint32_t result;
    } cases[] = {
        {"one entry in 112 bytes", logDrvAdd(0, {raid5()}), 112, I2_RC_NO_ERROR},
        {"one entry in 111 bytes", logDrvAdd(0, {raid5()}), 111, I2_RC_PROGRAM_ERROR},
        {"none still needs 112", logDrvAdd(0, {}), 16, I2_RC_PROGRAM_ERROR},
        {"three entries one byte short", logDrvAdd(0, {raid5(), raid5(), raid5()}), 16 + 288 - 1,
         I2_RC_PROGRAM_ERROR},
        {"array at the maximum", logDrvAdd(16, {raid5()}), 112, I2_RC_INVALID_START_ID},
        {"nine logical drives", logDrvAdd(0, std::vector<LogDrvRequestEntry>(9, raid5())),
         16 + 9 * 96, I2_RC_MAX_LOGICAL_DRIVES_PER_DISK_ARRAY},
        {"the same explicit id twice", logDrvAdd(0, {a, raid5(), b}), 16 + 288,
         I2_RC_DUPLICATED_LOGICAL_DRIVE_ID},
        {"automatic ids may repeat", logDrvAdd(0, {raid5(), raid5(), a}), 16 + 288, I2_RC_NO_ERROR},
        {"count that would wrap", logDrvAdd(0, {raid5()}), 112, I2_RC_NO_ERROR},
    };
    uint32_t wrapCount = 0x02AAAAAB;  // x 96 = 2^32 + 16
    // Patches the count in the head of the last case, which otherwise is a valid request with one
    // entry.
    std::memcpy(cases[8].request.data() + 8, &wrapCount, 4);
    // In 32 bits the product wraps to less than one entry, which would seem to fit into 112 bytes.
    // The count is also far above the limit of 8, so this code shows that the room is checked
    // before that limit.
    cases[8].result = I2_RC_PROGRAM_ERROR;
    for (Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(reqdata_checkReqParamLogDrvAdd(&c.features, &c.caps, k.request.data(), k.size),
                  k.result);
    }
}

// A disk array request in editable form: tests change the head and the list, and bytes() turns
// them into the flat layout.
struct ArrayRequest {
    DiskArrayAddRequest head{};
    std::vector<LogDrvRequestEntry> logDrvs;

    // Logical drives follow the complete head, whose drive id table has a fixed size, so their
    // offset does not depend on the drive count.
    std::vector<uint8_t> bytes() const {
        DiskArrayAddRequest h = head;
        // The logical drive count comes from the list and overrides whatever the head holds. The
        // drive count is not derived, so a test can state more drives than it lists.
        h.daa_u16LogDrvCount = static_cast<uint16_t>(logDrvs.size());
        std::vector<uint8_t> out(sizeof h + logDrvs.size() * sizeof(LogDrvRequestEntry));
        std::memcpy(out.data(), &h, sizeof h);
        if (!logDrvs.empty())
            std::memcpy(out.data() + sizeof h, logDrvs.data(), logDrvs.size() * 96);
        return out;
    }
};

// A valid request for array 2 with drives 10 to 13 and one RAID 5 over the same number of drives.
ArrayRequest fourDrives() {
    ArrayRequest r;
    r.head.daa_u16ArrayId = 2;
    r.head.daa_u32DriveCount = 4;
    for (uint32_t i = 0; i < 4; ++i) r.head.daa_au32DriveIds[i] = 10 + i;
    r.logDrvs = {raid5()};
    return r;
}

// Each row breaks one rule of the request from fourDrives(). With 33 drives the ids behind the
// first four are all 0, so the expected code also shows that the limit is tested before duplicates
// are looked for.
TEST(DiskArrayAdd, Table) {
    Controller c;  // 16 arrays, 64 drives, 32 drives and 8 logical drives per array
    using Tweak = std::function<void(ArrayRequest&)>;
    struct Case {
        const char* name;
        Tweak tweak;
        uint32_t result;
        // Added to the real size when calling; -1 makes the last logical drive entry end one byte
        // past the request.
        int sizeDelta = 0;
    } cases[] = {
        {"four drives, one RAID 5", [](auto&) {}, I2_RC_NO_ERROR},
        {"caller's id at the maximum", [](auto& r) { r.head.daa_u16ArrayId = 16; },
         I2_RC_INVALID_DISK_ARRAY_ID},
        {"controller chooses the id",
         [](auto& r) { r.head.daa_u16ArrayId = 16; r.head.daa_u8AutoArrayId = 1; }, I2_RC_NO_ERROR},
        {"33 drives", [](auto& r) { r.head.daa_u32DriveCount = 33; },
         I2_RC_MAX_PHYSICAL_DRIVES_PER_DISK_ARRAY},
        {"nine logical drives",
         [](auto& r) { r.logDrvs.assign(9, raid5()); }, I2_RC_MAX_LOGICAL_DRIVES_PER_DISK_ARRAY},
        {"drive id at the maximum", [](auto& r) { r.head.daa_au32DriveIds[3] = 64; },
         I2_RC_INVALID_PHYSICAL_DRIVE_ID},
        {"the same drive twice", [](auto& r) { r.head.daa_au32DriveIds[3] = 10; },
         I2_RC_DUPLICATED_PHYSICAL_DRIVE_ID},
        {"logical drive rule applies",
         [](auto& r) { r.logDrvs[0].ldr_u8RaidLevel = 3; }, I2_RC_INVALID_RAID_LEVEL},
        {"explicit ids distinct",
         [](auto& r) {
             // Both entries get id 1, replacing the automatic id that could have repeated.
             r.logDrvs = {raid5(), raid5()};
             r.logDrvs[0].ldr_u16LogDrvId = r.logDrvs[1].ldr_u16LogDrvId = 1;
         },
         I2_RC_DUPLICATED_LOGICAL_DRIVE_ID},
        {"entries past the request", [](auto&) {}, I2_RC_PROGRAM_ERROR, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ArrayRequest r = fourDrives();
        k.tweak(r);
        std::vector<uint8_t> bytes = r.bytes();
        EXPECT_EQ(reqdata_checkReqParamDiskArrayAdd(&c.features, &c.caps, bytes.data(),
                                                    static_cast<uint32_t>(bytes.size()) +
                                                        k.sizeDelta),
                  k.result);
    }
}

TEST(DiskArrayAdd, DriveCountBeyondTheRequestIsRefusedAndPrinted) {
    Controller c;
    // Raises the controller's limit far above 257, so that only the request's own id table can
    // cause the refusal.
    c.caps.fc_u16MaxPhyDrvPerArray = 0xFFFF;
    ArrayRequest r = fourDrives();
    r.head.daa_u32DriveCount = 257;  // more ids than the request holds
    std::vector<uint8_t> bytes = r.bytes();
    // Capture has to begin before the call. The printed line names the controller's limit, 65535,
    // and not the room in the request.
    testing::internal::CaptureStdout();
    EXPECT_EQ(reqdata_checkReqParamDiskArrayAdd(&c.features, &c.caps, bytes.data(),
                                                static_cast<uint32_t>(bytes.size())),
              I2_RC_MAX_PHYSICAL_DRIVES_PER_DISK_ARRAY);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "reqdata_checkReqParamDiskArrayAdd(), max pd per array = 65535\n");
}

// Builds a count followed by that many ids, with the count at COUNTAT. For idList({0, 31}, 8) the
// count is at 8, the ids at 12 and 16, and the list ends at 20.
Bytes idList(std::vector<uint32_t> ids, size_t countAt = 0) {
    Bytes b(countAt + 4 + 4 * ids.size());
    b.u32(countAt, static_cast<uint32_t>(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) b.u32(countAt + 4 + 4 * i, ids[i]);
    return b;
}

// Array and spare lists start with the count and take the length by pointer; logical drive lists
// have the count at byte 8 and take the length by value.
TEST(Deletions, Table) {
    Controller c;  // arrays 0-15, spares 100-107, 32 logical drives
    using Del = uint32_t (*)(const FeatureBits*, const FirmwareCapabilities*, const void*,
                             uint32_t*);
    struct Case {
        const char* name;
        Del check;
        Bytes list;
        uint32_t length;
        uint32_t result;
    } cases[] = {
        {"arrays", reqdata_checkReqParamDiskArrayDel, idList({0, 15}), 100, I2_RC_NO_ERROR},
        {"array 16", reqdata_checkReqParamDiskArrayDel, idList({16}), 8,
         I2_RC_INVALID_DISK_ARRAY_ID},
        {"array twice", reqdata_checkReqParamDiskArrayDel, idList({3, 4, 3}), 16,
         I2_RC_DUPLICATED_DISK_ARRAY_ID},
        {"empty list", reqdata_checkReqParamDiskArrayDel, idList({}), 4, I2_RC_INVALID_PARAMETER},
        {"list past its length", reqdata_checkReqParamDiskArrayDel, idList({1, 2}), 11,
         I2_RC_INVALID_PARAMETER},
        {"spares", reqdata_checkReqParamSpareDel, idList({100, 107}), 12, I2_RC_NO_ERROR},
        {"spare 99", reqdata_checkReqParamSpareDel, idList({99}), 8, I2_RC_INVALID_SPARE_ID},
        {"spare 108", reqdata_checkReqParamSpareDel, idList({108}), 8, I2_RC_INVALID_SPARE_ID},
        {"spare twice", reqdata_checkReqParamSpareDel, idList({101, 101}), 12,
         I2_RC_DUPLICATED_SPARE_ID},
    };
    for (Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A copy, because the check may overwrite it.
        uint32_t length = k.length;
        EXPECT_EQ(k.check(&c.features, &c.caps, k.list.get(), &length), k.result);
        // Size of the list as its count states it. For two arrays and a length of 100 the check
        // must lower the length to 4 + 4 * 2 = 12; a refusal leaves it as it was.
        const uint32_t written = 4 + 4 * k.list.u32At(0);
        EXPECT_EQ(length, k.result == I2_RC_NO_ERROR ? written : k.length);
    }
    Bytes wrap(8);
    // The result would equal the length of 8 passed in, so a 32-bit sum would accept a list of
    // about a billion ids.
    wrap.u32(0, 0x40000001);  // 4 + 4 n wraps to 8 in 32 bits
    uint32_t length = 8;
    EXPECT_EQ(reqdata_checkReqParamDiskArrayDel(&c.features, &c.caps, wrap.get(), &length),
              I2_RC_INVALID_PARAMETER);
    Controller none;  // no disk array at all: id 0 is refused too
    // A bound computed as the maximum minus one would wrap at 0 and let the ids below through.
    none.caps.fc_u16MaxDiskArray = 0;
    for (uint32_t array : {0u, 7u, 0xFFFFFFFFu}) {
        Bytes one = idList({array});
        length = 8;
        EXPECT_EQ(reqdata_checkReqParamDiskArrayDel(&none.features, &none.caps, one.get(), &length),
                  I2_RC_INVALID_DISK_ARRAY_ID)
            << array;
    }

    // Lengths are exact or one byte short: two ids need 20 bytes, and 11 bytes do not even hold
    // the count, which ends at 12. A repeated id gives the general I2_RC_DUPLICATED_ID here, not a
    // code of its own as arrays and spares do.
    struct LdCase {
        Bytes list;
        uint32_t length, result;
    } logDrvs[] = {
        {idList({0, 31}, 8), 20, I2_RC_NO_ERROR},
        {idList({32}, 8), 16, I2_RC_INVALID_LOGICAL_DRIVE_ID},
        {idList({5, 5}, 8), 20, I2_RC_DUPLICATED_ID},
        {idList({}, 8), 12, I2_RC_INVALID_PARAMETER},
        {idList({1, 2}, 8), 19, I2_RC_INVALID_PARAMETER},
        {idList({1}, 8), 11, I2_RC_INVALID_PARAMETER},
    };
    for (LdCase& k : logDrvs)
        EXPECT_EQ(reqdata_checkReqParamLogDrvDel(&c.features, &c.caps, k.list.get(), k.length),
                  k.result);
}

// Lays out an 8-byte head with the count at 0 and then 72 bytes per spare, keeping room for one
// spare when the list is empty.
std::vector<uint8_t> spareList(const std::vector<SpareAddEntry>& spares) {
    std::vector<uint8_t> bytes(8 + 72 * std::max<size_t>(spares.size(), 1));
    const uint32_t n = static_cast<uint32_t>(spares.size());
    std::memcpy(bytes.data(), &n, 4);
    if (!spares.empty()) std::memcpy(bytes.data() + 8, spares.data(), 72 * spares.size());
    return bytes;
}

// A spare on drive 40 for the given arrays, with an automatic id unless one is passed. The list
// must fit the entry's fixed id table, since the copy below has no bound of its own.
SpareAddEntry dedicated(std::vector<uint32_t> arrays, uint16_t id = SPARE_ID_AUTO) {
    SpareAddEntry s{};
    s.sae_u16SpareId = id;
    s.sae_u16PhyDrvId = 40;
    s.sae_u8Type = SPARE_TYPE_DEDICATED;
    s.sae_u16ArrayCount = static_cast<uint16_t>(arrays.size());
    for (size_t i = 0; i < arrays.size(); ++i) s.sae_au32ArrayIds[i] = arrays[i];
    return s;
}

// A global spare must name no array and a dedicated one at least one. Spare ids run from 100 to
// 107, and nine spares exceed the eight the controller has.
TEST(SpareAdd, Table) {
    Controller c;  // spares 100-107 (8), 4 arrays per spare, 64 drives, 16 arrays
    // Starts as a dedicated spare without arrays, which is refused on its own, and becomes valid
    // through the type change.
    SpareAddEntry global = dedicated({});
    global.sae_u8Type = SPARE_TYPE_GLOBAL;
    SpareAddEntry badDrive = dedicated({1});
    badDrive.sae_u16PhyDrvId = 64;
    SpareAddEntry globalWithArrays = dedicated({1});
    globalWithArrays.sae_u8Type = SPARE_TYPE_GLOBAL;
    struct Case {
        const char* name;
        std::vector<uint8_t> request;
        uint32_t result;
        int lengthDelta = 0;
    } cases[] = {
        {"one global", spareList({global}), I2_RC_NO_ERROR},
        {"two, one dedicated", spareList({global, dedicated({1, 2}, 103)}), I2_RC_NO_ERROR},
        {"one short of two", spareList({global, global}), I2_RC_BUFFER_IS_TOO_SMALL, -1},
        {"spare id 99", spareList({dedicated({1}, 99)}), I2_RC_INVALID_SPARE_ID},
        {"drive 64", spareList({badDrive}), I2_RC_INVALID_PHYSICAL_DRIVE_ID},
        {"five arrays", spareList({dedicated({0, 1, 2, 3, 4})}), I2_RC_MAX_DISK_ARRAYS},
        {"global with arrays", spareList({globalWithArrays}), I2_RC_GLOBAL_SPARE_WITH_DISK_ARRAYS},
        {"dedicated without", spareList({dedicated({})}), I2_RC_DEDICATED_SPARE_WITHOUT_DISK_ARRAYS},
        {"array 16", spareList({dedicated({16})}), I2_RC_INVALID_DISK_ARRAY_ID},
        {"array twice", spareList({dedicated({2, 2})}), I2_RC_DUPLICATED_DISK_ARRAY_ID},
        {"nine spares", spareList(std::vector<SpareAddEntry>(9, global)), I2_RC_INVALID_PARAMETER},
    };
    for (Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Taken from the vector, as each list here has at least one spare: two spares give 8 + 72
        // * 2 = 152.
        const uint32_t needed = static_cast<uint32_t>(k.request.size());
        uint32_t length = needed + k.lengthDelta;
        EXPECT_EQ(reqdata_checkReqParamSpareAdd(&c.features, &c.caps, k.request.data(), &length),
                  k.result);
        // Unlike the deletions, a length that is too small is updated as well: 151 becomes 152,
        // telling the caller what to supply. For other refusals the length is not examined.
        if (k.result == I2_RC_NO_ERROR || k.result == I2_RC_BUFFER_IS_TOO_SMALL) {
            EXPECT_EQ(length, needed) << "the needed length is written back";
        }
    }
    // An array count past the entry's own room is refused even when the
    // controller allows more.
    c.caps.fc_u16MaxArraysPerSpare = 100;
    SpareAddEntry overlong = dedicated({1});
    // The count is set by hand, with only one id filled in, because 17 ids would not fit the
    // entry. The raised limit of 100 leaves the entry's room as the only reason to refuse.
    overlong.sae_u16ArrayCount = 17;
    std::vector<uint8_t> request = spareList({overlong});
    uint32_t length = 80;
    EXPECT_EQ(reqdata_checkReqParamSpareAdd(&c.features, &c.caps, request.data(), &length),
              I2_RC_MAX_DISK_ARRAYS);
}

// A migration request as two lists. bytes() places each at its own fixed offset, so either may be
// empty without moving the other.
struct Migration {
    std::vector<MigrationLogDrvEntry> logDrvs;
    std::vector<uint16_t> drives;
    std::vector<uint8_t> bytes() const {
        // The larger of the two ends is used, so the buffer covers both lists. A logical drive
        // takes 32 bytes and a physical drive 16.
        std::vector<uint8_t> out(std::max(MIGRATION_PHYDRV_OFFSET + 16 * drives.size(),
                                          MIGRATION_LOGDRV_OFFSET + 32 * logDrvs.size()));
        const uint32_t n = static_cast<uint32_t>(logDrvs.size());
        const uint32_t m = static_cast<uint32_t>(drives.size());
        std::memcpy(&out[4], &n, 4);
        std::memcpy(&out[8], &m, 4);
        if (!logDrvs.empty())
            std::memcpy(&out[MIGRATION_LOGDRV_OFFSET], logDrvs.data(), 32 * logDrvs.size());
        // Only the u16 id at the start of each 16-byte record is written; the rest stays 0.
        for (size_t i = 0; i < drives.size(); ++i)
            std::memcpy(&out[MIGRATION_PHYDRV_OFFSET + 16 * i], &drives[i], 2);
        return out;
    }
};

// A LEVEL of 0xFFFF means that none is given, which the check accepts only together with KEEP.
MigrationLogDrvEntry migrate(uint16_t id, uint16_t level, uint8_t keep = 0) {
    MigrationLogDrvEntry e{};
    e.mle_u16LogDrvId = id;
    e.mle_u16RaidLevel = level;
    e.mle_u8KeepLevel = keep;
    return e;
}

// The id limits are inclusive here: logical drive 32 and physical drive 64 pass, 33 and 65 do not.
// In the add and delete checks the maximum itself is already refused.
TEST(MigrationCheck, Table) {
    Controller withRaid6;
    // Sets the feature bit that RAID 6 and RAID 60 as target levels depend on; the other
    // controller keeps the fixture's setting.
    withRaid6.features.fb_u8Migration = FEATURE_MIGRATION_RAID6;
    Controller without;  // 32 logical drives, 64 physical drives
    struct Case {
        const char* name;
        // A reference, so both controllers must outlive the table.
        const Controller& controller;
        Migration request;
        uint32_t result;
    } cases[] = {
        {"to RAID 5 with two drives", without, {{migrate(1, 5)}, {40, 41}}, I2_RC_NO_ERROR},
        {"id equal to the maximum passes", without, {{migrate(32, 5)}, {}}, I2_RC_NO_ERROR},
        {"id past the maximum", without, {{migrate(33, 5)}, {}}, I2_RC_INVALID_LOGICAL_DRIVE_ID},
        {"keep the level", without, {{migrate(1, 0xFFFF, 1)}, {}}, I2_RC_NO_ERROR},
        {"no level, no keep", without, {{migrate(1, 0xFFFF)}, {}}, I2_RC_INVALID_PARAMETER},
        {"RAID 6 without the bit", without, {{migrate(1, 6)}, {}},
         I2_RC_MIGRATION_RAID6_NOT_SUPPORTED},
        {"RAID 60 without the bit", without, {{migrate(1, 96)}, {}},
         I2_RC_MIGRATION_RAID6_NOT_SUPPORTED},
        {"RAID 6 with the bit", withRaid6, {{migrate(1, 6)}, {}}, I2_RC_NO_ERROR},
        {"same logical drive twice", without, {{migrate(2, 5), migrate(2, 1)}, {}},
         I2_RC_DUPLICATED_ID},
        {"drive id equal to the maximum passes", without, {{}, {64}}, I2_RC_NO_ERROR},
        {"drive past the maximum", without, {{}, {65}}, I2_RC_INVALID_PHYSICAL_DRIVE_ID},
        {"same drive twice", without, {{}, {7, 7}}, I2_RC_DUPLICATED_ID},
        {"more logical drives than the request holds", without,
         {std::vector<MigrationLogDrvEntry>(33, migrate(1, 5)), {}}, I2_RC_INVALID_PARAMETER},
    };
    // The row with 33 logical drives repeats id 1 throughout, yet expects I2_RC_INVALID_PARAMETER,
    // so the count is judged before duplicates are.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::vector<uint8_t> bytes = k.request.bytes();
        EXPECT_EQ(reqdata_checkReqParamMigration(&k.controller.features, &k.controller.caps,
                                                 bytes.data(), static_cast<uint32_t>(bytes.size())),
                  k.result);
    }
    // Two drives pass at full size in the first row of the table; one byte less must be refused
    // although both ids are valid and distinct.
    Migration twoDrives{{}, {1, 2}};
    std::vector<uint8_t> bytes = twoDrives.bytes();
    EXPECT_EQ(reqdata_checkReqParamMigration(&without.features, &without.caps, bytes.data(),
                                             static_cast<uint32_t>(bytes.size()) - 1),
              I2_RC_INVALID_PARAMETER);
}

}  // namespace
