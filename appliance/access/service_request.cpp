// The service-request template of Fernlink_Curl, which the wrappers of
// fernlink_curl_services.def take (appliance/volumes/service_wrappers.cpp).
#include "appliance/access/service_descriptor.h"
#include "appliance/access/appliance_errors.h"
#include "fernlink/fernlink_curl.h"
#include "appliance/access/nas_reply.h"
#include "fernlink/send_curl_command.h"

using nlohmann::json;
using namespace fernlink;

namespace fernlink {

BodyBuilder bodyFromInput(std::vector<std::pair<std::string, std::string>> fields) {
    return [fields = std::move(fields)](const json& input, const json&) {
        json body = json::object();
        for (const auto& [bodyKey, inputKey] : fields)
            if (input.is_object() && input.contains(inputKey)) body[bodyKey] = input[inputKey];
        return body;
    };
}

BodyBuilder pagingBody() {
    return [](const json& input, const json&) {
        json body = json::object();
        auto copy = [&](const char* key, const char* fallback) {
            if (input.is_object() && input.contains(key))
                body[key] = input[key];
            else if (fallback != nullptr)
                body[key] = fallback;
        };
        copy("search", nullptr);
        copy("page", "1");
        copy("page_size", "1024");
        copy("sort", nullptr);
        copy("direct", nullptr);
        return body;
    };
}

BodyBuilder bodyFromInputAndEntry(std::vector<std::pair<std::string, std::string>> inputFields,
                                  std::vector<std::pair<std::string, std::string>> entryFields) {
    return [fromInput = bodyFromInput(std::move(inputFields)), entryFields = std::move(entryFields)](
               const json& input, const json& entry) {
        json body = fromInput(input, entry);
        for (const auto& [bodyKey, entryKey] : entryFields) body[bodyKey] = entry.value(entryKey, json(""));
        return body;
    };
}

BodyBuilder withNumbers(BodyBuilder body, std::vector<std::string> keys) {
    return [body = std::move(body), keys = std::move(keys)](const json& input, const json& entry) {
        json out = body(input, entry);
        for (const std::string& key : keys)
            if (out.is_object() && out.contains(key)) out[key] = integerValue(out[key]);
        return out;
    };
}

BodyBuilder withDefaults(BodyBuilder body, json defaults) {
    return [body = std::move(body), defaults = std::move(defaults)](const json& input, const json& entry) {
        json out = body(input, entry);
        for (const auto& [key, value] : defaults.items())
            if (out.is_object() && !out.contains(key)) out[key] = value;
        return out;
    };
}

BodyBuilder bodyUntilAbsent(std::vector<std::pair<std::string, BodySource>> fields) {
    return [fields = std::move(fields)](const json& input, const json& entry) {
        json body = json::object();
        for (const auto& [bodyKey, source] : fields) {
            const json& from = source.fromEntry ? entry : input;
            if (!from.is_object() || !from.contains(source.key) || from[source.key].is_null()) break;
            body[bodyKey] = from[source.key];
        }
        return body;
    };
}

namespace {

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Whether a first 401 with TEXT is a session the appliance no longer knows,
// which one login renews.
bool expiredSession(RequestVariant variant, const std::string& text) {
    if (variant == RequestVariant::SessionExact) return text == "unauthorized" || text == "Not authorized";
    return contains(text, "Unauthorized") && contains(text, "Not authorized");
}

bool isSessionVariant(RequestVariant variant) {
    return variant != RequestVariant::Curl && variant != RequestVariant::CurlUpload;
}

// The service's address on the appliance at IP.
std::string serviceUrl(const std::string& ip, std::string_view service) {
    if (service.starts_with('/')) return "https://" + ip + std::string(service);
    return "https://" + ip + "/service/nasuserapi?name=" + std::string(service);
}

// One exchange with the appliance: the reply the variant works on, with the
// code and text its rules look at.
struct Exchange {
    json reply;  // Curl: the NasReply of the CurlReply; sessions: the transport's reply
    bool answered = true;     // false: the session transport's wait ran out
    bool badBody = false;     // Curl: a 2xx reply whose body is not JSON
    std::int64_t code = 0;
    std::string text;
};

// BODY is the JSON body text; for an upload, the path of the file to send.
Exchange exchange(Fernlink_Curl& client, RequestVariant variant, const std::string& url,
                  const std::optional<std::string>& token, const std::string& body) {
    Exchange result;
    if (!isSessionVariant(variant)) {
        const bool upload = variant == RequestVariant::CurlUpload;
        std::vector<std::string> headers;
        if (!upload) headers.push_back("Content-Type: application/json");
        if (token) headers.push_back("Nasinfo: " + *token);
        const json curlReply = upload ? SendCurlCommand::sendCurlUpload(url, headers, body)
                                      : SendCurlCommand::sendCurlCommand(url, "POST", headers, body);
        result.reply = Fernlink_Curl::updateReturnDict(curlReply);
        result.badBody = Fernlink_Curl::checkHttpCode(curlReply) && resultOf(result.reply) == kInvalidDataBuffer;
    } else {
        Fernlink_Curl& sender = variant == RequestVariant::SessionAsIs ? Fernlink_Curl::sharedClient() : client;
        result.reply = sender.sendHTTPRequestHandler("POST", url, token.value_or(""), body);
        result.answered = hasResult(result.reply);
    }
    result.code = resultOf(result.reply);
    result.text = textOf(result.reply, "resultStr");
    return result;
}

// The reply of the last exchange, as the variant returns it.
json finish(RequestVariant variant, const Exchange& last) {
    switch (variant) {
        case RequestVariant::Curl:
        case RequestVariant::CurlUpload:
            if (last.code == kNoError)
                return nasReply(kNoError, Fernlink_Curl::errorDesc(kNoError), last.reply.value("data", json::object()));
            // A body that is not JSON failed no step that has a text of its own.
            return nasReply(last.code, last.badBody ? std::string() : last.text);
        case RequestVariant::SessionBuilt:
            if (!last.answered) return nasReply(kNothingReturned, Fernlink_Curl::errorDesc(kNothingReturned));
            return nasReply(last.code, last.text);
        case RequestVariant::SessionAsIs:
        case RequestVariant::SessionExact:
            return last.reply;
    }
    return last.reply;
}

// The reply after the renewing login failed with LOGIN.
json failedRenewal(const ServiceDescriptor& descriptor, const Exchange& first, const json& login) {
    if (descriptor.variant == RequestVariant::SessionAsIs || descriptor.options.refusalAfterFailedRenewal)
        return first.reply;
    return nasReply(resultOf(login), textOf(login, "resultStr"));
}

bool succeeded(RequestVariant variant, const json& reply) {
    const std::int64_t success = isSessionVariant(variant) ? 200 : std::int64_t{kNoError};
    return hasResult(reply) && resultOf(reply) == success;
}

bool hasRequiredKeys(const ServiceDescriptor& descriptor, const json& input) {
    if (!hasValue(input, "wwn")) return false;
    for (const RequiredKey& required : descriptor.required) {
        if (!hasValue(input, required.key, required.mayBeEmpty)) return false;
        if (required.wholeNumber && !platform::wholeNumber(input[required.key])) return false;
        if (required.text && !input[required.key].is_string()) return false;
        if (required.list && !input[required.key].is_array()) return false;
    }
    return true;
}

json runServiceRequest(Fernlink_Curl& client, const ServiceDescriptor& descriptor, const json& input) {
    if (!hasRequiredKeys(descriptor, input)) return nasReply(kInvalidParameter, "");
    const std::string wwn = textOf(input, "wwn");
    const RequestVariant variant = descriptor.variant;
    const RequestOptions& options = descriptor.options;

    // At most two requests: the first, and one repeat after a renewed login.
    for (bool renewed = false;; renewed = true) {
        std::optional<json> entry = client.getSubsysInfoFromWWN(wwn);
        if (!entry) return nasReply(kDeviceNotFound, "");
        if (options.checkSession) {
            client.checkNASRequestData(*entry);
            entry = client.getSubsysInfoFromWWN(wwn);  // a login may have stored a new token
            if (!entry) return nasReply(kDeviceNotFound, "");
        }

        if (descriptor.beforeRequest) descriptor.beforeRequest(client, input);
        const std::string url = serviceUrl(textOf(*entry, "ip"), descriptor.service);
        const std::optional<std::string> token =
            options.sendToken ? std::optional<std::string>(textOf(*entry, "nas_token")) : std::nullopt;
        std::string body;
        if (variant == RequestVariant::CurlUpload) {
            body = textOf(input, "filePath");
        } else {
            const json value = descriptor.body ? descriptor.body(input, *entry) : json::object();
            body = value.is_null() ? "" : value.dump();
        }
        Exchange last = exchange(client, variant, url, token, body);

        if (!renewed && options.renewSession && last.code == 401 && expiredSession(variant, last.text)) {
            const json login = client.loginNAS({{"wwn", wwn}});
            if (resultOf(login) != kNoError) return failedRenewal(descriptor, last, login);
            continue;
        }
        json reply = finish(variant, last);
        if (descriptor.afterSuccess && (options.afterEveryReply || succeeded(variant, reply)))
            descriptor.afterSuccess(client, input, *entry, reply);
        return reply;
    }
}

}  // namespace

json serviceRequest(Fernlink_Curl& client, const ServiceDescriptor& descriptor, const json& input) {
    const std::string_view start = descriptor.startLabel.empty() ? descriptor.method : descriptor.startLabel;
    if (descriptor.options.logInput)
        logMethodStart(start, input);
    else
        logMethodStartOnly(start);
    json reply = runServiceRequest(client, descriptor, input);
    logMethodEnd(descriptor.endLabel.empty() ? descriptor.method : descriptor.endLabel, reply);
    return reply;
}

}  // namespace fernlink
