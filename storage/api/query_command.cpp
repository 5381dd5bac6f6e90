#include "storage/api/query_command.h"

#include <algorithm>
#include <cstring>

#include "platform/endian_fields.h"
#include "storage/api/client_access.h"
#include "storage/api/query_checks.h"
#include "tidecore/decode_event.h"
#include "tidecore/result_buffer.h"
#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

constexpr uint32_t CALLER = kCallerLength;
using enum DataDir;
using enum CallForm;

constexpr QueryCommand kQueryCommands[] = {
#define I2_COMMAND(name, opcode, alternative, data, timeout, length, check, layout, form, flags, minimum) \
    {#name, opcode, alternative, data, timeout, length, checks::check, Layout::layout, form, flags, minimum},
#include "storage/api/query_command_list.h"
#undef I2_COMMAND
};
static_assert(std::size(kQueryCommands) == static_cast<size_t>(Cmd::Count));

constexpr uint8_t kBgaNotRunningStatus = 2;
constexpr uint8_t kBgaNotRunningAscq = 0x51;
constexpr uint16_t kAllSpareIds = 0xFFFF;
constexpr uint8_t kVariantAlternative = 1;
constexpr uint32_t kMostSpareCount = 0xFF;

bool needsRequest(CallForm form) { return form == QUERY || form == RECORD || form == RECORD_CONTROL; }
bool needsBuffer(CallForm form) {
    return form == QUERY || form == RECORD || form == BUFFER || form == ID_BUFFER || form == LENGTH;
}

// Byte 14: the low byte of the count; the spare queries send 255 for more.
uint8_t countByte(uint32_t count, uint8_t flags) {
    if ((flags & kSpareCount) && count > kMostSpareCount) count = kMostSpareCount;
    return static_cast<uint8_t>(count);
}

// The caches a row reads, in place: both for a request check, the
// capabilities alone for the kCapsOnly rows and the spare id test.
uint32_t readCaches(const QueryCommand& c, const CallArgs& a, Communicator* comm, const FeatureBits*& fb,
                    const FirmwareCapabilities*& fc) {
    if (c.check) return icc_viewCaches(comm, a.device, &fb, &fc);
    if (c.flags & (kCapsOnly | kSpareId | kAllSpares)) return icc_viewCaches(comm, a.device, nullptr, &fc);
    return I2_RC_NO_ERROR;
}

}  // namespace

std::span<const QueryCommand> queryCommands() { return kQueryCommands; }

const QueryCommand& queryCommand(Cmd command) { return kQueryCommands[static_cast<size_t>(command)]; }

void putBe16(uint8_t* at, uint32_t value) { platform::writeBe(at, 0, value, 2); }

uint32_t requestU32(const void* request, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, static_cast<const uint8_t*>(request) + at, sizeof v);
    return v;
}

uint16_t requestU16(const void* request, size_t at) {
    uint16_t v = 0;
    std::memcpy(&v, static_cast<const uint8_t*>(request) + at, sizeof v);
    return v;
}

uint32_t formBGAErrorCode(uint32_t code) {
    if (isCMICErrorCode(code) && getCMICErrorStatus(code) == kBgaNotRunningStatus &&
        getCMICErrorAscq(code) == kBgaNotRunningAscq)
        return I2_RC_BACKGROUND_ACTIVITY_NOT_RUNNING;
    return code;
}

void fillBlock(FirmwareCommandBlock& block, Layout layout, const CallArgs& a, uint8_t flags) {
    uint8_t* b = bytes(block);
    const auto* r = static_cast<const uint8_t*>(a.request);
    switch (layout) {
        case Layout::None: break;
        case Layout::Key: b[4] = static_cast<uint8_t>(a.id); break;
        case Layout::Query: {
            const auto* q = static_cast<const ObjectQueryRequest*>(a.request);
            putBe16(b + 6, q->oqr_u32StartId);
            b[8] = static_cast<uint8_t>(q->oqr_u16PageCode);
            b[14] = countByte(q->oqr_u32Count, flags);
            break;
        }
        case Layout::TimeRead: b[14] = 1; break;
        case Layout::Id: putBe16(b + 6, r ? requestU32(r, 0) : a.id); break;
        case Layout::Pair:
            putBe16(b + 6, requestU32(r, 0));
            putBe16(b + 8, requestU32(r, 4));
            break;
        case Layout::IdCount:
            putBe16(b + 6, requestU32(r, 0));
            b[14] = static_cast<uint8_t>(requestU32(r, 4));
            break;
        case Layout::Redundancy:
            putBe16(b + 6, requestU32(r, 0));
            b[14] = static_cast<uint8_t>((r[4] ? 1u : 0u) | (r[5] ? 2u : 0u));
            break;
        case Layout::Location: b[14] = static_cast<const ObjectQueryRequest*>(a.request)->oqr_au8Caller[0]; break;
        case Layout::Events: {
            const auto* q = static_cast<const ObjectQueryRequest*>(a.request);
            putBe16(b + 6, q->oqr_u32StartId);
            putBe16(b + 8, q->oqr_u32Count);
            const uint8_t location = q->oqr_au8Caller[0];
            b[14] = location == EVENT_LOCATION_NVRAM || location == EVENT_LOCATION_DDF ? location
                                                                                     : EVENT_LOCATION_RAM;
            break;
        }
        case Layout::Iscsi:
            putBe16(b + 6, r[1]);
            b[8] = r[2];
            b[14] = static_cast<uint8_t>(requestU32(r, 4));
            break;
        case Layout::Chap:
            putBe16(b + 6, requestU16(r, 4));
            b[14] = static_cast<uint8_t>(requestU16(r, 6));
            break;
        case Layout::NodeKind: b[8] = static_cast<uint8_t>(requestU16(r, 2)); break;
        case Layout::Enclosure:
            putBe16(b + 6, r[0]);
            b[14] = r[1];
            break;
        case Layout::FibreChannel:
            putBe16(b + 6, r[0]);
            b[8] = r[1];
            break;
    }
}

uint32_t runQueryCommand(Cmd command, const CallArgs& a) {
    const QueryCommand& c = queryCommand(command);
    if (c.minimum && a.length < c.minimum) return I2_RC_INVALID_SIZE;
    ClientLease client;
    if (!client) return I2_RC_NOT_INITIALIZED;
    if ((needsRequest(c.form) && !a.request) || (needsBuffer(c.form) && !a.buffer)) return I2_RC_INVALID_PARAMETER;

    // The controller's cached records, read where they are kept while the
    // lease holds the client.
    const FeatureBits* fb = nullptr;
    const FirmwareCapabilities* fc = nullptr;
    if (uint32_t rc = readCaches(c, a, client->communicator, fb, fc)) return rc;

    uint32_t length = c.length == kCallerLength ? a.length : c.length;
    if (c.check) {
        if (uint32_t rc = c.check(fb, fc, a.request, a.buffer, &length)) return rc;
    }
    if ((c.flags & kSpareId) && a.id != kAllSpareIds &&
        (a.id < fc->fc_u16FirstSpareId || a.id > fc->fc_u16LastSpareId))
        return I2_RC_INVALID_SPARE_ID;

    FirmwareCommandBlock block{};
    const bool alternative =
        c.alternative && c.layout == Layout::Query &&
        static_cast<const ObjectQueryRequest*>(a.request)->oqr_u8Variant == kVariantAlternative;
    fcb_setOpcode(&block, alternative ? c.alternative : c.opcode);
    fillBlock(block, c.layout, a, c.flags);
    if (c.flags & kAllSpares) {
        putBe16(bytes(block) + 6, fc->fc_u16FirstSpareId);
        block.count = countByte(fc->fc_u16MaxSpare, c.flags);
        logInfoMsg(clientLogger(), "i2_getAllSpareInfo(), array id %d, pool count %d", fc->fc_u16FirstSpareId,
                   fc->fc_u16MaxSpare);
    }
    return sendQueryBlock(c, a, block, c.data, a.buffer, length);
}

uint32_t sendQueryBlock(const QueryCommand& c, const CallArgs& a, FirmwareCommandBlock& block, DataDir data,
                        void* buffer, uint32_t length) {
    length = std::min(length, kMaxTransferLength);
    fcb_setTransferLength(&block, static_cast<uint16_t>(length));
    uint32_t rc = clientSendFirmware(a.device, a.session, data == In ? 1 : 0, c.timeout, &block,
                                     length ? buffer : nullptr, length);
    logInfoMsg(clientLogger(), "i2_%s size %d", c.name, static_cast<int>(length));
    if ((c.flags & kBga) && rc) {
        logErrMsg(clientLogger(), rc, "i2_%s(), icc_sendFwIoctlRequest() failed", c.name);
        rc = formBGAErrorCode(rc);
    }
    return rc;
}

}  // namespace tidecore
