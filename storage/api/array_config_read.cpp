// The whole array configuration, read in chunks behind one result header.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "storage/api/array_transfer.h"
#include "storage/api/client_access.h"
#include "storage/api/query_command.h"
#include "storage/decode/c_boundary.h"
#include "tidecore/i2_array_config.h"
#include "tidecore/i2_subsystem.h"
#include "tidecore/reqdata.h"
#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

constexpr uint16_t kOpcodeRead = 0x0402;
constexpr uint16_t kOpcodeEndRead = 0x04FC;
constexpr uint32_t kTwoSmallChunks = 2 * kConfigChunkSmall;  // 130,942

uint32_t loadU32(const uint8_t* at) {
    uint32_t v = 0;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// One read of the configuration: LENGTH bytes (header included) from the
// chunk's offset into TRANSFER.
uint32_t readChunk(uint64_t device, uint32_t session, const ObjectQueryRequest& query, uint8_t id,
                   const ChunkPlan* plan, uint32_t index, uint8_t* transfer, uint32_t length) {
    std::memset(transfer, 0, kConfigTransferLength);
    FirmwareCommandBlock block{};
    fcb_setOpcode(&block, kOpcodeRead);
    block.lockKey = id;
    putBe16(bytes(block) + 6, query.oqr_u32StartId);
    block.count = static_cast<uint8_t>(query.oqr_u32Count);
    fcb_setTransferLength(&block, static_cast<uint16_t>(length));
    if (plan) setChunkOffset(block, *plan, index);
    return clientSendFirmware(device, session, 1, kConfigTimeout, &block, transfer, length);
}

uint32_t readConfiguration(uint64_t device, uint32_t session, const ObjectQueryRequest& query, uint8_t id, uint8_t* output, uint32_t outputSize,
                           bool& chunked) {
    std::memset(output, 0, outputSize);
    std::unique_ptr<uint8_t[]> transfer(new (std::nothrow) uint8_t[kConfigTransferLength]);
    if (!transfer) return I2_RC_OUT_OF_MEMORY;

    if (uint32_t rc = readChunk(device, session, query, id, nullptr, 0, transfer.get(), kConfigTransferLength))
        return rc;
    const uint32_t total = loadU32(transfer.get() + offsetof(ResultBufferHeader, rbh_u32TotalSize));
    // The configuration must fit whole, header included, before anything is copied.
    if (uint64_t{total} + RESULT_BUFFER_HEADER_SIZE > outputSize) {
        logErrMsg(clientLogger(), I2_RC_BUFFER_IS_TOO_SMALL, "i2_getDiskArrayConfig(), total size %u, buffer %u",
                  total, outputSize);
        return I2_RC_BUFFER_IS_TOO_SMALL;
    }
    if (total <= kConfigChunkSmall) {
        std::memcpy(output, transfer.get(), RESULT_BUFFER_HEADER_SIZE + total);
        return I2_RC_NO_ERROR;
    }

    ChunkPlan plan;
    if (!planChunks(total, total <= kTwoSmallChunks ? kConfigChunkSmall : kConfigChunkLarge, plan))
        return I2_RC_NOT_SUPPORTED;
    chunked = true;
    for (uint32_t i = 0; i < plan.count; ++i) {
        if (uint32_t rc = readChunk(device, session, query, id, &plan, i, transfer.get(),
                                    RESULT_BUFFER_HEADER_SIZE + plan.chunk))
            return rc;
        const uint64_t offset = uint64_t{i} * plan.chunk;
        const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(total - offset, plan.chunk));
        if (i == 0) std::memcpy(output, transfer.get(), RESULT_BUFFER_HEADER_SIZE);
        std::memcpy(output + RESULT_BUFFER_HEADER_SIZE + offset, transfer.get() + RESULT_BUFFER_HEADER_SIZE, length);
    }
    // The header tells the size that was judged and read, whatever the later
    // replies claimed.
    std::memcpy(output + offsetof(ResultBufferHeader, rbh_u32TotalSize), &total, sizeof total);
    std::memcpy(output + offsetof(ResultBufferHeader, rbh_u32DataSize), &total, sizeof total);
    return I2_RC_NO_ERROR;
}

}  // namespace
}  // namespace tidecore

using namespace tidecore;

extern "C" {

uint32_t i2_getDiskArrayConfig(uint64_t device, uint32_t session, ObjectQueryRequest* request,
                               void* output, uint32_t outputSize) {
    return tidecore::cBoundary([&]() -> uint32_t {
        ClientLease client;  // one client for every step of the call
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (!request || !output) return I2_RC_INVALID_PARAMETER;
        FeatureBits fb{};
        FirmwareCapabilities fc{};
        if (uint32_t rc = _getFbFc(device, session, &fb, &fc)) return rc;
        uint32_t length = outputSize;
        if (uint32_t rc = reqdata_checkReqParamDiskArrayConfig(&fb, &fc, request, &length);
            rc && rc != I2_RC_BUFFER_IS_TOO_SMALL)
            return rc;  // the buffer is judged once the configuration's size is known

        uint8_t id = 0;
        const bool unique = usesUniqueCommandId(fb);
        if (unique) {
            if (uint32_t rc = takeUniqueCommandId(device, session, id)) return rc;
        }
        bool chunked = false;
        uint32_t rc = readConfiguration(device, session, *request, id, static_cast<uint8_t*>(output), outputSize,
                                        chunked);
        if (unique && chunked) {
            FirmwareCommandBlock end{};
            fcb_setOpcode(&end, kOpcodeEndRead);
            end.lockKey = id;
            const uint32_t ended = clientSendFirmware(device, session, 0, kConfigTimeout, &end, nullptr, 0);
            if (rc == I2_RC_NO_ERROR) rc = ended;  // never hides a failed chunk
        }
        if (unique) i2_releaseUniqueCommandId(device, session, id);
        return rc;
    });
}

}  // extern "C"
