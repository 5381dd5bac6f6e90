// Network service stubs, sessions, users, the system log dump and the lock:
// the calls that send no firmware command of their own.
#include <cstring>

#include "storage/api/client_access.h"
#include "storage/transport/i2_request.h"
#include "tidecore/i2_services.h"
#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

constexpr uint32_t kGroupTimeout = 60;
constexpr uint32_t kLockTimeout = 10;
constexpr uint8_t kCurrentSessionPrivilegeAt = 68;
constexpr uint8_t kCurrentSessionKindAt = 72;

// One request of a group to the communication layer (0x1001 without a client).
uint32_t sendGroup(uint64_t device, uint32_t session, uint8_t group, uint8_t variant, uint32_t timeout,
                   const void* command, uint32_t commandLength, void* data, uint32_t dataLength) {
    return clientSendGroup(device, session, group, variant, data ? 1 : 0, timeout, const_cast<void*>(command), data,
                           commandLength, dataLength);
}

// The lock requests: 8 bytes in (the duration in the second word, the key
// in byte 0), the 16-byte I2LockInfo out.
uint32_t lockRequest(uint64_t device, uint32_t session, uint8_t variant, uint8_t key, uint32_t seconds,
                     I2LockInfo* info) {
    ClientLease client;
    if (!client) return I2_RC_NOT_INITIALIZED;
    if (!info) return I2_RC_INVALID_PARAMETER;
    uint8_t input[8] = {key};
    std::memcpy(input + 4, &seconds, sizeof seconds);
    return sendGroup(device, session, kRequestGroupLock, variant, kLockTimeout, input, sizeof input, info, sizeof *info);
}

uint32_t userByName(uint64_t device, uint32_t session, uint8_t variant, const char* name, void* record) {
    ClientLease client;
    if (!client) return I2_RC_NOT_INITIALIZED;
    if (!name || (variant == 3 && !record)) return I2_RC_INVALID_PARAMETER;
    char field[I2_USER_NAME_SIZE] = {};
    const size_t length = strnlen(name, sizeof field + 1);
    if (length > sizeof field) return I2_RC_INVALID_PARAMETER;
    std::memcpy(field, name, length);
    return sendGroup(device, session, kRequestGroupUsers, variant, kGroupTimeout, field, sizeof field, record,
                     record ? I2_USER_RECORD_SIZE : 0);
}

uint32_t userRecord(uint64_t device, uint32_t session, uint8_t variant, const void* record) {
    ClientLease client;
    if (!client) return I2_RC_NOT_INITIALIZED;
    if (!record) return I2_RC_INVALID_PARAMETER;
    return sendGroup(device, session, kRequestGroupUsers, variant, kGroupTimeout, record, I2_USER_RECORD_SIZE, nullptr, 0);
}

uint32_t intoBuffer(uint64_t device, uint32_t session, uint8_t group, uint8_t variant, void* buffer,
                    uint32_t length) {
    ClientLease client;
    if (!client) return I2_RC_NOT_INITIALIZED;
    if (!buffer) return I2_RC_INVALID_PARAMETER;
    return sendGroup(device, session, group, variant, kGroupTimeout, nullptr, 0, buffer, length);
}

}  // namespace
}  // namespace tidecore

using namespace tidecore;

#define TIDECORE_SERVICE_STUB(name, code) \
    uint32_t name(uint64_t, uint32_t, void*) { return code; }

extern "C" {

TIDECORE_SERVICE_STUB(i2_getSnmpConfig, I2_RC_NOT_IMPLEMENTED)
TIDECORE_SERVICE_STUB(i2_setSnmpConfig, I2_RC_NOT_IMPLEMENTED)
TIDECORE_SERVICE_STUB(i2_getCimserverConfig, I2_RC_NOT_SUPPORTED)
TIDECORE_SERVICE_STUB(i2_setCimserverConfig, I2_RC_NOT_SUPPORTED)
TIDECORE_SERVICE_STUB(i2_getSmbsendConfig, I2_RC_NOT_SUPPORTED)
TIDECORE_SERVICE_STUB(i2_setSmbsendConfig, I2_RC_NOT_SUPPORTED)
TIDECORE_SERVICE_STUB(i2_getWebserverConfig, I2_RC_NOT_SUPPORTED)
TIDECORE_SERVICE_STUB(i2_setWebserverConfig, I2_RC_NOT_SUPPORTED)
TIDECORE_SERVICE_STUB(i2_getWebserverCurrentConfig, I2_RC_NOT_SUPPORTED)
TIDECORE_SERVICE_STUB(i2_getBonjourConfig, I2_RC_NOT_SUPPORTED)
TIDECORE_SERVICE_STUB(i2_setBonjourConfig, I2_RC_NOT_SUPPORTED)
TIDECORE_SERVICE_STUB(i2_getTelnetConfig, I2_RC_NOT_SUPPORTED)
TIDECORE_SERVICE_STUB(i2_setTelnetConfig, I2_RC_NOT_SUPPORTED)
TIDECORE_SERVICE_STUB(i2_getSshConfig, I2_RC_NOT_SUPPORTED)
TIDECORE_SERVICE_STUB(i2_setSshConfig, I2_RC_NOT_SUPPORTED)

uint32_t i2_getEmailConfig(uint64_t, uint32_t, void* config) {
    ClientLease client;
    if (!client) return I2_RC_NOT_INITIALIZED;
    if (!config) return I2_RC_INVALID_PARAMETER;
    logInfoMsg(clientLogger(), "[%s:%d] %s()...", __FILE__, __LINE__, "_getEmailConfig");
    std::memset(config, 0, I2_EMAIL_CONFIG_SIZE);
    return I2_RC_NO_ERROR;
}

uint32_t i2_setEmailConfig(uint64_t, uint32_t, const void* config) {
    ClientLease client;
    if (!client) return I2_RC_NOT_INITIALIZED;
    return config ? I2_RC_NO_ERROR : I2_RC_INVALID_PARAMETER;
}

uint32_t i2_login(uint64_t, const char*, const char*, uint32_t* session) {
    if (!session) return I2_RC_INVALID_PARAMETER;
    *session = 1;
    return I2_RC_NO_ERROR;
}

uint32_t i2_logout(uint64_t, uint32_t) { return I2_RC_NO_ERROR; }

uint32_t i2_getCurrentSessionInfo(uint64_t, uint32_t, void* record) {
    if (!record) return I2_RC_INVALID_PARAMETER;
    auto* bytes = static_cast<uint8_t*>(record);
    std::memset(bytes, 0, I2_SESSION_INFO_SIZE);
    bytes[kCurrentSessionPrivilegeAt] = 1;
    bytes[kCurrentSessionKindAt] = 4;
    return I2_RC_NO_ERROR;
}

uint32_t i2_getAllUser(uint64_t, uint32_t, void*, uint32_t) { return I2_RC_NO_ERROR; }

uint32_t i2_getSessionInfo(uint64_t device, uint32_t session, void* buffer, uint32_t length) {
    return intoBuffer(device, session, kRequestGroupSessions, 3, buffer, length);
}

uint32_t i2_forceSessionLogout(uint64_t device, uint32_t session, uint32_t target) {
    return sendGroup(device, session, kRequestGroupSessions, 4, kGroupTimeout, &target, sizeof target, nullptr, 0);
}

uint32_t i2_addUser(uint64_t device, uint32_t session, const void* record) {
    return userRecord(device, session, 1, record);
}
uint32_t i2_deleteUser(uint64_t device, uint32_t session, const char* name) {
    return userByName(device, session, 2, name, nullptr);
}
uint32_t i2_getUser(uint64_t device, uint32_t session, const char* name, void* record) {
    return userByName(device, session, 3, name, record);
}
uint32_t i2_modifyUser(uint64_t device, uint32_t session, const void* record) {
    return userRecord(device, session, 4, record);
}
uint32_t i2_setPwd(uint64_t device, uint32_t session, const void* record) {
    return userRecord(device, session, 5, record);
}

uint32_t i2_dumpCtrlSyslogInfo(uint64_t device, uint32_t session, void* buffer, uint32_t length) {
    return intoBuffer(device, session, kRequestGroupSyslog, 2, buffer, length);
}
uint32_t i2_clearCtrlSyslogDump(uint64_t device, uint32_t session) {
    return sendGroup(device, session, kRequestGroupSyslog, 3, kGroupTimeout, nullptr, 0, nullptr, 0);
}

uint32_t i2_checkLock(uint64_t device, uint32_t session, I2LockInfo* info) {
    return lockRequest(device, session, 0, 0, 0, info);
}
uint32_t i2_lock(uint64_t device, uint32_t session, uint32_t seconds, I2LockInfo* info) {
    return lockRequest(device, session, 1, 0, seconds, info);
}
uint32_t i2_lockExtend(uint64_t device, uint32_t session, uint32_t seconds, I2LockInfo* info) {
    return lockRequest(device, session, 2, 0, seconds, info);
}
uint32_t i2_unlock(uint64_t device, uint32_t session, uint8_t key) {
    I2LockInfo info{};
    return lockRequest(device, session, 3, key, 0, &info);
}

}  // extern "C"
