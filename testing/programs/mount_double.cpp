// Stands in for the host's mount tools over the simulated volume table (the
// JSON file CORVANE_SIM_VOLUME_TABLE names, see
// testing/volumes/simulated_volumes.h). The name it is run by says which:
//
//   mount       prints the table in the tool's line form, one volume a line:
//               //jo@10.0.0.5/Media on /Volumes/Media (smbfs, nodev, nosuid, mounted by jo)
//   mount.cifs  //HOST/SHARE PATH -o credentials=FILE,...: adds the share at
//               PATH (an existing folder), its user read from FILE
//   umount      PATH: removes the volume at PATH
//
// Every change also writes the table in the kernel's mountinfo form beside
// it ("<table>.mountinfo"), for a watcher of the mount table.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json load(const std::string& table) {
    std::ifstream in(table);
    json parsed = json::parse(in, nullptr, false);
    if (!parsed.is_object()) parsed = json::object();
    if (!parsed.contains("volumes") || !parsed["volumes"].is_array()) parsed["volumes"] = json::array();
    return parsed;
}

std::string escaped(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool store(const std::string& table, const json& parsed) {
    const std::string temporary = table + ".new";
    {
        std::ofstream out(temporary);
        out << parsed.dump(2);
        if (!out) return false;
    }
    fs::rename(temporary, table);
    std::ofstream info(table + ".mountinfo.new");
    int id = 20;
    for (const auto& row : parsed["volumes"]) {
        info << id << " 1 0:" << id << " / " << escaped(row.value("path", "")) << " rw - " << row.value("type", "")
             << " " << row.value("source", "") << " rw\n";
        ++id;
    }
    info.close();
    fs::rename(table + ".mountinfo.new", table + ".mountinfo");
    return true;
}

std::string credentialUser(const std::string& options) {
    const std::string key = "credentials=";
    const std::size_t at = options.find(key);
    if (at == std::string::npos) return "";
    std::ifstream in(options.substr(at + key.size(), options.find(',', at) - at - key.size()));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("username=", 0) == 0) return line.substr(9);
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    const char* table = std::getenv("CORVANE_SIM_VOLUME_TABLE");
    if (table == nullptr) return 1;
    const std::string role = fs::path(argv[0]).filename().string();
    json parsed = load(table);
    if (role == "mount.cifs") {
        if (argc < 3) return 1;
        const std::string source = argv[1], path = argv[2];
        std::string options;
        for (int i = 3; i + 1 < argc; ++i)
            if (std::string(argv[i]) == "-o") options = argv[i + 1];
        if (source.rfind("//", 0) != 0 || !fs::is_directory(path)) return 32;
        std::string user = credentialUser(options);
        for (const auto& row : parsed["volumes"])
            if (row.value("path", "") == path) return 32;
        parsed["volumes"].push_back({{"source", "//" + user + "@" + source.substr(2)},
                                     {"path", path},
                                     {"type", "smbfs"},
                                     {"options", "nodev, nosuid, mounted by " + user}});
        return store(table, parsed) ? 0 : 1;
    }
    if (role == "umount") {
        if (argc < 2) return 1;
        auto& rows = parsed["volumes"];
        for (auto it = rows.begin(); it != rows.end(); ++it)
            if (it->value("path", "") == argv[1]) {
                rows.erase(it);
                std::error_code ignored;
                fs::remove(argv[1], ignored);
                return store(table, parsed) ? 0 : 1;
            }
        std::cerr << "umount: " << argv[1] << ": not mounted.\n";
        return 32;
    }
    std::ifstream in(table);
    if (!json::parse(in, nullptr, false).is_object()) return 1;
    for (const auto& row : parsed["volumes"]) {
        std::string options = row.value("options", "");
        std::cout << row.value("source", "") << " on " << row.value("path", "") << " (" << row.value("type", "")
                  << (options.empty() ? "" : ", ") << options << ")\n";
    }
    return 0;
}
