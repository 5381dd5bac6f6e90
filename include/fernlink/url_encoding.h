// Percent-encoding of texts that go into URLs.
#pragma once

#include "fernlink/fernlink_export.h"

#include <string>
#include <string_view>

// TEXT with every UTF-8 byte outside the letters and digits of ASCII and
// "-", ".", "_", "/" written as %XX (upper-case hex): a space gives "%20", "&"
// gives "%26", and each of ":?=,!$&'()*+;[]@#~" is encoded.
FERNLINK_API std::string URLEncodedString(std::string_view text);

// TEXT with every %XX escape replaced by the byte it encodes; an incomplete or
// non-hexadecimal escape stays as it is.
FERNLINK_API std::string URLDecodedString(std::string_view text);
