// The host's records of Quickferry transfer tasks ("quickferry" -> "task" of
// an appliance's registry entry): the tasks that use the appliance's DAS
// volumes, kept until their volumes have been given back.
#include "appliance/access/appliance_errors.h"
#include "appliance/access/nas_reply.h"
#include "appliance/access/registry_merge.h"
#include "appliance/volumes/mount_record.h"
#include "fernlink/fernlink_curl.h"
#include "fernlink/ilog.h"

#include <algorithm>
#include <mutex>

using nlohmann::json;
using namespace fernlink;

namespace {

// One change of the task records at a time in this process: each is a read
// of the entry, a change of its list and a write, and two at once would
// lose one of them.
std::mutex recordsMutex;

json recordReply(std::int64_t code, std::optional<json> data = json::object()) {
    json reply = {{"result", code}, {"resultStr", Fernlink_Curl::errorDesc(code)}};
    if (data) reply["data"] = std::move(*data);
    return reply;
}

// The entry of INPUT's "wwn" for the record methods: 1026 without "wwn" (or,
// with NEEDSTASK, without "task"), 16384 without an entry.
std::int64_t recordEntry(Fernlink_Curl& client, const json& input, bool needsTask, json& entry) {
    if (!hasValue(input, "wwn") || (needsTask && !hasValue(input, "task", true))) return kInvalidParameter;
    // From the file, not the cache: another process (the daemon's give-back,
    // the web back end's adds) may have changed the task list since this
    // client last read it, and a stale list written back would drop its work.
    if (client.subsysSetting().settingFilePath().empty()) return kDeviceNotFound;
    const std::string wwn = textOf(input, "wwn");
    for (json& found : client.subsysSetting().getAllSubsysData())
        if (found.is_object() && entryWwn(found) == wwn && !textOf(found, "wwn").empty()) {
            entry = std::move(found);
            return kNoError;
        }
    return kDeviceNotFound;
}

json quickferryOf(const json& entry) {
    return entry.contains("quickferry") && entry["quickferry"].is_object() ? entry["quickferry"] : json::object();
}

bool hasTaskList(const json& quickferry) { return quickferry.contains("task") && quickferry["task"].is_array(); }

// Only the task records change: the entry's other keys are left as another
// writer may have stored them meanwhile.
void storeTasks(Fernlink_Curl& client, const json& entry, json quickferry, json tasks) {
    quickferry["task"] = std::move(tasks);
    client.subsysSetting().updateSingleSubsysData({{"wwn", entry["wwn"]}, {"quickferry", std::move(quickferry)}});
}

bool sameTask(const json& stored, const json& task) {
    return stored.is_object() && task.is_object() && stored.contains("task_id") && task.contains("task_id") &&
           sameId(stored["task_id"], task["task_id"]);
}

// The paths of an appliance task entry: its "src_list" (a JSON array written
// as text, its brackets and quotes dropped and split at every ","; a list as
// it is), then its "dest_path" without its backslashes.
std::vector<std::string> taskPaths(const json& task) {
    std::vector<std::string> paths;
    if (task.contains("src_list") && task["src_list"].is_string()) {
        std::string text = task["src_list"];
        text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '[' || c == ']' || c == '"'; }),
                   text.end());
        paths = splitAt(text, ',');
    } else if (task.contains("src_list") && task["src_list"].is_array()) {
        for (const json& p : task["src_list"])
            if (p.is_string()) paths.push_back(p);
    }
    if (task.contains("dest_path") && task["dest_path"].is_string()) {
        std::string dest = task["dest_path"];
        dest.erase(std::remove(dest.begin(), dest.end(), '\\'), dest.end());
        paths.push_back(std::move(dest));
    }
    return paths;
}

}  // namespace

json Fernlink_Curl::getQuickferryTaskInConfig(const json& input) {
    logMethodStartOnly("getQuickferryTaskInConfig");
    json entry;
    const std::int64_t code = recordEntry(*this, input, false, entry);
    json reply = recordReply(code, std::nullopt);
    if (code == kNoError && hasTaskList(quickferryOf(entry))) reply["data"] = quickferryOf(entry)["task"];
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "========== getQuickferryTaskInConfig end, retDict = %@==========",
              reply);
    return reply;
}

json Fernlink_Curl::addQuickferryTaskToConfig(const json& input) {
    logMethodStartOnly("addQuickferryTaskToConfig");
    json entry;
    std::lock_guard<std::mutex> lock(recordsMutex);
    const std::int64_t code = recordEntry(*this, input, true, entry);
    if (code == kNoError) {
        const json quickferry = quickferryOf(entry);
        // The first task makes the list.
        json tasks = hasTaskList(quickferry) ? quickferry["task"] : json::array();
        const json& task = input["task"];
        if (std::none_of(tasks.begin(), tasks.end(), [&](const json& stored) { return sameTask(stored, task); })) {
            tasks.push_back(task);
            storeTasks(*this, entry, quickferry, std::move(tasks));
        }
    }
    const json reply = recordReply(code);
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "========== addQuickferryTaskToConfig end, retDict = %@==========",
              reply);
    return reply;
}

json Fernlink_Curl::removeQuickferryTaskFromConfig(const json& input) {
    logMethodStartOnly("removeQuickferryTaskFromConfig");
    json entry;
    std::lock_guard<std::mutex> lock(recordsMutex);
    const std::int64_t code = recordEntry(*this, input, true, entry);
    if (code == kNoError && hasTaskList(quickferryOf(entry))) {
        const json quickferry = quickferryOf(entry);
        json kept = json::array();
        bool matched = false;
        for (const json& stored : quickferry["task"]) {
            if (sameTask(stored, input["task"]))
                matched = true;
            else
                kept.push_back(stored);
        }
        if (matched) storeTasks(*this, entry, quickferry, std::move(kept));
    }
    const json reply = recordReply(code);
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION,
              "========== removeQuickferryTaskFromConfig end, retDict = %@==========", reply);
    return reply;
}

json Fernlink_Curl::addQuickferryDASTaskToConfig(const json& input) {
    logMethodStartOnly("addQuickferryDASTaskToConfig");
    const auto finish = [](json reply) {
        iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "========== addQuickferryDASTaskToConfig end ==========");
        return reply;
    };
    if (!hasValue(input, "wwn") || !hasValue(input, "data")) return finish(recordReply(kInvalidParameter));

    // The DAS volumes of the appliance's volume list, in its order.
    json dasVolumes = json::array();
    const json volumes = getVolumeList(input);
    if (hasResult(volumes)) {
        if (resultOf(volumes) != kNoError) return finish(recordReply(resultOf(volumes)));
        const json list = bodyList(volumes);
        if (list.empty()) return finish(recordReply(kNotFound));
        for (const json& volume : list)
            if (volume.is_object() && textOf(volume, "type") == "DAS") dasVolumes.push_back(volume);
    }

    // The first task that uses a DAS volume is recorded, with those volumes.
    for (const json& task : input["data"].is_array() ? input["data"] : json::array()) {
        if (!task.is_object()) continue;
        const std::vector<std::string> paths = taskPaths(task);
        json ids = json::array();
        json mountPoints = json::array();
        for (const json& volume : dasVolumes) {
            const std::string mountPoint = textOf(volume, "mountpoint");
            if (mountPoint.empty()) continue;
            const bool used = std::any_of(paths.begin(), paths.end(),
                                          [&](const std::string& p) { return p.find(mountPoint) != std::string::npos; });
            if (!used) continue;
            const json id = volume.value("id", json());
            if (std::any_of(ids.begin(), ids.end(), [&](const json& known) { return sameId(known, id); })) continue;
            ids.push_back(id);
            mountPoints.push_back(mountPoint);
        }
        if (ids.empty()) continue;
        json record = task;
        record["id"] = std::move(ids);
        record["mountpoint"] = std::move(mountPoints);
        record["type"] = "DAS";
        record["progress"] = {{"info", "start"}};
        const json offered = {{"wwn", input["wwn"]}, {"task", record}};
        addQuickferryTaskToConfig(offered);
        return finish(recordReply(kNoError, offered));
    }
    return finish(recordReply(kNoError));
}
