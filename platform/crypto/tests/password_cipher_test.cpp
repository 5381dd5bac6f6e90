#include "platform/crypto/password_cipher.h"

#include "platform/crypto/base64.h"
#include "platform/fixed_paths.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace crypto = platform::crypto;
namespace fs = std::filesystem;

constexpr const char* kIdentity = "01234567-89AB-CDEF-0123-456789ABCDEF";

// Vectors made outside this code (openssl enc -aes-256-cbc, zero IV, then base64 twice).
TEST(PasswordCipher, KnownAnswersPinTheScheme) {
    struct Row {
        const char* identity;
        const char* suffix;
        const char* plain;
        const char* stored;
    };
    const Row table[] = {
        {kIdentity, "corvane-pwd-key", "Secret#2026", "MWJhU1RwRllMUFZ0VDk1ODlnRVkzUT09"},
        {kIdentity, "corvane-pwd-key", "Grüße, 密码", "dFpYVW1LRDNOa3luWVNOa04xdkFZQT09"},
        {"FEDCBA98-7654-3210-FEDC-BA9876543210", "other-suffix-15", "Secret#2026",
         "amdnQTEwcDZNOWJaYytRWGE4SHZJdz09"},
    };
    for (const Row& r : table) {
        crypto::setPasswordKeySuffix(r.suffix);
        crypto::PasswordCipher cipher(r.identity);
        EXPECT_EQ(cipher.encrypt(r.plain), r.stored) << r.plain;
        EXPECT_EQ(cipher.decrypt(r.stored), r.plain) << r.stored;
    }
    crypto::setPasswordKeySuffix("");
}

TEST(PasswordCipher, DefaultSuffixIsFifteenCharactersAndMakesA32ByteKey) {
    EXPECT_EQ(crypto::kDefaultPasswordKeySuffix.size(), 15u);
    EXPECT_EQ(crypto::passwordKeySuffix(), crypto::kDefaultPasswordKeySuffix);
    EXPECT_EQ(crypto::PasswordCipher(kIdentity).keyText(), "01234567-89AB-CDEcorvane-pwd-key");
}

TEST(PasswordCipher, SuffixSettingComesFromSetterThenEnvironment) {
    ::setenv("CORVANE_PASSWORD_KEY_SUFFIX", "from-environmen", 1);
    EXPECT_EQ(crypto::passwordKeySuffix(), "from-environmen");
    crypto::setPasswordKeySuffix("from-the-setter");
    EXPECT_EQ(crypto::passwordKeySuffix(), "from-the-setter");
    crypto::setPasswordKeySuffix("");
    ::unsetenv("CORVANE_PASSWORD_KEY_SUFFIX");
    EXPECT_EQ(crypto::passwordKeySuffix(), crypto::kDefaultPasswordKeySuffix);
}

TEST(PasswordCipher, RoundTripsTextsOfAnyLength) {
    crypto::PasswordCipher cipher(kIdentity);
    const std::string table[] = {
        "x", std::string(16, 'p'), std::string(1023, 'q'), std::string(5000, 'r'),
        "pässwörd €", "パスワード", std::string("a\0b", 3), "",
    };
    for (const std::string& plain : table) {
        auto stored = cipher.encrypt(plain);
        ASSERT_TRUE(stored) << plain.size();
        EXPECT_EQ(cipher.decrypt(*stored), plain) << plain.size();
    }
    // 16 bytes -> 32 cipher bytes -> 44 Base64 characters -> 60 stored characters.
    auto stored = cipher.encrypt(std::string(16, 'p'));
    EXPECT_EQ(stored->size(), 60u);
    EXPECT_EQ(crypto::base64Decode(*stored)->size(), 44u);
}

TEST(PasswordCipher, TextsThatDoNotDecipherGiveNothing) {
    crypto::PasswordCipher cipher(kIdentity);
    const std::string good = *cipher.encrypt("Secret#2026");
    EXPECT_FALSE(crypto::PasswordCipher("FEDCBA98-7654-3210-FEDC-BA9876543210").decrypt(good));
    const std::string table[] = {
        "", "not base64!", good.substr(0, good.size() - 4), crypto::base64Encode("MTIz"),
        crypto::base64Encode("short"),
    };
    for (const std::string& bad : table) EXPECT_FALSE(cipher.decrypt(bad)) << bad;
}

// The identity comes from the machine id file; without one there is no key at all.
class HostBoundCipher : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setFixedPath("machine_id", (dir_ / "machine-id").string());
    }
    void TearDown() override {
        platform::setFixedPath("machine_id", "");
    }
    void writeMachineId(const std::string& text) { std::ofstream(dir_ / "machine-id") << text; }
    testing_support::TempDir temp_{"cipher"};
    fs::path dir_ = temp_.path();
};

TEST_F(HostBoundCipher, UsesTheHostIdentity) {
    writeMachineId("0123456789abcdef0123456789abcdef\n");
    crypto::PasswordCipher host;
    EXPECT_EQ(host.hostUUID(), kIdentity);
    EXPECT_EQ(host.decrypt(*crypto::PasswordCipher(kIdentity).encrypt("pw")), "pw");
}

TEST_F(HostBoundCipher, NoIdentityMeansNoCipherAndNoFallbackKey) {
    crypto::PasswordCipher host;
    EXPECT_FALSE(host.hostUUID());
    EXPECT_FALSE(host.keyText());
    EXPECT_FALSE(host.encrypt("pw"));
    writeMachineId("not-a-machine-id");
    EXPECT_FALSE(host.encrypt("pw"));
    // A failed read is tried again once the identity can be read.
    writeMachineId("0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(host.hostUUID(), kIdentity);
}

}  // namespace
