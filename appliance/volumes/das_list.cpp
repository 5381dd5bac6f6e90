// Fernlink_Curl::getDASList: the appliance's DAS units joined with what the
// host sees of each of them, kept as the appliance's DAS volume records.
#include "appliance/access/appliance_errors.h"
#include "appliance/access/nas_reply.h"
#include "appliance/access/service_descriptor.h"
#include "appliance/volumes/mount_record.h"
#include "fernlink/fernlink_curl.h"
#include "fernlink/ilog.h"

using nlohmann::json;
using namespace fernlink;

namespace {

// A value compared as text: a text as it is, anything else as JSON.
std::string textForm(const json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

// The first object of UNITS whose KEY reads as VALUE, or null. Comparing by text lets a number 12
// match the string "12". The pointer goes into UNITS, which must outlive it.
const json* unitWith(const json& units, const char* key, const std::string& value) {
    for (const json& unit : units)
        if (unit.is_object() && unit.contains(key) && textForm(unit[key]) == value) return &unit;
    return nullptr;
}

// Whether a described partition is one the caller can use.
bool usable(const json& p) {
    const std::string fs = textOf(p, "filesystem"), name = textOf(p, "vol_name");
    const std::string none = "Not applicable (no file system)";
    // An EFI partition is ruled out only when its filesystem names FAT too, so a volume that
    // merely bears the name "EFI" on another filesystem goes on to the next checks.
    if (name == "EFI" && fs.find("FAT") != std::string::npos) return false;
    if (fs == none || name == none || fs.empty()) return false;
    if (name.empty() && textOf(p, "vol_total_space").find("0B(0Bytes)") != std::string::npos) return false;
    return Fernlink_Curl::isSupportedDASPartition(p);
}

// Where TABLE shows the partition BSDNAME mounted; "" where it shows none.
std::string tableMountPoint(const std::vector<MountedVolume>& table, const std::string& bsdName) {
    for (const MountedVolume& volume : table)
        if (volume.source == "/dev/" + bsdName) return volume.path;
    return "";
}

// One run of the join for one reply. It holds references, so it must not outlive the handler's
// arguments or the host's unit list. joined() notes in targetPair what run() writes to the
// registry once the whole list is built.
struct Join {
    Fernlink_Curl& client;
    const json& input;
    const json& entry;
    const json& units;
    std::optional<json> targetPair;  // {"target_device_sn", "wwn"} to store

    // The appliance's entry E joined with the host's unit of it.
    json joined(json e, bool examine) {
        // What the registry entry already holds of the target. It serves twice: as the second way
        // to find the unit, and to tell whether the pair needs storing again.
        const std::string notedTarget = textOf(entry, "target_device_sn");
        const json* unit = nullptr;
        bool bySerial = false;
        int connected = 0, mounted = 0;
        json count = 0, supported = 1;
        json partitions = json::array(), examined = json::array();
        if (e.contains("serial_no")) {
            unit = unitWith(units, "sn", textForm(e["serial_no"]));
            bySerial = unit != nullptr;
            // Without a serial match, the noted target still shows the unit to be connected, but
            // the count becomes -1 and no partition is examined, since everything under bySerial
            // is passed over. An entry without "serial_no" reaches neither lookup.
            if (!unit && !notedTarget.empty() && (unit = unitWith(units, "target_device_sn", notedTarget))) {
                connected = 1;
                count = -1;
            }
        }
        if (bySerial) {
            connected = 1;
            if (unit->contains("partition_count")) count = (*unit)["partition_count"];
            if (unit->contains("isSupported_filesystem")) supported = (*unit)["isSupported_filesystem"];
            if (unit->contains("target_device_sn")) {
                const std::string target = textForm((*unit)["target_device_sn"]);
                // Noted only when new or different, which spares a registry write on each listing.
                if (notedTarget.empty() || notedTarget != target)
                    targetPair = json{{"target_device_sn", (*unit)["target_device_sn"]}, {"wwn", entry.value("wwn", json(""))}};
            }
            // Examining asks the system about each partition in turn, so run() turns it off for
            // units other than the one wanted.
            if (examine && unit->contains("PartitionObjects") && (*unit)["PartitionObjects"].is_array()) {
                const std::vector<MountedVolume> table = currentMountTable();
                for (json p : (*unit)["PartitionObjects"]) {
                    if (!p.is_object() || !p.contains("bsd_name")) continue;
                    const std::string bsdName = textOf(p, "bsd_name");
                    const json info = client.getDASVolumeSystemInfo(bsdName);
                    for (const char* key : {"filesystem", "vol_name", "partition_id", "vol_total_space"})
                        p[key] = info.value(key, json(""));
                    // The mount point as the mount table shows it, so a record
                    // never names a place the partition is not mounted at.
                    p["mount_point"] = tableMountPoint(table, bsdName);
                    p["mounted_by_host"] = info.value("mounted_by_host", json(0));
                    // One mounted partition marks the whole unit, even if usable() then leaves
                    // that partition out.
                    if (integerValue(p["mounted_by_host"]) == 1) mounted = 1;
                    // The copy for the log comes first, because the next line may move P away.
                    examined.push_back(p);
                    if (usable(p)) partitions.push_back(std::move(p));
                }
            }
        }
        e["connected_to_host"] = connected;
        e["mounted_by_host"] = mounted;
        e["partition_count"] = count;
        e["isSupported_filesystem"] = supported;
        e["bsd_name"] = unit != nullptr ? textOf(*unit, "bsd_name") : "";
        // Records stand in only for a connected unit that has no disk name and no usable
        // partition. They come back with "mounted_by_host" 0, and their number replaces the count:
        // -1 with two stored partitions becomes 2.
        if (connected == 1 && partitions.empty() && textOf(e, "bsd_name").empty()) {
            json stored = Fernlink_Curl::getPartitionObjectsInConfigFile(entry, e.value("id", json()));
            if (!stored.empty()) {
                count = stored.size();
                e["partition_count"] = count;
                partitions = std::move(stored);
            }
        }
        e["PartitionObjects"] = partitions;
        iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "debugPartitionArray = %@, partitionArray = %@", examined,
                  partitions);
        return e;
    }

    json run(const json& body) {
        const bool oneUnit = input.contains("id") && integerValue(input["id"]) != -1;
        const std::int64_t wanted = oneUnit ? integerValue(input["id"]) : -1;
        json result = json::array();
        const json list = body.is_object() && body.contains("data") && body["data"].is_array() ? body["data"] : json::array();
        for (const json& e : list) {
            if (!e.is_object()) continue;
            const bool his = e.contains("id") && integerValue(e["id"]) == wanted;
            // Entries ahead of the wanted one are joined too, unexamined, so a changed target of
            // theirs can still be noted; their joined form is then dropped.
            json joinedEntry = joined(e, !oneUnit || his);
            if (oneUnit) {
                if (!his) continue;
                result.push_back(client.getDASVolumeIndex(joinedEntry));
                break;
            }
            result.push_back(client.getDASVolumeIndex(joinedEntry));
        }
        json b = body.is_object() ? body : json::object();
        b["data"] = entry.contains("das_volume") ? Fernlink_Curl::mergeDeviceVolMountPoint(entry["das_volume"], result)
                                                 : result;
        if (targetPair) client.subsysSetting().updateSingleSubsysData(*targetPair);
        return b;
    }
};

}  // namespace

json Fernlink_Curl::getDASList(const json& input) {
    // Fetched before the request is made. The handler keeps a reference to it, so it has to run
    // before this method returns.
    const json units = getHostVeltrixProDASList();
    const ServiceDescriptor descriptor{
        "getDASList", "stor_das_list", RequestVariant::Curl, {}, pagingBody(),
        [&units](Fernlink_Curl& client, const json& in, const json& entry, json& reply) {
            Join join{client, in, entry, units, std::nullopt};
            reply = nasReply(kNoError, "no error", join.run(reply.value("data", json::object())));
            // The list kept as the appliance's records: one unit's, or all.
            if (in.contains("id") && integerValue(in["id"]) != -1)
                client.updateDASInfoToConfigFile(entry, reply["data"]);
            else
                client.updateDASListToConfigFile(entry, reply["data"]);
        }};
    return serviceRequest(*this, descriptor, input);
}
