// Requests to the suite's other programs through the group folder's
// "utility/command/" files, and the polls for their answers.
#include "tidecore/request_files.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "platform/dictionary/values.h"
#include "platform/files/json_file.h"
#include "platform/network/reachability.h"
#include "platform/plist/xml_plist.h"
#include "storage/decode/bridge/os_bridge.h"
#include "storage/decode/c_boundary.h"
#include "storage/transport/transport_clock.h"
#include "tidecore/result_codes.h"

namespace tidecore::services {
namespace {

using nlohmann::json;
using std::chrono::seconds;

constexpr int kCommandPolls = 60;
constexpr int kUpdatePolls = 20;
// The request files may carry a password: owner-only.
constexpr unsigned kRequestMode = 0600;

std::string commandFile(const char* name) {
    const std::string group = bridge::groupFolder();
    return group.empty() ? "" : group + "utility/command/" + name;
}

// Element 0 of command.json when the file reads as a property-list array
// with an element.
std::optional<json> commandAnswer(const std::string& path) {
    auto list = platform::readXmlPlist(path);
    if (!list || !list->is_array() || list->empty() || !(*list)[0].is_object()) return std::nullopt;
    return (*list)[0];
}

// Writes REQUEST as command.json and polls for its "done": the answer, or
// nothing when none came.
std::optional<json> askCommand(const json& request) {
    const std::string path = commandFile("command.json");
    if (path.empty()) return std::nullopt;
    if (!platform::writeTextFile(path, platform::xmlPlistText(json::array({request})), nullptr, kRequestMode))
        return std::nullopt;
    platform::Clock& clock = transportClock();
    for (int poll = 0; poll < kCommandPolls; ++poll) {
        auto answer = commandAnswer(path);
        if (answer && platform::textOf(*answer, "status") == "done") return answer;
        clock.sleepFor(seconds(1));
    }
    return std::nullopt;
}

// OnlineUpdate.json polled (sleep first) until ACCEPT takes its content.
std::optional<json> pollUpdate(const std::function<bool(const json&)>& accept) {
    const std::string path = commandFile("OnlineUpdate.json");
    if (path.empty()) return std::nullopt;
    platform::Clock& clock = transportClock();
    for (int poll = 0; poll < kUpdatePolls; ++poll) {
        clock.sleepFor(seconds(1));
        auto content = platform::readJsonFile(path);
        if (content && accept(*content)) return content;
    }
    return std::nullopt;
}

bool writeUpdateRequest(const json& request) {
    const std::string path = commandFile("OnlineUpdate.json");
    return !path.empty() && platform::writeJsonFile(path, request, nullptr, kRequestMode);
}

// The value of KEY in Event.json replaced where the file holds it.
uint32_t setEventValue(const char* key, const json& value) {
    const std::string path = commandFile("Event.json");
    if (path.empty()) return I2_RC_NO_ERROR;
    platform::updateJsonFile(path, [&](json& content) {
        if (!content.is_object()) return false;
        if (auto it = content.find(key); it != content.end()) *it = value;
        return true;
    });
    return I2_RC_NO_ERROR;
}

bool validFolderName(std::string_view folder) {
    return !folder.empty() && folder != "." && folder != ".." && folder.find('/') == std::string_view::npos;
}

void copyText(char* dst, size_t size, const json& object, std::string_view key) {
    if (auto it = object.find(key); it != object.end() && it->is_string())
        bridge::copyCut(dst, size, it->get_ref<const std::string&>());
}

void copyInt(int32_t& dst, const json& object, std::string_view key) {
    if (auto it = object.find(key); it != object.end() && it->is_number())
        dst = static_cast<int32_t>(platform::integerValue(*it));
}

bool acceptingStart(const json& content) {
    const std::string status = platform::textOf(content, "status");
    return status == "download_ok" || status == "upgrade_ok" || status == "upgrading";
}

uint32_t getNASList(char* output) {
    auto answer = askCommand({{"command", "NASList"}, {"status", "todo"}});
    if (!answer) return I2_RC_OPERATION_HAS_TIMED_OUT;
    copyText(output, OBJCBRIDGE_NAS_LIST_SIZE, *answer, "output");
    return I2_RC_NO_ERROR;
}

uint32_t mountShareFolder(const char* url, const char* folder, const char* user, const char* password,
                          char* errDesc) {
    if (!url || !folder || !user || !password || !validFolderName(folder)) return I2_RC_INVALID_PARAMETER;
    const json request = {{"command", "mountShareFolder"},
                          {"status", "todo"},
                          {"urlPath", url},
                          {"mountDir", bridge::groupFolder() + "ShareFolder/" + folder},
                          {"user", user},
                          {"password", password}};
    auto answer = askCommand(request);
    // The password leaves the disk with the request, answered or not.
    ::unlink(commandFile("command.json").c_str());
    if (!answer) return I2_RC_OPERATION_HAS_TIMED_OUT;
    if (errDesc) copyText(errDesc, OBJCBRIDGE_ERROR_TEXT_SIZE, *answer, "errDesc");
    auto code = answer->find("errCode");
    return code == answer->end() ? 0u : static_cast<uint32_t>(platform::integerValue(*code));
}

uint32_t getOnlineUpdateData(OnlineUpdateList* list) {
    if (!list) return I2_RC_INVALID_PARAMETER;
    writeUpdateRequest({{"command", "getOnlineUpdateData"}, {"status", "todo"}});
    if (!platform::internetReachable()) return 1;
    auto answer = pollUpdate([](const json& c) { return platform::textOf(c, "status") == "done"; });
    if (!answer) return I2_RC_OPERATION_HAS_TIMED_OUT;
    auto output = answer->find("output");
    if (output == answer->end() || !output->is_array()) return I2_RC_NO_ERROR;
    uint32_t count = 0;
    for (const json& entry : *output) {
        if (count == ONLINE_UPDATE_MAX_RECORDS) break;
        OnlineUpdateRecord& record = list->oul_aRecords[count++];
        if (!entry.is_object()) continue;
        copyText(record.our_acVersion, sizeof record.our_acVersion, entry, "Version");
        copyText(record.our_acLog, sizeof record.our_acLog, entry, "Log");
        copyText(record.our_acProductId, sizeof record.our_acProductId, entry, "ProductID");
        if (auto size = entry.find("Size"); size != entry.end() && size->is_number())
            record.our_s64Size = platform::integerValue(*size);
    }
    list->oul_u32Count = count;
    return I2_RC_NO_ERROR;
}

uint32_t startOnlineUpdate(const OnlineUpdateItems* items) {
    if (!items) return I2_RC_INVALID_PARAMETER;
    if (!platform::internetReachable()) return 1;
    const uint32_t count = std::min(items->oui_u32ItemCount, ONLINE_UPDATE_MAX_ITEMS);
    json list = json::array();
    for (uint32_t i = 0; i < count; ++i) {
        const OnlineUpdateItem& item = items->oui_aItems[i];
        list.push_back({{"wwn", std::string(item.oui_acWwn, strnlen(item.oui_acWwn, sizeof item.oui_acWwn))},
                        {"device_id", std::to_string(item.oui_s32DeviceId)},
                        {"model", std::string(item.oui_acModel, strnlen(item.oui_acModel, sizeof item.oui_acModel))}});
    }
    const json request = {
        {"item_count", count},
        {"status", "todo"},
        {"command", "startOnlineUpdataFW"},
        {"log_id", std::string(items->oui_acLogId, strnlen(items->oui_acLogId, sizeof items->oui_acLogId))},
        {"items", list}};
    if (!writeUpdateRequest(request)) return 1;
    return pollUpdate(acceptingStart) ? 0 : 1;
}

uint32_t getOnlineUpdateStatus(OnlineUpdateItems* items) {
    if (!items) return I2_RC_INVALID_PARAMETER;
    auto content = pollUpdate([](const json&) { return true; });
    if (!content) return 1;
    if (auto count = content->find("item_count"); count != content->end() && count->is_number())
        // The count says how many items the caller may read: never past its array.
        items->oui_u32ItemCount = static_cast<uint32_t>(
            std::clamp<int64_t>(platform::integerValue(*count), 0, ONLINE_UPDATE_MAX_ITEMS));
    if (auto list = content->find("items"); list != content->end() && list->is_array()) {
        uint32_t i = 0;
        for (const json& entry : *list) {
            if (i == ONLINE_UPDATE_MAX_ITEMS) break;
            OnlineUpdateItem& item = items->oui_aItems[i++];
            if (!entry.is_object()) continue;
            copyText(item.oui_acWwn, sizeof item.oui_acWwn, entry, "wwn");
            copyInt(item.oui_s32DeviceId, entry, "device_id");
            copyText(item.oui_acModel, sizeof item.oui_acModel, entry, "model");
            copyInt(item.oui_s32FwPercentage, entry, "fw_percentage");
            copyInt(item.oui_s32CpldPercentage, entry, "cpld_percentage");
            copyInt(item.oui_s32TotalPercentage, entry, "total_percentage");
        }
    }
    const std::string status = platform::textOf(*content, "status");
    return status == "upgrade_ok" ? 0 : status == "upgrading" ? 1 : 2;
}

}  // namespace
}  // namespace tidecore::services

using namespace tidecore::services;

extern "C" {

uint32_t objcbridge_getNASList(char* output) {
    return tidecore::cBoundary([&] { return getNASList(output); });
}

uint32_t objcbridge_mountShareFolder(const char* url, const char* folder, const char* user, const char* password,
                                     char* errDesc) {
    return tidecore::cBoundary([&] { return mountShareFolder(url, folder, user, password, errDesc); });
}

uint32_t objcbridge_notificationDaemonTurnOnOff(uint32_t flag) {
    return tidecore::cBoundary([&] { return setEventValue("startup", static_cast<int8_t>(flag)); });
}

uint32_t objcbridge_setNotificationLevel(uint32_t level) {
    return tidecore::cBoundary([&] { return setEventValue("level", std::to_string(level)); });
}

uint32_t objcbridge_getOnlineUpdateData(OnlineUpdateList* list) {
    return tidecore::cBoundary([&] { return getOnlineUpdateData(list); });
}

uint32_t objcbridge_startOnlineUpdate(const OnlineUpdateItems* items) {
    return tidecore::cBoundary([&] { return startOnlineUpdate(items); });
}

uint32_t objcbridge_getOnlineUpdateStatus(OnlineUpdateItems* items) {
    return tidecore::cBoundary([&] { return getOnlineUpdateStatus(items); });
}

}  // extern "C"
