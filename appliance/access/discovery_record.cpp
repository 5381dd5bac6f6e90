#include "appliance/access/discovery_record.h"

#include "appliance/access/nas_reply.h"
#include "fernlink/scan_veltrix_pro_by_slp.h"
#include "platform/net/ipv4_text.h"

#include <algorithm>
#include <map>
#include <regex>

using nlohmann::json;

namespace {

// One field of the attribute list: its key in the record, the pattern whose
// first group is its value, and the value when the list lacks it.
struct AttributeField {
    const char* key;
    std::regex pattern;
    const char* absent;
};

const std::vector<AttributeField>& attributeFields() {
    static const std::vector<AttributeField> fields = {
        {"model", std::regex(R"(\(model=([^\)]+)\))"), "None"},
        {"wwn", std::regex(R"(\(WWN=([^\)]+)\))"), "None"},
        {"alias", std::regex(R"(\(alias=([^\)]+)\))"), ""},
        {"linkspeed", std::regex(R"(\(linkspeed=([^\)L]+)L?\))"), "None"},
        {"nas_bind", std::regex(R"(\(bind=([^\)]+)\))"), "0"},
    };
    return fields;
}

std::vector<std::string> split(const std::string& text, char at) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(at, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// "ip,speed:ip,speed": entries of fewer than two parts, or whose address is
// not dotted IPv4, are skipped.
json nicInfo(const std::string& value) {
    json list = json::array();
    for (const auto& entry : split(value, ':')) {
        auto parts = split(entry, ',');
        if (parts.size() < 2 || !platform::isDottedIPv4(parts[0])) continue;
        list.push_back({{"ip", parts[0]}, {"speed", parts[1]}});
    }
    return list;
}

}  // namespace

void parseAttr(const char* attrList, json* record) {
    if (!attrList || !record) return;
    const std::string text = attrList;
    std::smatch m;
    for (const auto& field : attributeFields())
        (*record)[field.key] = std::regex_search(text, m, field.pattern) ? m[1].str() : std::string(field.absent);
    static const std::regex nic(R"(\(NicInfo=([^\)]+)\))");
    (*record)["nic_info"] = std::regex_search(text, m, nic) ? nicInfo(m[1].str()) : json::array();
}

namespace fernlink {

bool namesAppliance(const json& record) {
    const std::string wwn = textOf(record, "wwn");
    return !wwn.empty() && wwn != "None";
}

json portalsOf(const json& record) {
    auto textOr = [](const json& object, const char* key, const char* fallback) {
        std::string text = textOf(object, key);
        return text.empty() ? std::string(fallback) : text;
    };
    std::map<std::string, json> byAddress;
    std::vector<std::string> order;
    auto put = [&](json portal) {
        std::string address = portal["ip_addr"];
        if (!byAddress.count(address)) order.push_back(address);
        byAddress[address] = std::move(portal);
    };
    put({{"ip_addr", textOr(record, "ip", "None")},
         {"link_status", textOr(record, "link_status", "up")},
         {"linkspeed", textOr(record, "linkspeed", "None")}});
    if (record.contains("nic_info") && record["nic_info"].is_array())
        for (const auto& nic : record["nic_info"])
            put({{"ip_addr", textOr(nic, "ip", "")}, {"linkspeed", textOr(nic, "speed", "")}, {"link_status", "up"}});

    std::vector<json> portals;
    for (const auto& address : order) portals.push_back(byAddress[address]);
    std::stable_sort(portals.begin(), portals.end(), [](const json& a, const json& b) {
        const std::string sa = a["linkspeed"], sb = b["linkspeed"];
        if (sa != sb) return sa < sb;
        return a["ip_addr"].get<std::string>() < b["ip_addr"].get<std::string>();
    });
    return json(portals);
}

}  // namespace fernlink
