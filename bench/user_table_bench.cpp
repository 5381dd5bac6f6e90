// Quillon's user table: a list with a filter against the same statement
// through the sqlite3 C API with its own open and close, on one file of 100
// accounts. The list should cost at most 1.5 times the bare statement.
//
//   build/release/corvane_bench --benchmark_filter=UserTable
#include "apps/quillon/config_setting.h"
#include "apps/quillon/db_manager.h"
#include "testing/bundle_copy.h"
#include "testing/temp_dir.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kIdentity = "1F2E3D4C-5B6A-4798-8776-655443322110";
constexpr int kAccounts = 100;

// A bundle copy and group folder whose user table holds kAccounts accounts.
struct UserFile {
    std::unique_ptr<testing_support::TempDir> scratch = std::make_unique<testing_support::TempDir>("quillon-users");
    std::unique_ptr<DBManager> db;

    UserFile() {
        const fs::path root = scratch->path();
        const fs::path bundle = root / "Quillon.app";
        testing_support::copyBundle(fs::path(CORVANE_BINARY_DIR) / "Quillon.app", bundle);
        ::setenv("CORVANE_BUNDLE_ROOT", bundle.c_str(), 1);
        ::setenv("CORVANE_GROUP_CONTAINERS", (root / "Group Containers").c_str(), 1);
        fs::create_directories(ConfigSetting::GroupContainerPath() + "Config");
        db = std::make_unique<DBManager>();
        db->setAES(std::make_shared<platform::crypto::PasswordCipher>(kIdentity));
        db->create();
        for (int i = 1; i <= kAccounts; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "u%03d", i);
            db->insert({{"user_name", name}, {"password", std::string("p") + name}});
        }
    }
};

void BM_UserTableListWithFilter(benchmark::State& state) {
    UserFile file;
    const json filter = {{"where", "user_name = 'u042'"}};
    for (auto _ : state) {
        DbResult result = file.db->list(filter);
        if (result.value("n", 0) != 1) state.SkipWithError("the list did not find the account");
        benchmark::DoNotOptimize(result);
    }
}

void BM_UserTableSameStatementBySqliteApi(benchmark::State& state) {
    UserFile file;
    const std::string path = file.db->db_path();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "select user_name, password, modify_time from user where user_name = ?", -1,
                           &statement, nullptr);
        sqlite3_bind_text(statement, 1, "u042", -1, SQLITE_TRANSIENT);
        json rows = json::array();
        while (sqlite3_step(statement) == SQLITE_ROW) {
            json row = json::object();
            for (int column = 0; column < 3; ++column) {
                const auto* text = sqlite3_column_text(statement, column);
                row[sqlite3_column_name(statement, column)] = text ? reinterpret_cast<const char*>(text) : "";
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(statement);
        sqlite3_close_v2(db);
        if (rows.size() != 1) state.SkipWithError("the statement did not find the account");
        benchmark::DoNotOptimize(rows);
    }
}

BENCHMARK(BM_UserTableListWithFilter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UserTableSameStatementBySqliteApi)->Unit(benchmark::kMicrosecond);

}  // namespace
