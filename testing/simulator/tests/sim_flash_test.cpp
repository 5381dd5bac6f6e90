// The simulated device's firmware update: a transfer belongs to the lock
// grant it began under, and its pieces are taken only as the device frames them.
#include <gtest/gtest.h>

#include "testing/simulator/sim_handlers.h"
#include "testing/simulator/tests/sim_fixture.h"

namespace {

using namespace sim_tests;

class SimFlash : public Simulator {
protected:
    uint8_t lock(uint32_t seconds = 600) {
        auto b = block(0x0107);
        putBe32(b, 6, seconds);
        Sent s = send(b);
        EXPECT_EQ(s.result.status, TaskStatus::Good);
        return s.data.at(64);
    }
    void unlock(uint8_t key) {
        auto b = block(0x0108);
        b[4] = key;
        EXPECT_EQ(send(b, 0, DataDirection::None).result.status, TaskStatus::Good);
    }
    // The firmware completion of a command (0 when it went through).
    static uint8_t completion(const Sent& s) { return s.result.status == TaskStatus::Good ? 0 : s.sense[13]; }

    uint8_t begin(uint8_t key, uint32_t size) {
        auto b = block(0x1D01);
        b[4] = key;
        putBe32(b, 6, size);
        return completion(send(b, 0, DataDirection::None));
    }
    // A piece of PAYLOAD bytes; HEADERLENGTH the length its header names.
    uint8_t piece(uint8_t key, size_t payload, std::optional<uint32_t> headerLength = std::nullopt) {
        std::vector<uint8_t> data(64 + payload, 0x5A);
        std::fill(data.begin(), data.begin() + 64, 0);
        putLe(data, 32, headerLength.value_or(static_cast<uint32_t>(payload)), 4);
        auto b = block(0x1D02);
        b[4] = key;
        putBlockBe(b, 10, data.size(), 2);
        return completion(sendData(b, std::move(data)));
    }
};

TEST_F(SimFlash, ATransferBelongsToTheLockThatBeganIt) {
    uint8_t key = lock();
    ASSERT_EQ(begin(key, 100), 0);
    EXPECT_EQ(piece(key, 40), 0);
    EXPECT_EQ(piece(static_cast<uint8_t>(key + 1), 10), kFwInvalidLock);  // another key
    EXPECT_EQ(sim->flashState().image.size(), 40u);

    // Released: the transfer goes with the lock; the next lock starts afresh.
    unlock(key);
    key = lock();
    EXPECT_EQ(piece(key, 10), kFwInvalidParameter);
    EXPECT_TRUE(sim->flashState().image.empty());

    // Run out on the device clock: the same.
    unlock(key);
    key = lock(30);
    ASSERT_EQ(begin(key, 100), 0);
    EXPECT_EQ(piece(key, 10), 0);
    sim->advanceDeviceTime(31);
    key = lock();
    EXPECT_EQ(piece(key, 10), kFwInvalidParameter);

    // A new transfer drops the one before it.
    ASSERT_EQ(begin(key, 100), 0);
    EXPECT_EQ(piece(key, 60), 0);
    ASSERT_EQ(begin(key, 50), 0);
    EXPECT_TRUE(sim->flashState().image.empty());
    EXPECT_EQ(sim->flashState().announced, 50u);
    EXPECT_EQ(begin(0, 50), kFwInvalidLock);  // without the lock nothing begins

    // Forced free by someone else: the transfer goes as well.
    EXPECT_EQ(piece(key, 10), 0);
    EXPECT_EQ(send(block(0x010A), 0, DataDirection::None).result.status, TaskStatus::Good);
    key = lock();
    EXPECT_EQ(piece(key, 10), kFwInvalidParameter);
    EXPECT_FALSE(sim->flashState().open);
}

TEST_F(SimFlash, PiecesAreTakenOnlyAsTheDeviceFramesThem) {
    const uint8_t key = lock();
    ASSERT_EQ(begin(key, 120001), 0);
    struct Case {
        size_t payload;
        std::optional<uint32_t> headerLength;
        uint8_t completion;
    };
    const Case cases[] = {
        {60000, std::nullopt, 0},
        {60001, std::nullopt, kFwInvalidParameter},  // more than a piece holds
        {500, 499, kFwInvalidParameter},             // the header names another length
        {60000, std::nullopt, 0},
        {2, std::nullopt, kFwInvalidParameter},      // past the announced size
        {1, std::nullopt, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(piece(key, c.payload, c.headerLength), c.completion) << c.payload;
    EXPECT_EQ(sim->flashState().image.size(), 120001u);
}

}  // namespace
