// The appliance list of Fernlink_Curl: discovery into the registry, the
// visible and hidden lists with a fresh portal choice, and adding, hiding,
// showing again and deleting an appliance.
//
// No reply here carries a stored password or token: the visible list is
// built from named keys, and the entry lists go out without their secret
// members.
#include "appliance/access/appliance_errors.h"
#include "appliance/access/nas_reply.h"
#include "fernlink/fernlink_curl.h"
#include "appliance/access/fernlink_curl_impl.h"
#include "fernlink/ilog.h"
#include "fernlink/scan_veltrix_pro_by_slp.h"
#include "platform/dictionary/description.h"

#include <algorithm>
#include <chrono>
#include <thread>

using nlohmann::json;
using namespace fernlink;

namespace {

constexpr auto kPauseBetweenScans = std::chrono::seconds(5);

bool hidden(const json& entry) { return textOf(entry, "show_device") == "no"; }

bool contains(const json& list, const std::string& text) {
    return list.is_array() && std::any_of(list.begin(), list.end(), [&](const json& v) { return v == text; });
}

json listOf(const json& value) { return value.is_array() ? value : json::array(); }

// The stored entry of INPUT's "wwn"; without one CODE becomes 1026 (no
// "wwn") or 16384 (an appliance the registry does not know).
std::optional<json> knownEntry(SubsysSetting& registry, const json& input, std::int64_t& code) {
    const std::string wwn = textOf(input, "wwn");
    std::optional<json> entry = wwn.empty() ? std::nullopt : registry.getSubsysInfoFromWWN(wwn);
    if (!entry) code = wwn.empty() ? kInvalidParameter : kDeviceNotFound;
    return entry;
}

// Sets KEY of OBJECT to VALUE unless OBJECT already holds it.
void completeWith(json& object, const char* key, const json& value) {
    if (!object.contains(key)) object[key] = value;
}

}  // namespace

json Fernlink_Curl::getVeltrixNASList() {
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "========== getVeltrixNASList start ==========");
    // A first scan wakes the appliances; only the second one, after the
    // pause, is used. The first has ended long before the second does.
    std::jthread firstScan([] { ScanVeltrixProBySlp().init().scanVeltrixPro(); });
    d_->clock->sleepFor(kPauseBetweenScans);
    const json records = listOf(ScanVeltrixProBySlp().init().scanVeltrixPro().value("data", json::array()));
    firstScan.join();

    d_->subsysSetting->updateAllSubsysData(d_->subsysSetting->updateIPInSubsyArray(records));
    json found = json::array();
    for (const auto& record : records)
        if (record.is_object() && record.contains("wwn")) found.push_back(record["wwn"]);
    json reply = executeGetVeltrixNASListInCache(found);
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "========== getVeltrixNASList end, retDict = %@ ==========",
              reply);
    return reply;
}

json Fernlink_Curl::getVeltrixNASListInCache() {
    return loggedCall("getVeltrixNASListInCache", json::object(), [this](const json&) {
        return d_->subsysSetting->getAllSubsysData().empty() ? getVeltrixNASList()
                                                           : executeGetVeltrixNASListInCache(json::array());
    });
}

// The portal choice of a stored entry E, as the visible list shows it:
// {"ip", "link_status", "portals"} and, when a unicast SLP answer came from
// the chosen address, that answer's "wwn", "alias" and "model".
json Fernlink_Curl::refreshedEntry(const json& entry, const json& found) {
    const json stored = listOf(entry.value("portals", json::array()));
    const std::string wwn = textOf(entry, "wwn");
    const bool inFound = contains(found, wwn);
    const bool refresh = !stored.empty() && (textOf(entry, "from_unicast") != "no" || inFound);
    const json choice = refresh ? getIPList(stored, false, true, textOf(entry, "ip")) : json::object();
    if (!choice.contains("ip")) return {{"link_status", "down"}, {"portals", stored}};

    json refreshed = {{"ip", textOf(choice, "ip")},
                      {"link_status", textOf(choice, "link_status")},
                      {"portals", choice.contains("portals") ? choice["portals"] : stored}};
    const std::string ip = textOf(refreshed, "ip");
    if (!ip.empty() && !inFound) {
        if (textOf(refreshed, "link_status") == "up") {
            const json records = listOf(
                ScanVeltrixProBySlp().init().scanVeltrixProByUniCast(ip).value("data", json::array()));
            if (records.empty()) {
                refreshed["link_status"] = "down";
            } else if (const json nicInfo = listOf(records[0].value("nic_info", json::array())); !nicInfo.empty()) {
                refreshed["portals"] = mergePortalsWithSlpUniCast(refreshed["portals"], nicInfo);
                for (const char* key : {"wwn", "alias", "model"})
                    if (records[0].contains(key)) refreshed[key] = records[0][key];
            }
        }
        if (textOf(refreshed, "link_status") != "up") refreshed["link_status"] = "down";
    }
    return refreshed;
}

json Fernlink_Curl::executeGetVeltrixNASListInCache(const json& found) {
    return loggedCall("executeGetVeltrixNASListInCache", found, [this, &found](const json&) {
        json visible = json::array();
        json updates = json::array();
        for (const auto& entry : d_->subsysSetting->getAllSubsysData()) {
            if (!entry.is_object() || hidden(entry)) continue;
            json shown = refreshedEntry(entry, found);
            const std::optional<json> known = d_->subsysSetting->getSubsysInfoFromWWN(textOf(entry, "wwn"));
            if (!known) continue;
            const std::string knownWwn = textOf(*known, "wwn");
            // Another appliance answers at the address: the known one is hidden
            // (its session and credentials stay stored) and the new one listed.
            // A refresh that names no wwn confirms nothing and hides nothing.
            if (shown.contains("wwn") && textOf(shown, "wwn") != knownWwn) {
                // Only the flag is written: a session stored meanwhile stays as it is.
                updates.push_back({{"wwn", knownWwn}, {"show_device", "no"}});
                json added = shown;
                completeWith(added, "from_unicast", "yes");
                updates.push_back(std::move(added));
                completeWith(shown, "from_unicast", "yes");
                completeWith(shown, "alias", "");
                completeWith(shown, "model", "");
                completeWith(shown, "nas_bind", 0);
                completeWith(shown, "auto_login", "no");
                completeWith(shown, "account_login", "no");
                completeWith(shown, "nas_user", "");
            } else {
                json update = shown;
                update["wwn"] = entry["wwn"];
                updates.push_back(std::move(update));
                for (const char* key : {"wwn", "alias", "model", "auto_login", "account_login", "nas_user"})
                    shown[key] = known->contains(key) ? (*known)[key] : json("");
                shown["nas_bind"] = known->contains("nas_bind") ? (*known)["nas_bind"] : json("0");
                completeWith(shown, "ip", known->value("ip", json("")));
            }
            visible.push_back(std::move(shown));
        }
        if (!updates.empty()) d_->subsysSetting->updateAllSubsysData(updates);
        return nasReply(kNoError, errorDesc(kNoError), std::move(visible));
    });
}

json Fernlink_Curl::executeHiddenGetNASListInCache() {
    json list = json::array();
    for (const auto& entry : d_->subsysSetting->getAllSubsysDataFromCache())
        if (hidden(entry)) list.push_back(platform::withoutSecrets(entry));
    return list;
}

json Fernlink_Curl::getHiddenNASList() {
    return loggedCall("getHiddenNASList", json::object(), [this](const json&) {
        return nasReply(kNoError, errorDesc(kNoError), executeHiddenGetNASListInCache());
    });
}

json Fernlink_Curl::visibleEntries(const std::string& leaveOut) {
    json list = json::array();
    for (const auto& entry : d_->subsysSetting->getAllSubsysDataFromCache())
        if (entry.is_object() && !hidden(entry) && (leaveOut.empty() || textOf(entry, "wwn") != leaveOut))
            list.push_back(platform::withoutSecrets(entry));
    return list;
}

json Fernlink_Curl::searchVeltrixProDevice(const json& input) {
    return loggedCall("searchVeltrixProDevice", input, [this, &input](const json&) {
        const std::string ip = textOf(input, "ip");
        if (ip.empty()) return nasReply(kInvalidParameter, errorDesc(kInvalidParameter));
        if (sendPingCommand(ip) != "up")
            return nasReply(kNothingReturned, errorDesc(kNothingReturned), {{"portals", json::array()}});
        const json records =
            listOf(ScanVeltrixProBySlp().init().scanVeltrixProByUniCast(ip).value("data", json::array()));
        if (records.empty()) return nasReply(kDeviceNotFound, errorDesc(kDeviceNotFound));
        json device = records[0];
        const json choice = getIPList(device.value("portals", json::array()), false, true, "");
        device["ip"] = choice.value("ip", json("None"));
        device["link_status"] = choice.value("link_status", json("None"));
        device["nas_bind"] = "0";
        device.erase("nic_info");
        device["portals"] = choice.value("portals", json::array());
        return nasReply(kNoError, errorDesc(kNoError), std::move(device));
    });
}

json Fernlink_Curl::addVeltrixProDevice(const json& input) {
    return loggedCall("addVeltrixProDevice", input, [this, &input](const json&) {
        // A device record names its appliance; one without a wwn has nothing to be stored under.
        if (!input.is_object() || !input.contains("devData") || textOf(input["devData"], "wwn").empty())
            return nasReply(kDeviceNotFound, errorDesc(kDeviceNotFound), json::array());
        json device = input["devData"];
        const json choice = getIPList(device.value("portals", json::array()), false, false, "");
        device["ip"] = choice.value("ip", json("None"));
        device["link_status"] = choice.value("link_status", json("None"));
        device["nas_bind"] = "0";
        device.erase("nic_info");
        device["show_device"] = "yes";
        device["from_unicast"] = "yes";
        d_->subsysSetting->updateAllSubsysData(json::array({device}));
        return nasReply(kNoError, errorDesc(kNoError), visibleEntries());
    });
}

// Hides (REMOVE false) or deletes the appliance of INPUT's "wwn", after the
// unmount of its shares when a user and password are stored.
json Fernlink_Curl::forgetDevice(const json& input, const char* method, bool remove) {
    return loggedCall(method, input, [this, &input, remove](const json&) {
        std::int64_t code = kNoError;
        const std::optional<json> entry = knownEntry(*d_->subsysSetting, input, code);
        const std::string wwn = textOf(input, "wwn");
        if (entry) {
            if (!textOf(*entry, "nas_user").empty() && !textOf(*entry, "nas_password").empty())
                code = resultOf(unmountAllNASVolume(input));
            if (remove) {
                d_->subsysSetting->removeSubsysData(*entry);
            } else {
                json forgotten = {{"wwn", wwn},         {"nas_token", ""},        {"nas_user", ""},
                                  {"nas_password", ""}, {"nas_domain", ""},       {"nas_uid", ""},
                                  {"auto_login", "no"}, {"account_login", "no"}, {"mount_volume", json::array()}};
                if (entry->contains("show_device")) forgotten["show_device"] = "no";
                d_->subsysSetting->updateSingleSubsysData(forgotten);
            }
        }
        return nasReply(code, errorDesc(code), visibleEntries(entry && remove ? wwn : ""));
    });
}

json Fernlink_Curl::removeVeltrixProDevice(const json& input) {
    return forgetDevice(input, "removeVeltrixDevice", /*remove=*/false);
}

json Fernlink_Curl::deleteNASDevice(const json& input) { return forgetDevice(input, "deleteNASDevice", true); }

json Fernlink_Curl::recallNASDevice(const json& input) {
    return loggedCall("recallNASDevice", input, [this, &input](const json&) {
        std::int64_t code = kNoError;
        if (const std::optional<json> entry = knownEntry(*d_->subsysSetting, input, code)) {
            const json synced = syncIP2SubsystemDict(*entry);
            code = resultOf(synced);
            if (code == kNoError) {
                // What the re-check found, over the entry as stored now (not
                // this object's cached copy, which may hold an older session).
                const json& data = synced["data"];
                json shown = {{"wwn", data["wwn"]}, {"show_device", "yes"}};
                for (const char* key : {"ip", "portals", "link_status"}) shown[key] = data[key];
                d_->subsysSetting->updateSingleSubsysData(shown);
            }
        }
        return nasReply(code, errorDesc(code), visibleEntries());
    });
}
