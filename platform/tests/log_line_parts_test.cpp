/*
 * Checks the pieces a log line is made of: short function and file names, level names and
 * switches, the removal of passwords, numbered file names and printf-like formatting. Each is
 * tested alone on a table of inputs and exact results. Passwords are dealt with in two places:
 * formatMessage masks secret keys of a dictionary, and removePassword cuts values out of finished
 * text.
 */
#include "platform/logwriter/line_parts.h"
#include "platform/logwriter/log_args.h"

#include <gtest/gtest.h>

namespace {

namespace lw = platform::logwriter;

TEST(LogLineParts, ShortFunctionName) {
    // The short name starts after the first blank and ends before the first ":" or "(".
    // "-[Fernlink_Curl loginNAS:]" gives "loginNAS", while "sharedClient]" keeps its bracket
    // because no colon comes before it. A C++ name stops at its "::", which leaves the class.
    struct {
        const char* function;
        const char* shortName;
    } cases[] = {
        {"-[Fernlink_Curl loginNAS:]", "loginNAS"},
        {"+[SubsysSetting sharedClient]", "sharedClient]"},
        {"-[Fernlink_Curl getVolumeList:withType:]", "getVolumeList"},
        {"void mountAll(int)", "mountAll"},
        {"nlohmann::json Fernlink_Curl::loginNAS(const json&)", "Fernlink_Curl"},
        {"int main (void)", "main"},
        {"a b c(d)", "bc"},  // blanks after the first are left out
        {"loginNAS", ""},     // no blank
        {"", ""},
        {" ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(lw::baseFunctionName(c.function), c.shortName) << c.function;
    // The result is cut at 255 characters however long the name is.
    EXPECT_EQ(lw::baseFunctionName(" " + std::string(400, 'x')).size(), 255u);
    // A plain name without a blank would give an empty result, as "loginNAS" does above; wrapped
    // in SpacedName it comes through whole.
    EXPECT_EQ(lw::baseFunctionName(lw::SpacedName("refresh").c_str()), "refresh");
}

TEST(LogLineParts, BaseFileNameAndLevels) {
    EXPECT_EQ(lw::baseFileName("/src/appliance/access/curl.mm"), "curl.mm");
    EXPECT_EQ(lw::baseFileName("plain.cpp"), "plain.cpp");
    EXPECT_EQ(lw::baseFileName("dir/"), "");

    unsigned char d = 1, i = 1, w = 1, e = 1, c = 0;
    // The flags are held by pointer, so the change to d further down takes effect without building
    // them again.
    lw::LevelFlags flags{&d, &i, &w, &e, &c};
    // Numbers outside 0 to 4 are treated as debug, in the name and in the switch: 7 and -1 both
    // follow d.
    struct {
        int level;
        const char* name;
        bool on;
    } levels[] = {{0, "debug", true}, {1, "info", true},      {2, "warning", true}, {3, "error", true},
                  {4, "critical", false}, {7, "debug", true}, {-1, "debug", true}};
    for (const auto& l : levels) {
        EXPECT_STREQ(lw::levelName(l.level), l.name) << l.level;
        EXPECT_EQ(lw::checkLevel(l.level, flags), l.on) << l.level;
    }
    d = 2;  // only exactly 1 means on
    // Level 7 falls back to debug, whose flag is now 2, so it is off.
    EXPECT_FALSE(lw::checkLevel(7, flags));
}

TEST(LogLineParts, PasswordScrubber) {
    // The key, its closing quote and the separator stay and only the value goes. A quoted value
    // ends at its closing quote, so a ";" or an escaped quote inside doesn't end it early. In a
    // query text the "&" ends the value, and a line with no ";" is cleared up to its end.
    struct {
        const char* text;
        const char* scrubbed;
    } cases[] = {
        // Printed dictionary: key, closing quote and " = " stay, the value goes.
        {"{\n    \"nas_password\" = s3cret;\n    wwn = W1;\n}", "{\n    \"nas_password\" = ;\n    wwn = W1;\n}"},
        {"\"admin_password\" = \"a;b c\"; \"view_password\" = v;", "\"admin_password\" = ; \"view_password\" = ;"},
        {"\"nas_password\" = \"q\\\"uo;te\"; ip = 1", "\"nas_password\" = ; ip = 1"},
        // An unquoted value in a text with ";" goes whole, up to its ";".
        {"nas_password = ab,cd}e); wwn = W1", "nas_password = ; wwn = W1"},
        {"{\n    view_password = p,w\n    wwn = W1;\n}", "{\n    view_password = \n    wwn = W1;\n}"},
        // ...also when the value holds ";" itself: up to the last ";" of its line.
        {"nas_password = ab;cd;ef;\nwwn = W1;", "nas_password = ;\nwwn = W1;"},
        {"{\n    \"nas_password\" = s3;cr;et;\n    wwn = W1;\n}", "{\n    \"nas_password\" = ;\n    wwn = W1;\n}"},
        // JSON text, with and without blanks, with no ";" anywhere.
        {"{\"nas_password\":\"x;y\",\"ip\":\"1.2.3.4\"}", "{\"nas_password\":,\"ip\":\"1.2.3.4\"}"},
        {"{ \"admin_password\" : \"pw\" }", "{ \"admin_password\" :  }"},
        {"user=u&nas_password=pw&x=1", "user=u&nas_password=&x=1"},
        // Without a separator the old cut applies when the text has a ";".
        {"nas_password is wrong; retry", "nas_password is ; retry"},
        {"nas_password", "nas_password"},
        // Untouched.
        {"no secrets here", "no secrets here"},
        {"a;b;c", "a;b;c"},
        {"password = visible", "password = visible"},  // not one of the three keys: masked by key before printing
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(lw::removePassword(c.text), c.scrubbed) << c.text;
}

TEST(LogLineParts, NumberedFileNames) {
    // The number goes before the last dot of the file name: "a.b.txt" with 2 becomes "a.b(2).txt".
    // A dot in a folder name or at the very start of the file name doesn't begin an extension, so
    // there the number goes at the end. A path without a file name gives an empty result.
    struct {
        const char* path;
        long n;
        const char* name;
    } cases[] = {
        {"/var/log/a.b.txt", 2, "/var/log/a.b(2).txt"}, {"/var/log/name", 3, "/var/log/name(3)"},
        {"/var/log/.log", 2, "/var/log/.log(2)"},       {"rel/dir/x.log", 1, "rel/dir/x(1).log"},
        {"x.log", 10, "x(10).log"},                     {"/a.d/file", 2, "/a.d/file(2)"},
        {"", 1, ""},                                    {"/var/log/", 1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(lw::fileRename(c.path, c.n), c.name) << c.path;
}

TEST(LogMessage, FormatsPrintfDirectivesAndObjects) {
    // Holds a secret key, so the "%@" case also proves that a dictionary is masked while the
    // message is formatted.
    nlohmann::json dict = {{"wwn", "W1"}, {"nas_password", "pw"}};
    std::string text = "text";
    struct Case {
        const char* format;
        std::vector<lw::LogArg> args;
        std::string message;
    };
    // The directive decides the width of a negative number: -1 is "ffffffff" under %x, "ffff"
    // under %hx and sixteen digits under %lx. "%@" takes numbers, texts and dictionaries alike. A
    // directive without an argument stays in the message as written, and a null C string prints as
    // "(null)".
    Case cases[] = {
        {"port %d of %u", {9300, 9350u}, "port 9300 of 9350"},
        {"%02d:%02d", {7, 5}, "07:05"},
        {"%ld %lld %zu %lu", {-1L, 2LL, size_t{3}, 4UL}, "-1 2 3 4"},
        {"0x%08X %x", {0xBEEFu, 255}, "0x0000BEEF ff"},
        {"%x %u %o %hx", {-1, -2, -1, -1}, "ffffffff 4294967294 37777777777 ffff"},
        {"%lx %llu %zx", {-1L, -2LL, 0xFFFFFFFFFFull}, "ffffffffffffffff 18446744073709551614 ffffffffff"},
        {"%.2f|%5.1f", {3.14159, 2.0}, "3.14|  2.0"},
        {"%@ and %s", {text, "c-text"}, "text and c-text"},
        {"[%-6s]", {"ab"}, "[ab    ]"},
        {"%@", {dict}, "{\n    \"nas_password\" = \"******\";\n    wwn = W1;\n}"},
        {"%@ %@", {42, 1.5}, "42 1.5"},
        {"100%% done %c", {'!'}, "100% done !"},
        {"missing %d and %@", {1}, "missing 1 and %@"},
        {"tail %", {}, "tail %"},
        {"%s", {static_cast<const char*>(nullptr)}, "(null)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lw::formatMessage(c.format, c.args.data(), c.args.size()), c.message) << c.format;
}

}  // namespace
