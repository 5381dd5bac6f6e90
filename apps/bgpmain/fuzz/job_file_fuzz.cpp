// The job file that other programs write and the job host polls: one poll
// that finds it changed from an empty list. The tools its jobs name are
// missing here, so a job that would start one only fails to start.
#include "apps/bgpmain/bgp_main.h"
#include "testing/temp_dir.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static testing_support::TempDir folder("job-file-fuzz");
    static auto host = [] {
        // Never a bundle's group folder: the job host would empty its job file.
        ::unsetenv("CORVANE_BUNDLE_ROOT");
        ::setenv("CORVANE_GROUP_CONTAINERS", folder.path().c_str(), 1);
        auto made = std::make_unique<BGPMain>();
        made->setFormatToolPath(folder.file("no-format-tool"));
        made->setPkgUpdaterPath(folder.file("no-update-tool"));
        made->setBGPPath(folder.file("BGPLog.json"));
        return made;
    }();
    std::ofstream(host->BGPPath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    host->setPreviousBGPArray(nlohmann::json::array());
    host->checkBGP();
    return 0;
}
