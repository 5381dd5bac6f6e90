// A Quillon of its own for each test: a copy of the build tree's bundle (its
// programs linked, its files copied) and a group container folder, both in a
// fresh temporary folder that nginx's workers may read.
#pragma once

#include "platform/time/clock.h"
#include "testing/file_text.h"
#include "testing/process_state_guard.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace quillon_test {

namespace fs = std::filesystem;

// The supervisor's waits end on what it waits for: a process ending (its
// process descriptor turns readable), a process starting or taking a new
// title, or a listening port opening or closing. A wait in which none of
// that happens lasts its full length, real time. Meant for the tests that
// run in a pid namespace of their own, where every process is the test's.
class ReadinessClock final : public platform::Clock {
public:
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
    std::chrono::system_clock::time_point wallNow() override { return std::chrono::system_clock::now(); }
    void sleepFor(std::chrono::nanoseconds d) override { waitForChange(d); }
    // Waits at most LIMIT for one of those events; false when none came.
    bool waitForChange(std::chrono::nanoseconds limit);
};

using testing_support::readFile;
using testing_support::writeFile;

// HTTP GET of http://127.0.0.1:PORT/PATH; the status code and body, or
// status 0 when nothing answers.
struct Reply {
    long status = 0;
    std::string body;
};
Reply httpGet(int port, const std::string& path);

// A listening TCP socket on 127.0.0.1:PORT, closed with the object.
class Listener {
public:
    explicit Listener(int port);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

private:
    int fd_ = -1;
};

// The process ids in this pid namespace, and those of them that are zombies.
std::set<int> allPids();
std::set<int> zombiePids();

class QuillonTest : public ::testing::Test {
protected:
    void SetUp() override;

    // What a test changes for the whole process (the port probe among it) is put back at its end.
    testing_support::ProcessStateGuard processState;
    std::unique_ptr<testing_support::TempDir> scratch;
    fs::path root;     // the temporary folder
    fs::path bundle;   // root/Quillon.app
    fs::path resources;
    std::string group;  // the group folder, ending in "/"
    ReadinessClock clock;
};

}  // namespace quillon_test
