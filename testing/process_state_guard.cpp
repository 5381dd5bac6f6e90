/*
 * Holds a snapshot of the environment and the path overrides, and a list of undo actions for state
 * that has no snapshot. restore runs the undo actions, compares the present state with the
 * snapshot to find what was added or changed, and then takes a new snapshot, so a later restore,
 * such as the destructor's, starts from there.
 */
#include "testing/process_state_guard.h"

#include "platform/fixed_paths.h"

#include <slp.h>

#include <cstdlib>
#include <set>

extern char** environ;

namespace testing_support {
namespace {

std::map<std::string, std::string> currentEnvironment() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        const auto eq = text.find('=');
        if (eq != std::string::npos) variables.emplace(text.substr(0, eq), text.substr(eq + 1));
    }
    return variables;
}

}  // namespace

ProcessStateGuard::ProcessStateGuard() { take(); }

ProcessStateGuard::~ProcessStateGuard() { restore(); }

void ProcessStateGuard::take() {
    environment_ = currentEnvironment();
    fixedPaths_ = platform::fixedPathOverrides();
}

void ProcessStateGuard::setSlpProperty(const std::string& name, const std::string& value) {
    const char* before = SLPGetProperty(name.c_str());
    if (before) {
        undo_.push_back([name, previous = std::string(before)] { SLPSetProperty(name.c_str(), previous.c_str()); });
    }
    SLPSetProperty(name.c_str(), value.c_str());
}

void ProcessStateGuard::restore() {
    // The order matters when one thing was changed twice: after 1, 2, 3 the undo sets 2 first and
    // then 1.
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) (*it)();
    undo_.clear();

    const auto now = currentEnvironment();
    // Walks a copy, since unsetenv shifts the entries of environ under a loop over it.
    for (const auto& [name, value] : now) {
        if (!environment_.count(name)) ::unsetenv(name.c_str());
    }
    for (const auto& [name, value] : environment_) {
        auto it = now.find(name);
        if (it == now.end() || it->second != value) ::setenv(name.c_str(), value.c_str(), 1);
    }

    std::set<std::string> kept;
    for (const auto& [key, path] : fixedPaths_) kept.insert(key);
    for (const auto& [key, path] : platform::fixedPathOverrides()) {
        if (!kept.count(key)) platform::setFixedPath(key, "");
    }
    for (const auto& [key, path] : fixedPaths_) platform::setFixedPath(key, path);
    take();
}

}  // namespace testing_support
