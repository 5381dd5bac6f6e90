// The device registry: what the host knows of attached storage devices.
//
// Backends (one per kind of device: the simulated subsystem in the same
// process, and the device service that serves it to every process) publish
// SCSI targets with their inquiry data, logical units and paths, and carry
// the pass-through commands sent to them. Listeners hear of arrivals and
// removals, and of system sleep and wake. The registry itself never talks to
// a device.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::devices {

// A PCIe bridge is no SCSI device: its one path carries the bridge driver's
// own command blocks (platform/pcibridge), never a SCSI command.
enum class TargetKind { Subsystem, HostAdapter, PciBridge };

// The fields of standard INQUIRY data that matching reads.
struct InquiryData {
    uint8_t peripheralType = 0x0C;  // storage array controller
    std::string vendor;             // up to 8 characters
    std::string product;            // up to 16
    std::string revision;           // up to 4

    // The standard 36-byte INQUIRY reply (texts blank-padded).
    std::array<uint8_t, 36> bytes() const;
};

struct LogicalUnit {
    uint64_t lun = 0;
    uint8_t peripheralType = 0x00;
    std::string bsdName;  // the host's name for the unit, may be empty
};

// One way to reach a target (a port of a controller, a bridge).
struct TargetPath {
    uint64_t pathId = 0;     // assigned by the registry, unique for its life
    std::string name;        // stable text naming the path
    uint16_t controller = 0; // the controller behind this path
    bool usbBridge = false;  // commands go through the USB bridge
};

// The USB device a target is attached through, with the names its
// descriptors give.
struct UsbDevice {
    std::string vendorName;
    std::string productName;
    bool operator==(const UsbDevice&) const = default;
};

// One entry of the host's device tree (the service plane) that a target
// brings along: its class, its name, its own text properties ("INQUIRY Unit
// Serial Number", "BSD Name", ...) and the entries attached below it.
struct RegistryNode {
    std::string className;
    std::string name;
    std::map<std::string, std::string> properties;
    std::vector<RegistryNode> children;
    bool operator==(const RegistryNode&) const = default;
};

struct TargetInfo {
    uint64_t targetId = 0;   // assigned by the registry, never reused
    TargetKind kind = TargetKind::Subsystem;
    InquiryData inquiry;
    std::array<uint8_t, 8> worldWideName{};
    std::string serial;
    uint32_t chain = 0;      // the host port (daisy chain) the target hangs on
    std::vector<LogicalUnit> units;
    std::vector<TargetPath> paths;
    std::optional<UsbDevice> usbDevice;  // none for a target not on USB
    // Where the target sits in the host's device tree: the topmost entry
    // (the host driver it hangs below) down to its media and partitions.
    // None for a target that shows no such entries.
    std::optional<RegistryNode> hostTree;
};

enum class DataDirection { None, FromDevice, ToDevice };

struct PassThroughRequest {
    std::span<const uint8_t> cdb;
    DataDirection direction = DataDirection::None;
    std::span<uint8_t> data;   // read into for FromDevice, sent for ToDevice
    std::span<uint8_t> sense;  // may be empty
    uint32_t timeoutSeconds = 0;
};

enum class TaskStatus {
    Good,            // completed; `transferred` bytes moved
    CheckCondition,  // completed with sense data
    Busy,            // the device is busy; try again later
    TimedOut,        // no answer within the time-out
    DeviceGone,      // the target or path does not exist (any more)
    Failed,          // the transport failed
};

struct PassThroughResult {
    TaskStatus status = TaskStatus::Failed;
    size_t transferred = 0;
    size_t senseLength = 0;
    uint8_t scsiStatus = 0;  // the SCSI status byte (2 with sense data, 8 busy)
};

class DeviceBackend {
public:
    virtual ~DeviceBackend() = default;
    // Runs one command on a path of a target this backend published. May
    // block for as long as the device takes; called from any thread.
    virtual PassThroughResult passThrough(uint64_t targetId, uint64_t pathId,
                                          const PassThroughRequest& request) = 0;
};

enum class DeviceEvent { Arrived, Removed };
enum class PowerEvent { WillSleep, HasPoweredOn };

// Ends a subscription when destroyed (or on reset()); after that returns,
// its callback is not running and will not run again.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& o) noexcept : cancel_(std::move(o.cancel_)) { o.cancel_ = nullptr; }
    Subscription& operator=(Subscription&& o) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }
    void reset();

private:
    std::function<void()> cancel_;
};

class DeviceRegistry {
public:
    using DeviceListener = std::function<void(DeviceEvent, const TargetInfo&)>;
    using PowerListener = std::function<void(PowerEvent)>;

    // The process-wide registry.
    static DeviceRegistry& instance();

    DeviceRegistry() = default;
    DeviceRegistry(const DeviceRegistry&) = delete;
    DeviceRegistry& operator=(const DeviceRegistry&) = delete;

    // Adds a target served by BACKEND; assigns its target and path ids,
    // tells the device listeners, and returns the target as published.
    TargetInfo publish(TargetInfo target, std::shared_ptr<DeviceBackend> backend);
    // Removes a target and tells the device listeners; unknown ids are ignored.
    void withdraw(uint64_t targetId);

    std::vector<TargetInfo> targets() const;
    std::optional<TargetInfo> target(uint64_t targetId) const;

    // Runs a command on a path of a target; DeviceGone when either is unknown.
    PassThroughResult passThrough(uint64_t targetId, uint64_t pathId, const PassThroughRequest& request);

    // Listeners run on the thread that published, withdrew or announced, one
    // at a time. A listener must not cancel its own subscription.
    Subscription subscribeDevices(DeviceListener listener);
    Subscription subscribePower(PowerListener listener);
    // The platform's power source (and tests) announce sleep and wake here.
    void announcePower(PowerEvent event);

    // Versions of installed host drivers, by bundle identifier.
    void setDriverVersion(const std::string& bundleId, std::string version);  // empty removes
    std::optional<std::string> driverVersion(const std::string& bundleId) const;

private:
    struct Entry {
        TargetInfo info;
        std::shared_ptr<DeviceBackend> backend;
    };
    template <typename L>
    struct Listeners {
        uint64_t next = 1;
        std::vector<std::pair<uint64_t, L>> list;
    };

    void notifyDevices(DeviceEvent event, const TargetInfo& target);

    mutable std::mutex mutex_;
    // Held while listeners run, so a cancelled subscription never runs again,
    // and from a publish or withdraw to its notification, so listeners hear
    // the changes in the order they were made.
    std::recursive_mutex notifyMutex_;
    uint64_t nextTargetId_ = 1;
    uint64_t nextPathId_ = 1;
    std::vector<Entry> entries_;
    Listeners<DeviceListener> deviceListeners_;
    Listeners<PowerListener> powerListeners_;
    std::vector<std::pair<std::string, std::string>> driverVersions_;
};

}  // namespace platform::devices
