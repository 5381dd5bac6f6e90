// The lock requests, the flash control command and the piece stream of the
// flash process.
#include "storage/api/flash_commands.h"

#include <algorithm>
#include <cstring>

#include "storage/api/client_access.h"
#include "storage/transport/i2_request.h"
#include "tidecore/firmware_command.h"
#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

constexpr uint32_t kUpdateLockSeconds = 3600;
constexpr uint32_t kLockRequestTimeout = 120;
constexpr uint32_t kFlashCommandTimeout = 60;
constexpr uint8_t kLockAcquireVariant = 1;
constexpr uint8_t kLockReleaseVariant = 3;

uint32_t lockRequest(uint64_t device, uint32_t session, uint8_t variant, uint32_t seconds, ConfigLockRecord& out) {
    uint8_t input[8] = {};
    std::memcpy(input + 4, &seconds, sizeof seconds);
    return clientSendGroup(device, session, kRequestGroupLock, variant, kDirectionFromDevice, kLockRequestTimeout,
                           input, &out, sizeof input, sizeof out);
}

void putBe32(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

}  // namespace

uint32_t lockForUpdate(uint64_t device, uint32_t session, ConfigLockRecord& lock) {
    ConfigLockRecord reply{};
    const uint32_t rc = lockRequest(device, session, kLockAcquireVariant, kUpdateLockSeconds, reply);
    if (rc == I2_RC_NO_ERROR) lock = reply;
    return rc;
}

uint32_t releaseUpdateLock(uint64_t device, uint32_t session) {
    ConfigLockRecord reply{};
    return lockRequest(device, session, kLockReleaseVariant, 0, reply);
}

uint32_t _fwUpdateExecute(uint64_t device, uint32_t session, uint8_t suboperation, uint8_t key, uint32_t size) {
    FirmwareCommandBlock block{};
    fcb_setOpcode(&block, kOpcodeFlashControl);
    block.lockKey = key;
    block.count = suboperation;
    if (suboperation == kFlashStart) putBe32(block.parameters, size);
    return clientSendFirmware(device, session, 0, kFlashCommandTimeout, &block, nullptr, 0);
}

uint64_t PieceStream::length() const {
    uint64_t n = 0;
    for (const auto& s : segments) n += s.length;
    return n;
}

uint32_t PieceBuffer::send(uint64_t device, uint32_t session, uint16_t opcode, uint8_t key, uint32_t payload) {
    std::memset(bytes_.data(), 0, IMAGE_CHUNK_HEADER_SIZE);
    std::memcpy(bytes_.data() + kChunkPayloadLengthAt, &payload, sizeof payload);
    const uint32_t length = IMAGE_CHUNK_HEADER_SIZE + payload;
    FirmwareCommandBlock block{};
    fcb_setOpcode(&block, opcode);
    block.lockKey = key;
    fcb_setTransferLength(&block, static_cast<uint16_t>(length));
    return clientSendFirmware(device, session, 0, kFlashCommandTimeout, &block, bytes_.data(), length);
}

uint32_t sendStream(uint64_t device, uint32_t session, uint8_t key, const ImageFile& file, const PieceStream& stream,
                    PieceBuffer& buffer) {
    size_t segment = 0;
    uint64_t within = 0;  // bytes of the current segment sent
    uint64_t left = stream.length();
    while (left > 0) {
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(left, FLASH_PIECE_PAYLOAD));
        uint32_t filled = 0;
        while (filled < piece) {
            const StreamSegment& s = stream.segments[segment];
            const size_t want = static_cast<size_t>(std::min<uint64_t>(piece - filled, s.length - within));
            uint8_t* to = buffer.payload() + filled;
            if (!file.readExact(s.from + within, to, want)) return I2_RC_FAILED_TO_READ_FILE;
            if (stream.patched && stream.patchAt >= s.from + within && stream.patchAt < s.from + within + want)
                to[stream.patchAt - s.from - within] = stream.patchValue;
            filled += static_cast<uint32_t>(want);
            within += want;
            if (within == s.length) ++segment, within = 0;
        }
        if (uint32_t rc = buffer.send(device, session, kOpcodeFlashPiece, key, piece)) return rc;
        left -= piece;
    }
    return I2_RC_NO_ERROR;
}

uint32_t transferWhole(uint64_t device, uint32_t session, uint8_t key, const ImageFile& file, uint64_t from,
                       uint64_t size) {
    uint64_t fileSize = 0;
    if (!file.size(fileSize)) return I2_RC_FAILED_TO_READ_FILE;
    if (size == 0 || size > UINT32_MAX || from > fileSize || size > fileSize - from) return I2_RC_FAILED_TO_READ_FILE;
    PieceBuffer buffer;  // before the announcement: nothing is left half begun for want of memory
    if (uint32_t rc = _fwUpdateExecute(device, session, kFlashStart, key, static_cast<uint32_t>(size))) return rc;
    PieceStream stream;
    stream.segments.push_back({from, size});
    return sendStream(device, session, key, file, stream, buffer);
}

}  // namespace tidecore
