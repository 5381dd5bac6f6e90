// The appliance client with the host's DAS side simulated: the disk tool
// stand-in printing the files "DISK.info" and "DISK.list" of the test's
// folder (and noting every call in "calls"), and simulated subsystems that
// show DAS units in the process's device registry.
#pragma once

#include "appliance/volumes/tests/volumes_fixture.h"
#include "testing/file_text.h"
#include "testing/simulator/simulated_subsystem.h"

#include <cstdlib>

namespace volumes_test {

using testing_support::readFile;
using testing_support::writeFile;

// The disk tool is the stand-in, printing the files "DISK.info" and
// "DISK.list" of the test's folder and noting every call in "calls".
class DasHostVolumesTest : public VolumesTest {
protected:
    void SetUp() override {
        VolumesTest::SetUp();
        if (IsSkipped()) return;
        ::setenv("CORVANE_DISK_IMAGES", root_.c_str(), 1);
        platform::setFixedPath("diskutil", CORVANE_BINARY_DIR "/testing/programs/corvane_disk_tool");
    }
    void TearDown() override {
        for (auto& unit : units_) unit->detach();
        units_.clear();
        platform::setFixedPath("diskutil", "");
        ::unsetenv("CORVANE_DISK_IMAGES");
        VolumesTest::TearDown();
    }
    void diskTool(const std::string& disk, const std::string& verb, const std::string& text) {
        writeFile((root_ / (disk + "." + verb)).string(), text);
    }
    std::string calls() { return fs::exists(root_ / "calls") ? readFile((root_ / "calls").string()) : ""; }
    // A DAS partition mounted at PATH, as the mount table shows it.
    void mountPartition(const std::string& bsdName, const std::string& path) {
        volumes->addRow({"/dev/" + bsdName, path, "hfs", "local, nodev, nosuid, journaled"});
    }
    // A subsystem of SERIAL showing DAS (sim_das_model.h), attached to the
    // process's device registry until the test ends.
    testing_support::SimulatedSubsystem& attachDas(const std::string& serial, const json& das) {
        testing_support::SimSubsystemModel model;
        model.serial = serial;
        model.das = testing_support::parseDasModel(das);
        units_.push_back(testing_support::SimulatedSubsystem::create(std::move(model)));
        units_.back()->attach(platform::devices::DeviceRegistry::instance());
        return *units_.back();
    }

private:
    std::vector<std::shared_ptr<testing_support::SimulatedSubsystem>> units_;
};

}  // namespace volumes_test
