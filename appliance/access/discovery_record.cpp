#include "appliance/access/discovery_record.h"

#include "appliance/access/nas_reply.h"
#include "fernlink/scan_veltrix_pro_by_slp.h"
#include "platform/net/ipv4_text.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

using nlohmann::json;

namespace {

// One field of the attribute list: its key in the record, the text that
// opens it, the characters that end its value, and the value when the list
// lacks it. The value is that of the first opening followed by at least one
// other character and then ")" (for the link speed, "L)" also closes it):
// what "\(model=([^\)]+)\)", "\(linkspeed=([^\)L]+)L?\)" and their kin
// find, read without std::regex, whose matcher recurses once per character
// and overflows the stack on a long value from the network.
struct AttributeField {
    const char* key;
    const char* opening;
    const char* ends;
    const char* absent;
};

constexpr AttributeField kAttributeFields[] = {
    {"model", "(model=", ")", "None"},
    {"wwn", "(WWN=", ")", "None"},
    {"alias", "(alias=", ")", ""},
    {"linkspeed", "(linkspeed=", ")L", "None"},
    {"nas_bind", "(bind=", ")", "0"},
};
constexpr AttributeField kNicInfoField = {"nic_info", "(NicInfo=", ")", ""};

std::optional<std::string> firstValue(const std::string& text, const AttributeField& field) {
    const std::string_view opening = field.opening;
    size_t at = text.find(opening);
    while (at != std::string::npos) {
        const size_t begin = at + opening.size();
        const size_t end = text.find_first_of(field.ends, begin);
        if (end == std::string::npos) return std::nullopt;  // no later opening can close either
        const size_t close = text[end] == 'L' ? end + 1 : end;
        if (end > begin && close < text.size() && text[close] == ')') return text.substr(begin, end - begin);
        // Openings hold none of the ending characters, so every opening
        // before END would stop at END too.
        at = text.find(opening, end > begin ? end : begin);
    }
    return std::nullopt;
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
    for (const auto& field : kAttributeFields)
        (*record)[field.key] = firstValue(text, field).value_or(field.absent);
    auto nic = firstValue(text, kNicInfoField);
    (*record)["nic_info"] = nic ? nicInfo(*nic) : json::array();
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
