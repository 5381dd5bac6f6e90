#include "platform/devices/device_notifications.h"

namespace platform::devices {

std::vector<nlohmann::json> registryEntries(const TargetInfo& target) {
    std::vector<nlohmann::json> entries;
    if (target.kind == TargetKind::PciBridge) return entries;  // no SCSI task device: the bridge driver's own
    entries.push_back({{"SCSITaskDeviceCategory", "SCSITaskUserClientDevice"},
                       {"Peripheral Device Type", static_cast<int>(target.inquiry.peripheralType)},
                       {"Vendor Identification", target.inquiry.vendor},
                       {"Product Identification", target.inquiry.product}});
    if (target.usbDevice)
        entries.push_back({{"USB Vendor Name", target.usbDevice->vendorName},
                           {"USB Product Name", target.usbDevice->productName}});
    return entries;
}

bool entryMatches(const nlohmann::json& matching, const nlohmann::json& entry) {
    if (!matching.is_object() || !entry.is_object()) return false;
    auto wanted = matching.find(kPropertyMatchKey);
    if (wanted == matching.end() || !wanted->is_object()) return false;
    for (const auto& [key, value] : wanted->items()) {
        auto have = entry.find(key);
        if (have == entry.end() || *have != value) return false;
    }
    return true;
}

std::optional<nlohmann::json> MatchIterator::next() {
    std::lock_guard lock(mutex_);
    if (pending_.empty()) {
        armed_ = true;
        return std::nullopt;
    }
    auto entry = std::move(pending_.front());
    pending_.pop_front();
    return entry;
}

std::shared_ptr<NotificationPort> NotificationPort::create(DeviceRegistry& registry) {
    std::shared_ptr<NotificationPort> port(new NotificationPort);
    // Hear of changes first, then look at what is there, so nothing falls
    // between the two; a removal heard meanwhile keeps its target out.
    port->subscription_ = registry.subscribeDevices([raw = port.get()](DeviceEvent e, const TargetInfo& t) {
        raw->deviceChanged(e, t);
    });
    auto now = registry.targets();
    std::lock_guard lock(port->mutex_);
    for (auto& t : now)
        if (!port->gone_.count(t.targetId)) port->present_.emplace(t.targetId, std::move(t));
    port->gone_.clear();
    port->looked_ = true;
    return port;
}


NotificationPort::~NotificationPort() { cancel(); }

void NotificationPort::cancel() {
    // After this no listener call is running or will run.
    subscription_.reset();
    std::lock_guard delivering(delivering_);
    ended_ = true;
}

std::shared_ptr<MatchIterator> NotificationPort::addMatchingNotification(const std::string& kind,
                                                                          const nlohmann::json& matching,
                                                                          Handler handler, void* context) {
    if (kind != kFirstMatchNotification && kind != kTerminatedNotification) return nullptr;
    Notification n;
    n.firstMatch = kind == kFirstMatchNotification;
    n.matching = matching;
    n.handler = handler;
    n.context = context;
    n.iterator = std::make_shared<MatchIterator>();
    std::lock_guard lock(mutex_);
    if (n.firstMatch)
        for (const auto& [id, target] : present_)
            for (auto& entry : registryEntries(target))
                if (entryMatches(matching, entry)) n.iterator->pending_.push_back(std::move(entry));
    notifications_.push_back(n);
    return n.iterator;
}

void NotificationPort::setDispatchQueue(MainQueue& queue) {
    std::lock_guard lock(mutex_);
    queue_ = &queue;
    dispatchLocked();
}

void NotificationPort::deviceChanged(DeviceEvent event, const TargetInfo& target) {
    std::lock_guard lock(mutex_);
    const bool arrived = event == DeviceEvent::Arrived;
    if (arrived) {
        if (!present_.emplace(target.targetId, target).second) return;  // already seen
    } else {
        if (!present_.erase(target.targetId)) {
            if (!looked_) gone_.insert(target.targetId);
            return;  // never seen present
        }
    }
    const auto entries = registryEntries(target);
    for (auto& n : notifications_) {
        if (n.firstMatch != arrived) continue;
        std::lock_guard taking(n.iterator->mutex_);
        for (const auto& entry : entries)
            if (entryMatches(n.matching, entry)) n.iterator->pending_.push_back(entry);
    }
    dispatchLocked();
}

void NotificationPort::dispatchLocked() {
    if (!queue_) return;
    for (size_t i = 0; i < notifications_.size(); ++i) {
        auto& it = *notifications_[i].iterator;
        std::lock_guard taking(it.mutex_);
        if (!it.armed_ || it.pending_.empty()) continue;
        it.armed_ = false;
        queue_->post([weak = weak_from_this(), i] {
            if (auto port = weak.lock()) port->deliver(i);
        });
    }
}

void NotificationPort::deliver(size_t index) {
    std::lock_guard delivering(delivering_);
    if (ended_) return;
    Notification n;
    {
        std::lock_guard lock(mutex_);
        n = notifications_.at(index);
    }
    n.handler(n.context, *n.iterator);
}

}  // namespace platform::devices
