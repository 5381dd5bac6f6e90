// What one request method (member) of Fernlink_Cloud asks of the cloud
// request template: its service, the body keys it maps from its input, the
// identity fields it adds and where it departs from the template. A member
// is one row of appliance/cloud/fernlink_cloud_members.def (the library's
// own; the public header only declares the methods):
//
//   FERNLINK_CLOUD_MEMBER(hbcldBackupTaskStart, "hbcld_backup_task_start",
//                         {required("taskId", "task_id")})
//
// The template, for every member: the start line (input with credentials
// masked); 1026 when "wwn" is missing or empty or a required key is absent
// (the keys are mapped once, before any request); at most two attempts, the
// second only after a first reply of 401 whose text is exactly
// "unauthorized" or "Not authorized", and only when renewToken() succeeded;
// in each attempt getSubsysDict() (16384 for an unknown appliance, the
// session check), the identity fields from the fresh entry, and the POST of
// the compact JSON body to "https://<ip>/service/nasuserapi?name=<service>"
// with the entry's token through the shared Fernlink_Curl; the end line. A
// member that sent nothing answers {"result": code, "resultStr": its text,
// "data": {}}.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class Fernlink_Cloud;

namespace fernlink::cloud {

// How a body key gets its value from the input.
enum class KeyKind {
    Required,  // absent: 1026, nothing sent
    Default,   // absent: the default value
    Optional,  // absent: left out
};

// One body key. A key counts as present when the input holds any value
// under it (null included); the value goes out unchanged.
struct BodyKey {
    std::string inputKey;
    std::string bodyKey;
    KeyKind kind = KeyKind::Required;
    nlohmann::json fallback = nullptr;  // the value of a Default key the input lacks
    // Required only: an empty text counts as absent as well.
    bool notEmptyText = false;
};

// INPUT → BODY where the names differ; one name where they are the same.
inline BodyKey required(std::string input, std::string body = {}) {
    std::string out = body.empty() ? input : std::move(body);
    return {std::move(input), std::move(out), KeyKind::Required};
}
inline BodyKey optional(std::string input, std::string body = {}) {
    std::string out = body.empty() ? input : std::move(body);
    return {std::move(input), std::move(out), KeyKind::Optional};
}
inline BodyKey withDefault(std::string input, nlohmann::json fallback, std::string body = {}) {
    std::string out = body.empty() ? input : std::move(body);
    return {std::move(input), std::move(out), KeyKind::Default, std::move(fallback)};
}
inline BodyKey requiredText(std::string input, std::string body = {}) {
    BodyKey key = required(std::move(input), std::move(body));
    key.notEmptyText = true;
    return key;
}

// The identity fields the template adds from the appliance's entry
// ("nas_uid" as "uid", "nas_domain" as "domain"; the empty text where the
// entry has none after the session check).
enum class Identity {
    UidAndDomain,
    UidOnly,
    None,       // the body's own keys only
    EmptyBody,  // the body "{}": no input key, no identity field
};

// The mapped keys of the input, ready for the body, or why the member sends
// nothing (a code other than 0).
struct MappedInput {
    long long code = 0;
    nlohmann::json fields = nlohmann::json::object();
};

// A body of the member's own making, for the members whose body depends on
// the input beyond a key list (a cloud type, a nested dictionary, an ordered
// list that ends at its first absent value): from the input once, before the
// attempts. It replaces the mapping of KEYS (and their 1026 rule).
using InputMapper = std::function<MappedInput(const nlohmann::json& input)>;
// The body of one attempt from the mapped fields and the fresh entry, where
// the identity fields or entry values sit inside the member's own layout. It
// replaces the template's adding of the identity fields.
using BodyBuilder = std::function<nlohmann::json(const nlohmann::json& fields, const nlohmann::json& entry)>;
// What a member does with one attempt's reply before the renewal test (a
// browser sign-in, a rebuilt list): CLOUD, the INPUT, the attempt's fresh
// ENTRY and the REPLY to change in place.
using AfterReply = std::function<void(Fernlink_Cloud& cloud, const nlohmann::json& input,
                                      const nlohmann::json& entry, nlohmann::json& reply)>;
// What a member does once its attempts are over, before the end line.
using AfterAttempts = std::function<void(Fernlink_Cloud& cloud, const nlohmann::json& input, nlohmann::json& reply)>;

// How a member departs from the template's log lines.
struct LogLines {
    bool write = true;           // false: neither a start nor an end line
    std::string_view label = {};  // the name in the lines where it is not the method's
};

struct CloudMember {
    std::string_view method;   // the method's name, for the log lines
    std::string_view service;  // the "name=" of the service URL
    std::vector<BodyKey> keys = {};
    Identity identity = Identity::UidAndDomain;
    LogLines log = {};
    InputMapper mapInput = {};
    BodyBuilder buildBody = {};
    AfterReply afterReply = {};
    AfterAttempts afterAttempts = {};
};

// Maps INPUT with KEYS: 1026 for an absent required key.
MappedInput mapKeys(const std::vector<BodyKey>& keys, const nlohmann::json& input);

// The template, as MEMBER describes it, with INPUT on CLOUD.
nlohmann::json cloudRequest(Fernlink_Cloud& cloud, const CloudMember& member, const nlohmann::json& input);

// INPUT as the log lines show it: every secret value masked at any depth
// (password, secret-key and token keys, and the bare "key" that carries the
// storage key of some cloud types).
nlohmann::json maskedForLog(const nlohmann::json& input);

}  // namespace fernlink::cloud
