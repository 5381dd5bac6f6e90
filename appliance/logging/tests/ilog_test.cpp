#include "fernlink/ilog.h"
#include "appliance/logging/library_log.h"
#include "platform/fixed_paths.h"
#include "platform/logwriter/program_forms.h"
#include "platform/process/child_process.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;

platform::ChildResult unzip(const fs::path& archive, const std::string& password) {
    platform::ChildSpec spec;
    spec.program = platform::fixedPath("unzip");
    spec.arguments = {"-P", password, "-p", archive.string()};
    return platform::runChild(spec);
}

class FernlinkLog : public ::testing::Test {
protected:
    testing_support::TempDir temp_{"fernlink-log"};
    fs::path dir_{temp_.path()};
    fs::path log_{dir_ / "Fernlink.log"};
};

TEST_F(FernlinkLog, WritesNothingUntilAPathIsSet) {
    iLog_tell(1, __FILE__, __LINE__, ILOG_FUNCTION, "early");
    EXPECT_TRUE(fs::is_empty(dir_));
    setLogPath(log_.c_str());
    iLog_tell(1, "/x/access.mm", 12, "-[Fernlink_Curl loginNAS:]", "login %@ as %s",
              nlohmann::json{{"nas_password", "pw"}}, "admin");
    std::string text = readFile(log_);
    EXPECT_NE(text.find("] [access.mm][12][loginNAS][info] login {"), std::string::npos) << text;
    EXPECT_EQ(text.find("pw"), std::string::npos) << text;
}

TEST_F(FernlinkLog, ExportedFlagsSilenceTheirLevel) {
    setLogPath(log_.c_str());
    iLog_enable_error = 0;
    iLog_tell(3, __FILE__, __LINE__, ILOG_FUNCTION, "hidden");
    EXPECT_FALSE(_check_level(3));
    iLog_enable_error = 1;
    iLog_tell(3, __FILE__, __LINE__, ILOG_FUNCTION, "shown");
    std::string text = readFile(log_);
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    EXPECT_NE(text.find("[TestBody][error] shown"), std::string::npos) << text;
}

TEST_F(FernlinkLog, SetLogPathResetsTheRotationSettings) {
    setLogPath(log_.c_str());
    setLogFileSize(1);
    setPassword("own-password");
    setLogPath(log_.c_str());  // back to the 10 MiB limit and the default password
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "stays");
    EXPECT_FALSE(fs::exists(dir_ / "01.zip"));

    setPassword("own-password");
    setLogFileSize(1);
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "rotates");
    ASSERT_TRUE(fs::exists(dir_ / "01.zip"));
    platform::ChildResult r = unzip(dir_ / "01.zip", "own-password");
    ASSERT_TRUE(r.succeeded()) << r.describe();
    EXPECT_NE(r.standardOutput.find("stays"), std::string::npos);
    EXPECT_NE(r.standardOutput.find("rotates"), std::string::npos);
    EXPECT_FALSE(execeedMaxFileSize());

    defaultSetting();
    setLogFileSize(1);
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "again");
    EXPECT_TRUE(fs::exists(dir_ / "02.zip"));
    EXPECT_TRUE(unzip(dir_ / "01.zip", platform::logwriter::defaultArchivePassword()).succeeded());
}

TEST_F(FernlinkLog, ServiceReportLeavesFinderFilesOut) {
    setLogPath(log_.c_str());
    fs::create_directories(dir_ / "utility/logs");
    std::ofstream(dir_ / "utility/logs/a.log") << "a";
    std::ofstream(dir_ / "utility/.DS_Store") << "x";
    std::string out = zipUtilityFolder((dir_ / "report.zip").string(), dir_.string() + "/");
    EXPECT_EQ(out, "  adding: a.log\n");
    EXPECT_TRUE(unzip(dir_ / "report.zip", platform::logwriter::defaultArchivePassword()).succeeded());
}

TEST_F(FernlinkLog, ProgramCopiesNeverTakeOverFernlinksWriter) {
    setLogPath(log_.c_str());
    quillon::setLogPath((dir_ / "Quillon.log").c_str());
    utilitydaemon::setLogPath(log_.c_str());  // the daemon shares Fernlink's file
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "from fernlink");
    quillon::iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "from quillon");
    utilitydaemon::iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "from daemon");
    EXPECT_EQ(fernlink::logWriter().logPath(), log_.string());
    std::string shared = readFile(log_);
    EXPECT_NE(shared.find("from fernlink"), std::string::npos);
    EXPECT_NE(shared.find("from daemon"), std::string::npos);
    EXPECT_EQ(shared.find("from quillon"), std::string::npos);
    EXPECT_NE(readFile(dir_ / "Quillon.log").find("from quillon"), std::string::npos);
}

TEST(FernlinkLogExports, TheSharedLibraryExportsTheLogInterfaceOnly) {
    void* lib = ::dlopen(CORVANE_BINARY_DIR "/libfernlink.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    for (const char* name : {"iLog_enable_debug", "iLog_enable_info", "iLog_enable_warning", "iLog_enable_error",
                             "iLog_enable_critical", "_Z10setLogPathPKc", "_Z11setPasswordPKc"})
        EXPECT_NE(::dlsym(lib, name), nullptr) << name;
    EXPECT_EQ(::dlsym(lib, "_ZN8fernlink9logWriterEv"), nullptr);  // internals stay hidden
    ::dlclose(lib);
}

}  // namespace
