#include "storage/transport/usb_lock_client.h"

#include "platform/dictionary/json_text.h"
#include "platform/files/json_file.h"
#include "platform/message_port.h"

#include <unistd.h>

namespace tidecore {
namespace {

using nlohmann::json;

// The command text lives in a 512-byte buffer, terminator included.
constexpr std::size_t kMaxCommandText = 511;

json lockRequest(const char* method, const std::string& command, int retry) {
    return json{{"method", method}, {"pid", static_cast<long long>(::getpid())}, {"command", command},
                {"retry", retry}};
}

}  // namespace

UsbLockClient::UsbLockClient(std::string portName, platform::Clock& clock)
    : portName_(std::move(portName)), clock_(&clock) {}

std::string UsbLockClient::portName() const { return portName_.empty() ? platform::usbLockPortName() : portName_; }

std::string UsbLockClient::commandText(const std::uint8_t* bytes, std::size_t count) {
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; bytes && i < count && text.size() + 3 <= kMaxCommandText; ++i) {
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0f];
        text += ' ';
    }
    return text;
}

std::optional<json> UsbLockClient::sendDict(const json& request) {
    auto reply = platform::sendPortRequest(portName(), platform::compactJsonText(request),
                                           kSendTimeout, kReceiveTimeout);
    switch (reply.status) {
        case platform::PortReply::Status::NoPort:
            return json{{"method", "none"}, {"lock", "none"}};
        case platform::PortReply::Status::Reply: {
            json parsed = platform::parseJson(reply.data);
            if (parsed.is_discarded()) {
                setLastError("the reply is not JSON");
                return std::nullopt;
            }
            return parsed;
        }
        default:
            setLastError(reply.error);
            return std::nullopt;
    }
}

void UsbLockClient::setLastError(std::string why) {
    std::lock_guard<std::mutex> lock(errorMutex_);
    lastError_ = std::move(why);
}

std::string UsbLockClient::lastError() const {
    std::lock_guard<std::mutex> lock(errorMutex_);
    return lastError_;
}

UsbLockOutcome UsbLockClient::acquireUSBLock(const std::uint8_t* bytes, std::size_t count) {
    const std::string command = commandText(bytes, count);
    for (int attempt = 0; attempt < kMaxTries; ++attempt) {
        if (attempt > 0) clock_->sleepFor(kPauseBetweenTries);
        auto reply = sendDict(lockRequest("acquireLock", command, attempt));
        if (!reply || !reply->is_object() || !reply->contains("method")) return UsbLockOutcome::NoReply;
        const json& lock = reply->value("lock", json());
        if (lock == "approve") return UsbLockOutcome::Approved;
        if (lock == "none") return UsbLockOutcome::NoService;
    }
    return UsbLockOutcome::GaveUp;
}

void UsbLockClient::releaseUSBLock(const std::uint8_t* bytes, std::size_t count) {
    sendDict(lockRequest("releaseLock", commandText(bytes, count), 0));
}

UsbLockClient& usbLockClient() {
    static UsbLockClient client;
    return client;
}

}  // namespace tidecore
