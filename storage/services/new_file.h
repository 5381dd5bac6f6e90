// Files written only where none exists yet.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tidecore::services {

// Writes TEXT as the new file PATH: the text goes to a temporary file beside
// it, is flushed to disk and linked in under PATH only when nothing is there,
// so PATH either does not appear or appears whole. It gets MODE, else 0666
// less the umask. False with errno on failure (EEXIST when PATH exists; it is
// then left as it is). *SHORT, when given, tells whether the failure was the
// writing of the text (a full disk).
bool writeNewFile(const std::string& path, std::string_view text, bool* shortWrite = nullptr,
                  std::optional<unsigned> mode = std::nullopt);

}  // namespace tidecore::services
