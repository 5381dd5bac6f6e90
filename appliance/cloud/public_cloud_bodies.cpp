// The cloud types and the bodies of the public cloud members by cloud type.
#include "appliance/access/appliance_errors.h"
#include "appliance/access/nas_reply.h"
#include "appliance/cloud/public_cloud.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

using nlohmann::json;

namespace fernlink::cloud {
namespace {

constexpr std::array<std::string_view, 5> kBrowserTypes = {"Google Drive", "Google Cloud Storage", "OneDrive",
                                                           "Dropbox", "Frame.io"};
constexpr std::array<std::string_view, 7> kKeyedTypes = {"Amazon S3", "Aliyun", "Openstack Swift", "Azure Blob",
                                                         "Minio",     "Wasabi", "Backblaze"};

bool named(const json& type, std::string_view name) {
    return type.is_string() && type.get_ref<const std::string&>() == name;
}

BodyKey uid() { return fromEntry("nas_uid", "uid"); }
BodyKey domain() { return fromEntry("nas_domain", "domain"); }

// KEY of the input's dictionary CONTAINER, the empty text when absent.
BodyKey text(const char* container, std::string key, std::string body = {}) {
    return inside(container, withDefault(std::move(key), "", std::move(body)));
}

std::vector<std::string_view> browserTypes() { return {kBrowserTypes.begin(), kBrowserTypes.end()}; }

std::vector<BodyKey> joined(std::vector<std::vector<BodyKey>> parts) {
    std::vector<BodyKey> keys;
    for (auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
    return keys;
}

const CloudTypeRow* rowOf(const CloudTypeBodies& bodies, const json& type) {
    for (const CloudTypeRow& row : bodies.rows)
        if (std::any_of(row.types.begin(), row.types.end(), [&](std::string_view name) { return named(type, name); }))
            return &row;
    return nullptr;
}

}  // namespace

bool isCloudType(const json& type) {
    auto is = [&](std::string_view name) { return named(type, name); };
    return std::any_of(kBrowserTypes.begin(), kBrowserTypes.end(), is) ||
           std::any_of(kKeyedTypes.begin(), kKeyedTypes.end(), is);
}

bool signsInThroughBrowser(const json& type) {
    return std::any_of(kBrowserTypes.begin(), kBrowserTypes.end(), [&](std::string_view name) { return named(type, name); });
}

InputCheck typedCheck(CloudTypeTable table) {
    return [table](const json& input) -> long long {
        const CloudTypeBodies& bodies = table();
        std::vector<BodyKey> checked = bodies.required;
        checked.push_back(bodies.typeKey);
        if (checkKeys(checked, input) != kNoError) return kInvalidParameter;
        const json* type = inputValue(bodies.typeKey, input);
        if (!type) return bodies.emptyWithoutType ? kNoError : kInvalidParameter;
        // A type no row names has no body: nothing is sent for it.
        return rowOf(bodies, *type) ? kNoError : kInvalidParameter;
    };
}

BodyBuilder typedBody(CloudTypeTable table) {
    return [table](const json& input, const json& entry) {
        const CloudTypeBodies& bodies = table();
        const json* type = inputValue(bodies.typeKey, input);
        const CloudTypeRow* row = type ? rowOf(bodies, *type) : nullptr;
        if (!row) return json::object();  // only with emptyWithoutType: the check refused the rest
        json body = bodyOfKeys(row->keys, Layout::EachKey, input, entry);
        body.update(bodyOfKeys(bodies.common, Layout::EachKey, input, entry));
        if (bodies.finish) bodies.finish(input, body);
        return body;
    };
}

// ---- Accounts ----

const CloudTypeBodies& accountAddBodies() {
    static const CloudTypeBodies bodies = [] {
        const BodyKey type = notEmpty(required("cloudType", "cloud_type"));
        const std::vector<BodyKey> head = {uid(), domain(), type, optional("account")};
        const BodyKey aid = withDefault("aid", "");
        return CloudTypeBodies{
            type,
            {},
            {{browserTypes(), {uid(), domain(), type, aid, fromEntry("ip", "ip")}},
             {{"Amazon S3"}, joined({head, {aid, optional("secretKey", "secret_key"), optional("region")}})},
             {{"Aliyun", "Minio", "Wasabi", "Backblaze"},
              joined({head, {aid, optional("secretKey", "secret_key"), optional("endPoint", "endpoint")}})},
             {{"Openstack Swift"},
              joined({head,
                      {aid, optional("authURL", "auth_url"), optional("swiftDomain", "swift_domain"),
                       optional("tenant"), optional("key"), optional("version")}})},
             {{"Azure Blob"}, joined({head, {aid, optional("key")}})}}};
    }();
    return bodies;
}

const CloudTypeBodies& accountAuthBodies() {
    static const CloudTypeBodies bodies = [] {
        const BodyKey type = notEmpty(required("cloudType", "cloud_type"));
        std::vector<std::string_view> every = browserTypes();
        every.insert(every.end(), kKeyedTypes.begin(), kKeyedTypes.end());
        return CloudTypeBodies{
            type,
            {},
            {{every, {uid(), domain(), type, fromEntry("ip", "ip"), optional("reauth"), optional("email")}}}};
    }();
    return bodies;
}

const CloudTypeBodies& accountModBodies() {
    static const CloudTypeBodies bodies = [] {
        const BodyKey type = optional("cloudType", "cloud_type");
        const std::vector<BodyKey> head = {uid(),
                                           domain(),
                                           text("accountData", "account"),
                                           text("accountData", "aid"),
                                           text("accountData", "oldAid", "old_aid")};
        return CloudTypeBodies{
            type,
            {},
            {{browserTypes(), {}},  // the body "{}"
             {{"Amazon S3"},
              joined({head, {type, text("accountData", "secretKey", "secret_key"), text("accountData", "region")}})},
             {{"Aliyun", "Minio", "Wasabi", "Backblaze"},
              joined({head,
                      {type, text("accountData", "secretKey", "secret_key"),
                       text("accountData", "endPoint", "endpoint")}})},
             {{"Openstack Swift"},
              joined({head,
                      {text("accountData", "authURL", "auth_url"), type, text("accountData", "key"),
                       text("accountData", "tenant")}})},
             {{"Azure Blob"}, joined({head, {type, text("accountData", "key")}})}},
            {},
            /*emptyWithoutType=*/true};
    }();
    return bodies;
}

// ---- Tasks ----

namespace {

// A task's keys in the order the appliance lists them, with the account keys
// of its type after "local_path" and after "name".
std::vector<BodyKey> taskKeys(std::vector<BodyKey> afterLocalPath, std::vector<BodyKey> afterName,
                              bool withPathId) {
    auto data = [](BodyKey key) { return inside("data", std::move(key)); };
    std::vector<BodyKey> keys = {uid(),
                                 data(notEmpty(required("aid"))),
                                 data(optional("cid")),
                                 data(notEmpty(required("cloudType", "cloud_type"))),
                                 domain(),
                                 data(notEmpty(required("account"))),
                                 data(optional("cloudPath", "cloud_path"))};
    if (withPathId) keys.push_back(data(optional("cloudPathID", "cloud_path_id")));
    keys.push_back(data(optional("localPath", "local_path")));
    for (BodyKey& key : afterLocalPath) keys.push_back(data(std::move(key)));
    keys.push_back(data(optional("taskName", "name")));
    for (BodyKey& key : afterName) keys.push_back(data(std::move(key)));
    for (BodyKey key : {optional("policy"), withDefault("direction", 0), optional("schedule"),
                        optional("switchOnOff", "switch")})
        keys.push_back(data(std::move(key)));
    return keys;
}

// The direction goes out as the whole number the input gives (0 for none).
void directionAsNumber(const json& input, json& body) {
    const json* given = inputValue(inside("data", optional("direction")), input);
    body["direction"] = given ? platform::integerValue(*given) : 0;
}

}  // namespace

long long taskDataGiven(const json& input) {
    const json* data = inputValue(optional("data"), input);
    return data && data->is_object() && !data->empty() ? kNoError : kInvalidParameter;
}

const CloudTypeBodies& taskAddBodies() {
    static const CloudTypeBodies bodies = [] {
        const BodyKey secret = withDefault("secretKey", "", "secret_key");
        return CloudTypeBodies{
            inside("data", notEmpty(required("cloudType", "cloud_type"))),
            {inside("data", notEmpty(required("aid"))), inside("data", notEmpty(required("account")))},
            {{browserTypes(), taskKeys({}, {}, true)},
             {{"Amazon S3", "Aliyun"}, taskKeys({secret}, {}, false)},
             {{"Openstack Swift"},
              taskKeys({withDefault("authURL", "", "auth_url")},
                       {withDefault("projectName", "", "project_name"),
                        withDefault("swiftDomain", "", "swift_domain"), withDefault("version", "")},
                       false)},
             {{"Azure Blob"}, taskKeys({withDefault("key", "")}, {}, false)},
             {{"Minio", "Wasabi", "Backblaze"},
              taskKeys({secret}, {withDefault("endPoint", "", "endpoint")}, false)}},
            {text("data", "filterExtension", "filter_extension"),
             inside("data", withDefault("filterSize", 0, "filter_size")),
             inside("data", withDefault("filterMtime", 0, "filter_mtime")),
             inside("data", withDefault("limitMaxUpload", -1, "limit_max_upload")),
             inside("data", withDefault("limitMaxDownload", -1, "limit_max_download")),
             inside("data", withDefault("proxyMode", 0, "proxy_mode"))},
            false,
            directionAsNumber};
    }();
    return bodies;
}

// ---- Browsing and folders ----

const CloudTypeBodies& cloudListBodies() {
    static const CloudTypeBodies bodies = [] {
        auto account = [](std::string key, std::string body = {}) { return text("accountData", std::move(key), std::move(body)); };
        const BodyKey type = inside("accountData", notEmpty(required("cloudType", "cloud_type")));
        const BodyKey path = inside("accountData", required("path"));
        const BodyKey aid = inside("accountData", optional("aid"));
        const std::vector<BodyKey> head = {uid(), aid, type, domain()};
        return CloudTypeBodies{
            type,
            {path},
            {{browserTypes(), joined({head, {account("account"), path}})},
             {{"Amazon S3"},
              joined({head, {path, account("accessKey", "access_key"), account("secretKey", "secret_key")}})},
             {{"Aliyun"},
              joined({head, {path, account("accessKeyId"), account("accesskeySecret"), account("endpoint")}})},
             {{"Minio", "Wasabi", "Backblaze"},
              joined({head,
                      {path, account("accessKey", "access_key"), account("secretKey", "secret_key"),
                       account("endpoint")}})},
             {{"Openstack Swift"},
              {uid(), type, domain(), account("account"), path, account("key"),
               account("swiftDomain", "swift_domain"), account("authURL", "auth_url"), account("tenant"),
               account("version")}},
             {{"Azure Blob"}, {uid(), type, domain(), account("account"), path, account("key")}}},
            {inside("accountData", optional("checkMode", "check_mode"))}};
    }();
    return bodies;
}

namespace {

// The bodies whose type comes beside "accountData" and whose rows all begin
// with the identity fields, the type and the account's "aid".
CloudTypeBodies accountRows(std::vector<std::pair<std::vector<std::string_view>, std::vector<BodyKey>>> rows) {
    const BodyKey type = required("cloudType", "cloud_type");
    CloudTypeBodies bodies{type, {}, {}};
    for (auto& [types, keys] : rows)
        bodies.rows.push_back({std::move(types), joined({{uid(), domain(), type, text("accountData", "aid")}, keys})});
    return bodies;
}

BodyKey account(std::string key, std::string body = {}) { return text("accountData", std::move(key), std::move(body)); }

}  // namespace

const CloudTypeBodies& getBucketBodies() {
    static const CloudTypeBodies bodies = accountRows(
        {{{"Google Cloud Storage"}, {account("projectID", "project_id")}},
         {{"Amazon S3"}, {account("accessKey", "access_key"), account("secretKey", "secret_key")}},
         {{"Minio", "Wasabi", "Backblaze"},
          {account("accessKey", "access_key"), account("secretKey", "secret_key"), account("endPoint", "endpoint")}},
         {{"Aliyun"}, {account("accessKeyId"), account("accesskeySecret"), account("endPoint", "endpoint")}}});
    return bodies;
}

const CloudTypeBodies& bucketEndpointBodies() {
    static const CloudTypeBodies bodies = accountRows(
        {{{"Amazon S3", "Wasabi"},
          {account("accessKey", "access_key"), account("secretKey", "secret_key"),
           account("bucketName", "bucket_name")}},
         {{"Aliyun"}, {account("accessKeyId"), account("accesskeySecret"), account("bucketName", "bucket_name")}}});
    return bodies;
}

const CloudTypeBodies& containerBodies() {
    static const CloudTypeBodies bodies = accountRows(
        {{{"Azure Blob"}, {account("account"), account("key")}},
         {{"Openstack Swift"},
          {account("account"), account("key"), account("tenant"), account("version"), account("authURL", "auth_url"),
           account("swiftDomain", "swift_domain")}}});
    return bodies;
}

const CloudTypeBodies& cloudFolderBodies() {
    static const CloudTypeBodies bodies = [] {
        const BodyKey type = required("cloudType", "cloud_type");
        const BodyKey path = inside("accountData", optional("path"));
        return CloudTypeBodies{
            type,
            {},
            {{browserTypes(), {uid(), domain(), account("account"), type, path}},
             {{"Amazon S3"}, {uid(), type, account("accessKey", "access_key"), account("secretKey", "secret_key"), path}},
             {{"Minio", "Wasabi", "Backblaze"},
              {uid(), type, account("accessKey", "access_key"), account("secretKey", "secret_key"),
               account("endPoint", "endpoint"), path}},
             {{"Aliyun"},
              {uid(), type, account("accessKeyId"), account("accesskeySecret"), account("endPoint", "endpoint"), path}}}};
    }();
    return bodies;
}

}  // namespace fernlink::cloud
