/*
 * Tests the pool that hands communication requests to lines, from taking a line to the record in
 * the simulated device. The fixture starts the transport with one subsystem and an open handle,
 * and the tests build a pool and pass work to assignWorkToResource. Two results are kept apart
 * throughout: the return value tells whether a line took the work, and the request's status tells
 * what came of the command. Stalls hold lines in use, and a manual clock makes retries and idle
 * limits run without real waiting.
 */
#include "storage/transport/request_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "storage/transport/comm_line.h"
#include "storage/transport/tests/transport_fixture.h"
#include "testing/firmware_request.h"
#include "testing/temp_dir.h"
#include "tidecore/error_handler.h"

#include <fstream>
#include <sstream>
#include "tidecore/result_codes.h"
#include "testing/joined_thread.h"

namespace {

using namespace tidecore;
using namespace testing_support;
using namespace std::chrono_literals;
using transport_tests::model;

// A firmware request as the communication layer makes it.
struct Firmware : FirmwareRequest {
    Firmware(IbHandle* h, uint16_t opcode, size_t length = 576) : FirmwareRequest(h, blockFor(opcode), length) {}
    static std::array<uint8_t, 32> blockFor(uint16_t opcode) {
        auto b = firmwareBlock(opcode);
        // This opcode needs byte 14 set to choose reading, so the block is completed here for the
        // tests that send it.
        if (opcode == 0x0307) b[14] = 1;  // read the time
        return b;
    }
};

class RequestPool : public transport_tests::TransportTest {
protected:
    // The subsystem is added before ib_initialize so that the first discovery finds it and no wait
    // for the monitors is needed before open().
    void SetUp() override {
        TransportTest::SetUp();
        sim = add(model("A"));
        ASSERT_EQ(ib_initialize(nullptr), 0u);
        handle = open();
        ASSERT_NE(handle, nullptr);
    }
    void TearDown() override {
        // The pool goes before the base class takes the transport down. Tests that destroy the
        // pool themselves leave the pointer null, so it is not destroyed twice.
        if (pool) destroyResourcePool(&pool);
        TransportTest::TearDown();
    }
    // By default extra lines, those above the permanent count, are destroyed after their work.
    // Tests that want them kept pass 0 for destroyAfterUse.
    void makePool(uint32_t permanent, uint32_t maximum, ResourceOps ops = commLineOps(), uint8_t destroyAfterUse = 1,
                  uint32_t idle = 0) {
        ResourcePoolConfig config;
        config.permanent = permanent;
        config.maximum = maximum;
        config.ops = ops;
        config.destroyAfterUse = destroyAfterUse;
        config.idleLimitSeconds = idle;
        ASSERT_EQ(createResourcePool(&pool, config), 0u);
    }

    std::shared_ptr<SimulatedSubsystem> sim;
    IbHandle* handle = nullptr;
    ResourcePool* pool = nullptr;
};

TEST_F(RequestPool, AThirdConcurrentRequestFindsNoFreeLine) {
    makePool(1, 2);
    sim->scriptStall(2, 0x0304);
    Firmware a(handle, 0x0304), b(handle, 0x0304), c(handle, 0x0304);
    // Starts at a value other than success, so that a zero after the join must come from the call.
    uint32_t ra = 1, rb = 1;
    const auto release = [&] { sim->releaseStalls(); };
    testing_support::JoinedThread ta([&] { ra = assignWorkToResource(pool, &a.work); }, release);
    testing_support::JoinedThread tb([&] { rb = assignWorkToResource(pool, &b.work); }, release);
    // Both lines must be held by stalled commands before the third request is tried. Without the
    // wait it could get a line itself.
    ASSERT_TRUE(sim->waitForStalled(2));

    // The pool does not queue: when the maximum is in use, the caller is refused at once and may
    // try again later.
    EXPECT_EQ(assignWorkToResource(pool, &c.work), I2_RC_SERVICE_IS_BUSY);
    EXPECT_EQ(c.request.status, 0x1103u);  // still pending: nothing was sent
    EXPECT_EQ(sim->recorded().size(), 2u);

    sim->releaseStalls();
    ta.join();
    tb.join();
    EXPECT_EQ(ra, 0u);
    EXPECT_EQ(rb, 0u);
    EXPECT_EQ(a.request.status, 0u);
    EXPECT_EQ(b.request.status, 0u);
    EXPECT_EQ(a.request.returnedLength, 576u);

    // The extra line went after its work; lines are free again.
    Firmware d(handle, 0x0304);
    EXPECT_EQ(assignWorkToResource(pool, &d.work), 0u);
    EXPECT_EQ(d.request.status, 0u);
}

TEST_F(RequestPool, BusyAnswersAreTriedTenTimesOneSecondApart) {
    makePool(1, 2);
    struct Case {
        unsigned busy;
        bool senseAfter;
        uint32_t status;
        size_t attempts;
        std::chrono::nanoseconds slept;
    };
    // Ten tries have nine pauses between them, so ten busy answers end in 0x4000 after 9 s, while
    // nine leave the tenth try to succeed. Three busy answers and then sense data make 4 tries and
    // 3 s.
    const Case cases[] = {
        {10, false, 0x4000, 10, 9s},
        {9, false, 0, 10, 9s},
        {0, false, 0, 1, 0s},
        {3, true, 0x45800402, 4, 3s},  // another failure ends the tries
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.busy);
        sim->clearRecord();
        // A clock of its own for each case lets slept() start from zero.
        platform::ManualClock fresh;
        setTransportClock(&fresh);
        sim->scriptBusy(c.busy);
        if (c.senseAfter) sim->scriptSense(SimSense::firmware(kFwInvalidLock));
        Firmware f(handle, 0x0304);
        EXPECT_EQ(assignWorkToResource(pool, &f.work), 0u);
        EXPECT_EQ(f.request.status, c.status);
        EXPECT_EQ(sim->recorded().size(), c.attempts);
        EXPECT_EQ(fresh.slept(), c.slept);
        // The transport holds a pointer to the clock, so the fixture's clock is put back before
        // the local one goes out of scope.
        setTransportClock(&clock);
    }
}

TEST_F(RequestPool, AFirmwareBlockReachesTheDeviceAsSixteenBytes) {
    makePool(1, 2);
    Firmware f(handle, 0x0304);
    // Marks the second half of the 32-byte block with 0xB0 to 0xBF. None of these bytes may turn
    // up in the recorded CDB.
    for (size_t i = 16; i < 32; ++i) f.block[i] = static_cast<uint8_t>(0xA0 + i);
    ASSERT_EQ(assignWorkToResource(pool, &f.work), 0u);
    EXPECT_EQ(f.request.status, 0u);
    EXPECT_EQ(f.request.commandLength, 16u);
    auto rec = sim->recorded();
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].cdb, std::vector<uint8_t>(f.block.begin(), f.block.begin() + 16));
    EXPECT_EQ(rec[0].timeoutSeconds, 10u);
    EXPECT_EQ(f.request.returnedLength, 576u);
    EXPECT_EQ(f.data[64 + 24], 'V');  // the subsystem's model text arrived
}

TEST_F(RequestPool, InbandGroupsSendNothingAndDirectPassThroughSendsOnce) {
    makePool(1, 2);
    // Work of these two groups finishes with status 0 although the device sees no command.
    for (uint8_t group : {uint8_t{3}, uint8_t{7}}) {
        Firmware f(handle, 0x0304);
        f.request.group = group;
        EXPECT_EQ(assignWorkToResource(pool, &f.work), 0u);
        EXPECT_EQ(f.request.status, 0u);
    }
    EXPECT_TRUE(sim->recorded().empty());

    enum class Fault { None, Sense, Busy };
    struct Case {
        Fault fault;
        uint32_t status;
        uint32_t senseLength;
    };
    // Sense data is reported with its length of 18 bytes, while a busy answer has none. Busy is
    // passed straight on here instead of being tried ten times as for a firmware request.
    const Case cases[] = {{Fault::None, 0, 0}, {Fault::Sense, 0x45800402, 18}, {Fault::Busy, 0x4000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        sim->clearRecord();
        if (c.fault == Fault::Sense) sim->scriptSense(SimSense::firmware(kFwInvalidLock));
        if (c.fault == Fault::Busy) sim->scriptBusy(1);
        uint8_t reply[80] = {};
        DirectPassThroughRecord rec{};
        // Differs from the 10 s seen for a firmware request, so the check on the recorded command
        // proves that the record's own time-out was used.
        rec.timeout = 60;
        rec.direction = 1;
        rec.cdbLength = 0x10;
        auto block = firmwareBlock(0x0307);
        block[14] = 1;
        // The record carries the whole 32-byte block, while cdbLength says that 16 bytes of it are
        // the command.
        std::memcpy(rec.block, block.data(), 32);
        rec.reply = reply;
        rec.replySize = sizeof reply;
        I2Request request;
        request.group = 0;
        request.variant = 1;
        request.command = &rec;
        CommWork work{handle, &request};
        EXPECT_EQ(assignWorkToResource(pool, &work), 0u);
        EXPECT_EQ(request.status, c.status);
        // The outcome is written twice, to the request and to the record, and the two must agree.
        EXPECT_EQ(rec.status, c.status);
        EXPECT_EQ(rec.senseLength, c.senseLength);
        EXPECT_EQ(sim->recorded().size(), 1u);  // one pass-through, no busy tries
        EXPECT_EQ(sim->recorded()[0].timeoutSeconds, 60u);
        if (c.fault == Fault::None) {
            int64_t t;
            // The time is 8 bytes at offset 64 of the reply, copied out because a byte buffer
            // gives no promise of alignment for int64_t.
            std::memcpy(&t, reply + 64, 8);
            EXPECT_EQ(t, sim->deviceTime());
        }
        if (c.fault == Fault::Sense) {
            EXPECT_EQ(rec.sense[0], 0x70);
        }
    }
}

// The line operations with counts of lines made and destroyed.
std::atomic<int> gCreated{0}, gDestroyed{0};
// The replaced operations count and then call the real ones, so the pool works as usual. The
// lambdas capture nothing, which is why the counts live outside the function and run on for the
// whole process.
ResourceOps countingOps() {
    ResourceOps ops = commLineOps();
    ops.create = [](const ResourcePoolConfig& c, bool permanent, ResourceHandle* out) {
        ++gCreated;
        return icl_createCommLine(c, permanent, out);
    };
    ops.destroy = [](ResourceHandle* line) {
        ++gDestroyed;
        return icl_destroyCommLine(line);
    };
    return ops;
}

TEST_F(RequestPool, ExtraLinesKeptAfterUseAreCollectedWhenIdle) {
    makePool(1, 2, countingOps(), /*destroyAfterUse=*/0, /*idle=*/30);
    EXPECT_EQ(gCreated, 1);
    sim->scriptStall(1);
    Firmware a(handle, 0x0304), b(handle, 0x0304);
    testing_support::JoinedThread ta([&] { assignWorkToResource(pool, &a.work); }, [&] { sim->releaseStalls(); });
    // Once this command is stalled the permanent line is taken, so the next request can only be
    // served by creating an extra one.
    ASSERT_TRUE(sim->waitForStalled(1));
    EXPECT_EQ(assignWorkToResource(pool, &b.work), 0u);  // on a new extra line
    sim->releaseStalls();
    ta.join();
    EXPECT_EQ(gCreated, 2);

    Firmware c(handle, 0x0304);
    EXPECT_EQ(assignWorkToResource(pool, &c.work), 0u);  // a free line is reused
    EXPECT_EQ(gCreated, 2);

    // The limit must be exceeded, not just reached: at 30 s the line stays, and at 31 s it is
    // collected.
    clock.advance(30s);
    EXPECT_EQ(collectResource(pool), 0u);
    EXPECT_EQ(gDestroyed, 0);
    clock.advance(1s);
    EXPECT_EQ(collectResource(pool), 0u);
    EXPECT_EQ(gDestroyed, 1);  // the idle extra line; the permanent one stays
    EXPECT_EQ(destroyResourcePool(&pool), 0u);
    EXPECT_EQ(pool, nullptr);
    // One for the idle line collected above and one for the permanent line that went with the
    // pool.
    EXPECT_EQ(gDestroyed, 2);
}

TEST_F(RequestPool, PoolAndLinesLogToTheClientHandler) {
    TempDir dir;
    std::string path = dir.file("i2.log");
    ErrorHandlerConfig lc{};
    lc.fileFlag = 1;
    lc.level = ERROR_HANDLER_LEVEL_INFO;
    lc.filePath = path.c_str();
    ErrorHandler* logger = nullptr;
    ASSERT_EQ(createErrorHandler(&logger, &lc), 0u);

    ResourcePoolConfig config;
    config.logger = logger;
    config.ops = commLineOps();
    ASSERT_EQ(createResourcePool(&pool, config), 0u);
    // Uses up the ten tries, so that the failure lines with 0x4000 are written to the log.
    sim->scriptBusy(10);
    Firmware f(handle, 0x0304);
    // Unlike assignWorkToResource, sendThrough gives the device's busy state as its return value.
    EXPECT_EQ(f.sendThrough(pool), I2_RC_DEVICE_IS_BUSY);
    // The pool logs while it destroys its lines, so it has to go before the logger. The file is
    // read only after the logger is closed.
    EXPECT_EQ(destroyResourcePool(&pool), 0u);
    destroyErrorHandler(&logger);

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    for (const char* line : {"_createResourcePool() ... ", "icl_createCommLine() ...", "_processWork()",
                             "_sendIoctlRequest()... return 0x4000", "icl_assignCommLine(), _processWork() failed",
                             "_destroyResourceArray(COMMLINE, fulltime)", "_destroyResourceArray(COMMLINE, parttime)"}) {
        EXPECT_NE(text.str().find(line), std::string::npos) << line;
    }
}

TEST_F(RequestPool, RefusesBadConfigurationsAndArguments) {
    ResourcePoolConfig config;
    config.ops = commLineOps();
    // More permanent lines than the maximum allows cannot be satisfied, so the configuration is
    // refused before a pool exists.
    config.permanent = 3;
    config.maximum = 2;
    EXPECT_EQ(createResourcePool(&pool, config), I2_RC_INVALID_PARAMETER);
    config.permanent = 1;
    // With the counts valid again, the missing operation is the only thing left to refuse.
    config.ops.isTimedOut = nullptr;
    EXPECT_EQ(createResourcePool(&pool, config), I2_RC_INVALID_PARAMETER);
    config.ops = commLineOps();
    EXPECT_EQ(createResourcePool(nullptr, config), I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(pool, nullptr);
    EXPECT_EQ(destroyResourcePool(nullptr), I2_RC_INVALID_PARAMETER);
    // pool is still null here, and a pointer to a null pool is refused just like a null pointer.
    EXPECT_EQ(destroyResourcePool(&pool), I2_RC_INVALID_PARAMETER);

    makePool(0, 1);  // no permanent line: every request makes its own
    EXPECT_EQ(assignWorkToResource(pool, nullptr), I2_RC_INVALID_PARAMETER);
    Firmware f(handle, 0x0304);
    EXPECT_EQ(assignWorkToResource(pool, &f.work), 0u);
    EXPECT_EQ(f.request.status, 0u);
    // Work without a request has no status field to report in, so the error comes back as the
    // return value.
    CommWork noRequest{handle, nullptr};
    EXPECT_EQ(assignWorkToResource(pool, &noRequest), I2_RC_INVALID_PARAMETER);
}

TEST_F(RequestPool, ALineBufferIsBoundedByWhatOneCommandCarries) {
    // The size asked for is capped at 0xFFFF and then 68 bytes are added: 512 gives 580, and
    // 0x10000 gives the same 65603 as 0xFFFF.
    for (auto [asked, bytes] : {std::pair<uint64_t, uint64_t>{0, 68}, {512, 580}, {0xFFFF, 0xFFFF + 68},
                                {0x10000, 0xFFFF + 68}, {0xFFFFFFFF, 0xFFFF + 68}})
        EXPECT_EQ(commLineBufferBytes(asked), bytes) << asked;
    // A pool asked for 4 GiB lines serves as any other.
    ResourcePoolConfig config;
    config.permanent = 1;
    config.maximum = 1;
    config.ops = commLineOps();
    config.bufferSize = 0xFFFFFFFF;
    ASSERT_EQ(createResourcePool(&pool, config), 0u);
    Firmware f(handle, 0x0304);
    EXPECT_EQ(assignWorkToResource(pool, &f.work), 0u);
    EXPECT_EQ(f.request.status, 0u);
}

TEST_F(RequestPool, ManyThreadsSendingWhileDevicesComeAndGo) {
    makePool(2, 4);
    // These busy answers are spread over whichever requests meet them. One that gets ten in a row
    // ends with 0x4000, which is why that status counts as done below.
    sim->scriptBusy(20);
    constexpr int kThreads = 8, kEach = 30;
    std::atomic<int> done{0}, refused{0}, other{0};
    std::atomic<bool> stop{false};
    // Attaches and detaches another subsystem over and over, so that device changes run alongside
    // the sends to the first one.
    std::thread plugger([&] {
        while (!stop) {
            auto extra = SimulatedSubsystem::create(model("X", 9));
            extra->attach();
            extra->detach();
        }
    });
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // The sum of thread and round number makes the two opcodes alternate, so different
                // commands are on the lines at the same time.
                Firmware f(handle, (t + i) % 2 ? 0x0304 : 0x0307);
                uint32_t rc = assignWorkToResource(pool, &f.work);
                // Eight threads share at most four lines, so refusals are expected and are not
                // tried again.
                if (rc == I2_RC_SERVICE_IS_BUSY) ++refused;
                else if (rc == 0 && (f.request.status == 0 || f.request.status == 0x4000)) ++done;
                else ++other;
            }
        });
    }
    for (auto& s : senders) s.join();
    // Set only after the senders have finished, so that devices come and go during the whole run.
    stop = true;
    plugger.join();
    EXPECT_EQ(other, 0);
    // No request may be lost or counted twice: 8 threads with 30 requests each make 240.
    EXPECT_EQ(done + refused, kThreads * kEach);
    EXPECT_GT(done, 0);
    // The last arrivals and removals of the extra subsystem may still be in progress. After the
    // wait only the fixture's own subsystem must remain.
    ib_waitForMonitors();
    uint32_t found = 0;
    discover(found);
    EXPECT_EQ(found, 1u);
}

}  // namespace
