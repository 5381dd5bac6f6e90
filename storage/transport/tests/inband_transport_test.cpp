/*
 * Runs the in-band transport against simulated subsystems and small hand-written backends that are
 * published in the device registry. A typical test adds targets, starts the transport with
 * ib_initialize, discovers and opens a handle, sends a command and then compares the return code
 * with what the simulator recorded. Targets added before the start are found by the first
 * discovery, while later arrivals, removals and power events are handled by monitors, so those
 * tests call ib_waitForMonitors before they look at the result. Other tests cover driver versions,
 * the topology by host port and the lock taken around commands to USB bridges.
 */
#include "storage/transport/inband_transport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <cstring>
#include <thread>

#include "storage/transport/tests/transport_fixture.h"
#include "testing/running_port.h"
#include "tidecore/result_codes.h"
#include "testing/joined_thread.h"

namespace {

using namespace tidecore;
using namespace testing_support;
using transport_tests::model;
namespace dev = platform::devices;

// Copies the bytes out because a field in a packed byte table need not be aligned for a direct
// 64-bit read. The value is taken in the host's byte order.
uint64_t u64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
uint16_t u16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

class InbandTransport : public transport_tests::TransportTest {};

// A backend for targets that are never sent to.
struct EchoLessBackend : dev::DeviceBackend {
    // Returns a default result without looking at the request, which is enough where only the
    // arrival and removal of targets matter.
    dev::PassThroughResult passThrough(uint64_t, uint64_t, const dev::PassThroughRequest&) override { return {}; }
};

// Four targets are attached, but only A and B count as subsystems: C carries another vendor's name
// and H is a host adapter, which a separate device type finds.
TEST_F(InbandTransport, DiscoveryFillsTheScratchTable) {
    add(model("A", 0x11));
    add(model("B", 0x22, 0, 2));
    auto other = model("C");
    other.vendor = "Othercorp";  // not one of ours
    add(other);
    auto hba = model("H");
    hba.kind = dev::TargetKind::HostAdapter;
    add(hba);

    const auto before = clock.now();
    ASSERT_EQ(ib_initialize(nullptr), 0u);
    EXPECT_EQ(clock.now(), before);  // the first discovery was done: no 60 s wait

    uint32_t found = 0;
    auto table = discover(found);
    ASSERT_EQ(lastDiscover, 0u);
    ASSERT_EQ(found, 2u);
    const uint32_t size = deviceEntrySize(kControllers);
    // One entry is a 136-byte head followed by room for four paths of 464 bytes: 4 * 464 + 136 =
    // 1992. The 2000-byte buffers in these tests therefore hold exactly one entry.
    ASSERT_EQ(size, 4u * 464 + 136);
    struct Want {
        uint64_t id;
        const char* model;
        uint8_t wwnLast;
        uint16_t paths;
    };
    // The expected id has the position in discovery order in its upper 32 bits, counted from 1,
    // and zero in the lower half.
    const Want want[] = {{1ull << 32, "Veltrix A", 0x11, 1}, {2ull << 32, "Veltrix B", 0x22, 2}};
    for (uint32_t i = 0; i < found; ++i) {
        SCOPED_TRACE(i);
        // Offsets within an entry: id at 0, vendor at 8, model at 32, the WWN at 57 with its
        // eighth byte at 64, and the path count at 126. Paths start at 136, so the second path of
        // B is at 136 + 464 = 600.
        const uint8_t* e = &table[i * size];
        EXPECT_EQ(u64(e), want[i].id);
        EXPECT_STREQ(reinterpret_cast<const char*>(e + 8), "Corvane");
        EXPECT_STREQ(reinterpret_cast<const char*>(e + 32), want[i].model);
        EXPECT_EQ(e[57 + 7], want[i].wwnLast);
        EXPECT_EQ(u16(e + 126), want[i].paths);
        EXPECT_EQ(u16(e + 128), 0);
        for (uint16_t p = 0; p < want[i].paths; ++p) {
            const uint8_t* path = e + 136 + p * 464;
            EXPECT_EQ(path[7], kPathKindScsi);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(path + 8)).rfind("sim/", 0), 0u);
            EXPECT_EQ(u16(path + 288), p);  // controller behind the path
        }
        // Looks at the kind byte of the first path slot after the used ones. For A, with one path,
        // that is 136 + 464 + 7 = 607.
        EXPECT_EQ(e[136 + want[i].paths * 464 + 7], 0);  // unused paths stay zero
    }
    EXPECT_EQ(table[2 * size], 0);  // unused entries are cleared

    discover(found, kDeviceTypeHostAdapter);
    EXPECT_EQ(found, 1u);
    // Two subsystems are attached but the table has one slot, so the count reports entries written
    // and not devices present.
    discover(found, kDeviceTypeSubsystem, 1);
    EXPECT_EQ(found, 1u);  // the table's slots bound the count

    uint8_t one[2000];
    // A null table, zero slots and a null count pointer are refused one by one, with the other
    // arguments left valid.
    EXPECT_EQ(ib_discover(kDeviceTypeSubsystem, nullptr, 1, 4, &found), I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(ib_discover(kDeviceTypeSubsystem, one, 0, 4, &found), I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(ib_discover(kDeviceTypeSubsystem, one, 1, 4, nullptr), I2_RC_INVALID_PARAMETER);
}

// Before the start and after the stop the calls report a state error, and a second start or stop
// is refused too. Neither leaves the transport unable to start again.
TEST_F(InbandTransport, StartsOnceAndStopsOnce) {
    uint32_t found = 0;
    uint8_t table[2000];
    VeltrixTopology topology;
    EXPECT_EQ(ib_discover(kDeviceTypeSubsystem, table, 1, 4, &found), I2_RC_NOT_INITIALIZED);
    EXPECT_EQ(mac_getVeltrixTopology(&topology), 0x1001u);
    EXPECT_EQ(ib_finalize(), I2_RC_NOT_INITIALIZED);

    ASSERT_EQ(ib_initialize(nullptr), 0u);
    EXPECT_EQ(ib_initialize(nullptr), I2_RC_ALREADY_INITIALIZED);
    // A running transport with no devices answers with an error code and a count of zero, so a
    // caller must not take that code as a sign of a broken transport.
    EXPECT_EQ(ib_discover(kDeviceTypeSubsystem, table, 1, 4, &found), I2_RC_NOT_FOUND);  // nothing attached
    EXPECT_EQ(found, 0u);
    EXPECT_EQ(ib_finalize(), 0u);
    EXPECT_EQ(ib_finalize(), I2_RC_NOT_INITIALIZED);
    EXPECT_EQ(ib_initialize(nullptr), 0u);  // and starts again
}

TEST_F(InbandTransport, AHandleSendsOnlyWhileTheTransportRuns) {
    auto sim = add(model("A"));
    ASSERT_EQ(ib_initialize(nullptr), 0u);
    // The handle is opened once and kept across the stop and the restart. It stays usable, and the
    // state of the transport decides whether a send goes out.
    IbHandle* h = open();
    ASSERT_NE(h, nullptr);
    auto info = firmwareBlock(0x0304);
    uint8_t data[576];
    struct Step {
        const char* what;
        uint32_t (*change)();
        uint32_t want;
    };
    // The steps build on each other: each change acts on the state that the step before it left,
    // so their order matters.
    const Step steps[] = {
        {"started", nullptr, 0},
        {"stopped", ib_finalize, 0x1001},
        {"started again", [] { return ib_initialize(nullptr); }, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.change) {
            ASSERT_EQ(step.change(), 0u);
        }
        // Clears the commands of the previous step, so that the size checked below counts this
        // step's send alone.
        sim->clearRecord();
        EXPECT_EQ(ib_sendIoctl(h, info.data(), 16, 1, data, sizeof data, nullptr, 0, 10), step.want);
        EXPECT_EQ(sim->recorded().size(), step.want ? 0u : 1u);  // a stopped transport sends nothing
    }
}

TEST_F(InbandTransport, ArrivalAndRemovalReachTheDeviceMonitor) {
    ASSERT_EQ(ib_initialize(nullptr), 0u);
    uint32_t found = 0;
    discover(found);
    EXPECT_EQ(lastDiscover, 0x100u);

    auto sim = add(model("A"));
    // The arrival is handled by a monitor, not by add() itself. Without this wait the discovery
    // could run first and find nothing.
    ib_waitForMonitors();
    auto table = discover(found);
    ASSERT_EQ(found, 1u);
    IbHandle* h = open();
    ASSERT_NE(h, nullptr);
    auto info = firmwareBlock(0x0304);
    uint8_t data[576];
    EXPECT_EQ(ib_sendIoctl(h, info.data(), 16, 1, data, sizeof data, nullptr, 0, 10), 0u);

    sim->detach();
    ib_waitForMonitors();
    // The returned table is dropped on purpose: the variable table keeps the entry from before the
    // removal, and its first path, at byte 136, is used below as an out-of-date path.
    discover(found);
    EXPECT_EQ(lastDiscover, 0x100u);
    // The handle from before the removal can still be passed in. The send looks for the subsystem
    // and reports it as gone.
    EXPECT_EQ(ib_sendIoctl(h, info.data(), 16, 1, data, sizeof data, nullptr, 0, 10), I2_RC_SUBSYSTEM_NOT_FOUND);
    IbHandle* stale = nullptr;
    EXPECT_EQ(ib_openHandle(&table[136], &stale), I2_RC_SUBSYSTEM_NOT_FOUND);

    add(model("B"));  // a new arrival after a removal
    ib_waitForMonitors();
    discover(found);
    EXPECT_EQ(found, 1u);
}

// Targets are withdrawn from a second thread while their arrival may still be on its way to the
// monitor. If a late arrival were handled after the removal, the device would stay listed, and the
// final discovery would find it.
TEST_F(InbandTransport, ADeviceWithdrawnByAnotherThreadLeavesNoGhost) {
    ASSERT_EQ(ib_initialize(nullptr), 0u);
    auto& registry = dev::DeviceRegistry::instance();
    dev::TargetInfo info;
    info.inquiry.vendor = "Corvane";
    info.paths.resize(1);
    constexpr int kRounds = 300;
    std::atomic<uint64_t> published{0};
    // Each side yields until the other has moved; a lost step ends the test
    // (both sides give up) instead of spinning for ever.
    constexpr long kSpinLimit = 50'000'000;
    std::atomic<bool> gaveUp{false};
    // Polls a condition and gives up at the limit. Setting gaveUp also ends the loop on the other
    // side, so one lost step cannot leave a thread waiting for a partner that has returned.
    auto spinUntil = [&](const auto& done) {
        for (long spins = 0; !done(); ++spins) {
            if (gaveUp || spins > kSpinLimit) {
                gaveUp = true;
                return false;
            }
            std::this_thread::yield();
        }
        return true;
    };
    std::thread remover([&] {
        // Withdraws each target as soon as it is listed, maybe before its
        // arrival has been told.
        for (int round = 0; round < kRounds; ++round) {
            // Declared outside the condition because the lambda fills it and the withdrawal below
            // then uses the very list that ended the wait.
            std::vector<dev::TargetInfo> targets;
            if (!spinUntil([&] { return !(targets = registry.targets()).empty(); })) return;
            registry.withdraw(targets.front().targetId);
            // Waits until the publisher has seen the empty list and counted this round. In round 0
            // published goes from 0 to 1, and 1 > 0 lets the remover go on.
            if (!spinUntil([&] { return published.load() > static_cast<uint64_t>(round); })) return;
        }
    });
    for (int round = 0; round < kRounds; ++round) {
        registry.publish(info, std::make_shared<EchoLessBackend>());
        if (!spinUntil([&] { return registry.targets().empty(); })) break;
        ++published;
    }
    // The join comes before the ASSERT, since returning with a joinable std::thread would
    // terminate the program. After a break the remover ends as well, because gaveUp is set.
    remover.join();
    ASSERT_FALSE(gaveUp) << "a side waited in vain for the other";
    // Lets the monitors work through the remaining arrivals and removals, so that the count below
    // is the settled one.
    ib_waitForMonitors();
    uint32_t found = 0;
    discover(found);
    EXPECT_EQ(found, 0u);
}

TEST_F(InbandTransport, SendIoctlResults) {
    auto sim = add(model("A"));
    ASSERT_EQ(ib_initialize(nullptr), 0u);
    IbHandle* h = open();
    ASSERT_NE(h, nullptr);

    enum class Fault { None, Busy, Sense };
    struct Case {
        const char* what;
        Fault fault;
        uint32_t cdbLength;
        uint32_t want;
        uint32_t transferred;
    };
    // Device failures come back in the return code: 0x4000 for busy, and for sense data a value
    // packed from key, ASC, ASCQ and SCSI status. A CDB length of 0 or 17 is refused with 0x402
    // before anything is sent.
    const Case cases[] = {
        {"good", Fault::None, 16, 0, 576},
        {"busy", Fault::Busy, 16, 0x4000, 0},
        {"sense data", Fault::Sense, 16, 0x45800402, 0},  // key 5, ASC 0x80, ASCQ 4, status 2
        {"empty CDB", Fault::None, 0, 0x402, 0},
        {"CDB above 16 bytes", Fault::None, 17, 0x402, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim->clearRecord();
        if (c.fault == Fault::Busy) sim->scriptBusy(1);
        if (c.fault == Fault::Sense) sim->scriptSense(SimSense::firmware(kFwInvalidLock));
        auto info = firmwareBlock(0x0304);
        uint8_t data[600] = {};
        uint8_t sense[32] = {};
        // Starts at a wrong value to show that the count is written on failures too, including a
        // CDB refused before sending.
        uint32_t transferred = 99;
        EXPECT_EQ(ib_sendIoctl(h, info.data(), c.cdbLength, 1, data, sizeof data, sense, sizeof sense, 10, &transferred),
                  c.want);
        EXPECT_EQ(transferred, c.transferred);
        if (c.fault == Fault::Sense) {
            EXPECT_EQ(sense[0], 0x70);
            EXPECT_EQ(sense[13], kFwInvalidLock);
        }
        // 0x402 is the refusal of bad arguments, so only those rows expect an empty record.
        bool sent = c.want != 0x402;
        ASSERT_EQ(sim->recorded().size(), sent ? 1u : 0u);
        if (sent) {
            EXPECT_EQ(sim->recorded()[0].cdb.size(), 16u);
        }
    }
    // A device that never answers within the time-out.
    sim->scriptStall(1);
    uint32_t late = 0;
    // The send blocks while the simulator is stalled, so it needs a thread of its own.
    // JoinedThread is also given a way to end the stall, as the ASSERT below may return while the
    // send is still waiting.
    testing_support::JoinedThread waiter(
        [&] {
            uint8_t data[576];
            // The temporary block lives until the end of the full expression, so its data stays
            // valid for the whole blocking call.
            late = ib_sendIoctl(h, firmwareBlock(0x0304).data(), 16, 1, data, sizeof data, nullptr, 0, 10);
        },
        [&] { sim->expireStalls(); });
    // The stall may be expired only after the command has reached the device. Expired earlier, it
    // would have nothing to act on.
    ASSERT_TRUE(sim->waitForStalled(1));
    sim->expireStalls();
    waiter.join();
    EXPECT_EQ(late, 0x102u);

    EXPECT_EQ(ib_sendIoctl(nullptr, firmwareBlock(0x0304).data(), 16, 1, nullptr, 0, nullptr, 0, 10), I2_RC_INVALID_PARAMETER);
    // A null buffer with a length of 8 is refused, although the handle and the CDB are valid.
    EXPECT_EQ(ib_sendIoctl(h, firmwareBlock(0x0304).data(), 16, 1, nullptr, 8, nullptr, 0, 10), I2_RC_INVALID_PARAMETER);
}

TEST_F(InbandTransport, SenseIsReadOnlyFromTheRoomTheBackendWasGiven) {
    // A backend that fills the sense room and claims more than fits.
    struct Overlong : dev::DeviceBackend {
        dev::PassThroughResult passThrough(uint64_t, uint64_t, const dev::PassThroughRequest& r) override {
            std::fill(r.sense.begin(), r.sense.end(), uint8_t{0x5A});
            r.sense[0] = 0x70;
            // Claims 4096 bytes of sense, far more than the room passed in, to see that the
            // transport goes by the room it gave and not by the claim.
            return {dev::TaskStatus::CheckCondition, 0, 4096, 0x02};
        }
    };
    auto& registry = dev::DeviceRegistry::instance();
    dev::TargetInfo info;
    info.inquiry.vendor = "Corvane";
    info.paths.resize(1);
    auto published = registry.publish(info, std::make_shared<Overlong>());
    ASSERT_EQ(ib_initialize(nullptr), 0u);
    IbHandle* h = open();
    ASSERT_NE(h, nullptr);
    uint8_t sense[256];
    // Filled with a value that neither the backend nor a cleared buffer has, so that bytes the
    // transport never wrote would show.
    std::memset(sense, 0xEE, sizeof sense);
    uint8_t data[64];
    // The code is built from the filler: key 0xA is the low half of byte 2 (0x5A), ASC and ASCQ
    // are 0x5A from bytes 12 and 13, and the status is 0x02, which gives 0x4A5A5A02.
    EXPECT_EQ(ib_sendIoctl(h, firmwareBlock(0x0304).data(), 16, 1, data, sizeof data, sense, sizeof sense, 10),
              0x4A5A5A02u);
    // Byte 63 is the last one from the backend, so its sense room is 64 bytes although the caller
    // offered 256.
    EXPECT_EQ(sense[63], 0x5A);
    EXPECT_EQ(sense[64], 0);  // the rest of the caller's room is cleared, nothing read past the backend's
    // The registry is a shared instance that outlives the test, so the target is taken out again
    // by its id.
    registry.withdraw(published.targetId);
}

TEST_F(InbandTransport, PowerMonitorNotesSleepAndWake) {
    add(model("A"));
    ASSERT_EQ(ib_initialize(nullptr), 0u);
    auto& registry = dev::DeviceRegistry::instance();
    registry.announcePower(dev::PowerEvent::WillSleep);
    // Power events are handled by a monitor as well, so the sleep flag is read only after the
    // wait.
    ib_waitForMonitors();
    EXPECT_TRUE(ib_isSystemAsleep());
    registry.announcePower(dev::PowerEvent::HasPoweredOn);
    ib_waitForMonitors();
    EXPECT_FALSE(ib_isSystemAsleep());
    uint32_t found = 0;
    discover(found);
    EXPECT_EQ(found, 1u);  // the rescan on wake keeps what is there
}

TEST_F(InbandTransport, DriverVersionsPreferTheDriverExtension) {
    auto& registry = dev::DeviceRegistry::instance();
    struct Case {
        const char* driverKit;
        const char* driver;
        uint32_t length;
        uint32_t want;
        const char* text;
    };
    // The driverkit version wins over the older driver's when both are set. A room of 4 cuts 7.0.3
    // to 7.0, as the terminator takes the fourth byte, and a room of 0 is refused.
    const Case cases[] = {
        {"", "", 64, 0x100, ""},
        {"", "6.2.1", 64, 0, "6.2.1"},
        {"7.0.3", "6.2.1", 64, 0, "7.0.3"},
        {"7.0.3", "", 4, 0, "7.0"},
        {"", "", 0, 0x402, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driverKit);
        // Both driver families get the same pair of versions, so one table of cases serves
        // ib_getDriverInfo and ib_getProDriverInfo.
        registry.setDriverVersion("com.corvane.driverkit.veltrix", c.driverKit);
        registry.setDriverVersion("com.corvane.driver.ravk", c.driver);
        registry.setDriverVersion("com.corvane.driverkit.veltrixpro", c.driverKit);
        registry.setDriverVersion("com.corvane.driver.sas12g.CorvaneSASTB", c.driver);
        char text[64];
        // With no zero byte in the filler, a missing terminator or an unwritten result makes the
        // string comparison fail.
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(ib_getDriverInfo(text, c.length), c.want);
        if (c.length) {
            EXPECT_STREQ(text, c.text);
        }
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(ib_getProDriverInfo(text, c.length), c.want);
        if (c.length) {
            EXPECT_STREQ(text, c.text);
        }
    }
    std::string longVersion(100, '9');
    registry.setDriverVersion("com.corvane.driverkit.veltrix", longVersion);
    char text[256];
    EXPECT_EQ(ib_getDriverInfo(text, sizeof text), 0u);
    // The text is cut at 63 characters even though the caller has room for 256, so a larger buffer
    // does not bring a longer version.
    EXPECT_EQ(std::strlen(text), 63u);
}

TEST_F(InbandTransport, TopologyGroupsSubsystemsByHostPort) {
    // The third argument is the host port: A and C share port 0 and B is on port 1. H is on port 0
    // too but must not appear among the devices.
    add(model("A", 1, 0));
    add(model("B", 2, 1));
    add(model("C", 3, 0));
    auto hba = model("H", 4, 0);
    hba.kind = dev::TargetKind::HostAdapter;
    add(hba);
    ASSERT_EQ(ib_initialize(nullptr), 0u);

    VeltrixTopology topology;
    // The filler makes sure that the zero count of the unused third entry and the zero WWN were
    // written by the call.
    std::memset(&topology, 0xAB, sizeof topology);
    ASSERT_EQ(mac_getVeltrixTopology(&topology), 0u);
    ASSERT_EQ(topology.entryCount, 2u);
    ASSERT_EQ(topology.entries[0].deviceCount, 2u);
    EXPECT_STREQ(topology.entries[0].devices[0].model, "Veltrix A");
    // The index runs over the subsystems of all ports and does not restart in a group: A is 1, B
    // is 2 and C is 3.
    EXPECT_EQ(topology.entries[0].devices[0].deviceIndex, 1);
    EXPECT_STREQ(topology.entries[0].devices[1].model, "Veltrix C");
    EXPECT_EQ(topology.entries[0].devices[1].deviceIndex, 3);
    ASSERT_EQ(topology.entries[1].deviceCount, 1u);
    EXPECT_EQ(topology.entries[1].devices[0].deviceIndex, 2);
    EXPECT_EQ(topology.entries[2].deviceCount, 0u);
    EXPECT_EQ(topology.entries[0].devices[0].wwn[0], 0);  // left for the caller
}

TEST_F(InbandTransport, UsbBridgeCommandsTakeTheUsbCommandLock) {
    // Writes down each call together with the number of commands the simulator has seen so far,
    // which shows on which side of the send the call came.
    struct RecordingLock : UsbCommandLock {
        std::vector<std::string> events;
        std::shared_ptr<SimulatedSubsystem> sim;
        bool grant = true;
        bool acquire(const uint8_t* c, uint32_t n) override {
            note("acquire", c, n);
            return grant;
        }
        void release(const uint8_t* c, uint32_t n) override { note("release", c, n); }
        void note(const char* what, const uint8_t* c, uint32_t n) {
            // Bytes 2 and 3 hold the opcode, high byte first: 0x0304 is 3 * 256 + 4 = 772.
            events.push_back(std::string(what) + " " + std::to_string(n) + " op " + std::to_string(c[2] << 8 | c[3]) +
                             " sent " + std::to_string(sim->recorded().size()));
        }
    } lock;
    auto usb = model("U");
    usb.usbBridge = true;
    // note() reads the simulator's record through this pointer, so it has to be set before the
    // first command goes out.
    lock.sim = add(usb);
    add(model("T"));
    ib_setUsbCommandLock(&lock);
    ASSERT_EQ(ib_initialize(nullptr), 0u);

    auto info = firmwareBlock(0x0304);
    uint8_t data[576];
    // Entry 0 is the bridge and entry 1 an ordinary subsystem. Both sends succeed, but only the
    // first may leave events in the lock.
    for (uint32_t entry : {0u, 1u}) {
        IbHandle* h = open(entry);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(ib_isUsbBridge(h), entry == 0);
        EXPECT_EQ(ib_sendIoctl(h, info.data(), 16, 1, data, sizeof data, nullptr, 0, 10), 0u);
    }
    EXPECT_EQ(lock.events, (std::vector<std::string>{"acquire 16 op 772 sent 0", "release 16 op 772 sent 1"}));

    // A lock not obtained is not given back: the command goes on alone.
    lock.events.clear();
    lock.grant = false;
    IbHandle* h = open(0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ib_sendIoctl(h, info.data(), 16, 1, data, sizeof data, nullptr, 0, 10), 0u);
    // The count is 1 here because the bridge already received one command in the loop above. The
    // second command follows without the lock and makes it 2.
    EXPECT_EQ(lock.events, (std::vector<std::string>{"acquire 16 op 772 sent 1"}));
    EXPECT_EQ(lock.sim->recorded().size(), 2u);
}

TEST_F(InbandTransport, TheLockServiceIsReleasedOnlyAfterItApproved) {
    // The transport's own lock client, against a service stand-in that first
    // closes without a reply, then approves.
    const std::string id = testing_support::uniquePortName("usb-lock");
    ::setenv("CORVANE_LOCK_PORT_ID", id.c_str(), 1);
    std::vector<std::string> methods;
    std::mutex mutex;
    bool answer = false;
    testing_support::RunningPort service(
        platform::usbLockPortName(), [&](const std::string& request, const platform::PeerCredentials&) {
            // The requests come in while the test body runs, so methods and answer are shared and
            // are touched under the mutex on both sides.
            std::lock_guard<std::mutex> guard(mutex);
            nlohmann::json parsed = nlohmann::json::parse(request);
            methods.push_back(parsed["method"]);
            // An empty optional means no reply at all, which the client must treat as a lock not
            // obtained.
            if (!answer) return std::optional<std::string>();
            return std::optional<std::string>(nlohmann::json{{"method", parsed["method"]}, {"lock", "approve"}}.dump());
        });
    ASSERT_TRUE(service.port);
    auto usb = model("U");
    usb.usbBridge = true;
    auto sim = add(usb);
    // With no lock object set, the transport uses its own client, which talks to the service
    // above.
    ib_setUsbCommandLock(nullptr);
    ASSERT_EQ(ib_initialize(nullptr), 0u);
    auto info = firmwareBlock(0x0304);
    uint8_t data[576];
    IbHandle* h = open(0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ib_sendIoctl(h, info.data(), 16, 1, data, sizeof data, nullptr, 0, 10), 0u);
    {
        // The guard has to end with this block. The handler takes the same mutex, so holding it
        // during the next send would keep the service from answering.
        std::lock_guard<std::mutex> guard(mutex);
        EXPECT_EQ(methods, (std::vector<std::string>{"acquireLock"}));  // no release of a lock not had
        answer = true;
    }
    EXPECT_EQ(ib_sendIoctl(h, info.data(), 16, 1, data, sizeof data, nullptr, 0, 10), 0u);
    std::lock_guard<std::mutex> guard(mutex);
    EXPECT_EQ(methods, (std::vector<std::string>{"acquireLock", "acquireLock", "releaseLock"}));
    EXPECT_EQ(sim->recorded().size(), 2u);
    ::unsetenv("CORVANE_LOCK_PORT_ID");
}

}  // namespace
