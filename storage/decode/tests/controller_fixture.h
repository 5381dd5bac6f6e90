// A controller's caches with limits small enough to reason about.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "tidecore/controller_caches.h"
#include "tidecore/decode_diskarray.h"
#include "tidecore/result_buffer.h"

namespace decode_test {

// Supplies the inputs for cache tests: a controller's features and limits, query requests, and raw
// records. Controller starts from zeroed structures and fills in fixed limits, so a field not set
// there reads as 0. query() builds a request the same way, and Bytes writes values at chosen
// offsets into a zero-filled record of fixed size.
struct Controller {
    FeatureBits features{};
    FirmwareCapabilities caps{};

    Controller() {
        features.fb_u32HostInterface = 0x1;
        features.fb_u32RaidLevels = FEATURE_RAID_5_50_1E | FEATURE_RAID_6 | FEATURE_RAID_60;
        features.fb_u16StripeSizes = 0x3F8;  // 128 to 8192
        caps.fc_u16MaxLogDrv = 32;
        caps.fc_u16MaxDiskArray = 16;
        caps.fc_u16MaxSpare = 8;
        caps.fc_u16FirstSpareId = 100;
        // Both ends count: 100 to 107 is 8 ids, equal to fc_u16MaxSpare, so change the three
        // together.
        caps.fc_u16LastSpareId = 107;
        caps.fc_u16MaxPhyDrvPerArray = 32;
        caps.fc_u16MaxLogDrvPerArray = 8;
        caps.fc_u16MaxAxles = 16;
        caps.fc_u16MaxRaid5AxleDrives = 16;
        caps.fc_u16MaxRaid6AxleDrives = 16;
        caps.fc_u16MaxArrayListWords = 4;
        caps.fc_u16MaxArraysPerSpare = 4;
        caps.fc_u16MaxPhyDrv = 64;
        caps.fc_u8NumControllers = 2;
        caps.fc_u8NumHostPorts = 4;
        caps.fc_u8CtrlPageItems = 3;
    }
};

inline ObjectQueryRequest query(uint32_t start, uint32_t count, uint16_t page = 0) {
    ObjectQueryRequest request{};
    request.oqr_u32StartId = start;
    request.oqr_u32Count = count;
    request.oqr_u16PageCode = page;
    return request;
}

// A little-endian byte record built field by field.
struct Bytes {
    std::vector<uint8_t> data;
    explicit Bytes(size_t size) : data(size, 0) {}
    Bytes& u8(size_t at, uint8_t v) {
        data.at(at) = v;
        return *this;
    }
    Bytes& u16(size_t at, uint16_t v) {
        // Called only for its bounds check: it throws if the last byte falls outside, before
        // memcpy, which checks nothing, can write. memcpy also allows odd offsets.
        data.at(at + 1);
        std::memcpy(&data[at], &v, 2);
        return *this;
    }
    Bytes& u32(size_t at, uint32_t v) {
        data.at(at + 3);
        std::memcpy(&data[at], &v, 4);
        return *this;
    }
    uint32_t u32At(size_t at) const {
        uint32_t v;
        // Checks the last byte, then steps back 3 to the first.
        std::memcpy(&v, &data.at(at + 3) - 3, 4);
        return v;
    }
    uint8_t* get() { return data.data(); }
    uint32_t size() const { return static_cast<uint32_t>(data.size()); }
};

}  // namespace decode_test
