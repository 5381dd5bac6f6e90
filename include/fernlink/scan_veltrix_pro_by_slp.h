// Finding appliances on the local network by SLP: a multicast scan of the
// whole network and a unicast query of one address, each turning an
// appliance's attribute list into a discovery record
// {"model", "wwn", "alias", "linkspeed", "nas_bind", "nic_info", "ip"}.
//
//   nlohmann::json reply = ScanVeltrixProBySlp().init().scanVeltrixPro();
//   for (const auto& record : reply["data"]) ...
//
// The service type follows the bundle's edition ("Vender name" in its
// Info.plist): "cellhive4939" for "TESSALY", "cellhive4910" for "PARVEX",
// "cellhive" otherwise (the unicast query asks for "service:" and the type).
// Every call blocks for the user agent's waits (about 3 s for a scan, at
// most 5 s for a query); each opens its own SLP handle, so calls may run on
// several threads at once. The callbacks run inside the SLP calls.
//
// Addresses from the network are kept only as dotted IPv4 texts: a service
// URL whose host is anything else gives "ip" "None", a NicInfo entry with
// anything else is skipped, and a query of anything else sends nothing.
// A record without a WWN, and an attribute list that is empty or not valid
// UTF-8, count as no answer.
#pragma once

#include "fernlink/fernlink_export.h"

#include <nlohmann/json.hpp>

#include <string>

class FERNLINK_API ScanVeltrixProBySlp {
public:
    ScanVeltrixProBySlp& init() { return *this; }

    // The discovery records of every appliance that answered a multicast
    // request and then gave its attributes, in the order their URLs came.
    nlohmann::json scanNAS();
    // scanNAS() as a reply {"data": records, "result": 0, "resultStr": "no error"}.
    nlohmann::json scanVeltrixPro();
    // The reply of a unicast query of ADDRESS: zero or one record, which
    // carries "portals" (its own address, then its NicInfo addresses,
    // sorted by "linkspeed" and then "ip_addr" as texts).
    nlohmann::json scanVeltrixProByUniCast(const std::string& address);

    // The service type of this edition, bare or in the "service:" form.
    static std::string serviceType(bool serviceForm);
    // Gives the user agent the settings discovery runs with (once per
    // process, before the first scan; a later SLPSetProperty wins).
    static void applySlpSettings();
};

// The records of a unicast query of ADDRESS (a list of zero or one).
FERNLINK_API nlohmann::json scanNASByUnicast(const char* address);

// Fills RECORD from the attribute list ATTRLIST: "model", "wwn", "alias",
// "linkspeed" (a trailing "L" dropped), "nas_bind" and "nic_info" (a list of
// {"ip", "speed"}), each with its default when the list lacks it. Does
// nothing when either is null.
FERNLINK_API void parseAttr(const char* attrList, nlohmann::json* record);
