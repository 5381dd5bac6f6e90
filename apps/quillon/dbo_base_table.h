// A table of Quillon's own, in an SQLite 3 database file of the group's
// Config folder: SQL texts run through the library and every outcome comes
// back as one result dictionary, DbResult.
//
//   DbResult = {"error": "" or the failure's text,
//               "error_code": 0, SQLite's result code, or 9999 for an argument check,
//               "list": [row, ...]  (only where the operation says)}
//
// A row is a dictionary keyed by column name. Result column i is read by
// db_columntype()[i] under db_columnname()[i]: "int" (32-bit) and "long"
// (64-bit) as numbers (NULL reads 0), "text" as text (NULL reads ""); a
// column of any other type word is left out of the row and logged. Result
// columns past the names are ignored; names past the result columns read 0 or "".
//
// A tuple binds the "?" placeholders in order: a text as its UTF-8 bytes, a
// number (or truth value) as a 64-bit integer; anything else leaves its
// placeholder NULL and is logged.
//
// Every call opens the file (a missing one is made, owner-only: mode 0600),
// does its work and closes the file again; calls on one table object run one
// at a time through the table's own queue, each on its caller's thread (as a
// synchronous call on a serial queue runs), and each call returns when its
// work is done. A file that another connection has
// locked is waited for up to kBusyTimeout (through the table's clock) before
// the call fails with SQLite's busy code.
//
// Failures, all reported through the result:
//   "data can not be empty"              9999  no tuple, column argument or list
//   "data type in column is not correct"  9999  the column argument is not two lists
//   "data count in column is not correct" 9999  its two lists differ in length
//   "bind parameter count not correct"   9999  a tuple's length is not the statement's
//                                             placeholder count (every tuple of a bulk run)
//   SQLite's message                     its code  the open, a prepare, a step, "begin",
//                                             "commit" or the one-shot execution failed
// A failed query gives no "list" (never a partial one). A failed bulk or
// command run is rolled back.
#pragma once

#include "platform/time/clock.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

using DbResult = nlohmann::json;

class dbo_base_table {
public:
    // How long a call waits for a file that another connection has locked.
    static constexpr std::chrono::seconds kBusyTimeout{5};
    // The "error_code" of the layer's own argument checks.
    static constexpr int kArgumentError = 9999;

    // A table named NAME in the file getDefaultPath(NAME + ".sqlite3"), its
    // result columns named and typed by the two lists (the table's own
    // copies). CLOCK paces the waits for a locked file.
    dbo_base_table(std::string name, std::vector<std::string> columnNames, std::vector<std::string> columnTypes,
                   platform::Clock& clock = platform::systemClock());
    // A running operation finishes first.
    virtual ~dbo_base_table();
    dbo_base_table(const dbo_base_table&) = delete;
    dbo_base_table& operator=(const dbo_base_table&) = delete;

    // The group folder's "Config/" + FILENAME; "" when there is no group
    // folder. No folder is created.
    static std::string getDefaultPath(const std::string& fileName);
    // <container of "K4PD7XWQ2N.MeridelExt">/Library/Application Support/Meridel/MAIL/NAME,
    // the MAIL folder made when missing. "" when MAIL or NAME is not a single
    // path component (empty, ".", "..", or holding "/" or a NUL), or without a container.
    static std::string getUserPath(const std::string& name, const std::string& mail);

    // ISEXECUTABLE: every statement of SQL through the one-shot execution.
    // Otherwise the first statement of SQL is run and its rows read: "list"
    // after every successful run, empty when no row came.
    DbResult execute(const std::string& sql, bool isExecutable);
    // The one statement of SQL with TUPLE (a list) bound; "list" only when rows came.
    DbResult execute(const std::string& sql, const nlohmann::json& tuple);
    // As above, with the rows read by COLUMN = [[names...], [types...]] in
    // place of the table's own columns.
    DbResult execute(const std::string& sql, const nlohmann::json& tuple, const nlohmann::json& column);
    // SQL prepared once and run once per tuple of BULK, in one transaction; no "list".
    DbResult executeBulk(const std::string& sql, const nlohmann::json& bulk);
    // COMMANDS = [{"sql": SQL, "vartuple": [values...]}, ...], each run once in
    // list order, in one transaction; a command that returns a row fails the
    // run (SQLite's code 100). A missing "vartuple" binds nothing. No "list".
    DbResult executeSQLCmds(const nlohmann::json& commands);

    DbResult drop();    // "drop table <db_tablename>"
    DbResult empty();   // "delete from <db_tablename>"
    DbResult vacuum();  // "vacuum"
    // Whether the table db_tablename has a column NAME (exact case). The
    // column names come through the table's own second column (which must be
    // a "text" one); with fewer than two column names the answer is no.
    bool columnExist(const std::string& name);
    // "alter table <db_tablename> add column NAME TYPE"; on success NAME and
    // TYPE are appended to the column lists (queries read the column only when
    // TYPE is "int", "long" or "text").
    DbResult addColumn(const std::string& name, const std::string& type);

    // Every "'" doubled / every "''" back to "'".
    static std::string sqlliteEscapeChar(const std::string& text);
    static std::string sqlliteEscapeCharReverse(const std::string& text);

    std::string db_tablename() const;
    std::string db_filename() const;
    std::string db_path() const;
    std::vector<std::string> db_columnname() const;
    std::vector<std::string> db_columntype() const;
    void setDb_tablename(std::string name);
    void setDb_filename(std::string name);
    void setDb_path(std::string path);
    void setDb_columnname(std::vector<std::string> names);
    void setDb_columntype(std::vector<std::string> types);

protected:
    // The fresh result {"error": "", "error_code": 0}.
    static DbResult freshResult();
    // RESULT with TEXT and CODE set.
    static DbResult failed(DbResult result, std::string text, int code);
    platform::Clock& clock() const { return clock_; }

private:
    struct Columns {
        std::vector<std::string> names, types;
    };
    class Connection;
    using Work = std::function<void(Connection&, DbResult&)>;

    // Runs WORK in the queue's turn against an open connection to db_path;
    // the result starts fresh.
    DbResult run(const Work& work);
    // Runs JOB when no other operation of the table runs (at once when
    // called from within one).
    void onQueue(const std::function<void()>& job);
    DbResult executeTuple(const std::string& sql, const nlohmann::json& tuple, const Columns* column);
    Columns columns() const;

    mutable std::mutex fieldsMutex_;
    std::string db_tablename_, db_filename_, db_path_;
    Columns columns_;
    platform::Clock& clock_;
    // The table's queue: at most one operation runs at a time.
    std::recursive_mutex databaseOpQueue_;
};
