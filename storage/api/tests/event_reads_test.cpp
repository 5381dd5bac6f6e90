// The event log reads against the simulated subsystem's event logs, the
// window of the last events, and the test mode that makes records of the
// event definitions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "storage/api/event_reads.h"
#include "testing/file_text.h"
#include "testing/simulated_storage.h"
#include "testing/temp_dir.h"
#include "tidecore/decode_event.h"
#include "tidecore/event_strings.h"
#include "tidecore/i2_event_log.h"
#include "tidecore/result_codes.h"

namespace {

namespace fs = std::filesystem;
using testing_support::SimulatedStorage;
using testing_support::writeFile;

// The location goes into the first byte of oqr_au8Caller and every other field stays zero, so a
// test names only what it varies. A read may write into the request it is given, so build a new
// one for each case.
ObjectQueryRequest eventRequest(uint32_t start, uint32_t count, uint8_t location = EVENT_LOCATION_RAM) {
    ObjectQueryRequest r{};
    r.oqr_u32StartId = start;
    r.oqr_u32Count = count;
    r.oqr_au8Caller[0] = location;
    return r;
}

// Records start after a 64-byte header and lie 64 bytes apart, so record 2 begins at 64 + 128 =
// 192. The index is not checked against the buffer; callers keep it below the number of records
// returned. Copying the bytes avoids reading a struct through a pointer that may not be aligned
// for it.
EventRecord recordAt(const std::vector<uint8_t>& buffer, size_t index) {
    EventRecord r;
    std::memcpy(&r, buffer.data() + 64 + 64 * index, sizeof r);
    return r;
}

// Reads in the byte order of the host. The tests use it for two header fields: byte 36 holds the
// length of the records alone, byte 32 the length with the header.
uint32_t u32At(const std::vector<uint8_t>& buffer, size_t at) {
    uint32_t v;
    std::memcpy(&v, buffer.data() + at, sizeof v);
    return v;
}

// Sequence numbers are 16 bits wide and first and last are both included. The start is last -
// count + 1 modulo 65536: for last 5 and count 8 that is -2, so 65534. When count reaches or
// passes held, the window is the whole log and starts at first.
TEST(LastEventsWindow, WrapTable) {
    const struct {
        uint32_t first, last, held, count, start, taken;
    } cases[] = {
        {65530, 5, 12, 8, 65534, 8},   // the run wraps past 65535
        {1, 100, 100, 10, 91, 10},     // fewer than held
        {81, 100, 20, 50, 81, 20},     // more than held: all of them
        {81, 100, 20, 20, 81, 20},
        {65530, 5, 12, 6, 0, 6},       // ends at 5, begins at 0
        {65530, 5, 12, 7, 65535, 7},
        {0, 0, 1, 1, 0, 1},
    };
    for (const auto& c : cases) {
        const auto w = tidecore::lastEventsWindow(c.first, c.last, c.held, c.count);
        EXPECT_EQ(w.start, c.start) << c.first << " " << c.last << " " << c.count;
        EXPECT_EQ(w.count, c.taken) << c.first << " " << c.last << " " << c.count;
    }
}

// Each test runs with its own temporary directory as the working directory, because the test mode
// looks for i2apitest.conf there. A conf file lying in the directory the tests were started from
// thus can't change a result.
class EventReads : public ::testing::Test {
protected:
    void SetUp() override {
        storage = std::make_unique<SimulatedStorage>();
        // The old directory is saved before the change; saved afterwards it would name the
        // temporary one, and TearDown could not go back.
        cwd = fs::current_path();
        fs::current_path(dir.path());
    }
    // The working directory is restored while the temporary one still exists, since dir is
    // destroyed only after this method. The event string library and SW_CONF_PATH belong to the
    // whole process, so they are reset here for the next test, also when a test never used them.
    void TearDown() override {
        fs::current_path(cwd);
        storage.reset();
        finalizeEvtStrLib();
        ::unsetenv("SW_CONF_PATH");
    }
    testing_support::SimulatedSubsystem& sim() { return storage->subsystem(); }
    static uint64_t dev() { return SimulatedStorage::device(); }

    // Posts events with sequence numbers from FIRST on, classes 13, 14, ...
    void post(uint16_t first, int count) {
        // Log 1 belongs to controller 1, the number the reads pass. The first event posted takes
        // exactly this sequence number.
        sim().storage().eventLogs[1].nextSequence = first;
        // Class and severity are the same for each event; only the code counts up from 0.
        for (int i = 0; i < count; ++i) sim().postEvent({{"class", 13}, {"code", i}, {"severity", 2}});
        // Empties the record, so that a test later counts only the commands of its own read.
        sim().clearRecord();
    }
    std::vector<uint16_t> sequences(const std::vector<uint8_t>& buffer) {
        std::vector<uint16_t> out;
        // The number of records comes from the length the call wrote at byte 36, not from the
        // buffer's size. Use it only after a successful read, since otherwise those bytes are
        // whatever the buffer held.
        for (uint32_t i = 0; i < u32At(buffer, 36) / 64; ++i) out.push_back(recordAt(buffer, i).evt_SequenceNumber);
        return out;
    }
    // The command block (its first 16 bytes) of the one event read sent.
    std::vector<uint8_t> sentBlock() {
        const auto sent = sim().recorded(0x0704);
        // An ASSERT can't be used in a function that returns a value. The empty vector returned
        // instead makes the caller's size check stop the test before any byte is indexed.
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? std::vector<uint8_t>{} : sent[0].cdb;
    }

    std::unique_ptr<SimulatedStorage> storage;
    testing_support::TempDir dir;
    fs::path cwd;
};

TEST_F(EventReads, FromASequenceNumber) {
    post(100, 5);
    std::vector<uint8_t> buffer(64 + 64 * 10);
    auto r = eventRequest(101, 3);
    ASSERT_EQ(i2_getEvents(dev(), 1, &r, buffer.data(), buffer.size()), I2_RC_NO_ERROR);
    EXPECT_EQ(sequences(buffer), (std::vector<uint16_t>{101, 102, 103}));
    EXPECT_EQ(recordAt(buffer, 0).er_u16EventClass, 13);
    const auto block = sentBlock();
    ASSERT_EQ(block.size(), 16u);
    // The block is big-endian: bytes 2-3 hold the command 0x0704, 6-7 the start, 8-9 the count,
    // 10-11 the transfer length with its header (64 + 3 * 64 = 256), and 14 the location.
    EXPECT_EQ(block[2], 0x07);
    EXPECT_EQ(block[3], 0x04);
    EXPECT_EQ(block[6] << 8 | block[7], 101);
    EXPECT_EQ(block[8] << 8 | block[9], 3);
    EXPECT_EQ(block[10] << 8 | block[11], 64 + 3 * 64);
    EXPECT_EQ(block[14], 1);
}

TEST_F(EventReads, CountIsCutToTheBufferAndTheLocationTravelsAsItsCode) {
    post(0, 12);
    // Room for the header, four records and 10 spare bytes: (330 - 64) / 64 gives 4. The 50 asked
    // for become 4, and the call writes that number back into the request.
    std::vector<uint8_t> buffer(64 + 64 * 4 + 10);
    auto r = eventRequest(0, 50);
    ASSERT_EQ(i2_getEvents(dev(), 1, &r, buffer.data(), buffer.size()), I2_RC_NO_ERROR);
    EXPECT_EQ(r.oqr_u32Count, 4u);
    EXPECT_EQ(sequences(buffer).size(), 4u);

    for (uint8_t location : {2, 4}) {
        // sentBlock expects exactly one read on record, so the reads before this one must be
        // cleared first.
        sim().clearRecord();
        r = eventRequest(0, 1, location);
        i2_getEvents(dev(), 1, &r, buffer.data(), buffer.size());
        const auto block = sentBlock();
        ASSERT_EQ(block.size(), 16u);
        EXPECT_EQ(block[14], location);
    }
}

TEST_F(EventReads, ChecksComeBeforeAnythingIsSent) {
    std::vector<uint8_t> buffer(256);
    auto r = eventRequest(0, 1);
    EXPECT_EQ(i2_getEvents(dev(), 1, nullptr, buffer.data(), buffer.size()), I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(i2_getLastEvents(dev(), 1, &r, nullptr, buffer.size()), I2_RC_INVALID_PARAMETER);
    // The least buffer is a header and one record, 64 + 64 = 128 bytes; 127 is one short.
    EXPECT_EQ(i2_getEvents(dev(), 1, &r, buffer.data(), 127), I2_RC_BUFFER_IS_TOO_SMALL);
    // Location 3 is refused although its neighbours 2 and 4 are taken, so the check is not a plain
    // range.
    r = eventRequest(0, 1, 3);
    EXPECT_EQ(i2_getEvents(dev(), 1, &r, buffer.data(), buffer.size()), I2_RC_INVALID_EVENT_LOCATION);
    EXPECT_TRUE(sim().recorded().empty());
    storage->finalize();
    // The request still carries the bad location 3, yet the answer is "not initialised": that
    // check is made before the location is looked at.
    EXPECT_EQ(i2_getFirstEvents(dev(), 1, &r, buffer.data(), buffer.size()), I2_RC_NOT_INITIALIZED);
}

TEST_F(EventReads, FirstEventsAreCutToTheEventsHeld) {
    post(500, 20);
    std::vector<uint8_t> buffer(64 + 64 * 50);
    // The start of 7 is ignored and replaced by the log's first number, 500. The buffer has room
    // for all 50, so the cut to 20 comes from the log alone, and the last record is 500 + 20 - 1 =
    // 519.
    auto r = eventRequest(7, 50);
    ASSERT_EQ(i2_getFirstEvents(dev(), 1, &r, buffer.data(), buffer.size()), I2_RC_NO_ERROR);
    EXPECT_EQ(r.oqr_u32StartId, 500u);
    EXPECT_EQ(r.oqr_u32Count, 20u);
    const auto got = sequences(buffer);
    ASSERT_EQ(got.size(), 20u);
    EXPECT_EQ(got.front(), 500);
    EXPECT_EQ(got.back(), 519);
}

TEST_F(EventReads, LastEventsAcrossTheWrap) {
    post(65530, 12);  // 65530 ... 65535, 0 ... 5
    std::vector<uint8_t> buffer(64 + 64 * 10);
    auto r = eventRequest(0, 8);
    ASSERT_EQ(i2_getLastEvents(dev(), 1, &r, buffer.data(), buffer.size()), I2_RC_NO_ERROR);
    EXPECT_EQ(r.oqr_u32StartId, 65534u);
    EXPECT_EQ(sequences(buffer), (std::vector<uint16_t>{65534, 65535, 0, 1, 2, 3, 4, 5}));
    // The log's state is asked for once, with the same location code in byte 14 as the read
    // itself, so both speak of the same log.
    const auto stats = sim().recorded(0x070C);
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0].cdb.at(14), 1);
}

TEST_F(EventReads, SendFailureIsReturnedUnchanged) {
    post(0, 2);
    sim().scriptSense({0x02, 0x05, 0x24, 0x00}, 1, 0x0704);
    std::vector<uint8_t> buffer(256);
    auto r = eventRequest(0, 2);
    const uint32_t rc = i2_getEvents(dev(), 1, &r, buffer.data(), buffer.size());
    // Only the class of the code is checked, not its exact value.
    EXPECT_TRUE(isCMICErrorCode(rc)) << std::hex << rc;
}

// ---- Test mode ------------------------------------------------------------------

class FakeEvents : public EventReads {
protected:
    void SetUp() override {
        // The base goes first: it makes the temporary directory the working one, which is what
        // lets the conf file written below be found.
        EventReads::SetUp();
        const std::string resources =
            std::string(CORVANE_SOURCE_DIR) + "/apps/quillon/bundle/Frameworks/Tidecore.framework/Resources";
        fs::create_directories(dir.file("conf"));
        fs::copy_file(resources + "/event.rng", dir.file("conf/event.rng"));
        // Only class, code, id and severity vary; name and description are fillers to complete the
        // definition.
        auto event = [](const char* cls, const char* code, const char* id, const char* severity) {
            return std::string("<event class=\"") + cls + "\" code=\"" + code + "\"><name>n</name><severity>" +
                   severity + "</severity><id>" + id + "</id><description>d</description></event>";
        };
        // The order matters, as records come out in the order of the definitions. The low half of
        // each id equals the code, for example 0xF0012 and code 18.
        writeFile(dir.file("conf/event_EN.xml"),
                  "<eventDefinitions><events>" + event("smart", "16", "0x100010", "major") +
                      event("rebuild", "18", "0xF0012", "info") + event("sparecheck", "1", "0x1D0001", "minor") +
                      "</events></eventDefinitions>");
        ::setenv("SW_CONF_PATH", dir.file("conf").c_str(), 1);
        writeFile(dir.file("i2apitest.conf"), "# test switches\nFakeEvent = true\n");
    }
};

TEST_F(FakeEvents, OneRecordPerDefinition) {
    // Eleven slots filled with 0xEE, one more than the call clears, so a write past its bound
    // shows.
    std::vector<uint8_t> buffer(64 + 64 * 11, 0xEE);
    // A count of 0 asks for all definitions from the start on, here three.
    auto r = eventRequest(0, 0);
    // Taken before the call, so the records' time can't be smaller.
    const uint32_t before = static_cast<uint32_t>(std::time(nullptr));
    ASSERT_EQ(i2_getEvents(dev(), 1, &r, buffer.data(), buffer.size()), I2_RC_NO_ERROR);
    // 64 + 3 * 64 = 256 with the header, and 3 * 64 = 192 without it.
    EXPECT_EQ(u32At(buffer, 32), 256u);
    EXPECT_EQ(u32At(buffer, 36), 192u);
    EXPECT_EQ(sequences(buffer), (std::vector<uint16_t>{0, 1, 2}));
    const EventRecord first = recordAt(buffer, 0), spare = recordAt(buffer, 2);
    EXPECT_EQ(first.er_u32EventId, 0x100010u);
    EXPECT_EQ(first.er_u16EventClass, 16);
    EXPECT_EQ(first.er_u16EventCode, 16);
    EXPECT_EQ(first.evt_Severity, 5);
    EXPECT_EQ(first.er_u16DeviceId, 0);
    EXPECT_GE(first.er_u32TimeStamp, before);
    // The spare check definition gets device 256 where the first one gets 0.
    EXPECT_EQ(spare.er_u16DeviceId, 256);
    EXPECT_EQ(buffer[64 + 3 * 64], 0);   // cleared room for ten records
    EXPECT_EQ(buffer[704], 0xEE);        // and no further
    EXPECT_TRUE(sim().recorded().empty());  // no device was asked
}

TEST_F(FakeEvents, StartCountAndTheBufferBound) {
    const struct {
        const char* name;
        // Here start is an index into the definitions, not a sequence number of a log. The row of
        // 255 bytes is one short of a third record: (255 - 64) / 64 gives 2.
        uint32_t start, count, length, result;
        std::vector<uint16_t> sequences;
    } cases[] = {
        {"from the second definition", 1, 0, 704, 0, {1, 2}},
        {"no start reads from 0", 0xFFFFFFFF, 2, 704, 0, {0, 1}},
        {"past the definitions", 3, 5, 704, 0, {}},
        {"only whole records that fit", 0, 3, 64 + 64 * 2 + 63, 0, {0, 1}},
        {"below the least buffer", 0, 3, 127, I2_RC_BUFFER_IS_TOO_SMALL, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> buffer(c.length, 0xEE);
        auto r = eventRequest(c.start, c.count);
        ASSERT_EQ(i2_getEvents(dev(), 1, &r, buffer.data(), buffer.size()), c.result);
        if (c.result) continue;
        EXPECT_EQ(sequences(buffer), c.sequences);
        // Without records the total length is 0, not the 64 of a bare header.
        EXPECT_EQ(u32At(buffer, 32), c.sequences.empty() ? 0u : 64 + 64 * c.sequences.size());
    }
}

TEST_F(FakeEvents, SwitchedOffOrMissingAsksTheDevice) {
    post(0, 1);
    std::vector<uint8_t> buffer(256);
    for (const char* conf : std::initializer_list<const char*>{"FakeEvent = FALSE\n", "#FakeEvent = TRUE\n", nullptr}) {
        // Removing a file that isn't there is no error, so the order of the cases is free. The
        // null case then leaves no file at all.
        fs::remove(dir.file("i2apitest.conf"));
        if (conf) writeFile(dir.file("i2apitest.conf"), conf);
        sim().clearRecord();
        auto r = eventRequest(0, 1);
        EXPECT_EQ(i2_getEvents(dev(), 1, &r, buffer.data(), buffer.size()), I2_RC_NO_ERROR);
        EXPECT_EQ(sim().recorded(0x0704).size(), 1u) << (conf ? conf : "no file");
    }
}

// A FIFO or an endless device named "i2apitest.conf" switches nothing on
// and holds no read up.
TEST_F(FakeEvents, AFifoOrAnEndlessDeviceAsTheConfFileAsksTheDevice) {
    post(0, 1);
    std::vector<uint8_t> buffer(256);
    // Opening a FIFO for reading waits for a writer, and /dev/zero never reaches an end, so a
    // plain read of either would hang the test rather than fail it.
    const std::pair<const char*, std::function<void(const std::string&)>> cases[] = {
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
    };
    for (const auto& [name, make] : cases) {
        // Both makers fail when the name is taken. Removing the link takes away the link itself
        // and leaves its target alone.
        fs::remove(dir.file("i2apitest.conf"));
        make(dir.file("i2apitest.conf"));
        sim().clearRecord();
        auto r = eventRequest(0, 1);
        EXPECT_EQ(i2_getEvents(dev(), 1, &r, buffer.data(), buffer.size()), I2_RC_NO_ERROR) << name;
        EXPECT_EQ(sim().recorded(0x0704).size(), 1u) << name;
    }
}

TEST_F(FakeEvents, AFailedLoadGivesNoRecords) {
    ::setenv("SW_CONF_PATH", dir.file("nothing").c_str(), 1);
    writeFile(dir.file("nothing/event_EN.xml"), "<broken");
    std::vector<uint8_t> buffer(256, 0xEE);
    auto r = eventRequest(0, 0);
    // A load that fails leaves a ready image without definitions: no records.
    EXPECT_EQ(i2_getEvents(dev(), 1, &r, buffer.data(), buffer.size()), I2_RC_NO_ERROR);
    // The buffer was filled with 0xEE, so a zero here was written by the call.
    EXPECT_EQ(u32At(buffer, 36), 0u);
}

}  // namespace
