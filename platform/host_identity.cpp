#include "platform/host_identity.h"

#include "platform/files/fd_io.h"
#include "platform/fixed_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <vector>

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

std::string hostModelName() {
    std::string text = readWholeFile(fixedPath("host_model")).value_or("");
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(text[start])) ++start;
    return text.substr(start);
}

UserNames currentUserNames() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (!found) return {};
    UserNames names;
    names.shortName = found->pw_name ? found->pw_name : "";
    const std::string comment = found->pw_gecos ? found->pw_gecos : "";
    names.fullName = comment.substr(0, comment.find(','));
    return names;
}

}  // namespace platform
