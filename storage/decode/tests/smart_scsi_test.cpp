// SAS drive health: log pages decoded into the drive record and the SCSI
// report, including pages that are cut short or whose lengths lie.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tidecore/smart_scsi.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A log page of CODE holding PARAMETERS (code, value bytes).
Bytes logPage(uint8_t code, const std::vector<std::pair<uint16_t, Bytes>>& parameters) {
    Bytes page{code, 0, 0, 0};
    for (const auto& [parameter, value] : parameters) {
        page.insert(page.end(), {uint8_t(parameter >> 8), uint8_t(parameter), 0, uint8_t(value.size())});
        page.insert(page.end(), value.begin(), value.end());
    }
    const size_t length = page.size() - 4;
    page[2] = uint8_t(length >> 8), page[3] = uint8_t(length);
    return page;
}

Bytes be(uint64_t value, size_t width) {
    Bytes b(width);
    for (size_t i = 0; i < width; ++i) b[width - 1 - i] = uint8_t(value >> (8 * i));
    return b;
}

// A self-test page of 20 parameters; ENTRIES give result byte, segment, hours and sense key/ASC/ASCQ.
struct SelfTest {
    uint8_t result, segment;
    uint16_t hours;
    uint8_t key, asc, ascq;
};
Bytes selfTestPage(const std::vector<SelfTest>& entries) {
    std::vector<std::pair<uint16_t, Bytes>> parameters;
    for (uint16_t i = 0; i < 20; ++i) {
        Bytes value(16, 0);
        if (i < entries.size()) {
            const SelfTest& e = entries[i];
            value[0] = e.result, value[1] = e.segment, value[2] = uint8_t(e.hours >> 8), value[3] = uint8_t(e.hours);
            value[12] = e.key, value[13] = e.asc, value[14] = e.ascq;
        }
        parameters.push_back({uint16_t(i + 1), value});
    }
    return logPage(0x10, parameters);
}

std::string report(const uint8_t* record, size_t capacity = 8192) {
    std::string text(capacity, '\x7f');
    text[0] = '\0';
    size_t total = scsiPrintSmartData(text.data(), capacity, record);
    total += scsiPrintStartStopLog(text.data(), capacity, record);
    total += scsiPrintErrorLog(text.data(), capacity, record);
    total += scsiPrintSelfTestLog(text.data(), capacity, record);
    EXPECT_EQ(total, std::strlen(text.c_str()));
    return text.c_str();
}

// The report of a failing SAS drive (threshold exceeded, a failed self-test).
constexpr const char* kFailingReport = R"(SMART Health Status: FAILURE PREDICT
Current Drive Temperature:     35 C
Drive Trip Temperature:        68 C
Manufactured in week 17 of year 2024
Recommended maximum start stop count:  50000 times
Current start stop count:      120 times

Error counter log:
  Errors Corrected by           Total   Correction     Gigabytes    Total
      ECC          rereads/    errors   algorithm      processed    uncorrected
  fast | delayed   rewrites  corrected  invocations   [10^9 bytes]  errors
R:      12        3        0        15          15        2500.000         0
W:       0        0        0         0           0        1234.567         2

SMART Self-test log
Num  Test              Status                  segment LifeTime LBA_first_err
     Description                               number  (hours)  [SK ASC ASQ]
# 1  Background short  Completed without error      -   1200    [-   -    -]
# 2  Background long   Failed in segment -->        3    800    [0x3 0x11 0x0]
# 3  Background short  Self test in progress ...    -     NOW    [-   -    -]
)";

struct FailingDrive {
    Bytes record = Bytes(SMART_DRIVE_RECORD_SIZE, 0);
    FailingDrive() {
        Bytes supported{0x00, 0, 0, 8, 0x00, 0x02, 0x03, 0x06, 0x0D, 0x0E, 0x10, 0x6F /* 0x2F with flag bits */};
        scsiDecodeSupportedLogPages(supported.data(), supported.size(), record.data());
        scsiDecodeIEStatus(0x5D, 0x00, reinterpret_cast<char*>(&record[SMART_SCSI_HEALTH_TEXT]));
        Bytes temperature = logPage(0x0D, {{0, {0, 35}}, {1, {0, 68}}});
        scsiDecodeTemperature(temperature.data(), temperature.size(), record.data());
        Bytes startStop = logPage(0x0E, {{1, {'2', '0', '2', '4', '1', '7'}}, {3, be(50000, 4)}, {4, be(120, 4)}});
        scsiDecodeStartStopLog(startStop.data(), startStop.size(), record.data());
        Bytes read = logPage(0x03, {{0, be(12, 4)}, {1, be(3, 2)}, {3, be(15, 4)}, {4, be(15, 4)},
                                    {5, be(2500000000000ull, 8)}, {6, {0}}});
        scsiDecodeErrCounterPage(read.data(), read.size(), &record[SMART_SCSI_READ_ERRORS]);
        Bytes write = logPage(0x02, {{5, be(1234567000000ull, 8)}, {6, be(2, 1)}});
        scsiDecodeErrCounterPage(write.data(), write.size(), &record[SMART_SCSI_WRITE_ERRORS]);
        Bytes selfTest = selfTestPage({{0x20, 0, 1200, 0, 0, 0}, {0x47, 3, 800, 3, 0x11, 0}, {0x2F, 0, 0, 0, 0, 0}});
        scsiDecodeSelfTestLog(selfTest.data(), selfTest.size(), record.data());
    }
};

TEST(SmartScsiReport, FailingDriveMatchesTheFixture) {
    FailingDrive drive;
    EXPECT_EQ(report(drive.record.data()), kFailingReport);
}

TEST(SmartScsiReport, DriveListingNoPagesShowsNotAvailableEverywhere) {
    Bytes record(SMART_DRIVE_RECORD_SIZE, 0);
    record[SMART_SCSI_TEMPERATURE] = 50;  // an old value that must not show
    std::memcpy(&record[SMART_SCSI_HEALTH_TEXT], "OK", 3);
    Bytes selfTest = selfTestPage({{0x20, 0, 10, 0, 0, 0}});
    selfTest[3] = 0x8F;  // a page length other than 400
    scsiDecodeSelfTestLog(selfTest.data(), selfTest.size(), record.data());
    EXPECT_EQ(report(record.data()),
              "SMART Health Status: OK\n"
              "Current Drive Temperature:     N/A\n"
              "Drive Trip Temperature:        N/A\n"
              "Manufactured in week N/A of year N/A\n"
              "Recommended maximum start stop count:  N/A\n"
              "Current start stop count:      N/A\n"
              "\nError counter log: N/A\n"
              "\nSMART Self-test log: N/A\n");
}

TEST(SmartScsiReport, ReportIsCutAtTheCapacityAndStaysTerminated) {
    FailingDrive drive;
    for (size_t capacity : {size_t{1}, size_t{10}, size_t{300}, size_t{900}}) {
        const std::string text = report(drive.record.data(), capacity);
        EXPECT_EQ(text, std::string(kFailingReport).substr(0, capacity - 1)) << capacity;
    }
}

TEST(SmartScsiHealth, TextsAreCutToTheirSixteenByteField) {
    struct Case {
        uint8_t asc, ascq;
        const char* text;
    } cases[] = {
        {0x00, 0x00, "OK"},
        {0x0B, 0x01, "WARNING - SPECI"},
        {0x0B, 0x07, "WARNING: ascq=0"},
        {0x5D, 0xFF, "FAILURE PREDICT"},
        {0x5D, 0x05, "FAILURE PREDICT"},
        {0x5D, 0x12, "HARDWARE IMPEND"},
        {0x5D, 0x6C, "FIRMWARE IMPEND"},
    };
    for (const Case& c : cases) {
        char field[SMART_HEALTH_TEXT_SIZE + 4];
        std::memset(field, '#', sizeof field);
        EXPECT_EQ(scsiDecodeIEStatus(c.asc, c.ascq, field), int(std::strlen(c.text)));
        EXPECT_STREQ(field, c.text);
        EXPECT_EQ(field[SMART_HEALTH_TEXT_SIZE], '#') << "overran the field";
    }
}

TEST(SmartScsiPages, TruncatedAndLyingPagesStayInsideWhatArrived) {
    // Each page is cut to RECEIVED bytes in a buffer of exactly that size, so
    // a read past it is caught by the address sanitizer.
    struct Case {
        const char* name;
        Bytes page;
        size_t received;
    } cases[] = {
        {"supported pages claiming 0xFFFF", {0x00, 0, 0xFF, 0xFF, 0x0D, 0x10}, 6},
        {"error counters cut inside a parameter", logPage(0x03, {{0, be(7, 8)}, {1, be(9, 8)}}), 18},
        {"error parameter longer than the page", {0x03, 0, 0, 6, 0, 0, 0, 0xF0, 1, 2}, 10},
        {"start-stop cut in its header", logPage(0x0E, {{4, be(5, 4)}}), 6},
        {"non-medium page lying about its length", {0x06, 0, 0x40, 0x00, 0x80, 0x09, 0, 8, 1}, 9},
        {"temperature with only its header", {0x0D, 0, 0, 12}, 4},
        {"self-test page of 400 cut at 200", selfTestPage({{0x20, 0, 5, 0, 0, 0}}), 200},
        {"header only", {0x10, 0}, 2},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes cut(c.page.begin(), c.page.begin() + std::min(c.received, c.page.size()));
        Bytes record(SMART_DRIVE_RECORD_SIZE, 0);
        scsiDecodeSupportedLogPages(cut.data(), cut.size(), record.data());
        scsiDecodeTemperature(cut.data(), cut.size(), record.data());
        scsiDecodeStartStopLog(cut.data(), cut.size(), record.data());
        scsiDecodeSelfTestLog(cut.data(), cut.size(), record.data());
        scsiDecodeSelfTestInProgress(cut.data(), cut.size(), record.data());
        scsiDecodeErrCounterPage(cut.data(), cut.size(), &record[SMART_SCSI_READ_ERRORS]);
        scsiDecodeNonMediumErrPage(cut.data(), cut.size(), &record[SMART_SCSI_NON_MEDIUM_ERRORS]);
        EXPECT_EQ(record[SMART_SCSI_SELFTEST_COUNT], 0);
        EXPECT_EQ(record[SMART_SCSI_TEMPERATURE], 0);
        report(record.data());
    }
    // What lies whole before the cut is still decoded: the first counter of
    // the cut error page, and the listed page before the lying length's end.
    Bytes errors = logPage(0x03, {{0, be(7, 8)}, {1, be(9, 8)}});
    Bytes record(SMART_DRIVE_RECORD_SIZE, 0);
    scsiDecodeErrCounterPage(errors.data(), 18, &record[SMART_SCSI_READ_ERRORS]);
    EXPECT_EQ(record[SMART_SCSI_READ_ERRORS], 1);
    EXPECT_EQ(record[SMART_SCSI_READ_ERRORS + 1], 0);
    EXPECT_EQ(record[SMART_SCSI_READ_ERRORS + 8], 7);
}

TEST(SmartScsiPages, ErrorCounterOfTenBytesTakesItsLastEight) {
    Bytes page = logPage(0x05, {{2, {0xAA, 0xBB, 0, 0, 0, 0, 0, 0, 0x01, 0x02}}, {9, be(4, 2)}});
    uint8_t counters[72];
    scsiDecodeErrCounterPage(page.data(), page.size(), counters);
    uint64_t rereads, other;
    std::memcpy(&rereads, counters + 8 + 8 * 2, 8);
    std::memcpy(&other, counters + 8 + 8 * 7, 8);
    EXPECT_EQ(rereads, 0x0102u);
    EXPECT_EQ(other, 4u);
    EXPECT_EQ(counters[2], 1);
    EXPECT_EQ(counters[7], 1);
}

TEST(SmartScsiPages, StartStopWithoutTheTenByteDateShowsWeekAndYearZero) {
    Bytes record(SMART_DRIVE_RECORD_SIZE, 0);
    record[SMART_SCSI_PAGE_FLAGS + scsiLogPageFlagIndex(0x0E)] = 1;
    Bytes page = logPage(0x0E, {{1, {'2', '0', '2', '4'}}, {3, be(0xFFFFFFFF, 4)}, {4, be(7, 4)}});
    scsiDecodeStartStopLog(page.data(), page.size(), record.data());
    char text[256] = "";
    scsiPrintStartStopLog(text, sizeof text, record.data());
    EXPECT_STREQ(text,
                 "Manufactured in week 0 of year 0\n"
                 "Recommended maximum start stop count:  0 times\n"
                 "Current start stop count:      7 times\n");
}

}  // namespace
