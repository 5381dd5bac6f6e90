#include "storage/services/diskutil/firmware_image.h"

#include <cstring>

#include "platform/endian_fields.h"
#include "tidecore/result_codes.h"

namespace tidecore::services {
namespace {

constexpr size_t kMaxParts = 3;
constexpr size_t kPartLengthAt = 16;
constexpr size_t kPartOverhead = 28;
constexpr size_t kHeaderSize = 8;
constexpr size_t kVersionAt = 4;

}  // namespace

uint32_t validateDriveImage(const std::vector<uint8_t>& image, ErrorHandler* log, uint8_t* version) {
    size_t at = 0;
    for (size_t part = 0; part < kMaxParts; ++part) {
        const bool marked = image.size() - at >= kPartLengthAt + 4 && std::memcmp(image.data() + at, "PMC", 3) == 0;
        if (!marked) {
            if (part == 0) return I2_RC_FAILED_TO_READ_FILE;
            break;
        }
        const uint64_t size = platform::readBe(image.data(), at + kPartLengthAt, 4) + kPartOverhead;
        logInfoMsg(log, "Image Index:%#x, Ptr:%p, size:%#x\n", static_cast<unsigned>(part),
                   static_cast<const void*>(image.data() + at), static_cast<unsigned>(size));
        if (size > image.size() - at) {
            logInfoMsg(log, "Buffer must include the whole image!\n");
            return I2_RC_FAILED_TO_READ_FILE;
        }
        at += size;
    }
    // The header must lie whole within the file behind the parts.
    if (image.size() - at < kHeaderSize) return I2_RC_FAILED_TO_READ_FILE;
    std::memcpy(version, image.data() + at + kVersionAt, 4);
    logInfoMsg(log, "signature %#x, version %u.%u.%u.%u", static_cast<unsigned>(platform::readBe(image.data(), at, 4)),
               version[0], version[1], version[2], version[3]);
    return I2_RC_NO_ERROR;
}

}  // namespace tidecore::services
