// One registry update against writing the same JSON once, at 1,000 and
// 10,000 entries: the update reads, merges, enciphers and writes the whole
// file under its lock, and should cost a small multiple of the plain write,
// growing linearly with the list.
//
//   build/release/corvane_bench --benchmark_filter=Registry
#include "fernlink/subsys_setting.h"
#include "platform/files/json_file.h"

#include <benchmark/benchmark.h>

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

void BM_RegistryWriteSameJsonOnce(benchmark::State& state) {
    RegistryFolder folder(state.range(0));
    for (auto _ : state) platform::writeJsonFile(folder.registryPath(), folder.list());
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_RegistryUpdateOneEntry)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_RegistryWriteSameJsonOnce)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
