// Chunk geometry, unique command ids and the locked image transfer of the
// array configuration calls.
#include "storage/api/array_transfer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "storage/api/client_access.h"
#include "storage/api/query_command.h"
#include "tidecore/decode_diskarray.h"
#include "tidecore/i2_array_config.h"
#include "tidecore/i2_services.h"
#include "tidecore/i2_subsystem.h"
#include "tidecore/result_buffer.h"
#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

constexpr uint16_t kOpcodeUniqueId = 0x0105;
constexpr uint16_t kOpcodeBegin = 0x04FB;
constexpr uint16_t kOpcodeEnd = 0x04FD;
constexpr uint32_t kUniqueIdSeconds = 300;
constexpr uint32_t kUniqueIdReplyLength = 80;
constexpr uint32_t kUniqueIdTimeout = 60;
constexpr uint32_t kLockSeconds = 300;
constexpr size_t kBeginThreshold = 65536;  // images from this size on are framed by 0x04FB / 0x04FD
constexpr uint8_t kOffsetUnitMask = 0xC0;

struct Unit {
    uint32_t bytes;
    uint8_t bits;
};
constexpr Unit kUnits[] = {{512, 1}, {1024, 2}, {4096, 3}};

FirmwareCommandBlock transferBlock(uint16_t opcode, uint8_t key, const uint8_t (&fields)[4]) {
    FirmwareCommandBlock block{};
    fcb_setOpcode(&block, opcode);
    block.lockKey = key;
    std::memcpy(block.parameters, fields, sizeof fields);
    return block;
}

uint32_t sendOut(uint64_t device, uint32_t session, FirmwareCommandBlock& block, void* data, uint32_t length) {
    fcb_setTransferLength(&block, static_cast<uint16_t>(length));
    return clientSendFirmware(device, session, 0, kConfigTimeout, &block, length ? data : nullptr, length);
}

}  // namespace

bool planChunks(uint64_t dataSize, uint32_t chunk, ChunkPlan& plan) {
    plan = {};
    plan.chunk = chunk;
    plan.count = static_cast<uint32_t>((dataSize + chunk - 1) / chunk);
    if (plan.count <= 2) return true;
    for (const Unit& u : kUnits) {
        if (dataSize < uint64_t{chunk} * u.bytes) {
            plan.unit = u.bytes;
            plan.unitBits = u.bits;
            return true;
        }
    }
    return false;
}

void setChunkOffset(FirmwareCommandBlock& block, const ChunkPlan& plan, uint32_t index) {
    const uint64_t offset = uint64_t{index} * plan.chunk;
    if (index < 2) {
        fcb_setTransferOffset(&block, static_cast<uint16_t>(offset));
        block.flags &= static_cast<uint8_t>(~kOffsetUnitMask);
        return;
    }
    fcb_setTransferOffset(&block, static_cast<uint16_t>((offset + plan.unit - 1) / plan.unit));
    block.flags = static_cast<uint8_t>((block.flags & ~kOffsetUnitMask) | plan.unitBits << 6);
}

bool usesUniqueCommandId(const FeatureBits& features) {
    return features.fb_u32HostInterface != FEATURE_HOST_INTERFACE_NO_UNIQUE_ID || features.fb_u8NoUniqueCmdId != 1;
}

uint32_t takeUniqueCommandId(uint64_t device, uint32_t session, uint8_t& id) {
    uint8_t reply[kUniqueIdReplyLength] = {};
    FirmwareCommandBlock block{};
    fcb_setOpcode(&block, kOpcodeUniqueId);
    fcb_setParameters(&block, kUniqueIdSeconds);
    fcb_setTransferLength(&block, sizeof reply);
    const uint32_t rc = clientSendFirmware(device, session, 1, kUniqueIdTimeout, &block, reply, sizeof reply);
    if (rc == I2_RC_NO_ERROR) id = reply[RESULT_BUFFER_HEADER_SIZE];
    return rc;
}

ObjectQueryRequest oneObject(uint32_t id) {
    ObjectQueryRequest q{};
    q.oqr_u32StartId = id;
    q.oqr_u32Count = 1;
    return q;
}

uint32_t readArrayEntry(uint64_t device, uint32_t session, uint32_t id, std::vector<uint8_t>& config,
                        const uint8_t*& entry, uint32_t& entryLength) {
    try {
        config.assign(kConfigBufferLength, 0);
    } catch (const std::bad_alloc&) {
        return I2_RC_OUT_OF_MEMORY;
    }
    ObjectQueryRequest q = oneObject(id);
    const auto size = static_cast<uint32_t>(config.size());
    if (uint32_t rc = i2_getDiskArrayConfig(device, session, &q, config.data(), size)) return rc;
    if (decod_locateBufferNextDiskArrayCfg(config.data(), size, 0, &entry, &entryLength) ||
        requestU16(entry, kConfigArrayIdAt) != id)
        return I2_RC_DISK_ARRAY_NOT_FOUND;
    return I2_RC_NO_ERROR;
}

uint32_t transferImage(uint64_t device, uint32_t session, const FeatureBits& features,
                       const std::vector<uint8_t>& image, const ImageTransfer& how) {
    ErrorHandler* log = clientLogger();
    const uint64_t dataSize = image.size() - RESULT_BUFFER_HEADER_SIZE;
    ChunkPlan plan;
    if (!planChunks(dataSize, how.chunk, plan)) return I2_RC_NOT_SUPPORTED;

    // Everything the transfer needs is allocated before the lock is taken, so
    // nothing between the lock and the unlock can throw.
    std::vector<uint8_t> chunk(RESULT_BUFFER_HEADER_SIZE + plan.chunk);
    I2LockInfo lock{};
    if (uint32_t rc = i2_lock(device, session, kLockSeconds, &lock)) {
        logErrMsg(log, rc, "the configuration lock was refused");
        return rc;  // nothing written
    }
    const uint8_t key = lock.li_u8Key;
    const bool framed = image.size() >= kBeginThreshold && usesUniqueCommandId(features);

    uint32_t rc = I2_RC_NO_ERROR;
    if (framed) {
        FirmwareCommandBlock begin = transferBlock(kOpcodeBegin, key, how.fields);
        std::memcpy(chunk.data(), image.data(), RESULT_BUFFER_HEADER_SIZE);
        rc = sendOut(device, session, begin, chunk.data(), RESULT_BUFFER_HEADER_SIZE);
    }
    for (uint32_t i = 0; rc == I2_RC_NO_ERROR && i < plan.count; ++i) {
        const uint64_t offset = uint64_t{i} * plan.chunk;
        const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(dataSize - offset, plan.chunk));
        std::fill(chunk.begin(), chunk.end(), 0);
        ResultBufferHeader header{};
        header.rbh_u32DataSize = static_cast<uint32_t>(offset + length);  // sent so far, this chunk included
        std::memcpy(chunk.data(), &header, sizeof header);
        std::memcpy(chunk.data() + RESULT_BUFFER_HEADER_SIZE,
                    image.data() + RESULT_BUFFER_HEADER_SIZE + offset, length);
        FirmwareCommandBlock block = transferBlock(how.chunkOpcode, key, how.fields);
        setChunkOffset(block, plan, i);
        rc = sendOut(device, session, block, chunk.data(), RESULT_BUFFER_HEADER_SIZE + length);
        if (rc) logErrMsg(log, rc, "configuration chunk %u of %u failed", i, plan.count);
    }
    if (framed && rc == I2_RC_NO_ERROR) {
        FirmwareCommandBlock end = transferBlock(kOpcodeEnd, key, how.fields);
        rc = sendOut(device, session, end, nullptr, 0);
    }
    if (uint32_t released = i2_unlock(device, session, key))
        logErrMsg(log, released, "the configuration lock was not released");
    return rc;
}

}  // namespace tidecore
