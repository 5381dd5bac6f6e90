#include "appliance/volumes/service_steps.h"

#include "fernlink/fernlink_curl.h"

using nlohmann::json;

namespace fernlink {

void unmountDeletedFolder(Fernlink_Curl& client, const json& input) {
    json unmount = {{"wwn", input.value("wwn", json())}, {"id", input.value("folder_id", json())}};
    if (input.contains("type")) unmount["type"] = input["type"];
    client.unmountNASVolume(unmount);
}

void storeDASMountPoints(Fernlink_Curl& client, const json&, const json& entry, json& reply) {
    const json records = client.updateDASInfoToConfigFile(entry, reply.value("data", json::object()));
    reply = Fernlink_Curl::addVolumeNameToDASVolumeMountPoint(reply, records);
}

}  // namespace fernlink
