#include "appliance/access/appliance_errors.h"

#include <algorithm>

namespace fernlink {
namespace {

constexpr std::string_view kUnknownCode = "unknown";

const std::vector<ApplianceErrorRow> kTable = {
    {kNoError, "no error", true},
    {kUnknownError, "unknown error", true},
    {kNotFound, "not found", true},
    {kNotSupported, "not supported", true},
    {kInvalidUserOrPassword, "invalid username or password", true},
    {kUserNotAuthorized, "NAS user or password is not authorized", true},
    {kInvalidRequest, "invalid command or request", true},
    {kInvalidParameter, "invalid parameter", true},
    {kInvalidDataBuffer, "invalid data buffer", true},
    {kInvalidOption, "invalid option for the command or the action", true},
    {kInvalidIpAddress, "invalid IP address", false},
    {kDeviceNotFound, "device not found", true},
    {kCannotUnmountDisk, "Cannot unmount the disk.", true},
    {kUnmountFailed, "Fail to execute unmount.", true},
    {kNothingReturned, "Nothing was returned from the server", true},
    {kSendFailed, "Failed to send network data", true},
    {kNetworkUnreachable, "Network is unreachable", false},
    {kFileExists, "File already exists", true},
};

const ApplianceErrorRow* find(std::int64_t code) {
    auto it = std::lower_bound(kTable.begin(), kTable.end(), code,
                               [](const ApplianceErrorRow& row, std::int64_t c) { return row.code < c; });
    return it != kTable.end() && it->code == code ? &*it : nullptr;
}

}  // namespace

const std::vector<ApplianceErrorRow>& applianceErrorTable() { return kTable; }

std::string_view applianceErrorText(std::int64_t code) {
    const ApplianceErrorRow* row = find(code);
    return row ? row->text : kUnknownCode;
}

std::string_view cloudErrorText(std::int64_t code) {
    const ApplianceErrorRow* row = find(code);
    return row && row->inCloudTable ? row->text : kUnknownCode;
}

}  // namespace fernlink
