/*
 * Several writers change one registry file at once or in turn, and the final contents show whether
 * an update was lost. Processes and threads each raise their own key of the shared entry W1, so a
 * writer that put back an old copy of the entry would undo another key. The last test works in
 * sequence: a store writes, something else changes the file, and the same store writes again.
 */
#include "registry_fixture.h"

#include <sys/wait.h>

#include <functional>
#include <thread>

namespace registry_test {
namespace {

constexpr int kRounds = 60;

// Each writer sets its own key of one entry to 1..kRounds through its own store.
void writeRounds(const std::string& group, const std::string& key) {
    SubsysSetting setting(group);
    for (int i = 1; i <= kRounds; ++i) setting.updateSingleSubsysData({{"wwn", "W1"}, {key, std::to_string(i)}});
}

// A key that is missing reads as an empty string, so a lost key fails the comparison and is named
// in the message instead of throwing.
void expectEveryKeyKept(const json& entry, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) EXPECT_EQ(entry.value(key, ""), std::to_string(kRounds)) << key;
}

const std::vector<std::string> kKeys = {"alias", "nas_uid", "nas_domain", "model"};

TEST_F(RegistryTest, ProcessesChangingDifferentKeysOfOneEntryAllKeepTheirChange) {
    // The entry exists before the first fork, so the children merge into it and do not race to
    // create it. No writer touches nas_password, which shows that keys outside the race survive
    // too.
    SubsysSetting(group_).updateSingleSubsysData({{"wwn", "W1"}, {"nas_password", "pw"}});
    std::vector<pid_t> children;
    for (const std::string& key : kKeys) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The store is built inside the child, so no store object is shared across the fork.
            // The child must then leave by _exit, or it would go on to run the rest of the
            // parent's tests.
            writeRounds(group_, key);
            ::_exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const json list = SubsysSetting(group_).getAllSubsysData();
    ASSERT_EQ(list.size(), 1u);
    expectEveryKeyKept(list[0], kKeys);
    EXPECT_EQ(list[0]["nas_password"], "pw");
}

TEST_F(RegistryTest, ThreadsChangingDifferentKeysOfOneEntryAllKeepTheirChange) {
    SubsysSetting shared(group_);
    std::vector<std::thread> threads;
    // Two threads on one store, two on stores of their own.
    threads.emplace_back([&] {
        for (int i = 1; i <= kRounds; ++i) shared.updateSingleSubsysData({{"wwn", "W1"}, {"alias", std::to_string(i)}});
    });
    threads.emplace_back([&] {
        for (int i = 1; i <= kRounds; ++i)
            shared.updateSingleSubsysData({{"wwn", "W1"}, {"nas_uid", std::to_string(i)}});
    });
    threads.emplace_back([&] { writeRounds(group_, "nas_domain"); });
    threads.emplace_back([&] { writeRounds(group_, "model"); });
    for (auto& t : threads) t.join();
    expectEveryKeyKept(SubsysSetting(group_).getAllSubsysData().at(0), kKeys);
    // Only the two keys written through this store are checked in its cache. The other two come
    // from other stores, whose last updates may land after this store's last look at the file.
    expectEveryKeyKept(shared.getAllSubsysDataFromCache().at(0), {"alias", "nas_uid"});
}

// A store that has just written the registry knows it and does not read it
// at its next update; every way another writer changes it in between is
// still seen, and no change is lost.
TEST_F(RegistryTest, AnOutsideChangeBetweenTwoUpdatesOfOneStoreIsKept) {
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"another process's update",
         [this] {
             const pid_t pid = ::fork();
             ASSERT_GE(pid, 0);
             if (pid == 0) {
                 SubsysSetting(group_).updateSingleSubsysData({{"wwn", "W2"}, {"alias", "outside"}});
                 ::_exit(0);
             }
             int status = 0;
             ASSERT_EQ(::waitpid(pid, &status, 0), pid);
             ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
         }},
        {"a program writing the file in place",
         [this] {
             json list = registryFile();
             list.push_back({{"wwn", "W2"}, {"alias", "outside"}});
             writeRegistry(list);
         }},
        {"a program renaming a new file over it",
         [this] {
             json list = registryFile();
             list.push_back({{"wwn", "W2"}, {"alias", "outside"}});
             writeBytes(registryPath() + ".new", list.dump(2));
             fs::rename(registryPath() + ".new", registryPath());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a file each case starts with W1 alone, which makes the expected count of two
        // exact.
        fs::remove(registryPath());
        SubsysSetting setting(group_);
        setting.updateSingleSubsysData({{"wwn", "W1"}, {"alias", "first"}});
        c.change();
        // Only nas_uid is given here, so the alias "first" and the whole entry W2 have to come
        // from what the file holds now.
        setting.updateSingleSubsysData({{"wwn", "W1"}, {"nas_uid", "second"}});
        const json list = registryFile();
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].value("alias", ""), "first");
        EXPECT_EQ(list[0].value("nas_uid", ""), "second");
        EXPECT_EQ(list[1].value("alias", ""), "outside");
        EXPECT_EQ(setting.getAllSubsysDataFromCache(), SubsysSetting(group_).getAllSubsysData());
    }
}

}  // namespace
}  // namespace registry_test
