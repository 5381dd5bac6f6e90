// An embedded simulated subsystem for manual tries and the demo: the model
// file named by CORVANE_SIM_MODEL is attached to the device registry.
#pragma once

#include <memory>
#include <vector>

#include "testing/simulator/simulated_subsystem.h"

namespace testing_support {

inline constexpr const char* kSimModelVariable = "CORVANE_SIM_MODEL";

// Attaches every subsystem of the model file named by the variable (once per
// process; later calls return the same subsystems). No variable: none.
// Throws std::invalid_argument for a model file that cannot be read.
std::vector<std::shared_ptr<SimulatedSubsystem>> attachModelFromEnvironment();

}  // namespace testing_support
