// A multipart/form-data body (RFC 7578) of text fields and one file, byte
// for byte: each part "--BOUNDARY\r\n", its "Content-Disposition" line, a
// blank line, its value and "\r\n"; the file part with its file name and a
// "Content-Type" line; then "\r\n--BOUNDARY--\r\n".
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fernlink {

struct MultipartFile {
    std::string field;        // the part's name
    std::string fileName;     // put in as given: see multipartFileName()
    std::string contentType;  // "text/plain"
    std::string content;
};

std::string multipartBody(std::string_view boundary, const std::vector<std::pair<std::string, std::string>>& fields,
                          const MultipartFile& file);

// The last component of PATH without double quotes, carriage returns and
// line feeds, which would end the file name parameter or the header line.
std::string multipartFileName(std::string_view path);

}  // namespace fernlink
