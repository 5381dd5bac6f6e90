// The browser sign-in of a public cloud account: the provider's page opened
// in the desktop's browser, then the appliance asked once a second whether
// the account is bound.
#include "appliance/access/nas_reply.h"
#include "appliance/cloud/public_cloud.h"
#include "fernlink/fernlink_cloud.h"
#include "fernlink/ilog.h"
#include "platform/time/clock.h"
#include "platform/workspace/open_url.h"

using nlohmann::json;
using namespace fernlink;

namespace fernlink::cloud {
namespace {

constexpr const char* kFunction = "-[Fernlink_Cloud browserSignIn]";

const json& member(const json& object, const char* key) {
    static const json none;
    if (!object.is_object()) return none;
    auto it = object.find(key);
    return it == object.end() ? none : *it;
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The add reply once the appliance says the account was bound already: its
// own "addition" with the check's outcome, and no sign-in data.
json alreadyBound(const json& addReply, const json& addition) {
    json outcome = addReply;
    json kept = member(member(addReply, "data"), "addition");
    if (!kept.is_object()) kept = json::object();
    kept["rtn_code"] = 0;
    if (addition.contains("email")) kept["email"] = addition["email"];
    kept["rtn_msg"] = member(addition, "msg");
    kept["msg"] = member(addition, "msg");
    outcome["data"] = {{"data", json::object()}, {"addition", std::move(kept)}};
    return outcome;
}

}  // namespace

void browserSignIn(Fernlink_Cloud& cloud, const json& input, const json& /*entry*/, json& reply) {
    if (!signsInThroughBrowser(member(input, "cloudType"))) return;
    const json& signIn = member(member(reply, "data"), "data");
    const json& url = member(signIn, "url");
    const json& random = member(signIn, "random");
    if (!url.is_string() || random.is_null()) return;
    // The address comes from the appliance: only a web page is opened, as the
    // opener's one argument.
    if (const std::string why = platform::openURL(url.get<std::string>()); !why.empty()) {
        iLog_tell(3, __FILE__, __LINE__, kFunction, "cannot open the sign-in page: %s", why.c_str());
        return;
    }
    const json question = {{"wwn", textOf(input, "wwn")}, {"random", random}};
    for (int check = 1; check <= kSignInChecks; ++check) {
        const json answer = cloud.checkPublicCloudRandomFile(question);
        const json& addition = member(member(answer, "data"), "addition");
        const std::string rtn = textOf(addition, "rtn");
        const std::string msg = textOf(addition, "msg");
        if (rtn == "ok") {
            reply = contains(msg, "has already bind!") ? alreadyBound(reply, addition) : answer;
            return;
        }
        if (rtn == "error" && !contains(msg, "random file not exist")) {
            reply = answer;
            return;
        }
        if (check < kSignInChecks) cloud.clock().sleepFor(kSignInPause);
    }
}

}  // namespace fernlink::cloud
