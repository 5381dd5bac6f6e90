#include "platform/host_identity.h"

#include "platform/files/fd_io.h"
#include "platform/fixed_paths.h"

#include <cctype>

namespace platform {

std::optional<std::string> formatMachineId(std::string_view id) {
    while (!id.empty() && std::isspace(static_cast<unsigned char>(id.front()))) id.remove_prefix(1);
    while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back()))) id.remove_suffix(1);
    if (id.size() != 32) return std::nullopt;
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < id.size(); ++i) {
        const auto c = static_cast<unsigned char>(id[i]);
        if (!std::isxdigit(c)) return std::nullopt;
        if (i == 8 || i == 12 || i == 16 || i == 20) out += '-';
        out += static_cast<char>(std::toupper(c));
    }
    return out;
}

std::optional<std::string> hostUUID() {
    auto text = readWholeFile(fixedPath("machine_id"));
    if (!text) return std::nullopt;
    return formatMachineId(*text);
}

}  // namespace platform
