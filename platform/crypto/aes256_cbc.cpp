#include "platform/crypto/aes256_cbc.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace platform::crypto {
namespace {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

std::optional<std::vector<std::uint8_t>> run(bool encrypt, std::span<const std::uint8_t, kAes256KeySize> key,
                                             std::span<const std::uint8_t> in) {
    if (in.size() > static_cast<std::size_t>(INT_MAX) - kAesBlockSize) return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    const unsigned char iv[kAesBlockSize] = {};
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    std::vector<std::uint8_t> out(in.size() + kAesBlockSize);
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, in.data(), static_cast<int>(in.size())) != 1)
        return std::nullopt;
    int last = 0;
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) return std::nullopt;
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> aes256CbcEncrypt(std::span<const std::uint8_t, kAes256KeySize> key,
                                                          std::span<const std::uint8_t> plain) {
    return run(true, key, plain);
}

std::optional<std::vector<std::uint8_t>> aes256CbcDecrypt(std::span<const std::uint8_t, kAes256KeySize> key,
                                                          std::span<const std::uint8_t> cipher) {
    return run(false, key, cipher);
}

}  // namespace platform::crypto
