// One registry update against a bare write of the same JSON (serialise,
// write, fsync, rename; no lock, no read), at 1,000 and 10,000 entries. While
// the file is the one its cache was read from, an update merges into the
// cache, enciphers and writes the whole list under the file's lock without
// reading it: at most 1.5 times the bare write, growing linearly with the list.
//
//   build/release/corvane_bench --benchmark_filter=Registry
#include "fernlink/subsys_setting.h"
#include "platform/files/json_file.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A group folder whose registry holds COUNT entries of distinct wwns.
class RegistryFolder {
public:
    explicit RegistryFolder(std::int64_t count)
        : root_(fs::temp_directory_path() / ("corvane-bench-registry-" + std::to_string(::getpid()))) {
        fs::remove_all(root_);
        fs::create_directories(root_ / "utility/config");
        list_ = json::array();
        SubsysSetting defaults;
        for (std::int64_t i = 0; i < count; ++i) {
            json entry = defaults.setDefaultSubsysData(wwn(i));
            entry["ip"] = "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250);
            entry["alias"] = "appliance " + std::to_string(i);
            list_.push_back(std::move(entry));
        }
        platform::writeJsonFile(registryPath(), list_);
    }
    ~RegistryFolder() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    static std::string wwn(std::int64_t i) { return "2000" + std::to_string(1000000000 + i); }
    std::string group() const { return root_.string() + "/"; }
    std::string registryPath() const { return (root_ / "utility/config/VeltrixSList.json").string(); }
    const json& list() const { return list_; }

private:
    fs::path root_;
    json list_;
};

void BM_RegistryUpdateOneEntry(benchmark::State& state) {
    RegistryFolder folder(state.range(0));
    SubsysSetting setting(folder.group());
    const std::string middle = RegistryFolder::wwn(state.range(0) / 2);
    std::int64_t n = 0;
    for (auto _ : state) setting.updateSingleSubsysData({{"wwn", middle}, {"alias", "renamed " + std::to_string(++n)}});
    state.SetComplexityN(state.range(0));
}

// The bare write: the text as the registry holds it, to a new file in the
// same folder, flushed and renamed over the registry.
void bareWrite(const std::string& path, const json& value) {
    const std::string text = platform::jsonFileText(value);
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) ::unlink(temp.c_str());
}

void BM_RegistryBareWriteSameJson(benchmark::State& state) {
    RegistryFolder folder(state.range(0));
    for (auto _ : state) bareWrite(folder.registryPath(), folder.list());
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_RegistryUpdateOneEntry)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_RegistryBareWriteSameJson)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
