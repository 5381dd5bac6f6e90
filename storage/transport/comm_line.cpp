#include "storage/transport/comm_line.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include "storage/transport/transport_clock.h"
#include "storage/transport/sync_lock.h"

namespace tidecore {
namespace {

constexpr uint32_t kLineBufferExtra = 68;
constexpr auto kBusyPause = std::chrono::seconds(1);

struct CommLine {
    ErrorHandler* logger = nullptr;
    uint32_t kind = 0;
    bool permanent = false;
    SyncMutex* mutex = nullptr;  // held while the line runs its work
    std::atomic<int> state{kLineFree};
    std::atomic<std::chrono::steady_clock::rep> lastUse{0};
    CommWork* work = nullptr;
    std::vector<uint8_t> buffer;
};

CommLine* lineOf(ResourceHandle h) { return static_cast<CommLine*>(h); }

void touch(CommLine& line) { line.lastUse = transportClock().now().time_since_epoch().count(); }

// The line's mutex for a scope.
struct LineLock : SyncLock {
    explicit LineLock(CommLine& line) : SyncLock(line.mutex, line.logger, "_lockResource(), sync_acquireMutex() failed") {}
};

uint32_t sendDirect(IbHandle* transport, I2Request& request) {
    auto* rec = static_cast<DirectPassThroughRecord*>(request.command);
    if (!rec) return I2_RC_INVALID_PARAMETER;
    uint32_t cdbLength = std::min<uint32_t>(rec->cdbLength ? rec->cdbLength : kMaxCdbLength, kMaxCdbLength);
    uint32_t transferred = 0;
    std::fill(std::begin(rec->sense), std::end(rec->sense), 0);
    uint32_t rc = ib_sendIoctl(transport, rec->block, cdbLength, rec->direction, rec->reply, rec->replySize,
                               rec->sense, sizeof rec->sense, rec->timeout, &transferred);
    // A completion with sense data: fixed-format sense tells its own length.
    rec->senseLength = (rc & 0x40000000u) && rec->sense[0] ? std::min<uint32_t>(8u + rec->sense[7], sizeof rec->sense) : 0;
    rec->status = rc;
    request.returnedLength = transferred;
    return rc;
}

uint32_t sendWithBusyRetry(IbHandle* transport, I2Request& request) {
    if (!request.command || request.commandLength == 0) return I2_RC_INVALID_PARAMETER;
    if (request.commandLength > kMaxCdbLength) request.commandLength = kMaxCdbLength;  // bytes 16-31 never travel
    auto& clock = transportClock();
    uint32_t rc = I2_RC_DEVICE_IS_BUSY;
    uint32_t transferred = 0;
    for (unsigned attempt = 1; attempt <= kBusyAttempts; ++attempt) {
        rc = ib_sendIoctl(transport, static_cast<const uint8_t*>(request.command), request.commandLength,
                          request.direction, request.data, request.dataLength, nullptr, 0, request.timeout,
                          &transferred);
        if (rc != I2_RC_DEVICE_IS_BUSY) break;
        if (attempt < kBusyAttempts) clock.sleepFor(kBusyPause);
    }
    request.returnedLength = transferred;
    return rc;
}

uint32_t processWork(CommLine& line, CommWork& work) {
    I2Request& request = *work.request;
    logInfoMsg(line.logger, "_processWork()");
    logInfoMsg(line.logger, "[%s:%d] %s()...", __FILE_NAME__, __LINE__, "_sendIoctlRequest");
    uint32_t rc;
    if (request.group == kRequestGroupInbandA || request.group == kRequestGroupInbandB)
        rc = I2_RC_NO_ERROR;
    else if (request.group == kRequestGroupFirmware && request.variant == kVariantDirect)
        rc = sendDirect(work.transport, request);
    else
        rc = sendWithBusyRetry(work.transport, request);
    logInfoMsg(line.logger, "[%s:%d] %s()... return 0x%x", __FILE_NAME__, __LINE__, "_sendIoctlRequest", rc);
    return rc;
}

}  // namespace

uint64_t commLineBufferBytes(uint64_t bufferSize) {
    return std::min(bufferSize, kLineTransferLimit) + kLineBufferExtra;
}

uint32_t icl_createCommLine(const ResourcePoolConfig& config, bool permanent, ResourceHandle* out) {
    if (!out) return I2_RC_INVALID_PARAMETER;
    logInfoMsg(config.logger, "icl_createCommLine() ...");
    auto* line = new (std::nothrow) CommLine;
    if (!line) return I2_RC_OUT_OF_MEMORY;
    try {
        line->buffer.resize(commLineBufferBytes(config.bufferSize));
    } catch (const std::bad_alloc&) {
        delete line;
        return I2_RC_OUT_OF_MEMORY;
    }
    if (uint32_t rc = sync_createMutex(&line->mutex)) {
        delete line;
        return rc;
    }
    line->logger = config.logger;
    line->kind = config.kind;
    line->permanent = permanent;
    touch(*line);
    *out = line;
    return I2_RC_NO_ERROR;
}

uint32_t icl_destroyCommLine(ResourceHandle* handle) {
    if (!handle || !*handle) return I2_RC_INVALID_PARAMETER;
    CommLine* line = lineOf(*handle);
    { LineLock wait(*line); }  // work in progress ends first
    sync_destroyMutex(&line->mutex);
    delete line;
    *handle = nullptr;
    return I2_RC_NO_ERROR;
}

uint32_t icl_reserveCommLine(ResourceHandle handle) {
    if (!handle) return I2_RC_INVALID_PARAMETER;
    int expected = kLineFree;
    return lineOf(handle)->state.compare_exchange_strong(expected, kLineReserved) ? I2_RC_NO_ERROR : I2_RC_SERVICE_IS_BUSY;
}

uint32_t icl_assignCommLine(ResourceHandle handle, void* work) {
    auto* w = static_cast<CommWork*>(work);
    if (!handle || !w || !w->request) return I2_RC_INVALID_PARAMETER;
    CommLine& line = *lineOf(handle);
    LineLock lock(line);
    if (lock.result()) return lock.result();
    line.state = kLineBusy;
    line.work = w;
    uint32_t rc = processWork(line, *w);
    w->request->status = rc;
    if (rc) logErrMsg(line.logger, rc, "icl_assignCommLine(), _processWork() failed");
    line.work = nullptr;
    if (uint32_t freed = icl_freeCommLine(handle))
        logErrMsg(line.logger, freed, "icl_assignCommLine(), _freeResource() failed");
    return I2_RC_NO_ERROR;
}

uint32_t icl_freeCommLine(ResourceHandle handle) {
    if (!handle) return I2_RC_INVALID_PARAMETER;
    CommLine& line = *lineOf(handle);
    if (!line.permanent) touch(line);  // only extra lines go when idle too long
    line.state = kLineFree;
    return I2_RC_NO_ERROR;
}

bool icl_isCommLineFree(ResourceHandle handle) { return handle && lineOf(handle)->state == kLineFree; }

bool icl_isCommLineTimedout(ResourceHandle handle, uint32_t idleSeconds) {
    if (!handle) return false;
    auto last = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lineOf(handle)->lastUse.load()));
    return transportClock().now() - last > std::chrono::seconds(idleSeconds);
}

ResourceOps commLineOps() {
    ResourceOps ops;
    ops.create = icl_createCommLine;
    ops.reserve = icl_reserveCommLine;
    ops.assign = icl_assignCommLine;
    ops.free = icl_freeCommLine;
    ops.destroy = icl_destroyCommLine;
    ops.isFree = icl_isCommLineFree;
    ops.isTimedOut = icl_isCommLineTimedout;
    return ops;
}

}  // namespace tidecore
