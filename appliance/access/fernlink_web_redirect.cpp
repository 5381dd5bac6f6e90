// Fernlink_Curl's way into the appliance's own web pages, with the host's
// identity and language.
#include "appliance/access/appliance_errors.h"
#include "appliance/access/nas_reply.h"
#include "appliance/access/url_query_value.h"
#include "fernlink/fernlink_curl.h"
#include "fernlink/ilog.h"
#include "platform/host_identity.h"
#include "platform/locale/preferred_languages.h"
#include "platform/workspace/open_url.h"

#include <regex>

using nlohmann::json;
using namespace fernlink;

json Fernlink_Curl::getHostUserData() {
    static const std::regex kModelNumbering("[0-9,.-]");
    const std::string model = std::regex_replace(platform::hostModelName(), kModelNumbering, "");
    const std::string uuid = platform::hostUUID().value_or("");
    const platform::UserNames names = platform::currentUserNames();
    std::string user = names.shortName;
    if (user == "administrator" && !uuid.empty()) user += uuid.substr(uuid.rfind('-') + 1);
    return nasReply(kNoError, errorDesc(kNoError),
                    {{"macmodelname", model}, {"username", user}, {"fullname", names.fullName}, {"dev_id", uuid}});
}

std::string Fernlink_Curl::currentLang() {
    const std::string language = platform::preferredLanguages().front();
    iLog_tell(0, __FILE__, __LINE__, "-[Fernlink_Curl currentLang]", "urrent language = %@", json(language));
    return language.find("zh-Hans") != std::string::npos ? "zh" : "en";
}

json Fernlink_Curl::nasUserRedirect(const json& input) {
    return loggedCall("nasUserRedirect", input, [this](const json& in) { return runNasUserRedirect(in); });
}

json Fernlink_Curl::runNasUserRedirect(const json& input) {
    const json noData = json::array();
    const std::string wwn = textOf(input, "wwn");
    if (wwn.empty()) return nasReply(kInvalidParameter, "", noData);
    std::optional<json> entry = getSubsysInfoFromWWN(wwn);
    if (!entry) return nasReply(kDeviceNotFound, "", noData);
    checkNASRequestData(*entry);
    entry = getSubsysInfoFromWWN(wwn);
    if (!entry) return nasReply(kDeviceNotFound, "", noData);

    // Both the token and the page travel as query values, so neither can add
    // parameters or change where the address leads.
    const std::string url = "https://" + textOf(*entry, "ip") +
                            "/service/nasuserapi?nas_token=" + queryValueEncoded(textOf(*entry, "nas_token")) +
                            "&redirect_to=" + queryValueEncoded(textOf(input, "redirectto")) +
                            "&lang=" + currentLang();
    if (const std::string why = platform::openURL(url); !why.empty())
        iLog_tell(3, __FILE__, __LINE__, "-[Fernlink_Curl nasUserRedirect:]", "cannot open the appliance page: %s",
                  why.c_str());
    return nasReply(kNoError, errorDesc(kNoError), noData);
}
