// The drive-health commands to one physical drive of a subsystem: ATA SMART
// commands for SATA drives, SCSI log, mode, diagnostic, sense and inquiry
// commands for SAS drives, each carried by one drive pass-through
// (i2_sendPassThruCommand) with the drive's SmartDriveRecord as its data
// area. Replies land in the record, where the decoders read them.
//
// Every command takes (device, session, record) and returns 0, 0x101 for a
// missing record, or the pass-through's code (its sense data then kept in
// the record) unless said otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tidecore::api {

// The frame every drive command travels in.
inline constexpr uint8_t kDriveCommandAta = 1, kDriveCommandScsi = 2;
inline constexpr uint8_t kDataNone = 0, kDataFromDrive = 1, kDataToDrive = 2;
inline constexpr uint32_t kMissingRecord = 0x101;

struct DriveCommand {
    uint8_t kind = kDriveCommandScsi;
    uint8_t direction = kDataNone;
    const uint8_t* cdb = nullptr;
    uint8_t cdbLength = 0;
    uint32_t dataLength = 0;   // cut to the 960 bytes the data area holds
    uint8_t* data = nullptr;   // 64 + dataLength bytes; null: the record's data area
    bool keepData = false;     // the data area holds what is to be sent
};
// Sends COMMAND to drive PdId - 1 of RECORD; on failure the sense length and
// sense bytes go to the record.
uint32_t sendDriveCommand(uint64_t device, uint32_t session, uint8_t* record, const DriveCommand& command);

// The health text field TEXT (16 bytes) as printf would form it, cut to 15
// characters.
void setHealthText(uint8_t* text, const char* format, ...) __attribute__((format(printf, 2, 3)));

using DriveStep = uint32_t (*)(uint64_t, uint32_t, uint8_t*);

// ATA SMART (SATA drives).
uint32_t ataEnableSmart(uint64_t device, uint32_t session, uint8_t* record);
uint32_t ataDisableSmart(uint64_t device, uint32_t session, uint8_t* record);
uint32_t ataSmartStatus(uint64_t device, uint32_t session, uint8_t* record);
uint32_t ataSmartStatus2(uint64_t device, uint32_t session, uint8_t* record);  // and the health text
uint32_t ataReadSelftestLog(uint64_t device, uint32_t session, uint8_t* record);
uint32_t ataReadErrorLog(uint64_t device, uint32_t session, uint8_t* record);
uint32_t ataReadSCTStatus(uint64_t device, uint32_t session, uint8_t* record);  // always 0; SCT valid flag
uint32_t ataReadSmartValues(uint64_t device, uint32_t session, uint8_t* record);
uint32_t ataReadSmartThresholds(uint64_t device, uint32_t session, uint8_t* record);
uint32_t ataSmartShortSelftest(uint64_t device, uint32_t session, uint8_t* record);
uint32_t ataSmartLongSelftest(uint64_t device, uint32_t session, uint8_t* record);
uint32_t ataSmartAbortSelftest(uint64_t device, uint32_t session, uint8_t* record);
uint32_t ataIdentifyDevice(uint64_t device, uint32_t session, uint8_t* record);
uint32_t ataDeviceDiagnostic(uint64_t device, uint32_t session, uint8_t* record);

// SCSI log pages and commands (SAS drives). A LOG SENSE of another page
// than asked, or of an empty page, gives 5.
uint32_t _scsiLogSense(uint64_t device, uint32_t session, uint8_t* record, uint8_t page, uint32_t maximum,
                      uint32_t* received = nullptr);
uint32_t scsiGetSupportLogPages(uint64_t device, uint32_t session, uint8_t* record);
uint32_t scsiGetTemp(uint64_t device, uint32_t session, uint8_t* record);
uint32_t scsiCheckStartStop(uint64_t device, uint32_t session, uint8_t* record);
uint32_t scsiGetSelfTestLog(uint64_t device, uint32_t session, uint8_t* record);
uint32_t scsiSelfTestInProgress(uint64_t device, uint32_t session, uint8_t* record);
uint32_t scsiGetReadErrorLog(uint64_t device, uint32_t session, uint8_t* record);
uint32_t scsiGetWriteErrorLog(uint64_t device, uint32_t session, uint8_t* record);
uint32_t scsiGetVerifyErrorLog(uint64_t device, uint32_t session, uint8_t* record);
uint32_t scsiGetNonMediumErrorLog(uint64_t device, uint32_t session, uint8_t* record);
uint32_t scsiCheckIE(uint64_t device, uint32_t session, uint8_t* record);  // always 0; the health text
uint32_t scsiSmartShortSelfTest(uint64_t device, uint32_t session, uint8_t* record);
uint32_t scsiSmartExtendSelfTest(uint64_t device, uint32_t session, uint8_t* record);
uint32_t scsiSmartAbortSelfTest(uint64_t device, uint32_t session, uint8_t* record);
uint32_t scsiGetDriveInfo(uint64_t device, uint32_t session, uint8_t* record);

// The informational exceptions control mode page (0x1C).
#pragma pack(push, 1)
struct SmartIecPage {
    uint8_t requestedCurrent;
    uint8_t gotCurrent;
    uint8_t requestedChangeable;
    uint8_t gotChangeable;
    uint8_t modeSenseLength;  // 0 unknown, 6 or 10
    uint8_t current[64];
    uint8_t changeable[64];
};
#pragma pack(pop)
static_assert(sizeof(SmartIecPage) == 133);

// The mode sense length remembered between calls (0, 6 or 10).
extern uint8_t g_modese_len;

// Reads the page's current and changeable values with MODE SENSE(6) (LENGTH
// below 7) or MODE SENSE(10). 2 for a failed pass-through (a MODE SENSE(6)
// failure also turns the page's length to 10), 5 for a reply that does not
// hold the page.
uint32_t _scsiFetchIECmpage(uint64_t device, uint32_t session, uint8_t* record, SmartIecPage& page, uint8_t length);
// The page's offset in a mode sense REPLY of LENGTH 6 or 10 and the reply's
// length; -1 when the page does not lie inside it.
int _scsiModePageOffset(const uint8_t* reply, uint8_t length, int* responseLength = nullptr);
// Switches the exceptions on or off with MODE SELECT when the page is not
// as asked already. 0 when nothing had to be sent, -22 (as unsigned) for a
// page record without usable current values, else the MODE SELECT's code.
uint32_t _scsiSetExceptionControlAndWarning(uint64_t device, uint32_t session, uint8_t* record, bool enable,
                                           const SmartIecPage* page);
inline constexpr uint32_t kNoUsablePage = static_cast<uint32_t>(-22);
// Enable and disable: 0, or 1 for any failure.
uint32_t scsiEnableSmart(uint64_t device, uint32_t session, uint8_t* record);
uint32_t scsiDisableSmart(uint64_t device, uint32_t session, uint8_t* record);
// SMART state 1 when the exceptions are on (DEXCPT clear), else 0.
uint32_t scsiCheckSmart(uint64_t device, uint32_t session, uint8_t* record);

}  // namespace tidecore::api
