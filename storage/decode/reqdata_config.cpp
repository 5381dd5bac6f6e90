// Request checks of the configuration changes: disk arrays, logical drives
// and spares created and deleted, and array migration.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "storage/decode/bytes.h"
#include "storage/decode/c_boundary.h"
#include "storage/decode/reqdata_common.h"
#include "tidecore/decode_diskarray.h"
#include "tidecore/decode_logdrv.h"
#include "tidecore/reqdata.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;

namespace {

// The bound comes from the array inside the request struct, so it follows that array if its size
// changes. It is tested beside the controller's own limit because that limit may be larger than
// the array, and reading past the array would take in other fields.
constexpr uint32_t kMaxDriveIds = std::size(DiskArrayAddRequest{}.daa_au32DriveIds);
constexpr uint32_t kMaxSpareArrays = std::size(SpareAddEntry{}.sae_au32ArrayIds);
// The logical drive table ends where the physical drive table starts, so this is the number of
// whole entries between the two offsets. A larger count would read drive entries as logical drive
// entries.
constexpr uint32_t kMaxMigrationLogDrvs =
    (MIGRATION_PHYDRV_OFFSET - MIGRATION_LOGDRV_OFFSET) / sizeof(MigrationLogDrvEntry);
constexpr uint32_t kDefaultR5Algorithm = 4;
constexpr uint32_t kSectorBytes = 512;

// The logical drive rule; ENTRY is adjusted in place (level, axles, parity
// algorithm).
uint32_t checkLogDrvEntry(const FeatureBits* featureBits, const FirmwareCapabilities* caps,
                          LogDrvRequestEntry& entry) {
    // The steps depend on each other: the level is settled first, the axle count follows from the
    // level, and the parity algorithm matters only for some levels. The work is done on local
    // copies and stored at the very end, so an entry that is refused keeps its requested values.
    const uint16_t drives = entry.ldr_u16DriveCount;
    uint32_t level = entry.ldr_u8RaidLevel;
    uint16_t axles = entry.ldr_u16Axles;
    // In automatic mode the requested level and axle count are ignored; both come from the drive
    // count and the controller's abilities.
    if (entry.ldr_u8Automatic == 1) {
        uint8_t autoLevel = 0;
        if (const uint32_t result =
                decod_getAutoRaidLevelAndAxle(featureBits, caps, drives, &autoLevel, &axles))
            return result;
        level = autoLevel;
    } else if (level == RAID_LEVEL_5 && drives > caps->fc_u16MaxRaid5AxleDrives) {
        // A single RAID 5 axle can hold only so many drives, so a larger request is raised to the
        // hybrid level instead of being refused. With a limit of 16, a request for 16 drives stays
        // RAID 5 and one for 17 becomes RAID 50. RAID 6 turns into RAID 60 in the same way.
        level = RAID_LEVEL_50;
    } else if (level == RAID_LEVEL_6 && drives > caps->fc_u16MaxRaid6AxleDrives) {
        level = RAID_LEVEL_60;
    }
    // This tests the level after any raise or automatic choice, not the level the caller sent.
    if (!decod_isSupportedRAIDLevel(featureBits, caps, level, drives)) return I2_RC_INVALID_RAID_LEVEL;

    // A level that is not hybrid has exactly one axle, whatever the request says. For a hybrid
    // level, 0 asks for a computed count, and another value is kept and must pass the axle check
    // below.
    if (!decod_isHybridRAIDLevel(level)) {
        axles = 1;
    } else if (axles == 0) {
        if (const uint32_t result = decod_getAutoAxle(featureBits, caps, drives, level, &axles))
            return result;
    }
    if (!decod_isValidAxle(featureBits, caps, level, axles, drives)) return I2_RC_INVALID_NUMBER_OF_AXLES;

    uint32_t algorithm = entry.ldr_u8R5Algorithm;
    // An algorithm of 0 means the default here. For levels without a parity algorithm the value is
    // neither checked nor replaced, and goes back as it came.
    if (decod_isR5and6AlgorithmApplicable(level)) {
        if (algorithm == 0) algorithm = kDefaultR5Algorithm;
        if (const uint32_t result = decod_validateR5Algorithm(algorithm)) return result;
    }
    // A size of 0 is accepted only together with the request to use the maximum size.
    if (entry.ldr_u64Size == 0 && entry.ldr_u8UseMaxSize != 1) return I2_RC_INVALID_LOGICAL_DRIVE_SIZE;
    if (!decod_isSupportedStripeSize(featureBits, entry.ldr_u16StripeSize))
        return I2_RC_INVALID_STRIPE_SIZE;
    // The stripe size counts 512-byte sectors while the sector size is in bytes, so the stripe is
    // converted first. A stripe size of 8 gives 4096 bytes, which admits a sector size of 4096 but
    // not 8192.
    if (entry.ldr_u16SectorSize > uint32_t{entry.ldr_u16StripeSize} * kSectorBytes)
        return I2_RC_SECTOR_SIZE_ABOVE_STRIPE_SIZE;
    // The automatic id is exempt from the range test because it asks for an id to be chosen and
    // names no drive.
    if (entry.ldr_u16LogDrvId != LOGDRV_ID_AUTO && entry.ldr_u16LogDrvId >= caps->fc_u16MaxLogDrv)
        return I2_RC_INVALID_LOGICAL_DRIVE_ID;

    // From here on nothing can fail, so the settled values may replace the requested ones.
    entry.ldr_u8RaidLevel = static_cast<uint8_t>(level);
    entry.ldr_u16Axles = axles;
    entry.ldr_u8R5Algorithm = static_cast<uint8_t>(algorithm);
    return I2_RC_NO_ERROR;
}

// Checks COUNT entries at ENTRIES by the rule, with distinct explicit ids;
// writes the adjusted entries back only when all pass.
uint32_t checkLogDrvEntries(const FeatureBits* featureBits, const FirmwareCapabilities* caps,
                            uint8_t* entries, uint32_t count) {
    // Working on a copy gives properly aligned entries and makes the change all or nothing: if the
    // third of three entries is refused, the first two are still unadjusted in the request.
    std::vector<LogDrvRequestEntry> checked(count);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (count != 0) std::memcpy(checked.data(), entries, count * sizeof(LogDrvRequestEntry));
    for (LogDrvRequestEntry& entry : checked)
        if (const uint32_t result = checkLogDrvEntry(featureBits, caps, entry)) return result;
    // Several entries may ask for an automatic id. They share one marker value, so leaving them in
    // would report them as duplicates.
    std::vector<uint16_t> explicitIds;
    for (const LogDrvRequestEntry& entry : checked)
        if (entry.ldr_u16LogDrvId != LOGDRV_ID_AUTO) explicitIds.push_back(entry.ldr_u16LogDrvId);
    if (hasDuplicate(static_cast<uint32_t>(explicitIds.size()),
                     [&](uint32_t i) { return explicitIds[i]; }))
        return I2_RC_DUPLICATED_LOGICAL_DRIVE_ID;
    if (count != 0) std::memcpy(entries, checked.data(), count * sizeof(LogDrvRequestEntry));
    return I2_RC_NO_ERROR;
}

// An id list {u32 n, u32 ids[n]} whose ids lie in [FIRST, END): with END at
// FIRST (a controller that has none of the objects) no id passes.
uint32_t idListDelete(const void* list, uint32_t* length, uint32_t first, uint64_t end,
                      uint32_t badIdCode, uint32_t duplicateCode) {
    // The length is both input and output: it brings the buffer size in and, on success only,
    // leaves as the exact size of the list. Bytes behind the last id are thereby cut off.
    if (list == nullptr || length == nullptr) return I2_RC_INVALID_PARAMETER;
    if (*length < 4) return I2_RC_INVALID_PARAMETER;
    const uint32_t n = readU32(list, 0);
    // The sum is made in 64 bits because n comes from the caller. In 32 bits an n of 0x40000000
    // would wrap to a need of 4 bytes and pass with a tiny buffer. For n = 3 the need is 16 bytes.
    const uint64_t needed = 4 + 4 * uint64_t{n};
    if (n == 0 || *length < needed) return I2_RC_INVALID_PARAMETER;
    auto id = [&](uint32_t i) { return readU32(list, 4 + 4 * size_t{i}); };
    // The range test covers the whole list before duplicates are looked for, so a list with both
    // problems gets the bad-id code.
    for (uint32_t i = 0; i < n; ++i)
        if (id(i) < first || id(i) >= end) return badIdCode;
    if (hasDuplicate(n, id)) return duplicateCode;
    *length = static_cast<uint32_t>(needed);
    return I2_RC_NO_ERROR;
}

uint32_t checkSpareEntry(const FirmwareCapabilities* caps, const SpareAddEntry& spare) {
    const uint16_t id = spare.sae_u16SpareId;
    // Both ends of the spare id range are valid ids. The automatic marker skips the test.
    if (id != SPARE_ID_AUTO && (id < caps->fc_u16FirstSpareId || id > caps->fc_u16LastSpareId))
        return I2_RC_INVALID_SPARE_ID;
    if (spare.sae_u16PhyDrvId >= caps->fc_u16MaxPhyDrv) return I2_RC_INVALID_PHYSICAL_DRIVE_ID;
    // The count must pass both limits before any array id is read, since it is the loop bound for
    // a fixed array in the entry.
    const uint32_t arrays = spare.sae_u16ArrayCount;
    if (arrays > caps->fc_u16MaxArraysPerSpare || arrays > kMaxSpareArrays)
        return I2_RC_MAX_DISK_ARRAYS;
    // The type and the array count must agree: a global spare belongs to no array, and a dedicated
    // one needs at least one.
    if (spare.sae_u8Type == SPARE_TYPE_GLOBAL && arrays != 0) return I2_RC_GLOBAL_SPARE_WITH_DISK_ARRAYS;
    if (spare.sae_u8Type == SPARE_TYPE_DEDICATED && arrays == 0)
        return I2_RC_DEDICATED_SPARE_WITHOUT_DISK_ARRAYS;
    auto arrayId = [&](uint32_t i) { return spare.sae_au32ArrayIds[i]; };
    for (uint32_t i = 0; i < arrays; ++i)
        if (arrayId(i) >= caps->fc_u16MaxDiskArray) return I2_RC_INVALID_DISK_ARRAY_ID;
    if (hasDuplicate(arrays, arrayId)) return I2_RC_DUPLICATED_DISK_ARRAY_ID;
    return I2_RC_NO_ERROR;
}

}  // namespace

extern "C" {

// The request is a fixed head followed directly by the logical drive entries. It is not const
// because those entries are adjusted in place when the whole request passes.
uint32_t reqdata_checkReqParamDiskArrayAdd(const FeatureBits* featureBits,
                                           const FirmwareCapabilities* capabilities,
                                           void* request, uint32_t requestSize) {
    return tidecore::cBoundary([&]() -> uint32_t {
        if (featureBits == nullptr || capabilities == nullptr || request == nullptr)
            return I2_RC_INVALID_PARAMETER;
        DiskArrayAddRequest head;
        if (requestSize < sizeof head) return I2_RC_PROGRAM_ERROR;
        std::memcpy(&head, request, sizeof head);

        // With automatic numbering the array id field is not looked at.
        if (head.daa_u8AutoArrayId != 1 && head.daa_u16ArrayId >= capabilities->fc_u16MaxDiskArray)
            return I2_RC_INVALID_DISK_ARRAY_ID;
        const uint32_t drives = head.daa_u32DriveCount;
        if (drives > capabilities->fc_u16MaxPhyDrvPerArray || drives > kMaxDriveIds) {
            std::printf("reqdata_checkReqParamDiskArrayAdd(), max pd per array = %d\n",
                        capabilities->fc_u16MaxPhyDrvPerArray);
            return I2_RC_MAX_PHYSICAL_DRIVES_PER_DISK_ARRAY;
        }
        const uint32_t logDrvs = head.daa_u16LogDrvCount;
        if (logDrvs > capabilities->fc_u16MaxLogDrvPerArray) return I2_RC_MAX_LOGICAL_DRIVES_PER_DISK_ARRAY;
        // The full size can be tested only now, as the entry count sits in the head. The product
        // is 64 bits wide, and this test is what allows the entries to be read later.
        if (requestSize < sizeof head + uint64_t{logDrvs} * sizeof(LogDrvRequestEntry))
            return I2_RC_PROGRAM_ERROR;

        auto driveId = [&](uint32_t i) { return head.daa_au32DriveIds[i]; };
        for (uint32_t i = 0; i < drives; ++i)
            if (driveId(i) >= capabilities->fc_u16MaxPhyDrv) return I2_RC_INVALID_PHYSICAL_DRIVE_ID;
        if (hasDuplicate(drives, driveId)) return I2_RC_DUPLICATED_PHYSICAL_DRIVE_ID;
        // This step comes last because it is the only one that writes to the request; a failure in
        // any check leaves the request as it was.
        return checkLogDrvEntries(featureBits, capabilities,
                                  static_cast<uint8_t*>(request) + sizeof head, logDrvs);
    });
}

uint32_t reqdata_checkReqParamLogDrvAdd(const FeatureBits* featureBits,
                                        const FirmwareCapabilities* capabilities, void* request,
                                        uint32_t requestSize) {
    return tidecore::cBoundary([&]() -> uint32_t {
        if (featureBits == nullptr || capabilities == nullptr || request == nullptr)
            return I2_RC_INVALID_PARAMETER;
        LogDrvAddRequest head;
        if (requestSize < sizeof head) return I2_RC_PROGRAM_ERROR;
        std::memcpy(&head, request, sizeof head);
        const uint32_t n = head.lda_u32Count;
        // Room for one entry is required even when the count is 0. Above that the need grows with
        // the count, so 3 entries need the head plus three entry sizes.
        const uint64_t room = sizeof head + uint64_t{n > 1 ? n : 1} * sizeof(LogDrvRequestEntry);
        if (requestSize < room) return I2_RC_PROGRAM_ERROR;
        if (head.lda_u32ArrayId >= capabilities->fc_u16MaxDiskArray) return I2_RC_INVALID_START_ID;
        if (n > capabilities->fc_u16MaxLogDrvPerArray) return I2_RC_MAX_LOGICAL_DRIVES_PER_DISK_ARRAY;
        return checkLogDrvEntries(featureBits, capabilities,
                                  static_cast<uint8_t*>(request) + sizeof head, n);
    });
}

uint32_t reqdata_checkReqParamDiskArrayDel(const FeatureBits*,
                                           const FirmwareCapabilities* capabilities,
                                           const void* list, uint32_t* length) {
    return tidecore::cBoundary([&]() -> uint32_t {
        if (capabilities == nullptr) return I2_RC_INVALID_PARAMETER;
        return idListDelete(list, length, 0, capabilities->fc_u16MaxDiskArray,
                            I2_RC_INVALID_DISK_ARRAY_ID, I2_RC_DUPLICATED_DISK_ARRAY_ID);
    });
}

uint32_t reqdata_checkReqParamSpareDel(const FeatureBits*,
                                       const FirmwareCapabilities* capabilities,
                                       const void* list, uint32_t* length) {
    return tidecore::cBoundary([&]() -> uint32_t {
        if (capabilities == nullptr) return I2_RC_INVALID_PARAMETER;
        // The last spare id is itself valid, while the helper expects an end one past the range.
        // With a first id of 256 and a last of 263, the call passes 256 and 264.
        return idListDelete(list, length, capabilities->fc_u16FirstSpareId,
                            uint64_t{capabilities->fc_u16LastSpareId} + 1, I2_RC_INVALID_SPARE_ID,
                            I2_RC_DUPLICATED_SPARE_ID);
    });
}

// Here the ids start at byte 12, behind a count at byte 8, so the shared list helper does not fit.
// The length is passed by value and is not trimmed.
uint32_t reqdata_checkReqParamLogDrvDel(const FeatureBits*,
                                        const FirmwareCapabilities* capabilities,
                                        const void* list, uint32_t length) {
    return tidecore::cBoundary([&]() -> uint32_t {
        constexpr size_t kCountAt = 8, kIdsAt = 12;
        if (capabilities == nullptr || list == nullptr) return I2_RC_INVALID_PARAMETER;
        if (length < kIdsAt) return I2_RC_INVALID_PARAMETER;
        const uint32_t n = readU32(list, kCountAt);
        if (n == 0 || length < kIdsAt + 4 * uint64_t{n}) return I2_RC_INVALID_PARAMETER;
        auto id = [&](uint32_t i) { return readU32(list, kIdsAt + 4 * size_t{i}); };
        for (uint32_t i = 0; i < n; ++i)
            if (id(i) >= capabilities->fc_u16MaxLogDrv) return I2_RC_INVALID_LOGICAL_DRIVE_ID;
        if (hasDuplicate(n, id)) return I2_RC_DUPLICATED_ID;
        return I2_RC_NO_ERROR;
    });
}

uint32_t reqdata_checkReqParamSpareAdd(const FeatureBits*,
                                       const FirmwareCapabilities* capabilities,
                                       const void* request, uint32_t* length) {
    return tidecore::cBoundary([&]() -> uint32_t {
        constexpr uint32_t kHead = 8;
        if (capabilities == nullptr || request == nullptr || length == nullptr)
            return I2_RC_INVALID_PARAMETER;
        // A buffer too short to hold the count is treated as a count of 0. It then falls below the
        // size of one entry, so the caller gets the too-small code and a usable length, not a read
        // past the end.
        const uint32_t n = *length >= 4 ? readU32(request, 0) : 0;
        if (n > capabilities->fc_u16MaxSpare) return I2_RC_INVALID_PARAMETER;
        const uint64_t needed = kHead + uint64_t{n > 1 ? n : 1} * sizeof(SpareAddEntry);
        // The needed size is stored before returning, so the caller can learn how large the buffer
        // has to be. An entry that is refused later leaves the length alone.
        if (*length < needed) {
            *length = static_cast<uint32_t>(needed);
            return I2_RC_BUFFER_IS_TOO_SMALL;
        }
        for (uint32_t i = 0; i < n; ++i) {
            SpareAddEntry spare;
            // The entries start at byte 8 and are copied out one by one, so the request buffer
            // needs no particular alignment.
            std::memcpy(&spare, static_cast<const uint8_t*>(request) + kHead + i * sizeof spare,
                        sizeof spare);
            if (const uint32_t result = checkSpareEntry(capabilities, spare)) return result;
        }
        *length = static_cast<uint32_t>(needed);
        return I2_RC_NO_ERROR;
    });
}

uint32_t reqdata_checkReqParamMigration(const FeatureBits* featureBits,
                                        const FirmwareCapabilities* capabilities,
                                        const void* request, uint32_t requestSize) {
    return tidecore::cBoundary([&]() -> uint32_t {
        if (featureBits == nullptr || capabilities == nullptr || request == nullptr)
            return I2_RC_INVALID_PARAMETER;
        // The physical drive table has a fixed offset, so the space for the whole logical drive
        // table must be present even when few entries are used.
        if (requestSize < MIGRATION_PHYDRV_OFFSET) return I2_RC_INVALID_PARAMETER;
        const uint32_t logDrvs = readU32(request, 4);
        const uint32_t addedDrives = readU32(request, 8);
        if (logDrvs > kMaxMigrationLogDrvs ||
            requestSize < MIGRATION_PHYDRV_OFFSET + uint64_t{addedDrives} * sizeof(MigrationPhyDrvEntry))
            return I2_RC_INVALID_PARAMETER;

        const auto* bytes = static_cast<const uint8_t*>(request);
        auto logDrvAt = [&](uint32_t i) {
            MigrationLogDrvEntry entry;
            std::memcpy(&entry, bytes + MIGRATION_LOGDRV_OFFSET + i * sizeof entry, sizeof entry);
            return entry;
        };
        const bool raid6Migration = featureBits->fb_u8Migration & FEATURE_MIGRATION_RAID6;
        for (uint32_t i = 0; i < logDrvs; ++i) {
            const MigrationLogDrvEntry entry = logDrvAt(i);
            // An id equal to the maximum passes here; the firmware refuses it.
            if (entry.mle_u16LogDrvId > capabilities->fc_u16MaxLogDrv) return I2_RC_INVALID_LOGICAL_DRIVE_ID;
            // A level of 0xFFFF names no new level and is accepted only when the entry says to
            // keep the present one.
            if (entry.mle_u16RaidLevel == 0xFFFF && entry.mle_u8KeepLevel == 0)
                return I2_RC_INVALID_PARAMETER;
            const bool raid6 =
                entry.mle_u16RaidLevel == RAID_LEVEL_6 || entry.mle_u16RaidLevel == RAID_LEVEL_60;
            // RAID 6 and RAID 60 as target levels need their own feature bit; other levels do not
            // depend on it.
            if (raid6 && !raid6Migration) return I2_RC_MIGRATION_RAID6_NOT_SUPPORTED;
        }
        if (hasDuplicate(logDrvs, [&](uint32_t i) { return logDrvAt(i).mle_u16LogDrvId; }))
            return I2_RC_DUPLICATED_ID;

        auto driveId = [&](uint32_t i) {
            // Only the 16-bit id at the start of each drive entry is read; the entry size serves
            // as the stride.
            return readU16(bytes, MIGRATION_PHYDRV_OFFSET + i * sizeof(MigrationPhyDrvEntry));
        };
        for (uint32_t i = 0; i < addedDrives; ++i)
            if (driveId(i) > capabilities->fc_u16MaxPhyDrv) return I2_RC_INVALID_PHYSICAL_DRIVE_ID;
        if (hasDuplicate(addedDrives, driveId)) return I2_RC_DUPLICATED_ID;
        return I2_RC_NO_ERROR;
    });
}

}  // extern "C"
