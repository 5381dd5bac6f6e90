// Fernlink_Curl::mergeDeviceVolMountPoint: the stored partition data of the
// DAS volume records carried into a fresh DAS list.
#include "appliance/access/nas_reply.h"
#include "fernlink/fernlink_curl.h"

using nlohmann::json;
using namespace fernlink;

namespace {

bool hasList(const json& list) { return list.is_array() && !list.empty(); }

// The partitions of P's stored twin Q carried over, by the rules of the DAS list.
json carried(json p, const json& partitionsOfT) {
    // Given a stored twin of the same "bsd_name", a fresh partition with an empty mount point
    // takes over the stored fields but keeps its own mount state, so an old mount point does not
    // return. A mounted one gains at most the "device_mountpoint".
    for (const json& q : partitionsOfT) {
        if (!q.is_object() || !p.contains("bsd_name") || !q.contains("bsd_name") || p["bsd_name"] != q["bsd_name"])
            continue;
        if (p.contains("mount_point") && textOf(p, "mount_point").empty()) {
            json replaced = q;
            replaced["mount_point"] = "";
            if (p.contains("mounted_by_host")) replaced["mounted_by_host"] = p["mounted_by_host"];
            if (p.contains("device_mountpoint"))
                replaced["device_mountpoint"] = p["device_mountpoint"];
            else
                replaced.erase("device_mountpoint");
            p = std::move(replaced);
        }
        // This also refills what the erase above removed: a fresh disk4s1 with mount point "" and
        // no "device_mountpoint", stored with "/share/a_p1", ends with "/share/a_p1".
        if (q.contains("device_mountpoint") && !p.contains("device_mountpoint")) {
            p["device_mountpoint"] = q["device_mountpoint"];
            break;
        }
    }
    if (!p.contains("device_mountpoint")) p["device_mountpoint"] = "";
    return p;
}

}  // namespace

json Fernlink_Curl::mergeDeviceVolMountPoint(const json& stored, const json& fresh) {
    // With nothing stored, the list goes back untouched, without even the empty
    // "device_mountpoint" that carried() adds.
    if (!hasList(stored) || !hasList(fresh)) return fresh.is_array() ? fresh : json::array();
    json result = json::array();
    for (json f : fresh) {
        // Only a "bsd_name" that is there and empty rules a unit out; getDASList may already have
        // filled such a unit from the records. An absent one still counts as named.
        const bool named = !(f.is_object() && f.contains("bsd_name") && textOf(f, "bsd_name").empty());
        const json* twin = nullptr;
        if (named && f.is_object() && f.contains("id") && f.contains("PartitionObjects"))
            for (const json& t : stored)
                if (t.is_object() && t.contains("id") && t.contains("PartitionObjects") &&
                    sameId(t["id"], f["id"])) {
                    // The first stored record of that id wins.
                    twin = &t;
                    break;
                }
        if (twin != nullptr && f["PartitionObjects"].is_array()) {
            json partitions = json::array();
            for (const json& p : f["PartitionObjects"])
                partitions.push_back(p.is_object() ? carried(p, (*twin)["PartitionObjects"]) : p);
            f["PartitionObjects"] = std::move(partitions);
        }
        result.push_back(std::move(f));
    }
    return result;
}
