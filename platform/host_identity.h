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

// The host's model name as its firmware gives it (the fixed path
// "host_model", by default the DMI product name, readable by every user),
// without surrounding white space; empty when there is none.
std::string hostModelName();

// The user the process runs as: the short (login) name and the full name
// (the first comma-separated field of the account's comment); empty texts
// where the account database has nothing.
struct UserNames {
    std::string shortName;
    std::string fullName;
};
UserNames currentUserNames();

// 32 hexadecimal digits (surrounding white space allowed) as an upper-case
// UUID text; nothing for anything else.
std::optional<std::string> formatMachineId(std::string_view machineId);

}  // namespace platform
