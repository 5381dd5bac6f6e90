// Fernlink_Curl's service report: the host's system log, device registry,
// system profile and the maker's utility output per adapter, gathered in the
// group folder's "utility/system_report" and zipped with the log archives'
// password; and the three openers beside it.
#include "fernlink/fernlink_curl.h"
#include "appliance/access/fernlink_curl_impl.h"

#include "appliance/access/nas_reply.h"
#include "appliance/access/utf8_text.h"
#include "fernlink/ilog.h"
#include "platform/files/app_paths.h"
#include "platform/files/json_file.h"
#include "platform/fixed_paths.h"
#include "platform/process/child_process.h"
#include "platform/workspace/open_folder.h"
#include "platform/workspace/open_url.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using nlohmann::json;
using namespace fernlink;

namespace {

constexpr const char* kReportFunction = "-[Fernlink_Curl saveSystemReport]";

// A tool that takes longer than this is ended and its file left out; the
// system profile alone can take minutes on a large host.
constexpr std::chrono::minutes kToolTimeLimit{10};

enum class Decoding { Bytes, Ascii, Utf8 };

bool decodes(const std::string& bytes, Decoding decoding) {
    switch (decoding) {
        case Decoding::Bytes: return true;
        case Decoding::Ascii:
            return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        case Decoding::Utf8: return isValidUtf8(bytes);
    }
    return false;
}

// Runs PROGRAM with ARGUMENTS (its standard input an empty pipe, no shell)
// within the time limit on CLOCK: what it printed; nothing from a tool that
// was ended, whose output may stop anywhere.
std::string runTool(platform::Clock& clock, const std::string& program, std::vector<std::string> arguments) {
    platform::ChildSpec spec;
    spec.program = program;
    spec.arguments = std::move(arguments);
    spec.timeLimit = kToolTimeLimit;
    platform::ChildResult result = platform::runChild(spec, clock);
    if (!result.started || result.timedOut || result.outputOverflowed) {
        iLog_tell(3, __FILE__, __LINE__, kReportFunction, "%@: %@", json(program), json(result.describe()));
        return {};
    }
    return result.standardOutput;
}

// Writes OUTPUT to FILE (owner-only, written aside and moved into place)
// when it holds anything and decodes; otherwise FILE is left out.
void writeOutput(const std::string& file, const std::string& output, Decoding decoding) {
    if (output.empty() || !decodes(output, decoding)) return;
    std::string error;
    if (!platform::writeTextFile(file, output, &error, 0600))
        iLog_tell(3, __FILE__, __LINE__, kReportFunction, "cannot write %@: %@", json(file), json(error));
}

bool containsNoCase(const std::string& text, std::string_view part) {
    auto it = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    });
    return it != text.end();
}

// Removes what PATH names unless it is a folder; true when nothing is left there.
bool removeUnlessFolder(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!fs::exists(status)) return true;
    if (fs::is_directory(status)) return false;
    return fs::remove(path, ec);
}

}  // namespace

std::string Fernlink_Curl::getSystemReportPath() {
    // Without a group folder there is no report folder, never a relative one.
    if (GroupPath().empty()) return "";
    const std::string path = GroupPath() + "utility/system_report";
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (fs::is_directory(status)) {
        // The files of an earlier report go; nothing else that someone put
        // there (a folder) is removed.
        for (const auto& item : fs::directory_iterator(path, ec)) {
            std::error_code itemError;
            if (!fs::is_directory(item.symlink_status(itemError))) fs::remove(item.path(), itemError);
        }
        return path;
    }
    removeUnlessFolder(path);  // a file or a link in its place
    // Made without missing parents: no "utility" folder, no report.
    if (!fs::create_directory(path, ec) || ec) return "";
    fs::permissions(path, fs::perms::owner_all, ec);
    return path;
}

void Fernlink_Curl::copySystemLog(const std::string& reportPath) {
    // The host's journal stands in for the system log file.
    writeOutput(reportPath + "/system.log",
                runTool(*d_->clock, platform::fixedPath("journalctl"), {"--no-pager", "--quiet", "--lines=100000"}),
                Decoding::Bytes);
}

void Fernlink_Curl::getIoregData(const std::string& reportPath) {
    writeOutput(reportPath + "/ioreg.txt", runTool(*d_->clock, platform::fixedPath("ioreg"), {"-l"}),
                Decoding::Ascii);
}

void Fernlink_Curl::getSystemProfiler(const std::string& reportPath) {
    writeOutput(reportPath + "/profiler.spx",
                runTool(*d_->clock, platform::fixedPath("system_profiler"), {"-xml"}), Decoding::Utf8);
}

long long Fernlink_Curl::getVeltrixCount(const std::string& output) {
    static constexpr std::string_view kBefore = "Totally ";
    static constexpr std::string_view kAfter = " HBA(s)";
    const auto before = output.find(kBefore);
    const auto after = output.find(kAfter);
    if (before == std::string::npos || after == std::string::npos || after < before + kBefore.size()) return 0;
    const std::string between = output.substr(before + kBefore.size(), after - before - kBefore.size());
    errno = 0;
    const long long count = std::strtoll(between.c_str(), nullptr, 10);
    return errno == ERANGE ? 0 : count;
}

std::string Fernlink_Curl::getCliPath() {
    const std::string& group = GroupPath();
    if (containsNoCase(group, "TESSALY"))
        return platform::applicationsPath("/Applications/TESSALY Utility Pro.app/Contents/Resources/tessalyutil");
    if (containsNoCase(group, "OSTREL"))
        return platform::applicationsPath("/Applications/OSTREL Utility Pro.app/Contents/Resources/ostrelutilpro");
    return platform::applicationsPath("/Applications/CORVANE Utility Pro.app/Contents/Resources/corvaneutil");
}

void Fernlink_Curl::getVeltrixSMARTData(const std::string& reportPath) {
    const std::string utility = getCliPath();
    const long long count =
        getVeltrixCount(runTool(*d_->clock, utility, {"-T", "hba", "-P", "1", "-S", "-C", "spath"}));
    for (long long n = 1; n <= count; ++n) {
        const std::string number = std::to_string(n);
        writeOutput(reportPath + "/smart-hba-" + number + ".txt",
                    runTool(*d_->clock, utility, {"-T", "hba", "-P", number, "-S", "-C", "", "smart", "-v"}),
                    Decoding::Ascii);
    }
}

void Fernlink_Curl::saveSystemReport() {
    const std::string reportPath = getSystemReportPath();
    if (reportPath.empty()) return;
    copySystemLog(reportPath);
    getIoregData(reportPath);
    getVeltrixSMARTData(reportPath);
    getSystemProfiler(reportPath);
}

json Fernlink_Curl::archiveServiceReport(const std::string& archivePath) {
    saveSystemReport();
    if (archivePath.empty() || GroupPath().empty()) return {{"retStr", ""}};
    // A file left at the archive's place goes; a folder the caller names is
    // never removed (the zip then fails and says why).
    removeUnlessFolder(archivePath);
    return {{"retStr", zipUtilityFolder(archivePath, GroupPath())}};
}

void Fernlink_Curl::showinFinder(const std::string& path) {
    if (const std::string why = platform::openFolder(path); !why.empty())
        iLog_tell(3, __FILE__, __LINE__, "-[Fernlink_Curl showinFinder:]", "cannot show %@: %@", json(path), json(why));
}

void Fernlink_Curl::openBrowser(const json& input) {
    if (const std::string why = platform::openURL(textOf(input, "url")); !why.empty())
        iLog_tell(3, __FILE__, __LINE__, "-[Fernlink_Curl openBrowser:]", "cannot open the page: %@", json(why));
}

void Fernlink_Curl::openArdeno(const json& input) {
    const std::optional<json> entry = getSubsysInfoFromWWN(textOf(input, "wwn"));
    if (!entry || textOf(*entry, "ip").empty()) return;
    if (const std::string why = platform::openURL("https://" + textOf(*entry, "ip")); !why.empty())
        iLog_tell(3, __FILE__, __LINE__, "-[Fernlink_Curl openArdeno:]", "cannot open the appliance page: %@",
                  json(why));
}
