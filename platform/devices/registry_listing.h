// The device registry as a text listing, the way a registry browser prints
// it: one "+-o" line per object (the root, each target, its logical units and
// paths) and, in the long form, the object's properties below it. Only ASCII
// is printed: other bytes of a device's texts appear as "\xNN".
#pragma once

#include "platform/devices/device_registry.h"

#include <string>
#include <vector>

namespace platform::devices {

// TARGETS as a listing; with PROPERTIES each object's properties too.
std::string registryListing(const std::vector<TargetInfo>& targets, bool properties);

}  // namespace platform::devices
