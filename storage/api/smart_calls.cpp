// The drive-health calls over every drive of a request: SMART on and off,
// self-tests started and stopped, and the collection of the drives' health
// into their records, each drive by the command set of its type.
#include "storage/api/smart_commands.h"
#include "storage/api/smart_state.h"
#include "storage/decode/c_boundary.h"
#include "tidecore/smart_health.h"

namespace tidecore::api {
namespace {

constexpr uint32_t kBadRequest = 0x402;

// One drive's work, by its type.
struct DriveWork {
    DriveStep ata;
    DriveStep scsi;
};

// Every drive of REQUEST in array order. A drive of another type stops the
// walk with 0x402; a drive whose work fails keeps what it collected and the
// walk goes on, returning the first failure's code.
uint32_t forEachDrive(const char* name, uint64_t device, uint32_t session, SmartRequest* request, DriveWork work) {
    if (!request) return kBadRequest;
    peh_smart = request->sr_pErrorHandler;
    logInfoMsg(peh_smart, "%s() ...", name);
    if (!request->sr_pDrives) return kBadRequest;
    uint32_t first = 0;
    for (uint32_t i = 0; i < request->sr_u32Count; ++i) {
        uint8_t* drive = request->sr_pDrives + size_t{SMART_DRIVE_RECORD_SIZE} * i;
        uint32_t rc;
        if (drive[SMART_DRIVE_TYPE] == SMART_DRIVE_TYPE_SCSI)
            rc = work.scsi(device, session, drive);
        else if (drive[SMART_DRIVE_TYPE] == SMART_DRIVE_TYPE_ATA)
            rc = work.ata(device, session, drive);
        else
            return kBadRequest;
        if (rc != 0) {
            logErrMsg(peh_smart, rc, "%s(): PdId %u", name, drive[SMART_DRIVE_PDID] | drive[SMART_DRIVE_PDID + 1] << 8);
            if (first == 0) first = rc;
        }
    }
    return first;
}

// Runs STEPS in order until one fails.
template <size_t N>
uint32_t steps(uint64_t device, uint32_t session, uint8_t* record, const DriveStep (&list)[N]) {
    for (DriveStep step : list)
        if (uint32_t rc = step(device, session, record)) return rc;
    return 0;
}

bool listed(const uint8_t* record, uint8_t page) {
    const int flag = scsiLogPageFlagIndex(page);
    return flag >= 0 && record[SMART_SCSI_PAGE_FLAGS + flag];
}

// The SMART status check reports the drive's verdict in its health text; a
// drive that says it is failing is still read on.
uint32_t ataBasic(uint64_t device, uint32_t session, uint8_t* record) {
    if (uint32_t rc = ataIdentifyDevice(device, session, record)) return rc;
    if (ataIsSmartEnabled(record) != 1) {
        record[SMART_DRIVE_STATE] = 0;
        return 0;
    }
    ataSmartStatus2(device, session, record);
    return ataReadSmartValues(device, session, record);
}

uint32_t ataVerbose(uint64_t device, uint32_t session, uint8_t* record) {
    if (uint32_t rc = ataBasic(device, session, record)) return rc;
    if (record[SMART_DRIVE_STATE] == 0) return 0;
    static constexpr DriveStep kMore[] = {ataReadSmartThresholds, ataReadSelftestLog, ataReadErrorLog, ataReadSCTStatus};
    return steps(device, session, record, kMore);
}

uint32_t scsiBasic(uint64_t device, uint32_t session, uint8_t* record) {
    static constexpr DriveStep kFirst[] = {scsiCheckSmart, scsiGetSupportLogPages};
    if (uint32_t rc = steps(device, session, record, kFirst)) return rc;
    if (listed(record, 0x10))
        if (uint32_t rc = scsiSelfTestInProgress(device, session, record)) return rc;
    if (!listed(record, 0x2E)) scsiCheckIE(device, session, record);
    if (listed(record, 0x0D))
        if (uint32_t rc = scsiGetTemp(device, session, record)) return rc;
    if (listed(record, 0x0E))
        if (uint32_t rc = scsiCheckStartStop(device, session, record)) return rc;
    return 0;
}

uint32_t scsiVerbose(uint64_t device, uint32_t session, uint8_t* record) {
    if (uint32_t rc = scsiBasic(device, session, record)) return rc;
    static constexpr struct {
        uint8_t page;
        DriveStep read;
    } kLogs[] = {{0x10, scsiGetSelfTestLog},
                 {0x03, scsiGetReadErrorLog},
                 {0x02, scsiGetWriteErrorLog},
                 {0x05, scsiGetVerifyErrorLog},
                 {0x06, scsiGetNonMediumErrorLog}};
    for (const auto& log : kLogs)
        if (listed(record, log.page))
            if (uint32_t rc = log.read(device, session, record)) return rc;
    return 0;
}

// A call whose kind asks for nothing: it logs and returns 0.
uint32_t noWork(const char* name, SmartRequest* request) {
    peh_smart = request->sr_pErrorHandler;
    logInfoMsg(peh_smart, "%s() ...", name);
    return 0;
}

}  // namespace
}  // namespace tidecore::api

using namespace tidecore::api;
using tidecore::cBoundary;

extern "C" {

uint32_t diskutil_smartEnable(uint64_t device, uint32_t session, SmartRequest* request) {
    return cBoundary([&] {
        return forEachDrive("diskutil_smartEnable", device, session, request, {ataEnableSmart, scsiEnableSmart});
    });
}

uint32_t diskutil_smartDisable(uint64_t device, uint32_t session, SmartRequest* request) {
    return cBoundary([&] {
        return forEachDrive("diskutil_smartDisable", device, session, request, {ataDisableSmart, scsiDisableSmart});
    });
}

uint32_t diskutil_smartStartTest(uint64_t device, uint32_t session, SmartRequest* request) {
    return cBoundary([&] {
        const uint32_t kind = request ? request->sr_u32Kind : SMART_TEST_SHORT;
        if (kind == SMART_TEST_EXTENDED)
            return forEachDrive("diskutil_smartStartTest", device, session, request,
                                {ataSmartLongSelftest, scsiSmartExtendSelfTest});
        if (kind == SMART_TEST_SHORT)
            return forEachDrive("diskutil_smartStartTest", device, session, request,
                                {ataSmartShortSelftest, scsiSmartShortSelfTest});
        return noWork("diskutil_smartStartTest", request);
    });
}

uint32_t diskutil_smartStopTest(uint64_t device, uint32_t session, SmartRequest* request) {
    return cBoundary([&] {
        return forEachDrive("diskutil_smartStopTest", device, session, request,
                            {ataSmartAbortSelftest, scsiSmartAbortSelfTest});
    });
}

uint32_t diskutil_smartGetInfo(uint64_t device, uint32_t session, SmartRequest* request) {
    return cBoundary([&] {
        if (request && request->sr_u32Kind > SMART_INFO_VERBOSE) return noWork("diskutil_smartGetInfo", request);
        const bool verbose = request && request->sr_u32Kind == SMART_INFO_VERBOSE;
        return forEachDrive("diskutil_smartGetInfo", device, session, request,
                            verbose ? DriveWork{ataVerbose, scsiVerbose} : DriveWork{ataBasic, scsiBasic});
    });
}

}  // extern "C"
