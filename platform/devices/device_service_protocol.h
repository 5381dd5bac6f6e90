// The protocol between the device service (the process that serves devices
// to every process on the machine) and the device registries that reach it:
// frames over a Unix-domain stream socket, each a u32 length (little-endian),
// that many bytes of one JSON object (the header) and, when the header has
// "bytes": n, n bytes of device data behind it.
//
// A client first sends {"op": "hello", "protocol": kDeviceServiceProtocol};
// the service answers {"op": "hello", "protocol": ..., "targets": [...]} and
// from then on tells the client of every arrival ({"op": "arrived",
// "target": {...}}) and removal ({"op": "removed", "target": id}). A service
// that will not serve the client (another protocol, too many clients)
// answers {"op": "refused", "protocol": ..., "error": text} and closes. A
// client runs a command with {"op": "passThrough", "tag": n, "target": id,
// "path": id, "cdbLength": n, "direction": "none" | "in" | "out", "length": n
// (in), "senseLength": n, "timeout": s, "bytes": n}, its bytes the CDB and
// then the data sent (out), and gets {"op": "result", "tag": n, "status":
// ..., "transferred": n, "scsiStatus": n, "senseLength": n, "bytes": n}, its
// bytes the data read and then the sense data; several may be under way at
// once. {"op": "control", "tag": n, ...} asks the service itself (its answer:
// {"op": "control", "tag": n, ...}). Target and path ids are the service's.
// Every number is a non-negative integer within the range of its field; a
// frame that breaks the protocol ends the connection.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/devices/device_registry.h"

namespace platform::devices {

inline constexpr const char* kDeviceServiceProtocol = "corvane-devices/2";
inline constexpr size_t kMaxDeviceServiceFrame = 1 << 20;  // a header
// The most data one command moves, either way, and the most bytes behind a
// header (the data with its CDB or sense data).
inline constexpr size_t kMaxDeviceServiceTransfer = 1 << 20;
inline constexpr size_t kMaxDeviceServiceBytes = kMaxDeviceServiceTransfer + 4096;

// The socket path: the fixed path "device_service".
std::string deviceServicePath();

// One frame: HEADER (its "bytes" member set when there are any) and the
// concatenation of the byte runs behind it.
std::string encodeFrame(nlohmann::json header, std::span<const uint8_t> bytes = {},
                        std::span<const uint8_t> more = {});
// A flat header written straight to its text, for the frames of every
// command and answer: members of counts and of fixed texts (names from the
// protocol's tables, never outside text: they are not escaped), in the order
// given, then the frame with its bytes. Its header reads as encodeFrame's of
// the same members; no JSON tree is made for it.
class FlatHeader {
public:
    FlatHeader& count(const char* key, uint64_t value);
    FlatHeader& name(const char* key, const char* value);
    std::string frame(std::span<const uint8_t> bytes = {}, std::span<const uint8_t> more = {});

private:
    void key(const char* key);
    std::string text_ = "{";
};

// Writes: false when the peer is gone (never a SIGPIPE).
bool sendFrame(int fd, std::string_view frame);
bool writeFrame(int fd, const nlohmann::json& header);

// A header's announced bytes: 0 without "bytes", nothing when it is not a
// count up to kMaxDeviceServiceBytes.
std::optional<size_t> frameBytes(const nlohmann::json& header);
// A header as one JSON object; nothing when TEXT is not one (or is nested
// past kMaxJsonDepth).
std::optional<nlohmann::json> parseHeader(std::string_view text);

// Blocking reads. readHeader: the next header (its bytes are the caller's to
// read, with readBytes); nothing at the end of the stream, on a read error, a
// header above kMaxDeviceServiceFrame or one that parseHeader refuses.
std::optional<nlohmann::json> readHeader(int fd);
bool readBytes(int fd, std::span<uint8_t> into);
// A whole frame, its bytes read too.
struct Frame {
    nlohmann::json header;
    std::vector<uint8_t> bytes;
};
std::optional<Frame> readFrame(int fd);

// A member that must be a non-negative integer of at most MOST: its value;
// nothing when it is missing, not an integer (a float such as 1e300 is not),
// negative or above MOST.
std::optional<uint64_t> countMember(const nlohmann::json& message, const char* key, uint64_t most);

// A target's "kind": "subsystem", "hba" or "pciBridge".
nlohmann::json targetToJson(const TargetInfo& target);
TargetInfo targetFromJson(const nlohmann::json& j);  // throws nlohmann::json::exception, std::out_of_range

// The world-wide name in a target's description.
std::string toHex(std::span<const uint8_t> bytes);
std::vector<uint8_t> fromHex(const std::string& text);  // throws std::invalid_argument

const char* statusName(TaskStatus status);
TaskStatus statusFromName(const std::string& name);  // unknown names: Failed
const char* directionName(DataDirection direction);
DataDirection directionFromName(const std::string& name);  // throws std::invalid_argument

}  // namespace platform::devices
