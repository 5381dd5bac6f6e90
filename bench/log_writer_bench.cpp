// Lines per second through Fernlink's iLog_tell and through spdlog's
// synchronous file sinks, in one run, with and without rotations inside it.
//
//   build/release/corvane_bench --benchmark_filter=Log
//
// iLog_tell hands every line to the kernel before it returns (one write under
// the file's lock, so no line is lost when the process dies and other writers
// of the file see it at once); spdlog's sinks buffer lines in the process
// until they flush. The "flush every line" row is spdlog doing the same work
// as iLog_tell.

#include "fernlink/ilog.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#ifdef CORVANE_HAVE_SPDLOG
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kRotationLimit = 1 << 20;  // 1 MiB: a rotation every few thousand lines

// A fresh folder per benchmark, removed afterwards.
class BenchFolder {
public:
    explicit BenchFolder(const char* name)
        : path_(fs::temp_directory_path() / ("corvane-bench-" + std::to_string(::getpid()) + "-" + name)) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~BenchFolder() { fs::remove_all(path_); }
    std::string file(const char* name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

void reportRate(benchmark::State& state) {
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void iLogTell(benchmark::State& state, bool rotate) {
    BenchFolder folder(rotate ? "ilog-rotating" : "ilog");
    setLogPath(folder.file("Fernlink.log").c_str());
    setLogFileSize(rotate ? kRotationLimit : (std::uint64_t{1} << 40));
    long i = 0;
    for (auto _ : state)
        iLog_tell(1, __FILE__, __LINE__, "-[Fernlink_Curl getVolumeList:]", "volume %d of %s listed in %d ms", ++i,
                  "2000001378AC", 12);
    reportRate(state);
    setLogPath("");
}

void BM_LogILogTell(benchmark::State& state) { iLogTell(state, false); }
void BM_LogILogTellRotating(benchmark::State& state) { iLogTell(state, true); }
BENCHMARK(BM_LogILogTell);
BENCHMARK(BM_LogILogTellRotating);

#ifdef CORVANE_HAVE_SPDLOG
void spdlogLines(benchmark::State& state, std::shared_ptr<spdlog::sinks::sink> sink, bool flushEveryLine) {
    spdlog::logger logger("bench", std::move(sink));
    logger.set_pattern("[%D %T] [%s][%#][%!][%l] %v");
    if (flushEveryLine) logger.flush_on(spdlog::level::trace);
    long i = 0;
    for (auto _ : state)
        logger.log(spdlog::source_loc{__FILE__, __LINE__, "getVolumeList"}, spdlog::level::info,
                   "volume {} of {} listed in {} ms", ++i, "2000001378AC", 12);
    logger.flush();
    reportRate(state);
}

void BM_LogSpdlogFileSink(benchmark::State& state) {
    BenchFolder folder("spdlog");
    spdlogLines(state, std::make_shared<spdlog::sinks::basic_file_sink_mt>(folder.file("spdlog.log")), false);
}
void BM_LogSpdlogFileSinkFlushEveryLine(benchmark::State& state) {
    BenchFolder folder("spdlog-flush");
    spdlogLines(state, std::make_shared<spdlog::sinks::basic_file_sink_mt>(folder.file("spdlog.log")), true);
}
void BM_LogSpdlogRotatingSink(benchmark::State& state) {
    BenchFolder folder("spdlog-rotating");
    spdlogLines(state,
                std::make_shared<spdlog::sinks::rotating_file_sink_mt>(folder.file("spdlog.log"), kRotationLimit, 10),
                false);
}
BENCHMARK(BM_LogSpdlogFileSink);
BENCHMARK(BM_LogSpdlogFileSinkFlushEveryLine);
BENCHMARK(BM_LogSpdlogRotatingSink);
#endif

}  // namespace
