// The health summary of every drive of every subsystem the storage client
// finds: each subsystem's drives are listed, their health is collected with
// diskutil_smartGetInfo (verbose) and the drive-health report is printed
// one line a drive, from its own lines (state, health, temperature), with
// the sense data of the drive's last failed command.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tidecore/decode_phydrv.h"
#include "tidecore/device_id.h"
#include "tidecore/i2_drives.h"
#include "tidecore/result_codes.h"
#include "tidecore/smart_health.h"
#include "tidecore/storage_client.h"

namespace {

// Starts the storage client, runs discovery and works through the subsystems one by one. For each,
// the drive list is reshaped into one flat array of SMART records; collection fills that array,
// the decoder turns it into text, and the text is cut back into one block per drive. The array is
// the shared state: block N of the text is matched with record N of the array, so both must keep
// the same order. Failures after start-up are printed and the run goes on, ending with exit code
// 0.
constexpr uint32_t kSession = 1;
constexpr size_t kHeader = 64, kDriveRecord = 264;
constexpr size_t kDriveIdAt = 4, kDriveTypeAt = 102, kDriveModelAt = 104, kDriveModelSize = 40;
constexpr uint16_t kSasType = 4, kNvmeType = 7;

// Little-endian read of up to 4 bytes, whatever the host's byte order: the bytes 34 12 with width
// 2 give 0x1234.
uint32_t le(const uint8_t* at, size_t width) {
    uint32_t v = 0;
    for (size_t i = width; i-- > 0;) v = v << 8 | at[i];
    return v;
}

// The value of the report line "KEY: value" in BLOCK, without its leading blanks.
std::string valueOf(const std::string& block, const char* key) {
    // The newline put before both block and key lets the first line match too, and keeps a key
    // from matching in the middle of a line.
    const std::string lines = "\n" + block, k = "\n" + std::string(key) + ":";
    const size_t at = lines.find(k);
    if (at == std::string::npos) return {};
    size_t from = lines.find_first_not_of(' ', at + k.size());
    if (from == std::string::npos) return {};
    // A key with nothing after it leaves from on the newline, so the length is 0 and the result is
    // empty, the same as for a missing key.
    return lines.substr(from, lines.find('\n', from) - from);
}

// Text before the first rule is ignored; each rule opens a block that runs to the next rule or to
// the end of the report.
void summarise(const std::string& report, const SmartRequest& request) {
    const std::string rule(79, '-');
    uint32_t drive = 0;
    for (size_t at = report.find(rule); at != std::string::npos; ++drive) {
        const size_t next = report.find(rule, at + rule.size());
        const std::string block = report.substr(at + rule.size(), next == std::string::npos ? std::string::npos : next - at - rule.size());
        // The report may label the temperature in either of two ways; the second is tried only
        // when the first gives nothing.
        std::string temperature = valueOf(block, "Current Drive Temperature");
        if (temperature.empty()) temperature = valueOf(block, "Current Temperature");
        std::string health = valueOf(block, "SMART Health Status");
        char line[256];
        int n = std::snprintf(line, sizeof line, "    PdId %-3s %-14s %-5s SMART %-13s health %-16s temperature %-10s",
                              valueOf(block, "PdId").c_str(), valueOf(block, "Model Number").c_str(),
                              valueOf(block, "Drive Type").c_str(), valueOf(block, "SMART Status").c_str(),
                              health.empty() ? "-" : health.c_str(), temperature.empty() ? "-" : temperature.c_str());
        const uint8_t* record = request.sr_pDrives + size_t{SMART_DRIVE_RECORD_SIZE} * drive;
        // snprintf returns the length it wanted, so n of 256 or more means a cut line with no room
        // to append. The sense length must be at least 14 because byte 13 is read below.
        if (n > 0 && static_cast<size_t>(n) < sizeof line && drive < request.sr_u32Count &&
            record[SMART_DRIVE_SENSE_LENGTH] >= 14) {
            // Fixed-format SCSI sense: key in the low four bits of byte 2, then ASC and ASCQ.
            // Bytes 05, 24 and 00 print as "sense 05/24/00".
            const uint8_t* sense = record + SMART_DRIVE_SENSE;
            std::snprintf(line + n, sizeof line - n, " sense %02x/%02x/%02x", sense[2] & 0x0F, sense[12], sense[13]);
        }
        std::string out = line;
        out.erase(out.find_last_not_of(' ') + 1);
        std::printf("%s\n", out.c_str());
        at = next;
    }
}

void subsystem(uint16_t number) {
    const DeviceId device = makeDeviceId(number, 0);
    // Room for the header and the 64 records requested below, 64 + 64 * 264 = 16960 bytes; a
    // larger oqr_u32Count needs a larger buffer.
    std::vector<uint8_t> list(kHeader + 64 * kDriveRecord);
    ObjectQueryRequest q{};
    q.oqr_u32StartId = 0;
    q.oqr_u32Count = 64;
    if (uint32_t rc = i2_getPhyDrvInfo(device, kSession, &q, list.data(), static_cast<uint32_t>(list.size()))) {
        std::printf("  subsystem %u: drives: 0x%x %s\n", number, rc, getErrorDescription(rc));
        return;
    }
    std::vector<uint8_t> drives;
    for (size_t at = kHeader; at + kDriveRecord <= list.size(); at += kDriveRecord) {
        const uint8_t* d = &list[at];
        if (le(d + 2, 2) == 0) break;  // no more records
        const auto type = static_cast<uint16_t>(le(d + kDriveTypeAt, 2));
        // NVMe drives get no SMART record, so they are missing from the printed count and an index
        // into drives is not an index into list.
        if (type == kNvmeType) continue;
        const size_t r = drives.size();
        drives.resize(r + SMART_DRIVE_RECORD_SIZE, 0);
        // The list's id is raised by one for the SMART record: 0 becomes 1.
        const auto pdId = static_cast<uint16_t>(le(d + kDriveIdAt, 2) + 1);
        std::memcpy(&drives[r + SMART_DRIVE_PDID], &pdId, 2);
        drives[r + SMART_DRIVE_TYPE] = type == kSasType ? SMART_DRIVE_TYPE_SCSI : SMART_DRIVE_TYPE_ATA;
        std::memcpy(&drives[r + SMART_MODEL_NUMBER], d + kDriveModelAt, kDriveModelSize);
    }
    SmartRequest request{};
    request.sr_u32Count = static_cast<uint32_t>(drives.size() / SMART_DRIVE_RECORD_SIZE);
    request.sr_u32Kind = SMART_INFO_VERBOSE;
    // Taken only after the loop, since each resize may move the array.
    request.sr_pDrives = drives.data();
    std::printf("  subsystem %u: %u drive(s)\n", number, request.sr_u32Count);
    std::fflush(stdout);
    if (uint32_t rc = diskutil_smartGetInfo(device, kSession, &request))
        std::printf("  collection ended with 0x%x (%s)\n", rc, getErrorDescription(rc));
    // Zero-filled, so the text still reads as an empty string if the decoder writes nothing.
    std::vector<char> text(1 << 20, '\0');
    diskutil_decod_smartLog(text.data(), text.size(), &request);
    summarise(text.data(), request);
}

}  // namespace

int main() {
    I2ClientInitParams params{};
    params.iip_u32Version = uint32_t{I2_INTERFACE_VERSION_MAGIC} << 16 | 1;
    if (uint32_t rc = i2_initialize(&params)) {
        std::printf("drive health: storage client: 0x%x %s\n", rc, getErrorDescription(rc));
        return 1;
    }
    uint32_t found = 0;
    // The code is kept rather than acted on at once: subsystems that were counted are still
    // visited, and found stays 0 if the count call leaves it alone.
    const uint32_t rc = i2_discover(0);
    i2_getNumberOfSubsystem(&found);
    std::printf("Drive health: %u subsystem(s)\n", found);
    if (rc) std::printf("  discovery: 0x%x %s\n", rc, getErrorDescription(rc));
    for (uint32_t s = 1; s <= found; ++s) subsystem(static_cast<uint16_t>(s));
    i2_finalize();
    return 0;
}
