/*
 * Checks the firmware opcode table, its lookup function and the setters and getters of the command
 * block. The first test pins the order and value ranges of the rows, and the second leans on that
 * order to compare the lookup with its own binary search over the 16-bit opcodes. The block test
 * does not use the table and compares raw bytes.
 */
#include "tidecore/firmware_command.h"

#include "tidecore/result_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "storage/transport/firmware_command_table.h"

namespace {

TEST(FirmwareCommandTable, HoldsTheSortedRowsWithTheirLockFlags) {
    const auto table = tidecore::firmwareCommandTable();
    ASSERT_EQ(table.size(), 218u);
    EXPECT_EQ(std::count_if(table.begin(), table.end(), [](auto& r) { return r.autoLock == 1; }), 66);
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_LE(table[i].commandClass, 4);
        EXPECT_LE(table[i].autoLock, 1);
        EXPECT_EQ(table[i].reserved, 0u);
        // Strictly rising opcodes rule out duplicates and are what std::lower_bound in the next
        // test needs to find its row.
        if (i > 0) {
            EXPECT_LT(table[i - 1].opcode, table[i].opcode) << i;
        }
    }
}

TEST(FirmwareCommandTable, LooksUpEveryRowAndRefusesTheRest) {
    // Every opcode from 0 to 0xFFFF: table rows are found with their own
    // contents, everything else is refused and OUT is left alone.
    const auto table = tidecore::firmwareCommandTable();
    size_t found = 0;
    for (uint32_t op = 0; op <= 0xFFFF; ++op) {
        FirmwareCommandInfo out;
        // The filler shows whether a refused lookup wrote to the opcode: left alone, it still
        // reads 0xEEEE.
        std::memset(&out, 0xEE, sizeof out);
        const uint32_t rc = fci_getFirmwareCommandInfo(static_cast<uint16_t>(op), &out);
        auto row = std::lower_bound(table.begin(), table.end(), op,
                                    [](auto& r, uint32_t o) { return r.opcode < o; });
        if (row != table.end() && row->opcode == op) {
            ASSERT_EQ(rc, 0u) << std::hex << op;
            EXPECT_EQ(std::memcmp(&out, &*row, sizeof out), 0) << std::hex << op;
            ++found;
        } else {
            ASSERT_EQ(rc, I2_RC_FIRMWARE_COMMAND_NOT_SUPPORTED) << std::hex << op;
            EXPECT_EQ(out.opcode, 0xEEEE);
        }
    }
    EXPECT_EQ(found, 218u);
}

TEST(FirmwareCommandTable, EdgesAndLockFlags) {
    struct Case {
        uint16_t opcode;
        uint32_t rc;
        uint8_t autoLock;
    };
    // 0x410 has to equal I2_RC_FIRMWARE_COMMAND_NOT_SUPPORTED, since the sweep above expects that
    // code for the same opcodes. In the refused rows autoLock is a filler and is not compared.
    const Case cases[] = {
        {0x0105, 0, 0},     {0x2308, 0, 0},     {0x0100, 0x410, 0}, {0x2309, 0x410, 0},
        {0x0303, 0, 1},     {0x0301, 0, 0},     {0x2304, 0, 1},     {0x0107, 0, 0},
        {0x0508, 0x410, 0}, {0x0312, 0x410, 0},  // remaining-time and power-schedule reads
    };
    for (const auto& c : cases) {
        FirmwareCommandInfo out{};
        EXPECT_EQ(fci_getFirmwareCommandInfo(c.opcode, &out), c.rc) << std::hex << c.opcode;
        if (c.rc == 0) {
            EXPECT_EQ(out.opcode, c.opcode);
            EXPECT_EQ(out.autoLock, c.autoLock) << std::hex << c.opcode;
        }
    }
    EXPECT_EQ(fci_getFirmwareCommandInfo(0x0105, nullptr), 0x402u);
}

TEST(FirmwareCommandBlock, BigEndianFieldsLandOnTheirBytes) {
    FirmwareCommandBlock b{};
    fcb_setOpcode(&b, 0x0107);
    fcb_setParameters(&b, 120);
    fcb_setTransferLength(&b, 0x0050);
    fcb_setTransferOffset(&b, 0x1234);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&b);
    // Opcode 0x0107 fills bytes 2 and 3, the parameter 120 ends at byte 9, length 0x0050 fills
    // bytes 10 and 11, and offset 0x1234 fills bytes 12 and 13, high byte first.
    const uint8_t expected[16] = {0, 0, 0x01, 0x07, 0, 0, 0, 0, 0, 120, 0x00, 0x50, 0x12, 0x34, 0, 0};
    EXPECT_EQ(std::memcmp(bytes, expected, 16), 0);
    EXPECT_EQ(fcb_getOpcode(&b), 0x0107);
    EXPECT_EQ(fcb_getParameters(&b), 120u);
    EXPECT_EQ(fcb_getTransferLength(&b), 0x50);
    EXPECT_EQ(fcb_getTransferOffset(&b), 0x1234);
}

}  // namespace
