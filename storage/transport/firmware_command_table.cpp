// The firmware command table: every opcode the library may send, and which of
// them change configuration and so run under the subsystem's configuration
// lock.
#include "storage/transport/firmware_command_table.h"

#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

// {opcode, automatic-lock flag}, sorted by opcode. The command class byte is
// 0 in every row: nothing in the library reads it.
struct Row {
    uint16_t opcode;
    uint8_t autoLock;
};

constexpr Row kRows[] = {
    {0x0105, 0}, {0x0106, 0}, {0x0107, 0}, {0x0108, 0}, {0x0109, 0}, {0x010A, 0}, {0x010B, 0},
    {0x0301, 0}, {0x0302, 0}, {0x0303, 1}, {0x0304, 0}, {0x0305, 0}, {0x0306, 1}, {0x0307, 0},
    {0x0308, 1}, {0x030B, 0}, {0x030C, 0}, {0x0311, 1}, {0x0314, 0}, {0x0315, 0}, {0x0321, 0},
    {0x0350, 1}, {0x0351, 1}, {0x0352, 0}, {0x0353, 0}, {0x0354, 1}, {0x0360, 0}, {0x0400, 0},
    {0x0401, 1}, {0x0402, 0}, {0x0403, 0}, {0x0404, 1}, {0x0405, 0}, {0x0406, 0}, {0x0407, 1},
    {0x0408, 0}, {0x0409, 0}, {0x040A, 1}, {0x040B, 0}, {0x040C, 0}, {0x040D, 1}, {0x040E, 0},
    {0x040F, 1}, {0x0410, 1}, {0x0411, 0}, {0x0412, 0}, {0x0413, 1}, {0x0414, 1}, {0x0415, 1},
    {0x0418, 0}, {0x0424, 0}, {0x04FB, 0}, {0x04FC, 0}, {0x04FD, 0}, {0x04FE, 0}, {0x0501, 0},
    {0x0502, 0}, {0x0503, 0}, {0x0504, 0}, {0x0505, 0}, {0x0601, 1}, {0x0602, 1}, {0x0603, 1},
    {0x0604, 1}, {0x0605, 0}, {0x0606, 1}, {0x0701, 1}, {0x0702, 1}, {0x0703, 1}, {0x0704, 0},
    {0x0705, 0}, {0x0707, 0}, {0x0708, 1}, {0x0709, 1}, {0x070B, 1}, {0x070C, 0}, {0x070E, 0},
    {0x0801, 0}, {0x0802, 0}, {0x0803, 0}, {0x0804, 0}, {0x0805, 0}, {0x0901, 0}, {0x0902, 0},
    {0x0903, 0}, {0x0904, 0}, {0x0905, 0}, {0x0B00, 0}, {0x0B01, 1}, {0x0B02, 1}, {0x0B03, 0},
    {0x0B04, 1}, {0x0B05, 1}, {0x0B06, 1}, {0x0B07, 0}, {0x0B09, 1}, {0x0C01, 0}, {0x0C02, 0},
    {0x0C03, 0}, {0x0C04, 0}, {0x0C05, 0}, {0x0D80, 0}, {0x0D81, 0}, {0x0D82, 0}, {0x0D83, 0},
    {0x0D84, 0}, {0x0D85, 0}, {0x0D86, 0}, {0x0DFA, 0}, {0x0DFE, 0}, {0x0E01, 0}, {0x0E02, 0},
    {0x0E03, 1}, {0x0E04, 0}, {0x0E05, 1}, {0x0E06, 1}, {0x0E07, 1}, {0x0E08, 0}, {0x0E09, 0},
    {0x0E0C, 1}, {0x0E10, 1}, {0x0E11, 1}, {0x0F00, 0}, {0x0F01, 0}, {0x0F02, 0}, {0x0F03, 0},
    {0x0F04, 1}, {0x0F05, 1}, {0x0F06, 0}, {0x0F07, 0}, {0x0F08, 1}, {0x0F0B, 0}, {0x0F0C, 0},
    {0x0F0D, 0}, {0x0F0E, 0}, {0x0F0F, 0}, {0x0F10, 0}, {0x0F12, 1}, {0x0F17, 0}, {0x0F1E, 0},
    {0x1001, 0}, {0x1002, 1}, {0x1100, 0}, {0x1101, 0}, {0x1104, 0}, {0x1200, 1}, {0x1203, 0},
    {0x1204, 0}, {0x1205, 0}, {0x1206, 0}, {0x1207, 1}, {0x1208, 0}, {0x1209, 0}, {0x120A, 0},
    {0x1301, 0}, {0x1305, 0}, {0x1401, 0}, {0x1405, 0}, {0x1500, 0}, {0x1501, 1}, {0x1601, 0},
    {0x1602, 0}, {0x1603, 1}, {0x1604, 0}, {0x1605, 0}, {0x1701, 0}, {0x1702, 0}, {0x1703, 1},
    {0x1704, 0}, {0x1710, 0}, {0x1711, 0}, {0x1712, 1}, {0x1713, 0}, {0x1720, 1}, {0x1801, 0},
    {0x1802, 0}, {0x1803, 0}, {0x1804, 0}, {0x1805, 0}, {0x1806, 0}, {0x1903, 0}, {0x1A11, 0},
    {0x1A12, 0}, {0x1B01, 0}, {0x1B02, 0}, {0x1B03, 1}, {0x1B04, 0}, {0x1B05, 0}, {0x1C01, 1},
    {0x1D01, 0}, {0x1D02, 0}, {0x1D03, 0}, {0x1D04, 0}, {0x1D05, 0}, {0x1E03, 0}, {0x1F01, 0},
    {0x1F02, 0}, {0x1F03, 1}, {0x2001, 0}, {0x2002, 1}, {0x2101, 0}, {0x2102, 0}, {0x2103, 1},
    {0x2104, 0}, {0x2201, 1}, {0x2202, 1}, {0x2203, 1}, {0x2204, 1}, {0x2205, 0}, {0x2206, 0},
    {0x2207, 1}, {0x2208, 1}, {0x2301, 0}, {0x2302, 0}, {0x2303, 1}, {0x2304, 1}, {0x2307, 0},
    {0x2308, 0},
};

constexpr bool strictlySorted() {
    for (size_t i = 1; i < std::size(kRows); ++i)
        if (kRows[i - 1].opcode >= kRows[i].opcode) return false;
    return true;
}
static_assert(strictlySorted(), "command table rows must be sorted and unique");
static_assert(std::size(kRows) == kFirmwareCommandCount);

// The rows as the interface hands them out (8 bytes each).
constexpr auto kTable = [] {
    std::array<FirmwareCommandInfo, kFirmwareCommandCount> table{};
    for (size_t i = 0; i < table.size(); ++i) table[i] = {kRows[i].opcode, 0, kRows[i].autoLock, 0};
    return table;
}();

}  // namespace

const FirmwareCommandInfo* findFirmwareCommand(uint16_t opcode) {
    // Binary search over [low, high].
    int low = 0, high = static_cast<int>(kTable.size()) - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const uint16_t found = kTable[middle].opcode;
        if (found == opcode) return &kTable[middle];
        if (found < opcode)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return nullptr;
}

std::span<const FirmwareCommandInfo> firmwareCommandTable() { return kTable; }

}  // namespace tidecore

extern "C" uint32_t fci_getFirmwareCommandInfo(uint16_t opcode, FirmwareCommandInfo* out) {
    if (out == nullptr) return I2_RC_INVALID_PARAMETER;
    const FirmwareCommandInfo* row = tidecore::findFirmwareCommand(opcode);
    if (row == nullptr) return I2_RC_FIRMWARE_COMMAND_NOT_SUPPORTED;
    *out = *row;
    return I2_RC_NO_ERROR;
}
