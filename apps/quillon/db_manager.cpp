#include "apps/quillon/db_manager.h"

#include "apps/quillon/quillon_log.h"
#include "apps/quillon/sql_filter.h"
#include "platform/dictionary/values.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>

using nlohmann::json;

namespace {

constexpr const char* kSelect = "select user_name, password, modify_time from user";

DbResult refused(std::string text) {
    return {{"error", std::move(text)}, {"error_code", DBManager::kCheckFailed}};
}

bool has(const json& record, const char* key) { return record.is_object() && record.contains(key) && !record[key].is_null(); }

}  // namespace

std::string defaultAccountPassword() {
    const char* setting = std::getenv("CORVANE_DEFAULT_ACCOUNT_PASSWORD");
    return setting && *setting ? setting : "qerno";
}

DBManager::DBManager(platform::Clock& clock)
    : dbo_base_table("user_db", {"user_name", "password", "modify_time"}, {"text", "text", "text"}, clock),
      AES_(std::make_shared<platform::crypto::PasswordCipher>()) {}

std::string DBManager::now() const {
    const std::time_t t = std::chrono::system_clock::to_time_t(clock().wallNow());
    std::tm local{};
    ::localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %I:%M:%S", &local);
    return text;
}

DbResult DBManager::create() {
    std::error_code ignored;
    if (std::filesystem::exists(db_path(), ignored)) return {{"error", ""}};
    DbResult created = execute(
        "create table user (user_name text not null primary key, password text not null, modify_time text)", true);
    if (!created["error"].get<std::string>().empty()) return created;
    DbResult account = insertDefaultData();
    return account["error_code"] == 0 ? created : account;
}

DbResult DBManager::insertDefaultData() {
    QUILLON_DEBUG(now());
    return insert({{"user_name", "admin"}, {"password", defaultAccountPassword()}, {"modify_time", now()}});
}

DbResult DBManager::insert(const json& record) {
    if (!has(record, "user_name") || !platform::hasValue(record, "password") || !record["password"].is_string())
        return refused("user_name or password field cannot be null.");
    const auto cipher = AES_->encrypt(record["password"].get<std::string>());
    if (!cipher) return refused("password cannot be enciphered.");
    const json time = has(record, "modify_time") ? record["modify_time"] : json("");
    return execute("insert into user (user_name, password, modify_time) values (?, ?, ?)",
                   json::array({record["user_name"], *cipher, time}));
}

DbResult DBManager::update(const json& record) {
    if (!has(record, "user_name")) return refused("user_name field cannot be empty.");
    const bool password = platform::hasValue(record, "password") && record["password"].is_string();
    const bool time = has(record, "modify_time");
    if (!password && !time) return refused("password or modify_time  field cannot be empty.");
    std::string sets;
    json tuple = json::array();
    if (password) {
        const auto cipher = AES_->encrypt(record["password"].get<std::string>());
        if (!cipher) return refused("password cannot be enciphered.");
        sets = "password=?";
        tuple.push_back(*cipher);
    }
    if (time) {
        sets += password ? ", modify_time=?" : "modify_time=?";
        tuple.push_back(record["modify_time"]);
    }
    tuple.push_back(record["user_name"]);
    return execute("update user set " + sets + " where user_name=?", tuple);
}

DbResult DBManager::delete_(const json& record) {
    if (!has(record, "user_name")) return refused("user_name field cannot be empty.");
    return execute("delete from user where user_name=?", json::array({record["user_name"]}));
}

DbResult DBManager::delete_before(const json& record) {
    if (!has(record, "user_name")) return refused("user_name field cannot be empty.");
    if (!platform::hasValue(record, "password")) return refused("password field cannot be empty.");
    return execute("delete from user where user_name<=? and password=?",
                   json::array({record["user_name"], record["password"]}));
}

DbResult DBManager::list_one(const json& record) {
    if (!has(record, "user_name")) {
        DbResult result = refused("user_name field cannot be empty.");
        result["n"] = 0;
        return result;
    }
    const DbResult found = execute(std::string(kSelect) + " where user_name=?", json::array({record["user_name"]}));
    if (!found.contains("list") || found["list"].empty())
        return {{"error", "data not found"}, {"error_code", kCheckFailed}, {"n", 0}};
    json account = plainRow(found["list"][0]);
    account["error"] = "";
    account["n"] = 1;
    return account;
}

DbResult DBManager::list(const json& filter) {
    std::string sql = kSelect;
    json tuple = json::array();
    if (const std::string where = platform::textOf(filter, "where"); !where.empty()) {
        const auto clause = quillon::whereClause(where, db_columnname());
        if (!clause) return refused("where field is not correct.");
        sql += " where " + clause->sql;
        tuple = clause->values;
    }
    if (const std::string order = platform::textOf(filter, "order_by"); !order.empty()) {
        const auto clause = quillon::orderByClause(order, db_columnname());
        if (!clause) return refused("order_by field is not correct.");
        sql += " order by " + *clause;
    }
    for (const char* key : {"limit", "offset"}) {
        const std::int64_t count = filter.is_object() && filter.contains(key) ? platform::integerValue(filter[key]) : 0;
        if (count > 0) sql += std::string(" ") + key + " " + std::to_string(count);
    }
    DbResult result = execute(sql, tuple);
    if (result["error_code"] != 0) return result;
    if (!result.contains("list")) {
        result["list"] = json::array();  // no row came
        return result;
    }
    json rows = json::array();
    for (const auto& row : result["list"]) rows.push_back(plainRow(row));
    result["n"] = rows.size();
    result["list"] = std::move(rows);
    return result;
}

json DBManager::plainRow(json row) const {
    if (row.contains("password") && row["password"].is_string())
        row["password"] = AES_->decrypt(row["password"].get<std::string>()).value_or("");
    return row;
}
