// Fixed system paths and outside tools, in one table.
//
// Every path the system names outright (lock files, debug traces, tool
// locations) is read through here so that tests and unusual installations can
// point it elsewhere: either with setFixedPath() in-process, or with the
// environment variable CORVANE_PATH_<KEY> (key upper-cased), which child
// processes inherit.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct FixedPathRow {
    const char* key;          // stable name, e.g. "process_lock", "curl"
    const char* defaultPath;  // the path used when nothing overrides it
};

// The whole table, sorted by key.
const std::vector<FixedPathRow>& fixedPathTable();

// The path for KEY: an in-process override, else CORVANE_PATH_<KEY>, else the
// default. An unknown key throws std::out_of_range (a programming error).
std::string fixedPath(std::string_view key);

// In-process override (empty path removes it). Thread-safe.
void setFixedPath(std::string_view key, std::string path);

// The in-process overrides now set (key, path), sorted by key.
std::vector<std::pair<std::string, std::string>> fixedPathOverrides();

// The name of the environment variable that overrides KEY.
std::string fixedPathEnvName(std::string_view key);

}  // namespace platform
