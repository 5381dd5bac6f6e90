// Answers a request file of the group folder's "utility/command/" as the
// suite's other program does: corvane_command_peer FILE ANSWER
//
// FILE is the path of command.json (an XML property list: an array of one
// request dictionary) or of a JSON request file such as OnlineUpdate.json;
// ANSWER is a JSON object whose members are set on the request ("status"
// "done", "output", ...). The request found is printed on standard output
// as JSON, with the file's permission bits as "fileMode". Exit status 1
// when the file holds no request with "status" "todo".
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/files/json_file.h"
#include "platform/plist/xml_plist.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: corvane_command_peer FILE ANSWER\n");
        return 2;
    }
    const std::string path = argv[1];
    const auto answer = nlohmann::json::parse(argv[2], nullptr, false);
    if (!answer.is_object()) return 2;
    const bool plist = path.size() >= 12 && path.compare(path.size() - 12, 12, "command.json") == 0;
    auto content = plist ? platform::readXmlPlist(path) : platform::readJsonFile(path);
    if (!content) return 1;
    nlohmann::json& request = plist ? (content->is_array() && !content->empty() ? (*content)[0] : *content) : *content;
    if (!request.is_object() || request.value("status", "") != "todo") return 1;
    struct stat st {};
    ::stat(path.c_str(), &st);
    nlohmann::json shown = request;
    shown["fileMode"] = st.st_mode & 07777;
    std::printf("%s\n", shown.dump().c_str());
    for (const auto& [key, value] : answer.items()) request[key] = value;
    const bool written = plist ? platform::writeTextFile(path, platform::xmlPlistText(*content))
                               : platform::writeJsonFile(path, *content);
    return written ? 0 : 1;
}
