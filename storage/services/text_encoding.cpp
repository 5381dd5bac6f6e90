// The block encoding of stored texts and files, and base64.
#include "tidecore/text_encoding.h"

#include "tidecore/result_codes.h"

#include "storage/decode/c_boundary.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace tidecore::services {
namespace {

constexpr uint32_t kStringTooLong = 263;
constexpr uint32_t kFileCannotOpen = 259;
constexpr uint32_t kFileWriteShort = 257;
constexpr unsigned char kFileEnd = 0xFF;

using Block = std::array<unsigned char, TEXT_ENCODING_BLOCK_SIZE>;

// The block transform: the block's 64 bits unpacked, most significant bit of
// the first byte first, and packed back in the same order.
void transform(unsigned char* block) {
    std::array<unsigned char, 64> bits{};
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = (block[i / 8] >> (7 - i % 8)) & 1u;
    std::memset(block, 0, TEXT_ENCODING_BLOCK_SIZE);
    for (size_t i = 0; i < bits.size(); ++i)
        block[i / 8] = static_cast<unsigned char>(block[i / 8] | bits[i] << (7 - i % 8));
}

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

File openFile(const char* path, const char* mode) { return File(path ? std::fopen(path, mode) : nullptr, std::fclose); }

// Flushes TARGET to disk and closes both files: false when that fails.
bool finish(File& source, File& target) {
    source.reset();
    bool ok = std::fflush(target.get()) == 0 && ::fsync(::fileno(target.get())) == 0;
    return std::fclose(target.release()) == 0 && ok;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of a base64 character: 0-63, 64 for "=", -1 outside the alphabet.
int base64Value(unsigned char c) {
    if (c == '=') return 64;
    const char* at = c ? std::strchr(kAlphabet, c) : nullptr;
    return at ? static_cast<int>(at - kAlphabet) : -1;
}

}  // namespace
}  // namespace tidecore::services

using namespace tidecore::services;

extern "C" {

void processString(char* buffer, uint32_t length) {
    if (!buffer) return;
    for (uint64_t at = 0; at + TEXT_ENCODING_BLOCK_SIZE <= length; at += TEXT_ENCODING_BLOCK_SIZE)
        transform(reinterpret_cast<unsigned char*>(buffer + at));
}

void processEightByteFile(unsigned char* block) {
    if (block) transform(block);
}

uint32_t encryptString(const char* text, char* encoded, uint32_t capacity, const char* key) {
    (void)key;  // copied by the transform's callers of old, never used
    if (!text || !encoded) return I2_RC_INVALID_PARAMETER;
    return tidecore::cBoundary([&]() -> uint32_t {
        const size_t padded = (std::strlen(text) + 1 + TEXT_ENCODING_BLOCK_SIZE - 1) / TEXT_ENCODING_BLOCK_SIZE *
                              TEXT_ENCODING_BLOCK_SIZE;
        if (3 * padded >= capacity) return kStringTooLong;
        std::string data(padded, '\0');
        std::memcpy(data.data(), text, std::strlen(text));
        processString(data.data(), static_cast<uint32_t>(padded));
        for (size_t i = 0; i < padded; ++i)
            std::snprintf(encoded + 3 * i, 4, "%03d", static_cast<unsigned char>(data[i]));
        encoded[3 * padded] = '\0';
        return I2_RC_NO_ERROR;
    });
}

uint32_t decryptString(const char* encoded, char* data, uint32_t capacity, const char* key) {
    (void)key;
    if (!encoded || !data) return I2_RC_INVALID_PARAMETER;
    const size_t length = std::strlen(encoded);
    if (length > 3 * static_cast<size_t>(capacity)) return kStringTooLong;
    std::memset(data, 0, capacity);
    for (size_t i = 0; i < length / 3; ++i) {
        const char* group = encoded + 3 * i;
        unsigned value = 0;
        for (int d = 0; d < 3; ++d) {
            if (group[d] < '0' || group[d] > '9') return I2_RC_INVALID_PARAMETER;
            value = value * 10 + static_cast<unsigned>(group[d] - '0');
        }
        if (value > 255) return I2_RC_INVALID_PARAMETER;
        data[i] = static_cast<char>(value);
    }
    processString(data, static_cast<uint32_t>(length / 3));
    return I2_RC_NO_ERROR;
}

uint32_t encryptTextFile(const char* source, const char* target, const char* key) {
    (void)key;
    File in = openFile(source, "rb");
    File out = in ? openFile(target, "wb") : File(nullptr, std::fclose);
    if (!in || !out) return kFileCannotOpen;
    Block block{};
    size_t filled = 0;
    bool written = true;
    for (int c; (c = std::fgetc(in.get())) != EOF && c != kFileEnd;) {
        block[filled++] = static_cast<unsigned char>(c);
        if (filled < block.size()) continue;
        transform(block.data());
        written = written && std::fwrite(block.data(), 1, block.size(), out.get()) == block.size();
        filled = 0;
    }
    if (filled > 0) {
        block[filled] = kFileEnd;
        std::fill(block.begin() + static_cast<long>(filled) + 1, block.end(), 0);
        transform(block.data());
        written = written && std::fwrite(block.data(), 1, block.size(), out.get()) == block.size();
    }
    return finish(in, out) && written ? I2_RC_NO_ERROR : kFileWriteShort;
}

uint32_t decryptTextFile(const char* source, const char* target, const char* key) {
    (void)key;
    File in = openFile(source, "rb");
    File out = in ? openFile(target, "wb") : File(nullptr, std::fclose);
    if (!in || !out) return kFileCannotOpen;
    Block block{};
    bool written = true;
    for (size_t got; (got = std::fread(block.data(), 1, block.size(), in.get())) > 0;) {
        std::fill(block.begin() + static_cast<long>(got), block.end(), 0);
        transform(block.data());
        const auto end = std::find(block.begin(), block.begin() + static_cast<long>(got), kFileEnd);
        const size_t keep = static_cast<size_t>(end - block.begin());
        written = written && std::fwrite(block.data(), 1, keep, out.get()) == keep;
    }
    return finish(in, out) && written ? I2_RC_NO_ERROR : kFileWriteShort;
}

uint32_t base64_encode(unsigned char* out, size_t capacity, size_t* outLength, const unsigned char* data,
                       size_t dataLength) {
    if (!outLength || (!data && dataLength)) return I2_RC_INVALID_PARAMETER;
    if (dataLength == 0) {
        *outLength = 0;
        return 0;
    }
    const size_t needed = (dataLength + 2) / 3 * 4 + 1;
    if (!out || capacity < needed) {
        *outLength = needed;
        return BASE64_RC_BUFFER_TOO_SMALL;
    }
    unsigned char* p = out;
    for (size_t i = 0; i < dataLength; i += 3) {
        const size_t left = dataLength - i;
        const uint32_t group = static_cast<uint32_t>(data[i]) << 16 | (left > 1 ? data[i + 1] << 8 : 0) |
                               (left > 2 ? data[i + 2] : 0);
        *p++ = static_cast<unsigned char>(kAlphabet[group >> 18 & 63]);
        *p++ = static_cast<unsigned char>(kAlphabet[group >> 12 & 63]);
        *p++ = static_cast<unsigned char>(left > 1 ? kAlphabet[group >> 6 & 63] : '=');
        *p++ = static_cast<unsigned char>(left > 2 ? kAlphabet[group & 63] : '=');
    }
    *outLength = static_cast<size_t>(p - out);
    return 0;
}

uint32_t base64_decode(unsigned char* out, size_t capacity, size_t* outLength, const unsigned char* text,
                       size_t textLength) {
    if (!outLength || (!text && textLength)) return I2_RC_INVALID_PARAMETER;
    // Validation: count the characters and the "=".
    size_t characters = 0, equals = 0;
    for (size_t i = 0; i < textLength; ++i) {
        size_t blanks = 0;
        while (i < textLength && text[i] == ' ') {
            ++i;
            ++blanks;
        }
        if (i == textLength) break;
        if (text[i] == '\n' || (text[i] == '\r' && i + 1 < textLength && text[i + 1] == '\n')) {
            if (text[i] == '\r') ++i;
            continue;
        }
        if (blanks) return BASE64_RC_INVALID_CHARACTER;
        const int value = text[i] > 127 ? -1 : base64Value(text[i]);
        if (value < 0) return BASE64_RC_INVALID_CHARACTER;
        if (value == 64 && ++equals > 2) return BASE64_RC_INVALID_CHARACTER;
        if (value < 64 && equals) return BASE64_RC_INVALID_CHARACTER;
        ++characters;
    }
    if (characters == 0) {
        *outLength = 0;
        return 0;
    }
    const size_t needed = (characters * 6 + 7) / 8 - equals;
    if (!out || capacity < needed) {
        *outLength = needed;
        return BASE64_RC_BUFFER_TOO_SMALL;
    }
    unsigned char* p = out;
    uint32_t group = 0;
    size_t inGroup = 0, dataInGroup = 0;
    for (size_t i = 0; i < textLength; ++i) {
        if (text[i] == ' ' || text[i] == '\r' || text[i] == '\n') continue;
        const int value = base64Value(text[i]);
        group = group << 6 | static_cast<uint32_t>(value & 63);
        if (value < 64) ++dataInGroup;
        if (++inGroup < 4) continue;
        const size_t bytes = dataInGroup > 1 ? dataInGroup - 1 : 0;
        for (size_t b = 0; b < bytes && static_cast<size_t>(p - out) < capacity; ++b)
            *p++ = static_cast<unsigned char>(group >> (16 - 8 * b));
        group = 0;
        inGroup = dataInGroup = 0;
    }
    // A last group cut short (padding left out or partly given) still holds
    // a byte for each data character past its first.
    if (dataInGroup > 1) {
        group <<= 6 * (4 - inGroup);
        for (size_t b = 0; b + 1 < dataInGroup && static_cast<size_t>(p - out) < capacity; ++b)
            *p++ = static_cast<unsigned char>(group >> (16 - 8 * b));
    }
    *outLength = static_cast<size_t>(p - out);
    return 0;
}

}  // extern "C"
