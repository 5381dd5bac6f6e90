// What a simulated subsystem shows the host as direct-attached storage: its
// SCSI target below the maker's host driver, the logical units it presents
// with their serial numbers, and each unit's whole disk and partitions as the
// host names them. attach() publishes it as the target's host tree, in the
// layout the maker's host driver builds:
//
//   CorvaneSASTB
//     IOSCSITargetDevice                 "INQUIRY Unit Serial Number": the subsystem's serial
//       IOSCSIHierarchicalLogicalUnit    "INQUIRY Unit Serial Number": the unit's serial
//         IOSCSIPeripheralDeviceNub      named after the product ("Corvane VeltrixPro")
//           IOSCSIPeripheralDeviceType00
//             IOBlockStorageServices
//               IOBlockStorageDriver
//                 IOMedia                "BSD Name": the whole disk (disk4)
//                   IOGUIDPartitionScheme
//                     IOMedia ...        "BSD Name": each partition (disk4s1, ...)
//
// Model key "das": {"hostDriver": text (default "CorvaneSASTB"), "product":
// text (default "Corvane VeltrixPro"), "units": [{"lun": n, "serial": text,
// "disk": text (none: the host shows no disk of it), "partitions": [texts]}]}.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/devices/device_registry.h"

namespace testing_support {

struct SimDasUnit {
    uint64_t lun = 0;
    std::string serial;
    std::string disk;  // the whole disk's BSD name; empty: no media shown
    std::vector<std::string> partitions;
};

struct SimDasModel {
    std::string hostDriver = "CorvaneSASTB";
    std::string product = "Corvane VeltrixPro";
    std::vector<SimDasUnit> units;
};

// Throws SimFieldError naming the field.
SimDasModel parseDasModel(const nlohmann::json& j);

// The host tree of a target whose own serial is TARGETSERIAL.
platform::devices::RegistryNode dasHostTree(const SimDasModel& das, const std::string& targetSerial);

}  // namespace testing_support
