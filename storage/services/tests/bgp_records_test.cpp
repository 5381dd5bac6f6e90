// Job definitions and run logs in a record folder below a temporary
// applications folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/fixed_paths.h"
#include "platform/time/clock.h"
#include "storage/services/bgp_time.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"
#include "tidecore/bgp_records.h"
#include "tidecore/xml_base.h"

namespace {

// Follows a job run through the record tables: a job record is inserted, a run is requested for
// it, and the resulting log is loaded, changed, saved and listed again. The fixture builds the
// record folder and its two tables, each with a criterion on its id field, before any of those
// calls can work. Texts handed out by the library belong to the caller and are released with free,
// here through take and freeLog. Separate tests cover the time text that log ids are made from and
// a small print function.
std::string take(char* text) {
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

void freeLog(BgpLog& log) {
    for (char* text : {log.job_id, log.log_id, log.input_parameters, log.output_parameters, log.state_id,
                       log.return_message})
        std::free(text);
    // Resetting the struct drops the freed pointers, so the log can be loaded again or passed to
    // freeLog a second time.
    log = BgpLog{};
}

class BgpRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setFixedPath("applications", apps.path());
        std::filesystem::create_directories(folder);
        ASSERT_EQ(xmlBase_create(folder.c_str(), "XMLBase", ""), 0u);
        for (const char* table : {"BGPJob", "BGPLog"}) {
            ASSERT_EQ(xmlBase_create(folder.c_str(), table, ""), 0u);
            // Jobs are looked up by "job_id" and logs by "log_id", so the criterion differs per
            // table.
            const char* key = std::strcmp(table, "BGPJob") == 0 ? "job_id" : "log_id";
            const XmlBaseCriterion criterion{table, key, "100", "1"};
            ASSERT_EQ(xmlBase_createCriterion(folder.c_str(), &criterion), 0u);
        }
    }
    void TearDown() override { platform::setFixedPath("applications", ""); }
    // Must stay declared before folder, whose initialiser calls apps.path().
    testing_support::TempDir apps{"bgp-records"};
    std::string folder = apps.path() + "/Corvane Utility.app/Contents/Resources/XMLBase/Updater";
};

TEST_F(BgpRecordsTest, ARunIsQueuedAndLoadsBackWithItsTexts) {
    // The id is escaped inside the record but passed plain as the key: "fw&amp;1" in the XML is
    // "fw&1" in the calls.
    const std::string job = "<BGPJob><job_id>fw&amp;1</job_id><command>/bin/x</command>"
                            "<default_parameters>-a</default_parameters><parameter_type>t</parameter_type>"
                            "<timeout_seconds>45</timeout_seconds><create_time>20260101000000</create_time></BGPJob>";
    ASSERT_EQ(xmlBase_insert(folder.c_str(), "BGPJob", job.c_str(), "job_id", "fw&1"), 0u);
    const std::string input = "<a href=\"x\">&amp; caf\xc3\xa9</a>";
    char logId[BGP_LOG_ID_SIZE] = {};
    ASSERT_EQ(BGP_XML_request("fw&1", input.c_str(), logId), 0u);
    // 14 digits of date and time plus three more from the fraction of the second.
    EXPECT_EQ(std::strlen(logId), 17u);

    BgpLog log{};
    ASSERT_EQ(BGPLog_load(&log, logId), 0u);
    EXPECT_STREQ(log.job_id, "fw&1");
    EXPECT_STREQ(log.log_id, logId);
    EXPECT_EQ(log.input_parameters, input);
    EXPECT_STREQ(log.output_parameters, "");
    // Copied from the job record, as the request itself names no timeout.
    EXPECT_EQ(log.timeout_seconds, 45);
    EXPECT_EQ(std::string(log.create_time), std::string(logId, 14));
    EXPECT_STREQ(log.run_time, "0");
    EXPECT_STREQ(log.terminate_time, "0");
    EXPECT_EQ(std::strlen(log.update_time), 14u);
    EXPECT_STREQ(log.state_id, "WAIT");
    EXPECT_EQ(log.percentage, 0u);

    // The record's stored form: one field per line, values escaped.
    const std::string file = testing_support::readFile(folder + "/BGPLog.xml");
    // Text that already looks escaped is escaped again, so "&amp;" is stored as "&amp;amp;" and
    // loads back unchanged. Quotes and the two UTF-8 bytes of the accented letter stay as they
    // are.
    EXPECT_NE(file.find("<BGPLog>\n\t<job_id>fw&amp;1</job_id>\n\t<log_id>" + std::string(logId) +
                        "</log_id>\n\t<process_id>0</process_id>\n\t<input_parameters>&lt;a href=\"x\"&gt;&amp;amp; "
                        "caf\xc3\xa9&lt;/a&gt;</input_parameters>\n"),
              std::string::npos)
        << file;

    // Updated: the new state is listed, the old one no more.
    std::free(log.state_id);
    // Needs heap memory, because freeLog later releases this member with free.
    log.state_id = strdup("DONE");
    log.percentage = 100;
    ASSERT_EQ(BGPLog_save(1, &log), 0u);
    EXPECT_EQ(BGPLog_save(2, &log), BGP_RC_INVALID_MODE);
    freeLog(log);
    // Starting from 9 makes sure that the zero checked below was written by the call.
    uint32_t total = 9, returned = 9;
    char* list = nullptr;
    ASSERT_EQ(BGPLog_list("WAIT", 0, 0, &total, &returned, &list), 0u);
    EXPECT_EQ(take(list), "");
    EXPECT_EQ(total, 0u);
    ASSERT_EQ(BGPLog_list("DONE", 0, 0, &total, &returned, &list), 0u);
    const std::string done = take(list);
    EXPECT_EQ(returned, 1u);
    ASSERT_EQ(BGPLog_load_nth_XML(&log, done.c_str(), 0), 0u);
    EXPECT_EQ(log.percentage, 100u);
    EXPECT_EQ(log.input_parameters, input);
    freeLog(log);
    // The index counts from zero, so a list of one record has nothing at 1.
    EXPECT_EQ(BGPLog_load_nth_XML(&log, done.c_str(), 1), XMLBASE_RC_NO_RECORD);
    char* element = nullptr;
    ASSERT_EQ(BGPLog_get_element(done.c_str(), "state_id", 0, &element), 0u);
    EXPECT_EQ(take(element), "DONE");

    char text[BGP_JSON_TEXT_SIZE] = "untouched";
    EXPECT_EQ(BGP_JSON_query(logId, text), 0u);
    EXPECT_STREQ(text, "untouched");
}

TEST_F(BgpRecordsTest, MissingJobsAndRunsAreReported) {
    char logId[BGP_LOG_ID_SIZE] = "unchanged";
    EXPECT_EQ(BGP_XML_request("none", "", logId), XMLBASE_RC_NO_RECORD);
    EXPECT_STREQ(logId, "unchanged");
    char text[BGP_JSON_TEXT_SIZE];
    EXPECT_EQ(BGP_JSON_query("none", text), XMLBASE_RC_NO_RECORD);
    EXPECT_STREQ(text, "\"data\":BGPLog_load error ");
    // A job record that lacks a field does not load.
    ASSERT_EQ(xmlBase_insert(folder.c_str(), "BGPJob", "<BGPJob><job_id>j</job_id></BGPJob>", "job_id", "j"), 0u);
    BgpJob job{};
    EXPECT_EQ(BGPJob_load(&job, "j"), XMLBASE_RC_NO_RECORD);
    // A failed load leaves the pointer null, so there is nothing to free here.
    EXPECT_EQ(job.job_id, nullptr);
}

TEST(BgpTimeText, ModesOfTheTimeText) {
    const char* savedTz = std::getenv("TZ");
    // Copied at once, because the setenv below may invalidate the text that getenv returned. The
    // pointer then serves just to tell an unset TZ from an empty one.
    const std::string saved = savedTz ? savedTz : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // 2026-03-04 05:06:07.123456 UTC
    platform::ManualClock clock(std::chrono::system_clock::time_point(std::chrono::microseconds(1772600767123456)));
    char text[BGP_LOG_ID_SIZE];
    EXPECT_EQ(tidecore::services::bgpTimeText(clock, 0, text), 0u);
    EXPECT_STREQ(text, "20260304050607");
    EXPECT_EQ(tidecore::services::bgpTimeText(clock, 1, text), 0u);
    // The last three digits are 456, the end of the microsecond fraction 123456, and not the
    // milliseconds 123. Log ids therefore do not sort by time within one second.
    EXPECT_STREQ(text, "20260304050607456");
    EXPECT_EQ(BGP_get_current_time(2, text), BGP_RC_INVALID_MODE);
    if (savedTz)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(BgpTest123, PrintsItsNumber) {
    ::testing::internal::CaptureStdout();
    Test123(42);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "In Test dll = 42\n");
}

}  // namespace
