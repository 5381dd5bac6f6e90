// Request groups and the configuration lock, through the pool and the
// transport to the simulated subsystem.
#include "storage/transport/communicator.h"

#include <gtest/gtest.h>

#include <functional>

#include "storage/transport/tests/communicator_fixture.h"
#include "testing/simulator/sim_handlers.h"

namespace {

using namespace tidecore;
using namespace testing_support;
using namespace transport_tests;
using namespace std::chrono_literals;

constexpr uint32_t kSession = 7, kOther = 8;
constexpr uint16_t kLockedOpcode = 0x0303;  // marked for the automatic lock
constexpr uint16_t kPlainOpcode = 0x0304;

class Communicator : public CommunicatorTest {
protected:
    void SetUp() override {
        CommunicatorTest::SetUp();
        sim = add(model("A"));
        sim->setHandler(kLockedOpcode, [](SimulatedSubsystem&, const SimCommand&) { return SimReply{}; });
        start();
        ASSERT_EQ(icc_discover(comm, 0), 0u);
        sim->clearRecord();
    }
    std::shared_ptr<SimulatedSubsystem> sim;
};

struct AutoLockCase {
    const char* name;
    uint16_t opcode;
    std::function<void()> setup;
    std::vector<uint16_t> sent;  // the device's record, in order
    int key;                     // byte 4 of the command (and of the release); -1: not sent
    std::function<uint32_t()> result;
    std::chrono::milliseconds slept{0};
};

uint32_t ok() { return 0; }

TEST_F(Communicator, AutomaticLockAroundMarkedCommands) {
    const std::vector<uint16_t> tenAcquires(10, 0x0107);
    auto withTen = [&](uint16_t then) {
        auto v = tenAcquires;
        v.push_back(then);
        return v;
    };
    const AutoLockCase cases[] = {
        {"takes and releases", kLockedOpcode, nullptr, {0x0107, kLockedOpcode, 0x0108}, 1, ok},
        {"reuses the session's unexpired lock", kLockedOpcode,
         [this] { ASSERT_EQ(lock(kLockAcquire, kSession), 0u); },
         {kLockedOpcode}, 1, ok},
        {"an expired lock is taken anew", kLockedOpcode,
         [this] {
             ASSERT_EQ(lock(kLockAcquire, kSession, nullptr, 60), 0u);
             sim->advanceDeviceTime(100);
             clock.advance(100s);
         },
         {0x0107, kLockedOpcode, 0x0108}, 2, ok},
        {"another session's lock stops the command", kLockedOpcode,
         [this] { ASSERT_EQ(lock(kLockAcquire, kOther), 0u); }, tenAcquires,
         -1, [] { return firmwareError(kFwLockHeld); }, 5000ms},
        {"a device without the lock gets key 0", kLockedOpcode,
         [this] { sim->setConfigLockSupported(false); }, withTen(kLockedOpcode), 0,
         ok, 5000ms},
        {"a failed command is still released", kLockedOpcode,
         [this] {
             sim->setHandler(kLockedOpcode, [](SimulatedSubsystem&, const SimCommand&) {
                 return SimReply::fail(kFwInvalidParameter);
             });
         },
         {0x0107, kLockedOpcode, 0x0108}, 1, [] { return firmwareError(kFwInvalidParameter); }},
        {"a failed release fails a good command", kLockedOpcode,
         [this] { sim->scriptSense(SimSense::firmware(kFwBadSignature), 1, 0x0108); },
         {0x0107, kLockedOpcode, 0x0108}, 1, [] { return firmwareError(kFwBadSignature); }},
        {"a failed release never hides a failed command", kLockedOpcode,
         [this] {
             sim->setHandler(kLockedOpcode, [](SimulatedSubsystem&, const SimCommand&) {
                 return SimReply::fail(kFwInvalidParameter);
             });
             sim->scriptSense(SimSense::firmware(kFwBadSignature), 1, 0x0108);
         },
         {0x0107, kLockedOpcode, 0x0108}, 1, [] { return firmwareError(kFwInvalidParameter); }},
        {"unmarked commands go as they are", kPlainOpcode, nullptr, {kPlainOpcode}, 0, ok},
        {"an opcode missing from the table is refused", 0x0100, nullptr, {}, -1,
         [] { return uint32_t(I2_RC_FIRMWARE_COMMAND_NOT_SUPPORTED); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        subs.clear();
        SetUp();
        if (c.setup) c.setup();
        sim->clearRecord();
        const auto sleptBefore = clock.slept();

        EXPECT_EQ(command(c.opcode, kSession), c.result());

        auto record = sim->recorded();
        EXPECT_EQ(opcodes(record), c.sent);
        EXPECT_EQ(clock.slept() - sleptBefore, c.slept);
        for (const auto& r : record) {
            if (r.opcode() == 0x0107) {
                EXPECT_EQ(r.cdb[6] << 24 | r.cdb[7] << 16 | r.cdb[8] << 8 | r.cdb[9], 120);  // duration
                EXPECT_EQ(r.cdb[10] << 8 | r.cdb[11], 0x50);                               // 80-byte reply
            }
            if (r.opcode() == 0x0107 || r.opcode() == 0x0108) {
                EXPECT_EQ(r.timeoutSeconds, 10u);
            }
            if (r.opcode() == c.opcode || r.opcode() == 0x0108) {
                EXPECT_EQ(r.cdb[4], c.key);
            }
            EXPECT_EQ(r.cdb[0] << 8 | r.cdb[1], 0xD8BA);
        }
    }
}

TEST_F(Communicator, GroupsAndVariants) {
    struct Row {
        uint8_t group, variant;
        uint32_t rc;
    };
    const Row rows[] = {
        {0, 2, I2_RC_INVALID_REQUEST}, {0, 9, I2_RC_INVALID_REQUEST}, {1, 0, I2_RC_NOT_SUPPORTED},
        {2, 0, I2_RC_NOT_SUPPORTED},   {4, 0, I2_RC_NOT_SUPPORTED},   {6, 0, I2_RC_NOT_SUPPORTED},
        {9, 0, I2_RC_NOT_SUPPORTED},   {3, 0, I2_RC_NO_ERROR},        {7, 4, I2_RC_NO_ERROR},
        {5, 4, I2_RC_INVALID_REQUEST},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "group " << int(row.group) << " variant " << int(row.variant));
        uint8_t input[8] = {}, output[16] = {};
        I2Request request;
        request.session = kSession;
        request.group = row.group;
        request.variant = row.variant;
        request.command = input;
        request.commandLength = sizeof input;
        request.data = output;
        request.dataLength = sizeof output;
        EXPECT_EQ(icc_sendRequest(comm, subsystem(1), &request), row.rc);
        EXPECT_EQ(request.status, row.rc);
    }
    EXPECT_TRUE(sim->recorded().empty());  // none of these reached the device
}

TEST_F(Communicator, RefusalsBeforeAnythingIsSent) {
    FirmwareCommandBlock block{};
    fcb_setOpcode(&block, kPlainOpcode);
    EXPECT_EQ(icc_sendFwIoctlRequest(nullptr, subsystem(1), kSession, 0, 10, &block, nullptr, 0), I2_RC_NULL_ARGUMENT);
    EXPECT_EQ(icc_sendFwIoctlRequest(comm, subsystem(1), kSession, 0, 10, nullptr, nullptr, 0), I2_RC_NULL_ARGUMENT);
    EXPECT_EQ(icc_sendRequest(comm, subsystem(1), nullptr), I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(command(kPlainOpcode, kSession, subsystem(2)), I2_RC_SUBSYSTEM_NOT_FOUND);
    EXPECT_EQ(command(kPlainOpcode, kSession, 0), I2_RC_SUBSYSTEM_NOT_FOUND);  // no host adapter
    EXPECT_TRUE(sim->recorded().empty());
}

TEST_F(Communicator, BypassAndDirectRoadsSkipTheTableAndTheLock) {
    for (uint16_t opcode : {kLockedOpcode, uint16_t(0x0100)}) {
        FirmwareCommandBlock block{};
        fcb_setOpcode(&block, opcode);
        block.lockKey = 0x33;
        EXPECT_EQ(icc_sendFwIoctlByPassRequest(comm, subsystem(1), kSession, 0, 10, &block, nullptr, 0),
                  opcode == kLockedOpcode ? firmwareError(kFwInvalidLock) : senseError(kSimUnknownCommand));
    }
    auto record = sim->recorded();
    ASSERT_EQ(opcodes(record), (std::vector<uint16_t>{kLockedOpcode, 0x0100}));
    EXPECT_EQ(record[0].cdb[4], 0x33);  // byte 4 as the caller left it

    sim->clearRecord();
    std::vector<uint8_t> reply(576);
    DirectPassThroughRecord direct{};
    direct.timeout = 10;
    direct.direction = kDirectionFromDevice;
    direct.cdbLength = 16;
    direct.block[2] = kPlainOpcode >> 8;
    direct.block[3] = kPlainOpcode & 0xFF;
    direct.reply = reply.data();
    direct.replySize = static_cast<uint32_t>(reply.size());
    EXPECT_EQ(icc_sendFwIoctlDirectRequest(comm, subsystem(1), kSession, 1, 10, &direct, reply.data(), 576), 0u);
    EXPECT_EQ(direct.status, 0u);
    EXPECT_EQ(opcodes(sim->recorded()), std::vector<uint16_t>{kPlainOpcode});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&reply[64 + 24])), "Veltrix R8");  // the model text
}

TEST_F(Communicator, EveryRoadOfAFirmwareBlockStampsItsSignature) {
    using Road = std::function<uint32_t(FirmwareCommandBlock&)>;
    auto viaRequest = [this](bool bypass) {
        return [this, bypass](FirmwareCommandBlock& block) {
            I2Request request;
            request.session = kSession;
            request.timeout = 10;
            request.command = &block;
            request.commandLength = FCB_LENGTH;
            return bypass ? icc_sendBypassRequest(comm, subsystem(1), &request)
                          : icc_sendRequest(comm, subsystem(1), &request);
        };
    };
    const std::pair<const char*, Road> roads[] = {
        {"icc_sendI2Request",
         [this](FirmwareCommandBlock& b) {
             return icc_sendI2Request(comm, subsystem(1), kSession, 0, 0, 0, 10, &b, nullptr, FCB_LENGTH, 0);
         }},
        {"icc_sendI2ByPassRequest",
         [this](FirmwareCommandBlock& b) {
             return icc_sendI2ByPassRequest(comm, subsystem(1), kSession, 0, 0, 0, 10, &b, nullptr, FCB_LENGTH, 0);
         }},
        {"icc_sendRequest", viaRequest(false)},
        {"icc_sendBypassRequest", viaRequest(true)},
    };
    for (const auto& [name, send] : roads) {
        SCOPED_TRACE(name);
        sim->clearRecord();
        FirmwareCommandBlock block{};  // no signature from the caller
        fcb_setOpcode(&block, kPlainOpcode);
        EXPECT_EQ(send(block), 0u);
        auto record = sim->recorded();
        ASSERT_EQ(opcodes(record), std::vector<uint16_t>{kPlainOpcode});
        EXPECT_EQ(record[0].cdb[0] << 8 | record[0].cdb[1], 0xD8BA);
    }
}

TEST_F(Communicator, TimeOutsAreCappedToTheMaximum) {
    ASSERT_EQ(command(kPlainOpcode, kSession, subsystem(1), 500), 0u);
    ASSERT_EQ(command(kPlainOpcode, kSession, subsystem(1), 5), 0u);
    auto record = sim->recorded(kPlainOpcode);
    ASSERT_EQ(record.size(), 2u);
    EXPECT_EQ(record[0].timeoutSeconds, 60u);
    EXPECT_EQ(record[1].timeoutSeconds, 5u);
}

TEST_F(Communicator, LockRequestsBelongToTheirSession) {
    const int64_t now = sim->deviceTime();
    LockStatus status{};
    ASSERT_EQ(lock(kLockAcquire, kSession, &status, 300), 0u);
    EXPECT_EQ(status.locked, 1);
    EXPECT_EQ(status.key, 1);
    EXPECT_EQ(status.expiration, uint64_t(now + 300));

    EXPECT_EQ(lock(kLockQuery, kOther, &status), 0u);
    EXPECT_EQ(status.locked, 0);  // another session's lock reads as not locked
    EXPECT_EQ(lock(kLockRenew, kOther), I2_RC_LOCK_NOT_OWNED);
    EXPECT_EQ(lock(kLockRelease, kOther), I2_RC_LOCK_NOT_OWNED);
    EXPECT_TRUE(sim->lockState().held);

    EXPECT_EQ(lock(kLockQuery, kSession, &status), 0u);
    EXPECT_EQ(status.locked, 1);
    EXPECT_EQ(lock(kLockAcquire, kSession, &status), 0u);  // already held: reported, not taken again
    EXPECT_EQ(status.key, 1);
    EXPECT_EQ(lock(kLockRenew, kSession, &status, 600), 0u);
    EXPECT_EQ(status.expiration, uint64_t(now + 600));
    EXPECT_EQ(lock(kLockRelease, kSession), 0u);
    EXPECT_FALSE(sim->lockState().held);
    EXPECT_EQ(lock(kLockQuery, kSession, &status), 0u);
    EXPECT_EQ(status.locked, 0);

    // A forced release needs no key and no ownership.
    ASSERT_EQ(lock(kLockAcquire, kSession), 0u);
    EXPECT_EQ(lock(kLockRelease, kOther, nullptr, 0, 1), 0u);
    EXPECT_FALSE(sim->lockState().held);
    EXPECT_EQ(lock(kLockRenew, kSession), I2_RC_LOCK_NOT_OWNED);

    // Variants 0 to 2 end by reading the device time; a release does not.
    auto sent = opcodes(sim->recorded());
    EXPECT_EQ(std::count(sent.begin(), sent.end(), uint16_t(0x0307)), 9);
}

TEST_F(Communicator, ALockTheDeviceLostReadsAsNotOwned) {
    ASSERT_EQ(lock(kLockAcquire, kSession, nullptr, 60), 0u);
    sim->advanceDeviceTime(100);  // the device lets the lock go: its check answers ASCQ 4
    LockStatus status{};
    status.locked = 1;
    EXPECT_EQ(lock(kLockQuery, kSession, &status), I2_RC_LOCK_NOT_OWNED);
    EXPECT_EQ(status.locked, 0);
    EXPECT_EQ(lock(kLockRenew, kSession), I2_RC_LOCK_NOT_OWNED);  // the stored lock is gone
}

TEST_F(Communicator, ACheckFailingWithAscq4LosesTheLockWhateverItsAsc) {
    struct Row {
        const char* name;
        SimSense sense;
        uint32_t rc;      // of the query
        bool keepsLock;   // the stored lock survives the failed check
    };
    SimSense noAsc;
    noAsc.ascq = 0x04;
    SimSense otherAscq;
    otherAscq.asc = 0x44;
    otherAscq.ascq = 0x05;
    const Row rows[] = {
        {"ASCQ 4 under the firmware's ASC", SimSense::firmware(kFwInvalidLock), I2_RC_LOCK_NOT_OWNED, false},
        {"ASCQ 4 without an ASC", noAsc, I2_RC_LOCK_NOT_OWNED, false},
        {"another completion is returned as it is", otherAscq,
         formCMICErrorCode(otherAscq.status, otherAscq.bytes().data(), 18), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(lock(kLockAcquire, kSession), 0u);
        sim->scriptSense(row.sense, 1, 0x010B);
        LockStatus status{};
        EXPECT_EQ(lock(kLockQuery, kSession, &status), row.rc);
        EXPECT_EQ(status.locked, row.keepsLock ? 1 : 0);
        EXPECT_EQ(lock(kLockRenew, kSession), row.keepsLock ? 0u : uint32_t(I2_RC_LOCK_NOT_OWNED));
        ASSERT_EQ(lock(kLockRelease, kSession, nullptr, 0, 1), 0u);  // forced: a clean device for the next row
    }
}

TEST_F(Communicator, LockRequestShapesAreChecked) {
    LockRequest in{};
    LockStatus out{};
    EXPECT_EQ(icc_sendI2Request(comm, subsystem(1), kSession, kRequestGroupLock, kLockAcquire, 1, 10, &in, &out, 4,
                                sizeof out),
              I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(icc_sendI2Request(comm, subsystem(1), kSession, kRequestGroupLock, kLockAcquire, 1, 10, &in, &out,
                                sizeof in, 8),
              I2_RC_INVALID_PARAMETER);
    EXPECT_TRUE(sim->recorded().empty());

    sim->setHandler(0x0107, [](SimulatedSubsystem&, const SimCommand&) {
        return SimReply::withHeader(std::vector<uint8_t>(8, 0));  // 72 bytes, not 80
    });
    EXPECT_EQ(lock(kLockAcquire, kSession), I2_RC_INVALID_DATA_BUFFER);
}

}  // namespace
