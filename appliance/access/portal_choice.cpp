// Portal choice of Fernlink_Curl: choosing one address of an appliance by
// link state, link speed and a preferred address, merging the addresses a
// unicast SLP answer names into the stored ones, and re-checking every
// portal of one appliance.
#include "appliance/access/appliance_errors.h"
#include "appliance/access/nas_reply.h"
#include "fernlink/fernlink_curl.h"
#include "fernlink/ilog.h"
#include "fernlink/scan_veltrix_pro_by_slp.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <optional>
#include <thread>
#include <vector>

using nlohmann::json;
using namespace fernlink;

namespace {

constexpr const char* kUnknownSpeed = "None";

// How many portal re-checks of one appliance run at once.
constexpr size_t kRecheckWidth = 64;

// The address of a portal entry: the first of its address keys that names one.
std::string addressOf(const json& entry) {
    for (const char* key : {"ip_addr", "ipv4", "ipv6_addr"}) {
        const std::string text = textOf(entry, key);
        if (!text.empty() && text != "N/A") return text;
    }
    return {};
}

// A speed as the portal lists keep it: a text, a number in its decimal form.
std::string speedText(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return value.dump();
    return kUnknownSpeed;
}

std::string speedOf(const json& entry) {
    for (const char* key : {"linkspeed", "link_speed"})
        if (entry.contains(key) && !entry[key].is_null()) return speedText(entry[key]);
    return kUnknownSpeed;
}

// The speed as a number, for ranking; nothing for "None" and for texts that
// do not begin with a digit (an unknown speed).
std::optional<long long> rankOf(const std::string& speed) {
    if (speed.empty() || !std::isdigit(static_cast<unsigned char>(speed.front()))) return std::nullopt;
    return integerValue(json(speed));
}

const json* portalAt(const std::vector<const json*>& portals, const std::string& address) {
    if (address.empty()) return nullptr;
    for (const json* portal : portals)
        if (textOf(*portal, "ip_addr") == address) return portal;
    return nullptr;
}

}  // namespace

json Fernlink_Curl::getIPList(const json& portals, bool withHighestSpeed, bool doPing, const std::string& defaultIP) {
    const char* flag = withHighestSpeed ? "YES" : "NO";
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION,
              "========== getIPList withHighestSpeed(%@) start, IPArray = %@ ==========", flag, portals);
    json out = json::array();
    if (portals.is_array()) {
        for (const auto& entry : portals) {
            const std::string address = addressOf(entry);
            if (address.empty()) continue;
            std::string status = doPing ? sendPingCommand(address) : textOf(entry, "link_status");
            if (status.empty()) status = "down";
            out.push_back({{"ip_addr", address}, {"linkspeed", speedOf(entry)}, {"link_status", status}});
        }
    }

    struct Candidate {
        long long speed;
        const json* portal;
    };
    std::vector<Candidate> candidates;
    std::vector<const json*> all;
    for (const auto& portal : out) {
        all.push_back(&portal);
        const auto speed = rankOf(textOf(portal, "linkspeed"));
        if (speed && textOf(portal, "link_status") == "up") candidates.push_back({*speed, &portal});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        return withHighestSpeed ? a.speed > b.speed : a.speed < b.speed;
    });
    std::vector<const json*> ranked;
    for (const auto& candidate : candidates) ranked.push_back(candidate.portal);

    const json* choice = nullptr;
    if (!ranked.empty()) {
        choice = portalAt(ranked, defaultIP);
        if (!choice) choice = ranked.front();
    } else if (!all.empty()) {
        choice = portalAt(all, defaultIP);
        if (!choice) choice = all.front();
    }
    json result = {{"portals", out}};
    if (choice) {
        result["ip"] = (*choice)["ip_addr"];
        result["link_status"] = (*choice)["link_status"];
    }
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION,
              "========== getIPList withHighestSpeed(%@) end, retDict = %@ ==========", flag, result);
    return result;
}

json Fernlink_Curl::mergePortalsWithSlpUniCast(const json& stored, const json& nicInfo) {
    json merged = json::array();
    if (!nicInfo.is_array()) return merged;
    for (const auto& nic : nicInfo) {
        json portal = json::object();
        const bool hasAddress = nic.is_object() && nic.contains("ip");
        if (hasAddress) portal["ip_addr"] = nic["ip"];
        if (nic.is_object() && nic.contains("speed")) portal["linkspeed"] = nic["speed"];
        const std::string address = textOf(nic, "ip");
        const json* known = nullptr;
        if (hasAddress && stored.is_array())
            for (const auto& old : stored)
                if (old.is_object() && old.contains("ip_addr") && old["ip_addr"] == nic["ip"]) {
                    known = &old;
                    break;
                }
        if (known) {
            if (known->contains("link_status")) portal["link_status"] = (*known)["link_status"];
        } else {
            portal["link_status"] = ping(address);
        }
        merged.push_back(std::move(portal));
    }
    return merged;
}

void Fernlink_Curl::updatePortals(const json& portal, const std::string& wwn, json& portalArray) {
    const std::string address = textOf(portal, "ip_addr");
    const std::string speed = portal.is_object() && portal.contains("linkspeed") ? speedText(portal["linkspeed"]) : "";
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "getPortals: ip = %@, wwn = %@, linkSpeed = %@", address, wwn,
              speed);
    json found = json::array();
    const json answer = ScanVeltrixProBySlp().init().scanVeltrixProByUniCast(address);
    const json records = answer.value("data", json::array());
    if (textOf(answer, "resultStr") == "no error" && records.is_array() && !records.empty() &&
        textOf(records[0], "wwn") == wwn) {
        found = records[0].value("portals", json::array());
        if (!found.is_array()) found = json::array();
    }
    json entry = {{"ip_addr", address},
                  {"portals", found},
                  {"linkspeed", speed},
                  {"link_status", found.empty() ? "down" : "up"}};
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "portalDict = %@", entry);
    if (!portalArray.is_array()) portalArray = json::array();
    portalArray.push_back(std::move(entry));
}

json Fernlink_Curl::syncIP2SubsystemDict(const json& entry) {
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "updateSubsystemIP start, subsysDict = %@", entry);
    json updated = entry.is_object() ? entry : json::object();
    const std::string wwn = textOf(updated, "wwn");
    const json portals = updated.value("portals", json::array());
    std::int64_t code = kNoError;
    if (!entry.is_object() || wwn.empty() || textOf(updated, "ip").empty() || !portals.is_array() || portals.empty()) {
        code = kInvalidDataBuffer;
    } else {
        // The re-checks run side by side, at most kRecheckWidth at a time (a
        // portal list can be as long as an SLP answer allows, and each
        // re-check holds a socket); each fills its own slot, so the list
        // keeps the portals' order.
        std::vector<json> slots(portals.size(), json::array());
        {
            std::atomic<size_t> next{0};
            std::vector<std::jthread> workers;
            for (size_t w = 0; w < std::min(portals.size(), kRecheckWidth); ++w)
                workers.emplace_back([this, &portals, &slots, &wwn, &next] {
                    for (size_t i; (i = next++) < portals.size();) updatePortals(portals[i], wwn, slots[i]);
                });
        }
        json rechecked = json::array();
        for (auto& slot : slots)
            for (auto& item : slot) rechecked.push_back(std::move(item));
        iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "[retPortalArray count] = %d, retPortalArray = %@",
                  static_cast<int>(rechecked.size()), rechecked);

        auto answered = [](const json& r) { return r["portals"].is_array() && !r["portals"].empty(); };
        const json* pick = nullptr;
        for (const auto& r : rechecked)
            if (answered(r) && textOf(r, "linkspeed") == "1000") {
                pick = &r;
                break;
            }
        if (!pick)
            for (const auto& r : rechecked)
                if (answered(r)) {
                    pick = &r;
                    break;
                }
        if (pick) {
            updated["portals"] = (*pick)["portals"];
            updated["ip"] = (*pick)["ip_addr"];
            updated["link_status"] = "up";
        } else {
            updated["link_status"] = "down";
            code = kInvalidIpAddress;
        }
    }
    json reply = nasReply(code, errorDesc(code), updated);
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "updateSubsystemIP end, retSubsysDict = %@", reply["data"]);
    return reply;
}
