// Operational status codes, the status vocabulary of every object.
#include <algorithm>
#include <iterator>

#include "storage/decode/text_table.h"
#include "tidecore/decode_common.h"

namespace {

// Codes are unique but texts are not: 0x8000 and 0x8033 both read "Offline", so a text cannot be
// turned back into one code.
struct OpStatusInfo {
    uint16_t code;
    const char* text;
};

// Sorted by code, searched by binary search.
constexpr OpStatusInfo ls_oiOpStatusInfo[] = {
    {0x0000, "Unknown"},
    {0x0001, "Other"},
    {0x0002, "OK"},
    {0x0003, "Degraded"},
    {0x0004, "Stressed"},
    {0x0005, "PFA"},
    {0x0006, "Error"},
    {0x0007, "Fatal"},
    {0x0008, "Starting"},
    {0x0009, "Stopping"},
    {0x000A, "Stopped"},
    {0x000B, "In Service"},
    {0x000C, "No Contact"},
    {0x000D, "Lost Communication"},
    {0x000E, "Aborted"},
    {0x000F, "Dormant"},
    {0x0010, "Supporting Entity in Error"},
    {0x0011, "Completed"},
    {0x8000, "Offline"},
    {0x8001, "Missing"},
    {0x8002, "Forced Online"},
    {0x8003, "Forced Offline"},
    {0x8004, "Temporary Offline"},
    {0x8005, "Rebuilding"},
    {0x8006, "Media Patrol Running"},
    {0x8007, "Accessible"},
    {0x8008, "Not usable"},
    {0x8009, "Not Present"},
    {0x800A, "Migration Running"},
    {0x800B, "Transition Running"},
    {0x800C, "PDM Running"},
    {0x800D, "Stale"},
    {0x800E, "Spare Check Running"},
    {0x800F, "No Parity Cache"},
    {0x8032, "Critical"},
    {0x8033, "Offline"},
    {0x8034, "Initializing"},
    {0x8035, "Synchronizing"},
    {0x8036, "Redundancy Checking"},
    {0x8037, "Partial Synchoing"},
    {0x8064, "Incomplete"},
    {0x8065, "Missing PD"},
    {0x8066, "Missing Watermark"},
    {0x8067, "Migration Suspended"},
    {0x8068, "Migration Aborted"},
    {0x8069, "Transport Ready"},
    {0x806A, "No Cache"},
    {0x8096, "Orphan Watermark"},
    {0x8097, "BGA Running"},
    {0x8098, "Maintenance"},
    {0x8099, "Not Accessible"},
    {0x809A, "Shutdown"},
    {0xFFFF, "Unknown"},
};
// Adding or removing a row means changing this number too. It checks only the count, so keeping
// the rows in ascending order is left to whoever edits the table.
static_assert(std::size(ls_oiOpStatusInfo) == 53);

}  // namespace

extern "C" {

// The returned text is a constant that lives as long as the program, so callers must not free it.
const char* decod_getStringOpStatus(uint16_t code) {
    const auto* end = std::end(ls_oiOpStatusInfo);
    // Finds the first row whose code is not below the wanted one, which is not yet a match: 0x8010
    // lands on the row for 0x8032.
    const auto* found = std::lower_bound(
        std::begin(ls_oiOpStatusInfo), end, code,
        [](const OpStatusInfo& row, uint16_t wanted) { return row.code < wanted; });
    // The equality test turns such gaps into the unknown text. The test against end must come
    // first, since that position has no row to read; with 0xFFFF as the last row each 16-bit code
    // stops before it.
    if (found == end || found->code != code) return tidecore::decode::kUnknownText;
    return found->text;
}

}  // extern "C"
