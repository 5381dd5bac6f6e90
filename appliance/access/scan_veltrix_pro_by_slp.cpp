#include "fernlink/scan_veltrix_pro_by_slp.h"
#include "appliance/access/slp_callbacks.h"

#include "appliance/access/discovery_record.h"
#include "appliance/access/nas_reply.h"
#include "appliance/access/utf8_text.h"
#include "fernlink/ilog.h"
#include "platform/files/bundle_info.h"
#include "platform/net/ipv4_text.h"

#include <memory>
#include <mutex>

using nlohmann::json;

namespace {

// The settings the user agent runs with for discovery; they keep a
// multicast scan to about three seconds and a unicast query to five.
constexpr std::pair<const char*, const char*> kSlpSettings[] = {
    {"net.slp.multicastMaximumWait", "3000"},
    {"net.slp.multicastTimeouts", "3000"},
    {"net.slp.DADiscoveryTimeouts", "3000"},
    {"net.slp.DAActiveDiscoveryInterval", "3"},
    {"net.slp.useScopes", "DEFAULT"},
    {"net.slp.multicastTTL", "255"},
    {"net.slp.unicastMaximumWait", "5000"},
    {"net.slp.unicastTimeouts", "500,750,1000,1500,2000,3000"},
    {"net.slp.datagramTimeouts", "500,750,1000,1500,2000,3000"},
    {"net.slp.port", "427"},
    {"net.slp.useIPv6", "false"},
};

// The service type of each edition ("Vender name", compared exactly).
constexpr std::pair<const char*, const char*> kEditionTypes[] = {
    {"TESSALY", "cellhive4939"},
    {"PARVEX", "cellhive4910"},
};
constexpr const char* kDefaultType = "cellhive";

// An open SLP handle, closed when it goes.
struct SlpSession {
    SLPHandle handle = nullptr;
    bool open() {
        ScanVeltrixProBySlp::applySlpSettings();
        return SLPOpen("en", SLP_FALSE, &handle) == SLP_OK;
    }
    ~SlpSession() {
        if (handle) SLPClose(handle);
    }
};

// The attribute list held at index 0 of LIST, when one non-empty came.
const std::string* receivedAttributes(const json& list) {
    if (!list.is_array() || list.empty() || !list[0].is_string() || list[0].get_ref<const std::string&>().empty())
        return nullptr;
    return &list[0].get_ref<const std::string&>();
}

// A record from an attribute list, or nothing when it names no appliance.
json recordFrom(const std::string& attributes, const std::string& ip) {
    json record = json::object();
    parseAttr(attributes.c_str(), &record);
    if (!fernlink::namesAppliance(record)) return nullptr;
    record["ip"] = ip;
    return record;
}

// The host of a service URL when it is a dotted IPv4 address, else "None".
std::string hostOf(const std::string& url) {
    SLPSrvURL* parsed = nullptr;
    std::string host = "None";
    if (SLPParseSrvURL(url.c_str(), &parsed) == SLP_OK && parsed) {
        if (parsed->s_pcHost && platform::isDottedIPv4(parsed->s_pcHost)) host = parsed->s_pcHost;
        SLPFree(parsed);
    }
    return host;
}

// The callbacks run inside the SLP library's C calls: an exception (no
// memory for one more URL) ends the search there instead of crossing them.
template <typename Body>
SLPBoolean callbackBoundary(Body body) noexcept {
    try {
        return body();
    } catch (...) {
        return SLP_FALSE;
    }
}

}  // namespace

extern "C" SLPBoolean MySLPSrvURLCallback(SLPHandle, const char* srvUrl, unsigned short, SLPError errCode,
                                          void* cookie) {
    return callbackBoundary([&] {
        auto* list = static_cast<json*>(cookie);
        if (errCode == SLP_OK && srvUrl && list) list->push_back(srvUrl);
        return SLP_TRUE;
    });
}

extern "C" SLPBoolean MySLPAttrCallback(SLPHandle, const char* attrList, SLPError errCode, void* cookie) {
    return callbackBoundary([&] {
        auto* list = static_cast<json*>(cookie);
        // The one place where an appliance's text comes in: a list that is
        // not valid UTF-8 is no answer, as one without a WWN is none, so no
        // altered WWN is ever stored or compared.
        if (errCode == SLP_OK && attrList && list && fernlink::isValidUtf8(attrList)) (*list)[0] = attrList;
        return SLP_FALSE;
    });
}

void ScanVeltrixProBySlp::applySlpSettings() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const auto& [name, value] : kSlpSettings) SLPSetProperty(name, value);
    });
}

std::string ScanVeltrixProBySlp::serviceType(bool serviceForm) {
    std::string type = kDefaultType;
    if (auto vendor = platform::bundleInfoString("Vender name"))
        for (const auto& [name, edition] : kEditionTypes)
            if (*vendor == name) type = edition;
    return serviceForm ? "service:" + type : type;
}

json ScanVeltrixProBySlp::scanNAS() {
    const std::string type = serviceType(false);
    json urls = json::array();
    std::vector<json> attributes;
    {
        SlpSession slp;
        if (slp.open() && SLPFindSrvs(slp.handle, type.c_str(), "", "", MySLPSrvURLCallback, &urls) == SLP_OK) {
            for (const auto& url : urls) {
                json& list = attributes.emplace_back(json::array({nullptr}));
                SLPFindAttrs(slp.handle, url.get_ref<const std::string&>().c_str(), "", "", MySLPAttrCallback, &list);
            }
        }
    }
    json records = json::array();
    for (size_t i = 0; i < attributes.size(); ++i) {
        const std::string ip = hostOf(urls[i]);
        if (const std::string* text = receivedAttributes(attributes[i])) {
            json record = recordFrom(*text, ip);
            if (!record.is_null()) records.push_back(std::move(record));
        }
    }
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "multiArray = %@", records);
    return records;
}

json ScanVeltrixProBySlp::scanVeltrixPro() {
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "scanVeltrixPro start");
    json reply = fernlink::nasReply(0, "no error", scanNAS());
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "scanVeltrixPro end, retDict = %@", reply);
    return reply;
}

json scanNASByUnicast(const char* address) {
    json records = json::array();
    if (!address || !platform::isDottedIPv4(address)) return records;
    const std::string type = ScanVeltrixProBySlp::serviceType(true);
    json list = json::array({nullptr});
    {
        SlpSession slp;
        if (!slp.open() || SLPAssociateIP(slp.handle, address) != SLP_OK) return records;
        SLPFindAttrs(slp.handle, type.c_str(), "", "", MySLPAttrCallback, &list);
    }
    if (const std::string* text = receivedAttributes(list)) {
        json record = recordFrom(*text, address);
        if (!record.is_null()) records.push_back(std::move(record));
    }
    return records;
}

json ScanVeltrixProBySlp::scanVeltrixProByUniCast(const std::string& address) {
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "scanVeltrixProByUniCast start");
    json records = scanNASByUnicast(address.c_str());
    for (auto& record : records)
        if (!record.contains("portals")) record["portals"] = fernlink::portalsOf(record);
    json reply = fernlink::nasReply(0, "no error", records);
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "scanVeltrixProByUniCast end, retDict = %@", reply);
    return reply;
}
