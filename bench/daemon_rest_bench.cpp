// Corvane Utility Daemon at rest: 16 simulated subsystems with no new event
// and 10 registered appliances whose marked shares are mounted already. One
// iteration is one minute of the run loop's clock, stepped a second at a
// time (the appliance ticks at 30 and 60 s, the event checks every 10 s, the
// unmount watch every 2 s; the registry refresh of every fifth appliance
// tick falls outside the first minute and is Fernlink's discovery, measured
// by its own benchmark). The process's CPU time, with the mount tool runs it
// waited for, is counted per minute of ticks: "cpu_percent" is that time as
// a share of one core over the minute (the goal is under 1).
//
//   build/release/corvane_bench --benchmark_filter=DaemonAtRest
#include <benchmark/benchmark.h>

#include "apps/utility-daemon/app_delegate.h"
#include "fernlink/subsys_setting.h"
#include "platform/app/run_loop_timer.h"
#include "platform/fixed_paths.h"
#include "platform/logwriter/program_forms.h"
#include "platform/main_queue.h"
#include "testing/file_text.h"
#include "testing/private_network.h"
#include "testing/simulated_storage.h"
#include "testing/stepped_clock.h"
#include "testing/temp_dir.h"
#include "testing/volumes/simulated_volumes.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Measures what one quiet minute of the daemon costs in processor time. The setup builds a
// throwaway world on disk (nested app bundles, a group folder, a registry of ten appliances, a
// volume table and a mount list) and points environment variables and fixed paths at it before the
// delegate is made. The delegate then runs on timers driven by a stepped clock, so an hour of
// ticks would need no real waiting. cpuSeconds is read before and after each simulated minute, and
// the differences add up to the counters.
double cpuSeconds(std::initializer_list<int> whose = {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    double total = 0;
    for (int who : whose) {
        // For RUSAGE_CHILDREN the kernel counts only children that have ended and been waited for,
        // so a tool still running adds nothing yet.
        rusage usage{};
        ::getrusage(who, &usage);
        total += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

void DaemonAtRest(benchmark::State& state) {
    // Entered before any folder, environment variable or fixed path is touched, so this early
    // return leaves nothing to undo.
    if (auto why = testing_support::enterPrivateNetwork(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    testing_support::TempDir dir("daemon-bench");
    const std::string mainBundle = dir.file("Applications/QuillonBench.app");
    const std::string daemonBundle = mainBundle + "/Contents/Library/LoginItems/Corvane Utility Daemon.app";
    fs::create_directories(mainBundle + "/Contents/Resources/Config");
    fs::create_directories(daemonBundle + "/Contents");
    // The group name written here is also the folder name under "containers" in the group path
    // below; change both together. The setting goes into the main bundle, while the bundle root in
    // the environment is the daemon's, nested inside it.
    testing_support::writeFile(mainBundle + "/Contents/Resources/Config/setting.json",
                               R"({"app_group_name": "K4PD7XWQ2N.Bench"})");
    ::setenv("CORVANE_BUNDLE_ROOT", daemonBundle.c_str(), 1);
    ::setenv("CORVANE_GROUP_CONTAINERS", dir.file("containers").c_str(), 1);
    // The trailing slash matters: later paths are made by plain concatenation, as in group +
    // "utility/config".
    const std::string group = dir.file("containers/K4PD7XWQ2N.Bench/Library/Application Support/");
    fs::create_directories(group + "utility/config");

    std::vector<testing_support::SimSubsystemModel> models(16);
    for (std::size_t i = 0; i < models.size(); ++i) {
        // Serials run from BENCH100 to BENCH115 and the last wwn byte from 1 to 16, so no two
        // models share an identity.
        models[i].serial = "BENCH" + std::to_string(100 + i);
        models[i].wwn[7] = static_cast<std::uint8_t>(i + 1);
    }
    testing_support::SimulatedStorage storage(models);

    const std::string volumes = dir.file("Volumes");
    fs::create_directories(volumes);
    platform::setFixedPath("volumes", volumes);
    auto table = testing_support::SimulatedVolumes::install(dir.file("volume-table.json"),
                                                            CORVANE_BINARY_DIR "/testing/programs/corvane_mount_double");
    std::string mountInfo;
    {
        // The inner block ends this registry object before the delegate is made.
        SubsysSetting registry(group);
        for (int i = 0; i < 10; ++i) {
            const std::string host = "127.0.0." + std::to_string(10 + i);
            const std::string path = volumes + "/Share" + std::to_string(i);
            fs::create_directories(path);
            // Each share is described twice, as a row of the simulated volume table and as a line
            // of the mount list; both must name the same mount point.
            table->addRow({"//admin@" + host + "/Share" + std::to_string(i), path, "smbfs", "nodev, nosuid"});
            // For i = 3 the line begins "33 1 0:53 / " and goes on with the path of Share3: mount
            // id, parent id, device number, root, then mount point.
            mountInfo += std::to_string(30 + i) + " 1 0:5" + std::to_string(i) + " / " + path + " rw - cifs //" + host +
                         "/Share rw\n";
            json entry = registry.setDefaultSubsysData("2000001378BE00" + std::to_string(10 + i));
            // update replaces the keys given here and keeps the other defaults. The share's
            // mount_point is the same path as in the table and the mount list, and its status says
            // mounted.
            entry.update({{"ip", host},
                          {"nas_user", "admin"},
                          {"nas_password", "pw"},
                          {"nas_token", "token"},
                          {"nas_uid", "1001"},
                          {"nas_domain", "Local"},
                          {"portals", json::array({{{"ip_addr", host}, {"linkspeed", "1000"}, {"link_status", "up"}}})},
                          {"mount_volume", json::array({{{"id", 1},
                                                         {"type", "NASFolder"},
                                                         {"folder_name", "Share" + std::to_string(i)},
                                                         {"vol_name", "Vol1"},
                                                         {"url", "smb://" + host + "/Share" + std::to_string(i)},
                                                         {"mount_point", path},
                                                         {"mount_status", 1},
                                                         {"auto_mount", 1},
                                                         {"pin", 0},
                                                         {"newest", 0}}})}});
            registry.setSubsysData(entry);
        }
    }
    testing_support::writeFile(dir.file("mountinfo"), mountInfo);
    platform::setFixedPath("mountinfo", dir.file("mountinfo"));

    platform::MainQueue queue;
    testing_support::SteppedClock clock;
    // The timers are declared after the queue and clock they are built on, so they are destroyed
    // first; the delegate's inner block ends earlier still.
    platform::RunLoopTimers timers(queue, clock);
    {
        utilitydaemon::AppDelegate delegate(timers);
        // Launch work runs before the first reading, so its cost stays out of the counters.
        delegate.applicationDidFinishLaunching();
        double spent = 0, children = 0;
        std::size_t fired = 0;
        for (auto _ : state) {
            const double before = cpuSeconds(), childrenBefore = cpuSeconds({RUSAGE_CHILDREN});
            for (int second = 0; second < 60; ++second) {
                // The clock moves before the timers are asked, so a timer due at second 60 fires
                // within this minute and not in the next one.
                clock.advance(std::chrono::seconds(1));
                fired += timers.fireDueTimers();
            }
            spent += cpuSeconds() - before;
            children += cpuSeconds({RUSAGE_CHILDREN}) - childrenBefore;
        }
        const double minutes = static_cast<double>(state.iterations());
        // With 0.9 s spent over 3 minutes this gives 100 * 0.9 / 180 = 0.5 percent, and the next
        // counter gives 300 ms per minute.
        state.counters["cpu_percent"] = 100.0 * spent / (60.0 * minutes);
        state.counters["cpu_ms_per_minute"] = 1000.0 * spent / minutes;
        state.counters["tools_cpu_ms_per_minute"] = 1000.0 * children / minutes;
        state.counters["ticks_per_minute"] = static_cast<double>(fired) / minutes;
        // Read while the delegate is still running, before it is told to terminate.
        state.counters["subsystems"] = static_cast<double>(delegate.subsysArray().size());
        delegate.applicationWillTerminate();
    }
    // The log path and the fixed paths are set through free functions, so no destructor here
    // resets them; it is done by hand once the delegate is gone.
    utilitydaemon::setLogPath("");
    table->uninstall();
    platform::setFixedPath("volumes", "");
    platform::setFixedPath("mountinfo", "");
}
// A fixed count keeps the framework from calling the function again with growing iteration
// numbers, so the whole setup is built once for the three minutes.
BENCHMARK(DaemonAtRest)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
