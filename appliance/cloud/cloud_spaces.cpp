// Cloud spaces: the host's list of an appliance's spaces with the "pin" and
// "newest" flags the host keeps for them, merged into every list reply.
#include "appliance/cloud/cloud_space_steps.h"

#include "appliance/access/appliance_errors.h"
#include "appliance/access/nas_reply.h"
#include "fernlink/fernlink_cloud.h"

using nlohmann::json;
using namespace fernlink;

namespace {

const json kNoList = json::array();

const json* member(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}
bool has(const json& object, const char* key) { return member(object, key) != nullptr; }

// Whether A and B both carry KEY with equal values.
bool sameValue(const json& a, const json& b, const char* key) {
    const json* x = member(a, key);
    const json* y = member(b, key);
    return x && y && *x == *y;
}
bool sameFlag(const json& a, const json& b, const char* key) {
    const json* x = member(a, key);
    const json* y = member(b, key);
    return x && y && integerValue(*x) == integerValue(*y);
}

const json& listOrEmpty(const json& list) { return list.is_array() ? list : kNoList; }

// The first entry of LIST that carries every key of KEYS and whose "name"
// equals ELEMENT's.
const json* byName(const json& list, const json& element, std::initializer_list<const char*> keys) {
    if (!has(element, "name")) return nullptr;
    for (const json& entry : listOrEmpty(list)) {
        bool complete = true;
        for (const char* key : keys) complete = complete && has(entry, key);
        if (complete && sameValue(entry, element, "name")) return &entry;
    }
    return nullptr;
}

// FROM's flag KEY where TO lacks it; 0 where FROM lacks it too.
void completeFlag(json& to, const json* from, const char* key) {
    if (has(to, key)) return;
    const json* value = from ? member(*from, key) : nullptr;
    to[key] = value ? *value : json(0);
}

bool isOk(const json& reply) {
    const long long result = hasResult(reply) ? resultOf(reply) : 0;
    return result == 200 || result == 0;
}

// The host list of ENTRY: null when the entry has none at all.
json hostListOf(const json& entry) {
    const json* list = member(entry, "cloudspaces");
    return list ? *list : json();
}

// Only the list goes to the store: the rest of the entry stays as the store
// has it, whatever other calls wrote meanwhile.
void storeHostList(Fernlink_Cloud& cloud, const std::string& wwn, json list) {
    cloud.subsysSetting()->updateSingleSubsysData({{"wwn", wwn}, {"cloudspaces", std::move(list)}});
}

}  // namespace

json Fernlink_Cloud::convertCloudData(const json& spaces, const json& hostList) {
    json out = json::array();
    for (const json& element : listOrEmpty(spaces)) {
        if (element.is_string()) {
            out.push_back({{"name", element}, {"pin", 0}, {"newest", 0}});
            continue;
        }
        if (!element.is_object()) continue;
        json entry = json::object();
        for (const char* key : {"name", "id"})
            if (const json* value = member(element, key)) entry[key] = *value;
        if (const json* stored = byName(hostList, element, {})) {
            for (const char* flag : {"pin", "newest"}) {
                const json* given = member(element, flag);
                const json* kept = member(*stored, flag);
                entry[flag] = given ? *given : kept ? *kept : json(0);
            }
        } else {
            entry["pin"] = 0;
            entry["newest"] = 0;
        }
        out.push_back(std::move(entry));
    }
    return out;
}

json Fernlink_Cloud::mergeCloudData(const json& applianceList, const json& hostList) {
    json out = json::array();
    for (const json& element : listOrEmpty(applianceList)) {
        json entry = element;
        // An element with one flag only keeps it and takes the other from the host.
        if (entry.is_object() && !(has(entry, "pin") && has(entry, "newest"))) {
            const json* stored = byName(hostList, entry, {"name", "pin", "newest"});
            completeFlag(entry, stored, "pin");
            completeFlag(entry, stored, "newest");
        }
        out.push_back(std::move(entry));
    }
    return out;
}

bool Fernlink_Cloud::checkHostCloudSpaceData(const json& converted, const json& hostList) {
    const json& given = listOrEmpty(converted);
    const json& host = listOrEmpty(hostList);
    if (given.size() != host.size()) return true;
    for (const json& entry : given) {
        bool found = false;
        for (const json& stored : host) found = found || stored == entry;
        if (!found) return true;
    }
    return false;
}

json Fernlink_Cloud::updateHostCloudSpaceData(const json& converted, const json& hostList) {
    json out = json::array();
    for (const json& entry : listOrEmpty(converted)) {
        json next = entry;
        if (hostList.is_null()) {
            completeFlag(next, nullptr, "pin");
            completeFlag(next, nullptr, "newest");
            out.push_back(std::move(next));
            continue;
        }
        const json* match = nullptr;
        bool byId = false;
        for (const json& stored : listOrEmpty(hostList)) {
            if (has(stored, "id") && has(next, "id")) {
                byId = sameValue(stored, next, "id");
                if (byId) match = &stored;
            } else if (sameValue(stored, next, "name")) {
                match = &stored;
            }
            if (match) break;
        }
        if (match) {
            completeFlag(next, match, "pin");
            completeFlag(next, match, "newest");
            if (byId && sameValue(*match, next, "name") && sameFlag(*match, next, "newest") &&
                sameFlag(*match, next, "pin")) {
                out.push_back(*match);
                continue;
            }
        }
        out.push_back(std::move(next));
    }
    return out;
}

json Fernlink_Cloud::modHostCloudSpaceData(const json& converted, const json& hostList) {
    json out = json::array();
    if (hostList.is_null()) return out;
    for (const json& stored : listOrEmpty(hostList)) {
        const json* given = byName(converted, stored, {"name"});
        if (!given) {
            out.push_back(stored);
            continue;
        }
        json entry = *given;
        for (const char* key : {"pin", "newest", "id"})
            if (!has(entry, key) && has(stored, key)) entry[key] = stored[key];
        out.push_back(std::move(entry));
    }
    return out;
}

json Fernlink_Cloud::pubcldCloudspaceUpdateConfig(const json& input) {
    const auto answer = [](long long code) { return nasReply(code, errorDesc(code)); };
    const json* given = member(input, "cloudspaces");
    if (!hasValue(input, "wwn") || !given || !given->is_array() || given->empty()) return answer(kInvalidParameter);
    const std::string wwn = textOf(input, "wwn");
    const json lookup = getSubsysDict(wwn);
    bool carriesFlag = false;
    for (const json& element : *given) carriesFlag = carriesFlag || has(element, "pin") || has(element, "newest");
    if (!carriesFlag) return answer(kInvalidParameter);
    if (integerValue(lookup["errorCode"]) != kNoError) return answer(kDeviceNotFound);

    const json host = hostListOf(lookup["subsysDict"]);
    const json converted = convertCloudData(*given, host);
    if (checkHostCloudSpaceData(converted, host)) storeHostList(*this, wwn, modHostCloudSpaceData(converted, host));
    return answer(kNoError);
}

namespace fernlink::cloud {

long long checkCloudSpaceList(const json& input) {
    const json* list = member(input, "cloudspaces");
    return !list || list->is_null() || (list->is_array() && list->empty()) ? kInvalidParameter : kNoError;
}

void takeCloudSpaceList(Fernlink_Cloud& cloud, const json&, const json& entry, json& reply) {
    if (!isOk(reply)) return;
    const json* data = member(reply, "data");
    const json* spaces = data ? member(*data, "data") : nullptr;
    // A list of another kind is handed on as it came and leaves the host list alone.
    if (!spaces || !spaces->is_array()) return;

    const json host = hostListOf(entry);
    const json converted = Fernlink_Cloud::convertCloudData(*spaces, host);
    json forCaller = {{"data", Fernlink_Cloud::mergeCloudData(*spaces, host)}};
    if (const json* addition = member(*data, "addition")) forCaller["addition"] = *addition;
    if (Fernlink_Cloud::checkHostCloudSpaceData(converted, host))
        storeHostList(cloud, textOf(entry, "wwn"), Fernlink_Cloud::updateHostCloudSpaceData(converted, host));
    reply["data"] = std::move(forCaller);
}

void refreshCloudSpaces(Fernlink_Cloud& cloud, const json& input, json& reply) {
    if (isOk(reply)) cloud.pubcldCloudspaceList({{"wwn", textOf(input, "wwn")}});
}

}  // namespace fernlink::cloud
