// The daemon's own SLP scan: every "cellhive" service on the network, asked
// for its model, WWN and alias, one dictionary per service in the order the
// service URLs came (the first 128 of them): {"model", "wwn", "alias", "ip"} ("None" for a value the
// service does not give). Nothing in the daemon calls it; the daemon's
// appliance list comes from the appliance client's discovery.
#pragma once

#include "slp.h"

#include <nlohmann/json.hpp>

// Runs one scan; multiArray() then holds its result.
void scanNAS();
// The result of the last scan (an empty list before the first).
const nlohmann::json& multiArray();

// The user agent's callbacks: COOKIE is the scan's 32-bit error word (0 for
// a delivered result, else the error code). Each keeps what it is given and
// answers true, so the search runs to its end.
SLPBoolean MySLPSrvURLCallback(SLPHandle handle, const char* url, unsigned short lifetime, SLPError error,
                               void* cookie);
SLPBoolean MySLPAttrCallback(SLPHandle handle, const char* attributes, SLPError error, void* cookie);
