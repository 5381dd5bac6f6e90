// Fernlink_Curl's session: login, credential check and the user record.
#include "appliance/access/appliance_errors.h"
#include "fernlink/fernlink_curl.h"
#include "appliance/access/fernlink_curl_impl.h"
#include "appliance/access/nas_reply.h"
#include "fernlink/send_curl_command.h"
#include "platform/dictionary/json_text.h"

using nlohmann::json;
using namespace fernlink;

namespace {

const std::vector<std::string> kJsonHeader = {"Content-Type: application/json"};

// What "nas_user_view" answers for an entry without a stored user.
json emptyUserRecord() {
    return {{"department", ""}, {"dm_type", ""},   {"email", ""},   {"event_id_str", "0x00000000"},
            {"groups", ""},     {"nickname", ""},  {"phone", ""},   {"pri_gid", ""},
            {"pri_gname", ""},  {"rtn_code", "0"}, {"rtn_level", "0"}, {"rtn_msg", ""},
            {"status", ""},     {"uid", "0"},      {"username", ""}, {"password", ""}};
}

// A value of the appliance's reply as text: texts as they are, numbers in
// decimal; anything else the empty text.
std::string textForm(const json& object, std::string_view key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    if (it == object.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
}

// The list of users a login reply's body carries.
json userList(const json& loginReply) {
    const json body = loginReply.value("data", json());
    if (body.is_array()) return body;
    if (body.is_object() && body.contains("data") && body["data"].is_array()) return body["data"];
    return json::array();
}

// A login reply is about the session when the appliance refuses its token.
bool expiredSession(const json& reply) {
    const std::string text = textOf(reply, "resultStr");
    return resultOf(reply) == 401 && text.find("Unauthorized") != std::string::npos &&
           text.find("Not authorized") != std::string::npos;
}

}  // namespace

json Fernlink_Curl::loginNAS(const json& input) {
    return loggedCall("loginNAS", input, [this](const json& in) { return runLogin(in, /*keepSession=*/true); });
}

json Fernlink_Curl::validateNasUser(const json& input) {
    return loggedCall("validateNasUser", input, [this](const json& in) { return runLogin(in, /*keepSession=*/false); });
}

json Fernlink_Curl::runLogin(const json& input, bool keepSession) {
    const json noUsers = json::array();
    const std::string wwn = textOf(input, "wwn");
    if (wwn.empty()) return nasReply(kInvalidParameter, errorDesc(kInvalidParameter), noUsers);
    std::optional<json> entry = getSubsysInfoFromWWN(wwn);
    if (!entry) return nasReply(kDeviceNotFound, errorDesc(kDeviceNotFound), noUsers);

    std::string user;
    std::string password;
    if (hasValue(input, "username") && hasValue(input, "password")) {
        user = textOf(input, "username");
        password = textOf(input, "password");
        const std::string storedUser = textOf(*entry, "nas_user");
        if (keepSession && !storedUser.empty() && storedUser != user) {
            logout({{"wwn", wwn}, {"username", storedUser}});
            entry = getSubsysInfoFromWWN(wwn);
            if (!entry) return nasReply(kDeviceNotFound, errorDesc(kDeviceNotFound), noUsers);
        }
    } else {
        user = textOf(*entry, "nas_user");
        password = textOf(*entry, "nas_password");
    }
    if (user.empty() || password.empty())
        return nasReply(kInvalidUserOrPassword, errorDesc(kInvalidUserOrPassword), noUsers);

    const json body = {{"id", user}, {"passwd", password}};
    const json curlReply = SendCurlCommand::sendCurlCommand(
        "https://" + textOf(*entry, "ip") + "/service/dsuser/login", "POST", kJsonHeader, body.dump());
    const json answer = updateReturnDict(curlReply);

    if (resultOf(answer) != kNoError) {
        const std::string text = textOf(answer, "resultStr");
        if (keepSession && text.find("Account [" + user + "] doesn't exist") != std::string::npos &&
            textOf(*entry, "auto_login") == "yes")
            d_->subsysSetting->updateSingleSubsysData({{"wwn", wwn}, {"auto_login", "no"}});
        return nasReply(resultOf(answer), text, noUsers);
    }

    json users = userList(answer);
    const std::string token = textOf(curlReply, "retToken");
    if (keepSession && !token.empty()) {
        // Only the keys of the session: what others changed meanwhile stays.
        const json first = users.empty() ? json::object() : users.front();
        json session = {{"wwn", wwn},
                        {"nas_user", hasValue(first, "username", /*mayBeEmpty=*/true) ? first["username"] : json(user)},
                        {"nas_password", password},
                        {"nas_domain", hasValue(first, "type", /*mayBeEmpty=*/true) ? first["type"] : json("Local")},
                        {"nas_token", token}};
        for (const char* flag : {"auto_login", "account_login"})
            if (hasValue(input, flag)) session[flag] = input[flag];
        d_->subsysSetting->updateSingleSubsysData(session);
    }
    return nasReply(kNoError, errorDesc(kNoError), std::move(users));
}

json Fernlink_Curl::getNASUserData(const json& input) {
    return loggedCall("getNASUserData", input, [this](const json& in) { return runGetNASUserData(in); });
}

json Fernlink_Curl::runGetNASUserData(const json& input) {
    const std::string wwn = textOf(input, "wwn");
    if (wwn.empty()) return nasReply(kInvalidParameter, "");
    std::optional<json> entry = getSubsysInfoFromWWN(wwn);
    if (!entry) return nasReply(kDeviceNotFound, "");
    if (textOf(*entry, "nas_user").empty())
        return nasReply(kNoError, errorDesc(kNoError), {{"data", json::array()}, {"addition", emptyUserRecord()}});

    for (bool renewed = false;; renewed = true) {
        if (renewed) {
            const json login = loginNAS({{"wwn", wwn}});
            if (!hasResult(login)) return nasReply(kInvalidParameter, "");
            if (resultOf(login) != kNoError) return nasReply(resultOf(login), textOf(login, "resultStr"));
        }
        entry = getSubsysInfoFromWWN(wwn);
        if (!entry) return nasReply(kDeviceNotFound, "");
        const std::string token = textOf(*entry, "nas_token");
        if (token.empty()) {
            if (renewed) return nasReply(kInvalidParameter, "");
            continue;  // log in, then ask
        }
        const json body = {{"username", textOf(*entry, "nas_user")}};
        const json curlReply = SendCurlCommand::sendCurlCommand(
            "https://" + textOf(*entry, "ip") + "/service/nasuserapi?name=nas_user_view", "POST",
            {"Content-Type: application/json", "Nasinfo: " + token}, body.dump());
        const json answer = updateReturnDict(curlReply);
        const std::int64_t code = resultOf(answer);
        // A 2xx reply whose body is not JSON goes on as an empty record; every
        // other failure, a 2xx reply without a body included, ends the attempt.
        const bool bodyNotJson = checkHttpCode(curlReply) && code == kInvalidDataBuffer;
        if (code != kNoError && !bodyNotJson) {
            if (!renewed && expiredSession(answer)) continue;
            return nasReply(code, textOf(answer, "resultStr"));
        }

        json record = platform::parseJson(textOf(curlReply, "retData"));
        if (!record.is_object()) record = json::object();
        json addition = record.value("addition", json::object());
        if (!addition.is_object()) addition = json::object();
        const std::string uid = textForm(addition, "uid");
        const std::string domainType = textForm(addition, "dm_type");
        if (uid.empty() || domainType.empty()) return nasReply(kInvalidDataBuffer, "", std::move(record));

        // The domain too: a session check that finds it missing asks again, on
        // every request, until it is stored.
        d_->subsysSetting->updateSingleSubsysData({{"wwn", wwn}, {"nas_uid", uid}, {"nas_domain", domainType}});
        addition["password"] = "";
        addition["auto_login"] = entry->value("auto_login", json("no"));
        addition["account_login"] = entry->value("account_login", json("no"));
        record["addition"] = std::move(addition);
        return nasReply(kNoError, errorDesc(kNoError), std::move(record));
    }
}
