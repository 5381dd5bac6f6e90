/*
 * Reads and writes named fields in a record's raw bytes through its SimLayout. set and derive both
 * go through write, which checks the value against the field's width and encoding; set then marks
 * the field as given, and derive leaves given fields alone. patch bypasses the fields and marks
 * nothing, so a later derive may write over patched bytes. The free functions handle little-endian
 * numbers, hex text and the JSON form of a patch.
 */
#include "testing/simulator/sim_record.h"

#include "platform/endian_fields.h"

#include <algorithm>
#include <cstring>

namespace testing_support {

const SimField* SimLayout::find(std::string_view name) const {
    for (const auto& f : fields)
        if (name == f.name) return &f;
    return nullptr;
}

void putLe(std::vector<uint8_t>& buf, size_t at, uint64_t value, size_t width) {
    if (buf.size() < at + width) buf.resize(at + width);
    const size_t number = std::min<size_t>(width, 8);  // bytes past the eighth stay 0
    platform::writeLe(buf.data(), at, value, number);
    std::fill(buf.begin() + static_cast<std::ptrdiff_t>(at + number), buf.begin() + static_cast<std::ptrdiff_t>(at + width), 0);
}

// Bytes beyond the end of the buffer count as 0, so a record cut short still reads: the two bytes
// 34 12 read with width 4 give 0x1234.
uint64_t getLe(std::span<const uint8_t> buf, size_t at, size_t width) {
    if (at >= buf.size()) return 0;
    return platform::readLe(buf.data(), at, std::min({width, size_t{8}, buf.size() - at}));
}

std::vector<uint8_t> parseHex(const std::string& text, const std::string& what) {
    if (text.size() % 2 != 0) throw std::invalid_argument("odd number of hex digits in " + what);
    auto digit = [&](char c) -> uint8_t {
        if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
        if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
        throw std::invalid_argument("bad hex digit in " + what);
    };
    std::vector<uint8_t> out;
    // The first digit of a pair is the high half, so "a0" gives 0xA0. Empty text gives no bytes.
    for (size_t i = 0; i < text.size(); i += 2) out.push_back(static_cast<uint8_t>(digit(text[i]) << 4 | digit(text[i + 1])));
    return out;
}

SimBytesPatch parseBytesPatch(const nlohmann::json& patch) {
    constexpr size_t kMaxEnd = 1 << 16;
    if (!patch.is_object()) throw std::invalid_argument("a patch must be an object");
    const auto offset = patch.find("offset");
    if (offset == patch.end() || !offset->is_number_unsigned()) throw std::invalid_argument("\"offset\" must be a byte offset");
    const auto hex = patch.find("hex");
    if (hex == patch.end() || !hex->is_string()) throw std::invalid_argument("\"hex\" must be hex text");
    SimBytesPatch out{offset->get<size_t>(), parseHex(hex->get<std::string>(), "\"hex\"")};
    // Testing the offset first keeps the subtraction from wrapping below zero. Offset 65534 has
    // room for two bytes but not for three.
    if (out.offset > kMaxEnd || out.bytes.size() > kMaxEnd - out.offset)
        throw std::invalid_argument("reaches past byte " + std::to_string(kMaxEnd) + " of a record");
    return out;
}

const SimField& SimRecord::field(std::string_view name) const {
    const SimField* f = layout_ ? layout_->find(name) : nullptr;
    if (!f) throw SimFieldError(std::string(name), std::string("not a field of ") + (layout_ ? layout_->family : "an empty record"));
    return *f;
}

namespace {

// A number field's value: a JSON number, or a text "0x..." in hex.
bool numberOf(const nlohmann::json& value, bool& negative, uint64_t& magnitude) {
    // Has to come before is_number_integer, which is also true for unsigned numbers and would push
    // values above the int64_t range through a signed type.
    if (value.is_number_unsigned()) {
        negative = false;
        magnitude = value.get<uint64_t>();
        return true;
    }
    if (value.is_number_integer()) {
        const int64_t v = value.get<int64_t>();
        negative = v < 0;
        // Negating in unsigned arithmetic also works for the lowest int64_t, whose magnitude 2^63
        // has no signed form.
        magnitude = negative ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        return true;
    }
    if (value.is_boolean()) {
        negative = false;
        magnitude = value.get<bool>() ? 1 : 0;
        return true;
    }
    if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        // Allows 1 to 16 digits after the prefix, as many as 64 bits hold.
        if (s.size() < 3 || s.size() > 18 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return false;
        try {
            size_t used = 0;
            magnitude = std::stoull(s.substr(2), &used, 16);
            negative = false;
            // stoull stops at the first character it cannot use: "0x1g" uses one of two, so it is
            // refused.
            return used == s.size() - 2;
        } catch (const std::exception&) {
            return false;
        }
    }
    return false;
}

}  // namespace

void SimRecord::write(const SimField& f, const nlohmann::json& value) {
    const std::string name = f.name;
    // The vector behind bytes() can be resized from outside, so the field's space is secured
    // before AT points into it. Each case below checks the value before touching the bytes, so a
    // refused value leaves the old one.
    if (bytes_.size() < f.offset + f.width) bytes_.resize(f.offset + f.width);
    uint8_t* at = &bytes_[f.offset];
    switch (f.encoding) {
        case SimEncoding::Unsigned:
        case SimEncoding::Signed: {
            bool negative = false;
            uint64_t magnitude = 0;
            if (!numberOf(value, negative, magnitude)) throw SimFieldError(name, "expects a number");
            const unsigned bits = 8 * f.width;
            uint64_t stored;
            if (f.encoding == SimEncoding::Unsigned) {
                // The shift is skipped for 64 bits and more, where C++ leaves it undefined. In two
                // bytes 65535 fits, while 65536 >> 16 is 1 and is refused.
                if (negative || (bits < 64 && magnitude >> bits)) throw SimFieldError(name, "value does not fit " + std::to_string(f.width) + " byte(s)");
                stored = magnitude;
            } else {
                // Two's complement reaches one further below zero: in one byte the limit is 128,
                // so -128 fits and 128 does not.
                const uint64_t limit = bits >= 64 ? (uint64_t(1) << 63) : (uint64_t(1) << (bits - 1));
                if (negative ? magnitude > limit : magnitude >= limit)
                    throw SimFieldError(name, "value does not fit " + std::to_string(f.width) + " signed byte(s)");
                stored = negative ? uint64_t(0) - magnitude : magnitude;
            }
            for (size_t i = 0; i < f.width; ++i) at[i] = static_cast<uint8_t>(i < 8 ? stored >> (8 * i) : 0);
            break;
        }
        case SimEncoding::Text: {
            if (!value.is_string()) throw SimFieldError(name, "expects a text");
            const auto& s = value.get_ref<const std::string&>();
            if (s.size() > f.width) throw SimFieldError(name, "text longer than " + std::to_string(f.width) + " bytes");
            // Clears the tail of a longer earlier text. A text of full width ends without a NUL,
            // so readers must stop at the width.
            std::memset(at, 0, f.width);
            std::memcpy(at, s.data(), s.size());
            break;
        }
        case SimEncoding::Bytes: {
            if (!value.is_string()) throw SimFieldError(name, "expects hex text");
            std::vector<uint8_t> b;
            try {
                b = parseHex(value.get<std::string>(), "field \"" + name + "\"");
            } catch (const std::invalid_argument& e) {
                throw SimFieldError(name, e.what());
            }
            if (b.size() > f.width) throw SimFieldError(name, "more than " + std::to_string(f.width) + " bytes");
            std::memset(at, 0, f.width);
            std::copy(b.begin(), b.end(), at);
            break;
        }
    }
}

void SimRecord::set(std::string_view name, const nlohmann::json& value) {
    const SimField& f = field(name);
    write(f, value);
    // Reached only when write accepted the value, so a refused value does not block a later
    // derive.
    given_.insert(std::string(name));
}

void SimRecord::derive(std::string_view name, int64_t value) {
    const SimField& f = field(name);
    if (!given(name)) write(f, nlohmann::json(value));
}

uint64_t SimRecord::number(std::string_view name) const {
    const SimField& f = field(name);
    uint64_t v = getLe(bytes_, f.offset, f.width);
    // Fills the high bytes of negative values: 0xFE in one byte becomes 0xFFFFFFFFFFFFFFFE, which
    // is -2 as int64_t. Eight-byte fields need no filling, and the shift by 64 would be undefined.
    if (f.encoding == SimEncoding::Signed && f.width < 8 && (v >> (8 * f.width - 1)) & 1) v |= ~uint64_t(0) << (8 * f.width);
    return v;
}

std::string SimRecord::text(std::string_view name) const {
    const SimField& f = field(name);
    if (f.offset >= bytes_.size()) return {};
    const char* at = reinterpret_cast<const char*>(&bytes_[f.offset]);
    return std::string(at, strnlen(at, std::min<size_t>(f.width, bytes_.size() - f.offset)));
}

void SimRecord::patch(size_t offset, std::span<const uint8_t> bytes) {
    if (bytes_.size() < offset + bytes.size()) bytes_.resize(offset + bytes.size());
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<long>(offset));
}

}  // namespace testing_support
