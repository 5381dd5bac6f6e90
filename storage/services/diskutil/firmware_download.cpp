// The drive firmware download queue: the request check, the tasks and
// progress records, and the workers that push the image to each target.
#include "tidecore/drive_firmware.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/endian_fields.h"
#include "storage/api/array_transfer.h"
#include "storage/api/client_access.h"
#include "storage/decode/c_boundary.h"
#include "storage/services/diskutil/firmware_download_wait.h"
#include "storage/services/diskutil/firmware_image.h"
#include "tidecore/decode_phydrv.h"
#include "tidecore/firmware_command.h"
#include "tidecore/i2_drives.h"
#include "tidecore/i2_enclosure.h"
#include "tidecore/result_codes.h"

namespace tidecore::services {
namespace {

constexpr uint16_t kOpcodePiece = 0x0411;
constexpr uint32_t kPieceTimeout = 60;
constexpr uint8_t kLastPiece = 0x01;
constexpr uint32_t kPhyDrvBufferLength = 328;
constexpr uint32_t kEnclosureBufferLength = 136;
constexpr size_t kDriveTypeAt = 102;   // u16 in the physical drive record
constexpr size_t kDriveModelAt = 104;  // 40 bytes, blank-padded
constexpr size_t kDriveModelWidth = 40;
constexpr size_t kEnclosureTypeAt = 14;        // in the enclosure record
constexpr size_t kEnclosureSecondTypeAt = 29;
constexpr uint8_t kSata = 1, kSas = 4, kEnclosure = 8;
constexpr size_t kMaxWorkers = 2;

struct Task {
    uint32_t target = 0;
    uint8_t driveType = 0;
    uint8_t mode = 0;
    uint64_t device = 0;
    uint32_t session = 0;
    size_t progressIndex = 0;
};

struct Module {
    std::atomic<bool> initialized{false};
    std::mutex progressMutex;
    DownloadProgress progress{};
    std::mutex taskMutex;
    std::vector<Task> tasks;
    size_t next = 0;
    std::string imagePath;
    ErrorHandler* log = nullptr;
    std::vector<std::thread> workers;
    std::atomic<size_t> running{0};
};

// Taken by the calls that start, wait for or end downloads (never by the
// workers, nor by the progress read, so a worker is never waited for while
// it waits for the caller).
std::mutex gModuleMutex;

// Process-wide, never freed: no worker outlives it.
Module& module() {
    static Module& m = *new Module;
    return m;
}

void joinWorkers(Module& m) {
    for (std::thread& w : m.workers) w.join();
    m.workers.clear();
}

void setProgress(Module& m, size_t index, uint32_t percentage, uint32_t state, uint32_t result) {
    std::lock_guard<std::mutex> lock(m.progressMutex);
    DownloadProgressRecord& r = m.progress.dp_aTargets[index];
    r.dpr_u32Percentage = percentage;
    r.dpr_u32State = state;
    r.dpr_u32Result = result;
}

std::optional<std::vector<uint8_t>> readImage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// The image to one target, piece by piece, its progress kept on the way.
uint32_t downloadTo(Module& m, const Task& t, const std::string& path) {
    const auto image = readImage(path);
    if (!image || image->empty()) return I2_RC_FAILED_TO_READ_FILE;
    const size_t pieces = (image->size() + DISKUTIL_FIRMWARE_PIECE_SIZE - 1) / DISKUTIL_FIRMWARE_PIECE_SIZE;
    if (pieces > 0xFFFF) return I2_RC_FAILED_TO_READ_FILE;
    uint8_t uniqueId = 0;
    if (uint32_t rc = takeUniqueCommandId(t.device, t.session, uniqueId)) return rc;
    const uint16_t id = static_cast<uint16_t>(t.driveType == kEnclosure ? t.target : t.target - 1);
    std::vector<uint8_t> piece(DISKUTIL_FIRMWARE_PIECE_SIZE);
    for (size_t i = 0; i < pieces; ++i) {
        const size_t at = i * DISKUTIL_FIRMWARE_PIECE_SIZE;
        const size_t length = std::min<size_t>(DISKUTIL_FIRMWARE_PIECE_SIZE, image->size() - at);
        std::memcpy(piece.data(), image->data() + at, length);
        FirmwareCommandBlock block{};
        fcb_setOpcode(&block, kOpcodePiece);
        block.lockKey = uniqueId;
        block.parameters[0] = static_cast<uint8_t>(id >> 8);
        block.parameters[1] = static_cast<uint8_t>(id);
        block.parameters[2] = t.driveType;
        block.parameters[3] = t.mode;
        fcb_setTransferLength(&block, static_cast<uint16_t>(length));
        fcb_setTransferOffset(&block, static_cast<uint16_t>(i));
        block.flags = i + 1 == pieces ? kLastPiece : 0;
        if (uint32_t rc = clientSendFirmware(t.device, t.session, 0, kPieceTimeout, &block, piece.data(),
                                             static_cast<uint32_t>(length)))
            return rc;
        // 100 is left for the end, with the result.
        setProgress(m, t.progressIndex, static_cast<uint32_t>(std::min<size_t>(99, (i + 1) * 100 / pieces)),
                    DISKUTIL_DOWNLOAD_RUNNING, I2_RC_NO_ERROR);
    }
    return I2_RC_NO_ERROR;
}

void worker(Module& m) {
    for (;;) {
        Task task;
        std::string path;
        {
            std::lock_guard<std::mutex> lock(m.taskMutex);
            if (m.next >= m.tasks.size()) {
                logInfoMsg(m.log, "_threadPoolDownloadFunction()... no task, exit...");
                break;
            }
            task = m.tasks[m.next++];
            path = m.imagePath;
        }
        setProgress(m, task.progressIndex, 0, DISKUTIL_DOWNLOAD_RUNNING, I2_RC_NO_ERROR);
        const uint32_t rc = tidecore::cBoundary([&] { return downloadTo(m, task, path); });
        setProgress(m, task.progressIndex, 100, rc ? DISKUTIL_DOWNLOAD_FAILED : DISKUTIL_DOWNLOAD_DONE, rc);
    }
    m.running.fetch_sub(1);
}

std::string modelOf(const uint8_t* record) {
    std::string model(reinterpret_cast<const char*>(record + kDriveModelAt), kDriveModelWidth);
    model = model.substr(0, model.find('\0'));
    while (!model.empty() && model.back() == ' ') model.pop_back();
    return model;
}

uint8_t downloadMode(uint8_t type, const std::string& model) {
    if (type == kSata) {
        for (const char* old : {"ST3750640NS", "ST3500630NS", "ST3250620NS"})
            if (model.find(old) != std::string::npos) return 7;
        return 3;
    }
    return 0;
}

uint32_t checkPhysicalDrives(uint64_t device, uint32_t session, const FirmwareDownloadRequest& r,
                             std::vector<Task>& tasks) {
    ErrorHandler* log = r.fdr_pErrorHandler;
    logInfoMsg(log, "DiskUtil:  _checkReqParamPhydrv() ...");
    FeatureBits fb{};
    FirmwareCapabilities fc{};
    if (uint32_t rc = _getFbFc(device, session, &fb, &fc)) return rc;
    std::vector<bool> seen(0x10000, false);
    for (uint16_t i = 0; i < r.fdr_u16TargetCount; ++i) {
        const uint16_t number = r.fdr_au16Targets[i];
        if (number == 0 || number >= fc.fc_u16MaxPhyDrv) {
            logErrMsg(log, I2_RC_INVALID_PHYSICAL_DRIVE_ID, "DiskUtil:  ERROR: PDID %d", number);
            return I2_RC_INVALID_PHYSICAL_DRIVE_ID;
        }
        if (seen[number]) return I2_RC_DUPLICATED_PHYSICAL_DRIVE_ID;
        seen[number] = true;
    }
    uint8_t firstType = 0;
    std::string firstModel;
    for (uint16_t i = 0; i < r.fdr_u16TargetCount; ++i) {
        const uint16_t number = r.fdr_au16Targets[i];
        logInfoMsg(log, "LibDiskutil: try to get pd %d info", number);
        uint8_t buffer[kPhyDrvBufferLength] = {};
        ObjectQueryRequest q = oneObject(number - 1u);
        const uint8_t* record = nullptr;
        if (i2_getPhyDrvInfo(device, session, &q, buffer, sizeof buffer) ||
            decod_locateBufferPhyDrvInfoPrecise(buffer, sizeof buffer, number - 1u, 0, &record)) {
            logInfoMsg(log, "LibDiskutil: _checkReqParamPhydrv() pd %d not found", number);
            return I2_RC_PHYSICAL_DRIVE_NOT_FOUND;
        }
        if (uint32_t rc = decod_checkPhyDrvForConfig(platform::readLe(record, kPhyDrvStatusAt, 4))) {
            logErrMsg(log, rc, "\tLibDiskutil: pd %d cannot be update Firmware.", number);
            return rc;
        }
        const uint8_t type = static_cast<uint8_t>(platform::readLe(record, kDriveTypeAt, 2));
        const std::string model = modelOf(record);
        if (i == 0) {
            firstType = type;
            firstModel = model;
        } else if (type != firstType || model != firstModel) {
            logErrMsg(log, I2_RC_INVALID_PHYSICAL_DRIVE_TYPE,
                      type != firstType ? "\tLibDiskutil: Can not download one firmware to different type PDs."
                                        : "\tLibDiskutil: Can not download one firmware to different Model PDs.");
            return I2_RC_INVALID_PHYSICAL_DRIVE_TYPE;
        }
        tasks.push_back({number, static_cast<uint8_t>(type == kSas ? kSas : kSata), downloadMode(type, model), device,
                         session, i});
    }
    return I2_RC_NO_ERROR;
}

uint32_t checkEnclosures(uint64_t device, uint32_t session, const FirmwareDownloadRequest& r,
                         std::vector<Task>& tasks) {
    for (uint16_t i = 0; i < r.fdr_u16TargetCount; ++i) {
        const uint16_t number = r.fdr_au16Targets[i];
        uint8_t buffer[kEnclosureBufferLength] = {};
        ObjectQueryRequest q = oneObject(number - 1u);
        if (uint32_t rc = i2_getEnclosureInfo(device, session, &q, buffer, sizeof buffer)) return rc;
        const uint8_t* record = buffer + RESULT_BUFFER_HEADER_SIZE;
        const uint8_t type = record[kEnclosureTypeAt];
        const bool supported = type == 4 || type == 7 || type == 8 || type == 48 || type == 49 ||
                               record[kEnclosureSecondTypeAt] == 5;
        if (!supported) {
            logErrMsg(r.fdr_pErrorHandler, I2_RC_INVALID_ENCLOSURE_TYPE,
                      "_checkReqParamPhydrv(), enclosure %d, not supported enclosure type", number);
            return I2_RC_INVALID_ENCLOSURE_TYPE;
        }
        tasks.push_back({number, kEnclosure, 0, device, session, i});
    }
    return I2_RC_NO_ERROR;
}

uint32_t download(uint64_t device, uint32_t session, const FirmwareDownloadRequest* r) {
    std::lock_guard<std::mutex> moduleLock(gModuleMutex);
    Module& m = module();
    if (!m.initialized) return I2_RC_FIRMWARE_DOWNLOAD_NOT_INITIALIZED;
    if (!r) return I2_RC_INVALID_PARAMETER;
    logInfoMsg(r->fdr_pErrorHandler, "diskutil_downloadFirmware()...");
    if (m.running.load() != 0) return I2_RC_SERVICE_IS_BUSY;
    joinWorkers(m);
    if (r->fdr_u16TargetCount == 0 || r->fdr_u16TargetCount > DISKUTIL_MAX_DOWNLOAD_TARGETS)
        return I2_RC_INVALID_PARAMETER;
    std::vector<Task> tasks;
    uint32_t rc = I2_RC_INVALID_PARAMETER;
    if (r->fdr_u8TargetKind == DISKUTIL_TARGET_ENCLOSURES) rc = checkEnclosures(device, session, *r, tasks);
    else if (r->fdr_u8TargetKind == DISKUTIL_TARGET_PHYSICAL_DRIVES) rc = checkPhysicalDrives(device, session, *r, tasks);
    if (rc) return rc;

    logInfoMsg(r->fdr_pErrorHandler, "diskutil_downloadFirmware()... initual percentage buffer and task queue!");
    {
        std::lock_guard<std::mutex> lock(m.progressMutex);
        std::memset(&m.progress, 0, sizeof m.progress);
        m.progress.dp_u16TargetCount = static_cast<uint16_t>(tasks.size());
        m.progress.dp_u8TargetKind = r->fdr_u8TargetKind;
        for (const Task& t : tasks) {
            m.progress.dp_aTargets[t.progressIndex].dpr_u32Target = t.target;
            m.progress.dp_aTargets[t.progressIndex].dpr_u32State = DISKUTIL_DOWNLOAD_WAITING;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m.taskMutex);
        m.tasks = std::move(tasks);
        m.next = 0;
        m.log = r->fdr_pErrorHandler;
        m.imagePath.assign(r->fdr_acImagePath, strnlen(r->fdr_acImagePath, sizeof r->fdr_acImagePath));
    }
    const size_t workers = std::min(kMaxWorkers, m.tasks.size());
    for (size_t i = 0; i < workers; ++i) {
        logInfoMsg(r->fdr_pErrorHandler, "diskutil_downloadFirmware()... Create thread for download firmware!");
        m.running.fetch_add(1);
        try {
            m.workers.emplace_back(worker, std::ref(m));
        } catch (...) {
            m.running.fetch_sub(1);
            if (m.workers.empty()) return I2_RC_OPERATION_FAILED;
            break;  // the workers that run share the tasks
        }
    }
    return I2_RC_NO_ERROR;
}

}  // namespace

void waitForDownloadWorkers() {
    std::lock_guard<std::mutex> lock(gModuleMutex);
    joinWorkers(module());
}

}  // namespace tidecore::services

using namespace tidecore::services;

extern "C" {

uint32_t diskutil_initialize(void) {
    return tidecore::cBoundary([]() -> uint32_t {
        std::lock_guard<std::mutex> lock(gModuleMutex);
        Module& m = module();
        if (m.initialized) return I2_RC_FLASH_UPDATE_IN_PROGRESS;
        std::lock_guard<std::mutex> progressLock(m.progressMutex);
        std::memset(&m.progress, 0, sizeof m.progress);
        m.initialized = true;
        return I2_RC_NO_ERROR;
    });
}

uint32_t diskutil_finalize(void) {
    return tidecore::cBoundary([]() -> uint32_t {
        std::lock_guard<std::mutex> lock(gModuleMutex);
        Module& m = module();
        joinWorkers(m);
        std::lock_guard<std::mutex> progressLock(m.progressMutex);
        m.initialized = false;
        return I2_RC_NO_ERROR;
    });
}

uint32_t diskutil_downloadFirmware(uint64_t device, uint32_t session, const FirmwareDownloadRequest* request) {
    return tidecore::cBoundary([&] { return download(device, session, request); });
}

uint32_t diskutil_getImageInfo(const FirmwareDownloadRequest* request, uint8_t* version) {
    if (!request || !version) return I2_RC_INVALID_PARAMETER;
    return tidecore::cBoundary([&]() -> uint32_t {
        logInfoMsg(request->fdr_pErrorHandler, "diskutil_getImageInfo()... ");
        const std::string path(request->fdr_acImagePath, strnlen(request->fdr_acImagePath, sizeof request->fdr_acImagePath));
        const auto image = readImage(path);
        if (!image) {
            logInfoMsg(request->fdr_pErrorHandler, "diskutil_getImageInfo()... Open file %s failed", path.c_str());
            return I2_RC_FAILED_TO_READ_FILE;
        }
        return validateDriveImage(*image, request->fdr_pErrorHandler, version);
    });
}

uint32_t diskutil_getDownloadPercentage(uint64_t device, uint32_t session, DownloadProgress* progress) {
    (void)device;
    (void)session;
    return tidecore::cBoundary([&]() -> uint32_t {
        Module& m = module();
        std::lock_guard<std::mutex> lock(m.progressMutex);
        if (!m.initialized) return I2_RC_FIRMWARE_DOWNLOAD_NOT_INITIALIZED;
        if (!progress) return I2_RC_INVALID_PARAMETER;
        std::memcpy(progress, &m.progress, sizeof *progress);
        return I2_RC_NO_ERROR;
    });
}

}  // extern "C"
