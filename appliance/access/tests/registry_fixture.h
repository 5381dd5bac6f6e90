// A group folder in a temporary directory and a fixed host identity, for
// tests of the appliance registry.
#pragma once

#include "fernlink/subsys_setting.h"
#include "platform/fixed_paths.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace registry_test {

namespace fs = std::filesystem;
using nlohmann::json;

inline constexpr const char* kMachineId = "0123456789abcdef0123456789abcdef";
// This is kMachineId in capitals, grouped 8-4-4-4-12. The store derives it from the machine-id
// file, so the two constants have to change together.
inline constexpr const char* kIdentity = "01234567-89AB-CDEF-0123-456789ABCDEF";

// Each test gets its own folder and machine-id file. Stores are built by the tests themselves,
// after SetUp has put both in place.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = temp_.path();
        fs::create_directories(root_ / "group/utility/config");
        // The trailing slash is required, since configPath and the store append to this string
        // directly.
        group_ = (root_ / "group").string() + "/";
        setMachineId(kMachineId);
        platform::setFixedPath("machine_id", (root_ / "machine-id").string());
    }
    void TearDown() override {
        // The path is set outside the fixture object and would otherwise go on pointing into this
        // test's folder.
        platform::setFixedPath("machine_id", "");
    }

    // An empty id removes the file, which is how a test gets a host without an identity.
    void setMachineId(const std::string& id) {
        if (id.empty())
            fs::remove(root_ / "machine-id");
        else
            std::ofstream(root_ / "machine-id") << id << "\n";
    }
    std::string configPath(const std::string& name) const { return group_ + "utility/config/" + name; }
    std::string registryPath() const { return configPath("VeltrixSList.json"); }

    // A missing file reads as an empty string, so callers can compare contents before and after
    // even when there is no file.
    static std::string readBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void writeBytes(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    json registryFile() const { return json::parse(readBytes(registryPath())); }
    void writeRegistry(const json& list) const { writeBytes(registryPath(), list.dump(2)); }
    static unsigned modeOf(const std::string& path) {
        // The zeroed struct makes a file that cannot be examined report mode 0, which fails a
        // check for 0600.
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_mode & 0777;
    }

    testing_support::TempDir temp_{"registry"};
    fs::path root_;
    std::string group_;
};

}  // namespace registry_test
