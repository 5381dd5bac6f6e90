// A drive's informational exceptions mode page as MODE SENSE may bring it:
// byte 0 picks the mode sense length and which way to switch, the rest are
// the current and changeable values; the page is found and the MODE SELECT
// parameter list formed (without a drive record nothing is sent).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "storage/api/smart_commands.h"

using namespace tidecore::api;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const uint8_t kLengths[] = {0, 6, 10};
    SmartIecPage page{};
    page.modeSenseLength = kLengths[data[0] % 3];
    page.gotCurrent = 1;
    page.gotChangeable = (data[0] >> 2) & 1;
    const size_t n = size - 1 < 128 ? size - 1 : 128;
    std::memcpy(page.current, data + 1, n < 64 ? n : 64);
    if (n > 64) std::memcpy(page.changeable, data + 65, n - 64);
    int response = 0;
    _scsiModePageOffset(page.current, page.modeSenseLength, &response);
    _scsiSetExceptionControlAndWarning(0, 0, nullptr, (data[0] >> 3) & 1, &page);
    return 0;
}
