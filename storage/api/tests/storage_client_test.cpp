// The storage client: its init record, its checks, the road from
// i2_initialize through discovery and a locked command to i2_finalize, and
// the debug trace.
#include "tidecore/storage_client.h"

#include "tidecore/i2_subsystem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <list>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/fixed_paths.h"
#include "storage/api/storage_client_state.h"
#include "storage/api/tests/finalize_begun.h"
#include "storage/transport/tests/transport_fixture.h"
#include "testing/temp_dir.h"
#include "testing/joined_thread.h"

namespace {

using namespace tidecore;
using namespace testing_support;
using transport_tests::model;

// A record that `i2_initialize` accepts: the upper half of the version must be 0xBABA, while the
// lower half is free. Fields not set here, the logger among them, are zero.
I2ClientInitParams defaults() {
    I2ClientInitParams p{};
    p.iip_u32Version = 0xBABA0001;
    p.iip_u8Mode = I2_INIT_MODE_DEFAULTS;
    return p;
}

// Binary mode keeps the `\r\n` line ends that the trace test matches. A file that cannot be opened
// gives an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class StorageClient : public transport_tests::TransportTest {
protected:
    // A failed assertion can leave a test with the client still up, which would make the next
    // `i2_initialize` fail. It is finalised before the base class takes the transport down.
    void TearDown() override {
        if (ii2_client()) i2_finalize();
        TransportTest::TearDown();
    }
};

TEST(StorageClientInitRecord, CommunicationParameters) {
    struct Row {
        const char* name;
        std::function<void(I2ClientInitParams&)> fill;
        CommParams expected;  // timeout, permanent, maximum, buffer, reserved, slots, controllers
    };
    // Every value differs from its fallback (5 against 60, 3 and 7 against 1 and 2, 32 against
    // 16), so a field taken or ignored by mistake shows in the result. The mode is left to the
    // row.
    auto junk = [](I2ClientInitParams& p) {
        p.iip_u32MaxTimeout = 5;
        p.iip_u8CustomComm = 1;
        p.iip_u32CommBufferSize = 4096;
        p.iip_u8PermanentLines = 3;
        p.iip_u8MaxLines = 7;
        p.iip_u32Slots = 32;
        p.iip_u32Controllers = 2;
    };
    const Row rows[] = {
        {"mode 1 ignores every other field", junk, {60, 1, 2, 0xFFFF, 0, 16, 4}},
        {"mode 0 without custom values takes only the time-out",
         [&](I2ClientInitParams& p) {
             junk(p);
             p.iip_u8Mode = 0;
             p.iip_u8CustomComm = 0;
         },
         {5, 1, 2, 0xFFFF, 0, 16, 4}},
        {"mode 0 with custom values takes them all",
         [&](I2ClientInitParams& p) {
             junk(p);
             p.iip_u8Mode = 0;
         },
         {5, 3, 7, 4096, 0, 32, 2}},
        {"zero slots and controllers mean 16 and 4",
         [&](I2ClientInitParams& p) {
             junk(p);
             // Mode 2 takes the custom values just as mode 0 does. The zero slots and controllers
             // fall back one by one while the other custom values stay.
             p.iip_u8Mode = 2;
             p.iip_u32Slots = 0;
             p.iip_u32Controllers = 0;
         },
         {5, 3, 7, 4096, 0, 16, 4}},
        {"a time-out of 0 means 60 s",
         [](I2ClientInitParams& p) {
             p.iip_u8Mode = 0;
             p.iip_u32MaxTimeout = 0;
         },
         {60, 1, 2, 0xFFFF, 0, 16, 4}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        I2ClientInitParams p = defaults();
        row.fill(p);
        // The parameters are worked out from the record alone, so this test needs neither a client
        // nor the fixture. The `reserved` value in the rows is not compared.
        CommParams c = ii2_commParams(p);
        EXPECT_EQ(c.maxTimeout, row.expected.maxTimeout);
        EXPECT_EQ(c.permanentLines, row.expected.permanentLines);
        EXPECT_EQ(c.maxLines, row.expected.maxLines);
        EXPECT_EQ(c.bufferSize, row.expected.bufferSize);
        EXPECT_EQ(c.slots, row.expected.slots);
        EXPECT_EQ(c.controllers, row.expected.controllers);
    }
}

TEST_F(StorageClient, InitializeChecksItsRecord) {
    EXPECT_EQ(i2_initialize(nullptr), I2_RC_INVALID_PARAMETER);
    // A wrong upper half, one that is off by one, and the right value in the wrong half.
    for (uint32_t version : {0x12340001u, 0xBABB0000u, 0x0000BABAu}) {
        I2ClientInitParams p = defaults();
        p.iip_u32Version = version;
        EXPECT_EQ(i2_initialize(&p), I2_RC_INTERFACE_VERSION_NOT_SUPPORTED) << std::hex << version;
        EXPECT_EQ(ii2_client(), nullptr);
    }
    // The lowest and the highest accepted version. Each round has to finalise, or the next one
    // would be refused as already initialised.
    for (uint32_t version : {0xBABA0000u, 0xBABAFFFFu}) {
        I2ClientInitParams p = defaults();
        p.iip_u32Version = version;
        ASSERT_EQ(i2_initialize(&p), 0u) << std::hex << version;
        I2Client* first = ii2_client();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->version, version);
        // This record is valid, so the refusal can only come from the client that exists. That
        // client must stay in place, not be replaced.
        I2ClientInitParams again = defaults();
        EXPECT_EQ(i2_initialize(&again), I2_RC_ALREADY_INITIALIZED);
        EXPECT_EQ(ii2_client(), first);
        EXPECT_EQ(i2_finalize(), 0u);
        EXPECT_EQ(ii2_client(), nullptr);
    }
    EXPECT_EQ(i2_finalize(), I2_RC_NOT_INITIALIZED);
}

TEST_F(StorageClient, EveryCallNeedsTheClient) {
    // The outputs hold a pattern so that a call which writes to them before it checks for the
    // client is noticed.
    const uint32_t kUntouched = 0xA5A5A5A5;
    uint32_t count = kUntouched;
    uint64_t word = kUntouched;
    FeatureBits features{};
    FirmwareCapabilities caps{};
    std::vector<uint8_t> buffer(4096, 0xA5);
    const std::pair<const char*, std::function<uint32_t()>> calls[] = {
        {"discover", [] { return i2_discover(0); }},
        {"subsystems", [&] { return i2_getNumberOfSubsystem(&count); }},
        {"host adapters", [&] { return i2_getNumberOfHBA(&count); }},
        {"discover path", [&] { return i2_getDiscoverPath(makeDeviceId(1, 0), buffer.data(), 4096); }},
        {"change path", [] { return i2_changeSubsysPath(makeDeviceId(1, 0), 0); }},
        {"feature bits", [&] { return i2_getFeatureBits(makeDeviceId(1, 0), 1, &features); }},
        {"capabilities", [&] { return i2_getFirmwareCapabilities(makeDeviceId(1, 0), 1, &caps); }},
        {"current info", [&] { return i2_getCurrentCtrlInfo(makeDeviceId(1, 0), 1, &word); }},
        {"caches", [&] { return _getFbFc(makeDeviceId(1, 0), 1, &features, &caps); }},
        {"finalize", [] { return i2_finalize(); }},
    };
    for (const auto& [name, call] : calls) EXPECT_EQ(call(), I2_RC_NOT_INITIALIZED) << name;
    EXPECT_EQ(count, kUntouched);
    EXPECT_EQ(word, kUntouched);
    EXPECT_EQ(buffer[0], 0xA5);
    // This call answers "not supported" even without a client, so it is kept out of the table
    // above.
    EXPECT_EQ(i2_discoverByProductAndCommPath(), I2_RC_NOT_SUPPORTED);
}

TEST_F(StorageClient, FromInitializeToFinalize) {
    TempDir dir;
    ErrorHandlerConfig config{};
    config.fileFlag = 1;
    config.level = ERROR_HANDLER_LEVEL_DATA;
    const std::string logPath = dir.file("i2.log");
    config.filePath = logPath.c_str();
    config.name = "i2test";
    ErrorHandler* logger = nullptr;
    ASSERT_EQ(createErrorHandler(&logger, &config), 0u);

    // The second argument comes back below as the WWN byte and the fourth as the number of paths:
    // A has two paths, B has one.
    auto a = add(model("A", 1, 0, 2));
    auto b = add(model("B", 2, 1, 1));
    auto hba = model("H", 9);
    hba.kind = platform::devices::TargetKind::HostAdapter;
    add(hba);
    a->setHandler(0x0303, [](SimulatedSubsystem&, const SimCommand&) { return SimReply{}; });

    I2ClientInitParams p = defaults();
    p.iip_pLogger = logger;
    ASSERT_EQ(i2_initialize(&p), 0u);
    ASSERT_EQ(i2_discover(0), 0u);
    uint32_t subsystems = 0, adapters = 0;
    ASSERT_EQ(i2_getNumberOfSubsystem(&subsystems), 0u);
    ASSERT_EQ(i2_getNumberOfHBA(&adapters), 0u);
    EXPECT_EQ(subsystems, 2u);
    EXPECT_EQ(adapters, 1u);

    for (auto [device, wwn, paths] : {std::tuple{makeDeviceId(1, 0), 1, 2}, std::tuple{makeDeviceId(2, 0), 2, 1},
                                      std::tuple{DeviceId(0), 9, 1}}) {
        // The reply is 200 bytes and 464 for each path, so 1128 for A and 664 for the other two.
        // The WWN byte is read at offset 128 and the path count at 190. The host adapter answers
        // under device id 0.
        std::vector<uint8_t> buffer(200 + 464 * paths);
        ASSERT_EQ(i2_getDiscoverPath(device, buffer.data(), static_cast<uint32_t>(buffer.size())), 0u);
        EXPECT_EQ(buffer[64 + 64], wwn);
        EXPECT_EQ(buffer[64 + 126], paths);
    }

    FeatureBits features{};
    FirmwareCapabilities caps{};
    uint64_t current = 0;
    ASSERT_EQ(_getFbFc(makeDeviceId(1, 0), 1, &features, &caps), 0u);
    EXPECT_EQ(caps.fc_u16MaxLogDrv, 32);
    EXPECT_EQ(caps.fc_u8NumControllers, 2);
    EXPECT_EQ(features.fb_u32HostInterface, 1u);
    ASSERT_EQ(i2_getCurrentCtrlInfo(makeDeviceId(1, 0), 1, &current), 0u);
    // The shift binds tighter than the mask, so this reads bits 16 to 31.
    EXPECT_EQ(current >> 16 & 0xFFFF, 0x43D3u);
    EXPECT_EQ(_getFbFc(makeDeviceId(3, 0), 1, &features, &caps), I2_RC_SUBSYSTEM_NOT_FOUND);
    ASSERT_EQ(i2_getFeatureBits(0, 1, &features), 0u);  // the host adapter has its caches too

    // Discovery and the queries have left commands in the record; without clearing it the count of
    // three below would not hold.
    a->clearRecord();
    FirmwareCommandBlock block{};
    fcb_setOpcode(&block, 0x0303);
    EXPECT_EQ(icc_sendFwIoctlRequest(ii2_client()->communicator, makeDeviceId(1, 0), 5, 0, 30, &block, nullptr, 0),
              0u);
    auto record = a->recorded();
    // One request becomes three commands: 0x0107 takes the lock, the command itself carries the
    // lock key 1 in byte 4, and 0x0108 gives the lock back. The caller handles neither lock nor
    // key.
    ASSERT_EQ(record.size(), 3u);
    EXPECT_EQ(record[0].opcode(), 0x0107);
    EXPECT_EQ(record[1].opcode(), 0x0303);
    EXPECT_EQ(record[1].cdb[4], 1);
    EXPECT_EQ(record[2].opcode(), 0x0108);
    EXPECT_FALSE(a->lockState().held);

    // Path 1 exists only because A was added with two paths.
    EXPECT_EQ(i2_changeSubsysPath(makeDeviceId(1, 0), 1), 0u);
    EXPECT_EQ(i2_finalize(), 0u);
    uint32_t after = 77;
    EXPECT_EQ(i2_getNumberOfSubsystem(&after), I2_RC_NOT_INITIALIZED);
    EXPECT_EQ(after, 77u);
    // The test made the logger and has to destroy it, but only after `i2_finalize`, whose own line
    // is looked for in the log.
    destroyErrorHandler(&logger);

    const std::string log = slurp(logPath);
    // The texts are matched as they are written, spelling included, so rewording a log message
    // breaks this test.
    for (const char* line : {"_createCommunicator() ...", "icc_discover(bRescan = 0)",
                             "lock accquired, lock key = 0x01", "Lock Key = 0x01", "to auto unlock, lock key = 0x01", "i2_finalize()...",
                             "_setFeatureBits returns 0x0", "\t new subsys id: (DATA length 64)"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(StorageClient, FinalizeLetsTheCallsInFlightFinishBeforeTheClientGoes) {
    auto a = add(model("A", 1, 0, 1));
    // The first subsystem read stalls in the device until the test lets it go.
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, released = false;
    // Only the first read stalls. Waiting gives up the mutex, so later reads can enter, find
    // `entered` set and return at once.
    a->setHandler(0x0304, [&](SimulatedSubsystem&, const SimCommand&) {
        std::unique_lock lock(m);
        if (!entered) {
            entered = true;
            cv.notify_all();
            cv.wait(lock, [&] { return released; });
        }
        return SimReply{};
    });
    I2ClientInitParams p = defaults();
    ASSERT_EQ(i2_initialize(&p), 0u);
    ASSERT_EQ(i2_discover(0), 0u);

    // Readers on several threads until the interface is gone; each answer is
    // a success, "busy" (every line of the pool is taken while one call
    // stalls) or "not initialised", never a read of a freed client.
    constexpr int kReaders = 4;
    std::atomic<int> unexpected{0};
    std::atomic<uint32_t> lastUnexpected{0};
    // They end once the interface is gone; a failed assertion below lets the
    // stalled read go first, so finalising ends and every thread is joined.
    const auto release = [&] {
        {
            std::lock_guard lock(m);
            released = true;
        }
        cv.notify_all();
    };
    // Declared before the finalizer and so destroyed after it. That order matters when an
    // assertion fails, because the readers end only once finalising has taken the client away.
    std::list<testing_support::JoinedThread> readers;
    for (int i = 0; i < kReaders; ++i) {
        readers.emplace_back([&] {
            std::vector<uint8_t> buffer(576);
            for (;;) {
                uint32_t rc = i2_getSubsystemInfo(makeDeviceId(1, 0), 1, buffer.data());
                uint32_t count = 0;
                uint32_t rc2 = i2_getNumberOfSubsystem(&count);
                // Finalising may begin between the two calls, giving a success followed by "not
                // initialised". The reader then goes round once more and leaves when both calls
                // are refused.
                if (rc == I2_RC_NOT_INITIALIZED && rc2 == I2_RC_NOT_INITIALIZED) return;
                for (uint32_t code : {rc, rc2}) {
                    if (code != I2_RC_NO_ERROR && code != I2_RC_NOT_INITIALIZED && code != I2_RC_SERVICE_IS_BUSY) {
                        ++unexpected;
                        lastUnexpected = code;
                    }
                }
            }
        });
    }
    {
        std::unique_lock lock(m);
        // Finalising must not start before a read is inside the device, or it could finish with no
        // call in flight and the test would show nothing.
        cv.wait(lock, [&] { return entered; });
    }
    // A plain variable is enough, because the thread writes it and the test reads it only after
    // `join`.
    uint32_t finalized = 0xFFFFFFFF;
    testing_support::JoinedThread finalizer([&] { finalized = i2_finalize(); }, release);

    // Once finalising has begun new calls are refused, but the stalled call
    // still holds the client: it is not freed under it.
    ASSERT_TRUE(storage_api_tests::finalizeBegun());
    EXPECT_NE(ii2_client(), nullptr);
    // The stalled read has to be let go before the join: finalising waits for that read, so
    // joining first would never return.
    release();
    finalizer.join();
    for (auto& t : readers) t.join();
    EXPECT_EQ(finalized, I2_RC_NO_ERROR);
    EXPECT_EQ(ii2_client(), nullptr);
    EXPECT_EQ(unexpected.load(), 0) << std::hex << "last code 0x" << lastUnexpected.load();
    EXPECT_EQ(i2_finalize(), I2_RC_NOT_INITIALIZED);
}

TEST(StorageClientDebugTrace, AppendsOnlyToAnExistingFile) {
    TempDir dir;
    const std::string trace = dir.file("i2dbg.txt");
    platform::setFixedPath("i2_debug_trace", trace);

    pi2_logInfoMsg("nobody asked for %d", 1);
    // `access` fails when the file is missing, so the first message neither created the file nor
    // is kept for later.
    EXPECT_NE(::access(trace.c_str(), F_OK), 0);  // never created

    std::ofstream(trace) << "before\n";
    pi2_logInfoMsg("value %d of %s", 42, "forty-two");
    pi2_logInfoMsg("%s", std::string(400, 'x').c_str());
    const std::string text = slurp(trace);
    // The whole file has to match: the old line is still first, each message has a time stamp and
    // ends in `\r\n`, and the 400 characters are cut to 255.
    std::regex expected("before\n"
                        "\\(\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\\) value 42 of forty-two\r\n"
                        "\\([^)]*\\) x{255}\r\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;

    // A link planted at the trace's place is not followed.
    const std::string victim = dir.file("victim");
    std::ofstream(victim) << "keep";
    ::unlink(trace.c_str());
    // `symlink` fails if the name is taken, so the trace file is removed first. The target exists
    // and is writable, so a trace that followed the link would change its content.
    ASSERT_EQ(::symlink(victim.c_str(), trace.c_str()), 0);
    pi2_logInfoMsg("through the link");
    EXPECT_EQ(slurp(victim), "keep");
    platform::setFixedPath("i2_debug_trace", "");
}

}  // namespace
