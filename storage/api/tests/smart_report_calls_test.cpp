// The drive-health report over a request's drives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tidecore/smart_health.h"

namespace {

using Bytes = std::vector<uint8_t>;

// With its newline the rule is 80 characters, more than the 39 that fit in the 40-byte buffer
// further down, so that report is cut inside its first line.
const std::string kRule(79, '-');

// Owns the record bytes that `request` points into, so it has to outlive every call given
// `request`.
struct Request {
    Bytes drives;
    SmartRequest request{};
    void add(uint16_t pdId, uint8_t type, uint8_t state, const char* model) {
        const size_t at = drives.size();
        // The new record is zero-filled, so any field a test does not set reads as 0. Growing may
        // move the bytes, which is why the pointer is taken again below and why pointers from
        // `drive()` do not survive another `add`.
        drives.resize(at + SMART_DRIVE_RECORD_SIZE, 0);
        std::memcpy(&drives[at + SMART_DRIVE_PDID], &pdId, 2);
        drives[at + SMART_DRIVE_TYPE] = type, drives[at + SMART_DRIVE_STATE] = state;
        std::strcpy(reinterpret_cast<char*>(&drives[at + SMART_MODEL_NUMBER]), model);
        request.sr_u32Count = static_cast<uint32_t>(drives.size() / SMART_DRIVE_RECORD_SIZE);
        request.sr_pDrives = drives.data();
    }
    uint8_t* drive(size_t i) { return &drives[i * SMART_DRIVE_RECORD_SIZE]; }
};

TEST(SmartReportCalls, EachDriveHasItsHeaderAndItsKindsReport) {
    Request r;
    r.add(1, SMART_DRIVE_TYPE_ATA, 0, "WX1");
    r.add(2, SMART_DRIVE_TYPE_SCSI, 1, "SIM SAS 1TB");
    r.add(3, SMART_DRIVE_TYPE_ATA, 2, "WX2");
    std::memcpy(r.drive(1) + SMART_SCSI_HEALTH_TEXT, "OK", 3);
    std::memcpy(r.drive(2) + SMART_ATA_HEALTH_TEXT, "OK", 3);
    std::string text(65536, '\0');
    ASSERT_EQ(diskutil_decod_smartLog(text.data(), text.size(), &r.request), 0u);

    char scsi[4096] = "", ata[8192] = "";
    scsiPrintSmartData(scsi, sizeof scsi, r.drive(1));
    scsiPrintStartStopLog(scsi, sizeof scsi, r.drive(1));
    scsiPrintErrorLog(scsi, sizeof scsi, r.drive(1));
    scsiPrintSelfTestLog(scsi, sizeof scsi, r.drive(1));
    ataPrintSmartReport(ata, sizeof ata, r.drive(2));
    // Drive 1 is disabled (state 0) and gets its header alone, while states 1 and 2 are followed
    // by the kind's report and an empty line. `c_str()` ends the comparison at the first NUL, not
    // at 65536 bytes.
    EXPECT_EQ(text.c_str(), kRule + "\nPdId: 1\nModel Number: WX1\nDrive Type: SATA\nSMART Status: Disable\n" +
                                kRule + "\nPdId: 2\nModel Number: SIM SAS 1TB\nDrive Type: SAS\nSMART Status: Enable\n" +
                                scsi + "\n" + kRule +
                                "\nPdId: 3\nModel Number: WX2\nDrive Type: SATA\nSMART Status: Inprogress...\n" + ata +
                                "\n");
}

TEST(SmartReportCalls, UnknownKindsMissingArraysAndSmallBuffers) {
    Request r;
    r.add(1, SMART_DRIVE_TYPE_ATA, 1, "WX1");
    r.add(2, 2, 1, "OTHER");
    r.add(3, SMART_DRIVE_TYPE_ATA, 1, "WX3");
    std::string text(65536, '\0');
    // Kind 2 stops the walk: drive 1 is already written, drive 2 gets no header and drive 3 is not
    // reached, though its kind is known.
    EXPECT_EQ(diskutil_decod_smartLog(text.data(), text.size(), &r.request), 0x402u);
    EXPECT_NE(std::strstr(text.c_str(), "PdId: 1\n"), nullptr);
    EXPECT_EQ(std::strstr(text.c_str(), "PdId: 2\n"), nullptr);
    EXPECT_EQ(std::strstr(text.c_str(), "PdId: 3\n"), nullptr);
    text[0] = '\0';
    EXPECT_EQ(diskutil_decod_smartATALog(text.data(), text.size(), &r.request), 0x402u);

    char small[40] = "kept";
    SmartRequest none{};
    // Count and pointer are both zero here, yet the missing array is reported. With a pointer set,
    // a count of 0 succeeds and leaves the buffer alone.
    EXPECT_EQ(diskutil_decod_smartLog(small, sizeof small, &none), 0x101u);
    none.sr_pDrives = r.drives.data();
    EXPECT_EQ(diskutil_decod_smartLog(small, sizeof small, &none), 0u) << "no drives";
    EXPECT_STREQ(small, "kept");
    small[0] = '\0';
    // Running out of room is not an error of its own: the code is still the one for drive 2, and
    // the text is cut to 39 characters and a terminator.
    EXPECT_EQ(diskutil_decod_smartLog(small, sizeof small, &r.request), 0x402u);
    EXPECT_EQ(std::string(small), (kRule + "\n").substr(0, sizeof small - 1));
}

}  // namespace
