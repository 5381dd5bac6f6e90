// Records as the simulated device lays them out: one field table per record
// family (name, offset, width, encoding) drives both the bytes a reply
// carries and the keys a model file may set.
//
// Numbers are little-endian (the device's order). Text fields are ASCII,
// NUL-padded to their width. Byte fields are given as hex text in a model file.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace testing_support {

enum class SimEncoding : uint8_t { Unsigned, Signed, Text, Bytes };

struct SimField {
    const char* name;
    uint32_t offset;  // from the record's first byte (the tag, for tagged records)
    uint32_t width;   // bytes
    SimEncoding encoding = SimEncoding::Unsigned;
};

struct SimLayout {
    const char* family;  // e.g. "physicalDrive"
    size_t size;         // bytes of the fixed record
    std::span<const SimField> fields;

    const SimField* find(std::string_view name) const;
};

// A field that a record does not have, or a value that does not fit it. The
// message names the field; model readers add the file and the record.
class SimFieldError : public std::invalid_argument {
public:
    SimFieldError(std::string field, const std::string& reason)
        : std::invalid_argument("field \"" + field + "\": " + reason), field_(std::move(field)) {}
    const std::string& field() const { return field_; }

private:
    std::string field_;
};

class SimRecord {
public:
    SimRecord() = default;
    explicit SimRecord(const SimLayout& layout) : layout_(&layout), bytes_(layout.size, 0) {}

    const SimLayout& layout() const { return *layout_; }
    bool hasField(std::string_view name) const { return layout_ && layout_->find(name); }

    // Writes a field from a JSON value (number, or hex text "0x..." for
    // numbers; text; hex text for bytes) and marks it as given.
    void set(std::string_view name, const nlohmann::json& value);
    void setNumber(std::string_view name, int64_t value) { set(name, nlohmann::json(value)); }
    void setText(std::string_view name, const std::string& value) { set(name, nlohmann::json(value)); }
    // Writes a value the device works out itself (a count, a status), unless
    // a model file or a test gave the field.
    void derive(std::string_view name, int64_t value);
    bool given(std::string_view name) const { return given_.count(std::string(name)) != 0; }

    uint64_t number(std::string_view name) const;  // signed fields sign-extended
    std::string text(std::string_view name) const;

    // Raw bytes over the record (for malformed records); may grow it.
    void patch(size_t offset, std::span<const uint8_t> bytes);

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    const SimField& field(std::string_view name) const;
    void write(const SimField& f, const nlohmann::json& value);

    const SimLayout* layout_ = nullptr;
    std::vector<uint8_t> bytes_;
    std::set<std::string, std::less<>> given_;
};

// Hex text ("0a0B...") to bytes; throws std::invalid_argument naming WHAT.
std::vector<uint8_t> parseHex(const std::string& text, const std::string& what);

// Raw bytes a model file lays over a record: {"offset": n, "hex": "..."}.
// The offset is a byte offset, and the bytes end within the first 64 KiB of
// the record (no reply is longer); throws std::invalid_argument otherwise.
struct SimBytesPatch {
    size_t offset = 0;
    std::vector<uint8_t> bytes;
};
SimBytesPatch parseBytesPatch(const nlohmann::json& patch);

// Little-endian numbers into a byte vector (grown as needed).
void putLe(std::vector<uint8_t>& buf, size_t at, uint64_t value, size_t width);
uint64_t getLe(std::span<const uint8_t> buf, size_t at, size_t width);

}  // namespace testing_support
