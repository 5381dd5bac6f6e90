// The texts the record store is built from: the paths of a table's files,
// its tags, the key text, and the "data" text of the job queries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tidecore::services {

// Whether NAME may name a table: not empty, no "/", no "..".
bool validTableName(std::string_view name);

std::string _concat_dir_file_xml(std::string_view folder, std::string_view table);  // FOLDER/TABLE.xml
std::string _concat_dir_file_xsd(std::string_view folder, std::string_view table);  // FOLDER/TABLE.xsd
std::string _create_roottag_left(std::string_view name);   // <NAME>
std::string _create_roottag_right(std::string_view name);  // </NAME>
// <ELEMENT>VALUE</ELEMENT>, the value escaped.
std::string _concat_key(std::string_view element, std::string_view value);

// Size of the "data" text buffer of the job queries.
inline constexpr size_t kJrpcTextSize = 20480;
// Writes "\"data\":TEXT " into OUT (kJrpcTextSize bytes), cut to fit.
void _jrpc_combine_string(char* out, std::string_view text);

}  // namespace tidecore::services
