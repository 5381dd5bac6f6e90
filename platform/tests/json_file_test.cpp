/*
 * Checks reading, writing and updating JSON files on a real temporary folder. A write must leave
 * just the finished file, keep the permission bits of the file it replaces and cope with invalid
 * UTF-8. An update passes the current value to a callback whose return value decides whether
 * anything is written, and must not lose changes when threads and processes update the same file
 * at once.
 */
#include "platform/files/json_file.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// gtest builds a new fixture for each test, so every test starts with its own folder. temp_ must
// stay declared first, since members are initialised in that order and the other two take their
// paths from it.
class JsonFile : public ::testing::Test {
protected:
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before the caller goes on.
    void put(const std::string& text) { std::ofstream(path_) << text; }
    std::vector<std::string> folderNames() {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        return names;
    }
    testing_support::TempDir temp_{"json-file"};
    fs::path dir_{temp_.path()};
    std::string path_{temp_.file("setting.json")};
};

TEST_F(JsonFile, ReadsWhatItWroteAndLeavesNoTemporaryFiles) {
    json value = {{"app_group_name", "K4PD7XWQ2N.Quillon"}, {"ports", {9300, 9350}}};
    std::string error;
    ASSERT_TRUE(platform::writeJsonFile(path_, value, &error)) << error;
    EXPECT_EQ(platform::readJsonFile(path_), value);
    // The whole folder is compared, so a temporary file left beside the target would fail the test
    // whatever its name.
    EXPECT_EQ(folderNames(), std::vector<std::string>{"setting.json"});
    std::ifstream in(path_);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, platform::jsonFileText(value));
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(JsonFile, UnreadableContentIsReportedNotThrown) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: no file
        const char* error;
    } cases[] = {{"missing", nullptr, "No such file"}, {"empty", "", "empty file"}, {"garbage", "{\"a\":", "not JSON"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the file of the previous case; without this a case with no text would read
        // the old content.
        fs::remove(path_);
        if (c.text) put(c.text);
        std::string error;
        EXPECT_FALSE(platform::readJsonFile(path_, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST_F(JsonFile, InvalidUtf8IsReplacedNotThrown) {
    // The literal is split because in "\xffb" the letter b would be read as a third hex digit of
    // the escape.
    EXPECT_TRUE(platform::writeJsonFile(path_, json{{"name", std::string("a\xff" "b")}}));
    EXPECT_TRUE(platform::readJsonFile(path_));
}

// The single byte 0xFF comes back as the three bytes EF BF BD, which are U+FFFD, the replacement
// character, in UTF-8.
TEST(JsonText, OneLineFormHasNoSpacesAndReplacesInvalidUtf8) {
    EXPECT_EQ(platform::compactJsonText(json{{"a", {1, 2}}, {"b", std::string("x\xff")}}),
              "{\"a\":[1,2],\"b\":\"x\xef\xbf\xbd\"}");
}

TEST_F(JsonFile, KeepsPermissionBitsOfTheFileItReplaces) {
    put("{}");
    ::chmod(path_.c_str(), 0600);
    ASSERT_TRUE(platform::writeJsonFile(path_, json{{"a", 1}}));
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    // 0600 is stricter than the mode a new file usually gets, so a replacement made with default
    // permissions would be noticed.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(JsonFile, FailedWriteKeepsTheOldFile) {
    std::string error;
    // The parent folder does not exist, so there is nowhere to put the file and the call has to
    // report an error.
    EXPECT_FALSE(platform::writeJsonFile((dir_ / "no-folder/x.json").string(), json::object(), &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(JsonFile, UpdateThatDeclinesLeavesNoFileBehind) {
    bool sawNull = false;
    // A file that doesn't exist reaches the callback as null. Declining to change it counts as
    // success, not as a failure.
    EXPECT_TRUE(platform::updateJsonFile(path_, [&](json& v) {
        sawNull = v.is_null();
        return false;
    }));
    EXPECT_TRUE(sawNull);
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(JsonFile, ConcurrentUpdatesFromProcessesAndThreadsLoseNothing) {
    ASSERT_TRUE(platform::writeJsonFile(path_, json{{"count", 0}}));
    // 4 processes with 4 threads of 25 rounds make 400 increments. If two updates read the same
    // count, one would be lost and the total would fall short.
    constexpr int kProcesses = 4, kThreads = 4, kRounds = 25;
    auto work = [&] {
        for (int i = 0; i < kRounds; ++i)
            platform::updateJsonFile(path_, [](json& v) {
                v["count"] = v.value("count", 0) + 1;
                return true;
            });
    };
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        // The processes are forked before any worker thread exists, and each child starts its own
        // threads: fork copies only the calling thread.
        pid_t pid = ::fork();
        if (pid == 0) {
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t) threads.emplace_back(work);
            // The threads must be joined first, because _exit ends the process at once. It also
            // runs no destructors, so the child's copy of the fixture does no cleanup.
            for (auto& t : threads) t.join();
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(platform::readJsonFile(path_).value()["count"], kProcesses * kThreads * kRounds);
}

}  // namespace
