// The disk tool for tests, on file-backed disk images: the disk DISK is the
// file $CORVANE_DISK_IMAGES/DISK; a file DISK.busy beside it stands for a
// volume that cannot be unmounted.
//   partitionDisk DISK 1 SCHEME FS NAME 100%
//       writes "CVDISK", SCHEME, FS and NAME as lines at the start of the image
//   unmountDisk force DISK
//   info DISK, list DISK: print the file DISK.info or DISK.list, when there is one
//   unmountDisk PATH: prints "Unmount of PATH was successful"; the disks
//       mounted at PATH (rows whose source is a "/dev/" device) leave the
//       simulated volume table that $CORVANE_SIM_VOLUME_TABLE names
//       (testing/volumes/simulated_volumes.h), when it names one
// Prints what the system's disk tool prints; every call is appended to
// $CORVANE_DISK_IMAGES/calls as one line.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The disk rows at PATH taken out of the simulated volume table, which is
// replaced whole (a new file renamed over it).
void unmountFromTable(const std::string& path) {
    const char* table = std::getenv("CORVANE_SIM_VOLUME_TABLE");
    if (table == nullptr) return;
    nlohmann::json parsed;
    {
        std::ifstream in(table);
        parsed = nlohmann::json::parse(in, nullptr, false);
    }
    if (!parsed.is_object() || !parsed.contains("volumes") || !parsed["volumes"].is_array()) return;
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& row : parsed["volumes"])
        if (!(row.is_object() && row.value("path", "") == path && row.value("source", "").rfind("/dev/", 0) == 0))
            kept.push_back(row);
    if (kept.size() == parsed["volumes"].size()) return;
    parsed["volumes"] = kept;
    const std::string fresh = std::string(table) + ".disktool";
    {
        std::ofstream out(fresh, std::ios::trunc);
        out << parsed.dump(2);
        if (!out) return;
    }
    std::rename(fresh.c_str(), table);
}

}  // namespace

int main(int argc, char** argv) {
    const char* folder = std::getenv("CORVANE_DISK_IMAGES");
    if (!folder || argc < 2) return 2;
    {
        std::ofstream calls(std::string(folder) + "/calls", std::ios::app);
        for (int i = 1; i < argc; ++i) calls << (i > 1 ? " " : "") << argv[i];
        calls << "\n";
    }
    const std::string verb = argv[1];
    if (verb == "unmountDisk" && argc == 4) {
        const std::string disk = argv[3];
        if (exists(std::string(folder) + "/" + disk + ".busy")) {
            std::printf("Forced unmount of %s failed: at least one volume could not be unmounted\n", disk.c_str());
            return 1;
        }
        std::printf("Forced unmount of all volumes on %s was successful\n", disk.c_str());
        return 0;
    }
    if ((verb == "info" || verb == "list") && argc == 3) {
        std::ifstream in(std::string(folder) + "/" + argv[2] + "." + verb);
        std::string line;
        while (std::getline(in, line)) std::printf("%s\n", line.c_str());
        return 0;
    }
    if (verb == "unmountDisk" && argc == 3) {
        unmountFromTable(argv[2]);
        std::printf("Unmount of %s was successful\n", argv[2]);
        return 0;
    }
    if (verb == "partitionDisk" && argc == 8) {
        const std::string disk = argv[2];
        const std::string image = std::string(folder) + "/" + disk;
        if (!exists(image)) {
            std::printf("Error: -69877: Couldn't open device\n");
            return 1;
        }
        std::printf("Started partitioning on %s\nUnmounting disk\n", disk.c_str());
        std::fflush(stdout);
        if (exists(image + ".busy")) {
            std::printf("Error: -69888: Could not unmount disk\n");
            return 1;
        }
        std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
        file << "CVDISK\n" << argv[4] << "\n" << argv[5] << "\n" << argv[6] << "\n";
        std::printf("Creating the partition map\nFinished partitioning on %s\n", disk.c_str());
        return 0;
    }
    return 2;
}
