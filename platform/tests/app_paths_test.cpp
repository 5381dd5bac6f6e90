#include "platform/files/app_paths.h"
#include "platform/fixed_paths.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

class AppPaths : public ::testing::Test {
protected:
    void TearDown() override {
        ::unsetenv("CORVANE_GROUP_CONTAINERS");
        ::unsetenv("CORVANE_BUNDLE_ROOT");
    }
    testing_support::TempDir temp_{"app-paths"};
    fs::path root_{temp_.path()};
};

TEST_F(AppPaths, GroupContainerIsMadeBelowTheContainersRoot) {
    ::setenv("CORVANE_GROUP_CONTAINERS", (root_ / "containers/").c_str(), 1);
    std::string container = platform::groupContainerPath("K4PD7XWQ2N.Quillon");
    EXPECT_EQ(container, (root_ / "containers" / "K4PD7XWQ2N.Quillon").string());
    EXPECT_TRUE(fs::is_directory(container));
    EXPECT_EQ(platform::groupFolderPath("K4PD7XWQ2N.Quillon"), container + "/Library/Application Support/");
}

TEST_F(AppPaths, GroupContainerDefaultsToTheHomeFolder) {
    ::setenv("HOME", root_.c_str(), 1);
    EXPECT_EQ(platform::groupContainerPath("group.x"), (root_ / "Library/Group Containers/group.x").string());
}

TEST_F(AppPaths, IdentifiersThatAreNotOneNameGetNoContainer) {
    ::setenv("CORVANE_GROUP_CONTAINERS", root_.c_str(), 1);
    for (const char* id : {"", ".", "..", "../escape", "a/b", "/abs"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(platform::groupContainerPath(id), "");
        EXPECT_EQ(platform::groupFolderPath(id), "");
    }
    EXPECT_FALSE(fs::exists(root_.parent_path() / "escape"));
}

TEST_F(AppPaths, BundleComesFromTheVariableOrTheProgramsOwnPlace) {
    // This test program does not lie in a bundle.
    EXPECT_EQ(platform::bundleRoot(), "");
    EXPECT_EQ(platform::bundleContentsPath("Info.plist"), "");
    ::setenv("CORVANE_BUNDLE_ROOT", (root_ / "Quillon.app/").c_str(), 1);
    EXPECT_EQ(platform::bundleRoot(), (root_ / "Quillon.app").string());
    EXPECT_EQ(platform::bundleContentsPath("Resources/Config/setting.json"),
              (root_ / "Quillon.app/Contents/Resources/Config/setting.json").string());
}

TEST_F(AppPaths, ApplicationsFolderComesFromTheFixedPathTable) {
    EXPECT_EQ(platform::applicationsPath("/Applications/Q.app/Contents"), "/Applications/Q.app/Contents");
    platform::setFixedPath("applications", root_.string() + "/");
    EXPECT_EQ(platform::applicationsPath("/Applications/Q.app/Contents"), root_.string() + "/Q.app/Contents");
    EXPECT_EQ(platform::applicationsPath("/Applications"), root_.string());
    EXPECT_EQ(platform::applicationsPath("/ApplicationsX/y"), "/ApplicationsX/y");
    EXPECT_EQ(platform::applicationsPath("/tmp/x"), "/tmp/x");
    platform::setFixedPath("applications", "");
}

}  // namespace
