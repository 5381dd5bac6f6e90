/*
 * These tests check what the registry store leaves on disk and what it hands back in memory. Most
 * of them write through one store and then read the raw file, or build a second store so that
 * nothing comes from the first one's cache. They cover password fields, files that are damaged or
 * unreadable, links, failed writes, leftover temporary copies, file modes and log lines. The host
 * identity is read from a file of the fixture, so a test removes it with setMachineId before it
 * builds the store that should lack it.
 */
#include "appliance/access/registry_files.h"
#include "platform/crypto/password_cipher.h"
#include "registry_fixture.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>

#include <functional>

namespace registry_test {
namespace {

TEST_F(RegistryTest, PathsAreBuiltBelowTheGroupFolder) {
    SubsysSetting setting(group_);
    // group_ already ends in a slash, and the store appends its relative paths directly to it.
    EXPECT_EQ(setting.settingFilePath(), group_ + "utility/config/VeltrixSList.json");
    EXPECT_EQ(setting.projectSettingFilePath(), group_ + "utility/config/setting.json");
    EXPECT_EQ(setting.onlineUpdateSWDataFilePath(), group_ + "utility/config/onlineUpdateSWData.json");
    EXPECT_EQ(setting.onlineUpdateFWDataFilePath(), group_ + "utility/config/onlineUpdateFWData.json");
    EXPECT_EQ(setting.hostUUID(), kIdentity);
}

TEST_F(RegistryTest, PasswordsAreEncipheredOnDiskAndPlainInMemory) {
    // The long password has to survive the round trip whole, while the empty one further down
    // stays empty on disk instead of being enciphered.
    const std::string longPassword(1023, 'x');
    SubsysSetting setting(group_);
    setting.updateSingleSubsysData({{"wwn", "W1"}, {"nas_user", "admin"}, {"nas_password", "pässwörd"},
                                    {"admin_password", longPassword}, {"view_password", ""}});
    EXPECT_EQ(modeOf(registryPath()), 0600u);
    const json file = registryFile();
    const platform::crypto::PasswordCipher host(kIdentity);
    // Comparing with a fresh encryption works only because the cipher gives the same text for the
    // same identity and password. A random salt or nonce would break these checks.
    EXPECT_EQ(file[0]["nas_password"], host.encrypt("pässwörd").value());
    EXPECT_EQ(file[0]["admin_password"], host.encrypt(longPassword).value());
    EXPECT_EQ(file[0]["view_password"], "");
    EXPECT_EQ(readBytes(registryPath()).find("pässwörd"), std::string::npos);

    // A new store has an empty cache, so these values have really been read from the file and
    // deciphered.
    const json entry = SubsysSetting(group_).getSubsysInfoFromWWN("W1").value();
    EXPECT_EQ(entry["nas_password"], "pässwörd");
    EXPECT_EQ(entry["admin_password"], longPassword);
    EXPECT_EQ(setting.descryptPwd(file[0]["nas_password"]), "pässwörd");
}

TEST_F(RegistryTest, PasswordFieldsOfAListAreEncipheredAndDeciphered) {
    SubsysSetting setting(group_);
    // The list mixes the cases on purpose: filled passwords, an empty one, a token that is no
    // password field, and an element that is not an object. The last three must pass through
    // unchanged.
    const json plain = {{{"wwn", "W1"}, {"nas_password", "n"}, {"view_password", "v"}, {"admin_password", ""},
                         {"nas_token", "t"}},
                        "not an entry"};
    const json stored = setting.EncryptPwdInSubsyArray(plain).value();
    const platform::crypto::PasswordCipher host(kIdentity);
    EXPECT_EQ(stored[0]["nas_password"], host.encrypt("n").value());
    EXPECT_EQ(stored[0]["view_password"], host.encrypt("v").value());
    EXPECT_EQ(stored[0]["admin_password"], "");
    EXPECT_EQ(stored[0]["nas_token"], "t");
    EXPECT_EQ(stored[1], "not an entry");
    EXPECT_EQ(setting.DescryptPwdInSubsyArray(stored), plain);
    // A password that does not decipher becomes an empty string; the entry itself stays in the
    // list.
    EXPECT_EQ(setting.DescryptPwdInSubsyArray({{{"nas_password", "garbage"}}}), json({{{"nas_password", ""}}}));

    // With no identity there is no key, so the call returns no list at all rather than one with
    // plain passwords in it.
    setMachineId("");
    EXPECT_FALSE(SubsysSetting(group_).EncryptPwdInSubsyArray(plain));
}

TEST_F(RegistryTest, PasswordsThatDoNotDecipherKeepTheirStoredText) {
    // This is well-formed cipher text made under another identity, as a registry copied from
    // another host would hold. The damaged text below stands for the other way deciphering can
    // fail.
    const std::string foreign = platform::crypto::PasswordCipher("FEDCBA98-7654-3210-FEDC-BA9876543210")
                                    .encrypt("from another host")
                                    .value();
    const std::string damaged = "bm90IGEgY2lwaGVyIHRleHQ=";
    writeRegistry({{{"wwn", "W1"}, {"nas_password", foreign}, {"admin_password", damaged}, {"alias", "a"}}});

    SubsysSetting setting(group_);
    const json entry = setting.getSubsysInfoFromWWN("W1").value();
    EXPECT_EQ(entry["nas_password"], "");
    EXPECT_EQ(entry["admin_password"], "");

    // In memory both passwords are now empty, yet the whole file is rewritten for the new alias.
    // The store has to put the original stored texts back, or a harmless change would wipe
    // passwords that the right host could still read.
    setting.updateSingleSubsysData({{"wwn", "W1"}, {"alias", "b"}});
    json file = registryFile();
    EXPECT_EQ(file[0]["alias"], "b");
    EXPECT_EQ(file[0]["nas_password"], foreign);
    EXPECT_EQ(file[0]["admin_password"], damaged);

    // A newly given password replaces the stored text of its own field only; admin_password still
    // keeps what it had.
    setting.updateSingleSubsysData({{"wwn", "W1"}, {"nas_password", "new"}});
    file = registryFile();
    EXPECT_EQ(setting.descryptPwd(file[0]["nas_password"]), "new");
    EXPECT_EQ(file[0]["admin_password"], damaged);
}

TEST_F(RegistryTest, WithoutAHostIdentityNothingIsEnciphered) {
    SubsysSetting before(group_);
    before.updateSingleSubsysData({{"wwn", "W1"}, {"nas_password", "kept"}});
    // The enciphered text is kept while the identity still exists, to compare with after the
    // identity is gone.
    const std::string stored = registryFile()[0]["nas_password"];

    setMachineId("");
    // A second store is built after the removal, so it has never seen the identity that the first
    // one used.
    SubsysSetting setting(group_);
    EXPECT_EQ(setting.hostUUID(), "");
    EXPECT_FALSE(setting.AESEncryptKey());
    EXPECT_FALSE(setting.encryptPwd("pw"));
    EXPECT_EQ(setting.descryptPwd(stored), "");

    const std::string bytes = readBytes(registryPath());
    // The update is dropped as a whole, since writing it would either store the password in plain
    // text or lose the one already there.
    setting.updateSingleSubsysData({{"wwn", "W1"}, {"nas_password", "new"}});
    EXPECT_EQ(readBytes(registryPath()), bytes) << "a password that cannot be enciphered is not written";
    // An update without a password needs no key and still goes through, and it leaves the
    // enciphered password as it was.
    setting.updateSingleSubsysData({{"wwn", "W1"}, {"alias", "still works"}});
    EXPECT_EQ(registryFile()[0]["alias"], "still works");
    EXPECT_EQ(registryFile()[0]["nas_password"], stored);
}

TEST_F(RegistryTest, OneCipherPassMatchesTheStoredText) {
    SubsysSetting setting(group_);
    const std::string key = setting.AESEncryptKey().value();
    // The first 17 characters of the identity and a 15-character suffix make 32 bytes, the key
    // size of AES-256.
    EXPECT_EQ(key, "01234567-89AB-CDEcorvane-pwd-key");
    const std::string plain = "Secret#2026";
    std::vector<std::uint8_t> cipher, back;
    // Both lengths start at a value that no call here should produce, so the checks prove that the
    // calls set them.
    std::size_t cipherLen = 99, backLen = 99;
    ASSERT_TRUE(setting.AES256EncryptWithKey({reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()},
                                             key, cipher, cipherLen));
    // The 11 bytes of the plain text are padded to one full AES block of 16. The decrypted text
    // below compares equal, so the padding is removed again.
    EXPECT_EQ(cipherLen, 16u);
    ASSERT_TRUE(setting.AES256DecryptWithKey(cipher, key, back, backLen));
    EXPECT_EQ(std::string(back.begin(), back.end()), plain);
    // Fifteen bytes are not a whole number of blocks, so decryption fails and the length goes back
    // to 0 instead of keeping the 11 of the call before.
    EXPECT_FALSE(setting.AES256DecryptWithKey(std::span(cipher).first(15), key, back, backLen));
    EXPECT_EQ(backLen, 0u);
    // A literal pins the stored form for this identity. A round trip alone would still pass if
    // both directions changed together, although files written earlier could then no longer be
    // deciphered.
    EXPECT_EQ(setting.encryptPwd(plain), "MWJhU1RwRllMUFZ0VDk1ODlnRVkzUT09");
}

TEST_F(RegistryTest, DamagedRegistryIsKeptAsideBeforeANewOneIsWritten) {
    // The rows are JSON that is cut off, valid JSON that is not a list, bytes that are no text,
    // and extreme nesting. The third needs its explicit length because it begins with a zero byte,
    // where a plain C string would end.
    const std::string table[] = {"[{\"wwn\": \"W1\", ", "{\"wwn\": \"W1\"}", std::string("\x00\xff[", 3),
                                 // one entry nested past what any reader accepts
                                 "[{\"wwn\": \"W1\", \"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}]"};
    for (const std::string& bytes : table) {
        SCOPED_TRACE(bytes);
        // The folder is emptied for each row so that the numbering of kept files starts again at
        // 1.
        for (const auto& f : fs::directory_iterator(root_ / "group/utility/config")) fs::remove_all(f.path());
        writeBytes(registryPath(), bytes);
        SubsysSetting setting(group_);
        EXPECT_EQ(setting.getAllSubsysData(), json::array());
        EXPECT_EQ(readBytes(registryPath()), bytes) << "reading leaves the file alone";

        // The write moves the damaged file aside with its bytes intact and starts a new list,
        // which holds only the entry being written.
        setting.updateSingleSubsysData({{"wwn", "W2"}});
        ASSERT_TRUE(fs::exists(registryPath() + ".damaged-1"));
        EXPECT_EQ(readBytes(registryPath() + ".damaged-1"), bytes);
        EXPECT_EQ(registryFile(), json::array({setting.setDefaultSubsysData("W2")}));

        // The file is damaged a second time under the same store. The new copy must take the next
        // number, because replacing .damaged-1 would destroy the first one.
        writeBytes(registryPath(), bytes);
        setting.updateSingleSubsysData({{"wwn", "W3"}});
        EXPECT_EQ(readBytes(registryPath() + ".damaged-2"), bytes) << "an earlier kept file is not replaced";
        EXPECT_EQ(readBytes(registryPath() + ".damaged-1"), bytes);
    }
}

// A full file system (a small tmpfs in a mount namespace of this test's
// own): an update that cannot be written leaves the cache as the file is.
TEST_F(RegistryTest, AfterAFailedWriteTheCacheHoldsWhatTheFileHolds) {
    // A private mount namespace needs privileges that a test run may lack, so the test skips
    // instead of failing.
    if (::unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "cannot make a mount namespace (needs root)";
    // Mount changes can spread between namespaces when the tree is shared. Making it private first
    // keeps the tmpfs below out of the rest of the system.
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    const fs::path small = root_ / "small";
    fs::create_directories(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a tmpfs";
    // The group folder does not exist yet on the tmpfs, so the store has to create it for its
    // first write. That write must succeed, as it sets the contents that the later checks compare
    // with.
    SubsysSetting setting((small / "group").string() + "/");
    setting.updateSingleSubsysData({{"wwn", "W1"}, {"alias", "stored"}});
    const json stored = setting.getAllSubsysData();
    ASSERT_EQ(stored.size(), 1u);
    {
        const int fd = ::open((small / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        // The loop ends at the first write that adds nothing, when the file system has no room
        // left. The filler file then stays in place and holds the space during the updates.
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
    // One update changes an entry that exists and the other adds one, so both ways of altering the
    // cached list are tried against the full disk.
    const std::pair<const char*, std::function<void()>> updates[] = {
        {"a changed entry", [&] { setting.updateSingleSubsysData({{"wwn", "W1"}, {"alias", "never stored"}}); }},
        {"a new entry", [&] { setting.setSubsysData(setting.setDefaultSubsysData("W2")); }},
    };
    for (const auto& [name, update] : updates) {
        update();
        // The cache is checked before getAllSubsysData, because that call reads the file again and
        // could hide a cache that had kept the failed change.
        EXPECT_EQ(setting.getAllSubsysDataFromCache(), stored) << name;
        EXPECT_EQ(setting.getAllSubsysData(), stored) << name;
    }
    ::umount2(small.c_str(), MNT_DETACH);
}

TEST_F(RegistryTest, AnEmptyRegistryFileHoldsNoEntries) {
    // Zero bytes are not valid JSON, but they count as an empty list and not as damage, so no copy
    // is kept aside.
    writeBytes(registryPath(), "");
    SubsysSetting setting(group_);
    setting.updateSingleSubsysData({{"wwn", "W1"}});
    EXPECT_FALSE(fs::exists(registryPath() + ".damaged-1"));
    EXPECT_EQ(registryFile()[0]["wwn"], "W1");
}

TEST_F(RegistryTest, UnreadableRegistryIsKeptAside) {
    // Reading a folder as a file fails whatever the user's rights are, so this also works when the
    // tests run as root.
    fs::create_directories(registryPath());  // a folder where the file should be
    SubsysSetting setting(group_);
    setting.updateSingleSubsysData({{"wwn", "W1"}});
    EXPECT_TRUE(fs::is_directory(registryPath() + ".damaged-1"));
    EXPECT_EQ(registryFile()[0]["wwn"], "W1");
}

TEST_F(RegistryTest, ARegistryLinkIsNeverFollowedButKeptAside) {
    const std::string elsewhere = (root_ / "elsewhere.json").string();
    struct Case {
        const char* what;
        bool targetExists;
    } cases[] = {{"a link to another file", true}, {"a link that leads nowhere", false}};
    // The dangling link matters as well: opening it for writing would create the target, and a
    // plain existence check would report that there is no registry.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& f : fs::directory_iterator(root_ / "group/utility/config")) fs::remove_all(f.path());
        fs::remove(elsewhere);
        if (c.targetExists) writeBytes(elsewhere, R"([{"wwn":"FOREIGN","nas_token":"theirs"}])");
        fs::create_symlink(elsewhere, registryPath());
        SubsysSetting setting(group_);
        EXPECT_EQ(setting.getAllSubsysData(), json::array());  // nothing read through it

        setting.updateSingleSubsysData({{"wwn", "W2"}});
        // The link itself is moved aside and a regular file takes its place, so the update reaches
        // neither the target's contents nor its folder.
        EXPECT_FALSE(fs::is_symlink(registryPath()));
        EXPECT_EQ(registryFile(), json::array({setting.setDefaultSubsysData("W2")}));  // no entry of the target copied
        EXPECT_TRUE(fs::is_symlink(registryPath() + ".damaged-1"));
        // For the dangling link this expects that the target still does not exist, which shows
        // that nothing was created through it.
        EXPECT_EQ(fs::exists(elsewhere), c.targetExists);
        if (c.targetExists) {
            EXPECT_EQ(readBytes(elsewhere), R"([{"wwn":"FOREIGN","nas_token":"theirs"}])");
        }
    }
}

TEST_F(RegistryTest, CopiesACrashedWriterLeftAreRemovedAtTheNextWrite) {
    SubsysSetting setting(group_);
    setting.updateSingleSubsysData({{"wwn", "W1"}});
    const std::string folder = root_.string() + "/group/utility/config/";
    // A leftover copy is known by a dot, the registry's file name, another dot and six characters.
    // Ab12Cd has six and is removed; toolong1 has eight and stays, as does a copy that carries
    // another file's name.
    writeBytes(folder + ".VeltrixSList.json.Ab12Cd", "[{\"nas_token\":\"left\"}]");
    writeBytes(folder + ".VeltrixSList.json.toolong1", "not of the pattern");
    writeBytes(folder + ".other.json.Ab12Cd", "another file's");
    setting.updateSingleSubsysData({{"wwn", "W2"}});
    EXPECT_FALSE(fs::exists(folder + ".VeltrixSList.json.Ab12Cd"));
    EXPECT_TRUE(fs::exists(folder + ".VeltrixSList.json.toolong1"));
    EXPECT_TRUE(fs::exists(folder + ".other.json.Ab12Cd"));
    EXPECT_EQ(registryFile().size(), 2u);
}

TEST_F(RegistryTest, OnlineUpdateFiles) {
    SubsysSetting setting(group_);
    EXPECT_EQ(setting.getSWOnlineUpdateData(), json::object());
    EXPECT_EQ(setting.getFWOnlineUpdateData(), json::object());
    EXPECT_EQ(setting.setDefaultOnlineUpdateData(),
              (json{{"SWVersionData", json::object()}, {"SWDonwloadRecord", json::object()}}));

    // The update merges into the defaults: SWVersionData is filled in although it was not given,
    // and the key "other" is dropped because the defaults do not have it.
    setting.updateOnlineUpdateSWData({{"SWDonwloadRecord", {{"file", "pkg"}}}, {"other", 1}});
    EXPECT_EQ(setting.getSWOnlineUpdateData(),
              (json{{"SWVersionData", json::object()}, {"SWDonwloadRecord", {{"file", "pkg"}}}}));

    // In contrast to the update above, this call replaces the contents with exactly what it is
    // given, without defaults and without a filter.
    setting.setOnlineUpdateData({{"anything", "as given"}});
    EXPECT_EQ(setting.getSWOnlineUpdateData(), (json{{"anything", "as given"}}));

    const json fw = {{"FWVersionData", {{"VX-8", "2.1"}}}};
    setting.updateOnlineUpdateFWData(fw);
    EXPECT_EQ(setting.getFWOnlineUpdateData(), fw);
}

TEST_F(RegistryTest, ProjectSettingData) {
    struct Row {
        const char* name;
        const char* lower;  // setting.json (nullptr: none)
        const char* upper;  // Setting.json (nullptr: none)
        json expected;
    };
    const Row table[] = {
        {"no file", nullptr, nullptr, json::object()},
        {"setting.json", R"({"AppPath": "/a"})", R"({"AppPath": "/b"})", {{"AppPath", "/a"}}},
        {"Setting.json when setting.json is missing", nullptr, R"({"AppPath": "/b"})", {{"AppPath", "/b"}}},
        {"not an object", "[1, 2]", nullptr, json::object()},
        {"damaged", "{\"AppPath\": ", nullptr, json::object()},
    };
    for (const Row& row : table) {
        // Both spellings are removed before each row, or the file of an earlier row could answer
        // for a row that expects none.
        fs::remove(configPath("setting.json"));
        fs::remove(configPath("Setting.json"));
        if (row.lower) writeBytes(configPath("setting.json"), row.lower);
        if (row.upper) writeBytes(configPath("Setting.json"), row.upper);
        if (row.lower && row.upper && !fs::exists(configPath("Setting.json")))
            continue;  // a folder that ignores case holds one of the two
        EXPECT_EQ(SubsysSetting(group_).getProjectSettingData(), row.expected) << row.name;
    }
}

}  // namespace
}  // namespace registry_test

namespace registry_test {
namespace {

TEST_F(RegistryTest, WrittenFilesAreOwnerOnly) {
    for (bool existedReadableByAll : {false, true}) {
        SCOPED_TRACE(existedReadableByAll ? "replacing a 0644 file" : "a new file");
        for (const char* name : {"VeltrixSList.json", "onlineUpdateSWData.json", "onlineUpdateFWData.json"}) {
            fs::remove(configPath(name));
            if (existedReadableByAll) {
                writeBytes(configPath(name), "[]");
                // The mode is set explicitly because the umask decides what a newly created file
                // gets. It has to be wider than 0600 for the check to show that a rewrite does not
                // inherit it.
                fs::permissions(configPath(name), fs::perms(0644));
            }
        }
        SubsysSetting setting(group_);
        // Each of the three files has an update of its own, so all three have to be written before
        // the modes are compared.
        setting.updateSingleSubsysData({{"wwn", "W1"}, {"nas_token", "t"}});
        setting.updateOnlineUpdateSWData(json::object());
        setting.updateOnlineUpdateFWData(json::object());
        for (const char* name : {"VeltrixSList.json", "onlineUpdateSWData.json", "onlineUpdateFWData.json"})
            EXPECT_EQ(modeOf(configPath(name)), 0600u) << name;
    }
}

}  // namespace
}  // namespace registry_test

#include "fernlink/ilog.h"

namespace registry_test {
namespace {

TEST_F(RegistryTest, LogLinesNameAppliancesByWwnAndHoldNoSecrets) {
    const std::string logPath = (root_ / "fernlink.log").string();
    setLogPath(logPath.c_str());
    {
        SubsysSetting setting(group_);
        // The secrets are distinctive strings, so finding one in the log can only mean that a
        // value was printed.
        setting.updateSingleSubsysData(
            {{"wwn", "W1"}, {"nas_password", "s3cret-pw"}, {"nas_token", "tok-123"}, {"admin_password", "adm1n"}});
        setting.getSystemUUID();
        setting.cleanSubsysCache();
        setting.getAllSubsysData();
        EXPECT_EQ(setting.removeSubsysData({{"wwn", "W1"}}), 0);
        // A damaged registry and a missing identity bring out the two failure messages, for the
        // file kept aside and for the password that is not stored. Such paths could easily print
        // the data they failed on.
        writeBytes(registryPath(), "[damaged");
        setMachineId("");
        SubsysSetting noIdentity(group_);
        noIdentity.updateSingleSubsysData({{"wwn", "W2"}, {"nas_password", "s3cret-pw"}});
        noIdentity.updateSingleSubsysData({{"wwn", "W3"}, {"nas_token", "tok-123"}});
    }
    setLogPath(nullptr);
    const std::string log = readBytes(logPath);
    for (const char* wanted : {"removed wwn W1", "passwords of wwn W2", "platfromUUID = (withheld)",
                               "kept as " /* the damaged file */, "_subsysList = "})
        EXPECT_NE(log.find(wanted), std::string::npos) << wanted << "\n" << log;
    // The last string is the part of the identity that goes into the cipher key, so a log line
    // holding only the key would be caught as well.
    for (const char* secret : {"s3cret-pw", "tok-123", "adm1n", kIdentity, "01234567-89AB-CDE"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << "\n" << log;
}

}  // namespace
}  // namespace registry_test
