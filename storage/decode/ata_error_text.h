// Texts of the SATA error log: command names and error descriptions.
#pragma once

#include <cstdint>
#include <string>

namespace tidecore::decode {

// The name of COMMAND with FEATURE (sub-commands named by their feature).
const char* look_up_ata_command(uint8_t command, uint8_t feature);

// The description of the error record ERROR raised by the command record
// COMMAND; empty for a command without a rule.
std::string construct_st_er_desc(const uint8_t* error, const uint8_t* command);

}  // namespace tidecore::decode
