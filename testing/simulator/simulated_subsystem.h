// A simulated storage subsystem behind the device registry.
//
// It publishes itself as a SCSI target (one path per controller port) and
// answers 32-byte firmware command blocks, of which only the first 16 bytes
// arrive as the CDB, from a table of opcode handlers (sim_handlers.h). Tests
// script faults (busy answers, sense data, stalls) and read back a record of
// every command with its data.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/devices/device_registry.h"
#include "platform/endian_fields.h"
#include "testing/simulator/sim_model.h"

namespace testing_support {

class SimulatedSubsystem;

// One command as the device saw it.
struct SimCommand {
    std::array<uint8_t, 32> block{};  // the CDB; bytes past cdbLength are zero
    size_t cdbLength = 0;
    platform::devices::DataDirection direction = platform::devices::DataDirection::None;
    std::span<const uint8_t> dataOut;  // the data sent to the device
    size_t dataCapacity = 0;           // room for data from the device
    uint16_t controller = 0;           // the controller behind the path

    bool hasSignature() const { return cdbLength >= 16 && block[0] == 0xD8 && block[1] == 0xBA; }
    uint16_t opcode() const { return be16(2); }
    uint16_t be16(size_t at) const { return static_cast<uint16_t>(platform::readBe(block.data(), at, 2)); }
    uint32_t be32(size_t at) const { return static_cast<uint32_t>(platform::readBe(block.data(), at, 4)); }
};

// A 32-byte firmware command block for OPCODE with its signature; multi-byte
// fields of a block are big-endian (putBlockBe).
std::array<uint8_t, 32> firmwareBlock(uint16_t opcode);
void putBlockBe(std::array<uint8_t, 32>& block, size_t at, uint64_t value, size_t width);

// A failed completion: SCSI status and the sense bytes that say why.
struct SimSense {
    uint8_t status = 0x02;  // CHECK CONDITION
    uint8_t key = 0x05;     // ILLEGAL REQUEST
    uint8_t asc = 0;
    uint8_t ascq = 0;

    // The sense of a firmware completion code (the key of the firmware's
    // error table): codes of 0x50 and above in the low byte travel as
    // ASC:ASCQ, smaller ones as the ASCQ under the firmware's own ASC.
    static SimSense firmware(uint16_t code, uint8_t key = 0x05);
    // Fixed-format sense data.
    std::array<uint8_t, 18> bytes() const;
};

struct SimReply {
    std::vector<uint8_t> data;    // from the device (cut to the caller's room)
    std::optional<SimSense> sense;

    static SimReply fail(uint16_t firmwareCode) { return {{}, SimSense::firmware(firmwareCode)}; }
    // The answer to a command the device does not know (kSimUnknownCommand).
    static SimReply unknownCommand();
    // A 64-byte result header (total and data size at bytes 32 and 36)
    // followed by PAYLOAD.
    static SimReply withHeader(std::vector<uint8_t> payload);
};

using SimHandler = std::function<SimReply(SimulatedSubsystem&, const SimCommand&)>;
constexpr uint32_t rawCommandKey(uint8_t operationCode) { return 0x10000u | operationCode; }

// Handlers by key: a firmware opcode (0x0000-0xFFFF) for command blocks, or
// rawCommandKey(operation code) for plain SCSI commands without the signature.
class SimHandlerTable {
public:
    // Throws std::logic_error when KEY has a handler already.
    void add(uint32_t key, SimHandler handler);
    // Puts HANDLER in place of KEY's (a test's own answer).
    void replace(uint32_t key, SimHandler handler);
    const SimHandler* find(uint32_t key) const;
    size_t size() const { return handlers_.size(); }

private:
    std::map<uint32_t, SimHandler> handlers_;
};

// Firmware completion codes the built-in handlers answer with.
inline constexpr uint16_t kFwBadSignature = 0x0002;
inline constexpr uint16_t kFwUnsupportedCommand = 0x0003;
inline constexpr uint16_t kFwInvalidLock = 0x0004;
inline constexpr uint16_t kFwInvalidParameter = 0x0005;
inline constexpr uint16_t kFwLockHeld = 0x0006;

// What a device answers to a command it does not know: check condition,
// illegal request, invalid command operation code (ASC 0x20).
inline constexpr SimSense kSimUnknownCommand{0x02, 0x05, 0x20, 0x00};

// Lasting faults of one path or of every path of one controller.
enum class SimPathFault {
    None,
    NoAnswer,  // commands end as timed out: the device never answers
    Busy,      // every command is answered busy
};

// The configuration lock as the device keeps it (on the device clock).
struct SimLockState {
    bool held = false;
    uint8_t key = 0;
    int64_t expires = 0;
    uint8_t nextKey = 1;
    // Counts the grants; a transfer opened under the lock keeps the grant it
    // belongs to (keys come round again, grants never do).
    uint64_t grant = 0;
    std::set<uint8_t> uniqueIds;  // unique command ids handed out
    uint8_t nextUniqueId = 1;
};

// A firmware update as the device keeps it: the image a transfer brings in
// piece by piece (it belongs to the lock grant it began under), its checks,
// and the programming of the flash on the device clock.
struct SimFlashState {
    bool open = false;           // a transfer has begun
    uint64_t grant = 0;          // the lock grant it began under (0: a device without the lock)
    uint32_t announced = 0;      // bytes the transfer announced
    std::vector<uint8_t> image;  // received so far
    bool verified = false;
    bool programming = false;
    int64_t programStart = 0;              // device clock
    std::array<uint8_t, 4> version{1, 0, 0, 0};  // running firmware: major, minor, build, fourth
    std::array<uint8_t, 4> pending{};      // what the programming installs
    uint32_t cpldPieces = 0;               // CPLD parts received
};

// The pass-through channels as the device keeps them: drive command replies
// waiting for their read-back (by unique command id), the console's last
// output and the fan it controls, the shutdown asked for, and the answers of
// the controller's web service waiting to be read (by sequence number).
struct SimChannelState {
    struct PendingDriveReply {
        uint16_t drive = 0;
        std::vector<uint8_t> data;
    };
    std::map<uint8_t, PendingDriveReply> driveReplies;
    std::string consoleOutput;
    bool fanEnabled = true;
    uint32_t fanLevel = 3;
    uint8_t shutdownAction = 0;  // 0x030C gives 1, 0x030B 2
    bool shutdownUsbFlag = false;
    std::map<uint16_t, std::string> webAnswers;
    std::vector<std::string> webCommands;  // every command line the web client ran
    // The web service: answers a test puts in by "METHOD /path" before the
    // built-in routes; reads of an answer that give nothing yet.
    std::map<std::string, std::string> webRoutes;
    unsigned webEmptyReads = 0;
    bool cvxfStarted = false;
    uint32_t cvxfPercent = 0;
    bool cvxfFinalized = false;
    // The USB bridge chip: its firmware version, NVRAM, the firmware written
    // to its buffer (by offset) and the rescans asked.
    std::array<uint8_t, 4> bridgeVersion{2, 1, 0, 7};
    std::vector<uint8_t> bridgeNvram = std::vector<uint8_t>(516, 0);
    std::vector<uint8_t> bridgeFirmware;
    unsigned bridgeRescans = 0;
};

struct RecordedCommand {
    uint64_t pathId = 0;
    uint16_t controller = 0;
    std::vector<uint8_t> cdb;  // exactly the bytes that arrived
    platform::devices::DataDirection direction = platform::devices::DataDirection::None;
    size_t dataLength = 0;
    std::vector<uint8_t> dataOut;
    uint32_t timeoutSeconds = 0;
    platform::devices::TaskStatus outcome = platform::devices::TaskStatus::Good;

    uint16_t opcode() const { return cdb.size() >= 4 ? static_cast<uint16_t>(cdb[2] << 8 | cdb[3]) : 0; }
};

class SimulatedSubsystem : public platform::devices::DeviceBackend,
                           public std::enable_shared_from_this<SimulatedSubsystem> {
public:
    // A subsystem with the default handler table (not yet attached).
    static std::shared_ptr<SimulatedSubsystem> create(SimSubsystemModel model);
    ~SimulatedSubsystem() override;

    // Publishes the subsystem in the registry (an arrival) / withdraws it (a
    // removal; stalled commands then end with DeviceGone).
    void attach(platform::devices::DeviceRegistry& registry = platform::devices::DeviceRegistry::instance());
    void detach();
    bool attached() const;
    uint64_t targetId() const;
    platform::devices::TargetInfo target() const;

    const SimSubsystemModel& model() const { return model_; }

    // Handlers: a test's own answer in place of the device's (or a new one).
    void setHandler(uint32_t key, SimHandler handler);

    // The configuration lock (on unless the model says otherwise): commands
    // that change configuration (simNeedsConfigLock) are refused (invalid
    // lock) unless byte 4 holds the key of the live lock. A subsystem without
    // it answers the lock family as unsupported and checks no key.
    void setConfigLockSupported(bool supported);
    bool configLockSupported() const;

    // Lasting faults: of the path at INDEX in the published path list, or of
    // every path of CONTROLLER. SimPathFault::None clears them.
    void setPathFault(size_t index, SimPathFault fault);
    void setControllerFault(uint16_t controller, SimPathFault fault);

    // Posts an event with FIELDS (names of the event record) to the log at
    // LOCATION (kSimEventsRuntime, kSimEventsDdf, kSimEventsNvram); the
    // device gives it the next sequence number and, unless given, the device
    // time. Returns the record.
    SimRecord postEvent(const nlohmann::json& fields, uint8_t location = kSimEventsRuntime);

    // Faults, consumed in the order scripted by the first command they match
    // (opcode, or any command when none is given).
    void scriptBusy(unsigned times, std::optional<uint16_t> opcode = std::nullopt);
    void scriptSense(SimSense sense, unsigned times = 1, std::optional<uint16_t> opcode = std::nullopt);
    // The next TIMES matching commands hang until releaseStalls() (they are
    // then answered), expireStalls() (they end as timed out: the device never
    // answered within their time-out) or detach().
    void scriptStall(unsigned times = 1, std::optional<uint16_t> opcode = std::nullopt);
    void releaseStalls();
    void expireStalls();
    // Waits until COUNT commands hang in a stall; false after ten seconds.
    bool waitForStalled(size_t count);
    size_t stalledCount() const;

    // The device clock (seconds since 1970); it moves only when told.
    int64_t deviceTime() const;
    void advanceDeviceTime(int64_t seconds);

    // The record of the last commands, faulted ones included: at most
    // kDefaultRecordCapacity unless set otherwise (0 keeps none), the oldest
    // going first, so a subsystem under lasting load keeps its size.
    static constexpr size_t kDefaultRecordCapacity = 4096;
    void setRecordCapacity(size_t commands);
    std::vector<RecordedCommand> recorded() const;
    std::vector<RecordedCommand> recorded(uint16_t opcode) const;
    void clearRecord();

    // For handlers (they run one at a time per subsystem).
    SimLockState& lockState() { return lock_; }
    SimFlashState& flashState() { return flash_; }
    SimChannelState& channelState() { return channels_; }
    SimStorageModel& storage() { return storage_; }  // starts as the model's
    // The controllers as they stand (settings writes change them).
    std::vector<SimControllerModel>& controllers() { return controllers_; }

    platform::devices::PassThroughResult passThrough(uint64_t targetId, uint64_t pathId,
                                                     const platform::devices::PassThroughRequest& request) override;

private:
    explicit SimulatedSubsystem(SimSubsystemModel model);

    struct Fault {
        enum class Kind { Busy, Sense, Stall } kind;
        std::optional<uint16_t> opcode;
        unsigned remaining;
        SimSense sense;
    };
    std::optional<Fault> takeFault(const SimCommand& command);
    void script(Fault fault);
    SimReply dispatch(const SimCommand& command);
    void noteOutcome(size_t slot, platform::devices::TaskStatus status);  // mutex_ held

    SimSubsystemModel model_;

    mutable std::mutex mutex_;  // everything below
    std::condition_variable stallCv_;
    platform::devices::DeviceRegistry* registry_ = nullptr;
    platform::devices::TargetInfo target_;
    SimHandlerTable handlers_;
    std::deque<Fault> faults_;
    size_t stalled_ = 0;
    uint64_t stallEpoch_ = 0;  // bumps on every release, expiry and detach
    bool stallsExpired_ = false;  // how the last epoch ended
    int64_t deviceTimeOffset_ = 0;
    std::deque<RecordedCommand> record_;
    size_t recordBase_ = 0;  // commands gone from the record so far
    size_t recordCapacity_ = kDefaultRecordCapacity;

    bool lockSupported_ = true;
    std::map<size_t, SimPathFault> pathFaults_;         // by path index
    std::map<uint16_t, SimPathFault> controllerFaults_;  // by controller

    std::mutex handlerMutex_;  // one handler at a time; guards what follows
    SimLockState lock_;
    SimFlashState flash_;
    SimChannelState channels_;
    SimStorageModel storage_;
    std::vector<SimControllerModel> controllers_;
};

}  // namespace testing_support
