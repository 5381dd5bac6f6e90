#include <new>

#include "storage/api/storage_client_state.h"
#include "storage/transport/inband_transport.h"

namespace tidecore {
namespace {

I2Client* ls_piicI2Client = nullptr;

constexpr uint32_t kDefaultTimeout = 60;
constexpr uint32_t kDefaultSlots = 16;
constexpr uint32_t kDefaultControllers = 4;

// CALL on the client's communicator, once the client is known to exist.
template <typename... Params, typename... Args>
uint32_t onCommunicator(uint32_t (*call)(Communicator*, Params...), Args... args) {
    if (uint32_t rc = ii2_assertI2ClientInitialized()) return rc;
    return call(ls_piicI2Client->communicator, args...);
}

}  // namespace

I2Client* ii2_client() { return ls_piicI2Client; }

uint32_t ii2_assertI2ClientInitialized() { return ls_piicI2Client ? I2_RC_NO_ERROR : I2_RC_NOT_INITIALIZED; }

uint32_t ii2_assertI2ClientNotInitialized() { return ls_piicI2Client ? I2_RC_ALREADY_INITIALIZED : I2_RC_NO_ERROR; }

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
    ls_piicI2Client = client;
    return ib_initialize(client->logger);
}

uint32_t i2_finalize(void) {
    if (uint32_t rc = ii2_assertI2ClientInitialized()) return rc;
    I2Client* client = ls_piicI2Client;
    uint32_t rc = icc_destroyI2IPCClientComm(&client->communicator);
    if (rc == I2_RC_NO_ERROR) {
        logInfoMsg(client->logger, "[%s:%d] %s()... ", __FILE_NAME__, __LINE__, "i2_finalize");
        rc = ib_finalize();
    }
    delete client;
    ls_piicI2Client = nullptr;
    return rc;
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
