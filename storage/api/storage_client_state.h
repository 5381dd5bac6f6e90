// The process's storage client, for the i2_ call families inside the
// library.
#pragma once

#include <cstdint>

#include "storage/transport/communicator.h"
#include "tidecore/storage_client.h"

namespace tidecore {

struct I2Client {
    ErrorHandler* logger = nullptr;        // the caller's; null turns logging off
    Communicator* communicator = nullptr;
    uint32_t version = 0;                  // the caller's interface version word
};

// The client, or null when the interface is not initialised. A call that uses
// the client holds a ClientLease instead.
I2Client* ii2_client();

// Keeps the client alive for the i2_ call that holds it. i2_finalize first
// refuses new leases, then waits until every lease held is released, and only
// then frees the client; a lease taken on a thread that already holds one
// (a call inside a call) is always granted. Without a client, or once
// finalising has begun, the lease is empty and the call answers 0x1001.
class ClientLease {
public:
    ClientLease();
    ~ClientLease();
    ClientLease(const ClientLease&) = delete;
    ClientLease& operator=(const ClientLease&) = delete;
    explicit operator bool() const { return client_ != nullptr; }
    I2Client* operator->() const { return client_; }

private:
    I2Client* client_;
};

// 0x1001 when there is no client / 0x1000 when there is one; else 0. Only a
// check: a call that goes on to use the client holds a ClientLease for all of
// its steps instead.
uint32_t ii2_assertI2ClientInitialized();
uint32_t ii2_assertI2ClientNotInitialized();

// The communication parameters an init record asks for.
CommParams ii2_commParams(const I2ClientInitParams& params);

// The device's cached records: FEATURES first (when given), then, when that
// succeeded, CAPABILITIES (when given). Returns the first failure.
uint32_t _getFbFc(DeviceId id, uint32_t session, FeatureBits* features, FirmwareCapabilities* capabilities);

// Appends "(MM/DD/YYYY hh:mm:ss) message\r\n" to the debug trace file
// (fixed path "i2_debug_trace"), only when that file already exists as a
// regular file; the message is cut to 255 characters.
void pi2_logInfoMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tidecore
