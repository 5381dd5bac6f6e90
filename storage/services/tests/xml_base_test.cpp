// The record store on real table files in a temporary folder: round trips of
// awkward values, the criterion rules, lists, a failed write, dropping, and
// two processes writing one table.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/file_text.h"
#include "testing/temp_dir.h"
#include "tidecore/xml_base.h"

namespace {

namespace fs = std::filesystem;

// Both values are put in unescaped, so callers pass text that is valid XML. The line breaks and
// tabs are part of the record and are expected back exactly from the file.
std::string record(const std::string& id, const std::string& value = "v") {
    return "<Log>\n\t<id>" + id + "</id>\n\t<value>" + value + "</value>\n</Log>";
}

// Takes a malloc'd text from the store.
std::string take(char* text) {
    // A null pointer becomes an empty string, and the text is freed here, so it must not be used
    // after this call.
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

// Each test gets a folder of its own with the criteria table XMLBase and a table Log that holds
// three records and drops the oldest when full.
class XmlBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The criterion of every other table is stored in XMLBase, so this table has to be created
        // first.
        ASSERT_EQ(xmlBase_create(folder(), "XMLBase", ""), 0u);
        addTable("Log", "3", "1");
    }
    const char* folder() const { return dir.path().c_str(); }
    // The assertions leave only this helper when they fail; the test goes on and then fails in the
    // calls that need the table.
    void addTable(const char* name, const char* max, const char* autoRemove, const char* key = "id") {
        ASSERT_EQ(xmlBase_create(folder(), name, "<schema/>"), 0u);
        const XmlBaseCriterion criterion{name, key, max, autoRemove};
        ASSERT_EQ(xmlBase_createCriterion(folder(), &criterion), 0u);
    }
    // Builds a record without a value element. The table's name is also the name of the record
    // element, and the id is used both escaped and plain, so it must hold no markup characters.
    uint32_t insert(const std::string& id, const char* table = "Log") {
        const std::string text = "<" + std::string(table) + "><id>" + id + "</id></" + table + ">";
        return xmlBase_insert(folder(), table, text.c_str(), "id", id.c_str());
    }
    // The ids of the table's records in file order.
    std::string ids(const char* table = "Log") {
        std::string out;
        // Asks for the first, second, third id and so on until the store gives something other
        // than 0, so any error also ends the list.
        for (uint32_t i = 0;; ++i) {
            char* text = nullptr;
            const std::string file = testing_support::readFile(dir.file(std::string(table) + ".xml"));
            if (xmlBase_parse(file.c_str(), "id", i, &text) != 0) return out;
            out += (out.empty() ? "" : ",") + take(text);
        }
    }
    std::string tableText(const char* table = "Log") {
        return testing_support::readFile(dir.file(std::string(table) + ".xml"));
    }
    testing_support::TempDir dir{"xml-base"};
};

TEST_F(XmlBaseTest, AwkwardValuesComeBackAsTheyWent) {
    const std::string value = "a < b & \"c\" 'd' > e, caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac";
    // The key is passed to the calls in plain form while the record carries it escaped, so the
    // store has to compare the decoded text.
    const std::string key = "k&<\"1\"\xc3\xa9";
    const std::string text = "<Log><id>k&amp;&lt;\"1\"\xc3\xa9</id><value>a &lt; b &amp; \"c\" 'd' &gt; e, caf\xc3\xa9 "
                             "\xe6\x97\xa5\xe6\x9c\xac</value></Log>";
    ASSERT_EQ(xmlBase_insert(folder(), "Log", text.c_str(), "id", key.c_str()), 0u);
    char* found = nullptr;
    ASSERT_EQ(xmlBase_list_one(folder(), "Log", "id", key.c_str(), &found), 0u);
    const std::string stored = take(found);
    // The record comes back exactly as it was inserted; only xmlBase_parse turns the escapes back
    // into characters.
    EXPECT_EQ(stored, text);
    char* content = nullptr;
    ASSERT_EQ(xmlBase_parse(stored.c_str(), "value", 0, &content), 0u);
    EXPECT_EQ(take(content), value);
    // A value that is not escaped is no record, and nothing is written.
    const std::string before = tableText();
    EXPECT_EQ(xmlBase_insert(folder(), "Log", "<Log><id>2</id><value>a < b</value></Log>", "id", "2"),
              XMLBASE_RC_INVALID_RECORD);
    EXPECT_EQ(tableText(), before);
}

TEST_F(XmlBaseTest, StoredFormIsTheDeclarationThenOneRecordPerLine) {
    ASSERT_EQ(xmlBase_insert(folder(), "Log", record("1").c_str(), "id", "1"), 0u);
    ASSERT_EQ(xmlBase_insert(folder(), "Log", record("2", "").c_str(), "id", "2"), 0u);
    // Line breaks stand between records and not after the last one. The empty value keeps its
    // start and end tag.
    EXPECT_EQ(tableText(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + record("1") + "\n" + record("2", ""));
    EXPECT_EQ(testing_support::readFile(dir.file("Log.xsd")), "<schema/>");
    EXPECT_EQ(testing_support::readFile(dir.file("XMLBase.xml")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XMLBase>\n<xml_name>Log</xml_name>\n"
              "<key_element>id</key_element>\n<max_record_count>3</max_record_count>\n"
              "<auto_remove>1</auto_remove>\n</XMLBase>");
    // Updating rewrites the others in the same form and moves the record to the end.
    ASSERT_EQ(xmlBase_update(folder(), "Log", record("1", "new").c_str(), "id", "1"), 0u);
    EXPECT_EQ(tableText(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + record("2", "") + "\n" + record("1", "new"));
}

TEST_F(XmlBaseTest, FullTableDropsItsOldestOrRefuses) {
    // The table holds three, so the fourth insert pushes out record 1.
    for (const char* id : {"1", "2", "3", "4"}) ASSERT_EQ(insert(id), 0u);
    EXPECT_EQ(ids(), "2,3,4");
    addTable("Fixed", "3", "0");
    for (const char* id : {"1", "2", "3"}) ASSERT_EQ(insert(id, "Fixed"), 0u);
    const std::string before = tableText("Fixed");
    // With automatic removal off, the same situation is an error, and the file must be left as it
    // was.
    EXPECT_EQ(insert("4", "Fixed"), XMLBASE_RC_TABLE_FULL);
    EXPECT_EQ(tableText("Fixed"), before);
    // An unknown removal setting is accepted when the criterion is made and does no harm while
    // there is room. It is looked at only when the table is full, here at the second insert.
    addTable("Odd", "1", "2");
    EXPECT_EQ(insert("1", "Odd"), 0u);
    EXPECT_EQ(insert("2", "Odd"), XMLBASE_RC_INVALID_RECORD);
}

TEST_F(XmlBaseTest, ResultsOfRefusedOperations) {
    ASSERT_EQ(insert("1"), 0u);
    ASSERT_EQ(xmlBase_create(folder(), "Bare", ""), 0u);
    const XmlBaseCriterion again{"Log", "id", "3", "1"};
    const struct {
        const char* what;
        uint32_t rc;
        uint32_t expected;
    } cases[] = {
        {"same key", insert("1"), XMLBASE_RC_RECORD_EXISTS},
        {"no criterion", insert("1", "Bare"), XMLBASE_RC_NO_RECORD},
        {"criterion twice", xmlBase_createCriterion(folder(), &again), XMLBASE_RC_RECORD_EXISTS},
        {"record without its key", xmlBase_insert(folder(), "Log", "<Log><id>9</id></Log>", "id", "8"),
         XMLBASE_RC_INVALID_RECORD},
        {"record of another table", xmlBase_insert(folder(), "Log", "<Bare><id>8</id></Bare>", "id", "8"),
         XMLBASE_RC_INVALID_RECORD},
        {"two records", xmlBase_insert(folder(), "Log", "<Log><id>8</id></Log><Log/>", "id", "8"),
         XMLBASE_RC_INVALID_RECORD},
        {"record with a declaration of its own",
         xmlBase_insert(folder(), "Log", "<?xml version=\"1.0\"?><Log><id>6</id></Log>", "id", "6"),
         XMLBASE_RC_INVALID_RECORD},
        {"table still whole after it", insert("5"), 0u},
        {"create again", xmlBase_create(folder(), "Log", "other"), XMLBASE_RC_FILES_EXIST},
        {"update of a missing key", xmlBase_update(folder(), "Log", record("7").c_str(), "id", "7"),
         XMLBASE_RC_NO_RECORD},
        {"delete of a missing key", xmlBase_delete(folder(), "Log", "id", "7"), XMLBASE_RC_NO_RECORD},
        {"no such folder", xmlBase_create(dir.file("none").c_str(), "T", ""), XMLBASE_RC_NO_FOLDER},
        {"name with a slash", xmlBase_create(folder(), "sub/T", ""), XMLBASE_RC_INVALID_PARAMETER},
        {"name with ..", xmlBase_drop(folder(), "..Log"), XMLBASE_RC_INVALID_PARAMETER},
        {"name ..", xmlBase_truncate(folder(), ".."), XMLBASE_RC_INVALID_PARAMETER},
    };
    for (const auto& c : cases) EXPECT_EQ(c.rc, c.expected) << c.what;
    // The refused second create was given another schema, which must not have replaced the first.
    EXPECT_EQ(testing_support::readFile(dir.file("Log.xsd")), "<schema/>");
    // Only one of a table's two files exists. That is enough to refuse the create, and the other
    // file must not appear either.
    testing_support::writeFile(dir.file("Half.xml"), "old");
    EXPECT_EQ(xmlBase_create(folder(), "Half", "schema"), XMLBASE_RC_FILES_EXIST);
    EXPECT_FALSE(fs::exists(dir.file("Half.xsd")));
    EXPECT_EQ(testing_support::readFile(dir.file("Half.xml")), "old");
    EXPECT_FALSE(fs::exists(dir.file("sub")));
    // A table whose file is gone: 257, and no file appears.
    fs::remove(dir.file("Bare.xml"));
    // Without a criterion the insert would stop with XMLBASE_RC_NO_RECORD, as in the table above,
    // before it ever tried to open the file.
    const XmlBaseCriterion bare{"Bare", "id", "3", "1"};
    ASSERT_EQ(xmlBase_createCriterion(folder(), &bare), 0u);
    EXPECT_EQ(insert("1", "Bare"), XMLBASE_RC_CANNOT_OPEN);
    EXPECT_FALSE(fs::exists(dir.file("Bare.xml")));
}

TEST_F(XmlBaseTest, ListsNumberTheRecordsWithTheKey) {
    addTable("Job", "100", "1", "n");
    // Job 2 is the only one that is DONE, so a search for WAIT matches 0, 1, 3 and 4.
    for (int i = 0; i < 5; ++i) {
        const std::string text = "<Job><n>" + std::to_string(i) + "</n><state>" + (i == 2 ? "DONE" : "WAIT") +
                                 "</state></Job>";
        ASSERT_EQ(xmlBase_insert(folder(), "Job", text.c_str(), "n", std::to_string(i).c_str()), 0u);
    }
    const struct {
        uint32_t start, count, total, returned;
        const char* numbers;
    } cases[] = {
        {1, 0, 4, 3, "1,3,4"}, {0, 2, 4, 2, "0,1"}, {3, 5, 4, 1, "4"}, {4, 0, 4, 0, ""},
    };
    for (const auto& c : cases) {
        // Values that no case expects, so an output left unset would be noticed.
        uint32_t total = 99, returned = 99;
        char* text = nullptr;
        ASSERT_EQ(xmlBase_list(folder(), "Job", "state", "WAIT", c.start, c.count, &total, &returned, &text), 0u);
        const std::string list = take(text);
        EXPECT_EQ(total, c.total);
        EXPECT_EQ(returned, c.returned);
        std::string numbers;
        for (uint32_t i = 0; i < returned; ++i) {
            char* n = nullptr;
            ASSERT_EQ(xmlBase_parse(list.c_str(), "n", i, &n), 0u);
            numbers += (i ? "," : "") + take(n);
        }
        EXPECT_EQ(numbers, c.numbers) << c.start << "+" << c.count;
        // An empty list has no first character to look at, so the check applies only if something
        // was returned.
        if (returned) {
            EXPECT_EQ(list.front(), '\n');
        }
    }
    // One record out of a list, into a buffer of the list's length.
    uint32_t total = 0, returned = 0;
    char* text = nullptr;
    ASSERT_EQ(xmlBase_list(folder(), "Job", "state", "WAIT", 0, 0, &total, &returned, &text), 0u);
    const std::string list = take(text);
    // The list's length is enough for one record and its terminator, because a line break precedes
    // the record in the list. The buffer is filled with "x", so the comparison holds only if the
    // call writes the terminator itself.
    std::string buffer(list.size(), 'x');
    ASSERT_EQ(xmlBase_list_pkg("Job", "n", "3", list.c_str(), static_cast<uint32_t>(list.size()), buffer.data()), 0u);
    EXPECT_STREQ(buffer.c_str(), "<Job><n>3</n><state>WAIT</state></Job>");
    // Job 2 exists in the table but not in this list, and the search covers only the list.
    EXPECT_EQ(xmlBase_list_pkg("Job", "n", "2", list.c_str(), static_cast<uint32_t>(list.size()), buffer.data()),
              XMLBASE_RC_NO_RECORD);
    char* missing = nullptr;
    // Four records have the indexes 0 to 3, so 4 is the first one past the end, and the pointer
    // must stay null.
    EXPECT_EQ(xmlBase_parse(list.c_str(), "n", 4, &missing), XMLBASE_RC_NO_RECORD);
    EXPECT_EQ(missing, nullptr);
}

TEST_F(XmlBaseTest, DroppingATableRemovesOnlyItsOwnFiles) {
    // The name ends in "Log", and the file below starts with "Log.xml". Both would be hit if the
    // drop matched part of a name instead of the whole.
    addTable("BGPLog", "10", "1");
    ASSERT_EQ(insert("1", "BGPLog"), 0u);
    testing_support::writeFile(dir.file("Log.xml.keep"), "mine");
    EXPECT_EQ(xmlBase_drop(folder(), "Log"), 0u);
    EXPECT_FALSE(fs::exists(dir.file("Log.xml")));
    EXPECT_FALSE(fs::exists(dir.file("Log.xsd")));
    for (const char* kept : {"BGPLog.xml", "BGPLog.xsd", "Log.xml.keep", "XMLBase.xml"})
        EXPECT_TRUE(fs::exists(dir.file(kept))) << kept;
    EXPECT_EQ(ids("BGPLog"), "1");
    const std::string criteria = tableText("XMLBase");
    // The criterion goes together with the files, so the name can be given a new one later.
    EXPECT_EQ(criteria.find("<xml_name>Log</xml_name>"), std::string::npos);
    EXPECT_NE(criteria.find("<xml_name>BGPLog</xml_name>"), std::string::npos);
    // Dropped again: no criterion left to delete.
    EXPECT_EQ(xmlBase_drop(folder(), "Log"), XMLBASE_RC_NO_RECORD);
    // Truncating leaves the declaration.
    ASSERT_EQ(xmlBase_truncate(folder(), "BGPLog"), 0u);
    EXPECT_EQ(tableText("BGPLog"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

// Runs BODY in a child process; its exit status.
template <typename Body>
int inChild(Body body) {
    // An assertion that fails in the child is not seen by the parent, so BODY has to report
    // through its return value.
    const pid_t pid = ::fork();
    // _exit leaves without running exit handlers or flushing buffers copied from the parent, so
    // the child does not repeat the test program's own output and cleanup.
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by a signal gives 128 plus its number, which cannot be mistaken for the small codes
    // that BODY returns.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(XmlBaseTest, FailedWriteKeepsTheOldTableWhole) {
    for (const char* id : {"1", "2"}) ASSERT_EQ(insert(id), 0u);
    const std::string before = tableText();
    // A child whose files may not grow past 4 KiB inserts a larger record.
    const int rc = inChild([this] {
        // By default the kernel kills a process that writes past its file size limit. With the
        // signal ignored the write fails with an error that the store can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit is set in the child alone, because the parent could not raise a lowered hard
        // limit again without privileges and still has files to write.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const uint32_t inserted =
            xmlBase_insert(folder(), "Log", record("3", std::string(8000, 'x')).c_str(), "id", "3");
        if (inserted != XMLBASE_RC_WRITE_FAILED) return 1;
        // A new table whose schema does not fit is a short write too.
        return xmlBase_create(folder(), "Big", std::string(8000, 's').c_str()) == XMLBASE_RC_WRITE_FAILED ? 0 : 2;
    });
    EXPECT_EQ(rc, 0) << "1: the insert, 2: the create gave no write failure";
    // The create must not leave half a table behind, since the remaining file would make a later
    // create fail.
    EXPECT_FALSE(fs::exists(dir.file("Big.xsd")));
    EXPECT_FALSE(fs::exists(dir.file("Big.xml")));
    EXPECT_EQ(tableText(), before);
    EXPECT_EQ(ids(), "1,2");
    // The failed insert must not leave a temporary file for the table in the folder either.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".Log.xml."), std::string::npos) << entry.path();
}

TEST_F(XmlBaseTest, TwoProcessesInsertingLoseNothing) {
    // The limit is far above the 300 records written and automatic removal is off, so a missing
    // record can only have been lost between the two processes.
    addTable("Shared", "100000", "0");
    constexpr int kEach = 150;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        if (children[c] == 0) {
            int failures = 0;
            for (int i = 0; i < kEach; ++i)
                failures += insert(std::to_string(c) + "-" + std::to_string(i), "Shared") != 0;
            ::_exit(failures);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        // Both children have to be finished before the table is read, or the count below would be
        // too low.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kEach; ++i) {
            char* text = nullptr;
            const std::string id = std::to_string(c) + "-" + std::to_string(i);
            EXPECT_EQ(xmlBase_list_one(folder(), "Shared", "id", id.c_str(), &text), 0u) << id;
            take(text);
        }
    size_t records = 0;
    const std::string text = tableText("Shared");
    // Counting the start tags finds records that the search by id would not show, such as one
    // stored twice; the sum must be exactly 300.
    for (size_t at = text.find("<Shared>"); at != std::string::npos; at = text.find("<Shared>", at + 1)) ++records;
    EXPECT_EQ(records, 2u * kEach);
}

}  // namespace
