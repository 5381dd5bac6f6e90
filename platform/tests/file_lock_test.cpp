// The advisory file lock: what it opens, what it refuses, and that a held
// lock keeps a second holder out.
#include "platform/files/file_lock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(FileLock, OpensOrMakesARegularFileAndRefusesAnythingElse) {
    testing_support::TempDir dir;
    const std::string made = dir.file("made");
    int fd = platform::openLockFile(made, 0640);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write |
                                                                   fs::perms::group_read);
    // A lock taken with flock belongs to the open file, not to the process. A program started with
    // a copy of the descriptor could keep the lock held after its owner closed it.
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    ::close(fd);

    // An existing file, even one this user may only read, is opened as it is.
    fs::permissions(made, fs::perms::owner_read);
    // The mode argument matters only when the file is made: this one exists with read permission
    // alone and still opens.
    fd = platform::openLockFile(made, 0600);
    EXPECT_GE(fd, 0);
    ::close(fd);

    const std::string link = dir.file("link"), fifo = dir.file("fifo");
    fs::create_symlink(made, link);
    // A fifo is a useful case because a plain open of one can block until the other end is opened;
    // here the call must return with EINVAL.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Refused {
        std::string path;
        platform::Links links;
        int error;
    };
    for (const auto& r : {Refused{link, platform::Links::Refuse, ELOOP}, Refused{fifo, platform::Links::Refuse, EINVAL},
                          Refused{dir.file("missing/below"), platform::Links::Refuse, ENOENT}}) {
        SCOPED_TRACE(r.path);
        // Cleared so that an error number left by the previous case can't make this one pass.
        errno = 0;
        EXPECT_EQ(platform::openLockFile(r.path, 0600, r.links), -1);
        EXPECT_EQ(errno, r.error);
    }
    // The link refused with ELOOP above opens once following is asked for, so the refusal came
    // from the Links choice and not from its target.
    fd = platform::openLockFile(link, 0600, platform::Links::Follow);
    EXPECT_GE(fd, 0);
    ::close(fd);
}

TEST(FileLock, AHeldLockKeepsAnotherHolderOutUntilReleased) {
    testing_support::TempDir dir;
    const std::string path = dir.file("shared");
    // The path is opened twice on purpose: each open is a holder of its own, even within one
    // process, while a duplicated descriptor would share the first one's lock.
    const int first = platform::openLockFile(path, 0600), second = platform::openLockFile(path, 0600);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_TRUE(platform::lockFile(first, LOCK_EX));
    errno = 0;
    // LOCK_NB is needed: the holder is this same thread, so a blocking request would never return.
    EXPECT_FALSE(platform::lockFile(second, LOCK_EX | LOCK_NB));
    EXPECT_EQ(errno, EWOULDBLOCK);
    EXPECT_TRUE(platform::unlockFile(first));
    EXPECT_TRUE(platform::lockFile(second, LOCK_EX | LOCK_NB));
    ::close(first);
    ::close(second);
}

}  // namespace
