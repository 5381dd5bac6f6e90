#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>

#include "storage/api/storage_client_state.h"
#include "storage/decode/c_boundary.h"
#include "storage/transport/inband_transport.h"

namespace tidecore {
namespace {

// The client, published once it is whole and taken back by i2_finalize.
std::atomic<I2Client*> ls_piicI2Client{nullptr};

// The leases on the client: how many calls hold one (the outermost lease of
// each thread counts), and whether i2_finalize is waiting for them. A call
// takes no lock: it counts itself in, then looks at gFinalizing; i2_finalize
// raises gFinalizing, then looks at the count. Both in one total order, so
// either the call sees finalising begun and leaves, or i2_finalize sees the
// call and waits for it. gLifecycle keeps i2_initialize and i2_finalize
// apart; gLeaseMutex only carries the last lease's wake-up.
std::mutex gLifecycle;
std::mutex gLeaseMutex;
std::condition_variable gLeasesReleased;
std::atomic<int> gLeasesHeld{0};
std::atomic<bool> gFinalizing{false};
thread_local int tLeaseDepth = 0;
thread_local I2Client* tLeased = nullptr;  // what the thread's outermost lease holds

void releaseLease() {
    if (gLeasesHeld.fetch_sub(1) == 1 && gFinalizing.load()) {
        std::lock_guard lock(gLeaseMutex);
        gLeasesReleased.notify_all();
    }
}

constexpr uint32_t kDefaultTimeout = 60;
constexpr uint32_t kDefaultSlots = 16;
constexpr uint32_t kDefaultControllers = 4;

// CALL on the client's communicator, once the client is known to exist.
// The one-line calls below are guarded here, at their one way in.
template <typename... Params, typename... Args>
uint32_t onCommunicator(uint32_t (*call)(Communicator*, Params...), Args... args) {
    return cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        return call(client->communicator, args...);
    });
}

}  // namespace

ClientLease::ClientLease() : client_(nullptr) {
    if (tLeaseDepth > 0) {
        // A call inside a call: the outer lease keeps the client.
        client_ = tLeased;
        ++tLeaseDepth;
        return;
    }
    gLeasesHeld.fetch_add(1);
    I2Client* client = gFinalizing.load() ? nullptr : ls_piicI2Client.load();
    if (!client) {
        releaseLease();
        return;
    }
    client_ = tLeased = client;
    tLeaseDepth = 1;
}

ClientLease::~ClientLease() {
    if (!client_ || --tLeaseDepth > 0) return;
    tLeased = nullptr;
    releaseLease();
}

I2Client* ii2_client() { return ls_piicI2Client.load(); }

uint32_t ii2_assertI2ClientInitialized() { return ii2_client() ? I2_RC_NO_ERROR : I2_RC_NOT_INITIALIZED; }

uint32_t ii2_assertI2ClientNotInitialized() { return ii2_client() ? I2_RC_ALREADY_INITIALIZED : I2_RC_NO_ERROR; }

CommParams ii2_commParams(const I2ClientInitParams& p) {
    CommParams c;  // the defaults of mode 1
    c.logger = p.iip_pLogger;
    if (p.iip_u8Mode == I2_INIT_MODE_DEFAULTS) return c;
    c.maxTimeout = p.iip_u32MaxTimeout ? p.iip_u32MaxTimeout : kDefaultTimeout;  // 0 is no time at all
    if (p.iip_u8CustomComm) {
        c.slots = p.iip_u32Slots ? p.iip_u32Slots : kDefaultSlots;
        c.controllers = p.iip_u32Controllers ? p.iip_u32Controllers : kDefaultControllers;
        c.bufferSize = p.iip_u32CommBufferSize;
        c.permanentLines = p.iip_u8PermanentLines;
        c.maxLines = p.iip_u8MaxLines;
    }
    return c;
}

uint32_t _getFbFc(DeviceId id, uint32_t session, FeatureBits* features, FirmwareCapabilities* capabilities) {
    uint32_t rc = I2_RC_NO_ERROR;
    if (features) rc = i2_getFeatureBits(id, session, features);
    if (rc == I2_RC_NO_ERROR && capabilities) rc = i2_getFirmwareCapabilities(id, session, capabilities);
    return rc;
}

}  // namespace tidecore

using namespace tidecore;

extern "C" {

uint32_t i2_initialize(const I2ClientInitParams* params) {
    return tidecore::cBoundary([&]() -> uint32_t {
        std::lock_guard life(gLifecycle);
        if (uint32_t rc = ii2_assertI2ClientNotInitialized()) return rc;
        if (!params) return I2_RC_INVALID_PARAMETER;
        if (params->iip_u32Version >> 16 != I2_INTERFACE_VERSION_MAGIC) return I2_RC_INTERFACE_VERSION_NOT_SUPPORTED;
        auto* client = new (std::nothrow) I2Client;
        if (!client) return I2_RC_OUT_OF_MEMORY;
        client->logger = params->iip_pLogger;
        client->version = params->iip_u32Version;
        logInfoMsg(client->logger, "_createCommunicator() ...");
        if (uint32_t rc = icc_createI2IPCClientComm(&client->communicator, ii2_commParams(*params))) {
            delete client;
            return rc;
        }
        ls_piicI2Client.store(client);
        return ib_initialize(client->logger);
    });
}

uint32_t i2_finalize(void) {
    return tidecore::cBoundary([&]() -> uint32_t {
        std::unique_lock life(gLifecycle);
        I2Client* client;
        {
            // New calls answer 0x1001 from here on; the calls in flight finish first.
            std::unique_lock lock(gLeaseMutex);
            if (!ls_piicI2Client.load() || gFinalizing.load()) return I2_RC_NOT_INITIALIZED;
            gFinalizing.store(true);
            gLeasesReleased.wait(lock, [] { return gLeasesHeld.load() == 0; });
            client = ls_piicI2Client.exchange(nullptr);
            gFinalizing.store(false);
        }
        // The monitor threads stop before the communication layer goes, and they
        // stop even when it cannot be destroyed: no thread outlives what it uses.
        logInfoMsg(client->logger, "[%s:%d] %s()... ", __FILE_NAME__, __LINE__, "i2_finalize");
        uint32_t transportRc = ib_finalize();
        uint32_t rc = icc_destroyI2IPCClientComm(&client->communicator);
        if (rc == I2_RC_NO_ERROR) rc = transportRc;
        delete client;
        return rc;
    });
}

uint32_t i2_discover(uint8_t rescan) { return onCommunicator(icc_discover, rescan); }

uint32_t i2_discoverByProductAndCommPath(void) { return I2_RC_NOT_SUPPORTED; }

uint32_t i2_getNumberOfSubsystem(uint32_t* count) { return onCommunicator(icc_getNumOfSubsys, count); }

uint32_t i2_getNumberOfHBA(uint32_t* count) { return onCommunicator(icc_getNumOfHBA, count); }

uint32_t i2_getDiscoverPath(DeviceId id, void* buffer, uint32_t size) {
    return onCommunicator(icc_getDiscoverPath, id, buffer, size);
}

uint32_t i2_changeSubsysPath(DeviceId id, uint16_t path) { return onCommunicator(icc_changeSubsysPath, id, path); }

uint32_t i2_getFeatureBits(DeviceId id, uint32_t, FeatureBits* out) {
    return onCommunicator(icc_getFeatureBits, id, out);
}

uint32_t i2_getFirmwareCapabilities(DeviceId id, uint32_t, FirmwareCapabilities* out) {
    return onCommunicator(icc_getFirmwareCapabilities, id, out);
}

uint32_t i2_getCurrentCtrlInfo(DeviceId id, uint32_t, uint64_t* out) {
    return onCommunicator(icc_getCurrentCtrlInfo, id, out);
}

}  // extern "C"
