// Firmware updates: flash control (0x1D01: begin a transfer, verify, finish,
// program), the image pieces (0x1D02), flash progress (0x1D03), CPLD pieces
// and progress (0x1D04, 0x1D05) and the firmware version (0x0360).
//
// A transfer belongs to the lock grant it began under: it is dropped when
// that lock is released, forced or runs out (dropTransfersOf), or when a new
// transfer begins, and a piece under another grant is refused. The verify checks the image as the device
// would: a controller image header of another product (0x8055) or a CRC-32
// that does not match (0x8059), a web-API image of another product family
// (0x8055). An image the host assembled from its init-string parts is taken
// without its CRC. Programming takes kProgramSeconds of the device clock; the new
// version runs once it is done.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "testing/simulator/sim_handlers.h"
#include "testing/simulator/sim_layouts.h"

namespace testing_support {
namespace {

constexpr uint8_t kStart = 0, kVerify = 1, kFinish = 3, kProgram = 4;
constexpr size_t kPieceHeader = 64;
constexpr size_t kPayloadLengthAt = 32;
constexpr size_t kMaxPayload = 60000;
constexpr size_t kGvHeaderSize = 128;
constexpr size_t kFdlSizeAt = 40;  // in the FDL header behind it
constexpr uint32_t kCvxfSignature = 0xAB105ACD;
constexpr uint16_t kInvalidImage = 0x8055;
constexpr uint16_t kCrcMismatch = 0x8059;
constexpr int64_t kProgramSeconds = 10;
constexpr size_t kCpldProgressPayload = 12;

bool admitted(SimulatedSubsystem& sub, const SimCommand& c) {
    return !sub.configLockSupported() || lockAdmits(sub, c);
}

void dropTransfer(SimFlashState& f) {
    f.open = false;
    f.grant = 0;
    f.verified = false;
    f.announced = 0;
    f.image.clear();
    f.image.shrink_to_fit();
}

// What time has done: a lock that ran out takes its transfer with it, a
// finished programming runs the new version.
void settle(SimulatedSubsystem& sub) {
    SimFlashState& f = sub.flashState();
    transferGrant(sub);
    if (f.programming && sub.deviceTime() >= f.programStart + kProgramSeconds) {
        f.programming = false;
        f.version = f.pending;
    }
}

uint16_t controllerProduct(SimulatedSubsystem& sub) {
    return static_cast<uint16_t>(sub.controllers().front().object.number("productId"));
}

SimRecord headerOf(const SimLayout& layout, const std::vector<uint8_t>& image) {
    SimRecord r(layout);
    r.patch(0, std::span(image).first(std::min(image.size(), layout.size)));
    return r;
}

// The device's check of a received image; the version it would install.
uint16_t checkImage(SimulatedSubsystem& sub, SimFlashState& f) {
    const std::vector<uint8_t>& image = f.image;
    const uint16_t product = controllerProduct(sub);
    f.pending = f.version;
    const bool gv = image.size() > kGvHeaderSize + 2 && std::memcmp(image.data(), "CV", 2) == 0 &&
                    std::memcmp(image.data() + kGvHeaderSize, "CV", 2) == 0;
    if (gv) {
        SimRecord h = headerOf(kSimGvImageHeader, image);
        const uint64_t built = h.number("productId");
        const bool fits = built == 0 || built == product || built == (product & 0xFF00u) ||
                          (built == 0x8870 && (product >> 8) == 0x88);
        if (!fits) return kInvalidImage;
        // An image assembled for this controller (init-string parts left
        // out, so shorter than its FDL header says) no longer matches the
        // header's CRC-32; any other must.
        const bool assembled = image.size() - kGvHeaderSize < getLe(image, kGvHeaderSize + kFdlSizeAt, 4);
        if (!assembled && simCrc32(std::span(image).subspan(kGvHeaderSize)) != h.number("crc")) return kCrcMismatch;
        f.pending = {static_cast<uint8_t>(h.number("versionMajor")), static_cast<uint8_t>(h.number("versionMinor")),
                     static_cast<uint8_t>(h.number("versionBuild")), static_cast<uint8_t>(h.number("versionFourth"))};
        return 0;
    }
    if (image.size() >= kSimCvxfImageHeader.size && getLe(image, 4, 4) == kCvxfSignature) {
        SimRecord h = headerOf(kSimCvxfImageHeader, image);
        if ((h.number("productType") & 0xFE00u) != (product & 0xFE00u)) return kInvalidImage;
        f.pending = {static_cast<uint8_t>(h.number("major")), static_cast<uint8_t>(h.number("minor")),
                     static_cast<uint8_t>(h.number("build")), 0};
    }
    return 0;  // a bare FDL body or an EFI file: nothing the device reads a version from
}

SimReply flashControl(SimulatedSubsystem& sub, const SimCommand& c) {
    settle(sub);
    if (!admitted(sub, c)) return SimReply::fail(kFwInvalidLock);
    SimFlashState& f = sub.flashState();
    switch (c.block[14]) {
        case kStart: {
            const uint32_t size = c.be32(6);
            dropTransfer(f);
            if (size == 0) return SimReply::fail(kFwInvalidParameter);
            f.open = true;
            f.grant = transferGrant(sub);
            f.announced = size;
            return {};
        }
        case kVerify: {
            if (!f.open || f.image.size() != f.announced) return SimReply::fail(kFwInvalidParameter);
            if (uint16_t refused = checkImage(sub, f)) return SimReply::fail(refused);
            f.verified = true;
            return {};
        }
        case kProgram:
            if (!f.verified) return SimReply::fail(kFwInvalidParameter);
            f.programming = true;
            f.programStart = sub.deviceTime();
            dropTransfer(f);
            return {};
        case kFinish: dropTransfer(f); return {};
        default: return {};
    }
}

// The payload of a piece: its 64-byte header names the payload length, and
// bytes 10-11 of the block the piece's.
std::optional<std::span<const uint8_t>> piecePayload(const SimCommand& c, size_t limit) {
    if (c.dataOut.size() < kPieceHeader || c.be16(10) != c.dataOut.size()) return std::nullopt;
    const uint64_t length = getLe(c.dataOut, kPayloadLengthAt, 4);
    if (length != c.dataOut.size() - kPieceHeader || length > limit) return std::nullopt;
    return c.dataOut.subspan(kPieceHeader);
}

SimReply flashPiece(SimulatedSubsystem& sub, const SimCommand& c) {
    settle(sub);
    if (!admitted(sub, c)) return SimReply::fail(kFwInvalidLock);
    SimFlashState& f = sub.flashState();
    if (!f.open) return SimReply::fail(kFwInvalidParameter);
    if (f.grant != transferGrant(sub)) return SimReply::fail(kFwInvalidLock);  // another lock's image
    auto payload = piecePayload(c, kMaxPayload);
    if (!payload || f.image.size() + payload->size() > f.announced) return SimReply::fail(kFwInvalidParameter);
    f.image.insert(f.image.end(), payload->begin(), payload->end());
    return {};
}

SimReply flashProgress(SimulatedSubsystem& sub, const SimCommand&) {
    settle(sub);
    const SimFlashState& f = sub.flashState();
    SimRecord r(kSimFlashProgress);
    // Idle before the first programming, 100 once one is done.
    const int64_t done = f.programming ? (sub.deviceTime() - f.programStart) * 100 / kProgramSeconds
                         : f.programStart != 0 ? 100
                                               : 0;
    r.setNumber("progress", std::clamp<int64_t>(done, 0, 100));
    return SimReply::withHeader(r.bytes());
}

SimReply flashVersion(SimulatedSubsystem& sub, const SimCommand& c) {
    settle(sub);
    if (replyRoom(c) < kPieceHeader + kSimFlashVersion.size) return SimReply::fail(kFwInvalidParameter);
    const auto& v = sub.flashState().version;
    SimRecord r(kSimFlashVersion);
    r.setNumber("major", v[0]);
    r.setNumber("minor", v[1]);
    r.setNumber("build", v[2]);
    r.setNumber("fourth", v[3]);
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", v[0], v[1], v[2], v[3]);
    r.setText("text", text);
    return SimReply::withHeader(r.bytes());
}

SimReply cpldPiece(SimulatedSubsystem& sub, const SimCommand& c) {
    if (!admitted(sub, c)) return SimReply::fail(kFwInvalidLock);
    if (!piecePayload(c, 0xFFFF - kPieceHeader)) return SimReply::fail(kFwInvalidParameter);
    ++sub.flashState().cpldPieces;
    return {};
}

// 76 bytes: header, the CPLD parts received (u32 at 64), percent done (u32 at 68).
SimReply cpldProgress(SimulatedSubsystem& sub, const SimCommand&) {
    std::vector<uint8_t> payload(kCpldProgressPayload, 0);
    putLe(payload, 0, sub.flashState().cpldPieces, 4);
    putLe(payload, 4, 100, 4);
    return SimReply::withHeader(std::move(payload));
}

}  // namespace

void dropFlashTransfer(SimulatedSubsystem& sub) { dropTransfer(sub.flashState()); }

uint32_t simCrc32(std::span<const uint8_t> data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? crc >> 1 ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

void addFlashHandlers(SimHandlerTable& table) {
    table.add(0x1D01, flashControl);
    table.add(0x1D02, flashPiece);
    table.add(0x1D03, flashProgress);
    table.add(0x1D04, cpldPiece);
    table.add(0x1D05, cpldProgress);
    table.add(0x0360, flashVersion);
}

}  // namespace testing_support
