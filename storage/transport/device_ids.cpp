#include <cstring>

#include "tidecore/device_id.h"

namespace {

int bytesEqual(const void* a, const void* b, size_t length) {
    return a != nullptr && b != nullptr && std::memcmp(a, b, length) == 0;
}

}  // namespace

extern "C" {

int isDeviceIdEqual(DeviceId a, DeviceId b) {
    constexpr DeviceId kIdentity = DEVICE_ID_SUBSYSTEM_MASK | DEVICE_ID_CONTROLLER_MASK;
    return (a & kIdentity) == (b & kIdentity);
}

int isHBADeviceId(DeviceId id) { return (id & DEVICE_ID_SUBSYSTEM_MASK) == 0; }

void copyDeviceId(uint32_t out[2], DeviceId id) {
    if (out == nullptr) return;
    out[0] = static_cast<uint32_t>(id);
    out[1] = static_cast<uint32_t>(id >> 32);
}

int isDeviceObjectIdEqual(const void* a, const void* b) { return bytesEqual(a, b, DEVICE_OBJECT_ID_LENGTH); }

void copyDeviceObjectIdentifier(void* dst, const void* src) {
    if (dst != nullptr && src != nullptr) std::memmove(dst, src, DEVICE_OBJECT_ID_LENGTH);
}

int isSCSIDiscoverPathEqual(const void* a, const void* b) { return bytesEqual(a, b, DISCOVER_PATH_ID_LENGTH); }

int isISCSIDiscoverPathEqual(const void* a, const void* b) { return bytesEqual(a, b, DISCOVER_PATH_ID_LENGTH); }

int isDiscoverPathEqual(const void* a, const void* b) {
    if (a == nullptr || b == nullptr) return 0;
    const auto* pa = static_cast<const uint8_t*>(a);
    const auto* pb = static_cast<const uint8_t*>(b);
    const uint8_t kind = pa[DISCOVER_PATH_KIND_OFFSET];
    if (kind != pb[DISCOVER_PATH_KIND_OFFSET]) return 0;
    if (kind == DISCOVER_PATH_KIND_SCSI)
        return isSCSIDiscoverPathEqual(pa + DISCOVER_PATH_ID_OFFSET, pb + DISCOVER_PATH_ID_OFFSET);
    if (kind == DISCOVER_PATH_KIND_ISCSI)
        return isISCSIDiscoverPathEqual(pa + DISCOVER_PATH_ID_OFFSET, pb + DISCOVER_PATH_ID_OFFSET);
    return 0;
}

}  // extern "C"
