// Zip archives written in-process (libzip), so no password ever reaches a
// child's argument list. A password gives the traditional zip encryption,
// which every unzip tool opens with that password.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::logwriter {

struct ZipEntry {
    std::string name;        // the name inside the archive
    std::string sourcePath;  // read from this file when set...
    std::string_view data;   // ...else these bytes (they must outlive writeZip)
};

// Writes ARCHIVE anew with ENTRIES (deflated; encrypted when PASSWORD is not
// empty). "" on success, else why it failed; a failed archive is removed.
// The archive is put together in memory and written by this module, owner-only
// (0600) and never through a symbolic link: no temporary file of libzip's is
// left beside it by a crash.
std::string writeZip(const std::string& archive, const std::vector<ZipEntry>& entries, const std::string& password);

// "" when ARCHIVE holds exactly one entry NAME whose bytes, read back with
// PASSWORD, are EXPECTED; else what is wrong.
std::string verifyZip(const std::string& archive, std::string_view name, std::string_view expected,
                      const std::string& password);

}  // namespace platform::logwriter
