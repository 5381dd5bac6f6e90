/*
 * Checks reading a whole file by path, and writing and reading through an open descriptor.
 * Failures come back as an empty or false result with the reason in errno, which is why errno is
 * compared right after the call.
 */
#include "platform/files/fd_io.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

TEST(WholeFile, ReadsEveryByteAndSaysWhyItCannot) {
    testing_support::TempDir dir("fd-io");
    const std::string content = std::string("a\0b", 3) + std::string(200000, 'z');  // past one read buffer
    testing_support::writeFile(dir.file("data"), content);
    EXPECT_EQ(platform::readWholeFile(dir.file("data")), content);

    testing_support::writeFile(dir.file("empty"), "");
    // An empty file is a success with an empty text, distinct from the empty optional that means
    // failure.
    EXPECT_EQ(platform::readWholeFile(dir.file("empty")), "");

    EXPECT_FALSE(platform::readWholeFile(dir.file("missing")));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(platform::readWholeFile(dir.path()));
    EXPECT_EQ(errno, EISDIR);
}

TEST(WholeFile, WriteAllThenReadToEndRoundTrip) {
    testing_support::TempDir dir("fd-io");
    const std::string content(300000, 'q');
    int fd = ::open(dir.file("out").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(platform::writeAll(fd, content));
    // Writing left the offset at the end of the file; without going back, the read would find
    // nothing.
    ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    std::string back = "kept:";
    ASSERT_TRUE(platform::readToEnd(fd, back));  // appends
    EXPECT_EQ(back, "kept:" + content);
    ::close(fd);
    // The descriptor was closed just above, so its number is no longer valid and the write must
    // fail.
    EXPECT_FALSE(platform::writeAll(fd, "x"));
    EXPECT_EQ(errno, EBADF);
}

}  // namespace
