/*
 * Drives the log writer from outside: lines go in through `tellWith`, and the results are read
 * back as plain text, file sizes, modes and real `unzip` output. The fixture gives each test a
 * fresh temporary folder, a clock that stands still until it is advanced, and five level flags
 * that the writers reach by address. A typical test builds a writer, sets a size limit low enough
 * to rotate, logs, and then compares the log with the numbered archives beside it. The forms
 * (Fernlink, Quillon, utility daemon, job host) go through the same calls, so their differences
 * show up as different archive names, creation rules and cuts. Later tests add threads, forked
 * processes, symbolic links and a full file system.
 */
#include "platform/fixed_paths.h"
#include "platform/logwriter/program_forms.h"
#include "platform/process/child_process.h"
#include "platform/system_log.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace lw = platform::logwriter;
using namespace std::chrono_literals;

using testing_support::readFile;
using testing_support::writeFile;

// What `unzip -P PASSWORD -p ARCHIVE` prints, through the real tool.
platform::ChildResult unzip(const fs::path& archive, const std::string& password) {
    // With `-p`, unzip prints only the contents of the members, without names or headers, so
    // standard output can be treated as log text. A wrong password makes the tool exit with an
    // error, which is why callers can use `succeeded()` as a password check.
    platform::ChildSpec spec;
    spec.program = platform::fixedPath("unzip");
    spec.arguments = {"-P", password, "-p", archive.string()};
    return platform::runChild(spec);
}

// A final newline adds no empty entry: "a\nb\n" gives two lines, and so does "a\nb". A line count
// therefore says nothing about whether the text ends in a newline; a test that cares has to look
// at the last character itself.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class LogWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::setenv("LC_ALL", "en_US.UTF-8", 1);  // the stamp follows the locale
    }

    // The writer gets the addresses of the fixture's flags, so a test can switch a level off after
    // the writer is built. `log_` is read at the time of the call: a test that wants another file
    // must change `log_` first.
    std::unique_ptr<lw::LogWriter> writer(const lw::LogForm& form) {
        auto w = std::make_unique<lw::LogWriter>(form, lw::LevelFlags{&d_, &i_, &w_, &e_, &c_}, clock_);
        w->setLogPath(log_.string());
        return w;
    }
    // One line of exactly WIDTH bytes through W.
    static void lineOf(lw::LogWriter& w, const std::string& text) {
        // Level, file, line number and function are fixed and the clock stands still, so two texts
        // of equal length give lines of equal size. The size limit tests depend on that.
        lw::tellWith(w, 1, "/src/x.cpp", 7, "- f", "%@", text);
    }

    // The log file and every archive beside it hold COUNT lines, each message once.
    void expectEveryMessageOnce(size_t count) {
        // Call this only when all writers are done, because the log is read first and the archives
        // after it; a rotation in between would move lines past the reader. The order of the
        // archives does not matter, since messages are collected in a set.
        std::string all = readFile(log_);
        for (auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path().extension() != ".zip") continue;
            platform::ChildResult r = unzip(entry.path(), lw::defaultArchivePassword());
            ASSERT_TRUE(r.succeeded()) << entry.path() << r.describe();
            all += r.standardOutput;
        }
        std::set<std::string> seen;
        for (const std::string& line : lines(all)) {
            // The last "] " ends the bracketed fields, so "[...] [f.cpp][1][f][debug] F 12" yields
            // "F 12". Messages checked this way must not contain "] " themselves and must differ
            // from one another, or they would be reported as duplicates.
            size_t at = line.rfind("] ");
            ASSERT_NE(at, std::string::npos) << line;
            EXPECT_TRUE(seen.insert(line.substr(at + 2)).second) << "twice: " << line;
        }
        EXPECT_EQ(seen.size(), count);
    }

    // Nonzero means the level is on. Members are initialised in the order they stand here, and
    // `dir_` needs `temp_` while `log_` needs `dir_`, so keep that order.
    unsigned char d_ = 1, i_ = 1, w_ = 1, e_ = 1, c_ = 1;
    platform::ManualClock clock_{std::chrono::system_clock::from_time_t(1798702756)};  // 2026-12-31 07:39:16 UTC
    testing_support::TempDir temp_{"log-writer"};
    fs::path dir_{temp_.path()};
    fs::path log_{dir_ / "app.log"};
};

TEST_F(LogWriterTest, NothingIsWrittenOrCreatedBeforeALogPathIsSet) {
    lw::LogWriter w(lw::kFernlinkForm, {&d_, &i_, &w_, &e_, &c_}, clock_);
    lw::tellWith(w, 1, "a.cpp", 1, "- f", "hello");
    EXPECT_TRUE(fs::is_empty(dir_));
}

// With no log path, archive names built from it would be relative, such as "01.zip", and would
// land in the current folder. The test moves into its own folder to catch that, and uses only
// EXPECT until it has moved back, so a failed check cannot leave later tests in the wrong folder.
TEST_F(LogWriterTest, ArchiveStepsWithoutALogPathTouchNoFile) {
    const fs::path before = fs::current_path();
    fs::current_path(dir_);
    const char* names[] = {"01.zip", "02.zip", "Quillon-01.zip", "-01.zip", "-02.zip"};
    // Each file holds its own name, so a rename or an overwrite shows as a mismatch between name
    // and content. A shift of the numbers would also turn 02.zip into 03.zip, which is checked at
    // the end.
    for (const char* name : names) writeFile(dir_ / name, name);
    for (const lw::LogForm* form : {&lw::kFernlinkForm, &lw::kQuillonForm, &lw::kUtilityDaemonForm}) {
        SCOPED_TRACE(std::string(form->name));
        lw::LogWriter w(*form, {&d_, &i_, &w_, &e_, &c_}, clock_);
        EXPECT_EQ(w.getCompressFilePath(), "");
        EXPECT_FALSE(w.compressFile());
        EXPECT_FALSE(w.zipFile((dir_ / "x.zip").string()));
        w.checkCompressFile();
    }
    fs::current_path(before);
    for (const char* name : names) EXPECT_EQ(readFile(dir_ / name), name) << name;
    EXPECT_FALSE(fs::exists(dir_ / "03.zip"));
    EXPECT_FALSE(fs::exists(dir_ / "x.zip"));
}

// The dictionary is printed over four lines with its keys sorted: the opening brace,
// `nas_password`, `wwn`, and the closing brace with the rest of the message. The second call adds
// the fifth line, hence `got[4]`. "-[Fernlink_Curl loginNAS:]" is reduced to "loginNAS", while
// "nospace" leaves the function field empty.
TEST_F(LogWriterTest, LineFormatWithFileFunctionLevelAndScrubbedMessage) {
    auto w = writer(lw::kFernlinkForm);
    nlohmann::json input = {{"wwn", "W1"}, {"nas_password", "pw"}};
    lw::tellWith(*w, 3, "/build/appliance/access/curl.mm", 88, "-[Fernlink_Curl loginNAS:]",
                 "========== loginNAS start, inputDict = %@ ==========", input);
    lw::tellWith(*w, 7, "x.cpp", 1, "nospace", "raw \"admin_password\" = hunter2; done");
    std::vector<std::string> got = lines(readFile(log_));
    ASSERT_EQ(got.size(), 5u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(got[0], m, std::regex(R"(\[([^\]]+)\] \[curl\.mm\]\[88\]\[loginNAS\]\[error\] =+ loginNAS start, inputDict = \{)")))
        << got[0];
    // Date and time are looked for separately, so whatever the locale puts between or after them
    // does not matter.
    EXPECT_NE(m[1].str().find("12/31/26"), std::string::npos) << m[1];
    EXPECT_NE(m[1].str().find("7:39:16"), std::string::npos) << m[1];
    EXPECT_EQ(got[1], "    \"nas_password\" = ;");  // masked, then cut by the scrubber
    EXPECT_TRUE(std::regex_match(got[4], std::regex(R"(\[.+\] \[x\.cpp\]\[1\]\[\]\[debug\] raw "admin_password" = ; done)")))
        << got[4];
    EXPECT_EQ(readFile(log_).find("hunter2"), std::string::npos);
}

TEST_F(LogWriterTest, LoggingLeavesErrnoAsItWas) {
    auto w = writer(lw::kFernlinkForm);
    w->setLogFileSize(1);  // a rotation with all its file calls
    // EACCES is just a value that a successful run would not set by itself. The check must follow
    // the logging call directly, since other library calls may change errno.
    errno = EACCES;
    lineOf(*w, "x");
    EXPECT_EQ(errno, EACCES);
    EXPECT_TRUE(fs::exists(dir_ / "01.zip"));
}

// A line the file takes only in part (here the file size limit, as a full disk
// would) is cut back, so the next line starts on a line of its own.
TEST_F(LogWriterTest, ALineWrittenInPartIsCutBack) {
    auto w = writer(lw::kFernlinkForm);
    lineOf(*w, "first");
    const auto size = fs::file_size(log_);
    // A write past the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error the writer can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit tight = old;
    // Room for 10 more bytes: the next line, with over 100, gets in only partly. Only the soft
    // limit is lowered, so the old value can be restored without privileges. The limit holds for
    // every file of the process, so it is lifted before anything else is checked.
    tight.rlim_cur = size + 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    lineOf(*w, std::string(100, 'x'));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    // The size is back to that of the first line alone, so the bytes that did fit were removed
    // again.
    EXPECT_EQ(fs::file_size(log_), size);
    lineOf(*w, "third");
    std::vector<std::string> got = lines(readFile(log_));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0].ends_with("] first")) << got[0];
    EXPECT_TRUE(got[1].ends_with("] third")) << got[1];
}

TEST_F(LogWriterTest, SwitchedOffLevelCreatesTheFileButWritesNothing) {
    auto w = writer(lw::kFernlinkForm);
    // Cleared after the writer was built, which shows that the flag is read at each call and not
    // copied at construction.
    i_ = 0;
    lw::tellWith(*w, 1, "a.cpp", 1, "- f", "quiet");
    ASSERT_TRUE(fs::exists(log_));
    EXPECT_EQ(fs::file_size(log_), 0u);
    lw::tellWith(*w, 2, "a.cpp", 1, "- f", "loud");
    EXPECT_NE(readFile(log_).find("loud"), std::string::npos);
}

TEST_F(LogWriterTest, ARemovedLogFileIsMadeAgain) {
    auto w = writer(lw::kFernlinkForm);
    lineOf(*w, "before");
    fs::remove(log_);
    // The clock is manual, so no real time passes. Without this step the writer need not notice
    // yet that its file is gone, and "after" could be lost with the removed file.
    clock_.advance(2s);  // the path is looked at again once a second
    lineOf(*w, "after");
    std::string text = readFile(log_);
    EXPECT_NE(text.find("after"), std::string::npos);
    EXPECT_EQ(text.find("before"), std::string::npos);
}

// The limit is compared after the line is written. If one line took 50 bytes, the limits would be
// 100 and 99: a file of 100 bytes stays under the first and rotates under the second, which leaves
// the log empty.
TEST_F(LogWriterTest, AFileOfExactlyTheLimitStaysAndOneByteMoreRotates) {
    struct {
        int limitBelowTwoLines;
        bool rotates;
    } cases[] = {{0, false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limitBelowTwoLines);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        auto w = writer(lw::kFernlinkForm);
        lineOf(*w, "aaaaa");
        // Measured rather than written as a constant, because the length of the time stamp depends
        // on the locale.
        const std::uint64_t one = fs::file_size(log_);
        w->setLogFileSize(2 * one - c.limitBelowTwoLines);
        lineOf(*w, "bbbbb");  // the file is now exactly two lines long
        EXPECT_EQ(fs::exists(dir_ / "01.zip"), c.rotates);
        EXPECT_EQ(fs::file_size(log_), c.rotates ? 0 : 2 * one);
        if (!c.rotates) continue;
        platform::ChildResult r = unzip(dir_ / "01.zip", lw::defaultArchivePassword());
        ASSERT_TRUE(r.succeeded()) << r.describe() << r.standardError;
        ASSERT_EQ(lines(r.standardOutput).size(), 2u);
        EXPECT_NE(r.standardOutput.find("aaaaa"), std::string::npos);
        EXPECT_NE(r.standardOutput.find("bbbbb"), std::string::npos);
        EXPECT_FALSE(unzip(dir_ / "01.zip", "wrong-pw").succeeded());
    }
}

TEST_F(LogWriterTest, WithAllTenArchivesTheOldestGoesAndTheRestMoveUp) {
    // Fills every slot from 01 to 10 with a text naming its original number, so each move can be
    // followed: after one rotation 02.zip holds "old1", 10.zip holds "old9", and "old10" is gone.
    for (int n = 1; n <= 10; ++n) writeFile(dir_ / (std::string(n < 10 ? "0" : "") + std::to_string(n) + ".zip"), "old" + std::to_string(n));
    auto w = writer(lw::kFernlinkForm);
    w->setCompressFiles(3);  // Fernlink keeps ten whatever it is told
    w->setPassword("s3cret-pw");
    // Any line is longer than 10 bytes, so the first one already triggers the rotation.
    w->setLogFileSize(10);
    lineOf(*w, "rotate me");
    EXPECT_EQ(fs::file_size(log_), 0u);
    for (int n = 2; n <= 10; ++n) {
        std::string name = std::string(n < 10 ? "0" : "") + std::to_string(n) + ".zip";
        EXPECT_EQ(readFile(dir_ / name), "old" + std::to_string(n - 1)) << name;
    }
    EXPECT_FALSE(fs::exists(dir_ / "11.zip"));
    platform::ChildResult r = unzip(dir_ / "01.zip", "s3cret-pw");
    ASSERT_TRUE(r.succeeded()) << r.describe();
    EXPECT_NE(r.standardOutput.find("rotate me"), std::string::npos);
}

TEST_F(LogWriterTest, AFailedArchiveKeepsTheLogAndTheOlderArchives) {
    std::vector<std::string> systemLines;
    // The sink writes into a local vector, so it has to be taken out again before the test
    // returns. That is why it is reset ahead of the first ASSERT, which could leave the function
    // early.
    platform::setSystemLogSink([&](int, const std::string& text) { systemLines.push_back(text); });
    writeFile(dir_ / "01.zip", "old1");
    // A folder that is not empty can be neither opened for writing nor removed by a plain delete,
    // so the pending archive fails even for root, where file permissions would not stop it.
    fs::create_directories(dir_ / "01.zip.new" / "blocker");  // the archive cannot be written
    auto w = writer(lw::kFernlinkForm);
    w->setLogFileSize(10);
    lineOf(*w, "kept one");
    lineOf(*w, "kept two");
    EXPECT_EQ(readFile(dir_ / "01.zip"), "old1");
    EXPECT_FALSE(fs::exists(dir_ / "02.zip"));
    std::string log = readFile(log_);
    EXPECT_NE(log.find("kept one"), std::string::npos);
    EXPECT_NE(log.find("kept two"), std::string::npos);
    platform::setSystemLogSink({});
    ASSERT_FALSE(systemLines.empty());
    // `rfind` with position 0 looks only at the start of the text, so this is a prefix check.
    EXPECT_EQ(systemLines.front().rfind("log archive failed: ", 0), 0u) << systemLines.front();

    fs::remove_all(dir_ / "01.zip.new");
    // With the obstacle gone, both steps held back earlier happen together: the old 01.zip moves
    // to 02.zip and the kept log becomes the new 01.zip.
    w->checkCompressFile();  // told to, it tries again at once
    EXPECT_EQ(fs::file_size(log_), 0u);
    EXPECT_EQ(readFile(dir_ / "02.zip"), "old1");
    EXPECT_NE(unzip(dir_ / "01.zip", lw::defaultArchivePassword()).standardOutput.find("kept two"), std::string::npos);
}

TEST_F(LogWriterTest, EightThreadsThroughRotationsLoseAndCutNoLine) {
    auto w = writer(lw::kFernlinkForm);
    w->setLogFileSize(160 * 1024);
    constexpr int kThreads = 8, kLines = 1500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i)
                lw::tellWith(*w, i % 5, "/src/worker.cpp", t, "- work", "thread %d line %d %@", t, i,
                             std::string(static_cast<size_t>(i % 37), 'p'));
        });
    for (auto& th : threads) th.join();

    std::string all;
    // From the highest number down to 1 and then the live log, which is oldest to newest, as each
    // rotation moves archives to higher numbers.
    for (int n = 10; n >= 1; --n) {
        fs::path archive = dir_ / (std::string(n < 10 ? "0" : "") + std::to_string(n) + ".zip");
        if (!fs::exists(archive)) continue;
        platform::ChildResult r = unzip(archive, lw::defaultArchivePassword());
        ASSERT_TRUE(r.succeeded()) << archive << r.describe();
        all += r.standardOutput;
    }
    // These two checks bound the run: enough rotations to be a real test, yet fewer than ten
    // archives, since with ten a further rotation drops the oldest and its lines would look lost.
    // Changing the line count or the size limit may break either.
    ASSERT_TRUE(fs::exists(dir_ / "03.zip")) << "the run should span several rotations";
    ASSERT_FALSE(fs::exists(dir_ / "10.zip")) << "no archive may have been dropped";
    all += readFile(log_);
    // Thread numbers are matched as a single digit, which holds for up to ten threads.
    const std::regex shape(R"(\[[^\]]+\] \[worker\.cpp\]\[(\d)\]\[work\]\[[a-z]+\] thread (\d) line (\d+) (p*))");
    std::set<std::pair<int, int>> seen;
    for (const std::string& line : lines(all)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        int t = std::stoi(m[2]), i = std::stoi(m[3]);
        EXPECT_EQ(std::stoi(m[1]), t);
        EXPECT_EQ(m[4].length(), i % 37);
        EXPECT_TRUE(seen.insert({t, i}).second) << "twice: " << line;
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
}

// The two forms name their archives differently, "01.zip" and "app-01.zip", but empty the same
// log. The "F" and "D" prefixes keep the messages distinct, so a line lost or archived twice by
// either writer shows up in the total of 1200.
TEST_F(LogWriterTest, TwoWritersOnOneFileKeepEachOthersLinesAcrossRotations) {
    // The daemon's own copy and Fernlink's module share the daemon's log file.
    auto fernlink = writer(lw::kFernlinkForm);
    auto daemon = writer(lw::kUtilityDaemonForm);
    fernlink->setLogFileSize(8 * 1024);
    daemon->setLogFileSize(8 * 1024);
    constexpr int kLines = 600;
    std::thread a([&] { for (int i = 0; i < kLines; ++i) lw::tellWith(*fernlink, 0, "f.cpp", 1, "- f", "F %d", i); });
    std::thread b([&] { for (int i = 0; i < kLines; ++i) lw::tellWith(*daemon, 0, "d.cpp", 1, "- d", "D %d", i); });
    a.join();
    b.join();
    expectEveryMessageOnce(2u * kLines);
}

TEST_F(LogWriterTest, TwoProcessesOnOneFileLoseNoLineToEachOthersArchives) {
    // The daemon's copy and Fernlink's hold apart locks of their own, as two
    // processes do: only the file's advisory lock keeps them in step.
    constexpr int kLines = 400;
    // The writer is created inside the lambda, and so after the fork: each process has its own
    // writer and its own open file.
    auto logLines = [&](const char* who) {
        auto w = writer(lw::kUtilityDaemonForm);
        // The daemon form replaces its oldest archive once it has used up its numbers. A count of
        // 1000 is far above what 800 short lines can fill at 2048 bytes each, so no line
        // disappears by design.
        w->setCompressFiles(1000);
        w->setLogFileSize(2048);
        for (int i = 0; i < kLines; ++i) lw::tellWith(*w, 0, "p.cpp", 1, "- p", "%s %d", who, i);
    };
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through `_exit`, which skips destructors and the test framework's own
    // shutdown. Otherwise it would remove the temporary folder while the parent is still logging
    // there.
    if (child == 0) {
        logLines("child");
        ::_exit(0);
    }
    logLines("parent");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    expectEveryMessageOnce(2u * kLines);
}

TEST_F(LogWriterTest, ProcessesThatMakeTheFileTogetherEachKeepTheirFirstLine) {
    // Several processes find no file and make it at one moment: the one
    // that loses the race writes to the file the winner made.
    constexpr int kProcesses = 8, kRounds = 30;
    for (int round = 0; round < kRounds; ++round) {
        // A new name for each round, so the race to create the file is run again from the start.
        log_ = dir_ / ("round-" + std::to_string(round) + ".log");
        // The pipe is a starting gate. Nothing is ever written to it: `read` returns at end of
        // file, and that comes only when the parent and all children have closed the write end. A
        // child that kept its own copy open would wait forever.
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        std::vector<pid_t> children;
        for (int p = 0; p < kProcesses; ++p) {
            pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(gate[1]);
                // Built before the wait, so that only the logging call itself is left to race.
                auto w = writer(lw::kFernlinkForm);
                char byte;
                (void)!::read(gate[0], &byte, 1);  // opens when the parent closes its end
                lw::tellWith(*w, 0, "p.cpp", 1, "- p", "round %d process %d", round, p);
                ::_exit(0);
            }
            children.push_back(child);
        }
        ::close(gate[0]);
        ::close(gate[1]);
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
        }
        // Eight processes with one line each must give eight lines. A file replaced or emptied by
        // a process that came second would hold fewer.
        ASSERT_EQ(lines(readFile(log_)).size(), static_cast<size_t>(kProcesses)) << "round " << round;
    }
}

TEST_F(LogWriterTest, QuillonArchivesCarryTheirPrefix) {
    auto w = writer(lw::kQuillonForm);
    w->setLogFileSize(1);
    lineOf(*w, "q");
    EXPECT_TRUE(fs::exists(dir_ / "Quillon-01.zip"));
    EXPECT_FALSE(fs::exists(dir_ / "01.zip"));
}

TEST_F(LogWriterTest, DaemonTakesTheFirstFreeNumberThenTheOldest) {
    auto w = writer(lw::kUtilityDaemonForm);
    w->setCompressFiles(3);
    w->setLogFileSize(1);
    // Only the order of these offsets matters: 10 is the smallest, so app-02.zip counts as the
    // oldest although its number is in the middle. Replacing the lowest number or the last one
    // written would fail the test.
    std::map<std::string, int> age = {{"app-01.zip", 30}, {"app-02.zip", 10}, {"app-03.zip", 20}};
    w->setCreationTimeReader([&](const std::string& path) -> std::optional<std::chrono::system_clock::time_point> {
        auto it = age.find(fs::path(path).filename().string());
        if (it == age.end()) return std::nullopt;
        return std::chrono::system_clock::from_time_t(1798700000 + it->second);
    });
    // The limit is 1 byte, so each line rotates at once and ends up alone in its archive: "one" in
    // 01, "two" in 02, "three" in 03.
    for (const char* text : {"one", "two", "three"}) lineOf(*w, text);
    for (const char* name : {"app-01.zip", "app-02.zip", "app-03.zip"}) EXPECT_TRUE(fs::exists(dir_ / name)) << name;
    EXPECT_FALSE(fs::exists(dir_ / "app-04.zip"));

    lineOf(*w, "four");  // all three exist: 02 has the oldest date and is replaced
    const std::string pw = lw::defaultArchivePassword();
    EXPECT_NE(unzip(dir_ / "app-02.zip", pw).standardOutput.find("four"), std::string::npos);
    EXPECT_NE(unzip(dir_ / "app-01.zip", pw).standardOutput.find("one"), std::string::npos);
    EXPECT_NE(unzip(dir_ / "app-03.zip", pw).standardOutput.find("three"), std::string::npos);

    // A folder with a "." does not count as the log file's extension.
    fs::create_directories(dir_ / "v1.2");
    // The file name has no extension but its folder has a dot. Cutting the whole path at its last
    // "." would give "v1" and put the archive outside the folder.
    log_ = dir_ / "v1.2" / "daemon";
    auto plain = writer(lw::kUtilityDaemonForm);
    plain->setLogFileSize(1);
    lineOf(*plain, "x");
    EXPECT_TRUE(fs::exists(dir_ / "v1.2" / "daemon-01.zip"));
}

// This form differs from the others in three ways checked here: it never creates the log, it
// ignores the size limit, and its stamp holds only the time, which allows a line to be compared as
// a whole.
TEST_F(LogWriterTest, JobHostOnlyAppendsToAnExistingFileWithTheTimeOfDay) {
    auto w = writer(lw::kJobHostForm);
    lineOf(*w, "lost");
    EXPECT_FALSE(fs::exists(log_));  // never created
    writeFile(log_, "");
    w->setLogFileSize(1);
    lineOf(*w, "nas_password = kept");
    lineOf(*w, "second");
    std::vector<std::string> got = lines(readFile(log_));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], "[07:39:16] [x.cpp][7][f][info] second");
    EXPECT_EQ(fs::directory_iterator(dir_)->path(), log_);  // nothing rotated
    EXPECT_EQ(readFile(log_).find("kept"), std::string::npos);  // still scrubbed

    // A folder at the path is not written; a path over 511 bytes is refused.
    fs::remove(log_);
    fs::create_directories(log_);
    lineOf(*w, "x");
    // 512 bytes is the first length refused, and 511 the last accepted. A refusal does not keep
    // the earlier path: `logPath()` is empty afterwards.
    w->setLogPath(std::string(512, 'a'));
    EXPECT_EQ(w->logPath(), "");
    w->setLogPath(std::string(511, 'a'));
    EXPECT_EQ(w->logPath().size(), 511u);
}

TEST_F(LogWriterTest, ServiceReportPacksTheUtilityFolder) {
    const fs::path base = dir_ / "group";
    fs::create_directories(base / "utility/logs");
    fs::create_directories(base / "utility/config");
    writeFile(base / "utility/logs/status.txt", "from logs");
    writeFile(base / "utility/config/status.txt", "from config");
    writeFile(base / "utility/.DS_Store", "finder");
    writeFile(base / "utility/logs/copy.DS_Store", "finder");
    struct {
        const lw::LogForm& form;
        std::string password;
        bool keepsDsStore;
    } cases[] = {{lw::kFernlinkForm, "report-pw", false}, {lw::kQuillonForm, "", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.form.name));
        auto w = writer(c.form);
        w->setPassword(c.password);
        const fs::path archive = dir_ / "report.zip";
        fs::remove(archive);
        std::string out = w->zipUtilityFolder(archive.string(), base.string() + "/");
        EXPECT_NE(out.find("adding: status.txt"), std::string::npos) << out;
        EXPECT_NE(out.find("adding: status(2).txt"), std::string::npos) << out;
        EXPECT_TRUE(fs::exists(base / "ServiceReport/logs/status.txt"));

        platform::ChildSpec list;
        list.program = platform::fixedPath("unzip");
        // Lists just the member names, one per line, and needs no password.
        list.arguments = {"-Z1", archive.string()};
        std::string names = platform::runChild(list).standardOutput;
        EXPECT_EQ(names.find(".DS_Store") != std::string::npos, c.keepsDsStore) << names;
        // `-P` requires an argument, but unzip uses it only for encrypted members, so a
        // placeholder does no harm where there are none.
        platform::ChildResult r = unzip(archive, c.password.empty() ? "unused" : c.password);
        ASSERT_TRUE(r.succeeded()) << r.describe();
        EXPECT_NE(r.standardOutput.find("from logs"), std::string::npos);
        EXPECT_NE(r.standardOutput.find("from config"), std::string::npos);
        if (!c.password.empty()) {
            EXPECT_FALSE(unzip(archive, "wrong").succeeded());
        }
    }
}

TEST_F(LogWriterTest, HugeFilesMoveToTheFirstFreeNumberedName) {
    auto w = writer(lw::kFernlinkForm);
    const fs::path big = dir_ / "big.log";
    // One byte below the threshold and exactly on it: the threshold itself already counts as huge.
    // The smaller size has to come first, because the larger one creates big(2).log, whose absence
    // the first pass checks.
    for (std::uint64_t size : {lw::kRenameThreshold - 1, lw::kRenameThreshold}) {
        writeFile(big, "");
        fs::resize_file(big, size);  // sparse: no real 100 MiB
        writeFile(dir_ / "big(1).log", "taken");
        w->renameFile(big.string());
        bool moved = size >= lw::kRenameThreshold;
        // After a move the original name exists again as an empty file. "big(1).log" is taken, so
        // the content goes to "big(2).log".
        EXPECT_EQ(fs::file_size(big), moved ? 0 : size);
        EXPECT_EQ(fs::exists(dir_ / "big(2).log"), moved);
        EXPECT_EQ(readFile(dir_ / "big(1).log"), "taken");
    }
    w->renameFile((dir_ / "missing.log").string());  // nothing to do, no failure
    EXPECT_EQ(w->fileRename("", 1), "");
    EXPECT_NE(readFile(log_).find("[error]"), std::string::npos);
}

TEST(ProgramForms, EachProgramHasItsOwnWriterAndFlags) {
    // Compares addresses, as each program must have an object of its own; sharing one would mix up
    // paths and flags.
    EXPECT_NE(&quillon::logWriter(), &utilitydaemon::logWriter());
    EXPECT_NE(&utilitydaemon::logWriter(), &bgpmain::logWriter());
    EXPECT_EQ(&quillon::logWriter().form(), &lw::kQuillonForm);
    EXPECT_EQ(&utilitydaemon::logWriter().form(), &lw::kUtilityDaemonForm);
    EXPECT_EQ(&bgpmain::logWriter().form(), &lw::kJobHostForm);

    testing_support::TempDir temp("forms");
    const fs::path dir = temp.path();
    quillon::setLogPath((dir / "q.log").c_str());
    // This flag belongs to the program and not to a fixture, so it keeps its value after the test
    // ends.
    quillon::iLog_enable_warning = 0;
    quillon::iLog_tell(2, __FILE__, __LINE__, ILOG_FUNCTION, "hidden %d", 1);
    quillon::iLog_tell(1, __FILE__, __LINE__, ILOG_FUNCTION, "shown %d", 2);
    std::string text = readFile(dir / "q.log");
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    // The framework runs the body of a test as a method named `TestBody`, and that is what
    // `ILOG_FUNCTION` picks up here.
    EXPECT_NE(text.find("[TestBody][info] shown 2"), std::string::npos) << text;
    EXPECT_EQ(utilitydaemon::logWriter().logPath(), "");
    fs::create_directories(dir / "utility");
    // A file that could be packed, so the empty result below comes from the form and not from an
    // empty folder.
    std::ofstream(dir / "utility/a.txt") << "a";
    EXPECT_EQ(utilitydaemon::logWriter().zipUtilityFolder((dir / "r.zip").string(), dir.string() + "/"), "");
    EXPECT_FALSE(fs::exists(dir / "r.zip"));  // the daemon has no service report
}

}  // namespace

namespace {

// Uses `lstat`, so a symbolic link is judged by itself and not by its target. Real modes are
// masked to 12 bits and can never equal 0xFFFF, so a missing file fails any comparison.
unsigned modeOf(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFF;
}

TEST_F(LogWriterTest, LogsArchivesAndReportsAreTheOwnersAlone) {
    ::umask(022);
    // Under the umask of 022 a file created with the usual 0666 would end up as 0644. Finding 0600
    // shows that the writer asks for the narrow mode itself.
    auto w = writer(lw::kFernlinkForm);
    lineOf(*w, "first");
    EXPECT_EQ(modeOf(log_), 0600u);
    // A crash left the pending archive and a temporary file of the zip library.
    writeFile(dir_ / "01.zip.new", "torn");
    writeFile(dir_ / "01.zip.new.a1B2c3", "torn");
    writeFile(dir_ / "02.zip.new.Zz9yY8", "torn");
    // Same ending as the leftovers, but "notes" is not an archive number, so the cleanup during
    // rotation must leave it alone.
    writeFile(dir_ / "notes.zip.new.abcdef", "someone else's");
    w->setLogFileSize(1);
    lineOf(*w, "second");
    ASSERT_TRUE(fs::exists(dir_ / "01.zip"));
    EXPECT_EQ(modeOf(dir_ / "01.zip"), 0600u);
    EXPECT_EQ(modeOf(log_), 0600u);
    for (const char* stale : {"01.zip.new", "01.zip.new.a1B2c3", "02.zip.new.Zz9yY8"})
        EXPECT_FALSE(fs::exists(dir_ / stale)) << stale;
    EXPECT_TRUE(fs::exists(dir_ / "notes.zip.new.abcdef"));
    EXPECT_TRUE(unzip(dir_ / "01.zip", lw::defaultArchivePassword()).succeeded());

    // The service report: its archive and copy are the owner's, and its JSON
    // files go in without passwords and tokens (one not JSON stays out).
    const fs::path base = dir_ / "group";
    writeFile(base / "utility/config/VeltrixSList.json",
              R"([{"wwn":"W1","nas_password":"Secret-Pw1","nas_token":"Tok-3141","portals":[{"admin_password":"x9"}]}])");
    // Cut off in the middle, so it cannot be parsed and its token cannot be found and removed. It
    // has to be left out entirely.
    writeFile(base / "utility/config/VeltrixSList.json.damaged-1", R"([{"nas_token":"Tok-2718")");
    writeFile(base / "utility/logs/a.txt", "plain");
    const fs::path archive = dir_ / "report.zip";
    std::string out = w->zipUtilityFolder(archive.string(), base.string() + "/");
    // The newline in the search text makes sure the name ends there and is not the start of the
    // damaged file's longer name.
    EXPECT_NE(out.find("adding: VeltrixSList.json\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("damaged"), std::string::npos) << out;
    EXPECT_EQ(modeOf(archive), 0600u);
    EXPECT_EQ(modeOf(base / "ServiceReport"), 0700u);
    platform::ChildResult r = unzip(archive, lw::defaultArchivePassword());
    ASSERT_TRUE(r.succeeded()) << r.describe();
    EXPECT_NE(r.standardOutput.find("\"W1\""), std::string::npos) << r.standardOutput;
    // "x9" sits in an object within a list within an object, so it is gone only if the removal
    // goes down through every level. The key `nas_password` must vanish along with its value.
    for (const char* secret : {"Secret-Pw1", "Tok-3141", "Tok-2718", "x9", "nas_password"})
        EXPECT_EQ(r.standardOutput.find(secret), std::string::npos) << secret;
    EXPECT_NE(readFile(base / "utility/config/VeltrixSList.json").find("Secret-Pw1"), std::string::npos);  // the original stays
}

TEST_F(LogWriterTest, NoWriterFollowsASymbolicLink) {
    const fs::path victim = dir_ / "victim.txt";
    // One form that creates its log and one that only appends to an existing file, so both ways of
    // opening are covered.
    for (const lw::LogForm* form : {&lw::kFernlinkForm, &lw::kJobHostForm}) {
        SCOPED_TRACE(std::string(form->name));
        writeFile(victim, "mine\n");
        fs::remove(log_);
        fs::create_symlink(victim, log_);
        auto w = writer(*form);
        lineOf(*w, "through the link");
        EXPECT_EQ(readFile(victim), "mine\n");
        // A link that leads nowhere does not make its target.
        fs::remove(victim);
        lineOf(*w, "again");
        // Opening with permission to create would follow a dangling link and make the target. The
        // link must also still be there, so the writer has not replaced it with a file of its own.
        EXPECT_FALSE(fs::exists(victim));
        EXPECT_TRUE(fs::is_symlink(log_));
    }
}

TEST_F(LogWriterTest, APrintedValueIsCutInTheJobHostsLog) {
    writeFile(log_, "");
    auto w = writer(lw::kJobHostForm);
    const std::string value(5000, 'v');
    lineOf(*w, value);
    const nlohmann::json jobs = nlohmann::json::array({{{"log_id", std::string(3000, 'j')}}});
    lw::tellWith(*w, 1, "x.cpp", 1, "- f", "jobs = %@", jobs);
    const std::string text = readFile(log_);
    const std::vector<std::string> got = lines(text);
    ASSERT_FALSE(got.empty());
    // The expected length is 31 bytes of fields, 1024 of value and 21 of cut mark, 1076 in all.
    // The mark gives the full length of the value, 5000, not the number of bytes left out.
    EXPECT_LT(got[0].size(), 1200u);
    EXPECT_NE(got[0].find(std::string(1024, 'v') + "... <cut: 5000 bytes>"), std::string::npos);
    EXPECT_LT(text.size(), 2600u);  // the dictionary of 3000 bytes was cut too
    // The search starts past the first line, so the mark it finds must belong to the dictionary.
    EXPECT_NE(text.find("... <cut: ", got[0].size()), std::string::npos);
    // Other forms print values whole.
    auto fern = std::make_unique<lw::LogWriter>(lw::kFernlinkForm, lw::LevelFlags{&d_, &i_, &w_, &e_, &c_}, clock_);
    fern->setLogPath((dir_ / "fern.log").string());
    lineOf(*fern, value);
    EXPECT_NE(readFile(dir_ / "fern.log").find(value), std::string::npos);
    // The text is two characters of 2 bytes each. A cut at 3 would split the second, so it falls
    // back to 2, while the mark still gives the full 4 bytes.
    EXPECT_EQ(lw::cutForLog("\xC3\xA9\xC3\xA9", 3), "\xC3\xA9... <cut: 4 bytes>");  // never inside a character
}

// A full file system (a small tmpfs in a mount namespace of this test's own).
TEST_F(LogWriterTest, OnAFullDiskEveryKeptLineIsWhole) {
    if (::unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "cannot make a mount namespace (needs root)";
    // New mount namespaces may still share mount events with the one they came from. Making
    // everything private keeps the tmpfs below from appearing in the rest of the system.
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    const fs::path small = dir_ / "small";
    fs::create_directories(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0) GTEST_SKIP() << "cannot mount a tmpfs";
    std::vector<std::string> reported;
    platform::setSystemLogSink([&](int, const std::string& text) { reported.push_back(text); });
    lw::LogWriter w(lw::kFernlinkForm, {&d_, &i_, &w_, &e_, &c_}, clock_);
    const fs::path log = small / "full.log";
    w.setLogPath(log.string());
    // A limit far beyond the 16 KiB of the tmpfs, so no rotation frees space and the disk really
    // fills up.
    w.setLogFileSize(1 << 30);
    // 400 lines of more than 90 bytes each come to over 36000 bytes, more than twice what fits.
    for (int i = 0; i < 400; ++i) lineOf(w, "line " + std::to_string(i) + " " + std::string(90, 'x'));
    platform::setSystemLogSink({});
    const std::string text = readFile(log);
    ASSERT_FALSE(text.empty());
    // `lines()` would accept a last line without its newline, so the end of the file is checked
    // separately.
    EXPECT_EQ(text.back(), '\n');
    std::size_t kept = 0;
    for (const std::string& line : lines(text)) {
        ++kept;
        EXPECT_TRUE(std::regex_match(line, std::regex(R"(\[.*\] \[x\.cpp\]\[7\]\[f\]\[info\] line \d+ x{90})"))) << line;
    }
    EXPECT_LT(kept, 400u);
    EXPECT_EQ(reported.size(), 1u);  // once, however many lines were lost
    ASSERT_FALSE(reported.empty());
    EXPECT_NE(reported[0].find("could not be written"), std::string::npos) << reported[0];
    ::umount(small.c_str());
}

}  // namespace
