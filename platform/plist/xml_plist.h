// XML property lists, read into dictionaries.
//
// The elements map onto JSON values: dict -> object, array -> array,
// string, date and data -> text (data as its base64 text), integer -> whole
// number, real -> number, true/false -> truth values. The parse is libxml2's
// without network access or entity expansion, and it leaves libxml2's error
// handlers alone (its messages are not printed).
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The value of the plist document TEXT; nothing when it is not well-formed
// XML or not a property list (root "plist" holding one value).
std::optional<nlohmann::json> parseXmlPlist(std::string_view text);

// The same for the file at PATH; nothing when it cannot be read.
std::optional<nlohmann::json> readXmlPlist(const std::string& path);

// VALUE as an XML property list document: objects as dict (keys in
// their sorted order), arrays as array, texts as string, whole numbers as
// integer, other numbers as real, truth values as true/false; null is written
// as an empty string. Texts are escaped for XML.
std::string xmlPlistText(const nlohmann::json& value);

}  // namespace platform
