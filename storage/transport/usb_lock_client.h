// The client side of the USB command lock. The USB bridge transport takes the
// lock before each pass-through command and gives it back afterwards, so the
// commands of different processes never interleave on one bridge. The lock
// service runs in the background job host; when it does not run, commands go
// on without the lock.
#pragma once

#include "platform/time/clock.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace tidecore {

// How an acquireUSBLock() call ended.
enum class UsbLockOutcome {
    Approved,   // the service gave this process the lock
    NoService,  // no lock service runs: go on without the lock
    NoReply,    // the request could not be sent or got no usable reply: the lock
                // was not obtained, and the command goes on without it
    GaveUp,     // every try was turned down: go on without the lock
};

class UsbLockClient {
public:
    static constexpr int kMaxTries = 2000;
    static constexpr std::chrono::milliseconds kPauseBetweenTries{5};
    static constexpr std::chrono::milliseconds kSendTimeout{10000};
    static constexpr std::chrono::milliseconds kReceiveTimeout{60000};

    // Talks to PORT_NAME (by default the shared USB lock port name) and
    // pauses between tries on CLOCK.
    explicit UsbLockClient(std::string portName = {}, platform::Clock& clock = platform::systemClock());

    // Asks for the lock for the command block BYTES (COUNT bytes) up to
    // kMaxTries times, kPauseBetweenTries apart. Stops at the first reply
    // "approve" or "none", at a missing reply, or at a reply without "method".
    UsbLockOutcome acquireUSBLock(const std::uint8_t* bytes, std::size_t count);

    // Gives the lock back after the command block BYTES; the reply is not read.
    // Only for a lock that acquireUSBLock() gave as Approved.
    void releaseUSBLock(const std::uint8_t* bytes, std::size_t count);

    // Sends one request and gives the parsed reply, or nothing when it could
    // not be sent or no JSON reply came. With no service it gives
    // {"method": "none", "lock": "none"} without sending.
    std::optional<nlohmann::json> sendDict(const nlohmann::json& request);

    // The port asked: the one given, else the shared USB lock port name as
    // the environment names it now.
    std::string portName() const;

    // Why the last request that gave nothing got no usable reply (a port of
    // another user, a time-out, a reply that is not JSON).
    std::string lastError() const;

    // The command text of a lock request: each byte as two lower-case hex
    // digits and a blank, cut to the 511 characters a request carries.
    static std::string commandText(const std::uint8_t* bytes, std::size_t count);

private:
    void setLastError(std::string why);

    std::string portName_;
    mutable std::mutex errorMutex_;
    std::string lastError_;
    platform::Clock* clock_;
};

// The process-wide client the USB bridge transport uses, on the shared port
// name and the system clock.
UsbLockClient& usbLockClient();

}  // namespace tidecore
