// Stands in for the mount tool: prints the simulated volume table (the JSON
// file CORVANE_SIM_VOLUME_TABLE names, see testing/volumes/simulated_volumes.h)
// in the tool's line form, one volume a line:
//
//   //jo@10.0.0.5/Media on /Volumes/Media (smbfs, nodev, nosuid, mounted by jo)
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

int main() {
    const char* table = std::getenv("CORVANE_SIM_VOLUME_TABLE");
    if (table == nullptr) return 1;
    std::ifstream in(table);
    const nlohmann::json parsed = nlohmann::json::parse(in, nullptr, false);
    if (!parsed.is_object()) return 1;
    for (const auto& row : parsed.value("volumes", nlohmann::json::array())) {
        std::string options = row.value("options", "");
        std::cout << row.value("source", "") << " on " << row.value("path", "") << " (" << row.value("type", "")
                  << (options.empty() ? "" : ", ") << options << ")\n";
    }
    return 0;
}
