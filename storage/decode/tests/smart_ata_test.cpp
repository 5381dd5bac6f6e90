// SATA drive health: the report of a healthy and a failing drive against
// their expected texts, the raw value and error description rules, and the
// report cut at the caller's capacity.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tidecore/smart_ata.h"
#include "tidecore/smart_scsi.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string fixture(const char* name) {
    std::ifstream in(std::string(CORVANE_SOURCE_DIR) + "/storage/decode/tests/health_reports/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void put16(Bytes& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); }
void put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

struct Attribute {
    uint8_t id;
    uint16_t flags;
    uint8_t value, worst, threshold;
    std::vector<uint8_t> raw;
};

struct Drive {
    Bytes record = Bytes(SMART_DRIVE_RECORD_SIZE, 0);

    void attributes(const std::vector<Attribute>& list) {
        put16(record, SMART_ATA_VALUES, 16);
        for (size_t i = 0; i < list.size(); ++i) {
            uint8_t* e = &record[SMART_ATA_VALUES + 2 + 12 * i];
            e[0] = list[i].id, e[3] = list[i].value, e[4] = list[i].worst;
            std::memcpy(e + 1, &list[i].flags, 2);
            if (!list[i].raw.empty()) std::memcpy(e + 5, list[i].raw.data(), list[i].raw.size());
            record[SMART_ATA_THRESHOLDS + 2 + 12 * i] = list[i].id;
            record[SMART_ATA_THRESHOLDS + 3 + 12 * i] = list[i].threshold;
        }
    }
    // Self-test descriptor SLOT: test number, status, hours, LBA.
    void selfTest(size_t slot, uint8_t test, uint8_t status, uint16_t hours, uint32_t lba) {
        const size_t d = SMART_ATA_SELFTEST_LOG + 2 + 24 * slot;
        record[d] = test, record[d + 1] = status;
        put16(record, d + 2, hours);
        put32(record, d + 5, lba);
    }
    std::string report(size_t capacity = 16384) {
        std::string text(capacity, '\x7f');
        text[0] = '\0';
        const size_t appended = ataPrintSmartReport(text.data(), capacity, record.data());
        EXPECT_EQ(appended, std::strlen(text.c_str()));
        return text.c_str();
    }
};

Drive healthyDrive() {
    Drive d;
    std::memcpy(&d.record[SMART_ATA_HEALTH_TEXT], "OK", 3);
    d.record[SMART_ATA_SCT_VALID] = 1;
    Bytes& r = d.record;
    const size_t sct = SMART_ATA_SCT_STATUS;
    put16(r, sct, 3), put16(r, sct + 2, 2), put16(r, sct + 4, 1);
    r[sct + 200] = 35, r[sct + 201] = 30, r[sct + 202] = 40, r[sct + 203] = 20, r[sct + 204] = 45;
    r[SMART_ATA_VALUES + 367] = 0x5B, r[SMART_ATA_VALUES + 370] = 1;
    r[SMART_ATA_VALUES + 372] = 2, r[SMART_ATA_VALUES + 373] = 120;
    put16(r, SMART_ATA_IDENTIFY + 2 * 206, 0x0031);
    put16(r, SMART_ATA_SELFTEST_LOG, 1);
    r[SMART_ATA_SELFTEST_LOG + 508] = 1;
    d.selfTest(0, 1, 0x00, 1500, 0);
    r[SMART_ATA_ERROR_LOG] = 1;
    d.attributes({{1, 0x0F, 100, 100, 6, {}},
                  {5, 0x33, 100, 100, 36, {}},
                  {9, 0x32, 95, 95, 0, {0xE1, 0x10}},
                  {194, 0x22, 40, 52, 0, {0x28, 0, 0x14, 0, 0x2D, 0}}});
    return d;
}

Drive failingDrive() {
    Drive d;
    std::strcpy(reinterpret_cast<char*>(&d.record[SMART_MODEL_NUMBER]), "WX4000");
    Bytes& r = d.record;
    std::memcpy(&r[SMART_ATA_HEALTH_TEXT], "FAILURE [asc=5d", 16);  // the status text as its field holds it
    r[SMART_ATA_VALUES + 363] = 0x73, r[SMART_ATA_VALUES + 370] = 1;
    put16(r, SMART_ATA_SELFTEST_LOG, 1);
    r[SMART_ATA_SELFTEST_LOG + 508] = 3;  // newest is descriptor 2
    d.selfTest(0, 1, 0x00, 1000, 0);
    d.selfTest(1, 1, 0x40, 1990, 0xFFFFFFFF);
    d.selfTest(2, 2, 0x70, 2001, 0x00ABCDEF);
    const size_t log = SMART_ATA_ERROR_LOG;
    r[log] = 1, r[log + 1] = 2;
    put16(r, log + 452, 7);
    const size_t entry = log + 2 + 90 * 1;
    const uint8_t readDma[12] = {0x08, 0, 8, 0x56, 0x34, 0x12, 0xE0, 0xC8};
    const uint8_t setFeatures[12] = {0, 0x02, 0, 0, 0, 0, 0xA0, 0xEF};
    std::memcpy(&r[entry + 12 * 4], readDma, 8);
    put32(r, entry + 12 * 4 + 8, 90061001);
    std::memcpy(&r[entry + 12 * 3], setFeatures, 8);
    put32(r, entry + 12 * 3 + 8, 2500);
    const uint8_t error[8] = {0, 0x40, 8, 0x56, 0x34, 0x12, 0xE0, 0x51};
    std::memcpy(&r[entry + 60], error, 8);
    r[entry + 87] = 3;
    put16(r, entry + 88, 2000);
    d.attributes({{5, 0x33, 30, 30, 36, {0xA4, 0x06}}, {197, 0x12, 100, 20, 30, {12}}});
    return d;
}

TEST(SmartAtaReport, HealthyAndFailingDrivesMatchTheirExpectedTexts) {
    EXPECT_EQ(healthyDrive().report(), fixture("ata_healthy.txt"));
    EXPECT_EQ(failingDrive().report(), fixture("ata_failing.txt"));
}

TEST(SmartAtaReport, ReportIsCutAtTheCapacityAndStaysTerminated) {
    const std::string whole = fixture("ata_failing.txt");
    for (size_t capacity : {size_t{1}, size_t{2}, size_t{100}, size_t{1500}, whole.size(), whole.size() + 1}) {
        Drive d = failingDrive();
        EXPECT_EQ(d.report(capacity), whole.substr(0, capacity - 1)) << capacity;
    }
}

TEST(SmartAtaReport, SelfTestLogWalksNewestFirstAndErrorLogWarnsOnABadPointer) {
    Drive d = failingDrive();
    put16(d.record, SMART_ATA_ERROR_LOG + 452, 8);  // 8 - 2 is no multiple of 5
    char text[8192] = "";
    ataPrintSmartErrorlog(text, sizeof text, d.record.data());
    EXPECT_NE(std::strstr(text, "Warning: ATA error count 8 inconsistent with error log pointer 2\n\n"), nullptr);
    EXPECT_NE(std::strstr(text, "Error 8 occurred"), nullptr);

    d.record[SMART_ATA_ERROR_LOG + 1] = 9;
    text[0] = '\0';
    ataPrintSmartErrorlog(text, sizeof text, d.record.data());
    EXPECT_STREQ(text, "SMART Error Log Version: 1\nInvalid Error Log index = 0x09 (T13/1321D rev 1c Section "
                       "8.41.6.8.2.2 gives valid range from 1 to 5)\n\n");

    d.record[SMART_ATA_SELFTEST_LOG + 508] = 0;
    text[0] = '\0';
    ataPrintSmartSelfTestlog(text, sizeof text, d.record.data());
    EXPECT_STREQ(text, "\nSMART Self-test log structure revision number: 1\n"
                       "No self-tests have been logged.  [To run self-tests, use: smartctl -t]\n\n");
}

TEST(SmartAtaText, RawValuesByAttributeAndModel) {
    struct Case {
        uint8_t id;
        std::vector<uint8_t> raw;
        const char* model;
        const char* text;
    } cases[] = {
        {194, {0x28, 0, 0x14, 0, 0x2D, 0}, "", "40 (Lifetime Min/Max 20/45)"},
        {194, {0x50, 0, 0x14, 0, 0x2D, 0}, "", "80 (0 45 0 20)"},
        {190, {0x22, 0, 0, 0, 0, 0}, "", "34"},
        {3, {0x10, 0x27, 0x05, 0}, "", "10000 (Average 5)"},
        {9, {1, 0, 0, 0, 2, 0}, "ST2000", "1"},
        {9, {1, 0, 0, 0, 2, 0}, "WD2000", "8589934593"},
        {241, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "", "281474976710655"},
    };
    for (const Case& c : cases) {
        uint8_t entry[12] = {c.id};
        std::memcpy(entry + 5, c.raw.data(), c.raw.size());
        char text[64];
        ataPrintSmartAttribRawValue(text, sizeof text, entry, c.model);
        EXPECT_STREQ(text, c.text) << int(c.id);
    }
    EXPECT_STREQ(ataPrintSmartAttribName(233), "Media_Wearout_Indicator");
    EXPECT_STREQ(ataPrintSmartAttribName(14), "Unknown_Attribute");
}

TEST(SmartAtaText, CompactListAndPowerOnTimes) {
    Drive d = healthyDrive();
    char text[512] = "";
    ataGetSmartAttribWithThres(text, sizeof text, d.record.data());
    EXPECT_STREQ(text, "pds_1,100, 100, 6, 0;pds_5,100, 100, 36, 0;pds_9,95, 95, 0, 4321;"
                       "pds_194,40, 52, 0, 40 (Lifetime Min/Max 20/45);");
    struct {
        uint32_t ms;
        const char* text;
    } times[] = {{0, "00:00:00.000"}, {86399999, "23:59:59.999"}, {86400000, " 1d+00:00:00.000"},
                 {4294967295u, "49d+17:02:47.295"}};
    for (const auto& t : times) {
        char out[32];
        MsecToText(t.ms, out);
        EXPECT_STREQ(out, t.text);
    }
}

TEST(SmartAtaChecks, IdentifyValidityPatternsDecideSupport) {
    Drive d;
    put16(d.record, SMART_ATA_IDENTIFY + 2 * 85, 0x0001);
    EXPECT_EQ(ataIsSmartEnabled(d.record.data()), 0) << "word 87 without 01 in bits 15-14";
    put16(d.record, SMART_ATA_IDENTIFY + 2 * 87, 0x4000);
    EXPECT_EQ(ataIsSmartEnabled(d.record.data()), 1);
    put16(d.record, SMART_ATA_IDENTIFY + 2 * 87, 0xC000);
    EXPECT_EQ(ataIsSmartEnabled(d.record.data()), 0);
    EXPECT_EQ(ataIsSmartEnabled(nullptr), -1);

    d.record[SMART_ATA_VALUES + 363] = 0xF4;
    EXPECT_EQ(ataDecodeSmartSelfExecStatus(d.record.data()), 1);
    EXPECT_EQ(d.record[SMART_ATA_SELFTEST_REMAINING], 4);
    char text[512] = "";
    ataPrintSmartSelfExecStatus(text, sizeof text, d.record.data());
    EXPECT_STREQ(text, "Self-test execution status:      ( 244)\tSelf-test routine in progress...\n\t\t\t\t\t"
                       "40% of test remaining.\n");
}

}  // namespace
