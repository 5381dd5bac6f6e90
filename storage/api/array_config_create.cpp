// Disk array and logical drive creation: the configuration image built from
// the request, the logical drives placed in the array's free fragments, and
// the image sent under the configuration lock.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "storage/api/array_transfer.h"
#include "storage/api/client_access.h"
#include "storage/api/query_command.h"
#include "storage/decode/c_boundary.h"
#include "tidecore/decode_controller.h"
#include "tidecore/decode_diskarray.h"
#include "tidecore/decode_phydrv.h"
#include "tidecore/i2_array_config.h"
#include "tidecore/i2_drives.h"
#include "tidecore/i2_subsystem.h"
#include "tidecore/reqdata.h"
#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

constexpr uint16_t kOpcodeAddArray = 0x0400;
constexpr uint16_t kOpcodeAddLogDrv = 0x0403;
constexpr uint32_t kPhyDrvBufferLength = 328;
constexpr uint32_t kArrayInfoBufferLength = 248;
constexpr uint32_t kCtrlInfoBufferLength = 1112;
constexpr uint32_t kTwoSmallChunks = 2 * kConfigChunkSmall;  // 130,942
constexpr uint64_t kSectorBytes = 512;
constexpr uint64_t kSizeGranule = 65536;  // logical drive sizes in bytes are rounded up to it

// The disk array entry of the image (from its start).
constexpr size_t kDaTextAt = 0;
constexpr size_t kDaIdAt = kConfigArrayIdAt;
constexpr size_t kDaLogDrvCountAt = 34;
constexpr size_t kDaDriveCountAt = 36;
constexpr size_t kDaMarkerAt = 40;
constexpr size_t kDaFlagsAt = 44;
constexpr size_t kDaDrivesAt = DA_CFG_FIXED_SIZE + 4;  // an empty list keeps the room of one word
constexpr uint32_t kDaMediaPatrol = 0x10000;
constexpr uint32_t kDaPdm = 0x40000;
constexpr uint16_t kArrayIdAuto = 0xFFFF;

// A drive entry of the image.
constexpr size_t kPdSequenceAt = 16;
constexpr size_t kPdArrayAt = 20;
constexpr size_t kPdStateAt = 24;
constexpr size_t kPdSectorsAt = 28;
constexpr size_t kPdConfigurableAt = 36;
constexpr uint32_t kPdStateKeep = 0xFFFFFE;     // the drive's state and configuration give way to
constexpr uint32_t kPdStateMember = 0x1000001;  // online, array member

// A logical drive entry, its axles and their members.
constexpr size_t kLdIdAt = 4;
constexpr size_t kLdLevelAt = 12;
constexpr size_t kLdAxlesAt = 68;
constexpr size_t kLdMembersAt = 72;
constexpr size_t kAxleMembersAt = 2;
constexpr size_t kMemberStartAt = 4;
constexpr size_t kMemberLengthAt = 12;

template <typename T>
void put(std::vector<uint8_t>& image, size_t at, T value) {
    std::memcpy(image.data() + at, &value, sizeof value);
}

template <typename T>
T get(const uint8_t* at) {
    T v{};
    std::memcpy(&v, at, sizeof v);
    return v;
}

uint16_t axlesOf(const LogDrvRequestEntry& e, uint16_t drives) {
    return std::clamp<uint16_t>(e.ldr_u16Axles, 1, std::max<uint16_t>(drives, 1));
}

size_t logDrvEntrySize(uint16_t axles, uint16_t drives) {
    return DA_CFG_AXLES_OFFSET + 72 * size_t{axles} + DA_CFG_MEMBER_SIZE * (size_t{drives} - axles);
}

size_t logDrvEntriesSize(const LogDrvRequestEntry* entries, size_t count, uint16_t drives) {
    size_t size = 0;
    for (size_t i = 0; i < count; ++i) size += logDrvEntrySize(axlesOf(entries[i], drives), drives);
    return size;
}

// The first fragment that holds SECTORS, or the count when none does.
uint32_t fittingFragment(const DiskArrayFragmentList& list, uint64_t sectors) {
    uint32_t i = 0;
    while (i < list.dfl_u32Count && list.dfl_aFragments[i].daf_u64Length / kSectorBytes < sectors) ++i;
    return i;
}

// The logical drive filler: sizes each logical drive of ENTRIES, places it
// in the first free fragment that holds it (the extent leaves the list) and
// writes its entry into IMAGE from AT on.
uint32_t fillLogicalDrives(const FeatureBits& fb, const FirmwareCapabilities& fc, LogDrvRequestEntry* entries,
                           size_t count, uint16_t drives, DiskArrayFragmentList& fragments,
                           std::vector<uint8_t>& image, size_t at) {
    ErrorHandler* log = clientLogger();
    for (size_t i = 0; i < count; ++i) {
        LogDrvRequestEntry& e = entries[i];
        const uint16_t axles = axlesOf(e, drives);
        const uint32_t level = e.ldr_u8RaidLevel;
        const uint64_t stripe = e.ldr_u16StripeSize;
        uint64_t partition = 0;
        if (e.ldr_u8UseMaxSize == 1) {
            // The free space is shared among the drives that take the maximum.
            const size_t sharing = static_cast<size_t>(
                std::count_if(entries + i, entries + count, [](const LogDrvRequestEntry& x) { return x.ldr_u8UseMaxSize == 1; }));
            const uint64_t free = fragments.dfl_u32Count ? fragments.dfl_aFragments[0].daf_u64Length / kSectorBytes : 0;
            const uint64_t reserve = 2 * uint64_t{e.ldr_u16ReservedCount} + 1;
            const uint64_t share = free / sharing;
            partition = share > reserve ? share - reserve : 0;
            const uint64_t logical = decod_convertPartitionSizeToLogSize(partition, drives, level, axles, stripe);
            e.ldr_u64Size = logical;
            partition = decod_convertLogSizeToPartitionSize(logical, drives, level, axles, stripe);
        } else {
            // A size whose bytes do not fit 64 bits fits no array.
            if (e.ldr_u64Size > (UINT64_MAX - kSizeGranule) / kSectorBytes) return I2_RC_NOT_ENOUGH_FREE_SPACE;
            const uint64_t bytes = (e.ldr_u64Size * kSectorBytes + kSizeGranule - 1) / kSizeGranule * kSizeGranule;
            e.ldr_u64Size = bytes / kSectorBytes;
            logInfoMsg(log, "pLdcfg->rpal_rpalLogDrvs[u32IndLd].rpal_u64Size = %llu",
                       static_cast<unsigned long long>(e.ldr_u64Size));
            partition = decod_convertLogSizeToPartitionSize(e.ldr_u64Size, drives, level, axles, stripe);
        }
        logInfoMsg(log, "u64LogSize = %llu", static_cast<unsigned long long>(e.ldr_u64Size));
        if (partition == 0 || e.ldr_u64Size == 0) return I2_RC_INVALID_LOGICAL_DRIVE_SIZE;
        const uint32_t f = fittingFragment(fragments, partition);
        if (f == fragments.dfl_u32Count) return I2_RC_NOT_ENOUGH_FREE_SPACE;
        const uint64_t start = fragments.dfl_aFragments[f].daf_u64Start / kSectorBytes;

        put<uint16_t>(image, at + kLdIdAt, e.ldr_u16LogDrvId);
        image[at + kLdLevelAt] = e.ldr_u8RaidLevel;
        put<uint16_t>(image, at + kLdAxlesAt, axles);
        put<uint16_t>(image, at + kLdMembersAt, drives);
        size_t axle = at + DA_CFG_AXLES_OFFSET;
        for (uint16_t x = 0; x < axles; ++x) {
            const uint16_t members = static_cast<uint16_t>(drives / axles + (x < drives % axles ? 1 : 0));
            put<uint16_t>(image, axle, x);
            put<uint16_t>(image, axle + kAxleMembersAt, members);
            size_t member = axle + DA_CFG_AXLE_HEADER_SIZE;
            for (uint16_t m = 0; m < members; ++m, member += DA_CFG_MEMBER_SIZE) {
                put<uint64_t>(image, member + kMemberStartAt, start);
                put<uint64_t>(image, member + kMemberLengthAt, partition);
            }
            axle = member;
        }
        at += logDrvEntrySize(axles, drives);
        // The extent leaves the free list; a fragment used up goes with it.
        if (uint32_t rc = decod_breakFragments(&fb, &fc, &fragments, start, partition)) return rc;
    }
    return I2_RC_NO_ERROR;
}

std::vector<uint8_t> newImage(size_t size) {
    std::vector<uint8_t> image(size, 0);
    const uint32_t data = static_cast<uint32_t>(size - RESULT_BUFFER_HEADER_SIZE);
    put(image, offsetof(ResultBufferHeader, rbh_u32TotalSize), data);
    put(image, offsetof(ResultBufferHeader, rbh_u32DataSize), data);
    return image;
}

// Each drive of the request read, checked and entered into the image.
uint32_t fillDrives(uint64_t device, uint32_t session, const DiskArrayAddRequest& head, uint16_t arrayId,
                    std::vector<uint8_t>& image) {
    ErrorHandler* log = clientLogger();
    uint8_t firstMedia = 0;
    size_t at = RESULT_BUFFER_HEADER_SIZE + kDaDrivesAt;
    for (uint32_t i = 0; i < head.daa_u32DriveCount; ++i, at += DA_CFG_PD_ENTRY_SIZE) {
        const uint32_t id = head.daa_au32DriveIds[i];
        uint8_t buffer[kPhyDrvBufferLength] = {};
        ObjectQueryRequest q = oneObject(id);
        const uint8_t* record = nullptr;
        if (i2_getPhyDrvInfo(device, session, &q, buffer, sizeof buffer) ||
            decod_locateBufferPhyDrvInfoPrecise(buffer, sizeof buffer, id, 0, &record)) {
            logInfoMsg(log, "_addDiskArrayCheckFillPhyDrv() pd %d not found", static_cast<int>(id));
            return I2_RC_PHYSICAL_DRIVE_NOT_FOUND;
        }
        const uint32_t status = get<uint32_t>(record + kPhyDrvStatusAt);
        if (uint32_t rc = decod_checkPhyDrvForConfig(status)) {
            logErrMsg(log, rc, "\t pd %d cannot be add to array", static_cast<int>(id));
            return rc;
        }
        const uint8_t media = record[kPhyDrvMediaTypeAt];
        if (i == 0) firstMedia = media;
        if (media != firstMedia) {
            logErrMsg(log, I2_RC_INVALID_PHYSICAL_DRIVE_TYPE, "\t pd %d 's media type is not same with others",
                      static_cast<int>(id));
            return I2_RC_INVALID_PHYSICAL_DRIVE_TYPE;
        }
        const uint64_t sectors = get<uint64_t>(record + kPhyDrvSectorsAt);
        const uint64_t configurable = get<uint64_t>(record + kPhyDrvConfigurableAt);
        logInfoMsg(log, "phydrv %d, size 0x%llX, cfg size 0x%llX", static_cast<int>(id),
                   static_cast<unsigned long long>(sectors), static_cast<unsigned long long>(configurable));
        put<uint16_t>(image, at, static_cast<uint16_t>(id));
        put<uint32_t>(image, at + kPdSequenceAt, i);
        put<uint16_t>(image, at + kPdArrayAt, arrayId);
        put<uint32_t>(image, at + kPdStateAt, (status & kPdStateKeep) | kPdStateMember);
        put<uint64_t>(image, at + kPdSectorsAt, sectors);
        put<uint64_t>(image, at + kPdConfigurableAt, configurable);
    }
    return I2_RC_NO_ERROR;
}

uint32_t addDiskArray(uint64_t device, uint32_t session, void* request) {
    FeatureBits fb{};
    FirmwareCapabilities fc{};
    if (uint32_t rc = _getFbFc(device, session, &fb, &fc)) return rc;
    auto& head = *static_cast<DiskArrayAddRequest*>(request);
    const uint32_t requestSize =
        static_cast<uint32_t>(sizeof head + size_t{head.daa_u16LogDrvCount} * sizeof(LogDrvRequestEntry));
    if (uint32_t rc = reqdata_checkReqParamDiskArrayAdd(&fb, &fc, request, requestSize)) return rc;
    if (head.daa_u32DriveCount == 0) return I2_RC_INVALID_PARAMETER;

    ErrorHandler* log = clientLogger();
    const uint16_t drives = static_cast<uint16_t>(head.daa_u32DriveCount);
    const uint16_t lds = head.daa_u16LogDrvCount;
    auto* entries = reinterpret_cast<LogDrvRequestEntry*>(&head + 1);
    const size_t arrayLength = kDaDrivesAt + DA_CFG_PD_ENTRY_SIZE * size_t{drives};
    const size_t size = RESULT_BUFFER_HEADER_SIZE + arrayLength + logDrvEntriesSize(entries, lds, drives);
    logInfoMsg(log, "_addDiskArrayAllocBuffer(), NoOfPd %d, NoOfLd %d", drives, lds);
    logInfoMsg(log, "_addDiskArrayAllocBuffer(), allocating data buf of %d(0x%X)", static_cast<int>(size),
               static_cast<unsigned>(size));
    std::vector<uint8_t> image = newImage(size);

    const uint16_t arrayId = head.daa_u8AutoArrayId == 1 ? kArrayIdAuto : head.daa_u16ArrayId;
    const size_t array = RESULT_BUFFER_HEADER_SIZE;
    std::memcpy(image.data() + array + kDaTextAt, head.daa_au8Text, sizeof head.daa_au8Text);
    put<uint16_t>(image, array + kDaIdAt, arrayId);
    put<uint16_t>(image, array + kDaLogDrvCountAt, lds);
    put<uint32_t>(image, array + kDaDriveCountAt, drives);
    image[array + kDaMarkerAt] = 1;
    put<uint32_t>(image, array + kDaFlagsAt,
                  (head.daa_u8MediaPatrol == 1 ? kDaMediaPatrol : 0) | (head.daa_u8Pdm == 1 ? kDaPdm : 0));
    if (uint32_t rc = fillDrives(device, session, head, arrayId, image)) return rc;

    uint64_t partition = 0;
    if (uint32_t rc = decod_getPartitionConfigurableSize(image.data() + array, static_cast<uint32_t>(arrayLength),
                                                         &partition))
        return rc;
    logInfoMsg(log, "_addDiskArrayFillLogDrv(), initial free fragment size 0x%llX",
               static_cast<unsigned long long>(partition));
    DiskArrayFragmentList fragments{};
    fragments.dfl_u32Count = 1;
    fragments.dfl_aFragments[0] = {0, partition};
    if (uint32_t rc = fillLogicalDrives(fb, fc, entries, lds, drives, fragments, image, array + arrayLength))
        return rc;

    ImageTransfer how;
    how.chunkOpcode = kOpcodeAddArray;
    how.chunk = size - RESULT_BUFFER_HEADER_SIZE < kTwoSmallChunks ? kConfigChunkSmall : kConfigChunkLarge;
    return transferImage(device, session, fb, image, how);
}

uint32_t addLogDrv(uint64_t device, uint32_t session, void* request, uint32_t requestSize) {
    FeatureBits fb{};
    FirmwareCapabilities fc{};
    if (uint32_t rc = _getFbFc(device, session, &fb, &fc)) return rc;
    if (uint32_t rc = reqdata_checkReqParamLogDrvAdd(&fb, &fc, request, requestSize)) return rc;
    auto& head = *static_cast<LogDrvAddRequest*>(request);
    auto* entries = reinterpret_cast<LogDrvRequestEntry*>(&head + 1);
    const uint32_t arrayId = head.lda_u32ArrayId;

    std::vector<uint8_t> info(kArrayInfoBufferLength);
    ObjectQueryRequest q = oneObject(arrayId);
    const uint8_t* record = nullptr;
    if (uint32_t rc = i2_getDiskArrayInfo(device, session, &q, info.data(), kArrayInfoBufferLength)) return rc;
    if (decod_locateBufferNextArrayInfo(info.data(), kArrayInfoBufferLength, static_cast<uint16_t>(arrayId), &record) ||
        get<uint16_t>(record) != arrayId)
        return I2_RC_DISK_ARRAY_NOT_FOUND;

    std::vector<uint8_t> ctrl(kCtrlInfoBufferLength);
    ObjectQueryRequest page0 = oneObject(0);
    if (uint32_t rc = i2_getControllerInfo(device, session, &page0, ctrl.data(), kCtrlInfoBufferLength)) return rc;
    if (uint32_t rc = decod_locateBufferCtrlInfo(ctrl.data(), kCtrlInfoBufferLength, 0, 0, &record)) return rc;
    if (uint32_t{get<uint16_t>(record + kCtrlLogDrvCountAt)} + head.lda_u32Count > fc.fc_u16MaxLogDrv)
        return I2_RC_MAX_LOGICAL_DRIVES;

    std::vector<uint8_t> config;
    const uint8_t* entry = nullptr;
    uint32_t entryLength = 0;
    if (uint32_t rc = readArrayEntry(device, session, arrayId, config, entry, entryLength)) return rc;
    uint16_t ids[256] = {};
    const uint16_t drives = static_cast<uint16_t>(decod_getDiskArrayPhyDrvIds(entry, entryLength, ids, 256));
    if (drives == 0) return I2_RC_DISK_ARRAY_NOT_FOUND;
    DiskArrayFragmentList fragments{};
    if (uint32_t rc = decod_getDiskArrayFreeFragments(&fb, &fc, entry, entryLength, &fragments)) return rc;

    std::vector<uint8_t> image =
        newImage(RESULT_BUFFER_HEADER_SIZE + logDrvEntriesSize(entries, head.lda_u32Count, drives));
    if (uint32_t rc = fillLogicalDrives(fb, fc, entries, head.lda_u32Count, drives, fragments, image,
                                        RESULT_BUFFER_HEADER_SIZE))
        return rc;

    ImageTransfer how;
    how.chunkOpcode = kOpcodeAddLogDrv;
    how.fields[1] = static_cast<uint8_t>(head.lda_u32CommandParam);  // bytes 6-7: its low byte
    how.fields[2] = static_cast<uint8_t>(arrayId >> 8);
    how.fields[3] = static_cast<uint8_t>(arrayId);
    how.chunk = image.size() < kTwoSmallChunks ? kConfigChunkSmall : kConfigChunkLarge;
    return transferImage(device, session, fb, image, how);
}

}  // namespace
}  // namespace tidecore

using namespace tidecore;

extern "C" {

uint32_t i2_addDiskArray(uint64_t device, uint32_t session, void* request) {
    ClientLease client;  // one client for every step of the call
    if (!client) return I2_RC_NOT_INITIALIZED;
    if (!request) return I2_RC_INVALID_PARAMETER;
    return cBoundary([&] { return addDiskArray(device, session, request); });
}

uint32_t i2_addLogDrv(uint64_t device, uint32_t session, void* request, uint32_t requestSize) {
    ClientLease client;  // one client for every step of the call
    if (!client) return I2_RC_NOT_INITIALIZED;
    if (!request) return I2_RC_INVALID_PARAMETER;
    return cBoundary([&] { return addLogDrv(device, session, request, requestSize); });
}

}  // extern "C"
