// Network service stubs, sessions, users, the system log dump and the lock:
// what reaches the communication layer as request groups, and what answers
// at once.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "testing/query_road.h"
#include "tidecore/i2_services.h"
#include "tidecore/result_codes.h"

namespace {

using testing_support::SimulatedClientRoad;

const uint64_t D = SimulatedClientRoad::device();

TEST(ServiceStubs, AnswerAtOnceWithTheirCodes) {
    SimulatedClientRoad road;
    using Stub = uint32_t (*)(uint64_t, uint32_t, void*);
    const struct {
        Stub call;
        uint32_t code;
    } stubs[] = {
        {i2_getSnmpConfig, I2_RC_NOT_IMPLEMENTED},      {i2_setSnmpConfig, I2_RC_NOT_IMPLEMENTED},
        {i2_getCimserverConfig, I2_RC_NOT_SUPPORTED},   {i2_setCimserverConfig, I2_RC_NOT_SUPPORTED},
        {i2_getSmbsendConfig, I2_RC_NOT_SUPPORTED},     {i2_setSmbsendConfig, I2_RC_NOT_SUPPORTED},
        {i2_getWebserverConfig, I2_RC_NOT_SUPPORTED},   {i2_setWebserverConfig, I2_RC_NOT_SUPPORTED},
        {i2_getWebserverCurrentConfig, I2_RC_NOT_SUPPORTED}, {i2_getBonjourConfig, I2_RC_NOT_SUPPORTED},
        {i2_setBonjourConfig, I2_RC_NOT_SUPPORTED},     {i2_getTelnetConfig, I2_RC_NOT_SUPPORTED},
        {i2_setTelnetConfig, I2_RC_NOT_SUPPORTED},      {i2_getSshConfig, I2_RC_NOT_SUPPORTED},
        {i2_setSshConfig, I2_RC_NOT_SUPPORTED},
    };
    uint8_t config[1024] = {};
    for (const auto& s : stubs) EXPECT_EQ(s.call(D, 1, config), s.code);
    EXPECT_TRUE(road.subsystem().recorded().empty());
    EXPECT_TRUE(road.groupSends().empty());
}

TEST(ServiceStubs, EmailConfigIsZeroesAndSessionsAreOne) {
    SimulatedClientRoad road;
    std::vector<uint8_t> record(I2_EMAIL_CONFIG_SIZE + 1, 0x77);
    EXPECT_EQ(i2_getEmailConfig(D, 1, record.data()), 0u);
    EXPECT_EQ(std::count(record.begin(), record.end() - 1, 0), static_cast<long>(I2_EMAIL_CONFIG_SIZE));
    EXPECT_EQ(record.back(), 0x77);  // nothing past the record
    EXPECT_EQ(i2_getEmailConfig(D, 1, nullptr), I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(i2_setEmailConfig(D, 1, record.data()), 0u);

    uint32_t session = 0;
    EXPECT_EQ(i2_login(D, "administrator", "secret", &session), 0u);
    EXPECT_EQ(session, 1u);
    EXPECT_EQ(i2_login(D, "administrator", "secret", nullptr), I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(i2_logout(D, session), 0u);

    std::vector<uint8_t> info(I2_SESSION_INFO_SIZE, 0x77);
    EXPECT_EQ(i2_getCurrentSessionInfo(D, 1, info.data()), 0u);
    for (size_t i = 0; i < info.size(); ++i)
        EXPECT_EQ(info[i], i == 68 ? 1 : i == 72 ? 4 : 0) << "byte " << i;

    road.setClientPresent(false);
    EXPECT_EQ(i2_getEmailConfig(D, 1, record.data()), I2_RC_NOT_INITIALIZED);
}

struct GroupCase {
    const char* name;
    std::function<uint32_t()> call;
    uint8_t group, variant, direction;
    std::vector<uint8_t> command;  // empty: none
    uint32_t dataLength;
};

std::ostream& operator<<(std::ostream& os, const GroupCase& c) { return os << c.name; }

std::vector<uint8_t> nameField(const char* name) {
    std::vector<uint8_t> f(I2_USER_NAME_SIZE, 0);
    std::memcpy(f.data(), name, std::strlen(name));
    return f;
}

uint8_t gBuffer[I2_USER_RECORD_SIZE];
I2LockInfo gLock;

const GroupCase kGroups[] = {
    {"SyslogDump", [] { return i2_dumpCtrlSyslogInfo(D, 1, gBuffer, 100); }, 12, 2, 1, {}, 100},
    {"SyslogClear", [] { return i2_clearCtrlSyslogDump(D, 1); }, 12, 3, 0, {}, 0},
    {"SessionInfo", [] { return i2_getSessionInfo(D, 1, gBuffer, 200); }, 2, 3, 1, {}, 200},
    {"ForceLogout", [] { return i2_forceSessionLogout(D, 1, 0x0A0B0C0D); }, 2, 4, 0, {0x0D, 0x0C, 0x0B, 0x0A}, 0},
    {"AddUser", [] { return i2_addUser(D, 1, gBuffer); }, 3, 1, 0,
     std::vector<uint8_t>(gBuffer, gBuffer + I2_USER_RECORD_SIZE), 0},
    {"DeleteUser", [] { return i2_deleteUser(D, 1, "operator"); }, 3, 2, 0, nameField("operator"), 0},
    {"GetUser", [] { return i2_getUser(D, 1, "operator", gBuffer); }, 3, 3, 1, nameField("operator"),
     I2_USER_RECORD_SIZE},
    {"ModifyUser", [] { return i2_modifyUser(D, 1, gBuffer); }, 3, 4, 0,
     std::vector<uint8_t>(gBuffer, gBuffer + I2_USER_RECORD_SIZE), 0},
    {"SetPassword", [] { return i2_setPwd(D, 1, gBuffer); }, 3, 5, 0,
     std::vector<uint8_t>(gBuffer, gBuffer + I2_USER_RECORD_SIZE), 0},
    {"CheckLock", [] { return i2_checkLock(D, 1, &gLock); }, 5, 0, 1, {0, 0, 0, 0, 0, 0, 0, 0}, 16},
    {"Lock", [] { return i2_lock(D, 1, 300, &gLock); }, 5, 1, 1, {0, 0, 0, 0, 0x2C, 0x01, 0, 0}, 16},
    {"LockExtend", [] { return i2_lockExtend(D, 1, 60, &gLock); }, 5, 2, 1, {0, 0, 0, 0, 60, 0, 0, 0}, 16},
    {"Unlock", [] { return i2_unlock(D, 1, 0x42); }, 5, 3, 1, {0x42, 0, 0, 0, 0, 0, 0, 0}, 16},
};

class Groups : public ::testing::TestWithParam<GroupCase> {};

TEST_P(Groups, GoToTheCommunicationLayerAsTheirGroupAndVariant) {
    const GroupCase& c = GetParam();
    SimulatedClientRoad road;
    road.setGroupResult(0x1234);
    EXPECT_EQ(c.call(), 0x1234u);  // the communication layer's result, unchanged
    ASSERT_EQ(road.groupSends().size(), 1u);
    const auto& g = road.groupSends()[0];
    EXPECT_EQ(g.device, D);
    EXPECT_EQ(g.session, 1u);
    EXPECT_EQ(g.group, c.group);
    EXPECT_EQ(g.variant, c.variant);
    EXPECT_EQ(g.direction, c.direction);
    EXPECT_EQ(g.command, c.command);
    EXPECT_EQ(g.dataLength, c.dataLength);
    EXPECT_TRUE(road.subsystem().recorded().empty());

    road.setClientPresent(false);
    EXPECT_EQ(c.call(), I2_RC_NOT_INITIALIZED);
    EXPECT_EQ(road.groupSends().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(ServiceCalls, Groups, ::testing::ValuesIn(kGroups),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Users, ANameLongerThanItsFieldIsRefused) {
    SimulatedClientRoad road;
    const std::string fits(I2_USER_NAME_SIZE, 'a');
    const std::string tooLong(I2_USER_NAME_SIZE + 1, 'a');
    EXPECT_EQ(i2_deleteUser(D, 1, fits.c_str()), 0u);
    EXPECT_EQ(i2_deleteUser(D, 1, tooLong.c_str()), I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(i2_getUser(D, 1, "operator", nullptr), I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(road.groupSends().size(), 1u);
}

}  // namespace
