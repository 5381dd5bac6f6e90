// Network service stubs, sessions, users, the system log dump and the lock:
// what answers at once, and what the communication layer makes of the
// request groups.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "testing/simulated_storage.h"
#include "tidecore/i2_services.h"
#include "tidecore/result_codes.h"

namespace {

using testing_support::SimulatedStorage;

// The device id that the calls below are made with. It stands at namespace scope so that the
// lambdas of kGroups can use it without capturing anything.
const uint64_t D = SimulatedStorage::device();

TEST(ServiceStubs, AnswerAtOnceWithTheirCodes) {
    // The simulated storage has to exist before an i2_ call is made; once it is finalized, the
    // calls answer I2_RC_NOT_INITIALIZED.
    SimulatedStorage storage;
    using Stub = uint32_t (*)(uint64_t, uint32_t, void*);
    // The calls share one signature, so getters and setters fit in the same table.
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
    // The answers must come from the library alone: no command may have reached the subsystem.
    EXPECT_TRUE(storage.subsystem().recorded().empty());
}

TEST(ServiceStubs, EmailConfigIsZeroesAndSessionsAreOne) {
    SimulatedStorage storage;
    // The 0x77 fill shows which bytes the call writes, and the one extra byte shows whether it
    // writes past the record.
    std::vector<uint8_t> record(I2_EMAIL_CONFIG_SIZE + 1, 0x77);
    EXPECT_EQ(i2_getEmailConfig(D, 1, record.data()), 0u);
    EXPECT_EQ(std::count(record.begin(), record.end() - 1, 0), static_cast<long>(I2_EMAIL_CONFIG_SIZE));
    EXPECT_EQ(record.back(), 0x77);  // nothing past the record
    EXPECT_EQ(i2_getEmailConfig(D, 1, nullptr), I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(i2_setEmailConfig(D, 1, record.data()), 0u);

    uint32_t session = 0;
    EXPECT_EQ(i2_login(D, "administrator", "secret", &session), 0u);
    // The session number is 1, and the caller has to supply a place for it: the same login without
    // one is refused.
    EXPECT_EQ(session, 1u);
    EXPECT_EQ(i2_login(D, "administrator", "secret", nullptr), I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(i2_logout(D, session), 0u);

    std::vector<uint8_t> info(I2_SESSION_INFO_SIZE, 0x77);
    EXPECT_EQ(i2_getCurrentSessionInfo(D, 1, info.data()), 0u);
    // Apart from byte 68 (1) and byte 72 (4) the record is zero. As it was filled with 0x77, this
    // also proves that the call writes the whole record.
    for (size_t i = 0; i < info.size(); ++i)
        EXPECT_EQ(info[i], i == 68 ? 1 : i == 72 ? 4 : 0) << "byte " << i;

    // Even a call that needs no device checks first that the library is initialized.
    storage.finalize();
    EXPECT_EQ(i2_getEmailConfig(D, 1, record.data()), I2_RC_NOT_INITIALIZED);
}

// Groups the communication layer does not serve give 0x104; the in-band
// user requests complete without a device exchange.
struct GroupCase {
    // Also becomes the suffix of the test's name, so it must be unique and made of letters, digits
    // and underscores.
    const char* name;
    // Held as a function, so that the call is made inside the test, after the storage has been set
    // up, and can be repeated after finalize().
    std::function<uint32_t()> call;
    uint32_t result;
};

// GoogleTest prints a parameter with this operator; without it a failure would show the bytes of
// the object.
std::ostream& operator<<(std::ostream& os, const GroupCase& c) { return os << c.name; }

// Shared by the cases below and zero at start, being a global.
uint8_t gBuffer[I2_USER_RECORD_SIZE];

const GroupCase kGroups[] = {
    {"SyslogDump", [] { return i2_dumpCtrlSyslogInfo(D, 1, gBuffer, 100); }, I2_RC_NOT_SUPPORTED},
    {"SyslogClear", [] { return i2_clearCtrlSyslogDump(D, 1); }, I2_RC_NOT_SUPPORTED},
    {"SessionInfo", [] { return i2_getSessionInfo(D, 1, gBuffer, 200); }, I2_RC_NOT_SUPPORTED},
    {"ForceLogout", [] { return i2_forceSessionLogout(D, 1, 2); }, I2_RC_NOT_SUPPORTED},
    {"AddUser", [] { return i2_addUser(D, 1, gBuffer); }, 0},
    {"DeleteUser", [] { return i2_deleteUser(D, 1, "operator"); }, 0},
    {"GetUser", [] { return i2_getUser(D, 1, "operator", gBuffer); }, 0},
    {"ModifyUser", [] { return i2_modifyUser(D, 1, gBuffer); }, 0},
    {"SetPassword", [] { return i2_setPwd(D, 1, gBuffer); }, 0},
};

class Groups : public ::testing::TestWithParam<GroupCase> {};

TEST_P(Groups, AnswerAsTheCommunicationLayerDoes) {
    const GroupCase& c = GetParam();
    SimulatedStorage storage;
    // The same call is made twice, before and after finalize(). The second result shows that the
    // check for initialization comes ahead of the group's own answer, also for groups that are not
    // supported.
    EXPECT_EQ(c.call(), c.result);
    EXPECT_TRUE(storage.subsystem().recorded().empty());
    storage.finalize();
    EXPECT_EQ(c.call(), I2_RC_NOT_INITIALIZED);
}

INSTANTIATE_TEST_SUITE_P(ServiceCalls, Groups, ::testing::ValuesIn(kGroups),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Lock, TakeCheckExtendAndRelease) {
    SimulatedStorage storage;
    auto& sim = storage.subsystem();
    I2LockInfo info{};
    ASSERT_EQ(i2_checkLock(D, 1, &info), 0u);
    EXPECT_EQ(info.li_u8Locked, 0);

    ASSERT_EQ(i2_lock(D, 1, 300, &info), 0u);
    EXPECT_EQ(info.li_u8Locked, 1);
    ASSERT_EQ(sim.recorded(0x0107).size(), 1u);
    // The duration goes out with its high byte first: 300 is 0x012C, so byte 8 is 0x01 and byte 9
    // is 0x2C.
    EXPECT_EQ(sim.recorded(0x0107)[0].cdb[9], 300 & 0xFF);  // the duration, bytes 6-9
    EXPECT_EQ(sim.recorded(0x0107)[0].cdb[8], 300 >> 8);
    // The expiration counts from the subsystem's clock, not the host's.
    EXPECT_EQ(info.li_u64Expiration, uint64_t(sim.deviceTime() + 300));
    // Unlocking needs the key that came with the lock, so it is saved before info is handed to the
    // next call.
    const uint8_t key = info.li_u8Key;

    ASSERT_EQ(i2_lockExtend(D, 1, 60, &info), 0u);
    EXPECT_EQ(sim.recorded(0x0109).size(), 1u);
    // A separate record for the attempt that fails, which leaves info to the session that holds
    // the lock.
    I2LockInfo other{};
    EXPECT_NE(i2_lock(D, 2, 300, &other), 0u);  // another session while it is held

    ASSERT_EQ(i2_unlock(D, 1, key), 0u);
    EXPECT_EQ(sim.recorded(0x0108).size(), 1u);
    EXPECT_FALSE(sim.lockState().held);
    EXPECT_EQ(i2_checkLock(D, 1, nullptr), I2_RC_INVALID_PARAMETER);
}

TEST(Users, ANameLongerThanItsFieldIsRefused) {
    SimulatedStorage storage;
    // A name that fills the field to its last byte is accepted, so the field needs no room for a
    // terminating NUL. One character more is refused rather than cut, since a cut name could be
    // that of another user.
    const std::string fits(I2_USER_NAME_SIZE, 'a');
    const std::string tooLong(I2_USER_NAME_SIZE + 1, 'a');
    EXPECT_EQ(i2_deleteUser(D, 1, fits.c_str()), 0u);
    EXPECT_EQ(i2_deleteUser(D, 1, tooLong.c_str()), I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(i2_getUser(D, 1, "operator", nullptr), I2_RC_INVALID_PARAMETER);
}

}  // namespace
