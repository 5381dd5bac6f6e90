// A main application folder directly below /tmp, the way the job host finds
// it from its own place inside that application (the two folder names below
// the root), with a group container that holds the job file's folder and the
// log folder. The environment points the job host at it.
#pragma once

#include "testing/file_text.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace bgpmain_test {

namespace fs = std::filesystem;

using testing_support::readFile;
using testing_support::writeFile;

struct JobHostLayout {
    JobHostLayout() {
        // Not the system temp folder: the main application must lie exactly
        // two levels below the root.
        char tmpl[] = "/tmp/bgpXXXXXX";
        if (!::mkdtemp(tmpl)) throw std::runtime_error("cannot make a folder below /tmp");
        app = tmpl;
        ::setenv("CORVANE_BUNDLE_ROOT", (app / "Contents/Library/LoginItems/corvaneutil_bgpmain.app").c_str(), 1);
        ::setenv("CORVANE_GROUP_CONTAINERS", (app / "containers").c_str(), 1);
        writeFile(app / "Contents/Resources/Config/setting.json", R"({"app_group_name":"group.test"})");
        group = (app / "containers/group.test/Library/Application Support/").string();
        fs::create_directories(fs::path(group) / "utility/command");
        fs::create_directories(fs::path(group) / "utility/logs");
        jobFile = fs::path(group) / "utility/command/BGPLog.json";
        log = fs::path(group) / "utility/logs/corvaneutil_bgpmain.txt";
    }
    ~JobHostLayout() {
        std::error_code ec;
        fs::remove_all(app, ec);
    }
    JobHostLayout(const JobHostLayout&) = delete;
    JobHostLayout& operator=(const JobHostLayout&) = delete;

    fs::path app;        // the main application
    std::string group;   // the group folder, ending in "/"
    fs::path jobFile;    // utility/command/BGPLog.json
    fs::path log;        // the job host's log of its current run
};

}  // namespace bgpmain_test
