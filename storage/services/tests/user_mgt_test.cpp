/*
 * Checks user accounts from the XML database on disk up to the answer a login gets. The tests fill
 * the fixture's database from its defaults, a file written by hand or createUserdb, then go
 * through the manager calls and look at the live records behind db(). Passwords are the common
 * thread: a login checks against a stored text that is either a salted hash or the older block
 * encoding, and clear text must not remain in records or files. Slot 0 holds the administrator
 * after the defaults are loaded, so the first user added is found at index 1.
 */
#include "server_fixture.h"

#include "tidecore/text_encoding.h"

#include <string>

namespace {

using server_test::ServerLayer;
using UserManagerTest = ServerLayer;

// Looks at every byte of the field, so text left behind a terminator is noticed too, which a
// string comparison would miss.
bool allZero(const void* bytes, size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i)
        if (p[i]) return false;
    return true;
}

TEST_F(UserManagerTest, DefaultDatabaseHoldsTheAdministratorWithTheSettingPasswordHashed) {
    // The empty setting stands for a variable that is not set, and the built-in password applies.
    // The second round expects the variable to win.
    for (const char* setting : {"", "Other-Pass1"}) {
        SCOPED_TRACE(setting);
        // createUserdb keeps a database it finds, so the file must go before each round for a new
        // one to be made.
        std::filesystem::remove(userdbPath());
        if (*setting) ::setenv("CORVANE_ADMIN_PASSWORD", setting, 1);
        const std::string password = *setting ? setting : "tolvemar";
        uint8_t created = 0;
        ASSERT_EQ(createUserdb(db(), &created), 0u);
        EXPECT_EQ(created, 1);
        const std::string file = testing_support::readFile(userdbPath());
        // The number after the algorithm's name is the iteration count. It is 1000 here; the test
        // of the full work factor sets its own count first.
        EXPECT_NE(file.find("<password>pbkdf2-sha256$1000$"), std::string::npos) << file;
        EXPECT_EQ(file.find(password), std::string::npos);
        uint8_t privilege = 0;
        EXPECT_EQ(user_mgt_validateUserLogin("administrator", password.c_str(), &privilege), 0u);
        EXPECT_EQ(privilege, USER_PRIVILEGE_SUPER);
        // One character too many must be refused, so the comparison cannot stop at the end of the
        // right password.
        EXPECT_EQ(user_mgt_validateUserLogin("administrator", "tolvemar-", &privilege), USER_MGT_RC_LOGIN_REFUSED);
        EXPECT_EQ(user_mgt_validateUserLogin("administrator", "", &privilege), USER_MGT_RC_LOGIN_REFUSED);
    }
}

// A database written by the older form: block-encoded password texts.
TEST_F(UserManagerTest, OldFormDatabaseIsReadAndItsPasswordReplacedAtTheNextLogin) {
    // The longest encoded password has 96 digits, so 97 leaves room for the terminator.
    char encoded[97] = {};
    ASSERT_EQ(encryptString("s3cret", encoded, sizeof encoded, "vob5860"), 0u);
    testing_support::writeFile(userdbPath(), std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<userDatabase>
  <overall><version>1.0</version><useEncryption>true</useEncryption><encryptionKey>notused</encryptionKey>
    <lastUpdateTime>0</lastUpdateTime><maxUser>16</maxUser><numOfUser>1</numOfUser></overall>
  <repository>
    <user>
      <account><enabled>true</enabled><name>alice</name><fullName>(null)</fullName>
        <password>)") + encoded + R"(</password><email>a@b.c</email><userGroupId>2</userGroupId></account>
      <eventFilters><enableNotify>true</enableNotify>
        <bySeverityClass><filterSC severity="3">1,2,40,64</filterSC><filterSC severity="6">(null)</filterSC></bySeverityClass>
        <byEventID><filterID>(null)</filterID></byEventID></eventFilters>
    </user>
  </repository>
</userDatabase>
)");
    // Starts at 1 so that the 0 expected below must have been written by the call.
    uint8_t created = 1;
    ASSERT_EQ(createUserdb(db(), &created), 0u);
    EXPECT_EQ(created, 0);
    ASSERT_EQ(db()->userCount, 1);
    // A reference into the live database, so the checks after each login see what that login did
    // to the record.
    const UserRecord& alice = db()->users[0];
    EXPECT_STREQ(alice.email, "a@b.c");
    EXPECT_EQ(alice.displayName[0], '\0');
    EXPECT_EQ(alice.emailPreference.enableNotify, 1);
    // Classes are numbered from 1 and the array from 0: the list "1,2,40,64" under severity 3 sets
    // the indexes 0, 1, 39 and 63. Class 3 is in no list and so has no threshold at index 2.
    EXPECT_EQ(alice.emailPreference.thresholds[0], 3);
    EXPECT_EQ(alice.emailPreference.thresholds[2], USER_MGT_NO_THRESHOLD);
    EXPECT_EQ(alice.emailPreference.thresholds[39], 3);
    EXPECT_EQ(updateUserManager(users), 0u);

    uint8_t privilege = 0;
    EXPECT_EQ(user_mgt_validateUserLogin("alice", "wrong", &privilege), USER_MGT_RC_LOGIN_REFUSED);
    // A refused login must leave the old text alone, or the right password would no longer match
    // it.
    EXPECT_STREQ(alice.storedPassword, encoded);
    EXPECT_EQ(user_mgt_validateUserLogin("alice", "s3cret", &privilege), 0u);
    EXPECT_EQ(privilege, 2);
    // The clear password is at hand during a successful login, which is when the old text can be
    // replaced by a hash. The next login below then has to match against that hash.
    EXPECT_EQ(std::string(alice.storedPassword).rfind("pbkdf2-sha256$", 0), 0u);
    EXPECT_EQ(user_mgt_validateUserLogin("alice", "s3cret", &privilege), 0u);

    ASSERT_EQ(writeUserdb(db()), 0u);
    const std::string file = testing_support::readFile(userdbPath());
    EXPECT_EQ(file.find(encoded), std::string::npos);
    // The key that was read is written back unchanged, while the encryption flag becomes FALSE
    // although the file said true.
    EXPECT_NE(file.find("<encryptionKey>notused</encryptionKey>"), std::string::npos);
    EXPECT_NE(file.find("<useEncryption>FALSE</useEncryption>"), std::string::npos);
    // Classes past 39 go under severity 5 whatever was read.
    EXPECT_NE(file.find(R"(<filterSC severity="3">1,2</filterSC>)"), std::string::npos) << file;
    // Class 40 was read under severity 3 but is written under 5, which leaves "1,2" in the list
    // for severity 3.
    EXPECT_NE(file.find(R"(<filterSC severity="5">40,41,)"), std::string::npos);

    UserDatabase reread{};
    // A hash has to survive the way through the file unchanged, or no login would match after a
    // restart.
    ASSERT_EQ(readUserdb(&reread, userdbPath().c_str()), 0u);
    EXPECT_STREQ(reread.users[0].storedPassword, alice.storedPassword);
}

TEST_F(UserManagerTest, NewHashesTakeTheFullWorkFactorWithAFreshSalt) {
    // Asks for the full count explicitly, since the default database test finds hashes with just
    // 1000 iterations.
    tidecore::services::setPasswordHashIterations(tidecore::services::kPasswordHashIterations);
    const std::string one = tidecore::services::hashPassword("same");
    const std::string two = tidecore::services::hashPassword("same");
    EXPECT_EQ(one.rfind("pbkdf2-sha256$100000$", 0), 0u) << one;
    // 96 characters is also the length of the longest block-encoded password, so both forms fit a
    // field of 97.
    EXPECT_LE(one.size(), 96u);
    // The same password gives two different texts because each call takes a new salt; the check
    // below must therefore use the salt in the stored text.
    EXPECT_NE(one, two);
    using tidecore::services::PasswordMatch;
    EXPECT_EQ(tidecore::services::checkPassword(one, "same", "vob5860"), PasswordMatch::Yes);
    EXPECT_EQ(tidecore::services::checkPassword(two, "Same", "vob5860"), PasswordMatch::No);
}

TEST_F(UserManagerTest, RecordsHandedOutCarryNoPasswordText) {
    loadDefaults();
    ASSERT_EQ(add("bob", "bobs-pass"), 0u);
    UserRecord copy;
    // The copy is filled with a non-zero pattern first, so a password field that the call left
    // untouched would fail the zero check.
    std::memset(&copy, 0x5a, sizeof copy);
    uint32_t size = 0;
    ASSERT_EQ(user_mgt_getUser(users, "bob", &copy, &size), 0u);
    EXPECT_EQ(size, USER_MGT_RECORD_SIZE);
    EXPECT_STREQ(copy.name, "bob");
    EXPECT_TRUE(allZero(copy.password, sizeof copy.password));
    EXPECT_TRUE(allZero(copy.storedPassword, sizeof copy.storedPassword));
    UserTable all;
    ASSERT_EQ(user_mgt_getUserAll(users, &all, &size), 0u);
    EXPECT_EQ(size, USER_MGT_ALL_SIZE);
    ASSERT_EQ(all.count, 2);
    // Goes through all slots and not just the two in use, so the unused ones have to be cleared as
    // well.
    for (const UserRecord& user : all.users) {
        EXPECT_TRUE(allZero(user.password, sizeof user.password));
        EXPECT_TRUE(allZero(user.storedPassword, sizeof user.storedPassword));
    }
    // Nor does the manager keep a clear password.
    EXPECT_TRUE(allZero(db()->users[1].password, sizeof db()->users[1].password));
}

TEST_F(UserManagerTest, AddUserTakesTheCallersPasswordAndRefusesBadRecords) {
    loadDefaults();
    struct Case {
        const char* name;
        const char* password;
        // The rows build on one another: the first "carol" fails for her empty password and must
        // not be stored, the fourth row adds her, and the last is refused as a duplicate with the
        // same code as an empty name.
        uint32_t rc;
    } cases[] = {
        {"carol", "", USER_MGT_RC_EMPTY_PASSWORD}, {"bad-name", "pw", 0x200}, {"", "pw", USER_MGT_RC_NO_USER},
        {"carol", "first-pw", 0},                  {"carol", "again", USER_MGT_RC_NO_USER},
    };
    for (const Case& c : cases) EXPECT_EQ(add(c.name, c.password), c.rc) << c.name << "/" << c.password;
    uint8_t privilege = 0;
    // The user's own name must not work as a password.
    EXPECT_EQ(user_mgt_validateUserLogin("carol", "carol", &privilege), USER_MGT_RC_LOGIN_REFUSED);
    EXPECT_EQ(user_mgt_validateUserLogin("carol", "first-pw", &privilege), 0u);
    // Index 38 is class 39 and index 39 is class 40, so the two lines check both sides of the
    // limit after class 39.
    EXPECT_EQ(db()->users[1].emailPreference.thresholds[38], 5);
    EXPECT_EQ(db()->users[1].emailPreference.thresholds[39], 0);
    // A name that fills its field without a terminator is the name it is kept as.
    ASSERT_EQ(add(std::string(31, 'q').c_str(), "pw"), 0u);
    UserRecord unterminated = record("", "pw");
    // Fills the whole array and leaves no terminator. The name is cut to the 31 characters that
    // can be kept, which makes it the user added just before, so it is a duplicate.
    std::memset(unterminated.name, 'q', sizeof unterminated.name);
    uint32_t size = 0;
    EXPECT_EQ(user_mgt_addUser(users, &unterminated, &size), USER_MGT_RC_NO_USER);
    EXPECT_EQ(db()->userCount, 3);
    // Administrator, carol and the long name make three; thirteen more bring the table to its
    // limit of 16.
    for (int i = 3; i < 16; ++i) ASSERT_EQ(add(("u" + std::to_string(i)).c_str(), "pw"), 0u);
    EXPECT_EQ(add("u16", "pw"), USER_MGT_RC_TABLE_FULL);
}

TEST_F(UserManagerTest, PasswordChangeModifyDeleteAndDisabledLogin) {
    loadDefaults();
    ASSERT_EQ(add("dave", "old-pw", USER_PRIVILEGE_POWER), 0u);
    uint32_t size = 7;
    // The 1 asks for the old password to be checked. With 0, further down, a null old password is
    // accepted.
    EXPECT_EQ(user_mgt_setPwd(users, "dave", "nope", "new-pw", 1, &size), USER_MGT_RC_OLD_PASSWORD);
    EXPECT_EQ(user_mgt_setPwd(users, "nobody", "x", "y", 0, &size), USER_MGT_RC_NO_USER);
    EXPECT_EQ(user_mgt_setPwd(users, "dave", "old-pw", "", 1, &size), USER_MGT_RC_EMPTY_PASSWORD);
    uint8_t privilege = 0;
    // None of the refused changes may have touched the password.
    EXPECT_EQ(user_mgt_validateUserLogin("dave", "old-pw", &privilege), 0u);
    EXPECT_EQ(user_mgt_setPwd(users, "dave", "old-pw", "new-pw", 1, &size), 0u);
    // The size was 7 before, so a successful password change sets it to 0: it hands back no
    // record.
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(user_mgt_validateUserLogin("dave", "old-pw", &privilege), USER_MGT_RC_LOGIN_REFUSED);
    EXPECT_EQ(user_mgt_setPwd(users, "dave", nullptr, "third", 0, &size), 0u);

    // An empty password and a privilege of 0 are passed on purpose; the stored privilege must
    // remain as it was.
    UserRecord change = ServerLayer::record("dave", "", 0);
    std::strcpy(change.email, "d@e.f");
    change.enabled = 0;
    ASSERT_EQ(user_mgt_modUser(users, &change, &size), 0u);
    EXPECT_EQ(db()->users[1].privilege, USER_PRIVILEGE_POWER);
    // Cleared so that the next check proves that the privilege is filled in even when the login is
    // refused for a disabled account.
    privilege = 0;
    EXPECT_EQ(user_mgt_validateUserLogin("dave", "third", &privilege), USER_MGT_RC_DISABLED);
    EXPECT_EQ(privilege, USER_PRIVILEGE_POWER);

    EXPECT_EQ(user_mgt_deleteUser(users, "dave", &size), 0u);
    EXPECT_EQ(user_mgt_deleteUser(users, "dave", &size), USER_MGT_RC_NO_USER);
    EXPECT_EQ(db()->userCount, 1);
}

TEST_F(UserManagerTest, FactoryDefaultsReplaceTheTable) {
    loadDefaults();
    ASSERT_EQ(add("alice", "pw"), 0u);
    UserTable defaults{};
    defaults.count = 2;
    defaults.users[0] = ServerLayer::record("zed", "zed-pw");
    defaults.users[1] = ServerLayer::record("administrator", "factory", USER_PRIVILEGE_SUPER);
    uint32_t size = 0;
    UserTable missing = defaults;
    // One record without a password refuses the whole table, so the two current users have to be
    // still there afterwards.
    missing.users[0].password[0] = '\0';
    EXPECT_EQ(user_mgt_restore_factorydefaults(users, &missing, &size), USER_MGT_RC_EMPTY_PASSWORD);
    EXPECT_EQ(db()->userCount, 2);
    ASSERT_EQ(user_mgt_restore_factorydefaults(users, &defaults, &size), 0u);
    EXPECT_EQ(size, USER_MGT_ALL_SIZE);
    ASSERT_EQ(db()->userCount, 2);
    // The administrator was second in the table handed in but ends up in slot 0.
    EXPECT_STREQ(db()->users[0].name, "administrator");
    EXPECT_STREQ(db()->users[1].name, "zed");
    uint8_t privilege = 0;
    EXPECT_EQ(user_mgt_validateUserLogin("administrator", "factory", &privilege), 0u);
    // A user who is gone gets the same answer as a wrong password, so the reply does not tell
    // whether the name exists.
    EXPECT_EQ(user_mgt_validateUserLogin("alice", "pw", &privilege), USER_MGT_RC_LOGIN_REFUSED);
}

TEST_F(UserManagerTest, DamagedOrForeignFilesAreRefused) {
    UserDatabase reread{};
    // The root is never closed, so this is a parse error; the next file is well-formed but has the
    // wrong root element, which gives a different code.
    testing_support::writeFile(userdbPath(), "<userDatabase>");
    EXPECT_EQ(readUserdb(&reread, userdbPath().c_str()), 0x80000u);
    testing_support::writeFile(userdbPath(), "<other/>");
    EXPECT_EQ(readUserdb(&reread, userdbPath().c_str()), 0x80001u);
    // No read has filled this database successfully, and writing it is refused with the code for a
    // foreign file.
    EXPECT_EQ(writeUserdb(&reread), 0x80001u);
}

}  // namespace
