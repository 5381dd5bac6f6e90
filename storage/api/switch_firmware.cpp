// Switch image files and the switch firmware download.
#include "storage/api/switch_firmware.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "storage/api/pci_bridge_framework.h"
#include "storage/api/storage_client_state.h"

namespace tidecore {
namespace {

// Reads the header of a switch image file, names its type and generation, and downloads images to
// a switch in pieces. The info calls check the file and its magic before they take any field from
// the header. The download sends one management command per piece through fwCommand, judges the
// status that comes back, and asks for the status once more at the end. While it runs, is_running
// and the progress value on the object tell others how far it is; the header parsing uses neither.
constexpr size_t kHeaderVersionAt = 12, kImageTypeAt = 24, kCrcAt = 84, kSecureAt = 600;

// The copy works at any alignment but takes the bytes in host order, so it relies on a
// little-endian host.
uint32_t le32(const uint8_t* at) {
    uint32_t v = 0;
    std::memcpy(&v, at, sizeof v);
    return v;
}

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// Repeats short reads until LENGTH bytes are in. End of file counts as failure just like an error,
// so true means the whole range was filled. pread leaves the descriptor's position alone.
bool readAt(int fd, uint64_t offset, void* out, size_t length) {
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, static_cast<uint8_t*>(out) + done, length - done, static_cast<off_t>(offset + done));
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

struct TypeName {
    uint32_t type;
    const char* name;
};
constexpr TypeName kTypes[] = {{0, "BOOT"}, {1, "MAP"}, {2, "IMG"}, {3, "CFG"}, {4, "NVLOG"},
                               {5, "SEEPROM"}, {6, "KEY"}, {7, "BL2"}, {8, "RIOT"}};

struct StatusText {
    uint64_t code;
    const char* text;
};
constexpr StatusText kStatusTexts[] = {
    {kDlHeaderIncorrect, "Header incorrect"},
    {kDlOffsetIncorrect, "Offset incorrect"},
    {kDlCrcIncorrect, "CRC incorrect"},
    {kDlLengthIncorrect, "Length incorrect"},
    {kDlHardwareError, "Hardware Error"},
    {kDlPackageTooSmall, "Package length less than 32 bytes"},
    {kDlTimeout, "Download Timeout"},
    {kDlSignatureAlloc, "Signature memory allocation failed"},
    {kDlErrorOffset, "Data offset error during programming"},
    {kDlReadOnlyPartition, "Programming a read-only partition"},
    {kDlRunningPartition, "Programming a running partition"},
    {kDlNotAllowed, "Programming not allowed over this interface"},
    {kDlNoFile, "No Image Transferred"},
    {kDlErrorProgram, "Failed to program to flash"},
    {kDlXmlMismatch, "Activation failed due to XML version mismatch"},
    {kDlUnknownActivation, "Activation failed due to unknown error"},
    {kDlSeeprom, "SEEPROM download failed"},
    {kDlSeepromTwiNotEnabled, "SEEPROM or related TWI bus isn't enabled"},
    {kDlReady, "No return code found."},
};

// The reason text is dropped, so callers learn only whether the command went through; the switch's
// own verdict is in OUTPUT. The callers here each supply kMrpcPayload bytes for it.
bool fwCommand(uint32_t connection, const std::vector<uint8_t>& input, uint8_t* output) {
    uint32_t returned = 0;
    std::string why;
    return PCIBridgeFramework::runMrpc(connection, kMrpcFirmwareDownload, input.data(), input.size(), output, returned,
                                       why);
}

// Nothing checks the range: AT + 4 must lie within the vector. The download sizes it to
// kMrpcPayload before writing at 4, 8 and 12.
void putLe32(std::vector<uint8_t>& v, size_t at, uint32_t value) { std::memcpy(v.data() + at, &value, sizeof value); }

}  // namespace

// The one instance is built on the first call, and the language makes that safe when threads race.
// Its progress state is therefore common to all who use it.
SwitchtecFWUpgrade& SwitchtecFWUpgrade::shared_client() {
    static SwitchtecFWUpgrade client;
    return client;
}

// Only the top byte counts: 0x04050000 >> 24 is 4, which is Gen4.
SwitchGeneration switchtec_fw_version_to_gen(uint32_t version) {
    switch (version >> 24) {
        case 3: return SwitchGeneration::Gen3;
        case 4: return SwitchGeneration::Gen4;
        case 5: return SwitchGeneration::Gen5;
        default: return SwitchGeneration::Unknown;
    }
}

bool SwitchtecFWUpgrade::parseGen45FromFD(int fd, SwitchImageInfo& info, std::string* error) {
    uint8_t header[kGen45HeaderSize];
    // The result is kept until after the rewind, so the descriptor is back at offset 0 on failure
    // too. A file shorter than the header fails here and gets the same message as a wrong magic.
    const bool read = readAt(fd, 0, header, sizeof header);
    ::lseek(fd, 0, SEEK_SET);
    if (!read || std::memcmp(header, "MSCC", 4) != 0 || std::memcmp(header + 4, "_MD ", 4) != 0) {
        setError(error, "Unrecognized firmware file magic");
        return false;
    }
    info.headerVersion = le32(header + kHeaderVersionAt);
    info.partitionType = le32(header + kImageTypeAt);
    info.imageCrc = le32(header + kCrcAt);
    info.secure = le32(header + kSecureAt) != 0;
    info.generation = switchtec_fw_version_to_gen(info.headerVersion);
    // This header layout is taken for Gen4 and Gen5 only, so a version that maps to Gen3 becomes
    // Unknown. The parse still succeeds and the other fields stay usable.
    if (info.generation != SwitchGeneration::Gen4 && info.generation != SwitchGeneration::Gen5)
        info.generation = SwitchGeneration::Unknown;
    return true;
}

std::optional<SwitchImageInfo> SwitchtecFWUpgrade::infoWithFileDescriptor(int fd, std::string* error) {
    struct stat st {};
    // Only regular files pass: the size comes from st_size and the reads are positioned, neither
    // of which works for a pipe.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        setError(error, "Invalid file descriptor");
        return std::nullopt;
    }
    char magic[4];
    if (!readAt(fd, 0, magic, sizeof magic)) {
        setError(error, "Failed to read file magic");
        return std::nullopt;
    }
    // Three bytes are compared, so any fourth byte matches. This test comes before the general one
    // to give such files their own message.
    if (std::memcmp(magic, "PMC", 3) == 0) {
        setError(error, "Not supported!");
        return std::nullopt;
    }
    if (std::memcmp(magic, "MSCC", 4) != 0) {
        setError(error, "Unrecognized firmware file magic");
        return std::nullopt;
    }
    SwitchImageInfo info;
    info.fileSize = static_cast<uint64_t>(st.st_size);
    if (!parseGen45FromFD(fd, info, error)) return std::nullopt;
    return info;
}

std::optional<SwitchImageInfo> SwitchtecFWUpgrade::infoWithFileAtPath(const std::string& path, std::string* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setError(error, "Failed to open " + path);
        return std::nullopt;
    }
    // The result holds plain values and does not need the descriptor, so the file can be closed
    // before returning.
    auto info = infoWithFileDescriptor(fd, error);
    ::close(fd);
    return info;
}

std::string SwitchtecFWUpgrade::firmwareGenerationStringFromInfo(const SwitchImageInfo& info) {
    switch (info.generation) {
        case SwitchGeneration::Gen3: return "GEN3";
        case SwitchGeneration::Gen4: return "GEN4";
        case SwitchGeneration::Gen5: return "GEN5";
        default: return "UNKNOWN";
    }
}

std::string SwitchtecFWUpgrade::firmwareTypeStringFromInfo(const SwitchImageInfo& info) {
    for (const auto& t : kTypes)
        if (t.type == info.partitionType) return t.name;
    return "UNKNOWN";
}

std::string SwitchtecFWUpgrade::switchtec_fw_perror(uint64_t code) {
    for (const auto& s : kStatusTexts)
        if (s.code == code) return s.text;
    char text[48];
    // The longest text takes 17 characters, 16 hex digits, 2 closing characters and the
    // terminator, 36 in all, which fits in 48.
    std::snprintf(text, sizeof text, "Unknown Error (0x%llx)\n", static_cast<unsigned long long>(code));
    return text;
}

// The wide return type keeps failure apart from any status: 0xFFFFFFFF comes back as 4294967295,
// not as -1.
int64_t SwitchtecFWUpgrade::switchtec_fw_dlstatus(uint32_t connection) {
    uint8_t output[kMrpcPayload] = {};
    if (!fwCommand(connection, {kFwSubStatus, 0, 0, 0}, output)) return -1;
    return le32(output);
}

int SwitchtecFWUpgrade::switchtec_fw_toggle_active_partition(uint32_t connection, bool cfg_part, bool image_part) {
    uint8_t output[kMrpcPayload] = {};
    // The command wants the image flag before the configuration flag, the reverse of the parameter
    // order.
    const std::vector<uint8_t> input{kFwSubToggle, static_cast<uint8_t>(image_part), static_cast<uint8_t>(cfg_part), 0};
    return fwCommand(connection, input, output) ? 0 : -1;
}

// Returns 0 on success, -1 when the file or a command fails, and otherwise the switch's status
// code, which switchtec_fw_perror can turn into text.
int SwitchtecFWUpgrade::switchtec_fw_write_file(uint32_t connection, int fd, bool dont_activate, bool force) {
    struct stat st {};
    // Offsets and the total travel in 32-bit fields, so larger files are refused, as are empty
    // ones. This return comes before is_running and the progress are touched.
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size <= 0 || st.st_size > UINT32_MAX) return -1;
    const auto length = static_cast<uint32_t>(st.st_size);
    is_running = true;
    set_progress(0);
    int result = 0;
    std::vector<uint8_t> input(kMrpcPayload, 0);
    for (uint32_t offset = 0; offset < length && result == 0;) {
        // All pieces are kFwPieceData long except the last, which is whatever remains.
        const auto block = static_cast<uint32_t>(std::min<uint64_t>(kFwPieceData, length - offset));
        // The buffer is reused, so without this a short last piece would carry the tail of the one
        // before it.
        std::fill(input.begin(), input.end(), 0);
        input[0] = kFwSubDownload;
        // Bit 0 holds back activation and bit 1 forces the write; both together give 3.
        input[1] = static_cast<uint8_t>((dont_activate ? 1 : 0) | (force ? 2 : 0));
        putLe32(input, 4, offset);
        putLe32(input, 8, length);
        putLe32(input, 12, block);
        // Only bytes the file holds go out.
        if (!readAt(fd, offset, input.data() + kFwPieceHeader, block)) {
            result = -1;
            break;
        }
        uint8_t output[kMrpcPayload] = {};
        if (!fwCommand(connection, input, output)) {
            result = -1;
            break;
        }
        const uint32_t status = le32(output);
        offset += block;
        // Any status besides these five becomes the result, which ends the loop and skips the
        // final query.
        if (status != kDlReady && status != kDlInProgress && status != kDlComplete && status != kDlActivated &&
            status != kDlDataActivated)
            result = static_cast<int>(status);
        // The product needs 64 bits: 50,000,000 * 100 is already past the 32-bit limit. The offset
        // has moved on by now, so the piece just sent is counted.
        set_progress(static_cast<int>(uint64_t{offset} * 100 / length));
    }
    if (result == 0) {
        // Having sent every piece does not prove the image was taken, so the switch is asked
        // again. A status outside the three finished ones becomes the result, and a failed query
        // gives -1.
        const int64_t status = switchtec_fw_dlstatus(connection);
        if (status != kDlComplete && status != kDlActivated && status != kDlDataActivated)
            result = status < 0 ? -1 : static_cast<int>(status);
    }
    if (result == 0) set_progress(100);
    pi2_logInfoMsg("switch firmware write: %s", result == 0 ? "done" : switchtec_fw_perror(static_cast<uint64_t>(result)).c_str());
    // Both breaks in the loop also lead here, so a failed download does not leave the flag raised.
    is_running = false;
    return result;
}

}  // namespace tidecore
