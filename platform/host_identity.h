// The host's identity, as the password key and the device binding use it.
//
// On this platform the identity is the systemd machine id (/etc/machine-id,
// readable by every user), shown the way the hardware UUID is usually shown:
// 36 characters, upper-case hexadecimal digits in 8-4-4-4-12 groups. The file
// is read through platform::fixedPath("machine_id") so tests can put another
// identity there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The identity text, or nothing when the file is missing, unreadable or does
// not hold 32 hexadecimal digits.
std::optional<std::string> hostUUID();

// 32 hexadecimal digits (surrounding white space allowed) as an upper-case
// UUID text; nothing for anything else.
std::optional<std::string> formatMachineId(std::string_view machineId);

}  // namespace platform
