// The conf file reader's own parts: its text form, and the test switch that
// the event reads and the event poller share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tidecore/conf_file.h"

namespace tidecore::decode {

// The most of a conf file that is read; the rest of a longer file is not seen.
inline constexpr size_t kMaxConfFileSize = 64 * 1024;

// A conf file handle on TEXT (its first kMaxConfFileSize bytes), as
// createConfFile makes one of a file's bytes: 0; 0x101 "out of memory";
// 0x402 for a null HANDLE. For readers of bytes that come from elsewhere
// (the fuzz target among them).
uint32_t createConfFileFromText(ConfFile** handle, std::string_view text);

// True when "i2apitest.conf" in the current folder opens and its key
// "FakeEvent" (default "FALSE") reads "TRUE" in any case; the file is closed
// again in every case.
bool fakeEventsSwitchedOn();

}  // namespace tidecore::decode
