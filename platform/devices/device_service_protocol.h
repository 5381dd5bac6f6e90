// The protocol between the device service (the process that serves devices
// to every process on the machine) and the device registries that reach it:
// frames over a Unix-domain stream socket, each a u32 length (little-endian)
// and that many bytes of one JSON object.
//
// A client first sends {"op": "hello", "protocol": kDeviceServiceProtocol};
// the service answers {"op": "hello", "protocol": ..., "targets": [...]} and
// from then on tells the client of every arrival ({"op": "arrived",
// "target": {...}}) and removal ({"op": "removed", "target": id}). A client
// runs a command with {"op": "passThrough", "tag": n, "target": id, "path":
// id, "cdb": hex, "direction": "none" | "in" | "out", "data": hex (out),
// "length": n (in), "senseLength": n, "timeout": s} and gets {"op": "result",
// "tag": n, "status": ..., "transferred": n, "scsiStatus": n, "data": hex,
// "sense": hex}; several may be under way at once. {"op": "control", "tag":
// n, ...} asks the service itself (its answer: {"op": "control", "tag": n,
// ...}). Target and path ids are the service's.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/devices/device_registry.h"

namespace platform::devices {

inline constexpr const char* kDeviceServiceProtocol = "corvane-devices/1";
inline constexpr size_t kMaxDeviceServiceFrame = 1 << 20;
// The most data one command moves, either way: its hex and the rest of the
// message fit one frame.
inline constexpr size_t kMaxDeviceServiceTransfer = (kMaxDeviceServiceFrame - 4096) / 2;

// The socket path: the fixed path "device_service".
std::string deviceServicePath();

// One frame. Writes: false when the peer is gone. Reads: nothing at the end
// of the stream, on a read error, a frame above kMaxDeviceServiceFrame or
// text that is not one JSON object (or is nested past kMaxJsonDepth).
bool writeFrame(int fd, const nlohmann::json& message);
// The bytes of one frame, and sending them (writeFrame is the two together).
std::string encodeFrame(const nlohmann::json& message);
bool sendFrame(int fd, std::string_view frame);
std::optional<nlohmann::json> readFrame(int fd);

// The whole number J as T. Throws std::out_of_range unless J is a whole
// number that T holds: a fraction, a number out of T's range or another
// kind of value is refused, never cast.
template <typename T>
T wholeNumber(const nlohmann::json& j) {
    static_assert(std::is_integral_v<T>);
    if (j.is_number_unsigned()) {
        const auto v = j.get<uint64_t>();
        if (v <= static_cast<uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(v);
    } else if (j.is_number_integer()) {
        const auto v = j.get<int64_t>();
        if (std::cmp_greater_equal(v, std::numeric_limits<T>::min()) && std::cmp_less_equal(v, std::numeric_limits<T>::max()))
            return static_cast<T>(v);
    }
    throw std::out_of_range("not a whole number of the protocol's range: " + j.dump());
}
// Member KEY of OBJECT as wholeNumber, FALLBACK when it is missing.
template <typename T>
T wholeNumber(const nlohmann::json& object, const char* key, T fallback) {
    auto it = object.find(key);
    return it == object.end() ? fallback : wholeNumber<T>(*it);
}

nlohmann::json targetToJson(const TargetInfo& target);
TargetInfo targetFromJson(const nlohmann::json& j);  // throws nlohmann::json::exception, std::out_of_range

std::string toHex(std::span<const uint8_t> bytes);
std::vector<uint8_t> fromHex(const std::string& text);  // throws std::invalid_argument

const char* statusName(TaskStatus status);
TaskStatus statusFromName(const std::string& name);  // unknown names: Failed
const char* directionName(DataDirection direction);
DataDirection directionFromName(const std::string& name);  // throws std::invalid_argument

}  // namespace platform::devices
