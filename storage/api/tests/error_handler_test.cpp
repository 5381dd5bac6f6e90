/*
 * Exercises the error log end to end: it creates a handler from a config, logs through it, then
 * compares what landed in the file, on stdout or in a fake system log with exact texts and line
 * counts. The fixture owns the temporary log path, the handler and the captured system log
 * messages, and its teardown destroys a handler that is still open. Tests reread the log while the
 * handler is open, so they depend on a line being in the file once its log call returns. The hex
 * dump and time stamp helpers are tested on their own, without a handler.
 */
#include "tidecore/error_handler.h"

#include "tidecore/result_codes.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/system_log.h"
#include "storage/transport/time_stamp.h"
#include "testing/temp_dir.h"

namespace {

// Matches date, time and a bracket holding a name and two numbers. The closing space is part of
// it, so an expected text can be appended directly.
const std::string kPrefix = R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d \[[^:\]]*:\d+:\d+\] )";

class ErrorHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink captures this, so TearDown has to replace it before the fixture goes away; a
        // later system log message would otherwise reach a dead object.
        platform::setSystemLogSink([this](int priority, const std::string& text) {
            std::lock_guard<std::mutex> lock(syslogMutex_);
            syslog_.emplace_back(priority, text);
        });
    }
    void TearDown() override {
        // Some tests destroy the handler themselves and still come through here, so this check
        // relies on destroyErrorHandler leaving the pointer null.
        if (handler_) destroyErrorHandler(&handler_);
        platform::setSystemLogSink({});
    }
    // Value initialization leaves the stdout and syslog flags at 0, so only the file sink is on.
    // The config borrows the characters of path_, which live as long as the fixture. A sizeKB of 0
    // sets no limit that these tests reach: one of them writes 6401 lines with it.
    ErrorHandlerConfig fileConfig(uint8_t level, uint32_t sizeKB = 0) {
        ErrorHandlerConfig config{};
        config.fileFlag = 1;
        config.level = level;
        config.fileSizeKB = sizeKB;
        config.filePath = path_.c_str();
        config.name = "TEST";
        return config;
    }
    std::vector<std::string> fileLines() {
        std::vector<std::string> lines;
        std::ifstream in(path_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Must stay declared before dir_ and path_, whose initializers call it; members are
    // initialized in declaration order.
    testing_support::TempDir temp_{"error-handler"};
    const std::string dir_ = temp_.path();
    const std::string path_ = temp_.file("i2api.log");
    ErrorHandler* handler_ = nullptr;
    std::mutex syslogMutex_;
    std::vector<std::pair<int, std::string>> syslog_;
};

TEST_F(ErrorHandlerTest, FileStartsEmptyAndGetsFormattedLines) {
    // The temporary stream is closed at the end of this statement, so the old text is on disk
    // before the handler opens the file. The line count below fails if any of it survives.
    std::ofstream(path_) << "old contents\n";
    auto config = fileConfig(3);
    ASSERT_EQ(createErrorHandler(&handler_, &config), 0u);
    logInfoMsg(handler_, "value %d", 42);
    logErrMsg(handler_, 0x402, "call %s failed", "i2_x");
    // The logger takes the system error from errno, and must also hand errno back unchanged to its
    // caller.
    errno = ENOENT;
    logSysErrMsg(handler_, "open %s", "/nowhere");
    EXPECT_EQ(errno, ENOENT);
    // Eighteen bytes force a second dump line: sixteen fill offsets 0000-000f and the other two
    // give 0010-0011, the end offset being inclusive.
    const uint8_t data[18] = {0x00, 0x01, 0xAB, 0xFF, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0x10, 0x11};
    logDataMsg(handler_, data, sizeof data, "reply");

    // These are regex fragments, not plain texts, hence the escaped parentheses. regex_match has
    // to cover the whole line, so trailing characters fail too.
    const std::vector<std::string> expected = {
        "Error Log started",
        "value 42",
        "ERR call i2_x failed - \\(0x402\\) invalid parameter",
        "open /nowhere - syserr: \\(2\\) No such file or directory",
        "reply \\(DATA length 18\\)",
        "0000-000f: 00 01 ab ff 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f",
        "0010-0011: 10 11",
    };
    const auto lines = fileLines();
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(kPrefix + expected[i]))) << lines[i];
        // The prefix pattern accepts any name and number; this pins them to the configured name
        // and this process's id.
        EXPECT_NE(lines[i].find(" [TEST:" + std::to_string(::getpid()) + ":"), std::string::npos);
    }
}

TEST_F(ErrorHandlerTest, LevelsDecideWhatIsWritten) {
    struct Case {
        uint8_t level;
        size_t lines;  // "Error Log started", error, system error, info, data header + 1 dump line
    };
    // Level 0 writes not even the start line. Level 1 gives start, error and system error, 3
    // lines; level 2 adds the info line for 4; level 3 adds the data header and one dump line for
    // 6.
    const Case cases[] = {{0, 0}, {1, 3}, {2, 4}, {3, 6}};
    for (const auto& c : cases) {
        auto config = fileConfig(c.level);
        ASSERT_EQ(createErrorHandler(&handler_, &config), 0u);
        logErrMsg(handler_, 1, "e");
        logSysErrMsg(handler_, "s");
        logInfoMsg(handler_, "i");
        const uint8_t byte = 7;
        logDataMsg(handler_, &byte, 1, "d");
        EXPECT_EQ(fileLines().size(), c.lines) << "level " << int(c.level);
        // Closing the handler in each round lets the next create begin with an empty file, so the
        // counts don't add up across levels.
        destroyErrorHandler(&handler_);
    }
    // A null handler turns logging off.
    logInfoMsg(nullptr, "nothing");
    logErrMsg(nullptr, 1, "nothing");
    logSysErrMsg(nullptr, "nothing");
    logDataMsg(nullptr, "x", 1, "nothing");
}

TEST_F(ErrorHandlerTest, FileStopsAtItsLineLimit) {
    // 1 KB: 1024 / 80 = 12 lines; the count starts at 1, so 11 lines land.
    auto config = fileConfig(2, 1);
    ASSERT_EQ(createErrorHandler(&handler_, &config), 0u);
    for (int i = 0; i < 30; ++i) logInfoMsg(handler_, "line %d", i);
    const auto lines = fileLines();
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_NE(lines.back().find("line 9"), std::string::npos);
}

TEST_F(ErrorHandlerTest, StdoutAndSyslogSinks) {
    ErrorHandlerConfig config{};
    config.stdoutFlag = 1;
    config.syslogFlag = 1;
    config.level = 2;
    config.name = "LONGNAME123";  // kept to 8 characters
    // Capturing starts before creation because the handler already writes its start line then.
    testing::internal::CaptureStdout();
    ASSERT_EQ(createErrorHandler(&handler_, &config), 0u);
    logInfoMsg(handler_, "%s", "100% sure");
    // Formatting turns %%s into %s once. If the result were used as a format again, the %s would
    // read an argument that was never passed.
    logErrMsg(handler_, 0x107, "%%s stays text");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_search(out, std::regex(kPrefix + "100% sure\n")));
    EXPECT_NE(out.find("[LONGNAME:"), std::string::npos);
    EXPECT_NE(out.find("ERR %s stays text - (0x107) buffer is too small\n"), std::string::npos);

    // The system log gets the prefix and the text as two messages, with the
    // priorities of their kind; texts are never formats.
    std::lock_guard<std::mutex> lock(syslogMutex_);
    // Three messages (start, info, error) give two entries each: indexes 0-1, 2-3 and 4-5, with
    // the prefix at the even index and the text at the odd one.
    ASSERT_EQ(syslog_.size(), 6u);
    EXPECT_TRUE(std::regex_match(syslog_[2].second, std::regex(kPrefix)));
    EXPECT_EQ(syslog_[3], std::make_pair(LOG_INFO, std::string("100% sure")));
    EXPECT_EQ(syslog_[5], std::make_pair(LOG_ERR, std::string("ERR %s stays text - (0x107) buffer is too small")));
}

TEST_F(ErrorHandlerTest, ConcurrentThreadsNeverInterleaveLines) {
    auto config = fileConfig(3);
    ASSERT_EQ(createErrorHandler(&handler_, &config), 0u);
    constexpr int kThreads = 8, kMessages = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            // Only the first byte is t and the other nineteen are zero. Twenty bytes make two dump
            // lines, of sixteen and four bytes.
            const uint8_t data[20] = {static_cast<uint8_t>(t)};
            for (int m = 0; m < kMessages; ++m) {
                logInfoMsg(handler_, "thread %d message %d %s", t, m, std::string(100, 'x').c_str());
                logDataMsg(handler_, data, sizeof data, "dump %d", t);
            }
        });
    }
    for (auto& th : threads) th.join();

    const auto lines = fileLines();
    // One start line, then 8 * 200 = 1600 rounds of four lines each: the info line, the dump
    // header and two dump lines, 6401 in total.
    ASSERT_EQ(lines.size(), 1u + kThreads * kMessages * 4);
    // Every line is whole: one prefix, then one message of a known shape.
    const std::regex prefix(kPrefix + ".*");
    const std::string xs(100, 'x');
    std::set<std::pair<int, int>> seen;
    for (size_t i = 1; i < lines.size(); ++i) {
        // The full pattern runs only when the loop stops at an index such as 1 or 98; the other
        // lines are still checked by their text below.
        if (i % 97 == 1) {
            EXPECT_TRUE(std::regex_match(lines[i], prefix)) << lines[i];
        }
        const size_t bracket = lines[i].find("] ");
        ASSERT_NE(bracket, std::string::npos) << lines[i];
        const std::string text = lines[i].substr(bracket + 2);
        int t = -1, m = -1;
        char tail[128] = {};
        // The width 127 leaves room for the terminator in tail. A line with foreign text mixed
        // into its run of x fails the comparison that follows.
        if (std::sscanf(text.c_str(), "thread %d message %d %127s", &t, &m, tail) == 3) {
            EXPECT_EQ(tail, xs) << lines[i];
            EXPECT_TRUE(seen.emplace(t, m).second) << lines[i];
            continue;
        }
        // A dump stays together: header, then its two lines.
        ASSERT_EQ(std::sscanf(text.c_str(), "dump %d", &t), 1) << lines[i];
        EXPECT_EQ(text, "dump " + std::to_string(t) + " (DATA length 20)");
        // Guards the two reads ahead; a header at the end of the file would otherwise index past
        // the vector.
        ASSERT_LT(i + 2, lines.size());
        // The literal 0 before t yields a two-digit hex byte only while t is below 10, so kThreads
        // can't grow past 10 without changing this.
        std::string expectFirst = "0000-000f: 0" + std::to_string(t);
        for (int k = 0; k < 15; ++k) expectFirst += " 00";
        auto textOf = [](const std::string& line) { return line.substr(line.find("] ") + 2); };
        EXPECT_EQ(textOf(lines[i + 1]), expectFirst);
        EXPECT_EQ(textOf(lines[i + 2]), "0010-0013: 00 00 00 00");
        // Together with the loop's own increment this steps over the header and both dump lines.
        i += 2;
    }
    // Duplicates were refused on insertion, so 1600 distinct pairs mean that no thread's message
    // was lost.
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kMessages));
}

TEST_F(ErrorHandlerTest, ANewFileIsTheOwnersAlone) {
    auto config = fileConfig(2);
    ASSERT_EQ(createErrorHandler(&handler_, &config), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A full file system (a small tmpfs in a mount namespace of this test's own).
TEST_F(ErrorHandlerTest, OnAFullDiskEveryKeptLineIsWhole) {
    if (::unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "cannot make a mount namespace (needs root)";
    // Mounts may be shared with the parent namespace at first. Making them private, recursively,
    // keeps the tmpfs below from showing up outside this test.
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    const std::string small = temp_.file("small");
    std::filesystem::create_directories(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0) GTEST_SKIP() << "cannot mount a tmpfs";
    const std::string log = small + "/full.log";
    auto config = fileConfig(2);
    config.filePath = log.c_str();
    ASSERT_EQ(createErrorHandler(&handler_, &config), 0u);
    // The x runs alone come to 400 * 90 = 36000 bytes, more than the 16 KB the file system holds,
    // so writes must start failing partway.
    for (int i = 0; i < 400; ++i) logInfoMsg(handler_, "line %d %s", i, std::string(90, 'x').c_str());
    destroyErrorHandler(&handler_);

    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    size_t kept = 0;
    const std::regex shape(kPrefix + R"((Error Log started|line \d+ x{90}))");
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1, ++kept)
        EXPECT_TRUE(std::regex_match(text.substr(at, end - at), shape)) << text.substr(at, end - at);
    // Shows that the disk really filled up; if all lines had fitted, the checks above would prove
    // nothing about it.
    EXPECT_LT(kept, 400u);
    size_t told = 0;
    // The syslog flag is off in this config, so the notice about lost lines reaches the system log
    // regardless of that setting.
    for (const auto& [priority, line] : syslog_) told += line.find("could not be written") != std::string::npos;
    EXPECT_EQ(told, 1u);  // once, however many lines were lost
    ::umount(small.c_str());
}

TEST_F(ErrorHandlerTest, CreationFailures) {
    ErrorHandlerConfig config = fileConfig(1);
    EXPECT_EQ(createErrorHandler(nullptr, &config), I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(createErrorHandler(&handler_, nullptr), I2_RC_INVALID_PARAMETER);

    // The directory, one slash and 256 - dir_.size() letters add up to 257 characters. dir_ must
    // not exceed 256 characters, or the unsigned subtraction wraps round.
    const std::string longPath = dir_ + "/" + std::string(256 - dir_.size(), 'a');
    ASSERT_EQ(longPath.size(), 257u);
    config.filePath = longPath.c_str();
    EXPECT_EQ(createErrorHandler(&handler_, &config), I2_RC_PATH_IS_TOO_LONG);

    const std::string missing = dir_ + "/no/such/dir/log";
    config.filePath = missing.c_str();
    // The open error is printed to stdout even though the config's stdout flag is 0, so it has to
    // be captured here.
    testing::internal::CaptureStdout();
    EXPECT_EQ(createErrorHandler(&handler_, &config), I2_RC_OPERATION_FAILED);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "createErrorhandler failed - (2) - No such file or directory\n");
    EXPECT_EQ(handler_, nullptr);

    // A symbolic link in the log's place is not followed (nor truncated).
    const std::string victim = dir_ + "/victim";
    std::ofstream(victim) << "keep\n";
    // The link can be made only because no earlier create in this test succeeded, which leaves
    // path_ unused.
    ASSERT_EQ(::symlink(victim.c_str(), path_.c_str()), 0);
    config.filePath = path_.c_str();
    testing::internal::CaptureStdout();
    EXPECT_EQ(createErrorHandler(&handler_, &config), I2_RC_OPERATION_FAILED);
    // Called just to end the capture; the text is not compared.
    testing::internal::GetCapturedStdout();
    // "keep" and its newline are 5 bytes; following the link and truncating would leave a
    // different size.
    EXPECT_EQ(std::filesystem::file_size(victim), 5u);

    EXPECT_EQ(destroyErrorHandler(nullptr), I2_RC_INVALID_PARAMETER);
}

TEST(HexStrings, RenderDumpLines) {
    const uint8_t bytes[3] = {0x0A, 0xB0, 0xFF};
    char out[64];
    ASSERT_EQ(getByteHexString(out, sizeof out, bytes, 3, 0x20), 0u);
    EXPECT_STREQ(out, "0020-0022: 0a b0 ff");
    // Offsets count bytes, not words: two words from 0x10 cover four bytes, so the range ends at
    // 0013.
    const uint16_t words[2] = {0x1234, 0xBEEF};
    ASSERT_EQ(getWordHexString(out, sizeof out, words, 2, 0x10), 0u);
    EXPECT_STREQ(out, "0010-0013: 1234 beef");

    // The full line, "0000-0002: 0a b0 ff", needs 19 characters and a terminator, so ten bytes
    // can't hold it.
    char small[10];
    EXPECT_EQ(getByteHexString(small, sizeof small, bytes, 3, 0), 0x107u);
    // A dump line takes 1 to 16 bytes, so 0 and 17 bytes are refused, and so are 9 words, which
    // would be 18 bytes.
    EXPECT_EQ(getByteHexString(out, sizeof out, bytes, 0, 0), 0x402u);
    EXPECT_EQ(getByteHexString(out, sizeof out, bytes, 17, 0), 0x402u);
    EXPECT_EQ(getWordHexString(out, sizeof out, words, 9, 0), 0x402u);
    EXPECT_EQ(getByteHexString(nullptr, 64, bytes, 3, 0), 0x402u);
}

}  // namespace

namespace {

// The result is local time, so the zone is fixed to UTC first; the expected text would otherwise
// vary with the machine.
TEST(LocalTimeStamp, MonthDayYearAndTime) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // 2024-02-29 13:05:09 UTC
    platform::ManualClock clock(std::chrono::system_clock::time_point(std::chrono::seconds(1709211909)));
    EXPECT_EQ(tidecore::localTimeStamp(clock), "02/29/2024 13:05:09");
}

}  // namespace
