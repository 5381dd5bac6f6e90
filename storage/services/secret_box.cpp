#include "storage/services/secret_box.h"

#include "storage/services/new_file.h"

#include "platform/crypto/aes256_cbc.h"
#include "platform/crypto/base64.h"
#include "platform/files/fd_io.h"

#include <openssl/rand.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

namespace tidecore::services {
namespace {

using Key = std::array<std::uint8_t, platform::crypto::kAes256KeySize>;

// The key held in FILE, an owner-only regular file of exactly 32 bytes.
std::optional<Key> readKey(const std::string& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & 077) != 0 ||
        info.st_uid != ::geteuid())
        return std::nullopt;
    const auto text = platform::readWholeFile(file, platform::Links::Refuse);
    if (!text || text->size() != Key().size()) return std::nullopt;
    Key key{};
    std::copy(text->begin(), text->end(), key.begin());
    return key;
}

std::optional<Key> installationKey(const std::string& file, bool create) {
    if (auto key = readKey(file)) return key;
    if (!create) return std::nullopt;
    Key key{};
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return std::nullopt;
    if (!writeNewFile(file, std::string_view(reinterpret_cast<const char*>(key.data()), key.size()), nullptr, 0600) &&
        errno != EEXIST)
        return std::nullopt;
    return readKey(file);  // another writer's key when it came first
}

}  // namespace

std::optional<std::string> sealSecret(std::string_view plain, const std::string& keyFile) {
    const auto key = installationKey(keyFile, true);
    if (!key) return std::nullopt;
    std::vector<std::uint8_t> data(platform::crypto::kAesBlockSize);
    if (RAND_bytes(data.data(), static_cast<int>(data.size())) != 1) return std::nullopt;
    data.insert(data.end(), plain.begin(), plain.end());
    const auto cipher = platform::crypto::aes256CbcEncrypt(*key, data);
    if (!cipher) return std::nullopt;
    return std::string(kSecretPrefix) + platform::crypto::base64Encode(std::span<const std::uint8_t>(*cipher));
}

std::optional<std::string> openSecret(std::string_view stored, const std::string& keyFile) {
    if (!stored.starts_with(kSecretPrefix)) return std::string(stored);
    const auto key = installationKey(keyFile, false);
    const auto cipher = platform::crypto::base64Decode(stored.substr(kSecretPrefix.size()));
    if (!key || !cipher) return std::nullopt;
    const auto plain = platform::crypto::aes256CbcDecrypt(*key, *cipher);
    if (!plain || plain->size() < platform::crypto::kAesBlockSize) return std::nullopt;
    return std::string(plain->begin() + platform::crypto::kAesBlockSize, plain->end());
}

}  // namespace tidecore::services
