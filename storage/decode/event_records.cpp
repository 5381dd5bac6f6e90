// Event replies: counting the records, their time stamps and texts.
#include <cstdio>
#include <cstring>

#include "storage/decode/event_text.h"
#include "storage/decode/record_count.h"
#include "tidecore/decode_common.h"
#include "tidecore/decode_event.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;

namespace {

using TimeText = uint32_t (*)(char*, uint64_t);

// Shared by the two time stamp functions, which differ only in the converter they hand in.
uint32_t timeStampText(char* dst, uint32_t seconds, TimeText text) {
    const uint32_t result = text(dst, seconds);
    // The plain number replaces whatever the converter left, yet its error is still returned, so
    // DST is readable even on failure.
    if (result != I2_RC_NO_ERROR) std::sprintf(dst, "%u", seconds);
    return result;
}

// Copies a text that was made in full (LENGTH of it) into DST of SIZE bytes,
// or leaves "" and gives 0x107 when it does not fit with its terminator.
uint32_t fitText(char* dst, uint32_t size, const char* text, size_t length) {
    // LENGTH leaves out the terminator: a text of 10 characters needs a SIZE of 11.
    if (length + 1 > size) {
        // With SIZE 0 there is no byte to clear, so DST is left alone.
        if (size > 0) dst[0] = '\0';
        return I2_RC_BUFFER_IS_TOO_SMALL;
    }
    std::memcpy(dst, text, length + 1);
    return I2_RC_NO_ERROR;
}

}  // namespace

extern "C" {

uint32_t decod_getBufferCountEventInfo(const void* buffer, uint32_t bufferSize, uint32_t* count) {
    return countWholeRecords(buffer, bufferSize, EVENT_RECORD_SIZE, count);
}

uint32_t decod_getStringEventTimeStamp(char* dst, uint32_t seconds) {
    return timeStampText(dst, seconds, decod_getStringTime);
}

uint32_t decod_getStringEventLocalTimeStamp(char* dst, uint32_t seconds) {
    return timeStampText(dst, seconds, decod_getStringLocalTime);
}

// Returns a length, not a result code. DST must have room for EVENT_DEVICE_TEXT_SIZE bytes, and
// neither pointer may be null.
int decod_getStringEventDeviceId(char* dst, const EventRecord* event) {
    return static_cast<int>(eventDeviceText(*event, dst, EVENT_DEVICE_TEXT_SIZE));
}

uint32_t decod_getStringEventDeviceIdEx(char* dst, uint32_t dstSize, const EventRecord* event) {
    if (dst == nullptr || event == nullptr) return I2_RC_INVALID_PARAMETER;
    // Building the text here first means a short DST gets no half-finished text.
    char text[EVENT_DEVICE_TEXT_SIZE];
    const size_t length = eventDeviceText(*event, text, sizeof text);
    return fitText(dst, dstSize, text, length);
}

// SIZE is the room in DST on entry and the bytes used, terminator included, on success. A failure
// leaves it unchanged, so it does not tell the room needed.
uint32_t decod_getStringEventInfo(char* dst, uint32_t* size, const EventRecord* event) {
    if (dst == nullptr || size == nullptr || event == nullptr) return I2_RC_INVALID_PARAMETER;
    char text[EVENT_INFO_TEXT_SIZE];
    const size_t length = eventInfoText(*event, text, sizeof text);
    const uint32_t result = fitText(dst, *size, text, length);
    if (result == I2_RC_NO_ERROR) *size = static_cast<uint32_t>(length + 1);
    return result;
}

}  // extern "C"
