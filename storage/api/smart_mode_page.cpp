// The informational exceptions control mode page (0x1C) of a SAS drive:
// read with MODE SENSE(6) or (10), changed with MODE SELECT of the same
// length to switch the drive's failure prediction reports on or off.
#include <algorithm>
#include <cstring>

#include "platform/endian_fields.h"
#include "storage/api/smart_commands.h"
#include "tidecore/smart_health.h"

namespace tidecore::api {

uint8_t g_modese_len = 0;

namespace {

constexpr uint8_t kIecPage = 0x1C;
constexpr uint32_t kModeReply = 64;
constexpr uint32_t kModeSenseFailed = 2, kPageNotInReply = 5;
constexpr uint8_t kEwasc = 0x10, kDexcpt = 0x08, kTest = 0x04;
constexpr uint8_t kPsBit = 0x80;

// MODE SENSE of the page with PAGE_CONTROL (0 current, 1 changeable);
// the reply's 64 bytes go to OUT.
uint32_t modeSense(uint64_t device, uint32_t session, uint8_t* record, uint8_t pageControl, bool ten, uint8_t* out) {
    uint8_t cdb[10] = {};
    cdb[2] = static_cast<uint8_t>(pageControl << 6 | kIecPage);
    if (ten) {
        cdb[0] = 0x5A;
        platform::writeBe(cdb, 7, kModeReply, 2);
    } else {
        cdb[0] = 0x1A;
        cdb[4] = kModeReply;
    }
    DriveCommand c;
    c.direction = kDataFromDrive;
    c.cdb = cdb;
    c.cdbLength = ten ? 10 : 6;
    c.dataLength = kModeReply;
    if (sendDriveCommand(device, session, record, c) != 0) return kModeSenseFailed;
    const uint8_t* r = record + SMART_DRIVE_REPLY;
    const size_t descriptors = ten ? platform::readBe(r, 6, 2) : r[3];
    const size_t modeData = ten ? platform::readBe(r, 0, 2) : r[0];
    const size_t pageAt = (ten ? 8 : 4) + descriptors;
    if (descriptors >= 59 || descriptors + 6 > modeData + 1 || pageAt + 2 > kModeReply) return kPageNotInReply;
    if ((r[pageAt] & 0x3F) != kIecPage) return kPageNotInReply;
    std::memcpy(out, r, kModeReply);
    return 0;
}

}  // namespace

int _scsiModePageOffset(const uint8_t* reply, uint8_t length, int* responseLength) {
    int offset, response;
    if (length == 10) {
        offset = 8 + static_cast<int>(platform::readBe(reply, 6, 2));
        response = static_cast<int>(platform::readBe(reply, 0, 2)) + 2;
    } else {
        offset = 4 + reply[3];
        response = reply[0] + 1;
    }
    if (responseLength) *responseLength = response;
    if (offset > 62 || offset + 2 > response) return -1;
    return offset;
}

uint32_t _scsiFetchIECmpage(uint64_t device, uint32_t session, uint8_t* record, SmartIecPage& page, uint8_t length) {
    page = {};
    page.requestedCurrent = 1;
    page.modeSenseLength = length;
    const bool ten = length >= 7;
    if (uint32_t rc = modeSense(device, session, record, 0, ten, page.current)) {
        // A drive without MODE SENSE(6) is asked with MODE SENSE(10) the next time.
        page.modeSenseLength = rc == kModeSenseFailed && !ten ? 10 : 0;
        return rc;
    }
    if (page.modeSenseLength == 0) page.modeSenseLength = 6;
    page.gotCurrent = page.requestedChangeable = 1;
    if (uint32_t rc = modeSense(device, session, record, 1, ten, page.changeable)) return rc;
    page.gotChangeable = 1;
    return 0;
}

uint32_t _scsiSetExceptionControlAndWarning(uint64_t device, uint32_t session, uint8_t* record, bool enable,
                                           const SmartIecPage* page) {
    if (!page || !page->gotCurrent) return kNoUsablePage;
    const bool ten = page->modeSenseLength == 10;
    int response = 0;
    const int offset = _scsiModePageOffset(page->current, page->modeSenseLength, &response);
    if (offset < 0 || offset + 3 > static_cast<int>(kModeReply)) return kNoUsablePage;  // byte 2 must be there
    uint8_t values[kModeReply];
    std::memcpy(values, page->current, sizeof values);
    values[ten ? 3 : 2] &= static_cast<uint8_t>(~0x10);
    uint8_t* p = values + offset;
    const uint8_t* current = page->current + offset;
    const uint8_t* changeable = page->gotChangeable ? page->changeable + offset : nullptr;
    const size_t compared = std::min<size_t>(12, kModeReply - offset);

    if (enable) {
        p[2] = kEwasc;
        if (compared >= 12) {
            p[3] = 6;
            platform::writeBe(p, 4, 0, 4);
            platform::writeBe(p, 8, 1, 4);
        }
        if (changeable) {
            p[2] = changeable[2] ? static_cast<uint8_t>(p[2] & changeable[2]) : current[2];
            for (size_t i = 3; i < compared; ++i)
                if (changeable[i] == 0) p[i] = current[i];
        }
        if (std::memcmp(p + 2, current + 2, compared - 2) == 0) return 0;
    } else {
        if ((current[2] & kDexcpt) && !(current[2] & kEwasc)) return 0;
        p[2] &= static_cast<uint8_t>(~kEwasc);
        if (!(current[2] & kDexcpt)) {
            if (!changeable || (changeable[2] & kDexcpt)) p[2] |= kDexcpt;
            p[2] &= static_cast<uint8_t>(~kTest);
        }
    }
    if (!record) return kMissingRecord;

    // The parameter list: header, block descriptors and the page, which must
    // end inside the reply.
    const size_t listLength = static_cast<size_t>(offset) + 2 + p[1];
    if (listLength > static_cast<size_t>(response) || listLength > kModeReply) return kNoUsablePage;
    const bool savable = (p[0] & kPsBit) != 0;
    p[0] &= static_cast<uint8_t>(~kPsBit);
    uint8_t cdb[10] = {};
    cdb[1] = static_cast<uint8_t>(0x10 | (savable ? 1 : 0));
    uint32_t transfer;
    if (ten) {
        values[0] = values[1] = 0;
        cdb[0] = 0x55;
        platform::writeBe(cdb, 7, listLength, 2);
        transfer = static_cast<uint32_t>(listLength);
    } else {
        values[0] = 0;
        cdb[0] = 0x15;
        cdb[4] = static_cast<uint8_t>(listLength);
        transfer = static_cast<uint32_t>(page->current[0]) + 1;
    }
    std::memset(record + SMART_DRIVE_DATA_AREA, 0, SMART_DRIVE_DATA_AREA_SIZE);
    std::memcpy(record + SMART_DRIVE_REPLY, values, listLength);
    DriveCommand c;
    c.direction = kDataToDrive;
    c.cdb = cdb;
    c.cdbLength = ten ? 10 : 6;
    c.dataLength = transfer;
    c.keepData = true;
    return sendDriveCommand(device, session, record, c);
}

namespace {

// Fetch, set, fetch again; the mode sense length each fetch found is kept
// for the next call. 1 when the page cannot be read or set.
uint32_t switchExceptions(uint64_t device, uint32_t session, uint8_t* record, bool enable) {
    if (!record) return kMissingRecord;
    SmartIecPage page;
    const uint32_t fetched = _scsiFetchIECmpage(device, session, record, page, g_modese_len);
    g_modese_len = page.modeSenseLength;
    if (fetched != 0) return 1;
    if (_scsiSetExceptionControlAndWarning(device, session, record, enable, &page) != 0) return 1;
    _scsiFetchIECmpage(device, session, record, page, g_modese_len);
    g_modese_len = page.modeSenseLength;
    return 0;
}

}  // namespace

uint32_t scsiEnableSmart(uint64_t device, uint32_t session, uint8_t* record) {
    return switchExceptions(device, session, record, true);
}

uint32_t scsiDisableSmart(uint64_t device, uint32_t session, uint8_t* record) {
    return switchExceptions(device, session, record, false);
}

uint32_t scsiCheckSmart(uint64_t device, uint32_t session, uint8_t* record) {
    if (!record) return kMissingRecord;
    SmartIecPage page;
    if (uint32_t rc = _scsiFetchIECmpage(device, session, record, page, 0)) return rc;
    int response = 0;
    const int offset = _scsiModePageOffset(page.current, page.modeSenseLength, &response);
    record[SMART_DRIVE_STATE] =
        offset >= 0 && offset + 3 <= static_cast<int>(kModeReply) && !(page.current[offset + 2] & kDexcpt) ? 1 : 0;
    return 0;
}

}  // namespace tidecore::api
