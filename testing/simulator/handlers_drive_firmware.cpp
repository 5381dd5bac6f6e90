// Drive firmware downloads (0x0411): the pieces of a drive firmware image
// for one physical drive or enclosure, under a unique command id.
//
// Piece block: byte 4 the unique command id (one the device handed out),
// bytes 6-7 the drive or enclosure id, byte 8 the drive type (1 SATA, 4
// SAS, 8 enclosure), byte 9 the download mode, bytes 10-11 the piece's
// length, bytes 12-13 its index from 0, byte 15 bit 0 the last piece. A
// drive takes its pieces in order from index 0 and counts the bytes; the
// last piece completes the download. A drive whose "refuseFirmware" is set
// refuses every piece as an image of the wrong kind.
#include "testing/simulator/sim_handlers.h"
#include "testing/simulator/sim_layouts.h"

namespace testing_support {
namespace {

constexpr uint16_t kDriveNotFound = 0x4020;
constexpr uint16_t kWrongImage = 0x8055;
constexpr uint16_t kInvalidUniqueId = kFwInvalidParameter;

SimReply piece(SimulatedSubsystem& sub, const SimCommand& c) {
    if (c.direction != platform::devices::DataDirection::ToDevice || c.dataOut.size() != c.be16(10))
        return SimReply::fail(kWrongImage);
    if (!sub.lockState().uniqueIds.count(c.block[4])) return SimReply::fail(kInvalidUniqueId);
    const uint16_t id = c.be16(6);
    const uint8_t type = c.block[8];
    if (type == 8) {
        if (!sub.storage().enclosure(id)) return SimReply::fail(kDriveNotFound);
        return {};
    }
    SimObject* drive = sub.storage().find(sub.storage().drives, id);
    if (!drive) return SimReply::fail(kDriveNotFound);
    SimRecord& fw = drive->record(kSimDriveFirmware);
    if (fw.number("refuseFirmware")) return SimReply::fail(kWrongImage);
    const uint16_t index = c.be16(12);
    if (index == 0) {
        fw.set("receivedBytes", 0);
        fw.set("nextPiece", 0);
    }
    if (index != fw.number("nextPiece")) return SimReply::fail(kWrongImage);
    fw.set("nextPiece", index + 1);
    fw.set("receivedBytes", static_cast<int64_t>(fw.number("receivedBytes") + c.dataOut.size()));
    fw.set("downloadMode", c.block[9]);
    if (c.block[15] & 0x01) fw.set("downloads", static_cast<int64_t>(fw.number("downloads") + 1));
    return {};
}

}  // namespace

void addDriveFirmwareHandlers(SimHandlerTable& table) { table.add(0x0411, piece); }

}  // namespace testing_support
