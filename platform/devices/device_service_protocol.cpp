#include "platform/devices/device_service_protocol.h"

#include <charconv>
#include <limits>

#include <cerrno>
#include <stdexcept>

#include <sys/socket.h>
#include <unistd.h>

#include "platform/dictionary/json_text.h"
#include "platform/fixed_paths.h"

namespace platform::devices {
namespace {

bool readExactly(int fd, uint8_t* into, size_t size) {
    while (size > 0) {
        const ssize_t got = ::read(fd, into, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        into += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

constexpr std::pair<TaskStatus, const char*> kStatuses[] = {
    {TaskStatus::Good, "good"},         {TaskStatus::CheckCondition, "checkCondition"},
    {TaskStatus::Busy, "busy"},         {TaskStatus::TimedOut, "timedOut"},
    {TaskStatus::DeviceGone, "gone"},   {TaskStatus::Failed, "failed"},
};
constexpr std::pair<DataDirection, const char*> kDirections[] = {
    {DataDirection::None, "none"}, {DataDirection::FromDevice, "in"}, {DataDirection::ToDevice, "out"}};

}  // namespace

std::string deviceServicePath() { return fixedPath("device_service"); }

std::string encodeFrame(nlohmann::json header, std::span<const uint8_t> bytes, std::span<const uint8_t> more) {
    if (!bytes.empty() || !more.empty()) header["bytes"] = bytes.size() + more.size();
    const std::string text = header.dump();
    std::string frame;
    frame.reserve(4 + text.size() + bytes.size() + more.size());
    for (int i = 0; i < 4; ++i) frame += static_cast<char>(text.size() >> (8 * i));
    frame += text;
    frame.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    frame.append(reinterpret_cast<const char*>(more.data()), more.size());
    return frame;
}

void FlatHeader::key(const char* key) {
    if (text_.size() > 1) text_ += ',';
    text_ += '"';
    text_ += key;
    text_ += "\":";
}

FlatHeader& FlatHeader::count(const char* key, uint64_t value) {
    this->key(key);
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text_.append(digits, end);
    return *this;
}

FlatHeader& FlatHeader::name(const char* key, const char* value) {
    this->key(key);
    text_ += '"';
    text_ += value;
    text_ += '"';
    return *this;
}

std::string FlatHeader::frame(std::span<const uint8_t> bytes, std::span<const uint8_t> more) {
    if (!bytes.empty() || !more.empty()) count("bytes", bytes.size() + more.size());
    text_ += '}';
    std::string frame;
    frame.reserve(4 + text_.size() + bytes.size() + more.size());
    for (int i = 0; i < 4; ++i) frame += static_cast<char>(text_.size() >> (8 * i));
    frame += text_;
    frame.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    frame.append(reinterpret_cast<const char*>(more.data()), more.size());
    return frame;
}

bool sendFrame(int fd, std::string_view frame) {
    for (size_t done = 0; done < frame.size();) {
        const ssize_t sent = ::send(fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        done += static_cast<size_t>(sent);
    }
    return true;
}

bool writeFrame(int fd, const nlohmann::json& header) { return sendFrame(fd, encodeFrame(header)); }

std::optional<uint64_t> countMember(const nlohmann::json& message, const char* key, uint64_t most) {
    const auto it = message.find(key);
    if (it == message.end() || !it->is_number_unsigned()) return std::nullopt;  // floats and negatives too
    const uint64_t value = it->get<uint64_t>();
    if (value > most) return std::nullopt;
    return value;
}

std::optional<size_t> frameBytes(const nlohmann::json& header) {
    if (!header.contains("bytes")) return 0;
    return countMember(header, "bytes", kMaxDeviceServiceBytes);
}

namespace {

// The headers of commands and answers as FlatHeader writes them: one object
// of plain keys, each holding a count (digits, without a leading zero, short
// enough for any u64) or a text of printable ASCII without escapes, with no
// spaces. Read here without the general parser; the same JSON value it would
// give (a repeated key keeps its last value). Anything else: nothing, and
// the general parser reads it.
std::optional<nlohmann::json> parseFlat(std::string_view text) {
    size_t at = 0;
    auto next = [&](char c) { return at < text.size() && text[at] == c ? (++at, true) : false; };
    auto plain = [&](bool key) -> std::optional<std::string_view> {
        const size_t from = at;
        for (; at < text.size() && text[at] != '"'; ++at) {
            const char c = text[at];
            const bool ok = key ? (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
                                : c >= 0x20 && c < 0x7F && c != '\\';
            if (!ok) return std::nullopt;
        }
        if (!next('"')) return std::nullopt;
        return text.substr(from, at - 1 - from);
    };
    nlohmann::json j = nlohmann::json::object();
    if (!next('{')) return std::nullopt;
    if (next('}')) return at == text.size() ? std::optional(std::move(j)) : std::nullopt;
    do {
        if (!next('"')) return std::nullopt;
        const auto key = plain(true);
        if (!key || !next(':')) return std::nullopt;
        if (next('"')) {
            const auto value = plain(false);
            if (!value) return std::nullopt;
            j[std::string(*key)] = std::string(*value);
            continue;
        }
        const size_t from = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        const size_t digits = at - from;
        if (digits == 0 || digits > 19 || (digits > 1 && text[from] == '0')) return std::nullopt;
        uint64_t value = 0;
        for (size_t i = from; i < at; ++i) value = value * 10 + static_cast<uint64_t>(text[i] - '0');
        j[std::string(*key)] = value;
    } while (next(','));
    if (!next('}') || at != text.size()) return std::nullopt;
    return j;
}

}  // namespace

std::optional<nlohmann::json> parseHeader(std::string_view text) {
    if (auto flat = parseFlat(text)) return flat;
    auto j = platform::parseJson(text);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

std::optional<nlohmann::json> readHeader(int fd) {
    uint8_t head[4];
    if (!readExactly(fd, head, sizeof head)) return std::nullopt;
    const size_t size = size_t{head[0]} | size_t{head[1]} << 8 | size_t{head[2]} << 16 | size_t{head[3]} << 24;
    if (size > kMaxDeviceServiceFrame) return std::nullopt;
    std::string text(size, '\0');
    if (!readExactly(fd, reinterpret_cast<uint8_t*>(text.data()), size)) return std::nullopt;
    return parseHeader(text);
}

bool readBytes(int fd, std::span<uint8_t> into) { return readExactly(fd, into.data(), into.size()); }

std::optional<Frame> readFrame(int fd) {
    auto header = readHeader(fd);
    if (!header) return std::nullopt;
    const auto size = frameBytes(*header);
    if (!size) return std::nullopt;
    Frame f{std::move(*header), std::vector<uint8_t>(*size)};
    if (!readBytes(fd, f.bytes)) return std::nullopt;
    return f;
}

std::string toHex(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * bytes.size());
    for (uint8_t b : bytes) out += {kDigits[b >> 4], kDigits[b & 15]};
    return out;
}

std::vector<uint8_t> fromHex(const std::string& text) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw std::invalid_argument("not a hex digit");
    };
    if (text.size() % 2) throw std::invalid_argument("odd number of hex digits");
    std::vector<uint8_t> out(text.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(digit(text[2 * i]) << 4 | digit(text[2 * i + 1]));
    return out;
}

namespace {

// An entry of the host's device tree: {"class", "name", "properties": {text
// values}, "children": [...]}.
nlohmann::json nodeToJson(const RegistryNode& node) {
    nlohmann::json children = nlohmann::json::array();
    for (const RegistryNode& child : node.children) children.push_back(nodeToJson(child));
    return {{"class", node.className}, {"name", node.name}, {"properties", node.properties}, {"children", children}};
}

RegistryNode nodeFromJson(const nlohmann::json& j) {
    RegistryNode node;
    node.className = j.at("class").get<std::string>();
    node.name = j.at("name").get<std::string>();
    for (const auto& [key, value] : j.at("properties").items()) node.properties[key] = value.get<std::string>();
    for (const auto& child : j.at("children")) node.children.push_back(nodeFromJson(child));
    return node;
}

const char* kindName(TargetKind kind) {
    switch (kind) {
        case TargetKind::HostAdapter: return "hba";
        case TargetKind::PciBridge: return "pciBridge";
        case TargetKind::Subsystem: break;
    }
    return "subsystem";
}

// Any other name is a subsystem, as it always was.
TargetKind kindFromName(const std::string& name) {
    if (name == "hba") return TargetKind::HostAdapter;
    if (name == "pciBridge") return TargetKind::PciBridge;
    return TargetKind::Subsystem;
}

}  // namespace

nlohmann::json targetToJson(const TargetInfo& t) {
    nlohmann::json units = nlohmann::json::array(), paths = nlohmann::json::array();
    for (const auto& u : t.units) units.push_back({{"lun", u.lun}, {"type", u.peripheralType}, {"bsdName", u.bsdName}});
    for (const auto& p : t.paths)
        paths.push_back({{"id", p.pathId}, {"name", p.name}, {"controller", p.controller}, {"usbBridge", p.usbBridge}});
    nlohmann::json j = {
        {"id", t.targetId},
        {"kind", kindName(t.kind)},
        {"peripheralType", t.inquiry.peripheralType},
        {"vendor", t.inquiry.vendor},
        {"product", t.inquiry.product},
        {"revision", t.inquiry.revision},
        {"wwn", toHex(t.worldWideName)},
        {"serial", t.serial},
        {"chain", t.chain},
        {"units", units},
        {"paths", paths}};
    if (t.usbDevice) j["usbDevice"] = {{"vendorName", t.usbDevice->vendorName}, {"productName", t.usbDevice->productName}};
    if (t.hostTree) j["hostTree"] = nodeToJson(*t.hostTree);
    return j;
}

namespace {

// Member KEY of J as countMember reads it, within T's range; throws otherwise
// (a fraction, a negative or a larger number is never cut to another one).
template <typename T>
T wholeMember(const nlohmann::json& j, const char* key) {
    const auto value = countMember(j, key, std::numeric_limits<T>::max());
    if (!value) throw std::out_of_range(std::string("target member \"") + key + "\" is no number it can hold");
    return static_cast<T>(*value);
}

}  // namespace

TargetInfo targetFromJson(const nlohmann::json& j) {
    TargetInfo t;
    t.targetId = wholeMember<uint64_t>(j, "id");
    t.kind = kindFromName(j.at("kind").get<std::string>());
    t.inquiry.peripheralType = wholeMember<uint8_t>(j, "peripheralType");
    t.inquiry.vendor = j.at("vendor").get<std::string>();
    t.inquiry.product = j.at("product").get<std::string>();
    t.inquiry.revision = j.at("revision").get<std::string>();
    const auto wwn = fromHex(j.at("wwn").get<std::string>());
    if (wwn.size() == t.worldWideName.size()) std::copy(wwn.begin(), wwn.end(), t.worldWideName.begin());
    t.serial = j.at("serial").get<std::string>();
    t.chain = wholeMember<uint32_t>(j, "chain");
    for (const auto& u : j.at("units"))
        t.units.push_back({wholeMember<uint64_t>(u, "lun"), wholeMember<uint8_t>(u, "type"), u.at("bsdName").get<std::string>()});
    for (const auto& p : j.at("paths"))
        t.paths.push_back({wholeMember<uint64_t>(p, "id"), p.at("name").get<std::string>(), wholeMember<uint16_t>(p, "controller"),
                           p.at("usbBridge").get<bool>()});
    if (j.contains("usbDevice")) {
        const auto& usb = j.at("usbDevice");
        t.usbDevice = UsbDevice{usb.at("vendorName").get<std::string>(), usb.at("productName").get<std::string>()};
    }
    if (j.contains("hostTree")) t.hostTree = nodeFromJson(j.at("hostTree"));
    return t;
}

namespace {

template <typename T, size_t N>
const char* nameIn(const std::pair<T, const char*> (&table)[N], T value) {
    for (auto [v, name] : table)
        if (v == value) return name;
    return table[N - 1].second;
}

template <typename T, size_t N>
std::optional<T> valueIn(const std::pair<T, const char*> (&table)[N], const std::string& name) {
    for (auto [v, text] : table)
        if (name == text) return v;
    return std::nullopt;
}

}  // namespace

const char* statusName(TaskStatus status) { return nameIn(kStatuses, status); }

TaskStatus statusFromName(const std::string& name) { return valueIn(kStatuses, name).value_or(TaskStatus::Failed); }

const char* directionName(DataDirection direction) { return nameIn(kDirections, direction); }

DataDirection directionFromName(const std::string& name) {
    if (auto d = valueIn(kDirections, name)) return *d;
    throw std::invalid_argument("unknown data direction " + name);
}

}  // namespace platform::devices
