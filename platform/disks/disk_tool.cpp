#include "platform/disks/disk_tool.h"

#include <unistd.h>

#include <chrono>
#include <sstream>

#include "platform/files/fd_io.h"
#include "platform/fixed_paths.h"
#include "platform/process/child_process.h"

namespace platform {
namespace {

constexpr std::chrono::milliseconds kFormatLimit{30 * 60 * 1000};
constexpr std::chrono::milliseconds kUnmountLimit{120 * 1000};

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The tool's output lines; with EXITSPEAKS a run that fails adds an "Error"
// line of its own (the Linux tools say so only by their exit status).
DiskToolOutput runTool(const std::string& program, std::vector<std::string> arguments,
                       std::chrono::milliseconds limit, Clock& clock, bool exitSpeaks = false) {
    ChildSpec spec;
    spec.program = program;
    spec.arguments = std::move(arguments);
    spec.mergeStandardError = true;
    spec.timeLimit = limit;
    const ChildResult r = runChild(spec, clock);
    DiskToolOutput out;
    out.started = r.started;
    out.lines = splitLines(r.standardOutput);
    if (r.started && (r.timedOut || r.outputOverflowed || (exitSpeaks && !r.succeeded())))
        out.lines.push_back("Error: the disk tool " + r.describe());
    return out;
}

bool haveDiskTool() { return ::access(fixedPath("diskutil").c_str(), X_OK) == 0; }

// A mount table field with its octal escapes ("\040" for a blank) undone.
std::string unescaped(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// The mount points of /dev/DISK and of its partitions.
std::vector<std::string> mountPointsOf(const std::string& disk) {
    std::vector<std::string> points;
    const auto table = readWholeFile(fixedPath("mounts"));
    if (!table) return points;
    const std::string device = "/dev/" + disk;
    for (const std::string& line : splitLines(*table)) {
        std::istringstream fields(line);
        std::string source, point;
        if (!(fields >> source >> point)) continue;
        if (source.compare(0, device.size(), device) != 0) continue;
        // The disk itself, or a partition: DISK, DISKs1 (as disks name them
        // elsewhere), DISK1, DISKp1.
        std::string rest = source.substr(device.size());
        if (!rest.empty() && (rest[0] == 's' || rest[0] == 'p')) rest.erase(0, 1);
        if (source.size() > device.size() && (rest.empty() || rest.find_first_not_of("0123456789") != std::string::npos))
            continue;
        points.push_back(unescaped(point));
    }
    return points;
}

DiskToolOutput linuxUnmount(const std::string& disk, Clock& clock) {
    DiskToolOutput out;
    out.started = true;
    bool allGone = true;
    for (const std::string& point : mountPointsOf(disk)) {
        ChildSpec spec;
        spec.program = fixedPath("umount");
        spec.arguments = {"-f", point};
        spec.mergeStandardError = true;
        spec.timeLimit = kUnmountLimit;
        const ChildResult r = runChild(spec, clock);
        if (!r.started) return DiskToolOutput{};
        if (!r.succeeded()) allGone = false;
    }
    out.lines.push_back(allGone ? "Forced unmount of all volumes on " + disk + " was successful"
                                : "Forced unmount of " + disk + " failed: at least one volume could not be unmounted");
    return out;
}

}  // namespace

DiskToolOutput partitionDisk(const std::string& disk, const std::string& scheme, const std::string& fs,
                             const std::string& name, Clock& clock) {
    if (haveDiskTool())
        return runTool(fixedPath("diskutil"), {"partitionDisk", disk, "1", scheme, fs, name, "100%"}, kFormatLimit,
                       clock);
    DiskToolOutput unmounted = linuxUnmount(disk, clock);
    if (!unmounted.started) return unmounted;
    if (unmounted.lines.back().find("successful") == std::string::npos)
        return {true, {"Error: Could not unmount disk " + disk}};
    std::vector<std::string> arguments = {"-v", name};
    if (fs.find("Journaled") != std::string::npos) arguments.push_back("-J");
    if (fs.find("Case-sensitive") != std::string::npos) arguments.push_back("-s");
    arguments.push_back("/dev/" + disk);
    DiskToolOutput made = runTool(fixedPath("mkfs_hfsplus"), arguments, kFormatLimit, clock, true);
    if (made.started && (made.lines.empty() || made.lines.back().find("Error") == std::string::npos))
        made.lines.push_back("Finished partitioning on " + disk);
    return made;
}

std::string runDiskTool(const std::vector<std::string>& arguments, Clock& clock) {
    ChildSpec spec;
    spec.program = fixedPath("diskutil");
    spec.arguments = arguments;
    spec.timeLimit = kUnmountLimit;
    return runChild(spec, clock).standardOutput;
}

DiskToolOutput unmountDisk(const std::string& disk, Clock& clock) {
    if (haveDiskTool()) return runTool(fixedPath("diskutil"), {"unmountDisk", "force", disk}, kUnmountLimit, clock);
    return linuxUnmount(disk, clock);
}

}  // namespace platform
