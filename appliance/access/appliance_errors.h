// The appliance error table: the library's result codes with their texts.
// One table serves the appliance client and the cloud client; the cloud
// client's copy leaves out 8241 and 4259896, which its texts answer "unknown".
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace fernlink {

enum ApplianceError : std::int64_t {
    kNoError = 0,
    kUnknownError = 1,
    kNotFound = 0x100,
    kNotSupported = 0x104,
    kInvalidUserOrPassword = 0x202,
    kUserNotAuthorized = 0x204,
    kInvalidRequest = 0x401,
    kInvalidParameter = 0x402,
    kInvalidDataBuffer = 0x406,
    kInvalidOption = 0x2012,
    kInvalidIpAddress = 0x2031,
    kDeviceNotFound = 0x4000,
    kCannotUnmountDisk = 0x31003,
    kUnmountFailed = 0x32002,
    kNothingReturned = 0x410000,
    kSendFailed = 0x410037,
    kNetworkUnreachable = 0x410038,
    kFileExists = 0x410049,
};

struct ApplianceErrorRow {
    std::int64_t code;
    std::string_view text;
    bool inCloudTable;  // the cloud client's copy holds the row
};

// The whole table, sorted by code.
const std::vector<ApplianceErrorRow>& applianceErrorTable();

// The appliance client's text for CODE; "unknown" for a code not in the table.
std::string_view applianceErrorText(std::int64_t code);

// The cloud client's text for CODE: as above without 8241 and 4259896.
std::string_view cloudErrorText(std::int64_t code);

}  // namespace fernlink
