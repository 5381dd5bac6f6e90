#include "server_fixture.h"

#include "storage/services/session_state.h"

#include "platform/time/clock.h"

#include <chrono>
#include <set>
#include <string>

namespace {

using namespace std::chrono_literals;

class SessionTest : public server_test::ServerLayer {
protected:
    void SetUp() override {
        ServerLayer::SetUp();
        tidecore::services::setSessionManagerClock(sessions, clock);
        loadDefaults();  // administrator / tolvemar, privilege 4
        ASSERT_EQ(add("alice", "alice-pw", USER_PRIVILEGE_VIEW), 0u);
        ASSERT_EQ(add("bob", "bob-pw", USER_PRIVILEGE_POWER), 0u);
    }
    uint32_t open(const char* name, const char* password, const char* kind = "www") {
        uint32_t id = 0;
        uint8_t privilege = 0;
        const uint32_t rc = login(sessions, name, password, kind, &id, &privilege);
        return rc == 0 ? id : 0;
    }
    uint32_t service(I2ServiceKind kind) {
        uint32_t id = 0;
        uint8_t privilege = 0;
        EXPECT_EQ(loginServiceSession(sessions, kind, &id, &privilege), 0u);
        return id;
    }
    ServerRequest request(uint32_t session, uint8_t group, uint8_t id) {
        ServerRequest r{};
        r.sessionId = session;
        r.requestGroup = group;
        r.requestId = id;
        return r;
    }
    // A modify-user request of SESSION for NAME asking PRIVILEGE.
    uint32_t modify(uint32_t session, const char* name, uint8_t privilege) {
        UserRecord user = record(name, "", privilege);
        std::strcpy(user.email, "changed@x.y");
        ServerRequest r = request(session, 3, 4);
        r.data = &user;
        r.outputCapacity = sizeof user;
        return handleRequest(getRequestHandlerSet(), &r);
    }
    uint32_t userCount() {
        uint32_t count = 16;
        SessionInfo infos[16];
        EXPECT_EQ(getSessions(sessions, infos, &count), 0u);
        return count;
    }

    platform::ManualClock clock{std::chrono::system_clock::time_point{} + 1'000'000s};
};

// Login, privilege checks and modification rights, over the session kinds.
TEST_F(SessionTest, LoginAndRightsOverTheSessionKinds) {
    const char* kinds[] = {"www", "telnet", "rs232", "snmp", "cim", "mangler", "bgasched", "netsend", "email"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        uint32_t id = 0;
        uint8_t privilege = 9;
        // The kind text opens no door: every login checks the password.
        EXPECT_EQ(login(sessions, "", "", kind, &id, &privilege), USER_MGT_RC_LOGIN_REFUSED);
        EXPECT_EQ(login(sessions, "alice", "wrong", kind, &id, &privilege), USER_MGT_RC_LOGIN_REFUSED);
        EXPECT_EQ(login(sessions, "alice", "alice", kind, &id, &privilege), USER_MGT_RC_LOGIN_REFUSED);
        const uint32_t alice = open("alice", "alice-pw", kind);
        const uint32_t bob = open("bob", "bob-pw", kind);
        const uint32_t admin = open("administrator", "tolvemar", kind);
        ASSERT_TRUE(alice && bob && admin);
        SessionInfo info{};
        ASSERT_EQ(getSession(sessions, alice, &info), 0u);
        EXPECT_EQ(info.session.privilege, USER_PRIVILEGE_VIEW);
        EXPECT_EQ(info.session.service, 0);
        EXPECT_STREQ(info.session.kind, kind);

        struct Right {
            uint32_t session;
            const char* user;
            uint8_t privilege;
            uint32_t rc;
        } rights[] = {
            {alice, "alice", 0, 0},                                 // own record, privilege kept
            {alice, "alice", USER_PRIVILEGE_VIEW, 0},
            {alice, "alice", USER_PRIVILEGE_SUPER, I2_LAYER_RC_NOT_PERMITTED},  // no raise of its own
            {alice, "bob", 0, I2_LAYER_RC_NOT_PERMITTED},
            {alice, "bob", USER_PRIVILEGE_VIEW, I2_LAYER_RC_NOT_PERMITTED},
            {bob, "alice", USER_PRIVILEGE_POWER, I2_LAYER_RC_NOT_PERMITTED},
            {admin, "alice", USER_PRIVILEGE_MAINTENANCE, 0},
            {admin, "bob", 0, 0},
            {0, "alice", 0, I2_LAYER_RC_NO_SESSION},
            {admin, "nobody", 0, USER_MGT_RC_NO_USER},
        };
        for (const Right& r : rights) {
            EXPECT_EQ(modify(r.session, r.user, r.privilege), r.rc) << r.session << " " << r.user;
            const uint32_t authorized = r.session == admin || (r.session && std::string(r.user) == "alice" &&
                                                               r.session == alice)
                                            ? 0u
                                            : r.session ? I2_LAYER_RC_NOT_PERMITTED : I2_LAYER_RC_NO_SESSION;
            EXPECT_EQ(authorizeNonSuperUser(r.session, r.user), authorized) << r.session << " " << r.user;
        }
        EXPECT_EQ(db()->users[1].privilege, USER_PRIVILEGE_MAINTENANCE);
        db()->users[1].privilege = USER_PRIVILEGE_VIEW;
        EXPECT_EQ(isSuperUser(admin), 0u);
        for (uint32_t id2 : {alice, bob, admin}) EXPECT_EQ(logout(sessions, id2), 0u);
        EXPECT_EQ(logout(sessions, alice), I2_LAYER_RC_NO_SESSION);
    }
}

TEST_F(SessionTest, ServiceSessionsComeOnlyFromInsideAndStayOutOfTheUserCount) {
    struct Case {
        I2ServiceKind kind;
        const char* text;
        uint8_t privilege;
    } cases[] = {{I2_SERVICE_SNMP, "snmp", 4},   {I2_SERVICE_EMAIL, "email", 4},     {I2_SERVICE_CIM, "cim", 4},
                 {I2_SERVICE_MANGLER, "mangler", 4}, {I2_SERVICE_SLPA, "slpa", 4},  {I2_SERVICE_NETSEND, "netsend", 1},
                 {I2_SERVICE_BGASCHED, "bgasched", 3}};
    for (const Case& c : cases) {
        uint32_t id = 0;
        uint8_t privilege = 0;
        ASSERT_EQ(loginServiceSession(sessions, c.kind, &id, &privilege), 0u);
        EXPECT_EQ(privilege, c.privilege);
        SessionInfo info{};
        ASSERT_EQ(getSession(sessions, id, &info), 0u);
        EXPECT_EQ(info.session.service, 1);
        EXPECT_STREQ(info.session.kind, c.text);
        // A service session acts on no user record of its own name.
        EXPECT_EQ(modify(id, "alice", 0), c.privilege == 4 ? 0u : I2_LAYER_RC_NOT_PERMITTED);
    }
    uint32_t id = 0;
    uint8_t privilege = 0;
    EXPECT_EQ(loginServiceSession(sessions, 99, &id, &privilege), I2_LAYER_RC_BAD_REQUEST);
    EXPECT_EQ(userCount(), 0u);
    // Service sessions never time out.
    clock.advance(1000000s);
    EXPECT_EQ(userCount(), 0u);
}

TEST_F(SessionTest, SessionIdsComeFromTheRandomSourceAndDiffer) {
    std::set<uint32_t> ids;
    for (int i = 0; i < 8; ++i) {
        const uint32_t id = open("administrator", "tolvemar", "telnet");
        ASSERT_NE(id, 0u);
        ids.insert(id);
        ASSERT_EQ(logout(sessions, id), 0u);
    }
    // Eight draws from 2^32 values: all different, and not a run of neighbours.
    EXPECT_EQ(ids.size(), 8u);
    EXPECT_GT(*ids.rbegin() - *ids.begin(), 1000u);
}

TEST_F(SessionTest, IdleUserSessionsExpireByTheirKind) {
    const uint32_t www = open("alice", "alice-pw", "www");
    const uint32_t serial = open("bob", "bob-pw", "rs232");
    const uint32_t other = open("alice", "alice-pw", "custom");  // not in the table: 1,440 s
    ASSERT_TRUE(www && serial && other);
    SessionInfo info{};
    EXPECT_EQ(getSession(sessions, www, &info), 0u);  // no time has passed
    clock.advance(2s);
    EXPECT_EQ(getSession(sessions, www, &info), I2_LAYER_RC_NO_SESSION);
    EXPECT_EQ(authorizeNonSuperUser(www, "alice"), I2_LAYER_RC_NO_SESSION);

    ASSERT_EQ(setSessionTimeout(sessions, 100, "www"), 0u);
    const uint32_t again = open("alice", "alice-pw", "www");
    clock.advance(160s);
    EXPECT_EQ(getSession(sessions, again, &info), 0u);  // an access renews it
    clock.advance(161s);
    EXPECT_EQ(userCount(), 2u);  // "www" gone; rs232 and custom remain
    clock.advance(1440s);
    EXPECT_EQ(getSession(sessions, other, &info), I2_LAYER_RC_NO_SESSION);
    EXPECT_EQ(getSession(sessions, serial, &info), 0u);
}

class SmallSessionTable : public SessionTest {
    uint16_t maxUserSessions() const override { return 2; }
};

TEST_F(SmallSessionTable, AFullTableTakesOnlyASuperUserWhoEvictsTheLongestIdle) {
    const uint32_t first = open("alice", "alice-pw", "inband");
    clock.advance(10s);
    const uint32_t second = open("bob", "bob-pw", "inband");
    service(I2_SERVICE_SNMP);
    uint32_t id = 0;
    uint8_t privilege = 0;
    EXPECT_EQ(login(sessions, "bob", "bob-pw", "inband", &id, &privilege), I2_LAYER_RC_SESSION_LIMIT);
    const uint32_t admin = open("administrator", "tolvemar", "inband");
    ASSERT_NE(admin, 0u);
    SessionInfo info{};
    EXPECT_EQ(getSession(sessions, first, &info), I2_LAYER_RC_NO_SESSION);
    EXPECT_EQ(getSession(sessions, second, &info), 0u);

    SessionInfo one[1];
    uint32_t count = 1;
    EXPECT_EQ(getSessions(sessions, one, &count), I2_LAYER_RC_CAPACITY);

    // A disabled or removed user loses its sessions.
    UserRecord bob = record("bob", "");
    EXPECT_EQ(handleUserInfoChange(sessions, &bob, 0), 0u);
    EXPECT_EQ(getSession(sessions, second, &info), I2_LAYER_RC_NO_SESSION);
    UserDatabase empty{};
    EXPECT_EQ(importUpdateSession(sessions, &empty), 0u);
    EXPECT_EQ(getSession(sessions, admin, &info), I2_LAYER_RC_NO_SESSION);
}

TEST_F(SessionTest, RequestsRouteByGroupAndId) {
    const uint32_t alice = open("alice", "alice-pw");
    struct Case {
        uint8_t group, id;
        uint32_t inputSize, capacity;
        uint32_t rc;
    } cases[] = {
        {3, 7, 0, 0, I2_LAYER_RC_NO_HANDLER},  {13, 0, 0, 0, I2_LAYER_RC_NO_HANDLER}, {4, 0, 0, 0, 0},
        {12, 3, 0, 0, 0},                      {3, 0, 0, 0, I2_LAYER_RC_NOT_PERMITTED},
        {3, 1, 4, 0, I2_LAYER_RC_BAD_REQUEST}, {3, 6, 0, USER_MGT_ALL_SIZE, I2_LAYER_RC_NOT_PERMITTED},
        {3, 6, 0, 10, I2_LAYER_RC_BAD_REQUEST}, {7, 0, 0, 0, I2_LAYER_RC_NOT_PERMITTED},
        {7, 3, 4, 0, I2_LAYER_RC_NOT_PERMITTED}, {7, 5, 0, 0, I2_LAYER_RC_NO_HANDLER},
        {3, 3, 4, 432, I2_LAYER_RC_BAD_REQUEST},
    };
    for (const Case& c : cases) {
        ServerRequest r = request(alice, c.group, c.id);
        r.inputSize = c.inputSize;
        r.outputCapacity = c.capacity;
        EXPECT_EQ(handleRequest(getRequestHandlerSet(), &r), c.rc) << int(c.group) << "/" << int(c.id);
        if (c.rc != I2_LAYER_RC_NO_HANDLER) {
            EXPECT_EQ(r.result, c.rc);
        }
    }
    ServerRequest r = request(alice, 3, 3);
    EXPECT_EQ(handleRequest(nullptr, &r), I2_LAYER_RC_BAD_REQUEST);
    EXPECT_EQ(r.result, I2_LAYER_RESULT_NO_SET);
}

TEST_F(SessionTest, GetUserPreferenceAndPasswordRequests) {
    const uint32_t alice = open("alice", "alice-pw");
    char name[32] = {};
    UserRecord out;
    std::memset(&out, 0x5a, sizeof out);
    ServerRequest r = request(alice, 3, 3);
    r.input = name;
    r.inputSize = sizeof name;
    r.data = &out;
    r.outputCapacity = sizeof out;
    ASSERT_EQ(handleRequest(getRequestHandlerSet(), &r), 0u);
    EXPECT_EQ(r.returnedSize, USER_MGT_RECORD_SIZE);
    EXPECT_STREQ(out.name, "alice");
    EXPECT_EQ(out.storedPassword[0], '\0');
    r.outputCapacity = sizeof out - 1;
    EXPECT_EQ(handleRequest(getRequestHandlerSet(), &r), I2_LAYER_RC_CAPACITY);

    unsigned char buffer[8 + USER_MGT_PREFERENCE_SIZE] = {};
    ServerRequest pref = request(alice, 7, 3);
    pref.input = name;
    pref.inputSize = sizeof name;
    pref.data = buffer;
    pref.outputCapacity = sizeof buffer;
    ASSERT_EQ(handleRequest(getRequestHandlerSet(), &pref), 0u);
    EXPECT_EQ(pref.returnedSize, USER_MGT_PREFERENCE_SIZE);
    EXPECT_EQ(buffer[8], 5);

    char change[3][32] = {"", "alice-pw", "fresh-pw"};
    ServerRequest pw = request(alice, 3, 5);
    pw.data = change;
    pw.outputCapacity = sizeof change;
    ASSERT_EQ(handleRequest(getRequestHandlerSet(), &pw), 0u);
    std::strcpy(change[0], "bob");
    EXPECT_EQ(handleRequest(getRequestHandlerSet(), &pw), I2_LAYER_RC_NOT_PERMITTED);
    EXPECT_NE(open("alice", "fresh-pw"), 0u);
}

}  // namespace
