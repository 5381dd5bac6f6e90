// SCSI health commands to a SAS drive: LOG SENSE of the health pages (each
// decoded into the record), the informational exceptions check, SEND
// DIAGNOSTIC self-tests and INQUIRY.
#include <algorithm>
#include <cstdio>

#include "platform/endian_fields.h"
#include "storage/api/smart_commands.h"
#include "storage/api/smart_state.h"
#include "tidecore/smart_health.h"

namespace tidecore::api {
namespace {

// Builds SCSI command blocks for one drive, sends them through sendDriveCommand and turns the
// replies into fields of the drive's record. Log pages take two steps: _scsiLogSense fetches the
// page into the record's reply area, then a decoder reads it from there and writes its results
// elsewhere in the same record. The reply area is shared by these commands, so a page has to be
// decoded before the next command is sent. The self-tests move no data, and the INQUIRY reply is
// left in the record undecoded.
constexpr uint8_t kLogSense = 0x4D, kRequestSense = 0x03, kInquiry = 0x12, kSendDiagnostic = 0x1D;
constexpr uint32_t kWrongPage = 5;
constexpr uint32_t kLogPageLength = 252, kSelfTestPageLength = 404, kIePageLength = 1024;
constexpr uint8_t kSelfTestShort = 1, kSelfTestExtended = 2, kSelfTestAbort = 4;

// A length of 0 selects a command without a data phase, as the self-tests need. With DATA left
// null the callers look for the reply in the record; only the REQUEST SENSE in scsiCheckIE passes
// a buffer of its own.
uint32_t scsiCommand(uint64_t device, uint32_t session, uint8_t* record, const uint8_t* cdb, uint8_t cdbLength,
                     uint32_t dataLength, uint8_t* data = nullptr) {
    DriveCommand c;
    c.kind = kDriveCommandScsi;
    c.direction = dataLength ? kDataFromDrive : kDataNone;
    c.cdb = cdb;
    c.cdbLength = cdbLength;
    c.dataLength = dataLength;
    c.data = data;
    return sendDriveCommand(device, session, record, c);
}

const uint8_t* reply(const uint8_t* record) { return record + SMART_DRIVE_REPLY; }

// The page as the drive wrote it to standard output: its length and bytes.
void dumpPage(const uint8_t* page, uint32_t received) {
    // The page states its own length without the 4 header bytes. It may be longer than what was
    // fetched, so the smaller number bounds the dump.
    const uint32_t length = std::min<uint32_t>(4 + static_cast<uint32_t>(platform::readBe(page, 2, 2)), received);
    std::printf("Page 0x2F, data length : %u\n", length);
    for (uint32_t i = 0; i < length; ++i) std::printf("%02x %s", page[i], (i + 1) % 16 == 0 ? "\n" : "");
    // A dump of 32 bytes has already ended its second row in the loop; one of 20 bytes still needs
    // this line end.
    if (length % 16) std::printf("\n");
    std::fflush(stdout);
}

using PageDecoder = void (*)(const uint8_t*, size_t, uint8_t*);

// LOG SENSE of PAGE decoded by DECODE into the record at offset AT.
uint32_t readPage(uint64_t device, uint32_t session, uint8_t* record, uint8_t page, uint32_t maximum,
                  PageDecoder decode, size_t at = 0) {
    uint32_t received = 0;
    const uint32_t rc = _scsiLogSense(device, session, record, page, maximum, &received);
    // Decoding happens only after a successful read, so a failure leaves the decoded fields as
    // they were. The offset lets one error counter decoder fill separate blocks for read, write
    // and verify errors.
    if (rc == 0) decode(reply(record), received, record + at);
    return rc;
}

// The self-test code sits in the top three bits of byte 1: short 1 becomes 0x20, extended 2
// becomes 0x40 and abort 4 becomes 0x80.
uint32_t selfTest(uint64_t device, uint32_t session, uint8_t* record, uint8_t code) {
    const uint8_t cdb[6] = {kSendDiagnostic, static_cast<uint8_t>(code << 5), 0, 0, 0, 0};
    return scsiCommand(device, session, record, cdb, sizeof cdb, 0);
}

}  // namespace

// Asks twice: first for the 4-byte header to learn the page's length, then for the page itself.
// RECEIVED is optional; it is zeroed first and stays 0 on any failure, so a caller never takes
// stale bytes for a page.
uint32_t _scsiLogSense(uint64_t device, uint32_t session, uint8_t* record, uint8_t page, uint32_t maximum,
                      uint32_t* received) {
    if (received) *received = 0;
    if (!record) return kMissingRecord;
    // 0x40 in byte 2 asks for current cumulative values, and the low six bits are the page: 0x2F
    // is sent as 0x6F. Bytes 7 and 8 hold the allocation length, 4 for this first request.
    uint8_t cdb[10] = {kLogSense, 0, static_cast<uint8_t>(0x40 | (page & 0x3F)), 0, 0, 0, 0, 0, 4, 0};
    if (uint32_t rc = scsiCommand(device, session, record, cdb, sizeof cdb, 4)) return rc;
    // The mask drops the two flag bits above the page code. Page 0 is exempt from the comparison.
    if (page != 0 && (reply(record)[0] & 0x3F) != page) return kWrongPage;
    const auto length = static_cast<uint32_t>(platform::readBe(reply(record), 2, 2));
    if (length == 0) return kWrongPage;
    // An odd length is rounded up to even before the header is added: 61 gives 62 + 4 = 66. The
    // caller's maximum and the size of the data area then cap it, so the reply fits the record.
    const uint32_t wanted = std::min({((length + 1) & ~1u) + 4, maximum, uint32_t{SMART_DATA_AREA_BYTES}});
    platform::writeBe(cdb, 7, wanted, 2);
    const uint32_t rc = scsiCommand(device, session, record, cdb, sizeof cdb, wanted);
    if (rc != 0) return rc;
    // This is the number of bytes asked for, header included, and it bounds what the decoders
    // read.
    if (received) *received = wanted;
    if (page == 0x2F) dumpPage(reply(record), wanted);
    return 0;
}

uint32_t scsiGetSupportLogPages(uint64_t device, uint32_t session, uint8_t* record) {
    uint32_t received = 0;
    const uint32_t rc = _scsiLogSense(device, session, record, 0x00, kLogPageLength, &received);
    if (rc != 0) return rc;
    const uint8_t* page = reply(record);
    scsiDecodeSupportedLogPages(page, received, record);
    // With a stated length of 10 the entries are bytes 4 to 13, so the end is 14, or less if fewer
    // bytes were fetched.
    const size_t end = std::min<size_t>(4 + platform::readBe(page, 2, 2), received);
    std::printf("support page:");
    for (size_t at = 4; at < end; ++at) {
        logInfoMsg(peh_smart, "support page: 0x%x", page[at]);
        std::printf(" 0x%x", page[at]);
    }
    std::printf("\n");
    std::fflush(stdout);
    return 0;
}

uint32_t scsiGetTemp(uint64_t device, uint32_t session, uint8_t* record) {
    return readPage(device, session, record, 0x0D, kLogPageLength, scsiDecodeTemperature);
}

uint32_t scsiCheckStartStop(uint64_t device, uint32_t session, uint8_t* record) {
    return readPage(device, session, record, 0x0E, kLogPageLength, scsiDecodeStartStopLog);
}

// The whole page of twenty results (404 bytes), so no entry is cut off.
uint32_t scsiGetSelfTestLog(uint64_t device, uint32_t session, uint8_t* record) {
    return readPage(device, session, record, 0x10, kSelfTestPageLength, scsiDecodeSelfTestLog);
}

uint32_t scsiSelfTestInProgress(uint64_t device, uint32_t session, uint8_t* record) {
    const uint32_t rc = readPage(device, session, record, 0x10, kSelfTestPageLength, scsiDecodeSelfTestInProgress);
    // State 2 is what the report prints as "Inprogress...". Without a running test the state is
    // left alone.
    if (rc == 0 && record[SMART_SCSI_SELFTEST_RUNNING]) record[SMART_DRIVE_STATE] = 2;
    return rc;
}

uint32_t scsiGetReadErrorLog(uint64_t device, uint32_t session, uint8_t* record) {
    return readPage(device, session, record, 0x03, kLogPageLength, scsiDecodeErrCounterPage, SMART_SCSI_READ_ERRORS);
}

uint32_t scsiGetWriteErrorLog(uint64_t device, uint32_t session, uint8_t* record) {
    return readPage(device, session, record, 0x02, kLogPageLength, scsiDecodeErrCounterPage, SMART_SCSI_WRITE_ERRORS);
}

uint32_t scsiGetVerifyErrorLog(uint64_t device, uint32_t session, uint8_t* record) {
    return readPage(device, session, record, 0x05, kLogPageLength, scsiDecodeErrCounterPage, SMART_SCSI_VERIFY_ERRORS);
}

uint32_t scsiGetNonMediumErrorLog(uint64_t device, uint32_t session, uint8_t* record) {
    return readPage(device, session, record, 0x06, kLogPageLength, scsiDecodeNonMediumErrPage,
                    SMART_SCSI_NON_MEDIUM_ERRORS);
}

// Tries the informational exceptions page first and falls back to REQUEST SENSE. It returns 0
// whatever happens, even for a null record; the outcome is in the health text, not in the return
// code.
uint32_t scsiCheckIE(uint64_t device, uint32_t session, uint8_t* record) {
    if (!record) return 0;
    char* text = reinterpret_cast<char*>(record + SMART_SCSI_HEALTH_TEXT);
    uint32_t received = 0;
    const uint32_t rc = _scsiLogSense(device, session, record, 0x2F, kIePageLength, &received);
    const uint8_t* page = reply(record);
    // Bytes 8 and 9 are the pair to decode, so ten bytes must have been fetched and the parameter
    // must hold at least two. A zero in byte 8 reports nothing and leads to the fallback.
    if (rc == 0 && received >= 10 && page[7] >= 2 && page[8] != 0) {
        scsiDecodeIEStatus(page[8], page[9], text);
        return 0;
    }
    constexpr uint32_t kSenseLength = 18;
    uint8_t buffer[64 + kSenseLength] = {};
    const uint8_t cdb[6] = {kRequestSense, 0, 0, 0, kSenseLength, 0};
    const uint8_t* sense = buffer + 64;
    // The mask ignores the top and lowest bits, so 0x70, 0x71, 0xF0 and 0xF1 all pass as
    // fixed-format sense. An additional length of 6 reaches byte 13 (8 + 6 = 14 bytes), the last
    // one used. If any test fails, the pair 0, 0 is decoded instead.
    if (scsiCommand(device, session, record, cdb, sizeof cdb, kSenseLength, buffer) == 0 &&
        (sense[0] & 0x7E) == 0x70 && sense[7] >= 6)
        scsiDecodeIEStatus(sense[12], sense[13], text);
    else
        scsiDecodeIEStatus(0, 0, text);
    return 0;
}

uint32_t scsiSmartShortSelfTest(uint64_t device, uint32_t session, uint8_t* record) {
    return selfTest(device, session, record, kSelfTestShort);
}

uint32_t scsiSmartExtendSelfTest(uint64_t device, uint32_t session, uint8_t* record) {
    return selfTest(device, session, record, kSelfTestExtended);
}

uint32_t scsiSmartAbortSelfTest(uint64_t device, uint32_t session, uint8_t* record) {
    return selfTest(device, session, record, kSelfTestAbort);
}

uint32_t scsiGetDriveInfo(uint64_t device, uint32_t session, uint8_t* record) {
    // 255 is the largest allocation length that fits in the single byte at index 4.
    const uint8_t cdb[6] = {kInquiry, 0, 0, 0, 255, 0};
    return scsiCommand(device, session, record, cdb, sizeof cdb, 255);
}

}  // namespace tidecore::api
