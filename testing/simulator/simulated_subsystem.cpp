#include "testing/simulator/simulated_subsystem.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "testing/simulator/sim_handlers.h"

namespace testing_support {

using platform::devices::DataDirection;
using platform::devices::PassThroughRequest;
using platform::devices::PassThroughResult;
using platform::devices::TaskStatus;

namespace {
constexpr uint8_t kFirmwareAsc = 0x80;  // the firmware's own additional sense code
constexpr uint8_t kScsiBusy = 0x08;
}  // namespace

std::array<uint8_t, 32> firmwareBlock(uint16_t opcode) {
    std::array<uint8_t, 32> b{};
    b[0] = 0xD8;
    b[1] = 0xBA;
    putBlockBe(b, 2, opcode, 2);
    return b;
}

void putBlockBe(std::array<uint8_t, 32>& block, size_t at, uint64_t value, size_t width) {
    platform::writeBe(block.data(), at, value, width);
}

SimSense SimSense::firmware(uint16_t code, uint8_t key) {
    SimSense s;
    s.key = key;
    if ((code & 0xFF) >= 0x50) {
        s.asc = static_cast<uint8_t>(code >> 8);
        s.ascq = static_cast<uint8_t>(code);
    } else {
        s.asc = kFirmwareAsc;
        s.ascq = static_cast<uint8_t>(code);
    }
    return s;
}

std::array<uint8_t, 18> SimSense::bytes() const {
    std::array<uint8_t, 18> out{};
    out[0] = 0x70;  // current error, fixed format
    out[2] = key & 0x0F;
    out[7] = 10;    // additional length
    out[12] = asc;
    out[13] = ascq;
    return out;
}

SimReply SimReply::unknownCommand() { return {{}, kSimUnknownCommand}; }

SimReply SimReply::withHeader(std::vector<uint8_t> payload) {
    std::vector<uint8_t> data(64, 0);
    putLe(data, 32, payload.size(), 4);
    putLe(data, 36, payload.size(), 4);
    data.insert(data.end(), payload.begin(), payload.end());
    return {std::move(data), std::nullopt};
}

std::shared_ptr<SimulatedSubsystem> SimulatedSubsystem::create(SimSubsystemModel model) {
    return std::shared_ptr<SimulatedSubsystem>(new SimulatedSubsystem(std::move(model)));
}

SimulatedSubsystem::SimulatedSubsystem(SimSubsystemModel model)
    : model_(std::move(model)),
      handlers_(defaultHandlerTable()),
      lockSupported_(model_.configLock),
      storage_(model_.storage),
      controllers_(model_.controllers) {
    for (auto& c : controllers_) c.object.derive("controllers", static_cast<int64_t>(controllers_.size()));
    storage_.derive();
}

SimulatedSubsystem::~SimulatedSubsystem() = default;

void SimulatedSubsystem::attach(platform::devices::DeviceRegistry& registry) {
    platform::devices::TargetInfo info;
    info.kind = model_.kind;
    info.inquiry.vendor = model_.vendor;
    info.inquiry.product = model_.product;
    info.inquiry.revision = model_.revision;
    info.inquiry.peripheralType = model_.peripheralType;
    info.usbDevice = model_.usbDevice;
    info.worldWideName = model_.wwn;
    info.serial = model_.serial;
    info.chain = model_.chain;
    info.units.push_back({0, 0x0C, {}});
    if (model_.das) info.hostTree = dasHostTree(*model_.das, model_.serial);
    for (const auto& ctrl : model_.controllers) {
        for (unsigned p = 0; p < model_.pathsPerController; ++p) {
            platform::devices::TargetPath path;
            path.name = "sim/" + model_.serial + "/c" + std::to_string(ctrl.id()) + "p" + std::to_string(p);
            path.controller = ctrl.id();
            path.usbBridge = model_.usbBridge;
            info.paths.push_back(std::move(path));
        }
    }
    {
        std::lock_guard lock(mutex_);
        if (registry_) return;
        registry_ = &registry;
    }
    auto published = registry.publish(std::move(info), shared_from_this());
    std::lock_guard lock(mutex_);
    target_ = std::move(published);
}

void SimulatedSubsystem::detach() {
    platform::devices::DeviceRegistry* registry;
    uint64_t id;
    {
        std::lock_guard lock(mutex_);
        registry = registry_;
        id = target_.targetId;
        registry_ = nullptr;
        ++stallEpoch_;
    }
    stallCv_.notify_all();
    if (registry) registry->withdraw(id);
}

bool SimulatedSubsystem::attached() const {
    std::lock_guard lock(mutex_);
    return registry_ != nullptr;
}

uint64_t SimulatedSubsystem::targetId() const {
    std::lock_guard lock(mutex_);
    return target_.targetId;
}

platform::devices::TargetInfo SimulatedSubsystem::target() const {
    std::lock_guard lock(mutex_);
    return target_;
}

void SimulatedSubsystem::setHandler(uint32_t key, SimHandler handler) {
    std::lock_guard lock(mutex_);
    handlers_.replace(key, std::move(handler));
}

void SimulatedSubsystem::setPathFault(size_t index, SimPathFault fault) {
    std::lock_guard lock(mutex_);
    if (fault == SimPathFault::None) pathFaults_.erase(index);
    else pathFaults_[index] = fault;
}

void SimulatedSubsystem::setControllerFault(uint16_t controller, SimPathFault fault) {
    std::lock_guard lock(mutex_);
    if (fault == SimPathFault::None) controllerFaults_.erase(controller);
    else controllerFaults_[controller] = fault;
}

SimRecord SimulatedSubsystem::postEvent(const nlohmann::json& fields, uint8_t location) {
    SimRecord event(kSimEvent);
    for (const auto& [k, v] : fields.items()) event.set(k, v);
    const int64_t now = deviceTime();
    std::lock_guard one(handlerMutex_);
    return storage_.eventLogs[location].post(std::move(event), now);
}

void SimulatedSubsystem::script(Fault fault) {
    if (fault.remaining == 0) return;
    std::lock_guard lock(mutex_);
    faults_.push_back(fault);
}

void SimulatedSubsystem::scriptBusy(unsigned times, std::optional<uint16_t> opcode) {
    script({Fault::Kind::Busy, opcode, times, {}});
}

void SimulatedSubsystem::scriptSense(SimSense sense, unsigned times, std::optional<uint16_t> opcode) {
    script({Fault::Kind::Sense, opcode, times, sense});
}

void SimulatedSubsystem::scriptStall(unsigned times, std::optional<uint16_t> opcode) {
    script({Fault::Kind::Stall, opcode, times, {}});
}

void SimulatedSubsystem::releaseStalls() {
    {
        std::lock_guard lock(mutex_);
        ++stallEpoch_;
        stallsExpired_ = false;
    }
    stallCv_.notify_all();
}

void SimulatedSubsystem::expireStalls() {
    {
        std::lock_guard lock(mutex_);
        ++stallEpoch_;
        stallsExpired_ = true;
    }
    stallCv_.notify_all();
}

bool SimulatedSubsystem::waitForStalled(size_t count) {
    std::unique_lock lock(mutex_);
    // A bound on a test's mistake, not a pause: it returns as soon as the
    // commands hang.
    return stallCv_.wait_for(lock, std::chrono::seconds(10), [&] { return stalled_ >= count; });
}

size_t SimulatedSubsystem::stalledCount() const {
    std::lock_guard lock(mutex_);
    return stalled_;
}

int64_t SimulatedSubsystem::deviceTime() const {
    std::lock_guard lock(mutex_);
    return model_.deviceTime + deviceTimeOffset_;
}

void SimulatedSubsystem::advanceDeviceTime(int64_t seconds) {
    std::lock_guard lock(mutex_);
    deviceTimeOffset_ += seconds;
}

void SimulatedSubsystem::setRecordCapacity(size_t commands) {
    std::lock_guard lock(mutex_);
    recordCapacity_ = commands;
    for (; record_.size() > recordCapacity_; ++recordBase_) record_.pop_front();
}

std::vector<RecordedCommand> SimulatedSubsystem::recorded() const {
    std::lock_guard lock(mutex_);
    return {record_.begin(), record_.end()};
}

std::vector<RecordedCommand> SimulatedSubsystem::recorded(uint16_t opcode) const {
    std::lock_guard lock(mutex_);
    std::vector<RecordedCommand> out;
    std::copy_if(record_.begin(), record_.end(), std::back_inserter(out),
                 [&](const RecordedCommand& r) { return r.opcode() == opcode; });
    return out;
}

void SimulatedSubsystem::clearRecord() {
    std::lock_guard lock(mutex_);
    recordBase_ += record_.size();
    record_.clear();
}

void SimulatedSubsystem::noteOutcome(size_t slot, TaskStatus status) {
    if (slot >= recordBase_ && slot - recordBase_ < record_.size()) record_[slot - recordBase_].outcome = status;
}

std::optional<SimulatedSubsystem::Fault> SimulatedSubsystem::takeFault(const SimCommand& command) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->opcode && (!command.hasSignature() || *it->opcode != command.opcode())) continue;
        Fault taken = *it;
        if (--it->remaining == 0) faults_.erase(it);
        return taken;
    }
    return std::nullopt;
}

SimReply SimulatedSubsystem::dispatch(const SimCommand& command) {
    const bool firmware = command.hasSignature();
    if (!firmware && command.cdbLength == 0) return SimReply::unknownCommand();
    SimHandler handler;
    bool lockSupported;
    {
        std::lock_guard lock(mutex_);
        lockSupported = lockSupported_;
        const SimHandler* found = handlers_.find(firmware ? command.opcode() : rawCommandKey(command.block[0]));
        if (!found) return SimReply::unknownCommand();
        handler = *found;
    }
    // A device without the lock knows the lock family but does not support it.
    if (firmware && !lockSupported && isLockFamily(command.opcode())) return SimReply::fail(kFwUnsupportedCommand);
    std::lock_guard one(handlerMutex_);
    if (lockSupported && firmware && simNeedsConfigLock(command.opcode()) && !lockAdmits(*this, command))
        return SimReply::fail(kFwInvalidLock);
    return handler(*this, command);
}

bool SimulatedSubsystem::configLockSupported() const {
    std::lock_guard lock(mutex_);
    return lockSupported_;
}

void SimulatedSubsystem::setConfigLockSupported(bool supported) {
    std::lock_guard lock(mutex_);
    lockSupported_ = supported;
}

PassThroughResult SimulatedSubsystem::passThrough(uint64_t targetId, uint64_t pathId,
                                                  const PassThroughRequest& request) {
    SimCommand command;
    command.cdbLength = std::min(request.cdb.size(), command.block.size());
    std::copy_n(request.cdb.begin(), command.cdbLength, command.block.begin());
    command.direction = request.direction;
    if (request.direction == DataDirection::ToDevice) command.dataOut = request.data;
    if (request.direction == DataDirection::FromDevice) command.dataCapacity = request.data.size();

    // The paths as the registry published them: a listener told of the
    // arrival may send before attach() has noted the published target.
    platform::devices::DeviceRegistry* registry;
    {
        std::lock_guard lock(mutex_);
        registry = registry_;
    }
    auto published = registry ? registry->target(targetId) : std::nullopt;
    if (!published) return {TaskStatus::DeviceGone, 0, 0, 0};
    auto path = std::find_if(published->paths.begin(), published->paths.end(),
                             [&](const auto& p) { return p.pathId == pathId; });
    if (path == published->paths.end()) return {TaskStatus::DeviceGone, 0, 0, 0};
    command.controller = path->controller;
    const size_t pathIndex = static_cast<size_t>(path - published->paths.begin());

    size_t slot;
    std::optional<Fault> fault;
    {
        std::unique_lock lock(mutex_);
        if (registry_ != registry) return {TaskStatus::DeviceGone, 0, 0, 0};  // detached meanwhile

        slot = SIZE_MAX;  // kept by nobody
        if (recordCapacity_ > 0) {
            if (record_.size() == recordCapacity_) record_.pop_front(), ++recordBase_;
            RecordedCommand& rec = record_.emplace_back();
            rec.pathId = pathId;
            rec.controller = command.controller;
            rec.cdb.assign(request.cdb.begin(), request.cdb.end());
            rec.direction = request.direction;
            rec.dataLength = request.data.size();
            rec.dataOut.assign(command.dataOut.begin(), command.dataOut.end());
            rec.timeoutSeconds = request.timeoutSeconds;
            slot = recordBase_ + record_.size() - 1;
        }

        SimPathFault lasting = SimPathFault::None;
        if (auto it = pathFaults_.find(pathIndex); it != pathFaults_.end()) lasting = it->second;
        else if (auto c = controllerFaults_.find(command.controller); c != controllerFaults_.end()) lasting = c->second;
        if (lasting != SimPathFault::None) {
            const PassThroughResult r = lasting == SimPathFault::Busy ? PassThroughResult{TaskStatus::Busy, 0, 0, kScsiBusy}
                                                                       : PassThroughResult{TaskStatus::TimedOut, 0, 0, 0};
            noteOutcome(slot, r.status);
            return r;
        }

        fault = takeFault(command);
        if (fault && fault->kind == Fault::Kind::Stall) {
            ++stalled_;
            stallCv_.notify_all();
            uint64_t epoch = stallEpoch_;
            stallCv_.wait(lock, [&] { return stallEpoch_ != epoch; });
            --stalled_;
            if (!registry_ || stallsExpired_) {
                auto status = registry_ ? TaskStatus::TimedOut : TaskStatus::DeviceGone;
                noteOutcome(slot, status);
                return {status, 0, 0, 0};
            }
        }
    }

    PassThroughResult result{TaskStatus::Good, 0, 0, 0};
    std::optional<SimSense> sense;
    if (fault && fault->kind == Fault::Kind::Busy) {
        result = {TaskStatus::Busy, 0, 0, kScsiBusy};
    } else if (fault && fault->kind == Fault::Kind::Sense) {
        sense = fault->sense;
    } else {
        SimReply reply = dispatch(command);
        sense = reply.sense;
        if (!sense && request.direction == DataDirection::FromDevice) {
            result.transferred = std::min(reply.data.size(), request.data.size());
            std::copy_n(reply.data.begin(), result.transferred, request.data.begin());
        }
    }
    if (sense) {
        auto bytes = sense->bytes();
        result.status = TaskStatus::CheckCondition;
        result.scsiStatus = sense->status;
        result.senseLength = std::min(bytes.size(), request.sense.size());
        std::copy_n(bytes.begin(), result.senseLength, request.sense.begin());
    }
    std::lock_guard lock(mutex_);
    noteOutcome(slot, result.status);
    return result;
}

}  // namespace testing_support
