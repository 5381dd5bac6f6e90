#include "server_fixture.h"

#include <sys/stat.h>

#include <string>

namespace {

using EmailTest = server_test::ServerLayer;

std::string setting(const std::string& file, const std::string& name) {
    const size_t start = file.find("<" + name + ">");
    const size_t end = file.find("</" + name + ">");
    if (start == std::string::npos || end == std::string::npos) return "?";
    return file.substr(start + name.size() + 2, end - start - name.size() - 2);
}

TEST_F(EmailTest, SettingsPersistAcrossAReloadWithThePasswordEnciphered) {
    const std::string path = dir.path() + "/emailsetting.xml";
    EmailSettingFile image{};
    ASSERT_EQ(readEmailSetting(&image), 0u);
    EXPECT_EQ(image.settings.smtpPort, 25u);
    EXPECT_STREQ(image.settings.subject, "Event notification");
    EXPECT_STREQ(image.settings.smtpHost, "0.0.0.0");
    EXPECT_EQ(image.settings.smtpAuth, EMAIL_SMTP_AUTH_NO);
    EXPECT_EQ(image.settings.userName[0], '\0');

    EmailSettings wanted = image.settings;
    std::strcpy(wanted.smtpHost, "mail.example.org");
    wanted.smtpPort = 587;
    wanted.smtpAuth = EMAIL_SMTP_AUTH_YES;
    std::strcpy(wanted.userName, "notifier");
    std::strcpy(wanted.password, "smtp&<secret>");
    std::strcpy(wanted.from, "array@example.org");
    std::strcpy(wanted.receiver, "ops@example.org");
    EmailManager* mail = getEmailMgt();
    ASSERT_EQ(email_mgt_setEmailSetting(mail, &wanted), 0u);
    uint32_t size = 0;
    ASSERT_EQ(email_mgt_getEmailSetting(mail, &image.settings, &size), 0u);
    EXPECT_EQ(size, EMAIL_SETTINGS_SIZE);
    EXPECT_EQ(image.settings.setByUser, 1u);
    ASSERT_EQ(writeEmailSetting(&image), 0u);

    const std::string file = testing_support::readFile(path);
    EXPECT_EQ(file.find("secret"), std::string::npos) << file;
    EXPECT_EQ(setting(file, "password").rfind("aes256:", 0), 0u);
    EXPECT_EQ(setting(file, "SMTPAuth"), "yes");
    struct stat key {};
    ASSERT_EQ(::stat((dir.path() + "/emailsetting.key").c_str(), &key), 0);
    EXPECT_EQ(key.st_mode & 0777, 0600u);
    EXPECT_EQ(key.st_size, 32);

    EmailSettingFile reread{};
    ASSERT_EQ(readEmailSetting(&reread), 0u);
    EXPECT_EQ(std::memcmp(&reread.settings, &image.settings, sizeof image.settings), 0);

    // Under another installation's key the password reads as empty.
    testing_support::writeFile(dir.path() + "/emailsetting.key", std::string(32, 'k'));
    ::chmod((dir.path() + "/emailsetting.key").c_str(), 0600);
    ASSERT_EQ(readEmailSetting(&reread), 0u);
    EXPECT_EQ(reread.settings.password[0], '\0');
    EXPECT_STREQ(reread.settings.userName, "notifier");
}

TEST_F(EmailTest, OlderFileFormsAreRead) {
    testing_support::writeFile(dir.path() + "/emailsetting.xml", R"(<?xml version="1.0"?>
<emailSetting><version>2.0</version><setByUser>true</setByUser><SMTPAuth>plain</SMTPAuth>
<password>clear-one</password><subject>(null)</subject><extra>kept</extra></emailSetting>
)");
    EmailSettingFile image{};
    ASSERT_EQ(readEmailSetting(&image), 0u);
    EXPECT_STREQ(image.settings.password, "clear-one");
    EXPECT_EQ(image.settings.smtpAuth, EMAIL_SMTP_AUTH_NO);
    EXPECT_EQ(image.settings.setByUser, 1u);
    EXPECT_STREQ(image.version, "2.0");
    ASSERT_EQ(writeEmailSetting(&image), 0u);
    const std::string file = testing_support::readFile(dir.path() + "/emailsetting.xml");
    EXPECT_EQ(setting(file, "SMTPAuth"), "no");
    EXPECT_EQ(setting(file, "subject"), "(null)");
    EXPECT_EQ(setting(file, "extra"), "kept");
    EXPECT_EQ(file.find("clear-one"), std::string::npos);

    testing_support::writeFile(dir.path() + "/emailsetting.xml", "<emailSetting>");
    EXPECT_EQ(readEmailSetting(&image), 0x80000u);
    EXPECT_EQ(writeEmailSetting(&image), 0x80000u);
}

TEST_F(EmailTest, SubjectLimitAndUserPreferences) {
    EmailManager* mail = getEmailMgt();
    EmailSettings settings{};
    std::memset(settings.subject, 's', 43);
    EXPECT_EQ(email_mgt_setEmailSetting(mail, &settings), 0u);
    EmailSettings longer = settings;
    longer.subject[43] = 's';
    std::strcpy(longer.smtpHost, "changed");
    EXPECT_EQ(email_mgt_setEmailSetting(mail, &longer), EMAIL_RC_SUBJECT_TOO_LONG);
    uint32_t size = 0;
    ASSERT_EQ(email_mgt_getEmailSetting(mail, &settings, &size), 0u);
    EXPECT_EQ(settings.smtpHost[0], '\0');

    loadDefaults();
    UserEmailPreference preference;
    std::memset(&preference, 0x77, sizeof preference);
    EXPECT_EQ(email_mgt_getUserPreference(mail, "nobody", &preference, &size), 0u);
    EXPECT_EQ(preference.thresholds[0], 0x77);
    EXPECT_EQ(email_mgt_setUserPreference(mail, "nobody", &preference, &size), USER_MGT_RC_NO_USER);
    EXPECT_EQ(email_mgt_setUserPreference(mail, "administrator", &preference, &size), 0u);
    UserEmailPreference back{};
    EXPECT_EQ(email_mgt_getUserPreference(mail, "administrator", &back, &size), 0u);
    EXPECT_EQ(size, USER_MGT_PREFERENCE_SIZE);
    EXPECT_EQ(std::memcmp(&back, &preference, sizeof back), 0);
}

}  // namespace
