// The event text library: loading and validating definition files (checked
// against xmllint as well), the loader's errors and messages, the lookups
// and what a load leaves of libxml2's process-wide state.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/fixed_paths.h"
#include "platform/process/child_process.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"
#include "tidecore/event_strings.h"
#include "tidecore/result_codes.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::writeFile;

// The schema is taken from the source tree, so the tests check against the file that belongs to
// the bundle and not against a copy of their own.
const std::string kResources =
    std::string(CORVANE_SOURCE_DIR) + "/apps/quillon/bundle/Frameworks/Tidecore.framework/Resources";

// The parts are pasted in without any escaping, so that a test can pass entities, unknown elements
// or raw bytes through to the parser.
std::string eventXml(const std::string& cls, const std::string& code, const std::string& children) {
    return "<event class=\"" + cls + "\" code=\"" + code + "\">" + children + "</event>";
}

// The id defaults to 0x10001 for whatever event it is put in. That works because lookups go by
// class and code: smart is class 16, so its code 1 is found under 0x100001 and not under this id.
// The id stands before the description, which matters when a load stops at a bad id.
std::string children(const std::string& description, const std::string& id = "0x10001",
                     const std::string& severity = "info") {
    return "<name>n</name><severity>" + severity + "</severity><id>" + id + "</id><description>" + description +
           "</description><cause>c</cause><action>a</action><log>ram</log>";
}

// Names go between the language and the events. The first line, with its line break, is 22
// characters long, and the tests that need another prolog cut it off with substr(22), so the two
// have to change together.
std::string definitions(const std::string& events, const std::string& before = "") {
    return "<?xml version=\"1.0\"?>\n<eventDefinitions><language>English</language>" + before + "<events>" +
           events + "</events></eventDefinitions>\n";
}

// Every test gets its own folder as configuration path, with the schema and one event file in it.
// The library keeps its loaded definitions for the whole process, which is why the fixture has to
// clear them between tests.
class EventStrings : public ::testing::Test {
protected:
    void SetUp() override {
        // The schema must be in place before the first load, because the loader validates against
        // it.
        fs::copy_file(kResources + "/event.rng", dir.file("event.rng"));
        ::setenv("SW_CONF_PATH", dir.path().c_str(), 1);
    }
    void TearDown() override {
        // Drops the loaded definitions, so the next test starts with an empty library; Lookups
        // relies on that for its first checks.
        finalizeEvtStrLib();
        ::unsetenv("SW_CONF_PATH");
    }

    // Loads TEXT as the event file; the load's result.
    uint32_t load(const std::string& text) {
        // The file has to be written before both loads below, and it stays in the folder for
        // xmllintAccepts to read.
        writeFile(dir.file("event_EN.xml"), text);
        // Without this, lookups could still be answered from the text of an earlier load in the
        // same test.
        finalizeEvtStrLib();
        // The first load goes into a zeroed image of the test's own, which gives direct access to
        // the result, the error text and the event count.
        EvtCus* image = static_cast<EvtCus*>(std::calloc(1, sizeof(EvtCus)));
        const uint32_t rc = loadEvtCus(image, dir.file("event_EN.xml").c_str());
        // Text and count are copied out before the image is freed.
        errorText = image->ec_acErrorText;
        count = image->ec_u16EventCount;
        std::free(image);
        // The second load reads the same file through the configuration path into the library's
        // own image, so that the lookup functions see it. Its outcome is available from
        // getEvtStrLibStatus, not from here.
        initEvtStrLib();
        return rc;
    }
    // xmllint's verdict on the event file against the schema.
    bool xmllintAccepts() {
        platform::ChildSpec spec;
        spec.program = "/usr/bin/xmllint";
        spec.arguments = {"--noout", "--relaxng", dir.file("event.rng"), dir.file("event_EN.xml")};
        const auto r = platform::runChild(spec);
        // A missing xmllint fails here with its own message; without the check it would look like
        // a file that the schema refuses.
        EXPECT_TRUE(r.started) << r.error;
        return r.succeeded();
    }
    // The text starts out zeroed, so a lookup that writes nothing reads as an empty string. The
    // 256 bytes hold the longest description the loader accepts, 255 characters, with its
    // terminator.
    std::string desc(uint32_t id, uint32_t* rc = nullptr) {
        char text[256] = {};
        uint32_t size = sizeof text;
        const uint32_t r = getEvtStrDesc(id, text, &size, "English");
        if (rc) *rc = r;
        return text;
    }

    testing_support::TempDir dir;
    // Error text and count come from the last call of load and say nothing about the library's own
    // image.
    std::string errorText;
    unsigned count = 0;
};

TEST_F(EventStrings, ShippedFileLoadsFromTheBundleInTheBuildTree) {
    ::unsetenv("SW_CONF_PATH");
    // The main application is found by its name in the group folder's settings.
    ::setenv("CORVANE_GROUP_CONTAINERS", dir.path().c_str(), 1);
    writeFile(dir.path() + "/K4PD7XWQ2N.Quillon/Library/Application Support/Config/setting.json",
              R"({"app_name": "Quillon"})");
    // Bundles are looked up under this path, so the build directory takes the place of the
    // applications folder.
    platform::setFixedPath("applications", CORVANE_BINARY_DIR);
    initEvtStrLib();
    // Undone right after the load and before the first assertion, because an assertion that fails
    // would leave the test with the process-wide path still changed.
    platform::setFixedPath("applications", "");
    ::unsetenv("CORVANE_GROUP_CONTAINERS");

    uint8_t loaded = 0;
    const char* error = nullptr;
    ASSERT_EQ(getEvtStrLibStatus(&loaded, &error, "English"), I2_RC_NO_ERROR);
    // The status call succeeds whenever an image exists; this flag says whether its file loaded
    // without an error, and the message explains a 0.
    EXPECT_EQ(loaded, 1) << error;
    // An id holds the class above the low 16 bits and the code below: 0x040001 is class 4, code 1.
    EXPECT_EQ(desc(0x040001), "Last shutdown is abnormal");
    EXPECT_STREQ(getEvtStrSeverity(6, "English"), "Critical");
    EXPECT_STREQ(getEvtStrClass(13, "English"), "Physical Disk");
    const EvtCus* image = getEvtCusAll("English");
    ASSERT_NE(image, nullptr);
    EXPECT_STREQ(image->ec_acLanguage, "English");
    // A lower bound lets the file grow, but the next check reads entry 5, so the order of the
    // first entries matters.
    EXPECT_GE(image->ec_u16EventCount, 8);
    EXPECT_EQ(image->ec_aDefinitions[5].ed_au8LogFlags[5], 1);  // smart_threshold pops up
}

// Each text is judged twice, by the loader and by xmllint with the same schema. A change to the
// schema or to the loader's validation that moves only one of the two verdicts makes the test
// fail.
TEST_F(EventStrings, ValidationAgreesWithXmllint) {
    const struct {
        const char* name;
        std::string text;
        uint32_t rc;
    } cases[] = {
        {"a plain event", definitions(eventXml("smart", "16", children("d"))), I2_RC_NO_ERROR},
        {"cause, action and logs are optional",
         definitions(eventXml("smart", "16", "<name>n</name><severity>info</severity><id>1</id>"
                                             "<description>d</description>")),
         I2_RC_NO_ERROR},
        {"customised names", definitions("", "<severities><severity level=\"info\">Note</severity></severities>"),
         I2_RC_NO_ERROR},
        {"no description", definitions(eventXml("smart", "16", "<name>n</name><severity>info</severity><id>1</id>")),
         I2_RC_XML_SCHEMA_MISMATCH},
        {"an unknown severity", definitions(eventXml("smart", "16", children("d", "1", "severe"))),
         I2_RC_XML_SCHEMA_MISMATCH},
        {"an element the schema does not know", definitions(eventXml("smart", "16", children("d") + "<x/>")),
         I2_RC_XML_SCHEMA_MISMATCH},
        {"no code", definitions("<event class=\"smart\">" + children("d") + "</event>"), I2_RC_XML_SCHEMA_MISMATCH},
        {"another root", "<root><events/></root>", I2_RC_XML_SCHEMA_MISMATCH},
        {"not well-formed", "<eventDefinitions><events></eventDefinitions>", I2_RC_XML_PARSER_ERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the xmllint call, since it writes the file that xmllint reads.
        EXPECT_EQ(load(c.text), c.rc) << errorText;
        EXPECT_EQ(xmllintAccepts(), c.rc == I2_RC_NO_ERROR);
        // A schema mismatch must also leave a message, as the result alone doesn't say which
        // element was wrong.
        if (c.rc == I2_RC_XML_SCHEMA_MISMATCH) { EXPECT_NE(errorText, ""); }
    }
}

TEST_F(EventStrings, LoaderRefusesWhatTheSchemaLetsThrough) {
    // The two lengths on either side of the limit: 255 characters still load, 256 don't.
    const std::string d255(255, 'd'), d256(256, 'd');
    const struct {
        const char* name;
        std::string events;
        // The rows show what each rule compares. 16 and 0x10 are the same code, so the second
        // event is a duplicate although its id differs. An id of 0 is noted in the error text but
        // doesn't fail the load. 65537 would be 1 in 16 bits, so the code is checked before it is
        // narrowed.
        uint32_t rc;
        std::string message;  // expected within the error text
    } cases[] = {
        {"a duplicate definition",
         eventXml("smart", "16", children("one")) + eventXml("smart", "0x10", children("two", "0x100011")),
         I2_RC_DUPLICATED_EVENT, "Error: duplicated event class = smart code = 0x10\n"},
        {"a description of 255 characters", eventXml("smart", "1", children(d255)), I2_RC_NO_ERROR, ""},
        {"a description of 256 characters", eventXml("smart", "1", children(d256)), I2_RC_EVENT_TEXT_TOO_LONG,
         "Error: string length should be less than 255 for strign " + std::string(60, 'd') + "...\n"},
        {"an id of 0", eventXml("smart", "1", children("d", "0")), I2_RC_NO_ERROR, "Error: EventId 0 is invalid\n"},
        {"an id of abc", eventXml("smart", "1", children("d", "abc")), 260, "Error: EventId abc is invalid\n"},
        {"an id of +5", eventXml("smart", "1", children("d", "05")), 260, "EventId 05 is invalid"},
        {"code 0xFF", eventXml("smart", "0xFF", children("d")), I2_RC_EVENT_CODE_TOO_LARGE,
         "Error: event code 0xFF should be less than 255\n"},
        {"code -1", eventXml("smart", "-1", children("d")), I2_RC_EVENT_CODE_TOO_LARGE,
         "Error: event code -1 should be less than 255\n"},
        {"code 65537 (1 in 16 bits)", eventXml("smart", "65537", children("d")), I2_RC_EVENT_CODE_TOO_LARGE, ""},
        {"code past 32 bits", eventXml("smart", "0x1000000FE", children("d")), I2_RC_EVENT_CODE_TOO_LARGE, ""},
        {"code 0xfe", eventXml("smart", "0xfe", children("d")), I2_RC_NO_ERROR, ""},
        {"an empty cause", eventXml("smart", "1", "<name>n</name><severity>info</severity><id>1</id>"
                                                  "<description>d</description><cause></cause>"),
         I2_RC_EVENT_TEXT_MISSING, ""},
        {"a line break", eventXml("smart", "1", children("two&#10;lines")), I2_RC_LINE_BREAK_IN_CUSTOMIZED_TEXT,
         "Error: line break is no allowed in customized description strings.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(definitions(c.events)), c.rc);
        // An empty expected message is found in any text, so rows without one check the result
        // alone.
        EXPECT_NE(errorText.find(c.message), std::string::npos) << errorText;
    }
    EXPECT_EQ(load(definitions(eventXml("smart", "0xfe", children("top")))), I2_RC_NO_ERROR);
    // 0xFE is 254, the highest code allowed; with smart as class 16 the id is 0x1000FE.
    EXPECT_EQ(desc(0x1000FE), "top");
}

TEST_F(EventStrings, HostileFiles) {
    // The description uses the entity e three times, and each row below puts its own declaration
    // in front.
    const std::string body = "<eventDefinitions><events>" + eventXml("smart", "1", children("&e;&e;&e;")) +
                             "</events></eventDefinitions>";
    std::string deep;
    // The tags are opened but never closed, so the text can't be accepted at any depth.
    for (int i = 0; i < 5000; ++i) deep += "<x>";
    const struct {
        const char* name;
        std::string text;
        uint32_t rc;
        // A refused file stores nothing, so its event reads Not available. The DTD row loads
        // because an outside DTD is neither fetched nor needed. The Latin-1 row gives back the
        // same single byte 0xE9 that was in the file, since the image holds Latin-1.
        std::string description;  // of 0x100001 after the load
    } cases[] = {
        // A wide entity used many times expands into gigabytes when read.
        {"an internal entity", "<!DOCTYPE eventDefinitions [<!ENTITY e \"" + std::string(100, 'a') + "\">]>" + body,
         I2_RC_XML_PARSER_ERROR, "Not available"},
        {"an external entity", "<!DOCTYPE eventDefinitions [<!ENTITY e SYSTEM \"/etc/hostname\">]>" + body,
         I2_RC_XML_PARSER_ERROR, "Not available"},
        {"a parameter entity", "<!DOCTYPE eventDefinitions [<!ENTITY % p \"<!ENTITY e 'a'>\"> %p;]>" + body,
         I2_RC_XML_PARSER_ERROR, "Not available"},
        {"an external DTD on the network is not fetched",
         "<!DOCTYPE eventDefinitions SYSTEM \"http://127.0.0.1:9/event.dtd\">" +
             definitions(eventXml("smart", "1", children("d"))).substr(22),
         I2_RC_NO_ERROR, "d"},
        {"deep nesting", "<eventDefinitions>" + deep, I2_RC_XML_PARSER_ERROR, "Not available"},
        {"bytes that are not UTF-8", definitions(eventXml("smart", "1", children("\xFF\xFE"))),
         I2_RC_XML_PARSER_ERROR, "Not available"},
        {"Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
                                 definitions(eventXml("smart", "1", children("caf\xE9"))).substr(22),
         I2_RC_NO_ERROR, "caf\xE9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(c.text), c.rc) << errorText;
        EXPECT_EQ(desc(0x100001), c.description);
    }
    load("<!DOCTYPE eventDefinitions [<!ENTITY e \"a\">]>" + body);
    // A declaration is refused as such and has its own message, so a harmless one-letter entity
    // fails like a large one.
    EXPECT_NE(errorText.find("Error: entity declarations are not allowed in the event file.\n"), std::string::npos)
        << errorText;
}

TEST_F(EventStrings, CustomisedNamesAndTheirDuplicates) {
    // Levels, classes and log locations are matched by their internal names; the element text
    // replaces what the lookups return.
    const std::string severities =
        "<severities><severity level=\"major\">Big</severity><severity level=\"minor\">Small</severity>"
        "</severities><classes><class id=\"smart\">Drive Health</class></classes>"
        "<logLocations><log location=\"popup\">Window</log></logLocations>";
    ASSERT_EQ(load(definitions("", severities)), I2_RC_NO_ERROR) << errorText;
    EXPECT_STREQ(getEvtStrSeverity(5, "English"), "Big");
    EXPECT_STREQ(getEvtStrClass(16, "English"), "Drive Health");
    EXPECT_STREQ(getEvtCusAll("English")->ec_aacLogLocationNames[5], "Window");
    // Severity 0 has no name and gives an empty string, not a null pointer.
    EXPECT_STREQ(getEvtStrSeverity(0, "English"), "");
    // Two levels may not share a name, and the same holds for classes below.
    EXPECT_EQ(load(definitions("", "<severities><severity level=\"major\">Same</severity>"
                                   "<severity level=\"fatal\">Same</severity></severities>")),
              I2_RC_DUPLICATED_SEVERITY_NAME);
    EXPECT_NE(errorText.find("Error: Duplicated string of severity - Same\n"), std::string::npos);
    EXPECT_EQ(load(definitions("", "<classes><class id=\"smart\">X</class><class id=\"rebuild\">X</class></classes>")),
              I2_RC_DUPLICATED_CLASS_NAME);
    // Latin-1 in the image.
    ASSERT_EQ(load(definitions("", "<classes><class id=\"smart\">Gr\xC3\xBC\xC3\x9F" "e</class></classes>")),
              I2_RC_NO_ERROR);
    // The two-byte UTF-8 sequences C3 BC and C3 9F have become the single bytes FC and DF. The
    // literal is split before the e because a hex escape takes in every hex digit that follows it.
    EXPECT_STREQ(getEvtStrClass(16, "English"), "Gr\xFC\xDF" "e");
}

TEST_F(EventStrings, Lookups) {
    // Before any load.
    EXPECT_EQ(getEvtStrLibStatus(nullptr, nullptr, "English"), I2_RC_XML_PARSER_ERROR);
    char text[64];
    uint32_t size = sizeof text;
    EXPECT_EQ(getEvtStrDesc(0x100010, text, &size, "English"), 264u);

    // The second event has an empty description, which passes the schema but is refused by the
    // loader. The next load replaces what this one left behind.
    ASSERT_EQ(load(definitions(eventXml("smart", "0", children("ten chars!")) +
                               eventXml("smart", "16", children("", "0x100010")))),
              I2_RC_EVENT_TEXT_MISSING);  // an empty description is no text
    ASSERT_EQ(load(definitions(eventXml("smart", "0", children("ten chars!")))), I2_RC_NO_ERROR);

    uint32_t rc = 0;
    EXPECT_EQ(desc(0x100001, &rc), "Not available");
    EXPECT_EQ(rc, 256u);
    // The text needs 11 bytes with its terminator. For an event that exists, a short buffer is an
    // error that changes neither the text nor the size.
    size = 5;
    std::strcpy(text, "keep");
    EXPECT_EQ(getEvtStrDesc(0x100000, text, &size, "English"), 263u);
    EXPECT_EQ(size, 5u);
    EXPECT_STREQ(text, "keep");
    // For an unknown event the replacement text is cut to fit instead: four bytes take Not and the
    // terminator. The result is still 256, for the missing event.
    size = 4;
    EXPECT_EQ(getEvtStrAction(0x100001, text, &size, "English"), 256u);
    EXPECT_STREQ(text, "Not");  // cut to the buffer, terminated

    // Code 256: the cause refuses it, the description reads code 0.
    size = sizeof text;
    std::strcpy(text, "keep");
    EXPECT_EQ(getEvtStrCause(0x100100, text, &size, "English"), 256u);
    EXPECT_STREQ(text, "keep");
    // 0x100100 has 0x100 in its code part, and the low byte of that is 0, the code of the loaded
    // event.
    EXPECT_EQ(desc(0x100100), "ten chars!");
    // Set again before each lookup because a successful one writes back the bytes used: 2 for the
    // one-letter cause and its terminator.
    size = sizeof text;
    EXPECT_EQ(getEvtStrCause(0x100000, text, &size, "English"), I2_RC_NO_ERROR);
    EXPECT_STREQ(text, "c");
    EXPECT_EQ(size, 2u);

    // 0x28 is 40, one past the last class, 39.
    EXPECT_EQ(getEvtStrDesc(0x280000, text, &size, "English"), 256u);  // class 40
    EXPECT_EQ(getEvtStrDesc(0x100000, nullptr, &size, "English"), 256u);
    // The pointers themselves are compared: a severity out of range gets the very string that
    // severity 0 has.
    EXPECT_EQ(getEvtStrSeverity(9, "English"), getEvtStrSeverity(0, "English"));

    uint8_t loaded = 0;
    const char* error = nullptr;
    EXPECT_EQ(getEvtStrLibStatus(&loaded, &error, "English"), I2_RC_NO_ERROR);
    EXPECT_EQ(loaded, 1);
    finalizeEvtStrLib();
    EXPECT_EQ(getEvtStrLibStatus(&loaded, &error, "English"), I2_RC_XML_PARSER_ERROR);
    // After the library is finalized no image is handed out, so callers have to expect null here.
    EXPECT_EQ(getEvtCusAll("English"), nullptr);
}

// A failed load isn't rolled back. The loader stores events one by one and stops at the first bad
// one, here the second with id x, so lookups go on working with part of the file.
TEST_F(EventStrings, FailedLoadServesWhatWasStoredBeforeTheError) {
    load(definitions(eventXml("smart", "1", children("first")) + eventXml("smart", "2", children("second", "x")) +
                     eventXml("smart", "3", children("third"))));
    // Starts at 1 so that the 0 below must have been written by the call. The status call itself
    // succeeds, which makes this flag the only sign of the failure.
    uint8_t loaded = 1;
    const char* error = nullptr;
    ASSERT_EQ(getEvtStrLibStatus(&loaded, &error, "English"), I2_RC_NO_ERROR);
    EXPECT_EQ(loaded, 0);
    EXPECT_NE(std::string(error).find("EventId x is invalid"), std::string::npos);
    // Event 1 was complete before the error, event 2 stopped at its id and has no description yet,
    // and event 3 was never reached. That is why 2 gives an empty text with a success result, but
    // 3 is unknown.
    EXPECT_EQ(desc(0x100001), "first");
    uint32_t rc = 1;
    EXPECT_EQ(desc(0x100002, &rc), "");  // the failing event stays, read up to its "id"
    EXPECT_EQ(rc, I2_RC_NO_ERROR);
    EXPECT_EQ(desc(0x100003), "Not available");
}

TEST_F(EventStrings, TooManyEvents) {
    std::string events;
    // 801 events that differ in class or code, or the duplicate check would stop the load first. A
    // class has 255 codes, 0 to 254, so three full classes cover 765 events and the fourth takes
    // the other 36.
    for (int i = 0; i < 801; ++i)
        events += eventXml(i < 255 ? "smart" : i < 510 ? "rebuild" : i < 765 ? "sync" : "ups", std::to_string(i % 255),
                           children("d"));
    EXPECT_EQ(load(definitions(events)), I2_RC_TOO_MANY_EVENTS);
    // The first 800 are stored, and the 801st is the one refused.
    EXPECT_EQ(count, 800u);
}

// libxml2's handler is the process's: a load must hand it back as it was.
std::string gOwnMessages;
// Has the signature libxml2 expects of a generic error handler. One message may arrive in several
// calls, so the pieces are appended.
void ownHandler(void*, const char* format, ...) {
    va_list args;
    va_start(args, format);
    char line[512];
    // Bounded by the buffer, so a longer piece is cut instead of written past the end.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    gOwnMessages += line;
}

TEST_F(EventStrings, LoadLeavesLibxml2sErrorHandlerAsItFoundIt) {
    // Installed before the load, so the checks can tell whether the loader put the previous
    // handler back or merely reset it to the default.
    xmlSetGenericErrorFunc(nullptr, ownHandler);
    EXPECT_EQ(load("<eventDefinitions><broken></eventDefinitions>"), I2_RC_XML_PARSER_ERROR);
    EXPECT_NE(errorText, "");  // the parser's complaint went to the loader
    // Nothing may reach this handler during the load, since the loader collects the messages
    // itself.
    EXPECT_EQ(gOwnMessages, "");
    EXPECT_EQ(xmlGenericError, ownHandler);

    // A later parse elsewhere in the process still reaches its own handler,
    // and the parser still works (no global clean-up ran).
    xmlDocPtr doc = xmlReadMemory("<a><b></a>", 10, nullptr, nullptr, 0);
    // A null document shows that the parse failed, so the handler has had something to report.
    EXPECT_EQ(doc, nullptr);
    EXPECT_NE(gOwnMessages, "");
    doc = xmlReadMemory("<a/>", 4, nullptr, nullptr, 0);
    EXPECT_NE(doc, nullptr);
    xmlFreeDoc(doc);
    // A null function brings back libxml2's default handler. The setting is global and would
    // otherwise stay for the tests that follow.
    xmlSetGenericErrorFunc(nullptr, nullptr);
}

TEST(EventNames, BuiltInTables) {
    // Every named class is found by its name (the search needs the table sorted).
    int named = 0;
    for (uint16_t c = 0; c < 40; ++c) {
        const std::string name = getClassStr(c);
        // Gaps in the numbering are skipped here and counted by the check after the loop: 35 of
        // the 40 ids have names, and 24 is one of the five without.
        if (name == "unknown class") continue;
        ++named;
        // No class has the id 99, so the comparison can't pass on a value the search never wrote.
        uint16_t id = 99;
        EXPECT_EQ(getClassId(name.c_str(), &id), I2_RC_NO_ERROR) << name;
        EXPECT_EQ(id, c) << name;
    }
    EXPECT_EQ(named, 35);
    EXPECT_STREQ(getClassStr(13), "physical_disk");
    uint16_t id = 99;
    EXPECT_EQ(getClassId("nothing", &id), 256u);
    // An unknown class name sets the id to 0, so the result is what tells it from class 0.
    EXPECT_EQ(id, 0);
    EXPECT_STREQ(getClassStr(39), "power_management");
    EXPECT_STREQ(getClassStr(24), "unknown class");
    uint8_t severity = 9;
    getEvtInternalSeverityId("critical", &severity);
    EXPECT_EQ(severity, 6);
    getEvtInternalSeverityId("bad", &severity);
    // An unknown severity name sets 0 and reports nothing else.
    EXPECT_EQ(severity, 0);
    EXPECT_STREQ(getEvtInternalStrSeverity(3), "warning");
    EXPECT_STREQ(getEvtInternalStrSeverity(8), "unknown");
    EXPECT_STREQ(getEvtInternalStrSeverityAndAbove(7), "fatal and above");
    uint8_t index = 9;
    getLogLocationIndex("nvram", &index);
    EXPECT_EQ(index, 4);
    // An unknown log location leaves the index alone: the 4 is still the one found for nvram. A
    // caller has to preset the index to notice this.
    getLogLocationIndex("disk", &index);
    EXPECT_EQ(index, 4);
    EXPECT_STREQ(getLogLocationStr(6), "unknown log location");
}

TEST(EventNames, Numbers) {
    const struct {
        const char* text;
        // The value is written even when the text is refused. 0x1G gives the 1 before the bad
        // digit, 0x100000000 its first eight digits, and 99999999999 its low 32 bits. A leading
        // zero, sign or blank is refused although the 5 was read, while -1 and a bare 0x are
        // accepted.
        uint32_t rc, value;
    } cases[] = {
        {"42", 0, 42},         {"-1", 0, 0xFFFFFFFFu}, {"0x1F", 0, 0x1F},    {"0XfE", 0, 0xFE},
        {"0x", 0, 0},          {"0x1G", 260, 1},       {"+5", 260, 5},       {"05", 260, 5},
        {" 5", 260, 5},        {"abc", 260, 0},        {"0x100000000", 260, 0x10000000},
        {"99999999999", 260, static_cast<uint32_t>(static_cast<int32_t>(99999999999LL))},
    };
    for (const auto& c : cases) {
        // No row expects 7, so each comparison proves that the call wrote the value.
        uint32_t value = 7;
        EXPECT_EQ(getIntFromStr(c.text, &value), c.rc) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    EXPECT_EQ(getIntFromStr("1", nullptr), 260u);
}

}  // namespace
