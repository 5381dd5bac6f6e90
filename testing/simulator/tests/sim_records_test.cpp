// Field tables, records and model files.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "testing/simulator/sim_handlers.h"
#include "testing/simulator/sim_layouts.h"
#include "testing/simulator/sim_model.h"
#include "testing/temp_dir.h"

namespace {

using namespace testing_support;

TEST(FieldTables, FieldsLieInsideTheirRecordAndNamesAreUnique) {
    for (const SimLayout* layout : simLayouts()) {
        SCOPED_TRACE(layout->family);
        // A new set for each layout: a name may recur in another layout, but within one it must be
        // unique because records look their fields up by name.
        std::set<std::string> names;
        for (const auto& f : layout->fields) {
            EXPECT_TRUE(names.insert(f.name).second) << f.name << " twice";
            // Equality is allowed, as a field may end exactly where its record ends.
            EXPECT_LE(f.offset + f.width, layout->size) << f.name;
            // Numbers are read and written as 64-bit values, so eight bytes is their limit. Other
            // encodings may be wider, such as the 20-byte serial of a logical drive.
            if (f.encoding == SimEncoding::Unsigned || f.encoding == SimEncoding::Signed) {
                EXPECT_LE(f.width, 8u) << f.name;
            }
        }
    }
}

TEST(FieldTables, ValuesMustFitTheirField) {
    struct Case {
        const char* field;  // of the physical drive page 0 / the controller page 0
        nlohmann::json value;
        bool fits;
        // Compared only for numbers that fit; the refused rows and the text rows just carry 0
        // here.
        uint64_t stored;
    };
    // The rows sit on both sides of each limit. One byte takes 255 but neither 256 nor -1, and two
    // bytes take "0x1234" but not "0x10000". A number given as a string needs its 0x prefix, so
    // "12" is refused. Text that is too long is refused, not cut short, and a number is no value
    // for a text field.
    const Case cases[] = {
        {"linkSpeed", 255, true, 255},          {"linkSpeed", 256, false, 0},
        {"linkSpeed", -1, false, 0},            {"type", "0x1234", true, 0x1234},
        {"type", "0x10000", false, 0},          {"type", "12", false, 0},
        {"sectors", 0xFFFFFFFFFFFFFFFFull, true, 0xFFFFFFFFFFFFFFFFull},
        {"model", "exactly forty bytes of drive model text", true, 0},
        {"model", "forty-one bytes of drive model text, see?", false, 0},
        {"model", 7, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " = " << c.value.dump());
        // A new record for each row starts as all zeros, which is what lets the check after a
        // refused value show that set() rejects it before touching any byte.
        SimRecord r(kSimDrivePage0);
        if (!c.fits) {
            EXPECT_THROW(r.set(c.field, c.value), SimFieldError);
            EXPECT_EQ(r.bytes(), std::vector<uint8_t>(kSimDrivePage0.size, 0));  // nothing written
            continue;
        }
        r.set(c.field, c.value);
        // Text is compared through text(), since number() has no meaning for it; the layout, not
        // the row, tells which kind the field is.
        if (c.value.is_string() && kSimDrivePage0.find(c.field)->encoding == SimEncoding::Text) {
            EXPECT_EQ(r.text(c.field), c.value.get<std::string>());
        } else {
            EXPECT_EQ(r.number(c.field), c.stored);
        }
    }
    SimRecord ctrl(kSimControllerPage0);
    // One signed byte holds -128 to 127. Here -4 is stored as 256 - 4 = 252, or 0xFC, and number()
    // extends the sign to 64 bits, so the cast gives -4 again. The values just outside the range,
    // -129 and 128, are refused below.
    ctrl.set("state", -4);  // signed
    EXPECT_EQ(ctrl.bytes()[903], 0xFC);
    EXPECT_EQ(static_cast<int64_t>(ctrl.number("state")), -4);
    EXPECT_THROW(ctrl.set("state", -129), SimFieldError);
    EXPECT_THROW(ctrl.set("state", 128), SimFieldError);
    EXPECT_THROW(ctrl.set("nosuchfield", 1), SimFieldError);

    SimRecord ld(kSimLogicalDrive);
    // Two hex digits make one byte, so these 40 digits fill all 20 bytes of the field from offset
    // 84, and the last pair, 33, lands at 84 + 19. One byte more, or a digit that is not hex, is
    // refused.
    ld.set("serial", "00112233445566778899aabbccddeeff00112233");
    EXPECT_EQ(ld.bytes()[84 + 19], 0x33);
    EXPECT_THROW(ld.set("serial", "0011223344556677889900112233445566778899aa"), SimFieldError);  // 21 bytes
    EXPECT_THROW(ld.set("serial", "0g"), SimFieldError);
}

TEST(FieldTables, PatchedBytesLieOverTheFieldsAndMayMalformTheRecord) {
    SimObject drive = simDrive(3);
    // A patch writes raw bytes with none of the checks that set() makes. Read as little-endian
    // pairs, 07 00 is page 7 and FF FF is length 65535, whatever the true size of the record is.
    // The id lies outside these four bytes and stays 3.
    drive.main().patch(0, std::vector<uint8_t>{0x07, 0x00, 0xFF, 0xFF});  // page 7, length 65535
    EXPECT_EQ(drive.number("page"), 7u);
    EXPECT_EQ(drive.number("length"), 0xFFFFu);
    EXPECT_EQ(drive.id(), 3u);
    // A patch that starts right at the end lengthens the record by its two bytes instead of being
    // refused, so a record's size may differ from that of its layout.
    drive.main().patch(kSimDrivePage0.size, std::vector<uint8_t>{1, 2});
    EXPECT_EQ(drive.main().bytes().size(), kSimDrivePage0.size + 2);
}

TEST(HandlerTable, AnOpcodeHasOneHandler) {
    SimHandlerTable table;
    table.add(0x0304, [](SimulatedSubsystem&, const SimCommand&) { return SimReply{}; });
    EXPECT_THROW(table.add(0x0304, [](SimulatedSubsystem&, const SimCommand&) { return SimReply{}; }),
                 std::logic_error);
    // The refused second add() must leave no extra entry behind.
    EXPECT_EQ(table.size(), 1u);
    // Every family together registers each opcode once.
    EXPECT_NO_THROW(defaultHandlerTable());
}

class ModelFiles : public ::testing::Test {
protected:
    // Numbers the files so that a test writing many models in a loop gets a new path each time.
    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the path is returned.
    std::string write(const std::string& text) {
        const std::string path = dir.file("model" + std::to_string(++files) + ".json");
        std::ofstream(path) << text;
        return path;
    }
    TempDir dir;
    int files = 0;
};

TEST_F(ModelFiles, AnyFieldOfAnyRecordIsSetByName) {
    // Values come in each form the loader takes: plain and negative numbers, hex strings with 0x
    // for numbers, bare hex strings for bytes, text, and nested lists. Fields left out, such as
    // the counts, are filled in by the loader and checked below.
    auto models = loadModelFile(write(R"({"subsystems": [{
        "serial": "S1",
        "controllers": [{"id": 0, "productId": "0x45DB", "state": -3, "maxSpares": 4, "patches": [{"page": 1, "offset": 10, "hex": "abcd"}]}],
        "storage": {
            "physicalDrives": [{"id": 7, "array": 2, "sequence": 1, "model": "SIM SSD", "status": "0x01600001", "smartData": "0102"}],
            "diskArrays": [{"id": 2, "name": "Archive", "flags": 16}],
            "logicalDrives": [{"id": 4, "array": 2, "raidLevel": 1, "sectors": 1000, "policy": 5, "axleCount": 1}],
            "spares": [{"id": 100, "drive": 9, "type": 2, "arrays": [2, 3]}],
            "enclosures": [{"id": 0, "productCode": 5, "fans": [{"status": 1, "speedReading": 9}], "batteries": [{"id": 0, "status": 3}]}],
            "fcPorts": [{"id": 1, "state": 2, "wwn": "2100000155000001"}],
            "activities": {"rebuild": {"state": 1, "object": 2, "percentPerHour": 30}},
            "events": {"runtime": {"nextSequence": 65535, "records": [{"class": 13, "code": 20, "device": 7}]}}
        }}]})"));
    ASSERT_EQ(models.size(), 1u);
    const auto& m = models[0];
    EXPECT_EQ(m.controllers[0].object.number("productId"), 0x45DBu);
    EXPECT_EQ(static_cast<int64_t>(m.controllers[0].object.number("state")), -3);
    EXPECT_EQ(m.controllers[0].object.number("maxSpares"), 4u);
    EXPECT_EQ(m.controllers[0].object.number("controllers"), 1u);  // the model's count
    // The cast is well defined because models itself is not const; only the reference m is. It
    // gives the lookups below a storage model they can use without const.
    auto& s = const_cast<SimStorageModel&>(m.storage);
    const SimObject& d = *s.find(s.drives, 7);
    EXPECT_EQ(d.text("model"), "SIM SSD");
    EXPECT_EQ(d.number("status"), 0x01600001u);  // given: the device does not work it out
    // The bytes of smartData begin at offset 8 of their record, so the second byte of "0102" is at
    // 8 + 1.
    EXPECT_EQ(d.record(kSimDriveSmart).bytes()[8 + 1], 0x02);
    // One drive in the file names array 2, which makes the count 1 although the array entry gives
    // none.
    EXPECT_EQ(s.find(s.arrays, 2)->number("drives"), 1u);  // worked out
    EXPECT_EQ(s.find(s.logicalDrives, 4)->number("policy"), 5u);
    const SimObject& spare = *s.find(s.spares, 100);
    // The list [2, 3] sets both the count and the ids themselves; the second id, 3, is the
    // four-byte number at offset 120.
    EXPECT_EQ(spare.number("arrayCount"), 2u);
    EXPECT_EQ(getLe(spare.main().bytes(), 120, 4), 3u);
    ASSERT_EQ(s.enclosures.size(), 1u);
    // Counted from the fans list, which has one entry.
    EXPECT_EQ(s.enclosures[0].info.number("fans"), 1u);
    EXPECT_EQ(s.enclosures[0].fans[0].number("speedReading"), 9u);
    EXPECT_EQ(s.enclosures[0].batteries[0].number("status"), 3u);
    // The wwn keeps the byte order it is written in, so its first pair, 21, comes first, at offset
    // 8.
    EXPECT_EQ(s.fcPorts.at(0).main().bytes()[8], 0x21);
    EXPECT_EQ(s.activity(SimActivity::Rebuild).number("percentPerHour"), 30u);
    ASSERT_EQ(s.eventLogs[kSimEventsRuntime].records.size(), 1u);
    // The record gives no sequence, so it takes the log's nextSequence, 65535. The counter then
    // moves on by one and, being 16 bits wide, comes back to 0.
    EXPECT_EQ(s.eventLogs[kSimEventsRuntime].records[0].number("sequence"), 65535u);
    EXPECT_EQ(s.eventLogs[kSimEventsRuntime].nextSequence, 0u);  // wrapped
}

TEST_F(ModelFiles, ABadModelIsRefusedNamingTheFileTheRecordAndTheField) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<std::string> named;  // parts of the message besides the file
    };
    // A place is named by its position in the list, counted from 0, with the id after it: the
    // second drive, of id 2, is "physicalDrives[1] (id 2)". Quotes around a field name are part of
    // the expected text. Rows without a "subsystems" list describe a single subsystem at the top
    // level of the file.
    const Case cases[] = {
        {"unknown drive field", R"({"storage": {"physicalDrives": [{"id": 1}, {"id": 2, "sectorz": 5}]}})",
         {"storage.physicalDrives[1] (id 2)", "\"sectorz\"", "unknown field"}},
        {"value beyond its width", R"({"storage": {"logicalDrives": [{"id": 0, "raidLevel": 300}]}})",
         {"storage.logicalDrives[0] (id 0)", "\"raidLevel\"", "does not fit"}},
        {"two drives with one id", R"({"storage": {"physicalDrives": [{"id": 3}, {"id": 3}]}})",
         {"storage.physicalDrives[1] (id 3)", "\"id\"", "given twice"}},
        {"two controllers with one id", R"({"controllers": [{"id": 1}, {"id": 1}]})",
         {"controllers[1] (id 1)", "\"id\"", "given twice"}},
        {"unknown controller field", R"({"controllers": [{"id": 0, "turbo": true}]})",
         {"controllers[0] (id 0)", "\"turbo\""}},
        {"unknown subsystem field", R"({"serial": "X", "colour": "red"})", {"subsystem \"X\"", "\"colour\""}},
        {"unknown element field", R"({"storage": {"enclosures": [{"id": 0, "fans": [{"rpm": 1}]}]}})",
         {"storage.enclosures[0] (id 0)", "fans[0]", "\"rpm\""}},
        {"two enclosures with one id", R"({"storage": {"enclosures": [{"id": 0}, {"id": 0}]}})",
         {"storage.enclosures[1] (id 0)", "\"id\"", "given twice"}},
        {"spare without its drive", R"({"storage": {"spares": [{"id": 100}]}})",
         {"storage.spares[0] (id 100)", "\"drive\"", "missing"}},
        {"sequence number beyond 16 bits", R"({"storage": {"events": {"nvram": {"nextSequence": 65536}}}})",
         {"storage.events.nvram", "\"nextSequence\""}},
        {"unknown activity", R"({"storage": {"activities": {"defrag": {}}}})", {"storage.activities", "\"defrag\""}},
        {"two subsystems with one serial", R"({"subsystems": [{"serial": "A"}, {"serial": "A"}]})",
         {"\"serial\"", "given twice"}},
        {"controllers not a list", R"({"serial": "X", "controllers": "two"})", {"subsystem \"X\"", "\"controllers\""}},
        {"patch before the record", R"({"serial": "X", "patches": [{"offset": -1, "hex": "00"}]})",
         {"subsystem \"X\"", "\"patches\""}},
        {"patch far past the record", R"({"controllers": [{"id": 0, "patches": [{"offset": 4294967296, "hex": "00"}]}]})",
         {"controllers[0] (id 0)", "\"patches\""}},
        {"drive patch before the record", R"({"storage": {"physicalDrives": [{"id": 1, "patches": [{"offset": -1, "hex": "00"}]}]}})",
         {"storage.physicalDrives[0] (id 1)", "\"patches\""}},
        {"patch that is no object", R"({"serial": "X", "patches": [5]})", {"subsystem \"X\"", "\"patches\""}},
        {"unknown DAS unit field", R"({"serial": "X", "das": {"units": [{"serial": "V", "colour": 1}]}})",
         {"subsystem \"X\"", "\"das.units[0].colour\""}},
        {"DAS partitions without a disk", R"({"serial": "X", "das": {"units": [{"serial": "V", "partitions": ["d4s1"]}]}})",
         {"subsystem \"X\"", "\"das.units[0].partitions\""}},
        {"not JSON", "{", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write(c.text);
        try {
            loadModelFile(path);
            // Reached only if the load did not throw. It does not end the test, so the remaining
            // rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const SimModelError& e) {
            // Only SimModelError is caught, so an exception of another type, such as one from the
            // JSON parser, would fail the test. For the row that is not JSON the list of parts is
            // empty, and the file's path is all the message must contain.
            const std::string message = e.what();
            EXPECT_NE(message.find(path), std::string::npos) << message;
            for (const auto& part : c.named) EXPECT_NE(message.find(part), std::string::npos) << message;
        }
    }
    // A file that does not exist is reported with the same error type as a bad one, so a caller
    // needs just one handler.
    EXPECT_THROW(loadModelFile(dir.file("missing.json")), SimModelError);
}

}  // namespace
