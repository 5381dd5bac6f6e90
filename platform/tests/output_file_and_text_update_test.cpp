/*
 * Checks that a child's output is added to a file, and that a text file can be edited through a
 * callback that receives its contents and says whether to write them back. The files live in a
 * temporary folder made for each test.
 */
#include "platform/files/json_file.h"
#include "platform/process/child_process.h"
#include "testing/file_text.h"
#include "testing/process_wait.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

using namespace std::chrono_literals;
using testing_support::readFile;

TEST(StartChild, OutputAndErrorGoToTheOutputFileInOrder) {
    testing_support::TempDir scratch;
    fs::path dir = scratch.path();
    fs::path log = dir / "server.log";
    // The unnamed stream closes at the end of this statement, so the line is in the file before
    // the child opens it. Finding it again later shows that output is appended.
    std::ofstream(log) << "kept\n";
    platform::ChildSpec spec;
    spec.program = "/bin/sh";
    spec.arguments = {"-c", "echo out; echo err >&2; echo out2"};
    spec.outputFile = log.string();
    std::string error;
    auto pid = platform::startChild(spec, &error);
    ASSERT_TRUE(pid) << error;
    // startChild does not wait for the child, so the file is read only after it has exited.
    testing_support::waitForExit(*pid, 20s);
    EXPECT_EQ(readFile(log), "kept\nout\nerr\nout2\n");
}

TEST(UpdateTextFile, RewritesWholeOrLeavesAlone) {
    testing_support::TempDir scratch;
    fs::path dir = scratch.path();
    fs::path file = dir / "nginx.conf";
    std::ofstream(file) << "listen 1;\n";
    EXPECT_TRUE(platform::updateTextFile(file.string(), [](std::string& t) {
        EXPECT_EQ(t, "listen 1;\n");
        t = "listen 2;\n";
        return true;
    }));
    EXPECT_EQ(readFile(file), "listen 2;\n");
    // Returning false means there is nothing to write, which still counts as success.
    EXPECT_TRUE(platform::updateTextFile(file.string(), [](std::string&) { return false; }));
    EXPECT_EQ(readFile(file), "listen 2;\n");

    fs::path missing = dir / "missing.conf";
    // A missing file reaches the callback as empty text, and is not created when the callback
    // returns false.
    EXPECT_TRUE(platform::updateTextFile(missing.string(), [](std::string& t) {
        EXPECT_EQ(t, "");
        return false;
    }));
    EXPECT_FALSE(fs::exists(missing));
    std::string error;
    // Here the callback asks for a write, but the parent folders do not exist. They are not
    // created, and the call fails with a reason.
    EXPECT_FALSE(platform::updateTextFile((dir / "no/such/folder/x").string(),
                                          [](std::string&) { return true; }, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
