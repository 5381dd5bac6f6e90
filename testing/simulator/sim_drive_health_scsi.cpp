// The SCSI half of a drive's health answers: LOG SENSE of the pages a SAS
// drive keeps, MODE SENSE and MODE SELECT of the informational exceptions
// control page (0x1C), SEND DIAGNOSTIC self-tests and REQUEST SENSE.
#include <algorithm>

#include "platform/endian_fields.h"
#include "testing/simulator/sim_drive_health.h"

namespace testing_support::drive_health {
namespace {

constexpr uint8_t kLogSense = 0x4D, kModeSense6 = 0x1A, kModeSense10 = 0x5A, kModeSelect6 = 0x15,
                  kModeSelect10 = 0x55, kSendDiagnostic = 0x1D, kRequestSense = 0x03;
constexpr uint16_t kDataIn = 0x0D81, kDataOut = 0x0D80;
constexpr uint8_t kIecPage = 0x1C, kDexcpt = 0x08, kEwasc = 0x10;
// The reply to page 0x00, in ascending order. It must name the same codes as the cases of
// logPage(), or a host would miss a page or ask for one that is refused.
constexpr uint8_t kPages[] = {0x00, 0x02, 0x03, 0x05, 0x06, 0x0D, 0x0E, 0x10, 0x2F};

using Bytes = std::vector<uint8_t>;

// Grows the buffer when the field reaches past its end, so writing at b.size() appends and writing
// further down overwrites.
void putBe(Bytes& b, size_t at, uint64_t value, size_t width) {
    if (b.size() < at + width) b.resize(at + width, 0);
    platform::writeBe(b.data(), at, value, width);
}

// A log parameter: code, control byte, value.
void parameter(Bytes& page, uint16_t code, uint8_t control, const Bytes& value) {
    // The length field is a single byte, so a value may have at most 255 bytes.
    const size_t at = page.size();
    putBe(page, at, code, 2);
    page.push_back(control);
    page.push_back(static_cast<uint8_t>(value.size()));
    page.insert(page.end(), value.begin(), value.end());
}

Bytes number(uint64_t value, size_t width) {
    Bytes b(width, 0);
    platform::writeBe(b.data(), 0, value, width);
    return b;
}

Bytes text(const std::string& t, size_t width) {
    Bytes b(width, ' ');
    std::copy_n(t.begin(), std::min(t.size(), width), b.begin());
    return b;
}

// The self-test result of an ATA-style status nibble.
uint8_t result(uint8_t status) {
    // The ATA failure codes 5 to 8 all become 7, a failed segment. Codes 0 to 4 and 15 (in
    // progress) mean the same in both sets, and the reserved 9 to 14 become 3, an unknown error.
    if (status >= 5 && status <= 8) return 7;
    return status <= 4 || status == 15 ? status : 3;
}

Bytes selfTestResults(SimObject& d) {
    Bytes page;
    std::vector<SelfTest> tests = selfTests(d);
    // The field holds the kind of the running test, 0 for none. A running test goes in front of
    // the log as parameter 1 and pushes the older ones down.
    if (const auto running = static_cast<uint8_t>(field(d, "selfTestRunning")))
        tests.insert(tests.begin(), SelfTest{running, 15, 0, 0});
    // The page has a fixed size of 20 parameters; those without a test are sent with a value of
    // zeros, and tests past the twentieth are left out.
    for (uint16_t n = 1; n <= 20; ++n) {
        Bytes value(16, 0);
        if (n <= tests.size()) {
            const SelfTest& t = tests[n - 1];
            const uint8_t r = result(t.status);
            // Kind in the top three bits, result in the low nibble: a short test with a read
            // failure is 1 << 5 | 7, or 0x27.
            value[0] = static_cast<uint8_t>(t.kind << 5 | r);
            value[1] = r == 7 ? 1 : 0;
            platform::writeBe(value.data(), 2, t.hours, 2);
            if (r >= 4 && r <= 7) {
                platform::writeBe(value.data(), 4, t.lba, 8);
                value[12] = 0x03, value[13] = 0x11;  // medium error, unrecovered read error
            } else {
                // All ones says that there is no failing address; a 0 would name the first block.
                platform::writeBe(value.data(), 4, ~uint64_t{0}, 8);
            }
        }
        parameter(page, n, 0x03, value);
    }
    return page;
}

// Error counters of one direction: corrected, rereads, totals, bytes and
// uncorrected errors.
Bytes errorCounters(const SimObject& d, const char* corrected, const char* uncorrected, uint64_t gigabytes) {
    Bytes page;
    const uint64_t c = field(d, corrected);
    const uint64_t values[] = {c, 0, c / 2, c, c, gigabytes * 1000000000ull, field(d, uncorrected)};
    // The index is the parameter code. Code 5, the bytes processed, needs 8 bytes, because 5
    // gigabytes are already too many for 4.
    for (uint16_t code = 0; code < 7; ++code) parameter(page, code, 0x02, number(values[code], code == 5 ? 8 : 4));
    return page;
}

// Each case fills only the parameters, and the four-byte page header is put in front at the end.
// The result is the whole page; cutting it to the host's allocation length is left to
// scsiAnswer().
std::optional<Bytes> logPage(SimObject& d, uint8_t code) {
    Bytes params;
    switch (code) {
        case 0x00: params.assign(std::begin(kPages), std::end(kPages)); break;
        case 0x02: params = errorCounters(d, "correctedWrites", "uncorrectedWrites", field(d, "gigabytesWritten")); break;
        case 0x03: params = errorCounters(d, "correctedReads", "uncorrectedReads", field(d, "gigabytesRead")); break;
        case 0x05: params = errorCounters(d, "correctedVerifies", "uncorrectedVerifies", field(d, "gigabytesRead") / 10); break;
        case 0x06: parameter(params, 0, 0x02, number(field(d, "nonMediumErrors"), 4)); break;
        case 0x0D:
            parameter(params, 0, 0x03, {0, static_cast<uint8_t>(field(d, "temperature"))});
            parameter(params, 1, 0x03, {0, static_cast<uint8_t>(field(d, "tripTemperature"))});
            break;
        case 0x0E: {
            const std::string year = d.text("manufactureYear"), week = d.text("manufactureWeek");
            Bytes date = text(year, 4), when = text(week, 2);
            date.insert(date.end(), when.begin(), when.end());
            parameter(params, 1, 0x01, date);
            parameter(params, 2, 0x02, text("", 6));
            parameter(params, 3, 0x01, number(field(d, "startStopLimit"), 4));
            parameter(params, 4, 0x02, number(field(d, "startStopCycles"), 4));
            break;
        }
        case 0x10: params = selfTestResults(d); break;
        case 0x2F: {
            const bool failing = field(d, "healthFailing") != 0;
            // ASC, ASCQ and temperature. A healthy drive reports 0 for both codes, a failing one
            // 0x5D with its failureAscq.
            parameter(params, 0, 0x03,
                      {static_cast<uint8_t>(failing ? 0x5D : 0), static_cast<uint8_t>(failing ? field(d, "failureAscq") : 0),
                       static_cast<uint8_t>(field(d, "temperature")), 0});
            break;
        }
        default: return std::nullopt;
    }
    // The length leaves out the header itself: two temperature parameters of 6 bytes give 12 in a
    // page of 16.
    Bytes page{code, 0};
    putBe(page, 2, params.size(), 2);
    page.insert(page.end(), params.begin(), params.end());
    return page;
}

// Page 0x1C as page control PC asks: current, changeable, default or saved.
Bytes iecPage(const SimObject& d, uint8_t pc) {
    Bytes p{0x80 | kIecPage, 0x0A};
    // Set bits mark what a host may change, so this answer does not depend on the drive's fields.
    if (pc == 1) {
        Bytes mask{0x9D, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        p.insert(p.end(), mask.begin(), mask.end());
        return p;
    }
    // Defaults (2) are fixed values; current (0) and saved (3) both come from the drive's fields,
    // as the simulator keeps one copy. EWASC is set when exceptions are on, DEXCPT when they are
    // off.
    const bool on = pc == 2 || field(d, "smartEnabled");
    p.push_back(on ? kEwasc : kDexcpt);
    p.push_back(static_cast<uint8_t>(pc == 2 ? 6 : field(d, "exceptionMode")));
    putBe(p, 4, pc == 2 ? 0 : field(d, "exceptionInterval"), 4);
    putBe(p, 8, pc == 2 ? 1 : field(d, "exceptionCount"), 4);
    return p;
}

SimReply modeSense(const SimObject& d, std::span<const uint8_t> cdb, bool ten) {
    if ((cdb[2] & 0x3F) != kIecPage) return fail(kInvalidField);
    const Bytes page = iecPage(d, cdb[2] >> 6);
    const Bytes descriptor{0, 0, 0, 0, 0, 0, 0x02, 0x00};  // 512-byte blocks
    // The 8 at the end is the length of the block descriptor that follows and must change with it.
    Bytes reply = ten ? Bytes{0, 0, 0, 0x10, 0, 0, 0, 8} : Bytes{0, 0, 0x10, 8};
    reply.insert(reply.end(), descriptor.begin(), descriptor.end());
    reply.insert(reply.end(), page.begin(), page.end());
    if (ten)
        putBe(reply, 0, reply.size() - 2, 2);
    else
        reply[0] = static_cast<uint8_t>(reply.size() - 1);
    // The cut comes after the length field is written, so a host that asked for too little still
    // learns the full size. The 6-byte form has 4 + 8 + 12 = 24 bytes and says 23, since the field
    // does not count itself.
    const size_t asked = ten ? platform::readBe(cdb.data(), 7, 2) : cdb[4];
    reply.resize(std::min(reply.size(), asked));
    return data(std::move(reply));
}

SimReply modeSelect(SimObject& d, std::span<const uint8_t> cdb, std::span<const uint8_t> list, bool ten) {
    const size_t length = ten ? platform::readBe(cdb.data(), 7, 2) : cdb[4];
    const size_t header = ten ? 8 : 4;
    // The page format bit must be set, the whole list must have arrived, and it must hold at least
    // the mode header.
    if (!(cdb[1] & 0x10) || list.size() < length || length < header) return fail(kInvalidField);
    const size_t at = header + (ten ? platform::readBe(list.data(), 6, 2) : list[3]);
    // The 12-byte page must lie within the list. Bit 0x80, which MODE SENSE sets on this page, is
    // reserved here, so a host that sends a page back must clear it first.
    if (at + 12 > length || (list[at] & 0x3F) != kIecPage || (list[at] & 0x80)) return fail(kInvalidField);
    const uint8_t* p = list.data() + at;
    // The same field as ATA SMART enable and disable, so setting DEXCPT also makes the ATA SMART
    // commands abort until SMART is on again.
    setField(d, "smartEnabled", (p[2] & kDexcpt) ? 0 : 1);
    setField(d, "exceptionMode", p[3] & 0x0F);
    setField(d, "exceptionInterval", platform::readBe(p, 4, 4));
    setField(d, "exceptionCount", platform::readBe(p, 8, 4));
    return data({});
}

}  // namespace

// A command not listed gives nullopt, so the caller can answer it elsewhere. A listed one whose
// OPCODE has the wrong data direction is refused as an invalid field.
std::optional<SimReply> scsiAnswer(SimObject& d, uint16_t opcode, std::span<const uint8_t> cdb,
                                   std::span<const uint8_t> parameters) {
    switch (cdb[0]) {
        case kLogSense: {
            if (opcode != kDataIn) return fail(kInvalidField);
            // The two top bits are the page control and are dropped: every kind of value gets the
            // current one.
            auto page = logPage(d, cdb[2] & 0x3F);
            if (!page) return fail(kInvalidField);
            page->resize(std::min<size_t>(page->size(), platform::readBe(cdb.data(), 7, 2)));
            return data(std::move(*page));
        }
        case kModeSense6:
        case kModeSense10:
            if (opcode != kDataIn) return fail(kInvalidField);
            return modeSense(d, cdb, cdb[0] == kModeSense10);
        case kModeSelect6:
        case kModeSelect10:
            if (opcode != kDataOut) return fail(kInvalidField);
            return modeSelect(d, cdb, parameters, cdb[0] == kModeSelect10);
        case kSendDiagnostic: {
            // Codes 1 and 2 start a background test and 4 aborts it. Code 0 succeeds without a
            // test, and the rest, foreground tests among them, are refused.
            const uint8_t code = cdb[1] >> 5;
            if (code == 1 || code == 2) startSelfTest(d, code);
            else if (code == 4) abortSelfTest(d);
            else if (code != 0) return fail(kInvalidField);
            return data({});
        }
        case kRequestSense: {
            Bytes sense(18, 0);
            // Fixed-format sense, 8 bytes and 10 more, with the key left at 0 (no sense) whatever
            // the drive's health.
            sense[0] = 0x70, sense[7] = 10;
            sense.resize(std::min<size_t>(sense.size(), cdb[4]));
            return data(std::move(sense));
        }
        default: return std::nullopt;
    }
}

}  // namespace testing_support::drive_health
