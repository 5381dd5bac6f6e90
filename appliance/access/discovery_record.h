// The parts of a discovery record that SLP discovery builds from what the
// appliances send (parseAttr itself is in scan_veltrix_pro_by_slp.h).
#pragma once

#include <nlohmann/json.hpp>

namespace fernlink {

// The PortalEntry list of RECORD: its own "ip" first (with its "linkspeed"
// and "link_status", "None" and "up" by default), then each "nic_info"
// entry, which replaces an entry of the same address; sorted by
// "linkspeed" and then "ip_addr", both compared as texts.
nlohmann::json portalsOf(const nlohmann::json& record);

// Whether a record parsed from an attribute list names an appliance: it
// carries a WWN.
bool namesAppliance(const nlohmann::json& record);

}  // namespace fernlink
