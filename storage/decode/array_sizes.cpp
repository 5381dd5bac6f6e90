// Disk array sizes and the free fragments of the per-drive partition.
#include <algorithm>

#include "storage/decode/array_config.h"
#include "storage/decode/saturating.h"
#include "tidecore/decode_diskarray.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;

namespace {

constexpr uint64_t kSectorSize = 512;
// Free pieces shorter than this are not kept.
constexpr uint64_t kMinFragment = 0x400000;
// The partition size of an array without drives.
constexpr uint64_t kNoDrivesPartition = ~uint64_t{0} * kSectorSize;

struct DriveSizes {
    uint32_t drives = 0;
    uint64_t physicalSectors = 0;
    uint64_t smallestSectors = ~uint64_t{0};
    uint64_t largestSectors = 0;
};

uint32_t driveSizes(const void* entry, uint32_t entryLength, DriveSizes* sizes) {
    if (entry == nullptr) return I2_RC_INVALID_PARAMETER;
    if (entryLength < DA_CFG_FIXED_SIZE) return I2_RC_INVALID_DATA_BUFFER;
    forEachDrive(static_cast<const uint8_t*>(entry), entryLength, [&](const uint8_t* drive) {
        const uint64_t configurable = readU64(drive, kPdConfigurableSizeOffset);
        ++sizes->drives;
        sizes->physicalSectors = addSat(sizes->physicalSectors, readU64(drive, kPdPhysicalSizeOffset));
        sizes->smallestSectors = std::min(sizes->smallestSectors, configurable);
        sizes->largestSectors = std::max(sizes->largestSectors, configurable);
    });
    return I2_RC_NO_ERROR;
}

uint64_t partitionBytes(const DriveSizes& sizes) {
    return sizes.drives == 0 ? kNoDrivesPartition : mulSat(sizes.smallestSectors, kSectorSize);
}

// Runs SIZEOF(sizes) on the drive sizes of ENTRY and stores it in *BYTES.
template <typename SizeOf>
uint32_t arraySize(const void* entry, uint32_t entryLength, uint64_t* bytes, SizeOf sizeOf) {
    DriveSizes sizes;
    if (bytes == nullptr) return I2_RC_INVALID_PARAMETER;
    if (const uint32_t result = driveSizes(entry, entryLength, &sizes)) return result;
    *bytes = sizeOf(sizes);
    return I2_RC_NO_ERROR;
}

uint32_t keptFragments(const FirmwareCapabilities& capabilities) {
    return std::min<uint32_t>(capabilities.fc_u16MaxLogDrvPerArray, DECOD_MAX_FRAGMENTS);
}

void insertFragment(DiskArrayFragmentList* list, uint32_t index, uint64_t start, uint64_t end) {
    DiskArrayFragment* fragments = list->dfl_aFragments;
    std::copy_backward(fragments + index, fragments + list->dfl_u32Count,
                       fragments + list->dfl_u32Count + 1);
    fragments[index] = {start, end - start};
    ++list->dfl_u32Count;
}

// Free fragments and the drive count of ENTRY.
uint32_t freeFragments(const FeatureBits* featureBits, const FirmwareCapabilities* capabilities,
                       const void* entry, uint32_t entryLength, DiskArrayFragmentList* list,
                       uint32_t* drives) {
    if (featureBits == nullptr || capabilities == nullptr || list == nullptr)
        return I2_RC_INVALID_PARAMETER;
    DriveSizes sizes;
    if (const uint32_t result = driveSizes(entry, entryLength, &sizes)) return result;
    DiskArrayFragmentList fragments{};
    fragments.dfl_u32Count = 1;
    fragments.dfl_aFragments[0] = {0, partitionBytes(sizes)};
    uint32_t result = I2_RC_NO_ERROR;
    forEachLogDrv(static_cast<const uint8_t*>(entry), entryLength,
                  [&](const uint8_t* ld, uint64_t) {
                      result = decod_breakFragments(featureBits, capabilities, &fragments,
                                                    readU64(ld, kLdExtentStartOffset),
                                                    readU64(ld, kLdExtentLengthOffset));
                      return result != I2_RC_NO_ERROR;
                  });
    if (result != I2_RC_NO_ERROR) return result;
    *list = fragments;
    if (drives != nullptr) *drives = sizes.drives;
    return I2_RC_NO_ERROR;
}

template <typename Combine>
uint32_t fragmentSize(const FeatureBits* featureBits, const FirmwareCapabilities* capabilities,
                      const void* entry, uint32_t entryLength, uint64_t* bytes, Combine combine) {
    if (bytes == nullptr) return I2_RC_INVALID_PARAMETER;
    DiskArrayFragmentList list;
    uint32_t drives = 0;
    if (const uint32_t result =
            freeFragments(featureBits, capabilities, entry, entryLength, &list, &drives))
        return result;
    uint64_t perDrive = 0;
    for (uint32_t i = 0; i < list.dfl_u32Count; ++i)
        perDrive = combine(perDrive, list.dfl_aFragments[i].daf_u64Length);
    *bytes = mulSat(drives, perDrive);
    return I2_RC_NO_ERROR;
}

}  // namespace

extern "C" {

uint32_t decod_getDiskArrayPhysicalSize(const void* entry, uint32_t entryLength,
                                        uint64_t* bytes) {
    return arraySize(entry, entryLength, bytes, [](const DriveSizes& s) {
        return mulSat(s.physicalSectors, kSectorSize);
    });
}

uint32_t decod_getPartitionConfigurableSize(const void* entry, uint32_t entryLength,
                                            uint64_t* bytes) {
    return arraySize(entry, entryLength, bytes, partitionBytes);
}

uint32_t decod_getDiskArrayConfigurableSize(const void* entry, uint32_t entryLength,
                                            uint64_t* bytes) {
    return arraySize(entry, entryLength, bytes, [](const DriveSizes& s) {
        return s.drives == 0 ? 0 : mulSat(s.drives, partitionBytes(s));
    });
}

uint32_t decod_getPartitionMaxConfigurableSize(const void* entry, uint32_t entryLength,
                                               uint64_t* bytes) {
    return arraySize(entry, entryLength, bytes, [](const DriveSizes& s) {
        return mulSat(s.largestSectors, kSectorSize);
    });
}

uint32_t decod_getDiskArrayFreeFragments(const FeatureBits* featureBits,
                                         const FirmwareCapabilities* capabilities,
                                         const void* entry, uint32_t entryLength,
                                         DiskArrayFragmentList* list) {
    return freeFragments(featureBits, capabilities, entry, entryLength, list, nullptr);
}

uint32_t decod_getDiskArrayAvailableSize(const FeatureBits* featureBits,
                                         const FirmwareCapabilities* capabilities,
                                         const void* entry, uint32_t entryLength,
                                         uint64_t* bytes) {
    return fragmentSize(featureBits, capabilities, entry, entryLength, bytes, addSat);
}

uint32_t decod_getDiskArrayMaxSupportedSize(const FeatureBits* featureBits,
                                            const FirmwareCapabilities* capabilities,
                                            const void* entry, uint32_t entryLength,
                                            uint64_t* bytes) {
    return fragmentSize(featureBits, capabilities, entry, entryLength, bytes,
                        [](uint64_t a, uint64_t b) { return std::max(a, b); });
}

uint32_t decod_getDiskArrayPhyDrvFreeSize(const void* entry, uint32_t entryLength,
                                          uint16_t driveId, uint64_t* bytes) {
    if (entry == nullptr || bytes == nullptr) return I2_RC_INVALID_PARAMETER;
    if (entryLength < DA_CFG_FIXED_SIZE) return I2_RC_INVALID_DATA_BUFFER;
    const auto* base = static_cast<const uint8_t*>(entry);
    bool member = false;
    uint64_t configurable = 0;
    forEachDrive(base, entryLength, [&](const uint8_t* drive) {
        if (member || readU16(drive, kPdIdOffset) != driveId) return;
        member = true;
        configurable = readU64(drive, kPdConfigurableSizeOffset);
    });
    if (!member) return I2_RC_NOT_FOUND;
    uint64_t used = 0;
    forEachLogDrv(base, entryLength, [&](const uint8_t* ld, uint64_t) {
        used = addSat(used, readU64(ld, kLdExtentLengthOffset));
        return false;
    });
    *bytes = configurable > used ? mulSat(configurable - used, kSectorSize) : 0;
    return I2_RC_NO_ERROR;
}

uint32_t decod_breakFragments(const FeatureBits* featureBits,
                              const FirmwareCapabilities* capabilities,
                              DiskArrayFragmentList* list, uint64_t startSectors,
                              uint64_t lengthSectors) {
    if (featureBits == nullptr || capabilities == nullptr || list == nullptr ||
        list->dfl_u32Count > DECOD_MAX_FRAGMENTS)
        return I2_RC_INVALID_PARAMETER;
    const unsigned __int128 s = static_cast<unsigned __int128>(startSectors) * kSectorSize;
    const unsigned __int128 e = s + static_cast<unsigned __int128>(lengthSectors) * kSectorSize;
    DiskArrayFragment* fragments = list->dfl_aFragments;
    uint32_t index = 0;
    for (; index < list->dfl_u32Count; ++index) {
        const unsigned __int128 start = fragments[index].daf_u64Start;
        const unsigned __int128 end = start + fragments[index].daf_u64Length;
        if (start <= s && end >= e) break;
    }
    if (index == list->dfl_u32Count) return I2_RC_INVALID_DATA_BUFFER;
    // The extent lies inside a fragment, so it fits 64 bits.
    const uint64_t start = fragments[index].daf_u64Start;
    const uint64_t end = start + fragments[index].daf_u64Length;
    const uint64_t from = static_cast<uint64_t>(s), to = static_cast<uint64_t>(e);
    if (from == start && to == end) return decod_removeFragment(list, index);
    if (from == start) {
        fragments[index] = {to, end - to};
    } else if (to == end) {
        fragments[index] = {start, from - start};
    } else {
        fragments[index] = {start, from - start};
        if (end - to >= kMinFragment && list->dfl_u32Count < keptFragments(*capabilities))
            insertFragment(list, index + 1, to, end);
    }
    if (fragments[index].daf_u64Length < kMinFragment) return decod_removeFragment(list, index);
    return I2_RC_NO_ERROR;
}

uint32_t decod_removeFragment(DiskArrayFragmentList* list, uint32_t index) {
    if (list == nullptr || list->dfl_u32Count > DECOD_MAX_FRAGMENTS)
        return I2_RC_INVALID_PARAMETER;
    if (index >= list->dfl_u32Count) return I2_RC_INDEX_OUT_OF_RANGE;
    DiskArrayFragment* fragments = list->dfl_aFragments;
    std::copy(fragments + index + 1, fragments + list->dfl_u32Count, fragments + index);
    --list->dfl_u32Count;
    return I2_RC_NO_ERROR;
}

}  // extern "C"
