// The switch firmware: its image files (generation 4 and 5), their download
// through the firmware download MRPC command, the partition toggle and the
// download status.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace tidecore {

inline constexpr size_t kGen45HeaderSize = 628;
inline constexpr int kSwitchFileError = 259;  // the error code of an unreadable or unknown file

enum class SwitchGeneration { Gen3, Gen4, Gen5, Unknown };

// What a switch image file's header says.
struct SwitchImageInfo {
    SwitchGeneration generation = SwitchGeneration::Unknown;
    uint32_t headerVersion = 0;  // bytes 12-15
    uint32_t partitionType = 0;  // bytes 24-27, the image type word
    uint32_t imageCrc = 0;       // bytes 84-87
    bool secure = false;         // bytes 600-603 non-zero
    uint64_t fileSize = 0;
};

// Download status codes of the switch.
enum : uint32_t {
    kDlReady = 0x00,
    kDlInProgress = 0x01,
    kDlHeaderIncorrect = 0x02,
    kDlOffsetIncorrect = 0x03,
    kDlCrcIncorrect = 0x04,
    kDlLengthIncorrect = 0x05,
    kDlHardwareError = 0x06,
    kDlComplete = 0x07,
    kDlActivated = 0x08,
    kDlDataActivated = 0x09,
    kDlPackageTooSmall = 0x0A,
    kDlSignatureAlloc = 0x0B,
    kDlSeeprom = 0x0C,
    kDlReadOnlyPartition = 0x0D,
    kDlTimeout = 0x0E,
    kDlSeepromTwiNotEnabled = 0x0F,
    kDlRunningPartition = 0x10,
    kDlNotAllowed = 0x11,
    kDlXmlMismatch = 0x12,
    kDlUnknownActivation = 0x13,
    kDlErrorOffset = 0x14,
    kDlErrorProgram = 0x15,
    kDlNoFile = 0x7D009,
};

// Firmware download sub-commands (input byte 0).
inline constexpr uint8_t kFwSubDownload = 0;
inline constexpr uint8_t kFwSubStatus = 1;
inline constexpr uint8_t kFwSubToggle = 2;
inline constexpr size_t kFwPieceHeader = 16;  // subcmd, flags, offset, image length, block length
inline constexpr size_t kFwPieceData = 1024 - kFwPieceHeader;

class SwitchtecFWUpgrade {
public:
    static SwitchtecFWUpgrade& shared_client();

    std::atomic<bool> is_running{false};
    void set_progress(int value) { progress_ = value; }
    int get_progress() const { return progress_; }

    // The header of the file at PATH or open file FD (its position goes back
    // to 0); nothing with ERROR set ("Failed to open %@", "Invalid file
    // descriptor", "Failed to read file magic", "Unrecognized firmware file
    // magic", "Not supported!" for the older generation).
    static std::optional<SwitchImageInfo> infoWithFileAtPath(const std::string& path, std::string* error);
    static std::optional<SwitchImageInfo> infoWithFileDescriptor(int fd, std::string* error);
    static bool parseGen45FromFD(int fd, SwitchImageInfo& info, std::string* error);
    static std::string firmwareGenerationStringFromInfo(const SwitchImageInfo& info);
    static std::string firmwareTypeStringFromInfo(const SwitchImageInfo& info);

    // Downloads the image of FD through CONNECTION in pieces, moving the
    // progress from 0 to 100; 0 when the switch took it, a download status
    // code when it refused, -1 when the file or the exchange failed. Only
    // the bytes the file holds are sent.
    int switchtec_fw_write_file(uint32_t connection, int fd, bool dont_activate, bool force);
    int switchtec_fw_toggle_active_partition(uint32_t connection, bool cfg_part, bool image_part);
    // The download status, or -1 when it cannot be read.
    int64_t switchtec_fw_dlstatus(uint32_t connection);
    static std::string switchtec_fw_perror(uint64_t code);

private:
    std::atomic<int> progress_{0};
};

SwitchGeneration switchtec_fw_version_to_gen(uint32_t version);

}  // namespace tidecore
