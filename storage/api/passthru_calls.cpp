// The drive pass-through and the bypass request: commands for one physical
// drive behind the controller, carried as direct requests whose command
// phase holds the drive's own command block.
#include <algorithm>
#include <cstring>

#include "storage/api/client_access.h"
#include "storage/api/query_command.h"
#include "storage/decode/c_boundary.h"
#include "tidecore/firmware_command.h"
#include "tidecore/i2_passthru.h"
#include "tidecore/i2_subsystem.h"
#include "tidecore/result_buffer.h"
#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

constexpr uint16_t kOpcodeAtaWrite = 0x0D80;
constexpr uint16_t kOpcodeDataIn = 0x0D81;
constexpr uint16_t kOpcodeDataInLong = 0x0D85;
constexpr uint16_t kOpcodeReadBack = 0x0DFE;
constexpr uint16_t kOpcodeReadBackLong = 0x0DFA;
constexpr uint32_t kUniqueIdReplyLength = 80;
constexpr uint8_t kDirectCdbLength = 0x10;
static_assert(sizeof(DirectPassThroughRecord) == I2_BYPASS_RECORD_SIZE);

// One phase of a pass-through: a direct request whose block names the drive,
// the unique id and the transfer.
struct Phase {
    uint16_t opcode = 0;
    uint8_t direction = 0;     // 1 from the device
    uint8_t* data = nullptr;
    uint32_t length = 0;       // bytes 10-11 and the data moved
    bool lengthField = false;  // bytes 6-7 carry the caller's data length
};

uint32_t sendPhase(uint64_t device, uint32_t session, const PassThruParam& p, const Phase& phase,
                   DirectPassThroughRecord& rec) {
    rec = {};
    rec.timeout = p.ptc_u32Timeout;
    rec.direction = phase.direction;
    rec.cdbLength = kDirectCdbLength;
    auto& block = *reinterpret_cast<FirmwareCommandBlock*>(rec.block);
    fcb_setOpcode(&block, phase.opcode);
    block.lockKey = p.ptc_u8UniqueId;
    if (phase.lengthField) putBe16(block.parameters, p.ptc_u32DataLength);
    putBe16(block.parameters + 2, p.ptc_u16PdId);
    fcb_setTransferLength(&block, static_cast<uint16_t>(phase.length));
    rec.dataLength = phase.length;
    rec.reply = phase.data;
    rec.replySize = phase.length;
    return clientSendDirect(device, session, rec);
}

// The commands of one pass-through, by protocol and direction; 0x402 for a
// pair the device does not know.
uint32_t runPassThru(uint64_t device, uint32_t session, PassThruParam& p, DirectPassThroughRecord& last) {
    uint8_t area[PASSTHRU_COMMAND_AREA] = {};
    std::memcpy(area, p.ptc_u8CDB, sizeof p.ptc_u8CDB);
    const uint32_t full = PASSTHRU_COMMAND_AREA + p.ptc_u32DataLength;
    const auto opcode = static_cast<uint16_t>(p.ptc_u32Opcode);
    const bool ata = p.ptc_u8Protocol == PASSTHRU_PROTOCOL_ATA;
    if (!ata && p.ptc_u8Protocol != PASSTHRU_PROTOCOL_SCSI) return I2_RC_INVALID_PARAMETER;

    switch (p.ptc_u8Direction) {
        case PASSTHRU_DIRECTION_NONE:
            return sendPhase(device, session, p, {opcode, 0, area, sizeof area, false}, last);
        case PASSTHRU_DIRECTION_READ: {
            const Phase command{ata ? kOpcodeDataIn : opcode, 0, area, sizeof area, !ata};
            if (uint32_t rc = sendPhase(device, session, p, command, last)) return rc;
            const uint16_t readBack = !ata && opcode == kOpcodeDataInLong ? kOpcodeReadBackLong : kOpcodeReadBack;
            return sendPhase(device, session, p, {readBack, 1, p.ptc_pData, full, false}, last);
        }
        case PASSTHRU_DIRECTION_WRITE:
            std::memcpy(p.ptc_pData, area, sizeof area);
            return sendPhase(device, session, p, {ata ? kOpcodeAtaWrite : opcode, 0, p.ptc_pData, full, !ata}, last);
        default: return I2_RC_INVALID_PARAMETER;
    }
}

uint32_t sendPassThru(uint64_t device, uint32_t session, PassThruParam* p) {
    ClientLease client;
    if (!client) return I2_RC_NOT_INITIALIZED;
    if (!p || !p->ptc_pData) return I2_RC_INVALID_PARAMETER;
    if (p->ptc_u32DataLength > kMaxTransferLength - PASSTHRU_COMMAND_AREA) return I2_RC_INVALID_PARAMETER;

    const bool ownId = p->ptc_u8UniqueId == 0;
    if (ownId) {
        uint8_t reply[kUniqueIdReplyLength] = {};
        if (uint32_t rc = i2_getUniqueCommandId(device, session, reply, sizeof reply)) return rc;
        p->ptc_u8UniqueId = reply[RESULT_BUFFER_HEADER_SIZE];
    }
    DirectPassThroughRecord last{};
    const uint32_t rc = runPassThru(device, session, *p, last);
    if (last.senseLength) {
        p->ptc_u32Status = last.status;
        p->ptc_u32SenseLength = std::min<uint32_t>(last.senseLength, sizeof p->ptc_u8Sense);
        std::memcpy(p->ptc_u8Sense, last.sense, p->ptc_u32SenseLength);
    }
    if (ownId) i2_releaseUniqueCommandId(device, session, p->ptc_u8UniqueId);
    return rc;
}

uint32_t sendBypass(uint64_t device, uint32_t session, void* record) {
    ClientLease client;
    if (!client) return I2_RC_NOT_INITIALIZED;
    if (!record) return I2_RC_INVALID_PARAMETER;
    auto& rec = *static_cast<DirectPassThroughRecord*>(record);
    if (rec.replySize && !rec.reply) return I2_RC_INVALID_PARAMETER;
    return clientSendDirect(device, session, rec);
}

}  // namespace
}  // namespace tidecore

using namespace tidecore;

extern "C" {

uint32_t i2_sendPassThruCommand(uint64_t device, uint32_t session, PassThruParam* param) {
    return cBoundary([&] { return sendPassThru(device, session, param); });
}

uint32_t i2_sendBypassCommand(uint64_t device, uint32_t session, void* record) {
    return cBoundary([&] { return sendBypass(device, session, record); });
}

}  // extern "C"
