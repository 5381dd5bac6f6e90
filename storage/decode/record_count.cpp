// Whole-record counts of fixed-size replies.
#include "storage/decode/record_count.h"

#include <cstddef>

#include "storage/decode/bytes.h"
#include "tidecore/result_buffer.h"
#include "tidecore/result_codes.h"

namespace tidecore::decode {

uint32_t countWholeRecords(const void* buffer, uint32_t bufferSize, uint32_t recordSize,
                           uint32_t* count) {
    if (buffer == nullptr) return I2_RC_INVALID_PARAMETER;
    if (bufferSize < RESULT_BUFFER_HEADER_SIZE) return I2_RC_BUFFER_IS_TOO_SMALL;
    const uint32_t dataSize = readU32(buffer, offsetof(ResultBufferHeader, rbh_u32DataSize));
    if (uint64_t{RESULT_BUFFER_HEADER_SIZE} + dataSize > bufferSize) {
        return I2_RC_BUFFER_IS_TOO_SMALL;
    }
    if (count == nullptr) return I2_RC_INVALID_PARAMETER;
    if (recordSize == 0) return I2_RC_PROGRAM_ERROR;
    if (dataSize % recordSize != 0) return I2_RC_INVALID_DATA_BUFFER;
    *count = dataSize / recordSize;
    return I2_RC_NO_ERROR;
}

}  // namespace tidecore::decode
