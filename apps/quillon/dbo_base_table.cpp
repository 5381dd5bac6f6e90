#include "apps/quillon/dbo_base_table.h"

#include "apps/quillon/config_setting.h"
#include "apps/quillon/quillon_log.h"
#include "platform/errno_text.h"
#include "platform/files/app_paths.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr const char* kUserGroup = "K4PD7XWQ2N.MeridelExt";
constexpr std::chrono::milliseconds kBusyStep{20};

// A path component of its own: not empty, not "." or "..", no "/", and no
// NUL (which would cut the path short where the system reads it).
bool isSingleComponent(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The 64-bit integer a number stands for, cut to whole and held in range.
sqlite3_int64 integerOf(const json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<sqlite3_int64>::max())
                   ? std::numeric_limits<sqlite3_int64>::max()
                   : static_cast<sqlite3_int64>(u);
    }
    if (value.is_number_integer()) return value.get<sqlite3_int64>();
    const double d = value.get<double>();
    if (std::isnan(d)) return 0;
    if (d >= 9.2e18) return std::numeric_limits<sqlite3_int64>::max();
    if (d <= -9.2e18) return std::numeric_limits<sqlite3_int64>::min();
    return static_cast<sqlite3_int64>(d);
}

class Statement {
public:
    Statement() = default;
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt** out() { return &stmt_; }
    sqlite3_stmt* get() const { return stmt_; }
    // A text with no statement in it (empty, blanks, comments) prepares to none.
    bool none() const { return stmt_ == nullptr; }
    // Whether TUPLE is a list of one value per placeholder.
    bool fits(const json& tuple) const {
        return tuple.is_array() && static_cast<int>(tuple.size()) == (stmt_ ? sqlite3_bind_parameter_count(stmt_) : 0);
    }
    // Binds TUPLE and steps once; the step's result code.
    int step(const json& tuple) {
        bind(tuple);
        return sqlite3_step(stmt_);
    }

    void bind(const json& tuple) {
        int index = 1;
        for (const auto& value : tuple) {
            if (value.is_string()) {
                const auto& text = value.get_ref<const std::string&>();
                sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            } else if (value.is_number() || value.is_boolean()) {
                sqlite3_bind_int64(stmt_, index, integerOf(value));
            } else {
                QUILLON_DEBUG("unknown class: " + std::string(value.type_name()));
            }
            ++index;
        }
    }

    json row(const std::vector<std::string>& names, const std::vector<std::string>& types) const {
        json row = json::object();
        const int count = sqlite3_column_count(stmt_);
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string type = i < types.size() ? types[i] : std::string();
            const int column = static_cast<int>(i);
            const bool present = column < count;
            if (type == "int") {
                row[names[i]] = present ? sqlite3_column_int(stmt_, column) : 0;
            } else if (type == "long") {
                row[names[i]] = present ? static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column)) : 0;
            } else if (type == "text") {
                const auto* text = present ? sqlite3_column_text(stmt_, column) : nullptr;
                row[names[i]] = text ? std::string(reinterpret_cast<const char*>(text),
                                                   static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                                     : std::string();
            } else {
                QUILLON_DEBUG("unknown type: " + type);
            }
        }
        return row;
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

// One open database file, closed with the object. Waits for a file locked by
// another connection go through the table's clock.
class dbo_base_table::Connection {
public:
    explicit Connection(platform::Clock& clock) : clock_(clock) {}
    ~Connection() { sqlite3_close_v2(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool open(const std::string& path, DbResult& result) {
        if (path.empty()) {  // no group folder: nowhere to keep the file
            result = failed(std::move(result), sqlite3_errstr(SQLITE_CANTOPEN), SQLITE_CANTOPEN);
            return false;
        }
        // A symbolic link at the path is refused, as by every writer of the
        // program's files: SQLite gets the path with its folder resolved and
        // is told to follow no link, so one put there later is refused too.
        std::error_code ec;
        const fs::path file(path);
        if (fs::is_symlink(fs::symlink_status(file, ec))) {
            result = failed(std::move(result), platform::errnoText(path, ELOOP), SQLITE_CANTOPEN);
            return false;
        }
        const fs::path folder = fs::canonical(file.parent_path(), ec);
        const std::string opened = ec ? path : (folder / file.filename()).string();
        // An existing file is opened as it is. A new one (and so its
        // journals, which take its mode) is made the owner's alone first: it
        // may hold enciphered passwords.
        int rc = sqlite3_open_v2(opened.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
        if (rc == SQLITE_CANTOPEN) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
            if (const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600); fd >= 0)
                ::close(fd);
            rc = sqlite3_open_v2(opened.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                                 nullptr);
        }
        if (rc != SQLITE_OK) {
            result = failed(std::move(result), db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc), rc);
            return false;
        }
        sqlite3_busy_handler(db_, &Connection::onBusy, this);
        return true;
    }

    // The one-shot execution of every statement of SQL; false when it failed.
    bool exec(const std::string& sql, DbResult& result) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
        result["error_code"] = rc;
        if (message) {
            result["error"] = message;
            sqlite3_free(message);
        }
        return rc == SQLITE_OK;
    }

    bool prepare(const std::string& sql, Statement& statement, DbResult& result) {
        const int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()) + 1, statement.out(), nullptr);
        if (rc != SQLITE_OK) fail(result, rc);
        return rc == SQLITE_OK;
    }

    // A tuple that does not fit the statement's placeholders.
    static void misfit(DbResult& result) {
        result = failed(std::move(result), "bind parameter count not correct", kArgumentError);
    }

    // Steps through STATEMENT's rows into "list" (also when empty). A step
    // that ends with anything but "done" fails the run and leaves no "list".
    bool readRows(Statement& statement, const Columns& columns, DbResult& result, int firstStep) {
        json rows = json::array();
        int rc = firstStep;
        for (; rc == SQLITE_ROW; rc = sqlite3_step(statement.get())) rows.push_back(statement.row(columns.names, columns.types));
        if (rc != SQLITE_DONE) {
            fail(result, rc);
            return false;
        }
        result["list"] = std::move(rows);
        return true;
    }

    // "begin"; a failure is the run's result.
    bool begin(DbResult& result) {
        DbResult outcome = freshResult();
        if (exec("begin", outcome)) return true;
        result = failed(std::move(result), outcome["error"].get<std::string>(), outcome["error_code"].get<int>());
        return false;
    }

    // Ends the transaction of a run: "commit" when nothing failed (its own
    // failure then becomes the result), otherwise, or after a failed commit, "rollback".
    void end(DbResult& result) {
        if (result["error_code"] == 0) {
            DbResult outcome = freshResult();
            QUILLON_DEBUG("commit");
            if (exec("commit", outcome)) return;
            result = failed(std::move(result), outcome["error"].get<std::string>(), outcome["error_code"].get<int>());
        }
        QUILLON_DEBUG("rollback");
        DbResult ignored = freshResult();
        exec("rollback", ignored);
    }

    void fail(DbResult& result, int rc) { result = failed(std::move(result), sqlite3_errmsg(db_), rc); }

private:
    // COUNT is 0 at the first call of each wait for a lock.
    static int onBusy(void* self, int count) {
        auto& c = *static_cast<Connection*>(self);
        const auto now = c.clock_.now();
        if (count == 0) c.waitingSince_ = now;
        const auto deadline = c.waitingSince_ + kBusyTimeout;
        if (now >= deadline) return 0;
        c.clock_.sleepFor(std::min<std::chrono::nanoseconds>(kBusyStep, deadline - now));
        return 1;
    }

    sqlite3* db_ = nullptr;
    platform::Clock& clock_;
    std::chrono::steady_clock::time_point waitingSince_{};
};

dbo_base_table::dbo_base_table(std::string name, std::vector<std::string> columnNames,
                               std::vector<std::string> columnTypes, platform::Clock& clock)
    : db_tablename_(std::move(name)), columns_{std::move(columnNames), std::move(columnTypes)}, clock_(clock) {
    db_filename_ = db_tablename_ + ".sqlite3";
    db_path_ = getDefaultPath(db_filename_);
}

dbo_base_table::~dbo_base_table() {
    std::lock_guard<std::recursive_mutex> running(databaseOpQueue_);  // a running operation finishes
}

std::string dbo_base_table::getDefaultPath(const std::string& fileName) {
    const std::string group = ConfigSetting::GroupContainerPath();
    return group.empty() ? std::string() : group + "Config/" + fileName;
}

std::string dbo_base_table::getUserPath(const std::string& name, const std::string& mail) {
    if (!isSingleComponent(name) || !isSingleComponent(mail)) return {};
    const std::string container = platform::groupContainerPath(kUserGroup);
    if (container.empty()) return {};
    const std::string folder = container + "/Library/Application Support/Meridel/" + mail;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder + "/" + name;
}

DbResult dbo_base_table::freshResult() { return {{"error", ""}, {"error_code", 0}}; }

DbResult dbo_base_table::failed(DbResult result, std::string text, int code) {
    result["error"] = std::move(text);
    result["error_code"] = code;
    return result;
}

void dbo_base_table::onQueue(const std::function<void()>& job) {
    std::lock_guard<std::recursive_mutex> turn(databaseOpQueue_);
    job();
}

DbResult dbo_base_table::run(const Work& work) {
    DbResult result = freshResult();
    std::string path = db_path();
    onQueue([&] {
        Connection connection(clock_);
        if (connection.open(path, result)) work(connection, result);
    });
    return result;
}

dbo_base_table::Columns dbo_base_table::columns() const {
    std::lock_guard<std::mutex> lock(fieldsMutex_);
    return columns_;
}

DbResult dbo_base_table::execute(const std::string& sql, bool isExecutable) {
    if (isExecutable) return run([&](Connection& c, DbResult& result) { c.exec(sql, result); });
    const Columns columns = this->columns();
    return run([&](Connection& c, DbResult& result) {
        Statement statement;
        if (!c.prepare(sql, statement, result)) return;
        c.readRows(statement, columns, result, statement.none() ? SQLITE_DONE : sqlite3_step(statement.get()));
    });
}

DbResult dbo_base_table::execute(const std::string& sql, const json& tuple) {
    if (!tuple.is_array()) return failed(freshResult(), "data can not be empty", kArgumentError);
    const Columns columns = this->columns();
    return executeTuple(sql, tuple, &columns);
}

DbResult dbo_base_table::execute(const std::string& sql, const json& tuple, const json& column) {
    if (!tuple.is_array() || column.is_null()) return failed(freshResult(), "data can not be empty", kArgumentError);
    if (!column.is_array() || column.size() < 2 || !column[0].is_array() || !column[1].is_array())
        return failed(freshResult(), "data type in column is not correct", kArgumentError);
    if (column[0].size() != column[1].size())
        return failed(freshResult(), "data count in column is not correct", kArgumentError);
    Columns columns;
    for (std::size_t i = 0; i < column[0].size(); ++i) {
        columns.names.push_back(column[0][i].is_string() ? column[0][i].get<std::string>() : column[0][i].dump());
        columns.types.push_back(column[1][i].is_string() ? column[1][i].get<std::string>() : std::string());
    }
    return executeTuple(sql, tuple, &columns);
}

DbResult dbo_base_table::executeTuple(const std::string& sql, const json& tuple, const Columns* columns) {
    return run([&](Connection& c, DbResult& result) {
        Statement statement;
        if (!c.prepare(sql, statement, result)) return;
        if (!statement.fits(tuple)) return Connection::misfit(result);
        if (statement.none()) return;
        const int rc = statement.step(tuple);
        if (rc == SQLITE_ROW) {
            c.readRows(statement, *columns, result, rc);
        } else if (rc != SQLITE_DONE) {
            c.fail(result, rc);
        }
    });
}

DbResult dbo_base_table::executeBulk(const std::string& sql, const json& bulk) {
    if (!bulk.is_array()) return failed(freshResult(), "data can not be empty", kArgumentError);
    return run([&](Connection& c, DbResult& result) {
        Statement statement;
        if (!c.prepare(sql, statement, result)) return;
        if (!std::all_of(bulk.begin(), bulk.end(), [&](const json& tuple) { return statement.fits(tuple); }))
            return Connection::misfit(result);
        if (!c.begin(result)) return;
        for (const auto& tuple : bulk) {
            if (statement.none()) break;
            if (const int rc = statement.step(tuple); rc != SQLITE_DONE) {
                c.fail(result, rc);
                break;
            }
            sqlite3_reset(statement.get());
            sqlite3_clear_bindings(statement.get());
        }
        if (!statement.none()) sqlite3_reset(statement.get());
        c.end(result);
    });
}

DbResult dbo_base_table::executeSQLCmds(const json& commands) {
    if (!commands.is_array()) return failed(freshResult(), "data can not be empty", kArgumentError);
    for (const auto& command : commands) {
        if (!command.is_object() || !command.contains("sql") || !command["sql"].is_string())
            return failed(freshResult(), "data can not be empty", kArgumentError);
    }
    return run([&](Connection& c, DbResult& result) {
        if (!c.begin(result)) return;
        for (const auto& command : commands) {
            const json tuple = command.contains("vartuple") && !command["vartuple"].is_null() ? command["vartuple"]
                                                                                               : json::array();
            Statement statement;
            if (!c.prepare(command["sql"].get<std::string>(), statement, result)) break;
            if (!statement.fits(tuple)) {
                Connection::misfit(result);
                break;
            }
            if (statement.none()) continue;
            if (const int rc = statement.step(tuple); rc != SQLITE_DONE) {
                c.fail(result, rc);
                break;
            }
        }
        c.end(result);
    });
}

DbResult dbo_base_table::drop() { return execute("drop table " + db_tablename(), true); }

DbResult dbo_base_table::empty() { return execute("delete from " + db_tablename(), true); }

DbResult dbo_base_table::vacuum() { return execute("vacuum", true); }

bool dbo_base_table::columnExist(const std::string& name) {
    const Columns columns = this->columns();
    if (columns.names.size() < 2) return false;
    const DbResult result = execute("pragma table_info('" + sqlliteEscapeChar(db_tablename()) + "')", false);
    if (!result.contains("list")) return false;
    return std::any_of(result["list"].begin(), result["list"].end(), [&](const json& row) {
        auto it = row.find(columns.names[1]);
        return it != row.end() && it->is_string() && it->get_ref<const std::string&>() == name;
    });
}

DbResult dbo_base_table::addColumn(const std::string& name, const std::string& type) {
    const std::string sql = "alter table " + db_tablename() + " add column " + name + " " + type;
    return run([&](Connection& c, DbResult& result) {
        if (!c.exec(sql, result)) return;
        std::lock_guard<std::mutex> lock(fieldsMutex_);
        columns_.names.push_back(name);
        columns_.types.push_back(type);
    });
}

std::string dbo_base_table::sqlliteEscapeChar(const std::string& text) { return replaceAll(text, "'", "''"); }

std::string dbo_base_table::sqlliteEscapeCharReverse(const std::string& text) { return replaceAll(text, "''", "'"); }

#define DBO_FIELD(type, getter, setter, member)              \
    type dbo_base_table::getter() const {                    \
        std::lock_guard<std::mutex> lock(fieldsMutex_);      \
        return member;                                       \
    }                                                        \
    void dbo_base_table::setter(type value) {                \
        std::lock_guard<std::mutex> lock(fieldsMutex_);      \
        member = std::move(value);                           \
    }
DBO_FIELD(std::string, db_tablename, setDb_tablename, db_tablename_)
DBO_FIELD(std::string, db_filename, setDb_filename, db_filename_)
DBO_FIELD(std::string, db_path, setDb_path, db_path_)
DBO_FIELD(std::vector<std::string>, db_columnname, setDb_columnname, columns_.names)
DBO_FIELD(std::vector<std::string>, db_columntype, setDb_columntype, columns_.types)
#undef DBO_FIELD
