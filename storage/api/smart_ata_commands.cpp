// ATA SMART commands to a SATA drive, one register block each, from one
// table: SMART rows carry LBA mid 0x4F and LBA high 0xC2; a row with data
// reads one 512-byte sector into its block of the record.
#include <array>
#include <cstring>

#include "platform/endian_fields.h"
#include "storage/api/smart_commands.h"
#include "storage/api/smart_state.h"
#include "tidecore/smart_health.h"

namespace tidecore::api {
namespace {

constexpr uint8_t kSmart = 0xB0, kIdentify = 0xEC, kDiagnostic = 0x90;
constexpr uint8_t kReadLog = 0xD5;
constexpr uint32_t kSector = 512;
constexpr size_t kNoBlock = 0;  // nothing kept

// The command bytes of an ATA request: 1 features, 3 sector count, 5 LBA
// low, 7 LBA mid, 9 LBA high, 11 command, 14-15 the data length (big-endian).
using AtaRegisterBlock = std::array<uint8_t, 16>;

struct AtaRow {
    uint8_t features, count, lbaLow, command;
    uint32_t length;     // 0 or 512
    size_t destination;  // record offset of the block, or kNoBlock
};

constexpr AtaRow kEnable{0xD8, 0, 1, kSmart, 0, kNoBlock};
constexpr AtaRow kDisable{0xD9, 0, 1, kSmart, 0, kNoBlock};
constexpr AtaRow kReturnStatus{0xDA, 0, 0, kSmart, 0, kNoBlock};
constexpr AtaRow kSelfTestLog{kReadLog, 1, 0x06, kSmart, kSector, SMART_ATA_SELFTEST_LOG};
constexpr AtaRow kErrorLog{kReadLog, 1, 0x01, kSmart, kSector, SMART_ATA_ERROR_LOG};
constexpr AtaRow kSctStatus{kReadLog, 1, 0xE0, kSmart, kSector, SMART_ATA_SCT_STATUS};
constexpr AtaRow kValues{0xD0, 1, 1, kSmart, kSector, SMART_ATA_VALUES};
constexpr AtaRow kThresholds{0xD1, 1, 1, kSmart, kSector, SMART_ATA_THRESHOLDS};
constexpr AtaRow kShortTest{0xD4, 0, 1, kSmart, 0, kNoBlock};
constexpr AtaRow kLongTest{0xD4, 0, 2, kSmart, 0, kNoBlock};
constexpr AtaRow kAbortTest{0xD4, 0, 0x7F, kSmart, 0, kNoBlock};
constexpr AtaRow kIdentifyRow{0, 0, 0, kIdentify, kSector, SMART_ATA_IDENTIFY};
constexpr AtaRow kDiagnosticRow{0, 0, 0, kDiagnostic, kSector, kNoBlock};

// _sendAtaCommand: the row's register block; on success the sector read is
// copied to its block.
uint32_t _sendAtaCommand(uint64_t device, uint32_t session, uint8_t* record, const AtaRow& row) {
    logInfoMsg(peh_smart, "_sendAtaCommand()...");
    if (!record) return kMissingRecord;
    AtaRegisterBlock block{};
    block[1] = row.features, block[3] = row.count, block[5] = row.lbaLow, block[11] = row.command;
    if (row.command == kSmart) block[7] = 0x4F, block[9] = 0xC2;
    platform::writeBe(block.data(), 14, row.length, 2);
    DriveCommand c;
    c.kind = kDriveCommandAta;
    c.direction = row.length ? kDataFromDrive : kDataNone;
    c.cdb = block.data();
    c.cdbLength = static_cast<uint8_t>(block.size());
    c.dataLength = row.length;
    const uint32_t rc = sendDriveCommand(device, session, record, c);
    if (rc == 0 && row.destination != kNoBlock) std::memcpy(record + row.destination, record + SMART_DRIVE_REPLY, kSector);
    return rc;
}

}  // namespace

#define TIDECORE_ATA_COMMAND(name, row) \
    uint32_t name(uint64_t device, uint32_t session, uint8_t* record) { return _sendAtaCommand(device, session, record, row); }
TIDECORE_ATA_COMMAND(ataEnableSmart, kEnable)
TIDECORE_ATA_COMMAND(ataDisableSmart, kDisable)
TIDECORE_ATA_COMMAND(ataSmartStatus, kReturnStatus)
TIDECORE_ATA_COMMAND(ataReadSelftestLog, kSelfTestLog)
TIDECORE_ATA_COMMAND(ataReadErrorLog, kErrorLog)
TIDECORE_ATA_COMMAND(ataReadSmartThresholds, kThresholds)
TIDECORE_ATA_COMMAND(ataSmartShortSelftest, kShortTest)
TIDECORE_ATA_COMMAND(ataSmartLongSelftest, kLongTest)
TIDECORE_ATA_COMMAND(ataSmartAbortSelftest, kAbortTest)
TIDECORE_ATA_COMMAND(ataDeviceDiagnostic, kDiagnosticRow)
#undef TIDECORE_ATA_COMMAND

uint32_t ataSmartStatus2(uint64_t device, uint32_t session, uint8_t* record) {
    const uint32_t rc = _sendAtaCommand(device, session, record, kReturnStatus);
    if (!record) return rc;
    if (rc == 0)
        setHealthText(record + SMART_ATA_HEALTH_TEXT, "OK");
    else
        setHealthText(record + SMART_ATA_HEALTH_TEXT, "FAILURE [asc=%x, ascq=%x]", record[SMART_DRIVE_SENSE + 12],
                      record[SMART_DRIVE_SENSE + 13]);
    return rc;
}

uint32_t ataReadSCTStatus(uint64_t device, uint32_t session, uint8_t* record) {
    const uint32_t rc = _sendAtaCommand(device, session, record, kSctStatus);
    if (record) record[SMART_ATA_SCT_VALID] = rc == 0 ? 1 : 0;
    return 0;
}

uint32_t ataReadSmartValues(uint64_t device, uint32_t session, uint8_t* record) {
    const uint32_t rc = _sendAtaCommand(device, session, record, kValues);
    if (rc == 0 && ataDecodeSmartSelfExecStatus(record) == 1) record[SMART_DRIVE_STATE] = 2;
    return rc;
}

uint32_t ataIdentifyDevice(uint64_t device, uint32_t session, uint8_t* record) {
    const uint32_t rc = _sendAtaCommand(device, session, record, kIdentifyRow);
    if (rc == 0) {
        const auto word87 = platform::readLe(record, SMART_ATA_IDENTIFY + 87 * 2, 2);
        record[SMART_DRIVE_STATE] = (word87 & 0xC000) == 0x4000 ? 1 : 0;
    }
    return rc;
}

}  // namespace tidecore::api
