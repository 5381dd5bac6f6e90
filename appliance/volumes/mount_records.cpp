// The mount list of an appliance ("mount_volume" of its registry entry): its
// merge with what the appliance offers, its refresh from the mount table, and
// the reads and edits of the web back end.
//
// The merge keeps the stored records of a kind (the folders, the Thunderbolt
// devices, the USB devices) whose list request failed: a request that failed
// says nothing about what the appliance offers, so nothing is dropped or
// unmounted for it.
#include "appliance/access/appliance_errors.h"
#include "appliance/access/nas_reply.h"
#include "appliance/volumes/mount_record.h"
#include "fernlink/fernlink_curl.h"
#include "fernlink/ilog.h"
#include "fernlink/url_encoding.h"

#include <set>

using nlohmann::json;
using namespace fernlink;

namespace {

// The lists a merge reads, one per kind.
enum Kind { kFolders, kThunderbolt, kUsb, kKinds };

Kind kindOf(const std::string& type) {
    if (type.find("Thunderbolt") != std::string::npos) return kThunderbolt;
    if (type.find("USB") != std::string::npos) return kUsb;
    return kFolders;
}

std::string folderType(const json& entry) {
    const std::string volType = textOf(entry, "vol_type");
    return volType == "Tier" ? "TierFolder" : volType == "Cloud" ? "CloudFolder" : "NASFolder";
}

// The offered name of an appliance entry, matched against a stored record's name.
std::string offeredName(const json& offer) {
    return textOf(offer, isFolderKind(textOf(offer, "type")) ? "foldername" : "alias");
}

json newRecord(const json& offer) {
    const std::string type = textOf(offer, "type");
    json record = {{"id", offer.value("id", json(""))}, {"type", type}, {"url", ""}, {"mount_point", ""},
                   {"auto_mount", 0}, {"mount_status", 0}, {"pin", 0}, {"newest", 0}};
    if (isFolderKind(type)) {
        record["folder_name"] = textOf(offer, "foldername");
        // "/share/Vol1/Media": the volume is the third part of the split.
        const std::vector<std::string> parts = splitAt(textOf(offer, "fullpath"), '/');
        record["vol_name"] = parts.size() >= 4 ? parts[2] : "";
    } else {
        record["folder_name"] = "";
        record["vol_name"] = textOf(offer, "alias");
    }
    return record;
}

// An entry that can carry a mount list: present and holding "wwn".
std::optional<json> entryOf(Fernlink_Curl& client, const json& input) {
    const std::string wwn = textOf(input, "wwn");
    if (wwn.empty()) return std::nullopt;
    std::optional<json> entry = client.getSubsysInfoFromWWN(wwn);
    if (!entry || !entry->contains("wwn")) return std::nullopt;
    return entry;
}

json storedList(const json& entry) {
    const json list = entry.value("mount_volume", json::array());
    return list.is_array() ? list : json::array();
}

void storeList(Fernlink_Curl& client, const json& entry, const json& list) {
    client.subsysSetting().updateSingleSubsysData({{"wwn", entry["wwn"]}, {"mount_volume", list}});
}

}  // namespace

void Fernlink_Curl::mergeVolumeList(const json& input) {
    logStartAndInput("mergeVolumeList", input);
    const std::optional<json> entry = entryOf(*this, input);
    if (!entry) return;
    const json stored = storedList(*entry);

    // What the appliance offers now, and which of its lists could be read.
    json offered = json::array();
    bool listed[kKinds] = {};
    const json perm = nasUserPermList(input);
    if ((listed[kFolders] = resultOf(perm) == kNoError && hasResult(perm)))
        for (json offer : bodyList(perm)) {
            if (!offer.is_object()) continue;
            offer["type"] = folderType(offer);
            offered.push_back(std::move(offer));
        }
    const std::pair<Kind, json (Fernlink_Curl::*)(const json&)> devices[] = {
        {kThunderbolt, &Fernlink_Curl::getExternalVolume}, {kUsb, &Fernlink_Curl::getUsbVolume}};
    for (const auto& [kind, method] : devices) {
        const json reply = (this->*method)(input);
        if (!(listed[kind] = hasResult(reply) && resultOf(reply) == kNoError)) continue;
        for (json offer : bodyList(reply)) {
            if (!offer.is_object()) continue;
            offer["type"] = kind == kThunderbolt ? "Thunderbolt3" : "USB";
            offered.push_back(std::move(offer));
        }
    }

    std::set<std::size_t> gone, renamed, matchedOffers;
    json renamedCopies = json::array();
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const json& record = stored[i];
        const std::string type = textOf(record, "type");
        const json* match = nullptr;
        for (std::size_t j = 0; j < offered.size(); ++j)
            if (isRecord(offered[j], record.value("id", json()), type)) {
                if (match == nullptr) match = &offered[j];
                matchedOffers.insert(j);
            }
        if (match == nullptr) {
            if (listed[kindOf(type)]) gone.insert(i);  // an unread list drops nothing
            continue;
        }
        if (offeredName(*match) != recordName(record)) {
            json copy = record;
            copy[isFolderKind(type) ? "folder_name" : "vol_name"] = offeredName(*match);
            renamed.insert(i);
            renamedCopies.push_back(std::move(copy));
        }
    }
    json fresh = json::array();
    for (std::size_t j = 0; j < offered.size(); ++j)
        if (!matchedOffers.count(j)) fresh.push_back(newRecord(offered[j]));
    if (gone.empty() && renamed.empty() && fresh.empty()) return;

    json list = json::array();
    std::vector<MountedVolume> table;
    bool tableRead = false;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (renamed.count(i)) continue;
        if (!gone.count(i)) {
            list.push_back(stored[i]);
            continue;
        }
        if (integerValue(stored[i].value("mount_status", json(0))) != 1) continue;
        if (!tableRead) table = currentMountTable(), tableRead = true;
        if (const auto path = shareUnmountPath(stored[i], table)) unmountVolume(URLEncodedString(*path), false);
    }
    for (json& copy : renamedCopies) list.push_back(std::move(copy));
    for (json& record : fresh) list.push_back(std::move(record));
    storeList(*this, *entry, list);
    logLine("========== mergeVolumeList end, updateVolumeList = %@ ==========", list);
}

void Fernlink_Curl::updateMountPoint(const json& input) {
    logStartAndInput("updateMountPoint", input);
    json list = json::array();
    const std::optional<json> entry = entryOf(*this, input);
    if (entry && entry->contains("mount_volume") && entry->contains("portals") && hasValue(*entry, "nas_user")) {
        list = storedList(*entry);
        const std::vector<MountedVolume> table = currentMountTable();
        const std::string shareFolder = GroupPath() + "ShareFolder/";
        bool changed = false;
        for (json& record : list) {
            if (table.empty()) break;
            if (!record.is_object()) continue;
            const MountedVolume* found = nullptr;
            for (const std::string& source : shareSources(*entry, record))
                for (const MountedVolume& volume : table)
                    if (showsShare(volume, textOf(*entry, "nas_user"), source)) {
                        found = &volume;  // a later portal's line wins
                        break;
                    }
            const json before = record;
            if (found != nullptr) {
                record["mount_status"] = 1;
                const std::string current = textOf(record, "mount_point");
                const bool keep = !current.empty() && !GroupPath().empty() && current.find(shareFolder) != std::string::npos;
                if (!keep) record["mount_point"] = isShareMountPoint(found->path) ? found->path : "";
            } else if (integerValue(record.value("mount_status", json(0))) == 1) {
                record["mount_status"] = 0;
                record["mount_point"] = "";
            }
            changed = changed || record != before;
        }
        if (changed) storeList(*this, *entry, list);
    }
    logLine("updateMountPoint end, newVolumeList = %@", list);
}

json Fernlink_Curl::getMountVolume(const json& input) {
    logStartAndInput("getMountVolume", input);
    json reply;  // no reply without "wwn" or entry
    if (hasValue(input, "wwn")) {
        mergeVolumeList(input);
        updateMountPoint(input);
        if (const std::optional<json> entry = entryOf(*this, input)) {
            json list = storedList(*entry);
            const json settings = subsysSetting().getProjectSettingData();
            if (settings.is_object() && settings.contains("event_startup") &&
                integerValue(settings["event_startup"]) == 0)
                for (json& record : list) record["auto_mount"] = 0;
            reply = nasReply(kNoError, errorDesc(kNoError), list);
            logLine("retDict = %@", reply);
        }
    }
    logEndLine("getMountVolume");
    return reply;
}

json Fernlink_Curl::setMountVolume(const json& input) {
    logStartAndInput("setMountVolume", input);
    json reply;
    const json elements = input.is_object() ? input.value("volume_list", json::array()) : json::array();
    if (hasValue(input, "wwn") && elements.is_array() && !elements.empty()) {
        mergeVolumeList(input);
        updateMountPoint(input);
        const std::optional<json> entry = entryOf(*this, input);
        if (entry && entry->contains("mount_volume")) {
            json list = storedList(*entry);
            for (json& record : list)
                for (const json& element : elements) {
                    if (!element.is_object() || !isRecord(element, record.value("id", json()), textOf(record, "type")))
                        continue;
                    for (const char* key : {"auto_mount", "vol_name", "folder_name", "mount_point", "url", "pin", "newest"})
                        if (element.contains(key)) record[key] = element[key];
                }
            storeList(*this, *entry, list);
            reply = nasReply(kNoError, errorDesc(kNoError), "");
            logLine("retDict = %@", reply);
        }
    }
    logEndLine("setMountVolume");
    return reply;
}

json Fernlink_Curl::getNASMountStatus(const json& input) {
    logStartAndInput("getNASMountStatus", input);
    std::int64_t code = kNoError;
    json list = json::array();
    std::optional<json> entry;
    if (!hasValue(input, "wwn"))
        code = kInvalidParameter;
    else if (!(entry = entryOf(*this, input)))
        code = kDeviceNotFound;
    else {
        // Mounted is what the mount table shows, not a directory that exists.
        list = storedList(*entry);
        const std::vector<MountedVolume> table = currentMountTable();
        bool changed = false;
        for (json& record : list) {
            if (!hasValue(record, "mount_point") || !record.contains("mount_status")) continue;
            const int status = shareUnmountPath(record, table) ? 1 : 0;
            if (integerValue(record["mount_status"]) != status || !record["mount_status"].is_number()) {
                record["mount_status"] = status;
                changed = true;
            }
        }
        if (changed) storeList(*this, *entry, list);
    }
    json reply = nasReply(code, errorDesc(code), list);
    logLine("retDict = %@", reply);
    logEndLine("getNASMountStatus");
    return reply;
}

json Fernlink_Curl::getNASFolderMountList(const json& input) {
    logLine("========== getNASFolderMountList start ==========");
    json reply;
    if (!hasValue(input, "wwn")) {
        reply = nasReply(kInvalidParameter, errorDesc(kInvalidParameter), json::array());
    } else if (const json nas = getNASList(input); resultOf(nas) != kNoError) {
        reply = nasReply(resultOf(nas), textOf(nas, "resultStr"), json::array());
    } else {
        const json perm = nasUserPermList(input);
        if (resultOf(perm) != kNoError)
            reply = nasReply(resultOf(perm), errorDesc(resultOf(perm)), json::array());
        else
            reply = nasReply(kNoError, hasResult(perm) ? errorDesc(kNoError) : textOf(perm, "resultStr"), bodyList(perm));
    }
    logLine("========== getNASFolderMountList end, retDict = %@ ==========", reply);
    return reply;
}

int Fernlink_Curl::updateSingleMountListVolume(const json& input, const json& values) {
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "updateSingleMountListVolume start, inputDict = %@, mountDicct = %@",
              input, values);
    const std::optional<json> entry = entryOf(*this, input);
    json list = entry ? storedList(*entry) : json::array();
    if (list.empty()) return static_cast<int>(kInvalidDataBuffer);
    const json id = input.value("id", json());
    const std::string type = textOf(input, "type");
    bool found = false;
    for (json& record : list) {
        if (!isRecord(record, id, type)) continue;
        for (const char* key : {"url", "mount_point", "mount_status", "auto_mount", "folder_name", "vol_name"})
            if (values.is_object() && values.contains(key)) record[key] = values[key];
        iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "found updated record: id = %d, type = %@",
                  static_cast<int>(integerValue(id)), type);
        found = true;
    }
    if (found) storeList(*this, *entry, list);
    return static_cast<int>(kNoError);
}

int Fernlink_Curl::removeSingleMountListVolume(const json& input) {
    const std::optional<json> entry = entryOf(*this, input);
    const json list = entry ? storedList(*entry) : json::array();
    if (list.empty()) return static_cast<int>(kInvalidDataBuffer);
    const json kept = removeMountListVolume(input, list);
    if (kept.size() != list.size()) storeList(*this, *entry, kept);
    return static_cast<int>(kNoError);
}

json Fernlink_Curl::removeMountListVolume(const json& input, const json& list) {
    const json id = input.value("id", json());
    const std::string type = textOf(input, "type");
    json kept = json::array();
    for (const json& record : list.is_array() ? list : json::array()) {
        if (isRecord(record, id, type)) {
            iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "found removed record: id = %d, type = %@",
                      static_cast<int>(integerValue(id)), type);
            continue;
        }
        kept.push_back(record);
    }
    return kept;
}
