// The ATA half of a drive's health answers: SMART READ DATA and READ
// THRESHOLDS with the attributes worked out from the drive's health fields,
// the self-test log (log 0x06), the summary error log (log 0x01), the SCT
// status (log 0xE0, SATA drives only), RETURN STATUS, enable and disable,
// and the off-line self-tests.
#include <algorithm>

#include "testing/simulator/sim_drive_health.h"

namespace testing_support::drive_health {
namespace {

constexpr uint8_t kSmart = 0xB0, kDiagnostic = 0x90;
constexpr uint16_t kDataIn = 0x0D81, kNoData = 0x0D82;
constexpr size_t kSector = 512;

// One row feeds two replies: values() sends id, flags, value, worst and raw, and thresholds()
// sends id and threshold. Keeping them together stops the two sectors from disagreeing.
struct Attribute {
    uint8_t id;
    uint16_t flags;
    uint8_t value, worst, threshold;
    uint64_t raw;
};

std::vector<Attribute> attributes(const SimObject& d) {
    const bool failing = field(d, "healthFailing") != 0;
    const uint64_t reallocated = field(d, "reallocatedSectors");
    const uint64_t temperature = field(d, "temperature");
    const uint64_t lowest = field(d, "lowestTemperature"), highest = field(d, "highestTemperature");
    // A healthy drive loses one point per 64 reallocated sectors, so 640 give 90. The loss is
    // capped at 90, which leaves at least 10, above attribute 5's threshold of 5. Only
    // healthFailing, with its value of 3, takes the attribute below the threshold.
    const auto worn = static_cast<uint8_t>(failing ? 3 : 100 - std::min<uint64_t>(reallocated / 64, 90));
    return {
        {1, 0x000B, 100, 100, 16, 0},
        {3, 0x0007, 140, 140, 24, 412 | (uint64_t{398} << 16)},
        {4, 0x0012, 100, 100, 0, field(d, "powerCycles")},
        {5, 0x0033, worn, worn, 5, reallocated},
        {9, 0x0012, 98, 98, 0, field(d, "powerOnHours")},
        {10, 0x0013, 100, 100, 60, 0},
        {12, 0x0032, 100, 100, 0, field(d, "powerCycles")},
        {194, 0x0002, static_cast<uint8_t>(temperature), static_cast<uint8_t>(highest), 0,
         temperature | lowest << 16 | highest << 32},
        {196, 0x0032, 100, 100, 0, reallocated / 8},
        {197, 0x0022, 100, 100, 0, field(d, "pendingSectors")},
        {198, 0x0008, 100, 100, 0, field(d, "uncorrectableSectors")},
        {199, 0x000A, 200, 200, 0, field(d, "crcErrors")},
    };
}

// A SMART sector with its revision and checksum (byte 511: all bytes sum to 0).
std::vector<uint8_t> sector(uint16_t revision) {
    std::vector<uint8_t> s(kSector, 0);
    putLe(s, 0, revision, 2);
    return s;
}

// Must come last, once every other byte is in place, since any later write would break the sum. If
// the first 511 bytes add up to 0x30, the last one becomes 0xD0; a sum of 0 gives 0x100, which the
// cast turns into 0.
SimReply sealed(std::vector<uint8_t> s) {
    uint8_t sum = 0;
    for (size_t i = 0; i + 1 < kSector; ++i) sum = static_cast<uint8_t>(sum + s[i]);
    s[kSector - 1] = static_cast<uint8_t>(0x100 - sum);
    return data(std::move(s));
}

// The high nibble is the state and the low one the tenths still to run. A running test with 9 left
// gives 0xF9; otherwise the newest logged test decides, so a read failure (7) gives 0x70 and an
// empty log 0.
uint8_t executionStatus(SimObject& d) {
    if (field(d, "selfTestRunning")) return static_cast<uint8_t>(0xF0 | (field(d, "selfTestRemaining") & 0x0F));
    const auto tests = selfTests(d);
    return tests.empty() ? 0 : static_cast<uint8_t>(tests.front().status << 4);
}

SimReply values(SimObject& d) {
    auto s = sector(0x0010);
    const auto list = attributes(d);
    for (size_t i = 0; i < list.size(); ++i) {
        // Entries of 12 bytes follow the two revision bytes. The twelve attributes end at byte
        // 146, well short of the fixed fields from byte 362 on.
        const size_t at = 2 + 12 * i;
        s[at] = list[i].id;
        putLe(s, at + 1, list[i].flags, 2);
        s[at + 3] = list[i].value, s[at + 4] = list[i].worst;
        // Raw values take six bytes, low byte first. For attribute 194, 35 degrees with a range of
        // 20 to 45 is sent as 35, 0, 20, 0, 45, 0.
        putLe(s, at + 5, list[i].raw, 6);
    }
    s[362] = 0x82;  // off-line collection completed, automatic collection on
    s[363] = executionStatus(d);
    putLe(s, 364, 600, 2);
    s[367] = 0x5F;  // off-line, abort, self-tests
    putLe(s, 368, 0x0003, 2);
    s[370] = 0x01;  // error logging
    // Recommended polling times in minutes: 2 for the short self-test, 180 for the extended one.
    s[372] = 2, s[373] = 180;
    return sealed(std::move(s));
}

SimReply thresholds(const SimObject& d) {
    auto s = sector(0x0010);
    const auto list = attributes(d);
    // Uses the same slot for the same id as values(), because both walk the list from attributes()
    // in order.
    for (size_t i = 0; i < list.size(); ++i) s[2 + 12 * i] = list[i].id, s[3 + 12 * i] = list[i].threshold;
    return sealed(std::move(s));
}

// Oldest first in descriptors 0 on; byte 508 the newest one's number.
SimReply selfTestLog(SimObject& d) {
    auto s = sector(1);
    auto tests = selfTests(d);
    // selfTests() gives the newest first. After the reversal the newest of three tests sits in
    // descriptor 3, so the count written to byte 508 is also its number. The 21 descriptors of
    // kMaxSelfTests end at byte 506, just below that index.
    std::reverse(tests.begin(), tests.end());
    for (size_t i = 0; i < tests.size(); ++i) {
        const size_t at = 2 + 24 * i;
        s[at] = tests[i].kind;
        s[at + 1] = static_cast<uint8_t>(tests[i].status << 4);
        putLe(s, at + 2, tests[i].hours, 2);
        putLe(s, at + 5, tests[i].lba, 4);
    }
    s[508] = static_cast<uint8_t>(tests.size());
    return sealed(std::move(s));
}

// The last five of the drive's errors, each an uncorrectable READ DMA EXT
// after a queued read, at LBAs from the failing one on.
SimReply errorLog(const SimObject& d) {
    auto s = sector(1);
    s[0] = 1;
    const auto count = static_cast<uint16_t>(field(d, "ataErrors"));
    const auto hours = field(d, "powerOnHours");
    // With 7 errors this visits 3 to 7; with none the loop does not run and the log stays empty.
    for (uint32_t k = count > 4 ? count - 4u : 1u; k <= count; ++k) {
        // Five 90-byte slots are used as a ring. Of 7 errors, 6 and 7 take slots 0 and 1 while 3
        // to 5 stay in slots 2 to 4.
        const size_t at = 2 + 90 * ((k - 1) % 5);
        const auto lba = static_cast<uint32_t>(field(d, "failedLba") + (k - 1) * 8);
        const uint32_t ms = k * 3600000u + 12345u;
        // Each error has room for five 12-byte commands, oldest first. Only the last two are
        // filled: the queued read, stamped 5 ms earlier, and the READ DMA EXT that failed.
        for (int r = 3; r < 5; ++r) {
            const size_t c = at + 12 * r;
            s[c + 2] = 8;
            s[c + 3] = lba & 0xFF, s[c + 4] = (lba >> 8) & 0xFF, s[c + 5] = (lba >> 16) & 0xFF;
            s[c + 6] = static_cast<uint8_t>(0x40 | ((lba >> 24) & 0x0F));
            s[c + 7] = r == 3 ? 0x60 : 0x25;
            putLe(s, c + 8, ms - (r == 3 ? 5 : 0), 4);
        }
        const size_t e = at + 60;
        s[e + 1] = 0x40, s[e + 2] = 8;  // UNC
        s[e + 3] = lba & 0xFF, s[e + 4] = (lba >> 8) & 0xFF, s[e + 5] = (lba >> 16) & 0xFF;
        s[e + 6] = static_cast<uint8_t>(0x40 | ((lba >> 24) & 0x0F));
        s[e + 7] = 0x51;
        s[at + 87] = 0x03;  // active or idle
        // The newest error happened at the present power-on hour and each earlier one an hour
        // before the next, never below 0. At 100 hours with 3 errors the first is dated 98.
        putLe(s, at + 88, hours > count - k ? hours - (count - k) : 0, 2);
    }
    // The one-based slot of the newest error, which must follow the ring above: 7 errors give 2,
    // and 0 means no errors.
    s[1] = count ? static_cast<uint8_t>((count - 1) % 5 + 1) : 0;
    putLe(s, 452, count, 2);
    return sealed(std::move(s));
}

SimReply sctStatus(const SimObject& d) {
    auto s = sector(3);
    putLe(s, 2, 0x0100, 2);
    putLe(s, 4, 1, 2);
    s[10] = field(d, "selfTestRunning") ? 3 : 0;
    const auto t = static_cast<uint8_t>(field(d, "temperature"));
    const auto lo = static_cast<uint8_t>(field(d, "lowestTemperature"));
    const auto hi = static_cast<uint8_t>(field(d, "highestTemperature"));
    // The extremes since power-on are made up from the lifetime ones but kept on the right side of
    // the current temperature. At 22 degrees with a lifetime range of 20 to 45 they are 22 and 43.
    s[200] = t, s[201] = static_cast<uint8_t>(std::min<int>(t, lo + 5)), s[202] = static_cast<uint8_t>(std::max<int>(t, hi - 2));
    s[203] = lo, s[204] = hi, s[205] = static_cast<uint8_t>((lo + hi) / 2);
    // Sent through data() and not sealed(), as the SCT status sector has no checksum.
    return data(std::move(s));
}

}  // namespace

// BLOCK must hold at least 12 bytes, as the registers are read before any check. A command or
// SMART feature not handled here gives nullopt, while a known one that is refused gives a failed
// reply.
std::optional<SimReply> ataAnswer(SimObject& d, uint16_t opcode, std::span<const uint8_t> block) {
    const uint8_t command = block[11], features = block[1], lbaLow = block[5];
    if (command == kDiagnostic) {
        if (opcode != kDataIn) return fail(kInvalidField);
        std::vector<uint8_t> result(kSector, 0);
        result[0] = 0x01;  // no error
        return data(std::move(result));
    }
    if (command != kSmart) return std::nullopt;
    const bool reads = features == 0xD0 || features == 0xD1 || features == 0xD5;
    const bool plain = features == 0xD8 || features == 0xD9 || features == 0xDA || features == 0xD4;
    if (!reads && !plain) return std::nullopt;
    if (opcode != (reads ? kDataIn : kNoData)) return fail(kInvalidField);
    // Handled before the smartEnabled check; otherwise a drive with SMART turned off could not be
    // turned on again.
    if (features == 0xD8) {
        setField(d, "smartEnabled", 1);
        return data({});
    }
    if (!field(d, "smartEnabled")) return fail(kAborted);
    switch (features) {
        case 0xD9: setField(d, "smartEnabled", 0); return data({});
        case 0xDA: return field(d, "healthFailing") ? fail(failurePrediction(d)) : data({});
        case 0xD0: return values(d);
        case 0xD1: return thresholds(d);
        case 0xD4:
            // LBA low picks the test: 1 short, 2 extended, 0x7F abort. Other values succeed and
            // change nothing.
            if (lbaLow == 1 || lbaLow == 2) startSelfTest(d, lbaLow);
            if (lbaLow == 0x7F) abortSelfTest(d);
            return data({});
        default: break;  // READ LOG
    }
    // Only READ LOG (0xD5) gets here, with the log address in LBA low. An address the drive lacks
    // ends as aborted.
    if (lbaLow == 0x06) return selfTestLog(d);
    if (lbaLow == 0x01) return errorLog(d);
    if (lbaLow == 0xE0 && !isSas(d)) return sctStatus(d);
    return fail(kAborted);
}

}  // namespace testing_support::drive_health
