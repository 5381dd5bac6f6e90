#include "apps/quillon/websocket_client.h"

#include "apps/quillon/config_setting.h"
#include "apps/quillon/quillon_log.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace dev = platform::devices;

std::string DiscoveryMessage::text() const {
    nlohmann::ordered_json j;
    j["method"] = "discovery";
    j["device"] = device;
    j["status"] = status;
    return j.dump();
}

struct WebSocket_Client::Family {
    nlohmann::json properties;  // what "IOPropertyMatch" holds
    std::vector<std::string> devices;
    dev::NotificationPort::Handler appeared, disappeared;
};

namespace {

constexpr const char* kVendor = "Corvane Technology Inc";
constexpr auto kLoopInterval = std::chrono::seconds(5);
// How soon the loop sees that it is to stop.
constexpr auto kStopLook = std::chrono::milliseconds(100);

const WebSocket_Client::Family kFamilies[] = {
    {{{"SCSITaskDeviceCategory", "SCSITaskUserClientDevice"}, {"Peripheral Device Type", int8_t{3}}},
     {"das"},
     VeltrixTBAppearedNotificationHandler,
     VeltrixTBDisappearedNotificationHandler},
    {{{"USB Vendor Name", kVendor}, {"USB Product Name", "Veltrix5"}},
     {"das", "pcie"},
     Veltrix5TBAppearedNotificationHandler,
     Veltrix5TBDisappearedNotificationHandler},
    {{{"USB Vendor Name", kVendor}, {"USB Product Name", "Veltrix5 Q4"}},
     {"pcie"},
     Veltrix5Q4AppearedNotificationHandler,
     Veltrix5Q4DisappearedNotificationHandler},
};
const auto& kTB = kFamilies[0];
const auto& kVeltrix5 = kFamilies[1];
const auto& kVeltrix5Q4 = kFamilies[2];

void handled(void* context, dev::MatchIterator& iterator, const char* line,
             void (WebSocket_Client::*callback)(dev::MatchIterator&)) {
    quillon::systemLogLine(line);
    (static_cast<WebSocket_Client*>(context)->*callback)(iterator);
}

}  // namespace

void VeltrixTBAppearedNotificationHandler(void* context, dev::MatchIterator& iterator) {
    handled(context, iterator, "VeltrixTBAppearedNotificationHandler appear", &WebSocket_Client::deviceVeltrixTBAddedCallBack);
}
void VeltrixTBDisappearedNotificationHandler(void* context, dev::MatchIterator& iterator) {
    handled(context, iterator, "VeltrixTBDisappearedNotificationHandler disappear",
            &WebSocket_Client::deviceVeltrixTBRemovedCallBack);
}
void Veltrix5TBAppearedNotificationHandler(void* context, dev::MatchIterator& iterator) {
    handled(context, iterator, "Veltrix5TBAppearedNotificationHandler appear", &WebSocket_Client::deviceVeltrix5TBAddedCallBack);
}
void Veltrix5TBDisappearedNotificationHandler(void* context, dev::MatchIterator& iterator) {
    handled(context, iterator, "Veltrix5TBDisappearedNotificationHandler disappear",
            &WebSocket_Client::deviceVeltrix5TBRemovedCallBack);
}
void Veltrix5Q4AppearedNotificationHandler(void* context, dev::MatchIterator& iterator) {
    handled(context, iterator, "Veltrix5Q4AppearedNotificationHandler appear", &WebSocket_Client::deviceVeltrix5Q4AddedCallBack);
}
void Veltrix5Q4DisappearedNotificationHandler(void* context, dev::MatchIterator& iterator) {
    handled(context, iterator, "Veltrix5Q4DisappearedNotificationHandler disappear",
            &WebSocket_Client::deviceVeltrix5Q4RemovedCallBack);
}

WebSocket_Client::WebSocket_Client(dev::DeviceRegistry& registry, platform::MainQueue& runLoop, platform::Clock& clock)
    : registry_(registry), runLoop_(runLoop), clock_(clock) {}

WebSocket_Client::~WebSocket_Client() {
    for (auto& port : ports_) port->cancel();
    std::shared_ptr<platform::WebSocketConnection> gone;
    std::lock_guard lock(connectionMutex_);
    gone = std::move(webSocket_);
}

void WebSocket_Client::registerVeltrixDeviceTBCallbackHandler() { registerFamily(kTB); }
void WebSocket_Client::registerHostDeviceCallbackHandler() { registerFamily(kVeltrix5); }
void WebSocket_Client::registerVeltrix5Q4DeviceCallbackHandler() { registerFamily(kVeltrix5Q4); }

void WebSocket_Client::registerFamily(const Family& family) {
    setDevice_status("");
    auto port = dev::NotificationPort::create(registry_);
    if (!port) return;
    deviceNotifyPort = port;
    ports_.push_back(port);
    const nlohmann::json matching = {{dev::kPropertyMatchKey, family.properties}};
    // Draining each iterator arms it and passes over the devices already there.
    deviceAppearedIterator = port->addMatchingNotification(dev::kFirstMatchNotification, matching, family.appeared, this);
    clearIoIterator(*deviceAppearedIterator);
    deviceDisappearedIterator =
        port->addMatchingNotification(dev::kTerminatedNotification, matching, family.disappeared, this);
    clearIoIterator(*deviceDisappearedIterator);
    port->setDispatchQueue(runLoop_);
}

void WebSocket_Client::clearIoIterator(dev::MatchIterator& iterator) {
    while (iterator.next()) {
    }
}

void WebSocket_Client::deviceEvent(const Family& family, bool arrived, dev::MatchIterator& iterator) {
    setDevice_status("device_changed");
    sendMessage(DiscoveryMessage{family.devices, arrived ? "plug" : "unplug"}.text());
    clearIoIterator(iterator);
}

void WebSocket_Client::deviceVeltrixTBAddedCallBack(dev::MatchIterator& iterator) { deviceEvent(kTB, true, iterator); }
void WebSocket_Client::deviceVeltrixTBRemovedCallBack(dev::MatchIterator& iterator) { deviceEvent(kTB, false, iterator); }
void WebSocket_Client::deviceVeltrix5TBAddedCallBack(dev::MatchIterator& iterator) {
    deviceEvent(kVeltrix5, true, iterator);
}
void WebSocket_Client::deviceVeltrix5TBRemovedCallBack(dev::MatchIterator& iterator) {
    deviceEvent(kVeltrix5, false, iterator);
}
void WebSocket_Client::deviceVeltrix5Q4AddedCallBack(dev::MatchIterator& iterator) {
    deviceEvent(kVeltrix5Q4, true, iterator);
}
void WebSocket_Client::deviceVeltrix5Q4RemovedCallBack(dev::MatchIterator& iterator) {
    deviceEvent(kVeltrix5Q4, false, iterator);
}

void WebSocket_Client::createWebSocket() {
    while (!loopStopped_) {
        connectionPass();
        const auto until = clock_.now() + kLoopInterval;
        for (auto now = clock_.now(); !loopStopped_ && now < until; now = clock_.now())
            clock_.sleepFor(std::min<std::chrono::nanoseconds>(kStopLook, until - now));
    }
}

void WebSocket_Client::stopWebSocketLoop() { loopStopped_ = true; }

void WebSocket_Client::connectionPass() {
    const bool serverGone = ConfigSetting::checkPort(ConfigSetting::getWebsocketport());
    std::shared_ptr<platform::WebSocketConnection> dropped;
    std::lock_guard lock(connectionMutex_);
    if (serverGone) {
        if (webSocket_) webSocket_->close();
        dropped = std::move(webSocket_);
    } else if (!webSocket_ || webSocket_->readyState() == platform::WebSocketState::Closed) {
        // A server that came back before a pass saw it gone is reached again too.
        dropped = replaceConnectionLocked();
    }
}

std::shared_ptr<platform::WebSocketConnection> WebSocket_Client::replaceConnectionLocked() {
    auto fresh = std::make_shared<platform::WebSocketConnection>("ws://localhost:" + ConfigSetting::getWebsocketport());
    auto old = std::exchange(webSocket_, fresh);
    fresh->open();
    return old;
}

void WebSocket_Client::connectWebSocket() {
    std::shared_ptr<platform::WebSocketConnection> dropped;
    std::lock_guard lock(connectionMutex_);
    dropped = replaceConnectionLocked();
}

void WebSocket_Client::sendMessage(const std::string& text) {
    std::shared_ptr<platform::WebSocketConnection> dropped;
    long state = 0;
    {
        std::lock_guard lock(connectionMutex_);
        auto current = webSocket_;
        if (current && current->readyState() == platform::WebSocketState::Open && current->send(text)) {
            quillon::systemLogLine("Message sent to server");
            return;
        }
        // One still opening keeps the text until it is open; otherwise a new one takes it.
        if (!current || current->readyState() != platform::WebSocketState::Connecting || !current->send(text)) {
            dropped = replaceConnectionLocked();
            webSocket_->send(text);
        }
        state = static_cast<long>(webSocket_->readyState());
    }
    quillon::systemLogLine("WebSocket is not open. State: " + std::to_string(state));
}

void WebSocket_Client::close() {
    std::lock_guard lock(connectionMutex_);
    if (webSocket_) webSocket_->close();
}

std::string WebSocket_Client::device_status() const {
    std::lock_guard lock(statusMutex_);
    return device_status_;
}

void WebSocket_Client::setDevice_status(const std::string& status) {
    std::lock_guard lock(statusMutex_);
    device_status_ = status;
}

std::shared_ptr<platform::WebSocketConnection> WebSocket_Client::webSocket() const {
    std::lock_guard lock(connectionMutex_);
    return webSocket_;
}
