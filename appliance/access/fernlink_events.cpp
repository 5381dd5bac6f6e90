// The appliance's event list body and the time of the last event seen.
#include "appliance/access/event_steps.h"

#include "appliance/access/appliance_errors.h"
#include "appliance/access/nas_reply.h"
#include "fernlink/fernlink_curl.h"

using nlohmann::json;

namespace fernlink {

json eventListBody(const json& input, const json& entry) {
    json body = json::object();
    if (!input.is_object() || !input.contains("search")) return body;
    if (auto minute = input.find("minute"); minute != input.end()) {
        if (*minute == "0") {
            if (auto stamp = entry.find("event_timestamp"); stamp != entry.end() && *stamp != "-1")
                body["timestamp"] = *stamp;
        } else {
            body["minute"] = *minute;
        }
    }
    body["search"] = input["search"];
    return body;
}

}  // namespace fernlink

using namespace fernlink;

json Fernlink_Curl::setSubsysEventTimeStamp(const json& input) {
    return loggedCall("setSubsysEventTimeStamp", input, [this](const json& in) {
        const std::string wwn = textOf(in, "wwn");
        if (wwn.empty()) return json::object();
        std::optional<json> entry = getSubsysInfoFromWWN(wwn);
        if (!entry) return json::object();
        if (in.contains("timestamp"))
            (*entry)["event_timestamp"] = in["timestamp"];
        else
            entry->erase("event_timestamp");
        // The whole entry is stored: a merge would put the default back in
        // place of a key removed here.
        subsysSetting().setSubsysData(*entry);
        return nasReply(kNoError, errorDesc(kNoError), "");
    });
}
