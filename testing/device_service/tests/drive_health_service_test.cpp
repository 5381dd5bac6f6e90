// The drive-health summary of another program, whose storage client reaches
// the demo's subsystems through the device service: every drive is asked
// through the drive pass-through, a silent drive fails alone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/fixed_paths.h"
#include "platform/process/child_process.h"
#include "testing/interactive_child.h"
#include "testing/temp_dir.h"

namespace {

using namespace testing_support;

TEST(DriveHealthThroughTheService, TheDemoDrivesReportTheirHealthAndTheSilentOneItsFailure) {
    TempDir dir;
    const std::string socket = dir.file("devices.sock");
    InteractiveChild service(CORVANE_BINARY_DIR "/testing/programs/corvane-simd",
                             {CORVANE_SOURCE_DIR "/testing/simulator/models/two_subsystems.json", "--socket", socket});
    ASSERT_TRUE(service.waitForLine("serving 2 simulated subsystem(s)"));
    // The program's registry reaches the service through the socket its
    // environment names (the test's guard puts the environment back).
    ::setenv(platform::fixedPathEnvName("device_service").c_str(), socket.c_str(), 1);
    platform::ChildSpec spec;
    spec.program = CORVANE_BINARY_DIR "/testing/programs/corvane_drive_health";
    spec.timeLimit = std::chrono::seconds(60);
    const auto run = platform::runChild(spec);
    ASSERT_TRUE(run.succeeded()) << run.describe() << run.standardError;
    const std::string& out = run.standardOutput;
    const char* lines[] = {
        "Drive health: 2 subsystem(s)\n  subsystem 1: 5 drive(s)\n",
        "    PdId 1   SIM SATA 2TB   SATA  SMART Enable        health OK               temperature 30 Celsius\n",
        "    PdId 3   SIM SATA 2TB   SATA  SMART Enable        health FAILURE [asc=5d  temperature 32 Celsius"
        " sense 01/5d/00\n",
        "    PdId 5   SIM SATA 2TB   SATA  SMART Disable       health -                temperature -\n",
        "support page: 0x0 0x2 0x3 0x5 0x6 0xd 0xe 0x10 0x2f\n",
        "  collection ended with 0x2",
        "    PdId 2   SIM SAS 1TB    SAS   SMART Enable        health FAILURE PREDICT  temperature 31 C\n",
        "    PdId 4   SIM SAS 1TB    SAS   SMART Enable        health OK               temperature 33 C\n",
        "    PdId 5   SIM SAS 1TB    SAS   SMART Disable       health -                temperature -          sense 0b/08/01\n",
    };
    for (const char* line : lines) EXPECT_NE(out.find(line), std::string::npos) << line << "\n---\n" << out;
}

}  // namespace
