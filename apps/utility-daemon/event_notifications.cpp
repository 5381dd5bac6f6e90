// The daemon's event notifications: new events of the direct-attached
// subsystems, read through the storage interface, become user notifications
// when their severity reaches the configured level.
#include "apps/utility-daemon/app_delegate.h"

#include "apps/utility-daemon/daemon_log.h"
#include "apps/utility-daemon/daemon_paths.h"
#include "platform/files/bundle_info.h"
#include "platform/process/child_process.h"

#include "tidecore/decode_common.h"
#include "tidecore/device_id.h"
#include "tidecore/i2_event_log.h"
#include "tidecore/i2_subsystem.h"
#include "tidecore/result_buffer.h"
#include "tidecore/storage_client.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr std::uint32_t kReplyBufferSize = 65535;
constexpr std::uint32_t kEventsPerRead = 10;
// What the new-event read asks for and reads into: the header and ten records.
constexpr std::uint32_t kNewEventReadLength = RESULT_BUFFER_HEADER_SIZE + kEventsPerRead * EVENT_RECORD_SIZE;
constexpr std::uint32_t kMaxSubsystems = 16;
constexpr std::uint32_t kSubsystemInfoSize = 576;
constexpr std::size_t kSubsystemModelAt = RESULT_BUFFER_HEADER_SIZE + 24, kSubsystemModelSize = 24;
constexpr std::size_t kSubsystemWwnAt = RESULT_BUFFER_HEADER_SIZE + 120;

constexpr std::array<const char*, 8> kSeverityNames = {"Unknown", "Other", "Info",     "Warning",
                                                        "Minor",   "Major", "Critical", "Fatal"};

// A text or number as an integer; anything else reads as 0.
long long integerOf(const nlohmann::json& value) {
    if (value.is_number_integer()) return value.get<long long>();
    if (value.is_number()) return static_cast<long long>(value.get<double>());
    if (!value.is_string()) return 0;
    const std::string& text = value.get_ref<const std::string&>();
    long long n = 0;
    std::from_chars(text.data(), text.data() + text.size(), n);
    return n;
}

std::string textOf(const nlohmann::json& entry, const char* key) {
    return entry.is_object() && entry.contains(key) && entry[key].is_string() ? entry[key].get<std::string>() : "";
}

ObjectQueryRequest eventQuery(std::uint32_t start, std::uint32_t count) {
    ObjectQueryRequest query{};
    query.oqr_u32StartId = start;
    query.oqr_u32Count = count;
    query.oqr_au8Caller[0] = EVENT_LOCATION_RAM;
    return query;
}

EventRecord recordAt(const std::vector<std::uint8_t>& buffer, std::uint32_t index) {
    EventRecord record;
    std::memcpy(&record, buffer.data() + RESULT_BUFFER_HEADER_SIZE + index * EVENT_RECORD_SIZE, sizeof record);
    return record;
}

std::uint32_t dataSizeOf(const std::vector<std::uint8_t>& buffer) {
    std::uint32_t size;
    std::memcpy(&size, buffer.data() + 36, sizeof size);
    return size;
}

}  // namespace

namespace utilitydaemon {

std::uint64_t AppDelegate::deviceIdOfEntry(std::uint32_t index) {
    return makeDeviceId(static_cast<std::uint16_t>(index + 1), 0);
}

std::uint32_t AppDelegate::nextEventId(std::uint32_t last) { return last >= 65534 ? 0 : last + 1; }

std::uint32_t AppDelegate::createI2Client() {
    DAEMON_LOG("createI2Client start");
    I2ClientInitParams params;
    std::memset(&params, 0, sizeof params);
    params.iip_u32Version = 0xBABA0001u;
    // The default mode: every command keeps its own time-out (60 s for the
    // event reads) rather than a maximum of 0.
    params.iip_u8Mode = I2_INIT_MODE_DEFAULTS;
    const std::uint32_t result = i2_initialize(&params);
    if (result != 0) DAEMON_LOG("emaild_createI2Client(), i2_initialize() failed");
    storageOpen_ = storageOpen_ || result == 0;
    DAEMON_LOG("createI2Client end, u32Ret = %d", result);
    return result;
}

void AppDelegate::loadSubsystems() {
    const std::uint32_t found = i2_discover(0);
    DAEMON_LOG("i2_discover : 0x%x", found);
    std::vector<std::uint8_t> info(kSubsystemInfoSize);
    for (std::uint32_t index = 0; index < kMaxSubsystems; ++index) {
        std::fill(info.begin(), info.end(), 0);
        if (i2_getSubsystemInfo(deviceIdOfEntry(index), 0, info.data()) != 0) break;
        char wwn[64] = {};
        decod_getStringWWN(wwn, info.data() + kSubsystemWwnAt);
        std::string model(reinterpret_cast<const char*>(info.data() + kSubsystemModelAt), kSubsystemModelSize);
        model.resize(std::strlen(model.c_str()));
        subsysArray_.push_back({{"init", "yes"}, {"wwn", wwn}, {"model", model}, {"eventId", "0"}});
        getLastEvent(index);
    }
}

void AppDelegate::checkAllNewEvents() {
    for (std::uint32_t index = 0; index < subsysArray_.size(); ++index) checkNewEvent(index);
}

}  // namespace utilitydaemon

namespace {

void dumpEntries(const nlohmann::json& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        DAEMON_LOG("u32Index = %d", static_cast<int>(i));
        const nlohmann::json& entry = list[i];
        if (!entry.is_object()) {
            DAEMON_LOG("dict is NULL");
            continue;
        }
        for (const char* key : {"init", "wwn", "eventId", "model"}) {
            if (entry.contains(key) && entry[key].is_string())
                DAEMON_LOG(std::string(key) + " = %s", entry[key].get<std::string>());
            else
                DAEMON_LOG(std::string(key) + " is NULL");
        }
    }
}

}  // namespace

namespace utilitydaemon {

void AppDelegate::getLastEvent(std::uint32_t index) {
    DAEMON_LOG("getLastEvent start");
    if (index >= subsysArray_.size()) return;
    std::vector<std::uint8_t> buffer(kReplyBufferSize);
    ObjectQueryRequest query = eventQuery(0, 1);
    const std::uint32_t result = i2_getLastEvents(deviceIdOfEntry(index), 0, &query, buffer.data(), kReplyBufferSize);
    DAEMON_LOG("i2_getLastEvents : 0x%x", result);
    if (result == 0) {
        std::uint32_t count = 0;
        if (decod_getBufferCountEventInfo(buffer.data(), kReplyBufferSize, &count) == 0 && count > 0) {
            const EventRecord newest = recordAt(buffer, 0);
            DAEMON_LOG("getLastEvent pEvent->evt_SequenceNumber = %d", newest.evt_SequenceNumber);
            subsysArray_[index]["eventId"] = std::to_string(nextEventId(newest.evt_SequenceNumber));
        } else {
            // An empty log: every event from the first one on is new.
            subsysArray_[index]["eventId"] = "0";
        }
    }
    DAEMON_LOG("_subsysArray count = %d", static_cast<int>(subsysArray_.size()));
    dumpEntries(subsysArray_);
    DAEMON_LOG("getLastEvent end");
}

void AppDelegate::checkNewEvent(std::uint32_t index) {
    DAEMON_LOG("_checkNewEvent start");
    if (index >= subsysArray_.size()) return;
    std::vector<std::uint8_t> buffer;
    std::uint32_t result = 0x101;
    const long long eventId = integerOf(subsysArray_[index].value("eventId", nlohmann::json()));
    try {
        buffer.assign(kReplyBufferSize, 0);
    } catch (const std::bad_alloc&) {
        buffer.clear();
    }
    DAEMON_LOG("eventId = %d", eventId);
    if (!buffer.empty()) {
        ObjectQueryRequest query = eventQuery(static_cast<std::uint32_t>(eventId), kEventsPerRead);
        result = i2_getEvents(deviceIdOfEntry(index), 0, &query, buffer.data(), kNewEventReadLength);
    }
    DAEMON_LOG("i2_getEvents, u32Ret = %x", result);
    DAEMON_LOG("before _subsysArray count = %d", static_cast<int>(subsysArray_.size()));
    dumpEntries(subsysArray_);

    std::uint32_t count = 0;
    std::uint32_t counted = 1;
    if (result == 0) counted = decod_getBufferCountEventInfo(buffer.data(), kNewEventReadLength, &count);
    DAEMON_LOG("u32Count = %d", counted == 0 ? count : 0);
    if (result == 0 && counted == 0 && count > 0 && dataSizeOf(buffer) / EVENT_RECORD_SIZE >= count) {
        std::optional<std::uint16_t> last;
        for (std::uint32_t i = 0; i < count; ++i) {
            const EventRecord event = recordAt(buffer, i);
            const int sequence = event.evt_SequenceNumber;
            DAEMON_LOG("%d. cmicEvent->evt_SequenceNumber = %d, cmicEvent->evt_Severity = %d, eventId = %d",
                       static_cast<int>(i), sequence, static_cast<int>(event.evt_Severity), eventId);
            if ((eventId <= sequence || sequence == 0) && (!last || *last != event.evt_SequenceNumber)) {
                sendNotification(event, index);
                last = event.evt_SequenceNumber;
            }
        }
        if (last) subsysArray_[index]["eventId"] = std::to_string(nextEventId(*last));
    }
    DAEMON_LOG("after: _subsysArray count = %d", static_cast<int>(subsysArray_.size()));
    dumpEntries(subsysArray_);
    DAEMON_LOG("_checkNewEvent end");
}

std::string AppDelegate::returnEventLevel(int severity) {
    const char* name = severity >= 0 && severity < static_cast<int>(kSeverityNames.size()) ? kSeverityNames[severity]
                                                                                          : kSeverityNames[0];
    DAEMON_LOG("event level string = %s", name);
    return name;
}

void AppDelegate::sendNotification(const EventRecord& event, std::uint32_t index) {
    DAEMON_LOG("sendNotification start");
    const std::string group = groupPath();
    const std::string levelFile = daemon_paths::projectSettingsPath(group);
    DAEMON_LOG("eventLevelFilePath = %@", levelFile);
    const auto level = daemon_paths::projectSetting(group, "event_level");
    const long long eventLevel = level ? integerOf(*level) : 0;
    DAEMON_LOG("eventLevelFilePath = %s", levelFile);
    DAEMON_LOG("eventLevel1 = %s, pEvent->evt_Severity = %d", std::to_string(eventLevel),
               static_cast<int>(event.evt_Severity));
    if (eventLevel > event.evt_Severity) {
        DAEMON_LOG("eventLevel > pEvent->evt_Severity, don't need to send notification");
        return;
    }
    platform::UserNotification notification;
    notification.title = "CORVANE Utility Pro needs your attention.";
    const std::string model = index < subsysArray_.size() ? textOf(subsysArray_[index], "model") : "";
    notification.informativeText = "There has been a " + returnEventLevel(event.evt_Severity) + " event on " + model;
    notification.hasActionButton = true;
    notification.actionButtonTitle = "Open";
    notification.otherButtonTitle = "Close";
    notification.soundName = platform::kUserNotificationDefaultSoundName;
    notification.deliveryDate = std::chrono::system_clock::now();
    auto& center = platform::UserNotificationCenter::defaultUserNotificationCenter();
    center.setDelegate(this);
    center.scheduleNotification(notification);
    DAEMON_LOG("sendNotification end");
}

void AppDelegate::userNotificationCenter(platform::UserNotificationCenter&,
                                         const platform::UserNotification& notification) {
    DAEMON_LOG("button event start, notification.actionButtonTitle = %s", notification.actionButtonTitle);
    const auto appPath = daemon_paths::projectSetting(groupPath(), "AppPath");
    if (notification.actionButtonTitle == "Open") {
        const std::string name = daemon_paths::mainApplicationName();
        const std::string bundle = appPath && appPath->is_string() ? appPath->get<std::string>() : "";
        // The bundle's own program name where its Info.plist gives one (the
        // file names of this system are case-sensitive).
        const std::string program =
            platform::propertyListString(bundle + "/Contents/Info.plist", "CFBundleExecutable").value_or(name);
        const std::string path = bundle + "/Contents/MacOS/" + program;
        DAEMON_LOG("appPath = %s", path);
        if (bundle.empty())
            DAEMON_LOG("no \"AppPath\" in the project settings: nothing is started");
        else if (!checkRunningProcess(name))
            runMainApp(path);
    }
    DAEMON_LOG("button event end");
}

void AppDelegate::runMainApp(const std::string& path) {
    struct stat st {};
    if (path.empty() || path.front() != '/' || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::access(path.c_str(), X_OK) != 0) {
        DAEMON_LOG("runMainApp: %s is no executable program, nothing is started", path);
        return;
    }
    platform::ChildSpec spec;
    spec.program = path;
    std::string error;
    if (!platform::startChild(spec, &error)) DAEMON_LOG("runMainApp: cannot start %s: %s", path, error);
}

}  // namespace utilitydaemon
