// The user agent's settings: the "net.slp.*" properties, one table per
// process. Each starts at its RFC 2614 default, may be changed by the
// configuration file (CORVANE_SLP_CONF, default "/usr/local/etc/slp.conf",
// lines "name = value", '#' and ';' start comments) read on first use, and
// by SLPSetProperty, which wins over both.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace slp {

// The current value of NAME, or null when the property is unknown.
const char* property(const std::string& name);
void setProperty(const std::string& name, const std::string& value);

// NAME as a number, or FALLBACK when it is missing or not a number.
long propertyNumber(const std::string& name, long fallback);
// NAME as a list of milliseconds ("500,750,1000"); entries that are not
// positive numbers are skipped.
std::vector<std::chrono::milliseconds> propertyWaits(const std::string& name);
// NAME as true or false ("true"/"false", any case).
bool propertyFlag(const std::string& name, bool fallback);

}  // namespace slp
