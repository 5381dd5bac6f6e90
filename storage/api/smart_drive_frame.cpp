// The frame of every drive-health command: one drive pass-through request
// for drive PdId - 1 whose data area lies in the drive's record.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/endian_fields.h"
#include "storage/api/smart_commands.h"
#include "storage/api/smart_state.h"
#include "tidecore/i2_passthru.h"
#include "tidecore/smart_health.h"

namespace tidecore::api {
namespace {

constexpr uint32_t kOpcodeToDrive = 0x0D80, kOpcodeFromDrive = 0x0D81, kOpcodeNoData = 0x0D82;
constexpr uint32_t kTimeoutSeconds = 70;
constexpr uint32_t kStatusPending = 0x80000000u;

}  // namespace

uint32_t sendDriveCommand(uint64_t device, uint32_t session, uint8_t* record, const DriveCommand& command) {
    if (!record) return kMissingRecord;
    uint8_t* data = command.data ? command.data : record + SMART_DRIVE_DATA_AREA;
    const uint32_t length = std::min<uint32_t>(command.dataLength, SMART_DATA_AREA_BYTES);
    if (!command.keepData) std::memset(data, 0, command.data ? PASSTHRU_COMMAND_AREA + length : SMART_DRIVE_DATA_AREA_SIZE);

    PassThruParam p{};
    p.ptc_u16PdId = static_cast<uint16_t>(platform::readLe(record, SMART_DRIVE_PDID, 2) - 1);
    p.ptc_u8Protocol = command.kind;
    p.ptc_u8Direction = command.direction;
    p.ptc_u32Opcode = command.direction == kDataFromDrive ? kOpcodeFromDrive
                      : command.direction == kDataToDrive ? kOpcodeToDrive
                                                          : kOpcodeNoData;
    p.ptc_u32Timeout = kTimeoutSeconds;
    p.ptc_u32Status = kStatusPending;
    p.ptc_u32CdbLength = command.cdbLength;
    std::memcpy(p.ptc_u8CDB, command.cdb, std::min<size_t>(command.cdbLength, sizeof p.ptc_u8CDB));
    p.ptc_u32DataLength = length;
    p.ptc_pData = data;

    if (command.kind == kDriveCommandAta) {
        logDataMsg(peh_smart, &p, 8, "_sendAtaCommand(): cmicPTD");
        logDataMsg(peh_smart, p.ptc_u8CDB, 16, "_sendAtaCommand(): paramPassThru.ptc_u8CDB");
    }
    const uint32_t rc = i2_sendPassThruCommand(device, session, &p);
    if (rc != 0) {
        const uint32_t senseLength = std::min<uint32_t>(p.ptc_u32SenseLength, SMART_DRIVE_SENSE_SIZE);
        record[SMART_DRIVE_SENSE_LENGTH] = static_cast<uint8_t>(senseLength);
        std::memset(record + SMART_DRIVE_SENSE, 0, SMART_DRIVE_SENSE_SIZE);
        std::memcpy(record + SMART_DRIVE_SENSE, p.ptc_u8Sense, senseLength);
    }
    return rc;
}

void setHealthText(uint8_t* text, const char* format, ...) {
    char formed[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(formed, sizeof formed, format, args);
    va_end(args);
    std::memset(text, 0, SMART_HEALTH_TEXT_SIZE);
    std::memcpy(text, formed, strnlen(formed, SMART_HEALTH_TEXT_SIZE - 1));
}

}  // namespace tidecore::api
