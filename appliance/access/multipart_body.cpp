/*
 * Builds the body of a form upload in memory, text fields first and the file last, and reduces a
 * path to a name that fits in its header line.
 */
#include "appliance/access/multipart_body.h"

namespace fernlink {

std::string multipartBody(std::string_view boundary, const std::vector<std::pair<std::string, std::string>>& fields,
                          const MultipartFile& file) {
    const std::string delimiter = "--" + std::string(boundary) + "\r\n";
    std::string body;
    for (const auto& [name, value] : fields)
        body += delimiter + "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    body += delimiter + "Content-Disposition: form-data; name=\"" + file.field + "\"; filename=\"" + file.fileName +
            "\";\r\n";
    body += "Content-Type: " + file.contentType + "\r\n\r\n";
    body += file.content;
    // The file content has no line end of its own, so the closing delimiter brings one.
    body += "\r\n--" + std::string(boundary) + "--\r\n";
    return body;
}

std::string multipartFileName(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    // "/tmp/a.txt" gives "a.txt"; a path ending in a slash gives an empty name.
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    std::string name;
    for (char c : path)
        if (c != '"' && c != '\r' && c != '\n') name += c;
    return name;
}

}  // namespace fernlink
