#include "fernlink/ilog.h"

#include "appliance/logging/library_log.h"

#include "platform/logwriter/program_forms.h"

namespace lw = platform::logwriter;

unsigned char iLog_enable_debug = 1;
unsigned char iLog_enable_info = 1;
unsigned char iLog_enable_warning = 1;
unsigned char iLog_enable_error = 1;
unsigned char iLog_enable_critical = 1;

namespace fernlink {
namespace {

lw::LevelFlags levelFlags() {
    return {&iLog_enable_debug, &iLog_enable_info, &iLog_enable_warning, &iLog_enable_error, &iLog_enable_critical};
}

}  // namespace

lw::LogWriter& logWriter() {
    // Never destroyed: objects torn down at exit may still log.
    static auto* writer = new lw::LogWriter(lw::kFernlinkForm, levelFlags());
    return *writer;
}

bool checkLevel(int level) { return lw::checkLevel(level, levelFlags()); }

}  // namespace fernlink

using fernlink::logWriter;

void iLog_tellArgs(int level, const char* file, int line, const char* function, std::string_view format,
                   const lw::LogArg* args, size_t count) {
    logWriter().tell(level, file, line, function, format, args, count);
}

void setLogPath(const char* path) { logWriter().setLogPath(path ? path : ""); }
void defaultSetting() { logWriter().defaultSetting(); }
void setGroupPath(const char* path) { logWriter().setGroupPath(path ? path : ""); }
void setCompressFiles(int count) { logWriter().setCompressFiles(count); }
void setLogFileSize(std::uint64_t bytes) { logWriter().setLogFileSize(bytes); }
void setPassword(const char* password) { logWriter().setPassword(password ? password : ""); }

std::string zipUtilityFolder(const std::string& archive, const std::string& base) {
    return logWriter().zipUtilityFolder(archive, base);
}

std::string removePassword(const std::string& text) { return lw::removePassword(text); }

void checkCompressFile() { logWriter().checkCompressFile(); }
bool execeedMaxFileSize() { return logWriter().execeedMaxFileSize(); }
std::string getCompressFilePath() { return logWriter().getCompressFilePath(); }
bool compressFile() { return logWriter().compressFile(); }
bool zipFile(const std::string& archivePath) { return logWriter().zipFile(archivePath); }

bool _check_level(int level) { return fernlink::checkLevel(level); }
std::string _base_level_name(int level) { return lw::levelName(level); }
std::string _base_file_name(const char* path) { return std::string(lw::baseFileName(path ? path : "")); }
std::string _base_function_name(const char* function) { return lw::baseFunctionName(function ? function : ""); }

void renameFile(const std::string& path) { logWriter().renameFile(path); }
std::string fileRename(const std::string& path, long number) { return logWriter().fileRename(path, number); }
