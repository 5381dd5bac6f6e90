// The event logger settings file in a temporary working folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "testing/file_text.h"
#include "testing/temp_dir.h"
#include "tidecore/evtlog_setting.h"
#include "tidecore/result_codes.h"

namespace {

class EvtlogSettingTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override { std::filesystem::current_path(saved); }
    uint32_t read(const std::string& text) {
        testing_support::writeFile(dir.file(EVTLOG_SETTING_FILE), text);
        settings = EventLoggerSettings{};
        return readEvtlogSetting(&settings);
    }
    // A file with one default setting of BODY.
    uint32_t readSetting(const std::string& body) {
        return read("<eventLoggerSetting><setting WWN=\"\">" + body + "</setting></eventLoggerSetting>");
    }
    testing_support::TempDir dir{"evtlog"};
    std::filesystem::path saved;
    EventLoggerSettings settings{};
};

TEST_F(EvtlogSettingTest, MissingFileIsWrittenWithTheDefaults) {
    ASSERT_EQ(readEvtlogSetting(&settings), 0u);
    EXPECT_TRUE(std::filesystem::exists(dir.file(EVTLOG_SETTING_FILE)));
    EXPECT_STREQ(settings.version, "1.0");
    EXPECT_EQ(settings.logLocations, EVTLOG_LOG_SYSTEM_LOGGER | EVTLOG_LOG_FILE);
    EXPECT_EQ(settings.deviceCount, 0);
    const EventLoggerConfig& d = settings.defaultConfig;
    EXPECT_STREQ(d.wwn, "");
    EXPECT_STREQ(d.sourceName, "Corvane Event Logger");
    EXPECT_EQ(d.logLocations, EVTLOG_LOG_SYSTEM_LOGGER);
    EXPECT_STREQ(d.fileName, "event.log");
    EXPECT_EQ(d.maxFileSize, 10485760u);
    EXPECT_EQ(d.syncInterval, 24u);
    EXPECT_EQ(d.eventFilterLevel, 2);  // info
    EXPECT_EQ(d.pollingInterval, 17);
    EXPECT_EQ(d.syncTime, 3);
}

TEST_F(EvtlogSettingTest, SettingValuesAndTheirBounds) {
    const struct {
        const char* body;
        uint64_t maxFileSize;
        uint8_t polling, level;
        uint32_t locations;
    } cases[] = {
        {"<maxFileSize>512K</maxFileSize>", 524288, 17, 1, 1},
        {"<maxFileSize>200M</maxFileSize>", 10485760, 17, 1, 1},  // above the bound
        {"<maxFileSize>5K</maxFileSize>", 10485760, 17, 1, 1},    // too short to read
        {"<maxFileSize>2097152</maxFileSize>", 2097152, 17, 1, 1},  // as the writer puts it
        {"<pollingInterval>5</pollingInterval>", 10485760, 17, 1, 1},
        {"<pollingInterval>300</pollingInterval>", 10485760, 17, 1, 1},  // not a byte: refused
        {"<pollingInterval>60</pollingInterval><eventFilterLevel>major</eventFilterLevel>", 10485760, 60, 5, 1},
        {"<log>file</log><log>system logger</log>", 10485760, 17, 1, 3},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(readSetting(c.body), 0u) << c.body;
        EXPECT_EQ(settings.defaultConfig.maxFileSize, c.maxFileSize) << c.body;
        EXPECT_EQ(settings.defaultConfig.pollingInterval, c.polling) << c.body;
        EXPECT_EQ(settings.defaultConfig.eventFilterLevel, c.level) << c.body;
        EXPECT_EQ(settings.defaultConfig.logLocations, c.locations) << c.body;
    }
}

TEST_F(EvtlogSettingTest, DeviceEntriesNeedAWellFormedWwnAndRoom) {
    std::string text = "<eventLoggerSetting><setting WWN=\"0123456789\"/><setting WWN=\"20ab-0001-5555-AB12\">"
                       "<filename>dev.log</filename></setting>";
    for (int i = 0; i < 22; ++i) text += "<setting WWN=\"0000-0000-0000-00" + std::to_string(10 + i) + "\"/>";
    ASSERT_EQ(read(text + "</eventLoggerSetting>"), 0u);
    EXPECT_EQ(settings.deviceCount, 20);
    EXPECT_STREQ(settings.devices[0].wwn, "20ab-0001-5555-AB12");
    EXPECT_STREQ(settings.devices[0].fileName, "dev.log");
    EXPECT_STREQ(settings.devices[19].wwn, "0000-0000-0000-0028");
    EXPECT_EQ(settings.devices[19].pollingInterval, 17);
}

TEST_F(EvtlogSettingTest, FilesThatDoNotParseAreRefused) {
    EXPECT_EQ(read("<eventLoggerSetting><setting>"), I2_RC_XML_PARSER_ERROR);
    EXPECT_EQ(read("<!DOCTYPE e [<!ENTITY big \"xxxxxxxx\">]><eventLoggerSetting><version>&big;</version>"
                   "</eventLoggerSetting>"),
              I2_RC_XML_PARSER_ERROR);
}

TEST_F(EvtlogSettingTest, WritingMakesANewFileOnly) {
    EventLoggerSettings out{};
    out.logLocations = EVTLOG_LOG_FILE;
    out.defaultConfig.logLocations = EVTLOG_LOG_SYSTEM_LOGGER | EVTLOG_LOG_FILE;
    std::strcpy(out.defaultConfig.sourceName, "Logger & Co");
    std::strcpy(out.defaultConfig.fileName, "a<b>.log");
    out.defaultConfig.maxFileSize = 2097152;
    out.defaultConfig.eventFilterLevel = 6;
    out.defaultConfig.pollingInterval = 30;
    out.deviceCount = 1;
    std::strcpy(out.devices[0].wwn, "1111-2222-3333-4444");
    out.devices[0].eventFilterLevel = 9;
    ASSERT_EQ(writeEvtlogSetting(&out), 0u);
    const std::string written = testing_support::readFile(dir.file(EVTLOG_SETTING_FILE));
    EXPECT_NE(written.find("<sourceName>Logger &amp; Co</sourceName>"), std::string::npos) << written;
    EXPECT_NE(written.find("<eventFilterLevel>unknown</eventFilterLevel>"), std::string::npos) << written;
    ASSERT_EQ(readEvtlogSetting(&settings), 0u);
    EXPECT_EQ(settings.logLocations, EVTLOG_LOG_FILE);
    EXPECT_EQ(settings.defaultConfig.logLocations, EVTLOG_LOG_SYSTEM_LOGGER | EVTLOG_LOG_FILE);
    EXPECT_STREQ(settings.defaultConfig.fileName, "a<b>.log");
    EXPECT_EQ(settings.defaultConfig.maxFileSize, 2097152u);
    EXPECT_EQ(settings.defaultConfig.eventFilterLevel, 6);
    EXPECT_EQ(settings.defaultConfig.pollingInterval, 30);
    ASSERT_EQ(settings.deviceCount, 1);
    EXPECT_STREQ(settings.devices[0].wwn, "1111-2222-3333-4444");
    // An existing file is left as it is.
    out.defaultConfig.pollingInterval = 99;
    ASSERT_EQ(writeEvtlogSetting(&out), 0u);
    EXPECT_EQ(testing_support::readFile(dir.file(EVTLOG_SETTING_FILE)), written);
}

TEST_F(EvtlogSettingTest, SettingsThatWouldNotReadBackAreNotWritten) {
    for (const char* name : {"caf\xe9.log", "x\x01y.log"}) {
        SCOPED_TRACE(name);
        EventLoggerSettings out{};
        out.defaultConfig.logLocations = EVTLOG_LOG_FILE;
        std::strcpy(out.defaultConfig.fileName, name);
        EXPECT_EQ(writeEvtlogSetting(&out), I2_RC_OPERATION_FAILED);
        EXPECT_FALSE(std::filesystem::exists(dir.file(EVTLOG_SETTING_FILE)));
    }
}

}  // namespace
