/*
 * Finds unmounted volumes by comparing two readings of the kernel's mount table. A reading is
 * parsed into a sorted set of decoded mount points, and the watcher keeps the last one that
 * succeeded as the base for the next comparison. Nothing runs in the background: an unmount shows
 * up when the caller polls.
 */
#include "platform/volumes/mount_watcher.h"

#include "platform/files/fd_io.h"
#include "platform/fixed_paths.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace platform {
namespace {

std::string unescaped(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash without three octal digits after it is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::all_of(field.begin() + static_cast<long>(i) + 1, field.begin() + static_cast<long>(i) + 4,
                        [](char c) { return c >= '0' && c <= '7'; })) {
            // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank. Together with the loop's own step,
            // the 3 below passes all four characters.
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::optional<std::set<std::string>> readTable() {
    const auto text = readWholeFile(fixedPath("mountinfo"));
    // Kept apart from an empty table, which would make every known mount point look unmounted.
    if (!text) return std::nullopt;
    return mountPointsOfMountInfo(*text);
}

}  // namespace

std::set<std::string> mountPointsOfMountInfo(std::string_view text) {
    std::set<std::string> points;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // "36 35 98:0 /root /mnt rw ... - type source options": the fifth field.
        std::vector<std::string_view> fields;
        while (!line.empty() && fields.size() < 5) {
            const std::size_t start = line.find_first_not_of(' ');
            if (start == std::string_view::npos) break;
            line.remove_prefix(start);
            const std::size_t stop = line.find(' ');
            fields.push_back(line.substr(0, stop));
            line = stop == std::string_view::npos ? std::string_view() : line.substr(stop);
        }
        // The set holds a path once however many mounts are stacked on it, so the path counts as
        // gone only when the last of them is.
        if (fields.size() == 5 && !fields[4].empty() && fields[4].front() == '/') points.insert(unescaped(fields[4]));
    }
    return points;
}

MountWatcher::MountWatcher() {
    // If this read fails, read_ stays false and the first poll that succeeds just sets the base,
    // reporting nothing.
    if (auto table = readTable()) {
        known_ = std::move(*table);
        read_ = true;
    }
}

std::vector<std::string> MountWatcher::unmountedPaths() {
    std::vector<std::string> gone;
    auto table = readTable();
    // known_ is left as it was, so an unmount during a failed read is still reported by the next
    // one that succeeds.
    if (!table) return gone;
    // set_difference needs both ranges sorted, which std::set guarantees.
    if (read_)
        std::set_difference(known_.begin(), known_.end(), table->begin(), table->end(), std::back_inserter(gone));
    // Replaced after the comparison, so a path is reported once and again only if it was mounted
    // and unmounted anew.
    known_ = std::move(*table);
    read_ = true;
    return gone;
}

}  // namespace platform
