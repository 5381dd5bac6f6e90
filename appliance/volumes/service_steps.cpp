#include "appliance/volumes/service_steps.h"

#include "fernlink/fernlink_curl.h"

using nlohmann::json;

namespace fernlink {

void unmountDeletedFolder(Fernlink_Curl& client, const json& input) {
    json unmount = {{"wwn", input.value("wwn", json())}, {"id", input.value("folder_id", json())}};
    if (input.contains("type")) unmount["type"] = input["type"];
    client.unmountNASVolume(unmount);
}

}  // namespace fernlink
