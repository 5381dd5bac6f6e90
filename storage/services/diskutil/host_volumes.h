// The host disks of a subsystem's logical units, from the device registry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tidecore::services {

struct HostVolume {
    std::string bsdName;
    uint64_t lun = 0;
};

// The logical units that have a host disk, of the registry's target whose
// WWN reads as WWN (with or without its dashes); nothing when no target has it.
std::optional<std::vector<HostVolume>> hostVolumes(const std::string& wwn);

// Work that the disk utilities leave to threads of their own: counted, so
// that tests can wait until it has ended.
void backgroundWorkStarted();
void backgroundWorkEnded();
// Blocks until no such work runs.
void waitForBackgroundWork();

}  // namespace tidecore::services
