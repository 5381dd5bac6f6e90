// Fernlink_Curl: the client object, its reply helpers and the session check.
#include "fernlink/fernlink_curl.h"
#include "appliance/access/fernlink_curl_impl.h"

#include "appliance/access/appliance_errors.h"
#include "appliance/access/nas_reply.h"
#include "fernlink/url_session.h"
#include "fernlink/ilog.h"
#include "platform/dictionary/json_text.h"

using nlohmann::json;
using namespace fernlink;

Fernlink_Curl::Fernlink_Curl() : d_(std::make_unique<Impl>(*this)) { init(); }

Fernlink_Curl::Fernlink_Curl(const std::string& groupPath, const std::string& logPath)
    : d_(std::make_unique<Impl>(*this)) {
    initWithGroupPath(groupPath, logPath);
}

Fernlink_Curl::Fernlink_Curl(std::shared_ptr<SubsysSetting> store, const std::string& groupPath)
    : d_(std::make_unique<Impl>(*this)) {
    d_->subsysSetting = std::move(store);
    d_->groupPath = groupPath;
}

Fernlink_Curl::~Fernlink_Curl() = default;

Fernlink_Curl& Fernlink_Curl::init() {
    d_->subsysSetting = std::make_shared<SubsysSetting>();
    d_->groupPath.clear();
    return *this;
}

Fernlink_Curl& Fernlink_Curl::initWithGroupPath(const std::string& groupPath, const std::string& logPath) {
    d_->subsysSetting = std::make_shared<SubsysSetting>();
    d_->subsysSetting->setFilePath(groupPath);
    d_->groupPath = groupPath;
    setLogPath(logPath.c_str());
    return *this;
}

Fernlink_Curl& Fernlink_Curl::sharedClient() {
    // Made once (static initialisation is thread-safe) and never destroyed,
    // so it outlives every caller.
    static Fernlink_Curl* const shared = new Fernlink_Curl();
    return *shared;
}

const std::string& Fernlink_Curl::GroupPath() const { return d_->groupPath; }

SubsysSetting& Fernlink_Curl::subsysSetting() { return *d_->subsysSetting; }

void Fernlink_Curl::setClock(platform::Clock& clock) { d_->clock = &clock; }

void Fernlink_Curl::setGroupPath(const std::string& groupPath) {
    d_->subsysSetting->setFilePath(groupPath);
    // Entries cached from another registry must not answer for this one.
    d_->subsysSetting->cleanSubsysCache();
}

std::string Fernlink_Curl::errorDesc(long long code) { return std::string(applianceErrorText(code)); }

bool Fernlink_Curl::checkHttpCode(const json& curlReply) {
    if (!curlReply.is_object() || !curlReply.contains("httpCode")) return false;
    const std::int64_t code = integerValue(curlReply["httpCode"]);
    return code >= 200 && code < 300;
}

json Fernlink_Curl::updateReturnDict(const json& curlReply) {
    json reply = json::object();
    if (checkHttpCode(curlReply)) {
        reply["result"] = 0;
        reply["resultStr"] = errorDesc(kNoError);
    } else {
        reply["result"] = curlReply.is_object() && curlReply.contains("httpCode") ? integerValue(curlReply["httpCode"])
                                                                                 : 0;
        reply["resultStr"] = textOf(curlReply, "httpDesc");
    }
    const std::string body = textOf(curlReply, "retData");
    if (!body.empty()) {
        json data = platform::parseJson(body);
        if (!data.is_discarded()) {
            reply["data"] = std::move(data);
            return reply;
        }
        if (reply["result"] == 0) {
            reply["result"] = kInvalidDataBuffer;
            reply["resultStr"] = errorDesc(kInvalidDataBuffer);
        }
        return reply;
    }
    if (reply["result"] == 0) {
        reply["result"] = kUnknownError;
        reply["resultStr"] = errorDesc(kUnknownError);
    }
    return reply;
}

json Fernlink_Curl::checkNASRequestData(const json& entry) {
    std::int64_t code = kNoError;
    json data = json::object();
    const std::string wwn = textOf(entry, "wwn");
    if (wwn.empty()) {
        code = kInvalidDataBuffer;
    } else if (!hasValue(entry, "nas_user") || !hasValue(entry, "nas_password")) {
        code = kInvalidUserOrPassword;
    } else {
        if (!hasValue(entry, "nas_token")) {
            data = loginNAS({{"wwn", wwn}});
            if (hasResult(data)) code = resultOf(data);
        }
        if (code == kNoError && (!hasValue(entry, "nas_uid") || !hasValue(entry, "nas_domain"))) {
            data = getNASUserData({{"wwn", wwn}});
            if (hasResult(data)) code = resultOf(data);
        }
    }
    return {{"resultStr", errorDesc(code)}, {"data", std::move(data)}};
}

std::optional<json> Fernlink_Curl::getSubsysInfoFromWWN(const std::string& wwn) {
    // A client without a registry file has no entries, whatever its cache holds.
    if (d_->subsysSetting->settingFilePath().empty()) return std::nullopt;
    std::optional<json> entry = d_->subsysSetting->getSubsysInfoFromWWN(wwn);
    if (entry && textOf(*entry, "wwn").empty()) return std::nullopt;
    return entry;
}

void Fernlink_Curl::sendHTTPRequest(const std::string& method, const std::string& url, const std::string& token,
                                    const std::string& data, ReplyCallback success, FailureCallback failure) {
    UrlSession::sendHTTPRequest(method, url, token, data, std::move(success), std::move(failure));
}

json Fernlink_Curl::sendHTTPRequestHandler(const std::string& method, const std::string& url, const std::string& token,
                                           const std::string& data) {
    return UrlSession::sendHTTPRequestHandler(method, url, token, data);
}

void Fernlink_Curl::sendFileUploadHTTPRequest(const std::string& method, const std::string& url,
                                              const std::string& token, const std::string& data,
                                              ReplyCallback success, FailureCallback failure) {
    UrlSession::sendFileUploadHTTPRequest(method, url, token, data, std::move(success), std::move(failure));
}

json Fernlink_Curl::sendFileUploadHTTPRequestHandler(const std::string& method, const std::string& url,
                                                     const std::string& token, const std::string& data) {
    return UrlSession::sendFileUploadHTTPRequestHandler(method, url, token, data);
}
