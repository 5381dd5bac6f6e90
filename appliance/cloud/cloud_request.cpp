// The cloud request template and the members of fernlink_cloud_members.def.
#include "appliance/cloud/cloud_member.h"
#include "appliance/cloud/cloud_file_steps.h"
#include "appliance/cloud/cloud_space_steps.h"
#include "appliance/cloud/public_cloud.h"

#include "appliance/access/appliance_errors.h"
#include "appliance/access/nas_reply.h"
#include "fernlink/fernlink_cloud.h"
#include "fernlink/fernlink_curl.h"
#include "fernlink/ilog.h"
#include "platform/dictionary/description.h"

using nlohmann::json;
using namespace fernlink;
using namespace fernlink::cloud;

namespace fernlink::cloud {
namespace {

constexpr std::string_view kOwner = "Fernlink_Cloud";

// The 401 texts of a session the appliance no longer knows, compared whole.
bool expiredSession(const json& reply) {
    if (!hasResult(reply) || resultOf(reply) != 401) return false;
    const std::string text = textOf(reply, "resultStr");
    return text == "unauthorized" || text == "Not authorized";
}

// The entry's value of KEY for the body; the empty text without one.
json entryValue(const json& entry, const char* key) {
    return hasValue(entry, key, /*mayBeEmpty=*/true) ? entry[key] : json("");
}

}  // namespace

std::string serviceUrl(const std::string& ip, std::string_view service) {
    if (service.starts_with('/')) return "https://" + ip + std::string(service);
    return "https://" + ip + "/service/nasuserapi?name=" + std::string(service);
}

namespace {

json attemptBody(const CloudMember& member, const json& input, const json& entry) {
    if (member.buildBody) return member.buildBody(input, entry);
    if (member.identity == Identity::EmptyBody) return json::object();
    json body = bodyOfKeys(member.keys, member.layout, input, entry);
    if (member.identity == Identity::UidAndDomain || member.identity == Identity::UidOnly)
        body["uid"] = entryValue(entry, "nas_uid");
    if (member.identity == Identity::UidAndDomain) body["domain"] = entryValue(entry, "nas_domain");
    return body;
}

json runRequest(Fernlink_Cloud& cloud, const CloudMember& member, const json& input) {
    long long code = kInvalidParameter;
    if (hasValue(input, "wwn")) code = member.checkInput ? member.checkInput(input) : checkKeys(member.keys, input);
    const std::string wwn = textOf(input, "wwn");

    json reply;
    bool sent = false;
    for (int attempt = 0; attempt < 2 && code == kNoError; ++attempt) {
        if (attempt == 1 && (code = cloud.renewToken(wwn)) != kNoError) break;
        json lookup = cloud.getSubsysDict(wwn);
        if ((code = integerValue(lookup["errorCode"])) != kNoError) break;
        const json& entry = lookup["subsysDict"];
        const json body = attemptBody(member, input, entry);
        const std::string url = serviceUrl(textOf(entry, "ip"), member.service);
        reply = Fernlink_Curl::sharedClient().sendHTTPRequestHandler("POST", url, textOf(entry, "nas_token"),
                                                                     body.dump());
        sent = true;
        if (member.afterReply) member.afterReply(cloud, input, entry, reply);
        if (!expiredSession(reply)) break;
    }
    // A second attempt that sends nothing keeps the first one's reply.
    if (!sent) reply = nasReply(code, Fernlink_Cloud::errorDesc(code));
    if (member.afterAttempts) member.afterAttempts(cloud, input, reply);
    return reply;
}

std::string functionName(std::string_view method) {
    return "-[" + std::string(kOwner) + " " + std::string(method) + ":]";
}
void logPlainStart(std::string_view method, const json& input) {
    iLog_tell(0, __FILE__, __LINE__, functionName(method).c_str(), "%s start, inputDict = %@",
              std::string(method).c_str(), input);
}
void logPlainEnd(std::string_view method, const json& reply) {
    iLog_tell(0, __FILE__, __LINE__, functionName(method).c_str(), "%s end, retDict = %@",
              std::string(method).c_str(), reply);
}

json maskBareKey(const json& value) {
    if (value.is_array()) {
        json out = json::array();
        for (const json& item : value) out.push_back(maskBareKey(item));
        return out;
    }
    if (!value.is_object()) return value;
    json out = json::object();
    for (auto it = value.begin(); it != value.end(); ++it)
        out[it.key()] = it.key() == "key" ? json(platform::kMaskedValue) : maskBareKey(*it);
    return out;
}

}  // namespace

const json* inputValue(const BodyKey& key, const json& input) {
    const json* from = &input;
    if (!key.container.empty()) {
        auto it = input.is_object() ? input.find(key.container) : input.end();
        if (!input.is_object() || it == input.end()) return nullptr;
        from = &*it;
    }
    if (!from->is_object()) return nullptr;
    auto it = from->find(key.inputKey);
    if (it == from->end()) return nullptr;
    if (key.emptyTextAbsent && it->is_string() && it->get_ref<const std::string&>().empty()) return nullptr;
    return &*it;
}

long long checkKeys(const std::vector<BodyKey>& keys, const json& input) {
    for (const BodyKey& key : keys)
        if (key.kind == KeyKind::Required && key.source == Source::Input && !inputValue(key, input))
            return kInvalidParameter;
    return kNoError;
}

json bodyOfKeys(const std::vector<BodyKey>& keys, Layout layout, const json& input, const json& entry) {
    json body = json::object();
    for (const BodyKey& key : keys) {
        if (key.source == Source::Entry) {
            body[key.bodyKey] = entryValue(entry, key.inputKey.c_str());
            continue;
        }
        const json* value = inputValue(key, input);
        if (value) {
            body[key.bodyKey] = *value;
        } else if (key.kind == KeyKind::Default) {
            body[key.bodyKey] = key.fallback;
        } else if (layout == Layout::OrderedList) {
            break;  // the list ends at its first absent value
        }
    }
    return body;
}

json maskedForLog(const json& input) { return maskBareKey(platform::maskSecrets(input)); }

json cloudRequest(Fernlink_Cloud& cloud, const CloudMember& member, const json& input) {
    const std::string_view label = member.log.label.empty() ? member.method : member.log.label;
    if (member.log.write && member.log.framed) logMethodStart(label, maskedForLog(input), kOwner);
    if (member.log.write && !member.log.framed) logPlainStart(label, maskedForLog(input));
    json reply = runRequest(cloud, member, input);
    if (member.log.write && member.log.framed) logMethodEnd(label, reply, kOwner);
    if (member.log.write && !member.log.framed) logPlainEnd(label, reply);
    return reply;
}

}  // namespace fernlink::cloud

#define FERNLINK_CLOUD_MEMBER(name, ...)                         \
    json Fernlink_Cloud::name(const json& input) {               \
        static const CloudMember member{#name, __VA_ARGS__};     \
        return cloudRequest(*this, member, input);               \
    }
#include "appliance/cloud/fernlink_cloud_members.def"
#undef FERNLINK_CLOUD_MEMBER
