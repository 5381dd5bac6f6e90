// The drive-health report of a request's drives.
#include "storage/decode/report_text.h"
#include "storage/api/smart_state.h"
#include "tidecore/decode_phydrv.h"
#include "tidecore/result_codes.h"
#include "tidecore/smart_health.h"

namespace tidecore::api {

// Turns the drive records attached to a request into readable report text in the caller's buffer.
// Both exported calls store the request's error handler in peh_smart before they log, because the
// code that talks to the drives logs through the same pointer. They then walk the fixed-size
// records in order and hand each enabled drive to the printers for its type. A drive type that a
// call does not accept ends the walk at once, so the drives after it are not reported.
ErrorHandler* peh_smart = nullptr;

}  // namespace tidecore::api

using tidecore::api::peh_smart;
using tidecore::decode::ReportText;

namespace {

constexpr uint32_t kMissingArray = 0x101;
constexpr uint32_t kUnknownType = 0x402;

// States above 2 give null, and the report then leaves out the status line instead of indexing
// past the table.
const char* stateText(uint8_t state) {
    static constexpr const char* kTexts[3] = {"Disable", "Enable", "Inprogress..."};
    return state <= 2 ? kTexts[state] : nullptr;
}

}  // namespace

extern "C" {

uint32_t diskutil_decod_smartLog(char* text, size_t capacity, const SmartRequest* request) {
    if (!request) return kMissingArray;
    peh_smart = request->sr_pErrorHandler;
    logInfoMsg(peh_smart, "diskutil_decod_smartLog() ...");
    if (!request->sr_pDrives) return kMissingArray;
    for (uint32_t i = 0; i < request->sr_u32Count; ++i) {
        const uint8_t* drive = request->sr_pDrives + size_t{SMART_DRIVE_RECORD_SIZE} * i;
        const uint8_t type = drive[SMART_DRIVE_TYPE], state = drive[SMART_DRIVE_STATE];
        // The type matters only when the state is not 0: a disabled drive of another type still
        // gets its header below. Checking before the header means a refused drive adds no text.
        if (state != 0 && type != SMART_DRIVE_TYPE_ATA && type != SMART_DRIVE_TYPE_SCSI) return kUnknownType;
        {
            ReportText out(text, capacity);
            out.add("-------------------------------------------------------------------------------\n");
            // The id is stored low byte first: bytes 0x34 0x12 give 0x1234, printed as 4660.
            out.add("PdId: %d\n", drive[SMART_DRIVE_PDID] | (drive[SMART_DRIVE_PDID + 1] << 8));
            // The precision stops the read after 41 bytes, even if the field has no terminator.
            out.add("Model Number: %.41s\n", reinterpret_cast<const char*>(drive + SMART_MODEL_NUMBER));
            out.add("Drive Type: %s\n", decod_getStringPhyDrvType(type));
            if (const char* s = stateText(state)) out.add("SMART Status: %s\n", s);
        }
        // A disabled drive ends with its header; no log sections and no closing blank line follow.
        if (state == 0) continue;
        if (type == SMART_DRIVE_TYPE_ATA) {
            ataPrintSmartReport(text, capacity, drive);
        } else {
            scsiPrintSmartData(text, capacity, drive);
            scsiPrintStartStopLog(text, capacity, drive);
            scsiPrintErrorLog(text, capacity, drive);
            scsiPrintSelfTestLog(text, capacity, drive);
        }
        ReportText(text, capacity).add("\n");
    }
    return 0;
}

uint32_t diskutil_decod_smartATALog(char* text, size_t capacity, const SmartRequest* request) {
    if (!request) return kMissingArray;
    peh_smart = request->sr_pErrorHandler;
    logInfoMsg(peh_smart, "diskutil_decod_smartATALog() ...");
    if (!request->sr_pDrives) return kMissingArray;
    for (uint32_t i = 0; i < request->sr_u32Count; ++i) {
        const uint8_t* drive = request->sr_pDrives + size_t{SMART_DRIVE_RECORD_SIZE} * i;
        if (drive[SMART_DRIVE_STATE] == 0) continue;
        // Disabled drives were skipped above whatever their type, so only an enabled drive that is
        // not ATA ends the call here.
        if (drive[SMART_DRIVE_TYPE] != SMART_DRIVE_TYPE_ATA) return kUnknownType;
        ataGetSmartAttribWithThres(text, capacity, drive);
    }
    return 0;
}

}  // extern "C"
