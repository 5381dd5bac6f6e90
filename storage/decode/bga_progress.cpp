// Background activity progress and remaining-time replies, and the
// activity texts.
#include "storage/decode/record_count.h"
#include "storage/decode/text_table.h"
#include "tidecore/decode_bga.h"

using namespace tidecore::decode;

// One count function per reply, each of its record size.
#define BGA_RECORD_COUNT(name, recordSize)                                                 \
    uint32_t name(const void* buffer, uint32_t bufferSize, uint32_t* count) {             \
        return countWholeRecords(buffer, bufferSize, recordSize, count);                  \
    }

extern "C" {

BGA_RECORD_COUNT(decod_getBufferCountRebuildProgress, BGA_REBUILD_PROGRESS_SIZE)
BGA_RECORD_COUNT(decod_getBufferCountRebuildRemainingTime, BGA_REBUILD_REMAINING_TIME_SIZE)
BGA_RECORD_COUNT(decod_getBufferCountLdiProgress, BGA_LDI_PROGRESS_SIZE)
BGA_RECORD_COUNT(decod_getBufferCountLdiRemainingTime, BGA_LDI_REMAINING_TIME_SIZE)
BGA_RECORD_COUNT(decod_getBufferCountSynchProgress, BGA_SYNCH_PROGRESS_SIZE)
BGA_RECORD_COUNT(decode_getBufferCountSynchRemainingTime, BGA_SYNCH_REMAINING_TIME_SIZE)
BGA_RECORD_COUNT(decod_getBufferCountRCProgress, BGA_RC_PROGRESS_SIZE)
BGA_RECORD_COUNT(decod_getBufferCountRCRemainingTime, BGA_RC_REMAINING_TIME_SIZE)
BGA_RECORD_COUNT(decod_getBufferCountSCProgress, BGA_SC_PROGRESS_SIZE)

const char* decod_getStringBGAState(uint32_t state) {
    static constexpr const char* const kStates[] = {
        "Inactive", "Running", "Aborted", "Paused", "Auto-Paused", nullptr, nullptr,
        nullptr,    nullptr,   nullptr,   nullptr,  nullptr,       nullptr, nullptr,
        nullptr,    nullptr,   "Queued",  "Queued-Paused", "Yielded", "Completed"};
    return tableText(kStates, state & 0xFF);
}

const char* decod_getStringRebuildType(uint32_t type) {
    static constexpr const char* const kTypes[] = {"Rebuild", "Transition", "PDM"};
    return tableText(kTypes, type & 0xFF);
}

const char* decod_getStringSCStatus(uint32_t status) {
    static constexpr const char* const kStates[] = {nullptr, "Active", "Healthy", "Sick",
                                                    "Not Checked"};
    return tableText(kStates, status & 0xFF);
}

}  // extern "C"
