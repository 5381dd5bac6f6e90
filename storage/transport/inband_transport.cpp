/*
 * Keeps a list of matching storage devices up to date from registry notifications and sends SCSI
 * commands to them. Registry callbacks only queue events; the power monitor turns a wake into a
 * queued rescan, and the device monitor alone changes the list, under the Transport's mutex.
 * Discovery and the topology scan work on copies of that list. Discovery writes registry ids into
 * path records, a handle is opened from such a record, and a send goes by the handle's ids
 * straight to the registry, without the list. Commands are accepted between ib_initialize and
 * ib_finalize, which share one global Transport.
 */
#include "storage/transport/inband_transport.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/devices/device_registry.h"
#include "storage/transport/i2_request.h"
#include "storage/transport/transport_clock.h"
#include "storage/transport/usb_lock_client.h"

namespace tidecore {

namespace dev = platform::devices;

struct IbHandle {
    uint64_t targetId;
    uint64_t pathId;
    uint16_t controller;
    bool usbBridge;
};

namespace {

constexpr const char* kMatchVendor = "Corvane";
constexpr auto kFirstDiscoveryWait = std::chrono::seconds(60);
// The wait for the first discovery looks at the transport clock this often.
constexpr auto kFirstDiscoverySlice = std::chrono::milliseconds(100);
constexpr uint32_t kMaxVersionText = 63;
constexpr uint8_t kCheckCondition = 0x02;  // SCSI status

// Path record fields (see the header).
constexpr size_t kPathKind = 7;
constexpr size_t kPathName = 8;
constexpr size_t kPathNameSize = 256;
constexpr size_t kPathTargetId = 272;
constexpr size_t kPathPathId = 280;
constexpr size_t kPathController = 288;
constexpr size_t kPathUsbBridge = 290;

// Writes no terminator itself: the field must already be zero, as the memset in ib_discover and
// mac_getVeltrixTopology makes it. A 30-character text in a 24-byte field keeps its first 23
// characters. The room must be at least 1, because room - 1 would wrap at 0.
void putText(uint8_t* at, size_t room, const std::string& text) {
    std::memcpy(at, text.data(), std::min(text.size(), room - 1));  // stays NUL-terminated
}

// SCSI inquiry texts are padded with blanks to a fixed width, so a vendor of "Corvane " has to
// lose its tail before it can be compared. Leading blanks stay, and a text of blanks alone becomes
// empty.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

bool matches(const dev::TargetInfo& target) {
    return trimmed(target.inquiry.vendor) == kMatchVendor && !target.paths.empty();
}

struct DeviceWork {
    enum class Kind { Arrived, Removed, Rescan } kind;
    dev::TargetInfo target;
};

// One started transport: the monitors and the device list they keep.
struct Transport {
    ErrorHandler* logger = nullptr;
    std::mutex mutex;  // everything below
    std::condition_variable deviceCv;
    std::condition_variable powerCv;
    std::condition_variable discoveredCv;
    std::condition_variable settledCv;
    // Set in the same locked step that takes an item off its queue, so settled() cannot see an
    // empty queue and miss the item still being handled.
    bool deviceWorking = false;
    bool powerWorking = false;
    std::deque<DeviceWork> deviceQueue;
    std::deque<dev::PowerEvent> powerQueue;
    // The position in this list gives the device ids of ib_discover and the deviceIndex of the
    // topology, so a removal or a rescan can renumber devices.
    std::vector<dev::TargetInfo> devices;  // matched, in arrival order
    bool firstDiscoveryDone = false;
    bool stopping = false;
    dev::Subscription deviceSubscription;
    dev::Subscription powerSubscription;
    std::thread deviceMonitor;
    std::thread powerMonitor;

    void queueDeviceWork(DeviceWork work) {
        {
            std::lock_guard lock(mutex);
            deviceQueue.push_back(std::move(work));
        }
        deviceCv.notify_all();
    }

    // Called from the device monitor thread only. The mutex is held for the whole change, so a
    // reader gets the list from before or after a rescan, never the cleared one.
    void apply(const DeviceWork& work) {
        std::lock_guard lock(mutex);
        switch (work.kind) {
            case DeviceWork::Kind::Arrived: {
                // A device that arrives during the first scan can be both in the scan's result and
                // in the queue; this test keeps it from being listed twice.
                bool known = std::any_of(devices.begin(), devices.end(),
                                         [&](const auto& d) { return d.targetId == work.target.targetId; });
                if (!known && matches(work.target)) {
                    devices.push_back(work.target);
                    logInfoMsg(logger, "device monitor: arrival of %s %s", work.target.inquiry.vendor.c_str(),
                               work.target.inquiry.product.c_str());
                }
                break;
            }
            case DeviceWork::Kind::Removed:
                if (std::erase_if(devices, [&](const auto& d) { return d.targetId == work.target.targetId; }))
                    logInfoMsg(logger, "device monitor: removal of %s %s", work.target.inquiry.vendor.c_str(),
                               work.target.inquiry.product.c_str());
                break;
            case DeviceWork::Kind::Rescan:
                devices.clear();
                for (auto& t : dev::DeviceRegistry::instance().targets())
                    if (matches(t)) devices.push_back(std::move(t));
                break;
        }
    }

    void runDeviceMonitor() {
        // The first scan is applied directly, not queued, so the flag set below tells that the
        // list has been filled. Notifications that came in meanwhile wait in the queue and are
        // applied after it.
        apply({DeviceWork::Kind::Rescan, {}});
        {
            std::lock_guard lock(mutex);
            firstDiscoveryDone = true;
        }
        discoveredCv.notify_all();
        for (;;) {
            DeviceWork work;
            {
                std::unique_lock lock(mutex);
                deviceCv.wait(lock, [&] { return stopping || !deviceQueue.empty(); });
                if (stopping) return;
                work = std::move(deviceQueue.front());
                deviceQueue.pop_front();
                deviceWorking = true;
            }
            apply(work);
            finished(deviceWorking);
        }
    }

    void runPowerMonitor();

    // The flag is cleared under the mutex so that a thread in ib_waitForMonitors cannot test
    // settled(), miss this change and then sleep through the notification.
    void finished(bool& working) {
        {
            std::lock_guard lock(mutex);
            working = false;
        }
        settledCv.notify_all();
    }

    bool settled() const { return deviceQueue.empty() && powerQueue.empty() && !deviceWorking && !powerWorking; }
};

std::atomic<bool> gAsleep{false};

void Transport::runPowerMonitor() {
    for (;;) {
        dev::PowerEvent event;
        {
            std::unique_lock lock(mutex);
            powerCv.wait(lock, [&] { return stopping || !powerQueue.empty(); });
            if (stopping) return;
            event = powerQueue.front();
            powerQueue.pop_front();
            powerWorking = true;
        }
        if (event == dev::PowerEvent::WillSleep) {
            logInfoMsg(logger, "power monitor: system will sleep");
            gAsleep = true;
        } else {
            logInfoMsg(logger, "power monitor: system has powered on");
            gAsleep = false;
            // Queued before finished() clears powerWorking. In the other order there would be a
            // moment with empty queues and clear flags, and ib_waitForMonitors could return before
            // the rescan.
            queueDeviceWork({DeviceWork::Kind::Rescan, {}});  // devices may have come and gone meanwhile
        }
        finished(powerWorking);
    }
}

// Guards gTransport and is held by ib_initialize through its wait for the first discovery. It is
// taken before a Transport's mutex there, so code that holds that mutex must not call current().
std::mutex gLifecycle;
std::shared_ptr<Transport> gTransport;
// Set while a transport is started: commands are sent only then.
std::atomic<bool> gStarted{false};

// The returned shared_ptr keeps the Transport alive for the caller even when ib_finalize runs
// meanwhile; null means not started.
std::shared_ptr<Transport> current() {
    std::lock_guard lock(gLifecycle);
    return gTransport;
}

// The lock client of the USB command lock service.
class ServiceUsbLock final : public UsbCommandLock {
public:
    // False does not stop the command: ib_sendIoctl sends it all the same and merely leaves out
    // the release.
    bool acquire(const uint8_t* command, uint32_t length) override {
        const UsbLockOutcome outcome = usbLockClient().acquireUSBLock(command, length);
        if (outcome == UsbLockOutcome::NoReply) {
            auto transport = current();
            logInfoMsg(transport ? transport->logger : nullptr,
                       "USB command lock not obtained (%s); the command goes on without it",
                       usbLockClient().lastError().c_str());
        }
        return outcome == UsbLockOutcome::Approved;
    }
    void release(const uint8_t* command, uint32_t length) override { usbLockClient().releaseUSBLock(command, length); }
};

std::atomic<UsbCommandLock*> gUsbLock{nullptr};

UsbCommandLock& usbCommandLock() {
    static ServiceUsbLock service;
    UsbCommandLock* set = gUsbLock.load();
    return set ? *set : service;
}

uint32_t resultOf(const dev::PassThroughResult& r, const uint8_t* sense) {
    switch (r.status) {
        case dev::TaskStatus::Good: return I2_RC_NO_ERROR;
        case dev::TaskStatus::CheckCondition:  // never read as success, whatever status the backend gave
            // With a backend status of 0, kCheckCondition takes its place. Sense key 5, ASC 0x20
            // and ASCQ 0 then give 0x45200002 in the layout the header describes.
            return formCMICErrorCode(r.scsiStatus ? r.scsiStatus : kCheckCondition, sense,
                                     static_cast<uint32_t>(r.senseLength));
        case dev::TaskStatus::Busy: return I2_RC_DEVICE_IS_BUSY;
        case dev::TaskStatus::TimedOut: return I2_RC_OPERATION_HAS_TIMED_OUT;
        case dev::TaskStatus::DeviceGone: return I2_RC_SUBSYSTEM_NOT_FOUND;
        case dev::TaskStatus::Failed: break;
    }
    return I2_RC_OPERATION_FAILED;
}

void writeEntry(uint8_t* entry, uint32_t controllers, const dev::TargetInfo& t, uint64_t id) {
    storeField<uint64_t>(entry, id);
    putText(entry + kEntryVendor, kEntryVendorSize, trimmed(t.inquiry.vendor));
    putText(entry + kEntryModel, kEntryModelSize, trimmed(t.inquiry.product));
    std::memcpy(entry + kEntryWwn, t.worldWideName.data(), t.worldWideName.size());
    putText(entry + kEntrySerial, kEntrySerialSize, t.serial);
    // The entry has room for CONTROLLERS paths only, so further ones are left out: with 4 paths
    // and 2 controllers, two records are written, at offsets 136 and 600.
    uint16_t paths = static_cast<uint16_t>(std::min<size_t>(t.paths.size(), controllers));
    storeField<uint16_t>(entry + kEntryPathCount, paths);
    storeField<uint16_t>(entry + kEntryCurrentPath, 0);
    for (uint16_t i = 0; i < paths; ++i) {
        const auto& p = t.paths[i];
        uint8_t* rec = entry + kDeviceEntryHeader + i * kPathRecordSize;
        rec[kPathKind] = kPathKindScsi;
        putText(rec + kPathName, kPathNameSize, p.name);
        storeField<uint64_t>(rec + kPathTargetId, t.targetId);
        storeField<uint64_t>(rec + kPathPathId, p.pathId);
        storeField<uint16_t>(rec + kPathController, p.controller);
        rec[kPathUsbBridge] = p.usbBridge ? 1 : 0;
    }
}

// Returns copies in list order, so the callers can work without the mutex; later arrivals and
// removals do not show in them.
std::vector<dev::TargetInfo> devicesOfKind(Transport& t, dev::TargetKind kind) {
    std::lock_guard lock(t.mutex);
    std::vector<dev::TargetInfo> out;
    for (const auto& d : t.devices)
        if (d.kind == kind) out.push_back(d);
    return out;
}

uint32_t versionOf(char* text, uint32_t length, const char* driverKit, const char* driver) {
    if (!text || length == 0) return I2_RC_INVALID_PARAMETER;
    // Zeroing the whole buffer ends the text and leaves it empty on I2_RC_NOT_FOUND. With a length
    // of 10, a 12-character version is cut to 9.
    std::memset(text, 0, length);
    auto& registry = dev::DeviceRegistry::instance();
    auto version = registry.driverVersion(driverKit);
    if (!version) version = registry.driverVersion(driver);
    if (!version) return I2_RC_NOT_FOUND;
    std::memcpy(text, version->data(), std::min<size_t>({version->size(), length - 1, kMaxVersionText}));
    return I2_RC_NO_ERROR;
}

}  // namespace

uint32_t ib_initialize(ErrorHandler* logger) {
    std::lock_guard life(gLifecycle);
    if (gTransport) return I2_RC_ALREADY_INITIALIZED;
    auto t = std::make_shared<Transport>();
    t->logger = logger;
    // Callbacks and threads use this bare pointer, so ib_finalize has to unsubscribe and join
    // before it lets go of the Transport.
    Transport* raw = t.get();
    auto& registry = dev::DeviceRegistry::instance();
    // Subscribed before the first scan, so no arrival falls between them.
    t->deviceSubscription = registry.subscribeDevices([raw](dev::DeviceEvent e, const dev::TargetInfo& target) {
        raw->queueDeviceWork(
            {e == dev::DeviceEvent::Arrived ? DeviceWork::Kind::Arrived : DeviceWork::Kind::Removed, target});
    });
    t->powerSubscription = registry.subscribePower([raw](dev::PowerEvent e) {
        {
            std::lock_guard lock(raw->mutex);
            raw->powerQueue.push_back(e);
        }
        raw->powerCv.notify_all();
    });
    t->deviceMonitor = std::thread([raw] { raw->runDeviceMonitor(); });
    t->powerMonitor = std::thread([raw] { raw->runPowerMonitor(); });

    // Returns as soon as the device monitor has done its first scan.
    auto& clock = transportClock();
    const auto deadline = clock.now() + kFirstDiscoveryWait;
    std::unique_lock lock(t->mutex);
    while (!t->firstDiscoveryDone && clock.now() < deadline)
        t->discoveredCv.wait_for(lock, kFirstDiscoverySlice);
    if (!t->firstDiscoveryDone) logInfoMsg(logger, "ib_initialize(): first discovery not done after 60 s");
    lock.unlock();
    gTransport = std::move(t);
    gStarted = true;
    return I2_RC_NO_ERROR;
}

uint32_t ib_finalize() {
    std::shared_ptr<Transport> t;
    {
        std::lock_guard life(gLifecycle);
        t = std::move(gTransport);
        gTransport.reset();
        gStarted = false;
    }
    if (!t) return I2_RC_NOT_INITIALIZED;
    // No notification runs or arrives once these return.
    t->deviceSubscription.reset();
    // Done without the Transport's mutex, because a callback that is still running needs it to
    // queue its event and the reset waits for that callback.
    t->powerSubscription.reset();
    {
        std::lock_guard lock(t->mutex);
        // Set under the mutex, or a monitor between its test and its sleep could miss the wake-up
        // below.
        t->stopping = true;
    }
    t->settledCv.notify_all();
    t->deviceCv.notify_all();
    t->powerCv.notify_all();
    t->deviceMonitor.join();
    t->powerMonitor.join();
    gAsleep = false;
    return I2_RC_NO_ERROR;
}

void ib_waitForMonitors() {
    auto t = current();
    if (!t) return;
    std::unique_lock lock(t->mutex);
    // The stopping test is needed because monitors that have left no longer empty their queues.
    t->settledCv.wait(lock, [&] { return t->stopping || t->settled(); });
}

uint32_t ib_discover(uint8_t type, uint8_t* table, uint32_t slots, uint32_t controllers, uint32_t* found) {
    if (!table || !found || slots == 0 || controllers == 0) return I2_RC_INVALID_PARAMETER;
    auto t = current();
    if (!t) return I2_RC_NOT_INITIALIZED;
    ib_waitForMonitors();  // plugs and wakes notified so far are in
    const uint32_t entrySize = deviceEntrySize(controllers);
    std::memset(table, 0, size_t(slots) * entrySize);
    auto devices = devicesOfKind(*t, type == kDeviceTypeHostAdapter ? dev::TargetKind::HostAdapter
                                                                     : dev::TargetKind::Subsystem);
    // Devices beyond SLOTS are left out without an error, and FOUND counts the entries written.
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(devices.size(), slots));
    for (uint32_t i = 0; i < n; ++i) {
        // The third subsystem gets 3 << 32 = 0x300000000, the third host adapter 2. The id is a
        // position, so the same device can have another one in a later table.
        uint64_t id = type == kDeviceTypeHostAdapter ? i : uint64_t(i + 1) << 32;
        writeEntry(table + size_t(i) * entrySize, controllers, devices[i], id);
    }
    *found = n;
    logInfoMsg(t->logger, "ib_discover(type %d) found %u", type, n);
    return n ? I2_RC_NO_ERROR : I2_RC_NOT_FOUND;
}

uint32_t ib_openHandle(const uint8_t* path, IbHandle** handle) {
    if (!path || !handle) return I2_RC_INVALID_PARAMETER;
    auto targetId = loadField<uint64_t>(path + kPathTargetId);
    auto pathId = loadField<uint64_t>(path + kPathPathId);
    // Asks the registry rather than the device list, so a record from an earlier discovery is
    // refused once its target or path is gone. HANDLE is then left unwritten; on success the
    // caller owns it and gives it to ib_closeHandle.
    auto target = dev::DeviceRegistry::instance().target(targetId);
    if (!target || std::none_of(target->paths.begin(), target->paths.end(),
                                [&](const auto& p) { return p.pathId == pathId; }))
        return I2_RC_SUBSYSTEM_NOT_FOUND;
    *handle = new IbHandle{targetId, pathId, loadField<uint16_t>(path + kPathController), path[kPathUsbBridge] != 0};
    return I2_RC_NO_ERROR;
}

void ib_closeHandle(IbHandle* handle) { delete handle; }

bool ib_isUsbBridge(const IbHandle* handle) { return handle && handle->usbBridge; }

uint32_t ib_sendIoctl(IbHandle* handle, const uint8_t* cdb, uint32_t cdbLength, uint8_t direction, void* data,
                      uint32_t dataLength, uint8_t* sense, uint32_t senseLength, uint32_t timeoutSeconds,
                      uint32_t* transferred) {
    if (transferred) *transferred = 0;
    if (!handle || !cdb || cdbLength == 0 || cdbLength > kMaxCdbLength || (dataLength && !data))
        return I2_RC_INVALID_PARAMETER;
    if (!gStarted) return I2_RC_NOT_INITIALIZED;
    // A buffer of its own lets resultOf build the error code even when the caller passes no sense
    // buffer.
    uint8_t senseData[64] = {};
    dev::PassThroughRequest request;
    request.cdb = std::span(cdb, cdbLength);
    request.direction = direction == kDirectionFromDevice ? dev::DataDirection::FromDevice
                        : dataLength                       ? dev::DataDirection::ToDevice
                                                           : dev::DataDirection::None;
    request.data = std::span(static_cast<uint8_t*>(data), dataLength);
    request.sense = std::span(senseData);
    request.timeoutSeconds = timeoutSeconds;

    // Commands of the USB bridge series never interleave with another
    // process's on the same bridge.
    UsbCommandLock* usbLock = handle->usbBridge ? &usbCommandLock() : nullptr;
    const bool locked = usbLock && usbLock->acquire(cdb, cdbLength);
    auto result = dev::DeviceRegistry::instance().passThrough(handle->targetId, handle->pathId, request);
    if (locked) usbLock->release(cdb, cdbLength);
    result.senseLength = std::min(result.senseLength, sizeof senseData);  // never more than the room it was given

    if (transferred) *transferred = static_cast<uint32_t>(result.transferred);
    if (sense && senseLength) {
        // The rest of the caller's buffer reads as zero: 18 sense bytes in a 64-byte buffer leave
        // 46 zero bytes, while an 18-byte buffer gets the first 18 of 32.
        std::memset(sense, 0, senseLength);
        std::memcpy(sense, senseData, std::min<size_t>(senseLength, result.senseLength));
    }
    return resultOf(result, senseData);
}

uint32_t ib_getDriverInfo(char* text, uint32_t length) {
    return versionOf(text, length, "com.corvane.driverkit.veltrix", "com.corvane.driver.ravk");
}

uint32_t ib_getProDriverInfo(char* text, uint32_t length) {
    return versionOf(text, length, "com.corvane.driverkit.veltrixpro", "com.corvane.driver.sas12g.CorvaneSASTB");
}

uint32_t mac_getVeltrixTopology(VeltrixTopology* topology) {
    if (!topology) return I2_RC_INVALID_PARAMETER;
    auto t = current();
    if (!t) return I2_RC_NOT_INITIALIZED;
    std::memset(topology, 0, sizeof *topology);
    auto devices = devicesOfKind(*t, dev::TargetKind::Subsystem);
    // The distinct chain values, sorted, each give one entry. Subsystems on chains 3, 1, 3 give
    // two entries: the first, for chain 1, holds device 2 and the second holds devices 1 and 3.
    std::vector<uint32_t> chains;
    for (const auto& d : devices)
        if (std::find(chains.begin(), chains.end(), d.chain) == chains.end()) chains.push_back(d.chain);
    std::sort(chains.begin(), chains.end());
    for (uint32_t chain : chains) {
        if (topology->entryCount == TIDECORE_TOPOLOGY_MAX_ENTRIES) break;
        TopologyEntry& entry = topology->entries[topology->entryCount++];
        for (size_t i = 0; i < devices.size(); ++i) {
            if (devices[i].chain != chain || entry.deviceCount == TIDECORE_TOPOLOGY_MAX_DEVICES) continue;
            TopologyDevice& device = entry.devices[entry.deviceCount++];
            putText(reinterpret_cast<uint8_t*>(device.model), sizeof device.model, trimmed(devices[i].inquiry.product));
            // The position among all subsystems, not within the entry; it matches the number in
            // the upper half of an ib_discover id while the list is unchanged.
            device.deviceIndex = static_cast<uint8_t>(i + 1);
        }
    }
    return I2_RC_NO_ERROR;
}

// ib_sendIoctl reads the pointer once per command, so acquire and release reach the same object
// even when the lock is changed in between. The old object has to stay until such commands are
// over.
void ib_setUsbCommandLock(UsbCommandLock* lock) { gUsbLock = lock; }

bool ib_isSystemAsleep() { return gAsleep; }

}  // namespace tidecore
