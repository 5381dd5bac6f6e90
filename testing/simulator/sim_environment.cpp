/*
 * Loads the model file once under a lock, attaches a subsystem for each model and keeps shared
 * ownership in a static list.
 */
#include "testing/simulator/sim_environment.h"

#include <cstdlib>
#include <mutex>

namespace testing_support {

std::vector<std::shared_ptr<SimulatedSubsystem>> attachModelFromEnvironment() {
    static std::mutex mutex;
    static std::vector<std::shared_ptr<SimulatedSubsystem>> attached;
    static bool done = false;
    std::lock_guard lock(mutex);
    if (done) return attached;
    const char* path = std::getenv(kSimModelVariable);
    if (path && *path) {
        for (auto& model : loadModelFile(path)) {
            auto sub = SimulatedSubsystem::create(std::move(model));
            sub->attach();
            attached.push_back(std::move(sub));
        }
    }
    // Set only when loading has finished, so a call that threw is tried again next time.
    done = true;
    return attached;
}

}  // namespace testing_support
