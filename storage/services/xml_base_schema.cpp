#include "storage/services/xml_base_schema.h"

#include "storage/services/xml_fragment.h"

#include <cstdio>

namespace tidecore::services {

bool validTableName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name.find("..") == std::string_view::npos;
}

std::string _concat_dir_file_xml(std::string_view folder, std::string_view table) {
    return std::string(folder) + "/" + std::string(table) + ".xml";
}

std::string _concat_dir_file_xsd(std::string_view folder, std::string_view table) {
    return std::string(folder) + "/" + std::string(table) + ".xsd";
}

std::string _create_roottag_left(std::string_view name) { return "<" + std::string(name) + ">"; }

std::string _create_roottag_right(std::string_view name) { return "</" + std::string(name) + ">"; }

std::string _concat_key(std::string_view element, std::string_view value) {
    return _create_roottag_left(element) + escapeText(value) + _create_roottag_right(element);
}

void _jrpc_combine_string(char* out, std::string_view text) {
    std::snprintf(out, kJrpcTextSize, "\"data\":%.*s ", static_cast<int>(text.size()), text.data());
}

}  // namespace tidecore::services
