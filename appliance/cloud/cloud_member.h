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
// (checked once, before any request); at most two attempts, the
// second only after a first reply of 401 whose text is exactly
// "unauthorized" or "Not authorized", and only when renewToken() succeeded;
// in each attempt getSubsysDict() (16384 for an unknown appliance, the
// session check), the body of the keys with the identity fields from the
// fresh entry (the same input keys in both attempts), and the POST of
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

// How a body key gets its value.
enum class KeyKind {
    Required,  // absent: 1026, nothing sent
    Default,   // absent: the default value
    Optional,  // absent: left out (and, in an ordered list, every key after it)
};

// Where a body key's value comes from.
enum class Source {
    Input,  // the input's key (or a key of one of its dictionaries: BodyKey::container)
    Entry,  // the appliance's registry entry, fresh in each attempt; never absent (the empty text)
};

// One body key. An input key counts as present when the input holds any
// value under it (null included); the value goes out unchanged.
struct BodyKey {
    std::string inputKey;  // with Source::Entry, the entry's key
    std::string bodyKey;
    KeyKind kind = KeyKind::Required;
    nlohmann::json fallback = nullptr;  // the value of a Default key the input lacks
    Source source = Source::Input;
    // Not empty: the key is read inside the input's dictionary of this name
    // (absent when there is no such dictionary).
    std::string container = {};
    // An empty text counts as absent as well (Required: 1026; Optional: not sent).
    bool emptyTextAbsent = false;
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
// KEY, an empty text counting as absent.
inline BodyKey notEmpty(BodyKey key) {
    key.emptyTextAbsent = true;
    return key;
}
// KEY read inside the input's dictionary CONTAINER ("accountData", "data").
inline BodyKey inside(std::string container, BodyKey key) {
    key.container = std::move(container);
    return key;
}
// The registry entry's ENTRYKEY as BODYKEY ("nas_user" as "user", "ip").
inline BodyKey fromEntry(std::string entryKey, std::string bodyKey) {
    BodyKey key{std::move(entryKey), std::move(bodyKey), KeyKind::Required};
    key.source = Source::Entry;
    return key;
}

// The identity fields the template adds from the appliance's entry after
// the keys ("nas_uid" as "uid", "nas_domain" as "domain"; the empty text
// where the entry has none after the session check). Where they sit inside
// an ordered list that may end before them, list them as fromEntry() keys
// and choose None.
enum class Identity {
    UidAndDomain,
    UidOnly,
    None,       // the body's own keys only
    EmptyBody,  // the body "{}": no input key, no identity field
};

// How the body is built from the keys.
enum class Layout {
    EachKey,      // every key by itself: an absent optional key is just not sent
    OrderedList,  // one list in the keys' order that ends at its first absent value
};

// For the members whose input or body depends on more than a key list (a
// cloud type, a browser sign-in): the code the input gives before anything is
// sent (0 to go on), in place of the required keys' check ...
using InputCheck = std::function<long long(const nlohmann::json& input)>;
// ... and the body of one attempt from the input and the fresh entry, in
// place of the keys and the identity fields.
using BodyBuilder = std::function<nlohmann::json(const nlohmann::json& input, const nlohmann::json& entry)>;
// What a member does with one attempt's reply before the renewal test (a
// browser sign-in, a rebuilt list): CLOUD, the INPUT, the attempt's fresh
// ENTRY and the REPLY to change in place.
using AfterReply = std::function<void(Fernlink_Cloud& cloud, const nlohmann::json& input,
                                      const nlohmann::json& entry, nlohmann::json& reply)>;
// What a member does once its attempts are over, before the end line (a
// list refresh); REPLY is the failure reply when nothing was sent.
using AfterAttempts = std::function<void(Fernlink_Cloud& cloud, const nlohmann::json& input, nlohmann::json& reply)>;

// How a member departs from the template's log lines.
struct LogLines {
    bool write = true;           // false: neither a start nor an end line
    std::string_view label = {};  // the name in the lines where it is not the method's
    bool framed = true;          // false: "NAME start, inputDict = ..." without the "=" signs
};

struct CloudMember {
    std::string_view method;   // the method's name, for the log lines
    // The "name=" of the service URL, or a path of its own ("/service/...").
    std::string_view service;
    std::vector<BodyKey> keys = {};
    Identity identity = Identity::UidAndDomain;
    Layout layout = Layout::EachKey;
    LogLines log = {};
    InputCheck checkInput = {};
    BodyBuilder buildBody = {};
    AfterReply afterReply = {};
    AfterAttempts afterAttempts = {};
};

// KEY's value in INPUT (inside its dictionary where it has one); null when
// it counts as absent.
const nlohmann::json* inputValue(const BodyKey& key, const nlohmann::json& input);
// 1026 when a required input key of KEYS is absent from INPUT, else 0.
long long checkKeys(const std::vector<BodyKey>& keys, const nlohmann::json& input);
// The body of KEYS from INPUT and ENTRY in LAYOUT (no identity fields).
nlohmann::json bodyOfKeys(const std::vector<BodyKey>& keys, Layout layout, const nlohmann::json& input,
                          const nlohmann::json& entry);

// The URL of SERVICE (a "name=" or a path of its own) on the appliance at IP.
std::string serviceUrl(const std::string& ip, std::string_view service);

// The template, as MEMBER describes it, with INPUT on CLOUD.
nlohmann::json cloudRequest(Fernlink_Cloud& cloud, const CloudMember& member, const nlohmann::json& input);

// INPUT as the log lines show it: every secret value masked at any depth
// (password, secret-key and token keys, and the bare "key" that carries the
// storage key of some cloud types).
nlohmann::json maskedForLog(const nlohmann::json& input);

}  // namespace fernlink::cloud
