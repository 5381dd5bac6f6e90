// The firmware commands of the flash process and what its calls share: the
// lock requests, the flash control command and the stream of pieces.
#pragma once

#include <cstdint>
#include <vector>

#include "storage/api/image_file.h"
#include "tidecore/i2_flash.h"

namespace tidecore {

inline constexpr uint16_t kOpcodeFlashControl = 0x1D01;
inline constexpr uint16_t kOpcodeFlashPiece = 0x1D02;
inline constexpr uint16_t kOpcodeFlashProgress = 0x1D03;
inline constexpr uint16_t kOpcodeCpldPiece = 0x1D04;
inline constexpr uint16_t kOpcodeCpldProgress = 0x1D05;
inline constexpr uint16_t kOpcodeFlashVersionInfo = 0x0360;

// Sub-operations of the flash control command.
inline constexpr uint8_t kFlashStart = 0;
inline constexpr uint8_t kFlashVerify = 1;
inline constexpr uint8_t kFlashFinish = 3;
inline constexpr uint8_t kFlashProgram = 4;

inline constexpr size_t kChunkPayloadLengthAt = 32;  // in the 64-byte piece header

// The configuration lock for the update (3600 s) into LOCK; a refusal
// leaves LOCK as it was.
uint32_t lockForUpdate(uint64_t device, uint32_t session, ConfigLockRecord& lock);
// Releases this session's lock: a zeroed request, never a forced one.
uint32_t releaseUpdateLock(uint64_t device, uint32_t session);

// 0x1D01 with SUBOPERATION and KEY; SIZE (big-endian in bytes 6-9) only for
// the start of a transfer.
uint32_t _fwUpdateExecute(uint64_t device, uint32_t session, uint8_t suboperation, uint8_t key, uint32_t size);

// A run of file bytes that a transfer sends.
struct StreamSegment {
    uint64_t from = 0;
    uint64_t length = 0;
};

// The bytes of a transfer as they leave: runs of the file in order, with at
// most one byte of them replaced.
struct PieceStream {
    std::vector<StreamSegment> segments;
    bool patched = false;
    uint64_t patchAt = 0;  // file offset of the replaced byte
    uint8_t patchValue = 0;

    uint64_t length() const;
};

// The 65,535-byte buffer of one piece: the 64-byte header, then the payload.
class PieceBuffer {
public:
    PieceBuffer() : bytes_(kPieceBufferSize, 0) {}
    uint8_t* payload() { return bytes_.data() + IMAGE_CHUNK_HEADER_SIZE; }
    // Sends the header and PAYLOAD bytes as one piece of OPCODE with KEY.
    uint32_t send(uint64_t device, uint32_t session, uint16_t opcode, uint8_t key, uint32_t payload);

private:
    std::vector<uint8_t> bytes_;
};

// Sends STREAM from FILE in pieces of at most 60,000 payload bytes (0x1D02
// with KEY), stopping at the first failing piece. 0x11D when the file ends
// before the stream has been sent.
uint32_t sendStream(uint64_t device, uint32_t session, uint8_t key, const ImageFile& file, const PieceStream& stream,
                    PieceBuffer& buffer);

// Announces SIZE bytes and sends the whole of FILE from FROM (the CVXF and
// EFI transfers): 0x11D for a size of 0 or more than the file holds.
uint32_t transferWhole(uint64_t device, uint32_t session, uint8_t key, const ImageFile& file, uint64_t from,
                       uint64_t size);

}  // namespace tidecore
