#include "apps/quillon/db_manager.h"
#include "apps/quillon/tests/quillon_fixture.h"
#include "platform/fixed_paths.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace quillon_test {
namespace {

using nlohmann::json;

constexpr const char* kIdentity = "1F2E3D4C-5B6A-4798-8776-655443322110";

// 2026-03-04 15:06:07 UTC, the time the manual clock shows.
const auto kWallStart = std::chrono::system_clock::from_time_t(1772636767);

class Users : public QuillonTest {
protected:
    void SetUp() override {
        QuillonTest::SetUp();
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
        fs::create_directories(group + "Config");
        db = std::make_unique<DBManager>(clock);
        db->setAES(std::make_shared<platform::crypto::PasswordCipher>(kIdentity));
    }
    void TearDown() override {
        ::unsetenv("TZ");
        ::tzset();
        ::unsetenv("CORVANE_DEFAULT_ACCOUNT_PASSWORD");
    }
    // The rows as stored: passwords as cipher texts.
    json stored() { return db->execute("select user_name, password, modify_time from user order by user_name", false)["list"]; }
    void addUsers(int count) {
        for (int i = 1; i <= count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "u%02d", i);
            ASSERT_EQ(db->insert({{"user_name", name}, {"password", std::string("p") + name}})["error_code"], 0);
        }
    }
    std::vector<std::string> names(const DbResult& result) {
        std::vector<std::string> out;
        for (const auto& row : result.value("list", json::array())) out.push_back(row["user_name"]);
        return out;
    }

    platform::ManualClock clock{kWallStart};
    std::unique_ptr<DBManager> db;
};

TEST_F(Users, TheFirstCreateGivesTheDefaultAccount) {
    EXPECT_EQ(db->db_path(), group + "Config/user_db.sqlite3");
    EXPECT_EQ(db->create(), json({{"error", ""}, {"error_code", 0}}));
    const json admin = {{"user_name", "admin"}, {"password", "qerno"}, {"modify_time", "2026-03-04 03:06:07"}};
    EXPECT_EQ(db->list(json::object()), json({{"error", ""}, {"error_code", 0}, {"list", {admin}}, {"n", 1}}));
    EXPECT_NE(stored()[0]["password"], "qerno") << "the file holds the cipher text";
    EXPECT_EQ(db->AES().decrypt(stored()[0]["password"].get<std::string>()), "qerno");

    EXPECT_EQ(db->create(), json({{"error", ""}})) << "a second create changes nothing";
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(Users, TheDefaultPasswordIsASetting) {
    ::setenv("CORVANE_DEFAULT_ACCOUNT_PASSWORD", "other", 1);
    db->create();
    EXPECT_EQ(db->list_one({{"user_name", "admin"}})["password"], "other");
}

TEST_F(Users, CreateLooksNoFurtherThanTheFile) {
    testing_support::writeFile(db->db_path(), "");
    EXPECT_EQ(db->create(), json({{"error", ""}}));
    EXPECT_EQ(db->list(json::object())["error"], "no such table: user");
}

// A symbolic link at the database's path is refused, whether it leads to
// another database or nowhere yet: nothing goes into its target.
TEST_F(Users, ALinkAtTheDatabasePathIsRefused) {
    const std::string target = (root / "elsewhere.sqlite3").string();
    ASSERT_EQ(db->create()["error_code"], 0);
    fs::rename(db->db_path(), target);
    const std::string before = readFile(target);
    const std::string refused = db->db_path() + ": " + std::strerror(ELOOP);
    for (bool targetExists : {true, false}) {
        if (!targetExists) fs::remove(target);
        fs::create_symlink(target, db->db_path());
        EXPECT_EQ(db->insert({{"user_name", "eve"}, {"password", "p"}}),
                  json({{"error", refused}, {"error_code", SQLITE_CANTOPEN}}));
        EXPECT_EQ(db->create()["error_code"], targetExists ? json() : json(SQLITE_CANTOPEN));
        EXPECT_EQ(db->list(json::object())["error"], refused);
        if (targetExists) {
            EXPECT_TRUE(readFile(target) == before) << "the link's target is left as it was";
        } else {
            EXPECT_FALSE(fs::exists(target)) << "no file is made through the link";
        }
        fs::remove(db->db_path());
    }
}

TEST_F(Users, ADefaultAccountThatCannotBeStoredFailsTheCreate) {
    platform::setFixedPath("machine_id", group + "no-machine-id");
    db->setAES(std::make_shared<platform::crypto::PasswordCipher>());
    EXPECT_EQ(db->create(), json({{"error", "password cannot be enciphered."}, {"error_code", -1}}));
    EXPECT_EQ(db->update({{"user_name", "admin"}, {"password", "x"}})["error"], "password cannot be enciphered.");
    platform::setFixedPath("machine_id", "");
}

TEST_F(Users, ArgumentsAreCheckedBeforeTheFile) {
    struct Case {
        const char* what;
        DbResult result;
        const char* error;
    } cases[] = {
        {"insert, no name", db->insert({{"password", "p"}}), "user_name or password field cannot be null."},
        {"insert, no password", db->insert({{"user_name", "u"}}), "user_name or password field cannot be null."},
        {"insert, empty password", db->insert({{"user_name", "u"}, {"password", ""}}), "user_name or password field cannot be null."},
        {"update, no name", db->update({{"password", "p"}}), "user_name field cannot be empty."},
        {"update, neither field", db->update({{"user_name", "u"}, {"password", ""}}), "password or modify_time  field cannot be empty."},
        {"delete, no name", db->delete_(json::object()), "user_name field cannot be empty."},
        {"delete before, no name", db->delete_before({{"password", "p"}}), "user_name field cannot be empty."},
        {"delete before, no password", db->delete_before({{"user_name", "u"}}), "password field cannot be empty."},
        {"list one, no name", db->list_one(json::object()), "user_name field cannot be empty."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result["error"], c.error) << c.what;
        EXPECT_EQ(c.result["error_code"], -1) << c.what;
    }
    EXPECT_EQ(db->list_one(json::object())["n"], 0);
    EXPECT_FALSE(fs::exists(db->db_path())) << "no check reached the file";
}

TEST_F(Users, InsertAndUpdate) {
    db->create();
    EXPECT_EQ(db->insert({{"user_name", "bob"}, {"password", "pw1"}}), json({{"error", ""}, {"error_code", 0}}));
    EXPECT_EQ(db->list_one({{"user_name", "bob"}}),
              json({{"user_name", "bob"}, {"password", "pw1"}, {"modify_time", ""}, {"error", ""}, {"n", 1}}));
    EXPECT_EQ(db->insert({{"user_name", "bob"}, {"password", "pw2"}}),
              json({{"error", "UNIQUE constraint failed: user.user_name"}, {"error_code", SQLITE_CONSTRAINT}}));

    const std::string cipher = stored()[1]["password"];
    EXPECT_EQ(db->update({{"user_name", "bob"}, {"modify_time", "t1"}})["error_code"], 0);
    EXPECT_EQ(stored()[1], json({{"user_name", "bob"}, {"password", cipher}, {"modify_time", "t1"}})) << "the time alone";
    EXPECT_EQ(db->update({{"user_name", "bob"}, {"password", "pw3"}})["error_code"], 0);
    EXPECT_EQ(db->list_one({{"user_name", "bob"}})["password"], "pw3");
    EXPECT_EQ(db->list_one({{"user_name", "bob"}})["modify_time"], "t1") << "the password alone";
    EXPECT_EQ(db->update({{"user_name", "bob"}, {"password", "pw4"}, {"modify_time", "t2"}})["error_code"], 0);
    const auto both = db->list_one({{"user_name", "bob"}});
    EXPECT_EQ(both["password"], "pw4");
    EXPECT_EQ(both["modify_time"], "t2");
    EXPECT_EQ(db->update({{"user_name", "nobody"}, {"modify_time", "t3"}}), json({{"error", ""}, {"error_code", 0}}));
    EXPECT_EQ(db->list_one({{"user_name", "admin"}})["password"], "qerno") << "other rows untouched";
}

TEST_F(Users, ListOneOfAnUnknownUser) {
    db->create();
    EXPECT_EQ(db->list_one({{"user_name", "nobody"}}), json({{"error", "data not found"}, {"error_code", -1}, {"n", 0}}));
}

TEST_F(Users, DeletesMatchBoundValues) {
    db->create();
    addUsers(3);
    EXPECT_EQ(db->delete_({{"user_name", "u02' or '1'='1"}})["error_code"], 0);
    EXPECT_EQ(stored().size(), 4u) << "the name is a value, not SQL";
    EXPECT_EQ(db->delete_({{"user_name", "u02"}})["error_code"], 0);
    EXPECT_EQ(names(db->list(json::object())), (std::vector<std::string>{"admin", "u01", "u03"}));

    EXPECT_EQ(db->delete_before({{"user_name", "u03"}, {"password", "pu01"}})["error_code"], 0);
    EXPECT_EQ(stored().size(), 3u) << "a plain password matches no stored text";
    const std::string cipher = stored()[1]["password"];
    EXPECT_EQ(db->delete_before({{"user_name", "u03"}, {"password", cipher}})["error_code"], 0);
    EXPECT_EQ(names(db->list(json::object())), (std::vector<std::string>{"admin", "u03"}));
}

TEST_F(Users, ListClauses) {
    db->create();
    addUsers(20);
    auto list = [&](const json& filter) { return db->list(filter); };
    EXPECT_EQ(list({{"limit", "0"}})["n"], 21) << "no limit clause";
    auto page = list({{"limit", "5"}, {"offset", "10"}, {"order_by", "user_name"}});
    EXPECT_EQ(names(page), (std::vector<std::string>{"u10", "u11", "u12", "u13", "u14"}));
    EXPECT_EQ(page["n"], 5);
    EXPECT_EQ(page["list"][0]["password"], "pu10");

    auto offsetAlone = list({{"offset", "3"}});
    EXPECT_EQ(offsetAlone, json({{"error", "near \"3\": syntax error"}, {"error_code", SQLITE_ERROR}}));

    EXPECT_EQ(names(list({{"where", "user_name = 'u03' OR user_name='u05'"}, {"order_by", "user_name DESC"}})),
              (std::vector<std::string>{"u05", "u03"}));
    EXPECT_EQ(names(list({{"where", "user_name like 'u1%' and user_name >= 'u18'"}})),
              (std::vector<std::string>{"u18", "u19"}));
    db->insert({{"user_name", "O'Brien"}, {"password", "p"}});
    EXPECT_EQ(names(list({{"where", "user_name = 'O''Brien'"}})), (std::vector<std::string>{"O'Brien"}));
    EXPECT_EQ(list({{"where", "user_name = 'none'"}}), json({{"error", ""}, {"error_code", 0}, {"list", json::array()}}));
}

TEST_F(Users, ListRefusesFilterTextsThatAreNotItsForms) {
    db->create();
    for (const char* where : {"user_name = 'x' or 1=1", "1=1", "user_name = 'x'; drop table user",
                              "user_name = (select password from user)", "user_name = x", "nosuch = 1",
                              "user_name = 'x' --", "user_name = 'unterminated"}) {
        EXPECT_EQ(db->list({{"where", where}}), json({{"error", "where field is not correct."}, {"error_code", -1}}))
            << where;
    }
    for (const char* order : {"user_name; drop table user", "1", "random()", "(select 1)", "user_name desc,",
                              "nosuch", "user_name collate nocase"}) {
        EXPECT_EQ(db->list({{"order_by", order}}), json({{"error", "order_by field is not correct."}, {"error_code", -1}}))
            << order;
    }
    EXPECT_EQ(db->list(json::object())["n"], 1) << "the table is still there";
}

}  // namespace
}  // namespace quillon_test
