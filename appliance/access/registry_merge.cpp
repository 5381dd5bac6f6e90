#include "appliance/access/registry_merge.h"

#include <set>
#include <unordered_map>
#include <vector>

namespace fernlink {
namespace {

const json& defaultsTemplate() {
    static const json t = {
        {"wwn", ""},           {"ip", ""},          {"model", ""},        {"event_timestamp", "-1"},
        {"nas_user", ""},      {"nas_password", ""}, {"alias", ""},       {"mount_volume", json::array()},
        {"cloudspaces", json::array()}, {"das_volume", json::array()}, {"portals", json::array()},
        {"link_status", ""},   {"nas_token", ""},    {"nas_uid", ""},      {"nas_domain", ""},
        {"nas_bind", "0"},     {"auto_login", "no"}, {"account_login", "no"}, {"show_device", "yes"},
        {"target_device_sn", ""}, {"from_unicast", "no"},
    };
    return t;
}

bool hasWwn(const json& entry, const std::string& wwn) {
    if (!entry.is_object()) return false;
    auto it = entry.find("wwn");
    return it != entry.end() && it->is_string() && it->get_ref<const std::string&>() == wwn;
}

// Copies every key of FROM over INTO; true when FROM lacks a default key.
bool overlayStored(json& into, const json& from) {
    bool lacksDefault = false;
    for (const auto& [key, value] : defaultsTemplate().items())
        if (!from.contains(key)) lacksDefault = true;
    for (const auto& [key, value] : from.items()) into[key] = value;
    return lacksDefault;
}

// Copies KEY from FROM when present and different; true when it did.
bool takeIfDifferent(json& into, const std::string& key, const json& from) {
    auto it = from.find(key);
    if (it == from.end() || it->is_null()) return false;
    auto mine = into.find(key);
    if (mine != into.end() && *mine == *it) return false;
    into[key] = *it;
    return true;
}

json portal(const json& ip, const json* speed) {
    return {{"ip_addr", ip},
            {"linkspeed", speed && !speed->is_null() ? *speed : json("None")},
            {"link_status", "up"}};
}

const json* field(const json& record, const char* key) {
    auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
}

}  // namespace

std::optional<std::string> entryWwn(const json& entry) {
    if (!entry.is_object()) return std::nullopt;
    auto it = entry.find("wwn");
    if (it == entry.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

json defaultSubsysEntry(const std::string& wwn) {
    json entry = defaultsTemplate();
    entry["wwn"] = wwn;
    return entry;
}

bool storeWholeEntry(json& list, const json& entry) {
    const auto wwn = entryWwn(entry);
    if (!wwn) return false;
    // An equal entry has the same wwn: one pass finds both.
    std::vector<json*> same;
    for (json& s : list) {
        if (!hasWwn(s, *wwn)) continue;
        if (s == entry) return false;
        same.push_back(&s);
    }
    for (json* s : same) *s = entry;
    if (same.empty()) list.push_back(entry);
    return true;
}

std::optional<json> mergeSingleEntry(const json& stored, const json& entry) {
    const auto wwn = entryWwn(entry);
    if (!wwn) return std::nullopt;
    json merged = defaultSubsysEntry(*wwn);
    bool changed = true;  // until a stored entry is found
    bool found = false;
    for (const json& s : stored) {
        if (!hasWwn(s, *wwn)) continue;
        if (!found) changed = false;
        found = true;
        changed = overlayStored(merged, s) || changed;
    }
    for (const auto& [key, value] : entry.items()) changed = takeIfDifferent(merged, key, entry) || changed;
    if (!changed) return std::nullopt;
    return merged;
}

json collectPortals(const json& records) {
    json out = json::array();
    std::unordered_map<std::string, std::size_t> collected;  // wwn -> its entry in OUT
    for (const json& record : records) {
        const auto wwn = entryWwn(record);
        if (!wwn) continue;
        const json* ip = field(record, "ip");
        const json ipValue = ip ? *ip : json("");
        json* earlier = nullptr;
        if (auto at = collected.find(*wwn); at != collected.end()) earlier = &out[at->second];
        if (earlier) {
            bool known = false;
            for (const json& p : earlier->value("portals", json::array()))
                if (p.is_object() && p.value("ip_addr", json()) == ipValue) known = true;
            if (known) continue;
        }
        json copy = earlier ? *earlier : record;
        json portals = earlier ? earlier->value("portals", json::array()) : json::array();
        const json* own = field(record, "portals");
        if (!own || own->is_null()) {
            portals.push_back(portal(ipValue, field(record, "linkspeed")));
            if (const json* nics = field(record, "nic_info"); nics && nics->is_array()) {
                for (const json& nic : *nics) {
                    if (!nic.is_object()) continue;
                    const json* nicIp = field(nic, "ip");
                    if (!nicIp || *nicIp == ipValue) continue;
                    portals.push_back(portal(*nicIp, field(nic, "speed")));
                }
            }
            copy["portals"] = portals;
        }
        if (earlier) {
            *earlier = std::move(copy);
        } else {
            collected.emplace(*wwn, out.size());
            out.push_back(std::move(copy));
        }
    }
    return out;
}

std::optional<json> mergeDiscovery(const json& stored, const json& records) {
    json out = json::array();
    bool changed = false;
    std::set<std::string> seen;
    std::unordered_map<std::string, const json*> storedByWwn;  // the first stored entry of each wwn
    for (const json& s : stored)
        if (auto wwn = entryWwn(s)) storedByWwn.emplace(std::move(*wwn), &s);
    std::unordered_map<std::string, std::size_t> mergedAt;  // wwn -> its entry in OUT
    for (const json& record : records) {
        const auto wwn = entryWwn(record);
        if (!wwn) continue;
        seen.insert(*wwn);
        // A later record of the same wwn refines the entry already merged: one entry per appliance.
        if (const auto at = mergedAt.find(*wwn); at != mergedAt.end()) {
            for (const auto& [key, value] : defaultsTemplate().items())
                changed = takeIfDifferent(out[at->second], key, record) || changed;
            continue;
        }
        mergedAt.emplace(*wwn, out.size());
        json merged = defaultSubsysEntry(*wwn);
        const auto found = storedByWwn.find(*wwn);
        const json* storedEntry = found == storedByWwn.end() ? nullptr : found->second;
        if (storedEntry)
            changed = overlayStored(merged, *storedEntry) || changed;
        else
            changed = true;
        for (const auto& [key, value] : defaultsTemplate().items())
            changed = takeIfDifferent(merged, key, record) || changed;
        out.push_back(std::move(merged));
    }
    for (const json& s : stored) {
        const auto wwn = entryWwn(s);
        if (!wwn || !seen.count(*wwn)) out.push_back(s);
    }
    if (!changed && out.size() == stored.size()) return std::nullopt;
    return out;
}

std::optional<json> withoutEntry(const json& stored, const std::string& wwn) {
    json out = json::array();
    for (const json& s : stored)
        if (!hasWwn(s, wwn)) out.push_back(s);
    if (out.size() == stored.size()) return std::nullopt;
    return out;
}

}  // namespace fernlink
