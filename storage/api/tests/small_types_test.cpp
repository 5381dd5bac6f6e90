/*
 * Exercises the library's small building blocks: device ids and path identities, the array of
 * 64-bit values, the recursive mutex and the lock file shared between processes. The first two
 * parts compare plain values and results. The mutex test uses further threads, because ownership
 * shows only from outside the owner. The lock file tests redirect the fixed path to a temporary
 * directory and look at the lock through a second open of the same file.
 */
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/fixed_paths.h"
#include "testing/temp_dir.h"
#include "tidecore/basic_array.h"
#include "tidecore/device_id.h"
#include "tidecore/result_codes.h"
#include "tidecore/sync.h"

namespace {

TEST(DeviceId, EqualityAndHostAdapters) {
    struct Case {
        DeviceId a, b;
        int equal;
    };
    // Bits 0-15 hold the controller and bits 32-47 the subsystem; only these two parts are
    // compared.
    const Case cases[] = {
        {0x0000000100000003, 0xFFFF000100050003, 1},  // bits 16-31 and 48-63 are ignored
        {0x0000000100000003, 0x0000000200000003, 0},  // other subsystem
        {0x0000000100000003, 0x0000000100000004, 0},  // other controller
        {0x0000800000000000, 0x0000000000000000, 0},  // bit 47 belongs to the subsystem
        {0x0001000000000000, 0x0000000000000000, 1},  // bit 48 does not
    };
    for (const auto& c : cases) EXPECT_EQ(isDeviceIdEqual(c.a, c.b), c.equal) << std::hex << c.a << " " << c.b;

    // Once the ignored bits are dropped, both accepted ids have subsystem 0. The refused one has
    // subsystem 1.
    EXPECT_TRUE(isHBADeviceId(0x0000000000000002));
    EXPECT_TRUE(isHBADeviceId(0xFFFF0000FFFF0002));
    EXPECT_FALSE(isHBADeviceId(0x0000000100000000));

    EXPECT_EQ(deviceIdSubsystem(0xFFFF000700050003), 7);
    EXPECT_EQ(deviceIdController(0xFFFF000700050003), 3);
    EXPECT_EQ(makeDeviceId(7, 3), 0x0000000700000003u);

    uint32_t words[2] = {};
    copyDeviceId(words, 0x1234567890ABCDEF);
    // The low half of the id goes into the first word: 0x90ABCDEF, then 0x12345678.
    EXPECT_EQ(words[0], 0x90ABCDEFu);
    EXPECT_EQ(words[1], 0x12345678u);
    copyDeviceId(nullptr, 1);  // harmless
}

TEST(DeviceId, ObjectIdentifiersAndDiscoverPaths) {
    // The two start out different, so the equality below can only come from the copy.
    std::vector<uint8_t> a(DEVICE_OBJECT_ID_LENGTH, 0x11), b(DEVICE_OBJECT_ID_LENGTH, 0);
    copyDeviceObjectIdentifier(b.data(), a.data());
    EXPECT_TRUE(isDeviceObjectIdEqual(a.data(), b.data()));
    b.back() ^= 1;  // the last byte counts
    EXPECT_FALSE(isDeviceObjectIdEqual(a.data(), b.data()));
    EXPECT_FALSE(isDeviceObjectIdEqual(a.data(), nullptr));

    // Eight bytes more than the identity needs, to show that what follows it is not compared.
    constexpr size_t kPath = DISCOVER_PATH_ID_OFFSET + DISCOVER_PATH_ID_LENGTH + 8;
    auto path = [&](uint8_t kind, uint8_t fill) {
        std::vector<uint8_t> p(kPath, 0x55);  // bytes outside the identity differ freely
        p[DISCOVER_PATH_KIND_OFFSET] = kind;
        std::memset(p.data() + DISCOVER_PATH_ID_OFFSET, fill, DISCOVER_PATH_ID_LENGTH);
        return p;
    };
    struct Case {
        std::vector<uint8_t> x, y;
        int equal;
    };
    auto lastIdByteDiffers = path(2, 9);
    // A difference in the very last identity byte must still count, which fixes the length of the
    // comparison from below. trailerDiffers fixes it from above.
    lastIdByteDiffers[DISCOVER_PATH_ID_OFFSET + DISCOVER_PATH_ID_LENGTH - 1] = 0;
    auto trailerDiffers = path(3, 9);
    trailerDiffers.back() = 0;
    const Case cases[] = {
        {path(2, 9), path(2, 9), 1},         {path(3, 9), path(3, 9), 1},
        {path(2, 9), path(3, 9), 0},         {path(1, 9), path(1, 9), 0},  // only SCSI and iSCSI paths
        {path(2, 9), lastIdByteDiffers, 0},  {path(3, 9), trailerDiffers, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(isDiscoverPathEqual(c.x.data(), c.y.data()), c.equal);
    EXPECT_FALSE(isDiscoverPathEqual(nullptr, path(2, 9).data()));
}

std::vector<uint64_t> contents(BasicArray* array) {
    uint32_t size = 0;
    // EXPECT and not ASSERT, because ASSERT may be used only in functions that return void.
    EXPECT_EQ(getSizeBasicArray(array, &size), 0u);
    std::vector<uint64_t> out(size);
    for (uint32_t i = 0; i < size; ++i) EXPECT_EQ(getAtBasicArray(array, i, &out[i]), 0u);
    return out;
}

TEST(BasicArray, ListOperations) {
    BasicArray* array = nullptr;
    ASSERT_EQ(createBasicArray(&array), 0u);
    ASSERT_NE(array, nullptr);

    EXPECT_EQ(appendBasicArray(array, 10), 0u);
    EXPECT_EQ(appendBasicArray(array, 20), 0u);
    // Starting from 10, 20 the inserts give 5, 10, 20, then 5, 10, 15, 20, then 5, 10, 15, 20, 25.
    // An insert may name the count itself as its index, which appends; index 6 with five elements
    // is refused.
    EXPECT_EQ(insertAtBasicArray(array, 0, 5), 0u);   // front
    EXPECT_EQ(insertAtBasicArray(array, 2, 15), 0u);  // middle
    EXPECT_EQ(insertAtBasicArray(array, 4, 25), 0u);  // at the count: back
    EXPECT_EQ(insertAtBasicArray(array, 6, 99), 0x10Au);
    EXPECT_EQ(contents(array), (std::vector<uint64_t>{5, 10, 15, 20, 25}));

    uint64_t value = 7;
    // Reading and removing need an existing element, so the count is already out of range for
    // them. The refused read leaves value alone.
    EXPECT_EQ(getAtBasicArray(array, 5, &value), 0x10Au);  // at the count
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(removeAtBasicArray(array, 5), 0x10Au);
    EXPECT_EQ(removeAtBasicArray(array, 0), 0u);
    // After the front is gone, four elements are left, so index 3 is the last one.
    EXPECT_EQ(removeAtBasicArray(array, 3), 0u);  // the last
    EXPECT_EQ(contents(array), (std::vector<uint64_t>{10, 15, 20}));

    // Now 15 is in the list twice, at index 1 and at the end, which shows which of the two goes.
    EXPECT_EQ(appendBasicArray(array, 15), 0u);
    EXPECT_EQ(removeElementBasicArray(array, 15), 0u);  // the first equal one
    EXPECT_EQ(contents(array), (std::vector<uint64_t>{10, 20, 15}));
    EXPECT_EQ(removeElementBasicArray(array, 99), 0x100u);

    EXPECT_EQ(removeAllBasicArray(array), 0u);
    EXPECT_TRUE(contents(array).empty());
    EXPECT_EQ(appendBasicArray(array, 1), 0u);  // usable after clearing

    // Destroying takes the address of the pointer so that it can set it to null.
    EXPECT_EQ(destroyBasicArray(&array), 0u);
    EXPECT_EQ(array, nullptr);
}

TEST(BasicArray, NullListsAreRefused) {
    uint32_t size;
    uint64_t value;
    EXPECT_EQ(createBasicArray(nullptr), 0x402u);
    EXPECT_EQ(destroyBasicArray(nullptr), 0x402u);
    // Both levels are refused: no pointer variable at all, and a variable that holds null.
    BasicArray* none = nullptr;
    EXPECT_EQ(destroyBasicArray(&none), 0x402u);
    EXPECT_EQ(removeAllBasicArray(nullptr), 0x402u);
    EXPECT_EQ(getSizeBasicArray(nullptr, &size), 0x402u);
    EXPECT_EQ(getAtBasicArray(nullptr, 0, &value), 0x402u);
    EXPECT_EQ(removeAtBasicArray(nullptr, 0), 0x402u);
    EXPECT_EQ(removeElementBasicArray(nullptr, 0), 0x402u);
    EXPECT_EQ(insertAtBasicArray(nullptr, 0, 0), 0x402u);
    EXPECT_EQ(appendBasicArray(nullptr, 0), 0x402u);
}

TEST(SyncMutex, IsRecursiveAndOwnedByItsThread) {
    SyncMutex* mutex = nullptr;
    ASSERT_EQ(sync_createMutex(&mutex), 0u);
    // Taken twice by the same thread, so it must be released twice before another thread can have
    // it.
    EXPECT_EQ(sync_acquireMutex(mutex, 500000), 0u);
    EXPECT_EQ(sync_acquireMutex(mutex, 0), 0u);  // again, from the same thread

    uint32_t otherRelease = 0;
    int otherErrno = 0;
    // errno belongs to its thread, so it has to be read in the thread that made the call and
    // carried out in a variable. join() makes sure that both values are written before they are
    // checked.
    std::thread([&] {
        otherRelease = sync_releaseMutex(mutex);
        otherErrno = errno;
    }).join();
    EXPECT_EQ(otherRelease, 0x105u);
    EXPECT_EQ(otherErrno, EPERM);

    EXPECT_EQ(sync_releaseMutex(mutex), 0u);
    EXPECT_EQ(sync_releaseMutex(mutex), 0u);
    EXPECT_EQ(sync_releaseMutex(mutex), 0x105u);  // not held any more

    // Another thread can take it now, and holds it until it lets go.
    uint32_t otherAcquire = 1;
    // otherAcquire starts at 1, so the 0 checked below must come from the call. The thread also
    // releases the mutex, since it is destroyed next.
    std::thread([&] {
        otherAcquire = sync_acquireMutex(mutex, 0);
        sync_releaseMutex(mutex);
    }).join();
    EXPECT_EQ(otherAcquire, 0u);

    EXPECT_EQ(sync_destroyMutex(&mutex), 0u);
    EXPECT_EQ(mutex, nullptr);
    // The first destroy has set the pointer to null, so a second one is refused and frees nothing
    // twice.
    EXPECT_EQ(sync_destroyMutex(&mutex), 0x402u);
    EXPECT_EQ(sync_acquireMutex(nullptr, 0), 0x402u);
    EXPECT_EQ(sync_releaseMutex(nullptr), 0x402u);
}

class ProcessLock : public ::testing::Test {
protected:
    // Points the library's process_lock path into the temporary directory. TearDown takes this
    // back, as the setting lies outside the fixture and would otherwise reach later tests.
    void SetUp() override { platform::setFixedPath("process_lock", path_); }
    void TearDown() override { platform::setFixedPath("process_lock", ""); }
    // Whether a second, independent open of the file could take the lock now.
    bool othersCanLock() {
        // flock locks belong to an open of the file, not to the process, so a second open competes
        // with the library's lock even from here. The open does not create the file, so the file
        // must exist already.
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        // LOCK_NB answers at once instead of waiting. If the lock is obtained, closing the
        // descriptor gives it up again.
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return free;
    }
    // Must be declared before dir_ and path_: members are initialized in the order of their
    // declaration, and both take their value from it.
    testing_support::TempDir temp_{"process-lock"};
    const std::string dir_ = temp_.path();
    const std::string path_ = temp_.file("ps");
};

TEST_F(ProcessLock, ExcludesOthersUntilReleased) {
    int lock = -1;
    ASSERT_EQ(syncByLock(&lock), 0u);
    ASSERT_GE(lock, 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(path_));
    // With FD_CLOEXEC the descriptor closes on exec, so a program started from here does not keep
    // the lock.
    EXPECT_TRUE(::fcntl(lock, F_GETFD) & FD_CLOEXEC);
    EXPECT_FALSE(othersCanLock());

    EXPECT_EQ(syncByUnLock(&lock), 0u);
    // The reset to -1 is what lets a second unlock be refused, instead of acting on a number that
    // may by then belong to another file.
    EXPECT_EQ(lock, -1);
    EXPECT_TRUE(othersCanLock());
    EXPECT_EQ(syncByUnLock(&lock), I2_RC_INVALID_PARAMETER);

    // An existing file is reused.
    ASSERT_EQ(syncByLock(&lock), 0u);
    EXPECT_EQ(syncByUnLock(&lock), 0u);
}

TEST_F(ProcessLock, RefusesWhatIsNotItsOwnRegularFile) {
    const std::string victim = dir_ + "/victim";
    std::ofstream(victim) << "keep";
    // The link stands where the lock file should be. If it were followed, the lock would land on a
    // file that is not the library's own, so the call must fail and leave the target's content
    // alone.
    ASSERT_EQ(::symlink(victim.c_str(), path_.c_str()), 0);
    int lock = -1;
    EXPECT_EQ(syncByLock(&lock), I2_RC_FILE_IS_NOT_FOUND);
    EXPECT_EQ(lock, -1);
    std::string kept;
    std::ifstream(victim) >> kept;
    EXPECT_EQ(kept, "keep");
    // Removes the link, not its target, and frees the name for the next case.
    std::filesystem::remove(path_);

    // Opening a FIFO in blocking mode for one direction waits until the other end is opened, which
    // nobody does here.
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);  // must not hang
    EXPECT_EQ(syncByLock(&lock), I2_RC_FILE_IS_NOT_FOUND);
    std::filesystem::remove(path_);

    // The directory is missing too, so the file can be neither found nor created.
    platform::setFixedPath("process_lock", dir_ + "/missing/ps");
    EXPECT_EQ(syncByLock(&lock), I2_RC_FILE_IS_NOT_FOUND);
    EXPECT_EQ(syncByLock(nullptr), I2_RC_INVALID_PARAMETER);
}

}  // namespace
