// The DAS volume records of an appliance ("das_volume" of its registry
// entry): one per DAS unit, by its id, holding the unit's partitions with
// their host and appliance mount points.
#include "appliance/access/nas_reply.h"
#include "appliance/volumes/mount_record.h"
#include "fernlink/fernlink_curl.h"
#include "fernlink/ilog.h"

#include <algorithm>
#include <utility>
#include <vector>

using nlohmann::json;
using namespace fernlink;

namespace {

json listAt(const json& dictionary, const char* key) {
    if (!dictionary.is_object() || !dictionary.contains(key) || !dictionary[key].is_array()) return json::array();
    return dictionary[key];
}

// The records of NEW, each merged with its stored counterpart of STORED
// (matched by "id", else "das_id", as integers) or made anew; CHANGED tells
// whether the list differs from the stored one.
json recordsOf(const json& fresh, const json& stored, bool& changed) {
    json records = json::array();
    for (const json& n : fresh) {
        // "id" goes before "das_id" in finding the counterpart. An entry that is no object has no
        // key and ends as an empty new record.
        const json* key = !n.is_object() ? nullptr : n.contains("id") ? &n["id"] : n.contains("das_id") ? &n["das_id"] : nullptr;
        json record;
        bool matched = false;
        if (!stored.empty() && key != nullptr)
            for (const json& s : stored) {
                // The loop runs on after a match: should two stored records share the id, the last
                // one shapes the record, and a difference from either sets CHANGED.
                if (!s.is_object() || !s.contains("id") || !sameId(s["id"], *key)) continue;
                record = Fernlink_Curl::updateNewDASDict(n, s);
                matched = true;
                if (Fernlink_Curl::checkDASVolumeInfo(s, record)) changed = true;
            }
        if (!matched) {
            record = Fernlink_Curl::addNewDASDict(n);
            changed = true;
        }
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace

// Whichever id the entry brings is filed under "id", with "das_id" taking precedence when both are
// there. "PartitionObjects" gets an empty default, so that checkDASVolumeInfo has something to
// compare the next time.
json Fernlink_Curl::addNewDASDict(const json& entry) {
    if (!entry.is_object()) return json::object();
    json record = json::object();
    if (entry.contains("id")) record["id"] = entry["id"];
    if (entry.contains("das_id")) record["id"] = entry["das_id"];
    record["PartitionObjects"] = entry.contains("PartitionObjects") ? entry["PartitionObjects"] : json::array();
    record["alias"] = entry.contains("alias") ? entry["alias"] : json("");
    return record;
}

// The stored record is the base, so fields the entry lacks survive. "PartitionObjects" is replaced
// as a whole; partition data worth keeping has to be merged in beforehand, as
// mergeDeviceVolMountPoint and mergeDASVolMountPoint do.
json Fernlink_Curl::updateNewDASDict(const json& entry, const json& stored) {
    json record = stored.is_object() ? stored : json::object();
    if (!entry.is_object()) return record;
    if (entry.contains("id")) record["id"] = entry["id"];
    if (entry.contains("das_id")) record["id"] = entry["das_id"];
    for (const char* key : {"PartitionObjects", "alias", "bsd_name"})
        if (entry.contains(key)) record[key] = entry[key];
    return record;
}

// The partitions alone decide. A new alias or "bsd_name" gives false, so by itself it causes no
// write.
bool Fernlink_Curl::checkDASVolumeInfo(const json& stored, const json& merged) {
    if (!stored.is_object() || !merged.is_object() || stored == merged) return false;
    if (!stored.contains("PartitionObjects") || !merged.contains("PartitionObjects")) return false;
    // The partitions as a multiset: order does not count.
    const auto sorted = [](const json& list) {
        std::vector<std::string> texts;
        // A partition's dump is its comparison key: objects are dumped with their keys sorted, so
        // the order of insertion does not matter. [A, B] equals [B, A], but [A, A] differs from
        // [A].
        for (const json& p : list.is_array() ? list : json::array()) texts.push_back(p.dump());
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    return sorted(stored["PartitionObjects"]) != sorted(merged["PartitionObjects"]);
}

json Fernlink_Curl::getPartitionObjectsInConfigFile(const json& entry, const json& dasId) {
    json partitions = json::array();
    for (const json& record : listAt(entry, "das_volume")) {
        if (!record.is_object() || !record.contains("id") || !record.contains("PartitionObjects") ||
            !sameId(record["id"], dasId))
            continue;
        for (json partition : listAt(record, "PartitionObjects")) {
            // A stored flag tells of an earlier listing, not of now, so it is reset to 0 below; a
            // partition without the flag is skipped.
            if (!partition.is_object() || !partition.contains("mounted_by_host")) continue;
            partition["mounted_by_host"] = 0;
            partitions.push_back(std::move(partition));
        }
        break;
    }
    return partitions;
}

// Each stored partition comes back in its place, matched or not, and only its "device_mountpoint"
// is set. In the list that mergeDASVolMountPoint passes, "bsd_name" is no disk name but the
// partition number cut from the mount path, hence the match with "partition_seq".
json Fernlink_Curl::mergePartitionObject(const json& stored, const json& appliance) {
    json merged = json::array();
    if (!stored.is_array() || !appliance.is_array()) return merged;
    for (json partition : stored) {
        if (partition.is_object() && partition.contains("partition_seq"))
            for (const json& p : appliance)
                if (p.is_object() && p.contains("mount_point") && p.contains("bsd_name") &&
                    sameId(p["bsd_name"], partition["partition_seq"])) {
                    partition["device_mountpoint"] = p["mount_point"];
                    break;
                }
        merged.push_back(std::move(partition));
    }
    return merged;
}

json Fernlink_Curl::mergeDASVolMountPoint(const json& mounts, const json& stored) {
    // The appliance's mount points, one working list per DAS unit: the
    // mount entries of several units never mix.
    std::vector<std::pair<json, json>> byUnit;  // {unit id, its partitions}
    // A linear search, as ids are compared by sameId. An insert into byUnit can invalidate its
    // iterators, so the loop below goes on with the one that insert returns.
    const auto unitOf = [&](const json& id) {
        return std::find_if(byUnit.begin(), byUnit.end(), [&](const auto& unit) { return sameId(unit.first, id); });
    };
    for (const json& e : mounts.is_array() ? mounts : json::array()) {
        if (!e.is_object() || !e.contains("das_id") || !e.contains("mountpoint") || !e.contains("filesystem")) continue;
        const std::string mountPoint = textOf(e, "mountpoint");
        // The last "_p" counts: "/share/disk_pack_p2" gives "2", not "ack_p2". A path without it
        // gives "", and the entry is still kept.
        const std::size_t at = mountPoint.rfind("_p");
        auto unit = unitOf(e["das_id"]);
        if (unit == byUnit.end()) unit = byUnit.insert(byUnit.end(), std::pair<json, json>(e["das_id"], json::array()));
        unit->second.push_back({{"mount_point", e["mountpoint"]},
                                {"filesystem", e["filesystem"]},
                                {"bsd_name", at == std::string::npos ? "" : mountPoint.substr(at + 2)}});
    }
    json records = json::array();
    // The stored records all come back in their order; one without a mount entry stays unchanged.
    // Units known only from mount entries add no record.
    for (json record : stored.is_array() ? stored : json::array()) {
        if (record.is_object() && record.contains("id") && record.contains("PartitionObjects")) {
            const auto unit = unitOf(record["id"]);
            if (unit != byUnit.end())
                record["PartitionObjects"] = mergePartitionObject(record["PartitionObjects"], unit->second);
        }
        records.push_back(std::move(record));
    }
    return records;
}

// The new records replace "das_volume" as a whole, and only if recordsOf reports a change. The
// answer is the written records, else the fresh list, or null when the arguments lack the needed
// shape.
json Fernlink_Curl::updateDASListToConfigFile(const json& entry, const json& dasData) {
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION,
              "========== updateDASListToConfigFile start, subsysDict = %@, dasData = %@ ==========", entry, dasData);
    json result;
    if (entry.is_object() && dasData.is_object() && dasData.contains("data")) {
        const json fresh = listAt(dasData, "data");
        result = fresh;
        // An empty list writes nothing, so a reply without units does not wipe the records.
        if (!fresh.empty()) {
            bool changed = false;
            json records = recordsOf(fresh, listAt(entry, "das_volume"), changed);
            if (changed) {
                subsysSetting().updateSingleSubsysData({{"wwn", entry.value("wwn", json(""))}, {"das_volume", records}});
                result = std::move(records);
            }
        }
    }
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "========== updateDASListToConfigFile end");
    return result;
}

json Fernlink_Curl::updateDASInfoToConfigFile(const json& entry, const json& dasData) {
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION,
              "========== updateDASInfoToConfigFile start, subsysDict = %@, dasData = %@ ==========", entry, dasData);
    json result;
    if (entry.is_object() && dasData.is_object() && dasData.contains("data")) {
        const json fresh = listAt(dasData, "data");
        const json stored = listAt(entry, "das_volume");
        // Unlike in updateDASListToConfigFile, the answer without a change is the stored list,
        // since the fresh one may cover a single unit.
        result = stored;
        if (!fresh.empty()) {
            // The first entry tells the kind of the whole list: "das_id" marks the appliance's
            // mount entries, which are first merged into the stored records; anything else is
            // taken as DAS units.
            const bool mountEntries = fresh[0].is_object() && fresh[0].contains("das_id");
            const json working = mountEntries ? mergeDASVolMountPoint(fresh, stored) : fresh;
            bool changed = false;
            json records = recordsOf(working, stored, changed);
            if (changed) {
                const json kept = records;
                // The write replaces the whole list, so stored units that the merged records do
                // not name are added back. With 1, 2 and 3 stored and 2 fresh, the order becomes
                // 2, 1, 3.
                for (const json& s : stored) {
                    const bool named = std::any_of(kept.begin(), kept.end(), [&](const json& r) {
                        return r.is_object() && r.contains("id") && s.is_object() && s.contains("id") &&
                               sameId(r["id"], s["id"]);
                    });
                    if (!named) records.push_back(s);
                }
                subsysSetting().updateSingleSubsysData({{"wwn", entry.value("wwn", json(""))}, {"das_volume", records}});
                result = std::move(records);
            }
        }
    }
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "========== updateDASInfoToConfigFile end");
    return result;
}
