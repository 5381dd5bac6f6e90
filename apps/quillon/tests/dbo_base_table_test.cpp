/*
 * Runs the SQLite table wrapper against a real database file below the fixture's group folder and
 * compares its result objects whole: error, error_code and, for reads, list. The fixture creates
 * table t afresh for each test that uses it, so no test depends on another's rows. The table gets
 * a manual clock, so waiting for a locked file costs no real time. Second connections hold locks
 * where a test needs contention, and an SQL function that counts its running calls shows whether
 * two threads overlap. The last tests cover the static helpers for quotes and user paths.
 */
#include "apps/quillon/dbo_base_table.h"
#include "apps/quillon/tests/quillon_fixture.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quillon_test {
namespace {

using nlohmann::json;

// A table "t" (a int, b long, c text) in the group's Config folder.
class Table : public QuillonTest {
protected:
    void SetUp() override {
        QuillonTest::SetUp();
        // The folder must be there before the first statement, because execute does not create it:
        // without it the open fails with SQLITE_CANTOPEN.
        fs::create_directories(group + "Config");
        table = std::make_unique<dbo_base_table>("t", std::vector<std::string>{"a", "b", "c"},
                                                 std::vector<std::string>{"int", "long", "text"}, clock);
        // The unique column c gives the bulk test its constraint failure. Rows with NULL in c
        // never clash, since SQLite treats NULLs as distinct there.
        ASSERT_EQ(table->execute("create table t (a int, b long, c text unique)", true)["error_code"], 0);
    }
    // WHERE is pasted directly behind the table name, so it has to begin with a space. Ordering by
    // a makes whole-list comparisons independent of storage order; NULL sorts first.
    json rows(const std::string& where = "") {
        return table->execute("select a, b, c from t" + where + " order by a", false)["list"];
    }

    // The table works on this very object, not on a copy: the locked-file test reads slept() from
    // it after the table has waited.
    platform::ManualClock clock;
    std::unique_ptr<dbo_base_table> table;
};

TEST_F(Table, FileAndPathsFollowTheName) {
    EXPECT_EQ(table->db_filename(), "t.sqlite3");
    EXPECT_EQ(table->db_path(), group + "Config/t.sqlite3");
    EXPECT_TRUE(fs::exists(table->db_path()));
    // The mask leaves just the nine permission bits, so the file must have exactly mode 0600.
    EXPECT_EQ(fs::status(table->db_path()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << "a new database file is its owner's alone";
}

TEST_F(Table, QueriesReadRowsByTheColumnTypes) {
    // 1099511627776 is 2 to the power of 40, so b comes back whole only if a long is read as 64
    // bits. The NULL row reads as 0, 0 and an empty text.
    table->execute("insert into t values (1, 1099511627776, 'x'); insert into t values (NULL, NULL, NULL)", true);
    const json full = {{{"a", 0}, {"b", 0}, {"c", ""}}, {{"a", 1}, {"b", 1099511627776LL}, {"c", "x"}}};
    // Names first, then types. Passed as a third argument, this pair replaces the table's own
    // columns for one call; here it equals them, so the rows must be the same.
    const json column = {{"a", "b", "c"}, {"int", "long", "text"}};
    EXPECT_EQ(rows(), full);
    EXPECT_EQ(table->execute("select a, b, c from t order by a", json::array())["list"], full);
    EXPECT_EQ(table->execute("select a, b, c from t order by a", json::array(), column)["list"], full);

    // The statements run while the array is being filled, from top to bottom, and the loop
    // compares afterwards. Query mode gives an empty list when nothing matches, tuple mode gives
    // no list at all. Values are named by position: a name without a result column gets its type's
    // default, and a column of unknown type such as real is left out of the row.
    struct Case {
        const char* what;
        DbResult result;
        DbResult expected;
    } cases[] = {
        {"empty query", table->execute("", false), {{"error", ""}, {"error_code", 0}, {"list", json::array()}}},
        {"nothing matches, query mode", table->execute("select a, b, c from t where a = 7", false),
         {{"error", ""}, {"error_code", 0}, {"list", json::array()}}},
        {"nothing matches, tuple", table->execute("select a, b, c from t where a = ?", json{7}),
         {{"error", ""}, {"error_code", 0}}},
        {"fewer result columns than names", table->execute("select a from t where a = 1", false),
         {{"error", ""}, {"error_code", 0}, {"list", json::array({{{"a", 1}, {"b", 0}, {"c", ""}}})}}},
        {"other column names and an unknown type",
         table->execute("select c, a from t where a = ?", json{1}, json::array({json::array({"name", "n"}), json::array({"text", "real"})})),
         {{"error", ""}, {"error_code", 0}, {"list", json::array({{{"name", "x"}}})}}},
        {"placeholder count", table->execute("insert into t values (?, ?, 'z')", json{1, 2, 3}),
         {{"error", "bind parameter count not correct"}, {"error_code", 9999}}},
        {"syntax", table->execute("selec 1", false), {{"error", "near \"selec\": syntax error"}, {"error_code", 1}}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
    // The insert had two placeholders for three values. Its literal 'z' would make the row easy to
    // find had it run.
    EXPECT_EQ(rows(" where c = 'z'"), json::array()) << "a refused tuple runs nothing";
}

// The third argument picks the mode: true runs the whole text, false or a tuple stops after the
// first statement. The text left over is no error, the code stays 0. Of the rows 1 to 6, the rows
// 4 and 6 stand in such a second statement, which leaves 1, 2, 3 and 5.
TEST_F(Table, StatementModeRunsEveryStatementOtherModesOnlyTheFirst) {
    EXPECT_EQ(table->execute("insert into t values (1, 1, 'a'); insert into t values (2, 2, 'b')", true)["error_code"], 0);
    EXPECT_EQ(table->execute("insert into t values (3, 3, 'c'); insert into t values (4, 4, 'd')", false)["error_code"], 0);
    EXPECT_EQ(table->execute("insert into t values (?, 5, 'e'); insert into t values (6, 6, 'f')", json{5})["error_code"], 0);
    json as;
    for (const auto& row : rows()) as.push_back(row["a"]);
    EXPECT_EQ(as, json({1, 2, 3, 5}));
}

TEST_F(Table, TupleValuesBindByKind) {
    // True binds as 1 and 2.9 is cut to 2, while the object binds nothing.
    auto r = table->execute("insert into t values (?, ?, ?)", json{true, 2.9, json::object()});
    EXPECT_EQ(r["error_code"], 0) << "an element of another kind stays NULL; the statement still runs";
    EXPECT_EQ(rows(), json::array({{{"a", 1}, {"b", 2}, {"c", ""}}}));
    // rows() shows an empty text for NULL and for '' alike, so only SQL can tell them apart. The
    // count is found under "a" because the first value takes the first column's name, whatever the
    // SQL calls it.
    EXPECT_EQ(table->execute("select count(*) from t where c is null", false)["list"][0]["a"], 1);
}

TEST_F(Table, AStepThatFailsMidQueryIsAFailureWithoutRows) {
    table->execute("insert into t values (1, 5, 'a'); insert into t values (2, -9223372036854775808, 'b')", true);
    // The smallest 64-bit integer has no positive counterpart, so abs() fails on the second row.
    // That happens while the query is stepped, after it was prepared without error.
    const std::string sql = "select a, abs(b), c from t order by a";
    for (const DbResult& r : {table->execute(sql, false), table->execute(sql, json::array())}) {
        // Comparing the whole object also proves that there is no list key, not even an empty one.
        EXPECT_EQ(r, json({{"error", "integer overflow"}, {"error_code", SQLITE_ERROR}}));
    }
}

// A null value counts as empty, while an empty array is a valid tuple without values. A command
// needs its sql, and the column pair must be two arrays of equal length: the last case has two
// names for one type.
TEST_F(Table, ArgumentsAreCheckedBeforeAnythingRuns) {
    const std::string sql = "select a from t";
    struct Case {
        DbResult result;
        const char* error;
    } cases[] = {
        {table->execute(sql, json()), "data can not be empty"},
        {table->execute(sql, json::array(), json()), "data can not be empty"},
        {table->execute(sql, json(), json{json::array(), json::array()}), "data can not be empty"},
        {table->executeBulk(sql, json()), "data can not be empty"},
        {table->executeSQLCmds(json()), "data can not be empty"},
        {table->executeSQLCmds(json::array({{{"vartuple", json::array()}}})), "data can not be empty"},
        {table->execute(sql, json::array(), json{"a", "int"}), "data type in column is not correct"},
        {table->execute(sql, json::array(), json{json::array({"a"})}), "data type in column is not correct"},
        {table->execute(sql, json::array(), json{{"a", "b"}, {"int"}}), "data count in column is not correct"},
    };
    // Refused arguments carry 9999, as a wrong placeholder count does; failures from SQLite carry
    // SQLite's own result code.
    for (const auto& c : cases) EXPECT_EQ(c.result, json({{"error", c.error}, {"error_code", 9999}}));
}

TEST_F(Table, ABulkRunIsOneTransaction) {
    const std::string insert = "insert into t values (?, ?, ?)";
    EXPECT_EQ(table->executeBulk(insert, json{{1, 1, "a"}, {2, 2, "b"}}), json({{"error", ""}, {"error_code", 0}}));
    EXPECT_EQ(table->executeBulk(insert, json::array()), json({{"error", ""}, {"error_code", 0}}));

    // The tuple with 'c' is fine by itself; the second one repeats the 'a' of the first run. The
    // rollback must take the good row away too.
    auto clash = table->executeBulk(insert, json{{3, 3, "c"}, {4, 4, "a"}});
    EXPECT_EQ(clash, json({{"error", "UNIQUE constraint failed: t.c"}, {"error_code", SQLITE_CONSTRAINT}}));
    // Only the second tuple is short, so (5, 5, 'e') must not stay behind either.
    auto lateMismatch = table->executeBulk(insert, json{{5, 5, "e"}, {6, 6}});
    EXPECT_EQ(lateMismatch, json({{"error", "bind parameter count not correct"}, {"error_code", 9999}}));
    EXPECT_EQ(rows().size(), 2u) << "neither failed run left a row";
}

TEST_F(Table, ACommandListIsOneTransaction) {
    // Commands run in order, so the update finds the row inserted just before it and turns b from
    // 1 into 9. A statement without placeholders may leave out vartuple.
    const json ok = {{{"sql", "insert into t values (?, ?, ?)"}, {"vartuple", {1, 1, "a"}}},
                     {{"sql", "update t set b = ? where a = ?"}, {"vartuple", {9, 1}}},
                     {{"sql", "insert into t values (2, 2, 'b')"}}};
    EXPECT_EQ(table->executeSQLCmds(ok), json({{"error", ""}, {"error_code", 0}}));
    EXPECT_EQ(table->executeSQLCmds(json::array())["error_code"], 0);

    // A command that yields a row fails the whole list with SQLITE_ROW, and the insert before it
    // is undone.
    const json returnsARow = {{{"sql", "insert into t values (3, 3, 'c')"}}, {{"sql", "select * from t"}}};
    EXPECT_EQ(table->executeSQLCmds(returnsARow)["error_code"], SQLITE_ROW);
    // Leaving out vartuple counts as zero values, which does not fit the one placeholder.
    const json mismatch = {{{"sql", "insert into t values (4, 4, 'd')"}}, {{"sql", "delete from t where a = ?"}}};
    EXPECT_EQ(table->executeSQLCmds(mismatch)["error"], "bind parameter count not correct");
    EXPECT_EQ(rows(), json({{{"a", 1}, {"b", 9}, {"c", "a"}}, {{"a", 2}, {"b", 2}, {"c", "b"}}}));
}

// A connection of its own holding a lock on the table's file.
struct Holder {
    explicit Holder(const std::string& path) { sqlite3_open(path.c_str(), &db); }
    // Closing the connection rolls back a transaction still open and so frees the file.
    ~Holder() { sqlite3_close(db); }
    // A failed ASSERT leaves only this function; the calling test is marked as failed but goes on.
    void run(const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    sqlite3* db = nullptr;
};

// Sleeping runs WAKE once, the first time.
class WakingClock final : public platform::Clock {
public:
    std::function<void()> wake;
    std::chrono::steady_clock::time_point now() override { return inner.now(); }
    std::chrono::system_clock::time_point wallNow() override { return inner.wallNow(); }
    void sleepFor(std::chrono::nanoseconds d) override {
        inner.sleepFor(d);
        // The callback is taken out of the member before it is called, so a later sleep finds
        // nothing to run. The inner clock has moved by then, so slept() already includes this
        // sleep.
        if (auto w = std::exchange(wake, nullptr)) w();
    }
    platform::ManualClock inner;
};

TEST_F(Table, ALockedFileIsWaitedForThroughTheClock) {
    WakingClock waking;
    dbo_base_table other("t", {"a"}, {"int"}, waking);
    Holder holder(table->db_path());
    holder.run("begin exclusive");
    // The lock is released from within the waiting call's first sleep, on the same thread. The
    // retry then finds the file free without a second thread or a timing guess.
    waking.wake = [&] { holder.run("commit"); };
    EXPECT_EQ(other.execute("insert into t values (1, 1, 'a')", true)["error_code"], 0);
    EXPECT_GT(waking.inner.slept(), std::chrono::nanoseconds(0));

    holder.run("begin exclusive");
    // Nobody releases the lock this time. The sleeps must add up to exactly kBusyTimeout, which
    // works because this clock has not slept before in the test.
    EXPECT_EQ(table->execute("select a from t", false), json({{"error", "database is locked"}, {"error_code", SQLITE_BUSY}}));
    EXPECT_EQ(clock.slept(), dbo_base_table::kBusyTimeout);
    holder.run("rollback");
}

TEST_F(Table, AFailedCommitIsReportedAndRolledBack) {
    Holder reader(table->db_path());
    // A plain begin takes no lock yet; the select does, and the open transaction keeps it.
    reader.run("begin; select count(*) from t");  // a shared lock that blocks the commit
    // A writer can insert beside a reader's shared lock and needs the file to itself only to
    // commit, so the failure falls on the commit.
    EXPECT_EQ(table->executeBulk("insert into t values (?, 1, 'a')", json::array({json::array({1})})),
              json({{"error", "database is locked"}, {"error_code", SQLITE_BUSY}}));
    reader.run("commit");
    EXPECT_EQ(rows(), json::array());
}

// A function every new connection of this process knows: it counts the calls
// running at once, and keeps each running for a moment.
std::atomic<int> gRunning{0}, gMostAtOnce{0};
void overlapProbe(sqlite3_context* context, int, sqlite3_value**) {
    const int now = ++gRunning;
    // Raises the maximum to NOW. A failed exchange reloads SEEN, and the loop ends as soon as
    // another thread has stored a value at least as high.
    for (int seen = gMostAtOnce; now > seen && !gMostAtOnce.compare_exchange_weak(seen, now);) {}
    for (int i = 0; i < 2000; ++i) std::this_thread::yield();
    --gRunning;
    sqlite3_result_int(context, 1);
}
int registerProbe(sqlite3* db, char**, const sqlite3_api_routines*) {
    // The result goes back to SQLite, which lets the open fail if the function could not be
    // registered.
    return sqlite3_create_function(db, "overlap_probe", 0, SQLITE_UTF8, nullptr, overlapProbe, nullptr, nullptr);
}

TEST_F(Table, TwoThreadsNeverOverlapOnOneTable) {
    // This reaches only connections opened from now on. The fixture's table has run SQL before, so
    // finding the function means that execute opens a new connection.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(registerProbe));
    auto caller = [&] {
        for (int i = 0; i < 40; ++i) EXPECT_EQ(table->execute("select overlap_probe()", json::array())["error_code"], 0);
    };
    std::thread first(caller), second(caller);
    first.join();
    second.join();
    // The registration holds for the whole process, so it is taken back once both threads are
    // done.
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(registerProbe));
    // A 0 would mean that the probe never ran, a 2 that both threads were inside at once.
    EXPECT_EQ(gMostAtOnce, 1);
}

TEST_F(Table, Maintenance) {
    table->execute("insert into t values (1, 1, 'a')", true);
    EXPECT_EQ(table->empty()["error_code"], 0);
    EXPECT_EQ(rows(), json::array());
    EXPECT_EQ(table->vacuum()["error_code"], 0);

    dbo_base_table named("t", {"cid", "name"}, {"int", "text"}, clock);
    EXPECT_TRUE(named.columnExist("c"));
    // The name is compared with case, although SQLite itself ignores case in column names.
    EXPECT_FALSE(named.columnExist("C"));
    EXPECT_FALSE(named.columnExist("d"));
    EXPECT_EQ(named.addColumn("d", "text")["error_code"], 0);
    EXPECT_TRUE(named.columnExist("d"));
    EXPECT_EQ(named.db_columnname(), (std::vector<std::string>{"cid", "name", "d"}));
    EXPECT_EQ(named.addColumn("d", "text")["error"], "duplicate column name: d");
    // The refused second addColumn must leave the object's own lists alone, so there are still
    // three types.
    EXPECT_EQ(named.db_columntype(), (std::vector<std::string>{"int", "text", "text"}));

    // Each object keeps its own column list: this one never hears of d, so e becomes its fourth
    // name and matches the fourth selected value.
    table->addColumn("e", "long");
    table->execute("insert into t (a, e) values (2, 7)", true);
    EXPECT_EQ(table->execute("select a, b, c, e from t", false)["list"][0]["e"], 7) << "an added column is read back";

    EXPECT_EQ(table->drop()["error_code"], 0);
    EXPECT_EQ(table->execute("select a from t", false)["error"], "no such table: t");
}

TEST_F(Table, AFileIsOpenedOnlyWhereItBelongs) {
    dbo_base_table single("single", {"a"}, {"text"}, clock);
    EXPECT_FALSE(single.columnExist("a"));
    EXPECT_FALSE(fs::exists(single.db_path())) << "one column name: nothing is opened";

    fs::remove_all(group + "Config");
    EXPECT_EQ(table->execute("select 1", false), json({{"error", "unable to open database file"}, {"error_code", SQLITE_CANTOPEN}}));
    EXPECT_FALSE(fs::exists(group + "Config"));

    // SQLite takes an empty file name as a private temporary database, so this result requires the
    // empty path to be refused before the open.
    table->setDb_path("");
    EXPECT_EQ(table->execute("select 1", true)["error_code"], SQLITE_CANTOPEN);
}

TEST(TableText, EscapesQuotes) {
    EXPECT_EQ(dbo_base_table::sqlliteEscapeChar("O'Brien's"), "O''Brien''s");
    EXPECT_EQ(dbo_base_table::sqlliteEscapeCharReverse("O''Brien''s"), "O'Brien's");
    // Quotes are doubled one by one, so two become four: text already escaped is escaped again.
    EXPECT_EQ(dbo_base_table::sqlliteEscapeChar("''"), "''''");
}

TEST_F(Table, UserPathsStayInsideTheUserFolder) {
    const std::string users = (root / "Group Containers/K4PD7XWQ2N.MeridelExt/Library/Application Support/Meridel/").string();
    EXPECT_EQ(dbo_base_table::getUserPath("db.sqlite3", "me@example.com"), users + "me@example.com/db.sqlite3");
    // Asking for the path also creates the user's folder.
    EXPECT_TRUE(fs::is_directory(users + "me@example.com"));
    for (auto [name, mail] : {std::pair{"n", ".."}, {"n", "../x"}, {"n", "/"}, {"n", "."}, {"n", ""}, {"../n", "m"}, {"..", "m"}}) {
        EXPECT_EQ(dbo_base_table::getUserPath(name, mail), "") << name << " in " << mail;
    }
    using namespace std::string_literals;
    // The s suffix keeps the characters behind the NUL, so the helper receives four characters and
    // not just the two dots.
    EXPECT_EQ(dbo_base_table::getUserPath("n", "..\0x"s), "") << "a NUL would cut the path at \"..\"";
    EXPECT_EQ(dbo_base_table::getUserPath("..\0x"s, "m"), "");
}

}  // namespace
}  // namespace quillon_test
