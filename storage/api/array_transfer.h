// What the array configuration calls share: the chunk geometry of a
// configuration of more than one transfer, the unique command id of chunked
// reads, the offsets of the few information fields they read, and the
// transfer of a configuration image under the configuration lock.
#pragma once

#include <cstdint>
#include <vector>

#include "tidecore/controller_caches.h"
#include "tidecore/firmware_command.h"
#include "tidecore/result_buffer.h"

namespace tidecore {

inline constexpr uint32_t kConfigTransferLength = 0xFFFF;    // one transfer, header included
inline constexpr uint32_t kConfigChunkSmall = 65471;         // 65,535 less the header
inline constexpr uint32_t kConfigChunkLarge = 61440;
inline constexpr uint32_t kConfigTimeout = 120;              // seconds, every chunk command
inline constexpr uint32_t kConfigBufferLength = 524280;      // the engine's reads of one array
inline constexpr size_t kConfigArrayIdAt = 32;               // u16 in a disk array entry

// Fields of the information records the engine reads, from a record's start
// (physical drives: from its tag, page 0; controller: page 0, from its tag).
inline constexpr size_t kPhyDrvStatusAt = 84;          // u32 status word
inline constexpr size_t kPhyDrvSectorsAt = 176;        // u64 size in sectors
inline constexpr size_t kPhyDrvConfigurableAt = 184;   // u64 configurable size in sectors
inline constexpr size_t kPhyDrvMediaTypeAt = 192;      // u8: 0 HDD, 2 SSD, other NVMe
inline constexpr size_t kLogDrvArrayAt = 2;            // u16 disk array id
inline constexpr size_t kCtrlLogDrvCountAt = 312;      // u16 logical drives configured

// How a configuration of DATASIZE bytes (behind the header) travels.
struct ChunkPlan {
    uint32_t chunk = 0;      // data bytes per chunk
    uint32_t count = 0;      // chunks
    uint32_t unit = 1;       // offset unit of chunks 2 and later
    uint8_t unitBits = 0;    // byte 15 bits 6-7 for that unit
};

// CHUNK is kConfigChunkSmall or kConfigChunkLarge as the caller's rule
// chose; false when no offset unit fits (61,440 x 4,096 bytes and more).
bool planChunks(uint64_t dataSize, uint32_t chunk, ChunkPlan& plan);

// Bytes 12-13 and byte 15 of chunk INDEX: its byte offset for chunks 0 and
// 1, then the offset in the plan's unit, rounded up.
void setChunkOffset(FirmwareCommandBlock& block, const ChunkPlan& plan, uint32_t index);

// Whether chunked transfers go with a unique command id (and a creation
// with its begin and end commands).
bool usesUniqueCommandId(const FeatureBits& features);

// Takes a unique command id for 300 s (0x0105, 80-byte reply, id at byte 64).
uint32_t takeUniqueCommandId(uint64_t device, uint32_t session, uint8_t& id);

// A query of the one object ID.
ObjectQueryRequest oneObject(uint32_t id);

// The configuration of array ID read into CONFIG (resized to the 524,280
// bytes the engine reads with) and its entry located: 0x4040 when the array
// is not there, 0x101 without memory, else the read's failure.
uint32_t readArrayEntry(uint64_t device, uint32_t session, uint32_t id, std::vector<uint8_t>& config,
                        const uint8_t*& entry, uint32_t& entryLength);

// What a creation sends besides its chunks.
struct ImageTransfer {
    uint16_t chunkOpcode = 0;  // 0x0400 array creation, 0x0403 logical drives
    uint8_t fields[4] = {};    // bytes 6-9 of the begin, chunk and end commands
    uint32_t chunk = 0;        // data bytes per chunk
};

// Sends IMAGE (header included) under the configuration lock: lock, begin
// (0x04FB, when the image holds 65,536 bytes or more and unique ids are in
// use), the chunks, end (0x04FD, under the same condition, only after every
// chunk went through), and the unlock whenever the lock was granted. The
// first failure is returned.
uint32_t transferImage(uint64_t device, uint32_t session, const FeatureBits& features,
                       const std::vector<uint8_t>& image, const ImageTransfer& how);

}  // namespace tidecore
