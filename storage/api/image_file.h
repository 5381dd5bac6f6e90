// What the image checks and the flash transfers share: an image file read
// only within the bytes it holds, the scans for its parts, the CRC-32 of the
// image proper and the controller information they compare against.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tidecore/i2_flash.h"

namespace tidecore {

inline constexpr uint32_t kCheckBufferSize = 10000000;  // the image check's reading limit
inline constexpr uint32_t kInfoScanLimit = 3932100;     // FDL and USB part scans
inline constexpr uint32_t kInitStringScanLimit = 65535;
inline constexpr uint32_t kControllerInfoSize = 65535;
inline constexpr uint32_t kCpldPart42 = 32768;          // data of a family-0x42 CPLD part
inline constexpr uint32_t kCpldPart42Checked = 32896;   // with its header, when the FW version is checked
inline constexpr uint32_t kPieceBufferSize = 65535;

// Controller information fields (page 0 and 1 records, from their tags).
inline constexpr size_t kPage0ProductIdAt = 304;
inline constexpr size_t kPage1CpldChipTypeAt = 82;

// An image file opened read-only, closed when it goes.
class ImageFile {
public:
    explicit ImageFile(const char* path);
    ~ImageFile();
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    bool open() const { return fd_ >= 0; }
    // The size; false when it cannot be taken.
    bool size(uint64_t& out) const;
    // Up to LENGTH bytes from OFFSET into OUT; the bytes read (0 at or past
    // the end, or on an error).
    size_t readAt(uint64_t offset, void* out, size_t length) const;
    // Exactly LENGTH bytes from OFFSET, else false.
    bool readExact(uint64_t offset, void* out, size_t length) const {
        return readAt(offset, out, length) == length;
    }

private:
    int fd_ = -1;
};

// The family of a product id (its high byte).
constexpr uint8_t familyOf(uint16_t product) { return static_cast<uint8_t>(product >> 8); }
// Families with the 128-byte controller image header.
constexpr bool hasGvHeader(uint8_t family) { return (family >= 0x42 && family <= 0x47) || family == 0x88; }

bool pathHas(const FlashImageParam& param, std::string_view text);
const char* pathOf(const FlashImageParam& param);

// Whether MARKER lies whole in DATA from AT on (never a read past DATA).
bool markerAt(const std::vector<uint8_t>& data, size_t at, std::string_view marker);

// The init-string parts within the first 65,535 bytes into the record; a
// file that cannot be opened leaves it as it was.
void _getInitStringInfo(FlashImageParam& param);

// Family 0x42: the CPLD parts counted backwards from the USB part by their
// "Corvane" trailer; 0x103 when the file cannot be opened.
uint32_t _getFlashImageCPLDCounts(FlashImageParam& param, const UsbImageParam& usb, CpldImageParam& cpld,
                          const FdlCheckParam* fdl);

// The CPLD part scan for a controller of FAMILY and CHIPTYPE; true when one
// matched. False also when the file cannot be read.
bool scanCpldParts(const FlashImageParam& param, CpldImageParam& cpld, const UsbImageParam& usb, uint8_t family,
                   uint8_t chipType);

// The controller information of controller 0 (pages 0 to 2) into INFO
// (65,535 bytes) and its page 0 and 1 records located.
uint32_t readControllerInfo(uint64_t device, uint32_t session, std::vector<uint8_t>& info, const uint8_t*& page0,
                            const uint8_t*& page1);
uint32_t locatePages(const void* buffer, uint32_t size, const uint8_t*& page0, const uint8_t*& page1);

// The CRC-32 of FILE from byte 128 up to END: 0x8055 when that range is
// empty or runs past the file (nothing is read then), 0x11D when it cannot
// be read.
uint32_t imageCrc(const ImageFile& file, uint64_t end, uint32_t& crc);

// The library's lock records.
ConfigLockRecord& fwupdConfigLock();
ConfigLockRecord& cpldupdConfigLock();

}  // namespace tidecore
