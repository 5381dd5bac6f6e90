// What the daemon control takes from the swmgt.xml reader.
#pragma once

#include <string>
#include <string_view>

#include "tidecore/swmgt.h"

namespace tidecore::services {

// The default swmgt.xml: the group folder's "apache2/conf/swmgt.xml", or
// swmgt.xml in the fixed path "root_home" without a group folder.
std::string defaultSwmgtPath();

// "amp" as a daemon parameter stands for "&": a parameter that is exactly
// "amp" becomes "&", otherwise its first blank-delimited word "amp" does.
std::string ampAsAmpersand(std::string_view param);

// FIELD's text up to its NUL or its end.
template <size_t N>
std::string fieldText(const char (&field)[N]) {
    size_t n = 0;
    while (n < N && field[n]) ++n;
    return std::string(field, n);
}

}  // namespace tidecore::services
