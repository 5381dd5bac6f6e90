// A server layer of the process with its settings files in a folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "testing/file_text.h"
#include "testing/temp_dir.h"
#include "storage/services/password_hash.h"
#include "tidecore/i2_layer.h"

namespace server_test {

class ServerLayer : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SW_CONF_PATH", dir.path().c_str(), 1);
        ::unsetenv("CORVANE_ADMIN_PASSWORD");
        // Hashes of the full work factor take long under the sanitizers;
        // one test checks that factor.
        tidecore::services::setPasswordHashIterations(1000);
        I2LayerParams params{};
        params.maxUserSessions = maxUserSessions();
        ASSERT_EQ(createI2Layer(&layer, &params), 0u);
        users = getUserMgt();
        sessions = getSessionManager();
    }
    void TearDown() override {
        if (layer) destroyI2Layer(&layer);
        tidecore::services::setPasswordHashIterations(tidecore::services::kPasswordHashIterations);
        ::unsetenv("SW_CONF_PATH");
        ::unsetenv("CORVANE_ADMIN_PASSWORD");
    }
    virtual uint16_t maxUserSessions() const { return 16; }

    UserDatabase* db() { return user_mgt_getUserDB(users); }
    std::string userdbPath() const { return dir.path() + "/userdb.xml"; }

    // Loads the default database (the administrator alone).
    void loadDefaults() {
        uint8_t created = 0;
        ASSERT_EQ(createUserdb(db(), &created), 0u);
    }

    static UserRecord record(const char* name, const char* password, uint8_t privilege = USER_PRIVILEGE_VIEW) {
        UserRecord user{};
        std::strncpy(user.name, name, sizeof user.name - 1);
        std::strncpy(user.password, password, sizeof user.password - 1);
        user.privilege = privilege;
        user.enabled = 1;
        return user;
    }
    uint32_t add(const char* name, const char* password, uint8_t privilege = USER_PRIVILEGE_VIEW) {
        const UserRecord user = record(name, password, privilege);
        uint32_t size = 0;
        return user_mgt_addUser(users, &user, &size);
    }

    testing_support::TempDir dir;
    I2Layer* layer = nullptr;
    UserManager* users = nullptr;
    SessionManager* sessions = nullptr;
};

}  // namespace server_test
