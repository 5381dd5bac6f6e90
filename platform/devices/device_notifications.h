// Matching notifications on the device registry: a program asks to hear of
// the registry entries that carry certain properties, as they appear or
// terminate, on a queue of its choice (its run loop).
//
// Every target of the registry shows as entries with property dictionaries:
// its SCSI task device ("SCSITaskDeviceCategory" = "SCSITaskUserClientDevice",
// "Peripheral Device Type", "Vendor Identification", "Product Identification")
// and, for a target on USB, its USB device ("USB Vendor Name", "USB Product
// Name"); a PCIe bridge target shows as none of them. A matching dictionary
// holds the key "IOPropertyMatch" with a dictionary of properties, all of
// which an entry must carry with equal values to match; there is no class
// key, so any entry with them matches.
//
// A notification's iterator holds the matched entries not yet taken. Its
// handler runs (on the port's queue) when entries arrive while the iterator
// is armed; it is armed whenever a call of next() has found it empty. So a
// handler that drains its iterator hears of the next batch, and draining the
// iterator that a first-match notification starts with (the entries already
// present) skips them.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/devices/device_registry.h"
#include "platform/main_queue.h"

namespace platform::devices {

inline constexpr const char* kFirstMatchNotification = "IOServiceFirstMatch";
inline constexpr const char* kTerminatedNotification = "IOServiceTerminate";
inline constexpr const char* kPropertyMatchKey = "IOPropertyMatch";

// The entries a target shows, each a property dictionary.
std::vector<nlohmann::json> registryEntries(const TargetInfo& target);
// Whether ENTRY matches MATCHING (a dictionary with "IOPropertyMatch"); a
// dictionary without it, or whose value is no dictionary, matches nothing.
bool entryMatches(const nlohmann::json& matching, const nlohmann::json& entry);

class MatchIterator {
public:
    // The next entry not yet taken; none when it is empty, which arms it.
    std::optional<nlohmann::json> next();

private:
    friend class NotificationPort;
    std::mutex mutex_;
    std::deque<nlohmann::json> pending_;
    bool armed_ = false;
};

class NotificationPort : public std::enable_shared_from_this<NotificationPort> {
public:
    // A plain matching callback: the context given with the notification and
    // its iterator.
    using Handler = void (*)(void* context, MatchIterator& iterator);

    // A port on REGISTRY; nothing when it cannot be made.
    static std::shared_ptr<NotificationPort> create(DeviceRegistry& registry = DeviceRegistry::instance());
    ~NotificationPort();  // cancel()
    // Ends every notification of the port: once it returns, no handler of it
    // runs or will run (a handler may cancel its own port).
    void cancel();
    NotificationPort(const NotificationPort&) = delete;
    NotificationPort& operator=(const NotificationPort&) = delete;

    // Adds a notification of KIND (kFirstMatchNotification or
    // kTerminatedNotification) for MATCHING; its handler gets CONTEXT. The
    // iterator of a first match holds the matching entries present now.
    // Nothing when KIND is neither.
    std::shared_ptr<MatchIterator> addMatchingNotification(const std::string& kind, const nlohmann::json& matching,
                                                           Handler handler, void* context);

    // Handlers run on QUEUE from now on; before this call, batches wait.
    void setDispatchQueue(MainQueue& queue);

private:
    struct Notification {
        bool firstMatch = true;
        nlohmann::json matching;
        Handler handler = nullptr;
        void* context = nullptr;
        std::shared_ptr<MatchIterator> iterator;
    };

    NotificationPort() = default;
    void deviceChanged(DeviceEvent event, const TargetInfo& target);
    // Posts a delivery for every notification whose armed iterator holds entries.
    void dispatchLocked();
    void deliver(size_t index);

    Subscription subscription_;
    std::mutex mutex_;  // everything below
    std::vector<Notification> notifications_;
    std::map<uint64_t, TargetInfo> present_;  // the targets the port has seen arrive, by id
    std::set<uint64_t> gone_;                 // removals heard before the first look at the registry
    bool looked_ = false;                     // that first look is taken
    MainQueue* queue_ = nullptr;
    // Held while a handler runs, so the destructor waits for it.
    std::recursive_mutex delivering_;
    bool ended_ = false;  // under delivering_
};

}  // namespace platform::devices
