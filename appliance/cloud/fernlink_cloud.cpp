// Fernlink_Cloud: the object, its registry store and session client, and its
// session methods (record lookup, login, logout, renewal, reply helpers).
#include "fernlink/fernlink_cloud.h"

#include "appliance/access/appliance_errors.h"
#include "appliance/access/nas_reply.h"
#include "fernlink/fernlink_curl.h"
#include "fernlink/ilog.h"
#include "fernlink/send_curl_command.h"
#include "platform/time/clock.h"

#include <atomic>
#include <mutex>

using nlohmann::json;
using namespace fernlink;

namespace {
constexpr std::string_view kOwner = "Fernlink_Cloud";
}  // namespace

// The registry store of the client's calls and the appliance client that
// runs their session checks and logouts on it. The session client has the
// group folder, so a check can log in and store the user's uid and domain
// where the next read finds them, and a logout unmounts the appliance's
// shares before their records are cleared. Calls hold the session they
// started with; a new store or group folder makes a new one.
struct Fernlink_Cloud::Session {
    std::shared_ptr<SubsysSetting> store;
    std::unique_ptr<Fernlink_Curl> client;
};

struct Fernlink_Cloud::Impl {
    std::string groupPath;
    mutable std::mutex mutex;  // guards the two slots below
    std::shared_ptr<Session> session;
    std::shared_ptr<Fernlink_Cloud> slot;
    std::atomic<platform::Clock*> clock{&platform::systemClock()};

    std::shared_ptr<Session> current() const {
        std::lock_guard<std::mutex> lock(mutex);
        return session;
    }
    void replace(std::shared_ptr<Session> next) {
        std::lock_guard<std::mutex> lock(mutex);
        session = std::move(next);
    }
};

std::shared_ptr<Fernlink_Cloud::Session> Fernlink_Cloud::newSession(std::shared_ptr<SubsysSetting> store,
                                                                    const std::string& groupPath) {
    auto session = std::make_shared<Session>();
    session->store = store;
    session->client.reset(new Fernlink_Curl(std::move(store), groupPath));
    return session;
}

Fernlink_Cloud::Fernlink_Cloud() : d_(std::make_unique<Impl>()) { init(); }

Fernlink_Cloud::Fernlink_Cloud(const std::string& groupPath, const std::string& logPath)
    : d_(std::make_unique<Impl>()) {
    initWithGroupPath(groupPath, logPath);
}

Fernlink_Cloud::~Fernlink_Cloud() = default;

Fernlink_Cloud& Fernlink_Cloud::init() {
    d_->groupPath.clear();
    d_->replace(newSession(std::make_shared<SubsysSetting>(), ""));
    return *this;
}

Fernlink_Cloud& Fernlink_Cloud::initWithGroupPath(const std::string& groupPath, const std::string& logPath) {
    auto store = std::make_shared<SubsysSetting>();
    store->setFilePath(groupPath);
    d_->groupPath = groupPath;
    d_->replace(newSession(std::move(store), groupPath));
    setLogPath(logPath.c_str());
    return *this;
}

void Fernlink_Cloud::setGroupPath(const std::string& groupPath) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    const std::shared_ptr<SubsysSetting> store = d_->session->store;
    store->setFilePath(groupPath);
    // Entries cached from another registry must not answer for this one.
    store->cleanSubsysCache();
    d_->session = newSession(store, groupPath);
}

const std::string& Fernlink_Cloud::GroupPath() const { return d_->groupPath; }

std::shared_ptr<SubsysSetting> Fernlink_Cloud::subsysSetting() const { return d_->current()->store; }

void Fernlink_Cloud::setSubsysSetting(std::shared_ptr<SubsysSetting> store) {
    if (!store) store = std::make_shared<SubsysSetting>();
    std::lock_guard<std::mutex> lock(d_->mutex);
    d_->session = newSession(std::move(store), d_->session->client->GroupPath());
}

std::shared_ptr<Fernlink_Cloud> Fernlink_Cloud::FernlinkCloud() const {
    std::lock_guard<std::mutex> lock(d_->mutex);
    return d_->slot;
}

void Fernlink_Cloud::setFernlinkCloud(std::shared_ptr<Fernlink_Cloud> cloud) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    d_->slot = std::move(cloud);
}

void Fernlink_Cloud::setClock(platform::Clock& clock) { d_->clock = &clock; }

platform::Clock& Fernlink_Cloud::clock() const { return *d_->clock; }

// ---- session methods ----

namespace {

// The entry of WWN as the registry file holds it now: a session that another
// object or process stored or cleared since this store last read is seen.
std::optional<json> freshEntry(SubsysSetting& store, Fernlink_Curl& client, const std::string& wwn) {
    if (store.settingFilePath().empty()) return std::nullopt;
    store.getAllSubsysData();
    return client.getSubsysInfoFromWWN(wwn);
}

}  // namespace

json Fernlink_Cloud::getSubsysDict(const std::string& wwn) {
    const std::shared_ptr<Session> session = d_->current();
    Fernlink_Curl& client = *session->client;
    std::optional<json> entry = freshEntry(*session->store, client, wwn);
    if (entry) {
        client.checkNASRequestData(*entry);
        // The check stored through this store: the fresh entry has its session.
        entry = client.getSubsysInfoFromWWN(wwn);
    }
    if (!entry) return {{"errorCode", kDeviceNotFound}, {"subsysDict", json::object()}};
    return {{"errorCode", kNoError}, {"subsysDict", std::move(*entry)}};
}

long long Fernlink_Cloud::renewToken(const std::string& wwn) {
    const json reply = loginNAS({{"wwn", wwn}});
    return hasResult(reply) ? resultOf(reply) : 0;
}

json Fernlink_Cloud::loginNAS(const json& input) {
    logMethodStart("loginNAS", input, kOwner);
    json reply = runLogin(input);
    logMethodEnd("loginNAS", reply, kOwner);
    return reply;
}

json Fernlink_Cloud::runLogin(const json& input) {
    const json noData = json::array();
    const std::string wwn = textOf(input, "wwn");
    if (wwn.empty()) return nasReply(kInvalidParameter, errorDesc(kInvalidParameter), noData);
    const std::shared_ptr<Session> session = d_->current();
    std::optional<json> entry = freshEntry(*session->store, *session->client, wwn);
    if (!entry) return nasReply(kDeviceNotFound, errorDesc(kDeviceNotFound), noData);

    std::string user;
    std::string password;
    if (hasValue(input, "username") && hasValue(input, "password")) {
        user = textOf(input, "username");
        password = textOf(input, "password");
        const std::string storedUser = textOf(*entry, "nas_user");
        if (!storedUser.empty() && storedUser != user) {
            logout({{"wwn", wwn}, {"username", storedUser}});
            entry = session->client->getSubsysInfoFromWWN(wwn);
            if (!entry) return nasReply(kDeviceNotFound, errorDesc(kDeviceNotFound), noData);
        }
    } else {
        user = textOf(*entry, "nas_user");
        password = textOf(*entry, "nas_password");
    }
    if (user.empty() || password.empty())
        return nasReply(kInvalidUserOrPassword, errorDesc(kInvalidUserOrPassword), noData);

    const json body = {{"id", user}, {"passwd", password}};
    const json curlReply =
        SendCurlCommand::sendCurlCommand("https://" + textOf(*entry, "ip") + "/service/dsuser/login", "POST",
                                         {"Content-Type: application/json"}, body.dump());
    const json answer = updateReturnDict(curlReply);
    if (resultOf(answer) != kNoError) {
        const std::string text = textOf(answer, "resultStr");
        if (text.find("Account [" + user + "] doesn't exist") != std::string::npos &&
            textOf(*entry, "auto_login") == "yes")
            session->store->updateSingleSubsysData({{"wwn", wwn}, {"auto_login", "no"}});
        return nasReply(resultOf(answer), text, noData);
    }
    const std::string token = textOf(curlReply, "retToken");
    if (!token.empty()) {
        // Only the keys of the session: what others changed meanwhile stays.
        json stored = {{"wwn", wwn}, {"nas_user", user}, {"nas_password", password}, {"nas_token", token}};
        for (const char* flag : {"auto_login", "account_login"})
            if (hasValue(input, flag)) stored[flag] = input[flag];
        session->store->updateSingleSubsysData(stored);
    }
    return nasReply(kNoError, errorDesc(kNoError), answer.contains("data") ? answer["data"] : noData);
}

json Fernlink_Cloud::logout(const json& input) { return d_->current()->client->logout(input); }

json Fernlink_Cloud::checkNASRequestData(const json& entry) {
    return d_->current()->client->checkNASRequestData(entry);
}

bool Fernlink_Cloud::checkHttpCode(const json& curlReply) { return Fernlink_Curl::checkHttpCode(curlReply); }

json Fernlink_Cloud::updateReturnDict(const json& curlReply) { return Fernlink_Curl::updateReturnDict(curlReply); }

std::string Fernlink_Cloud::errorDesc(long long code) { return std::string(cloudErrorText(code)); }
