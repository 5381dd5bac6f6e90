#include "testing/simulator/simulated_switch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <utility>

#include "platform/endian_fields.h"
#include "testing/simulator/sim_handlers.h"
#include "testing/simulator/sim_storage_model.h"

namespace testing_support {
namespace {

namespace dev = platform::devices;

constexpr size_t kIn = 0x000, kOut = 0x400, kCmd = 0x800, kStatus = 0x804, kRet = 0x808;
constexpr size_t kHeader = 628;
constexpr uint32_t kDone = 2;
// The bridge driver's command blocks on the switch's path.
constexpr size_t kCdbSize = 24, kInputSize = 0x400, kReplySize = 80 + 0x40C;
constexpr uint8_t kLoadInput = 0xC1, kRunMethod = 0xC2;
constexpr size_t kMostWaitingInputs = 64;
constexpr uint32_t kMethodNotOpen = 0xE00002CD;
// Download status codes as the switch reports them.
constexpr uint32_t kReady = 0, kHeaderIncorrect = 2, kOffsetIncorrect = 3, kCrcIncorrect = 4, kLengthIncorrect = 5,
                   kComplete = 7, kActivated = 8, kInProgress = 1;

uint32_t le32(const uint8_t* at) {
    uint32_t v = 0;
    std::memcpy(&v, at, sizeof v);
    return v;
}
void put32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, sizeof v); }

// A model's number that T holds as it is, never cut to fit.
template <typename T>
T wholeNumber(const std::string& key, const nlohmann::json& v) {
    if (v.is_number_unsigned() && std::in_range<T>(v.get<uint64_t>())) return static_cast<T>(v.get<uint64_t>());
    if (v.is_number_integer() && std::in_range<T>(v.get<int64_t>())) return static_cast<T>(v.get<int64_t>());
    throw SimFieldError(key, "must be a whole number that fits");
}

}  // namespace

SimulatedSwitch::SimulatedSwitch(std::string name) : name_(std::move(name)) {}

SimulatedSwitch::SimulatedSwitch(const SimSwitchModel& model)
    : temperatureHundredths(model.temperatureHundredths),
      firmwareVersion(model.firmwareVersion),
      chipId(model.chipId),
      name_(model.name) {}

SimulatedSwitch::~SimulatedSwitch() { detach(); }

uint64_t SimulatedSwitch::attach(dev::DeviceRegistry& registry) {
    {
        std::lock_guard lock(mutex_);
        if (registry_) return target_;
    }
    dev::TargetInfo info;
    info.kind = dev::TargetKind::PciBridge;
    info.inquiry.peripheralType = 0x1F;  // no SCSI device type
    info.inquiry.vendor = "Veltrix";
    info.inquiry.product = "PCIe Switch";
    info.serial = name_;
    info.paths.push_back({0, "pcie/" + name_, 0, false});
    // The registry may run a command as soon as the switch is published, so
    // the mutex is not held. It holds the switch while a command runs when
    // the switch is shared; otherwise its owner keeps it past the attachment.
    std::shared_ptr<SimulatedSwitch> self = weak_from_this().lock();
    if (!self) self = std::shared_ptr<SimulatedSwitch>(this, [](SimulatedSwitch*) {});
    const auto published = registry.publish(std::move(info), std::move(self));
    std::lock_guard lock(mutex_);
    registry_ = &registry;
    target_ = published.targetId;
    return target_;
}

void SimulatedSwitch::detach() {
    dev::DeviceRegistry* registry;
    uint64_t target;
    {
        std::lock_guard lock(mutex_);
        registry = std::exchange(registry_, nullptr);
        target = std::exchange(target_, 0);
    }
    if (registry) registry->withdraw(target);
}

bool SimulatedSwitch::attached() const {
    std::lock_guard lock(mutex_);
    return registry_ != nullptr;
}

dev::PassThroughResult SimulatedSwitch::passThrough(uint64_t, uint64_t, const dev::PassThroughRequest& request) {
    std::lock_guard lock(mutex_);
    const auto refuse = [&] {
        // ILLEGAL REQUEST, INVALID COMMAND OPERATION CODE (or field in the block).
        const uint8_t sense[18] = {0x70, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x20, 0};
        const size_t n = std::min(request.sense.size(), sizeof sense);
        std::copy_n(sense, n, request.sense.begin());
        return dev::PassThroughResult{dev::TaskStatus::CheckCondition, 0, n, 2};
    };
    if (request.cdb.size() != kCdbSize) return refuse();
    const uint64_t token = platform::readLe(request.cdb.data(), 8, 8);
    if (request.cdb[0] == kLoadInput) {
        if (request.direction != dev::DataDirection::ToDevice || request.data.size() != kInputSize) return refuse();
        if (!inputs_.count(token)) {
            inputOrder_.push_back(token);
            if (inputOrder_.size() > kMostWaitingInputs) inputs_.erase(inputOrder_.front()), inputOrder_.pop_front();
        }
        inputs_[token].assign(request.data.begin(), request.data.end());
        return {dev::TaskStatus::Good, request.data.size(), 0, 0};
    }
    if (request.cdb[0] == kRunMethod) {
        auto input = inputs_.find(token);
        if (request.direction != dev::DataDirection::FromDevice || request.data.size() < kReplySize ||
            input == inputs_.end())
            return refuse();
        std::copy(input->second.begin(), input->second.end(), gas_.begin() + kIn);
        inputs_.erase(input);
        std::erase(inputOrder_, token);
        std::fill(request.data.begin(), request.data.end(), 0);
        put32(request.data.data(), callMethod(platform::readLe(request.cdb.data(), 16, 8), request.data.data()));
        return {dev::TaskStatus::Good, kReplySize, 0, 0};
    }
    return refuse();
}

uint32_t SimulatedSwitch::callMethod(uint64_t selector, uint8_t* reply) {
    if (refuseMethod) return kMethodNotOpen;
    const auto command = static_cast<uint16_t>(selector & 0xFFFF);
    put32(&gas_[kCmd], command);
    run(command);
    platform::writeLe(reply, 8, le32(&gas_[kRet]), 8);
    std::snprintf(reinterpret_cast<char*>(reply + 16), 64, "%s", "Success");
    std::copy(gas_.begin() + kOut, gas_.begin() + kRet + 4, reply + 80);
    return 0;
}

void SimulatedSwitch::run(uint16_t command) {
    commands.push_back(command);
    const uint8_t* in = &gas_[kIn];
    uint8_t* out = &gas_[kOut];
    std::memset(out, 0, 1024);
    uint32_t ret = 0;
    switch (command) {
        case 0x04: put32(out, static_cast<uint32_t>(temperatureHundredths)); break;
        case 0x05: download(in, out); break;
        case 0x2B:
            if (in[0] == 0xFF) {
                out[0] = activeConfig, out[1] = activeImage;
            } else {
                // Partition ids: 0/1 the images, 2/3 the configurations.
                const Partition* p = in[0] < 2 ? &images[in[0]] : in[0] < 4 ? &configs[in[0] - 2] : nullptr;
                if (!p) ret = 1;
                else put32(out, p->version), put32(out + 4, p->crc);
            }
            break;
        case 0x36:
            out[0] = 3, out[1] = 0xB;
            out[2] = static_cast<uint8_t>(chipId), out[3] = static_cast<uint8_t>(chipId >> 8);
            put32(out + 4, firmwareVersion);
            break;
        default: ret = 1; break;
    }
    put32(&gas_[kRet], ret);
    put32(&gas_[kStatus], kDone);
}

void SimulatedSwitch::download(const uint8_t* in, uint8_t* out) {
    if (in[0] == 1) {  // status
        put32(out, dlStatus);
        return;
    }
    if (in[0] == 2) {  // toggle
        if (in[1]) activeImage ^= 1;
        if (in[2]) activeConfig ^= 1;
        put32(out, dlStatus);
        return;
    }
    const bool dontActivate = in[1] & 1;
    const uint32_t offset = le32(in + 4), length = le32(in + 8), block = le32(in + 12);
    if (offset == 0) incoming_.clear();
    pieceOffsets.push_back(offset);
    if (onPiece) onPiece();
    if (block > 1024 - 16 || offset != incoming_.size() || offset + block > length) {
        dlStatus = offset != incoming_.size() ? kOffsetIncorrect : kLengthIncorrect;
    } else {
        incoming_.insert(incoming_.end(), in + 16, in + 16 + block);
        dlStatus = kInProgress;
        if (incoming_.size() == length) {
            if (length < kHeader || std::memcmp(incoming_.data(), "MSCC_MD ", 8) != 0) {
                dlStatus = kHeaderIncorrect;
            } else if (simCrc32(std::span(incoming_).subspan(kHeader)) != le32(&incoming_[84])) {
                dlStatus = kCrcIncorrect;
            } else {
                const bool config = le32(&incoming_[24]) == 3;
                auto& parts = config ? configs : images;
                uint8_t& active = config ? activeConfig : activeImage;
                Partition& target = parts[active ^ 1];
                target.image = incoming_;
                target.crc = le32(&incoming_[84]);
                target.version = le32(&incoming_[12]);
                if (!dontActivate) active ^= 1;
                dlStatus = dontActivate ? kComplete : kActivated;
            }
        }
    }
    put32(out, dlStatus);
    (void)kReady;
}

std::vector<SimSwitchModel> parseSwitchModels(const nlohmann::json& file) {
    std::vector<SimSwitchModel> out;
    if (!file.is_object() || !file.contains("pciBridges")) return out;
    const auto& list = file.at("pciBridges");
    if (!list.is_array()) throw SimModelError("field \"pciBridges\": expects a list");
    std::set<std::string> names;
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& j = list[i];
        SimSwitchModel m;
        simNamingErrors("pciBridges[" + std::to_string(i) + "]", [&] {
            if (!j.is_object()) throw SimFieldError("", "a switch must be an object");
            for (const auto& [k, v] : j.items()) {
                if (k == "name") m.name = v.get<std::string>();
                else if (k == "temperature") m.temperatureHundredths = wholeNumber<int32_t>(k, v);
                else if (k == "firmwareVersion") m.firmwareVersion = wholeNumber<uint32_t>(k, v);
                else if (k == "chipId") m.chipId = wholeNumber<uint16_t>(k, v);
                else throw SimFieldError(k, "unknown field of a switch");
            }
            if (m.name.empty()) throw SimFieldError("name", "must not be empty");
            if (!names.insert(m.name).second) throw SimFieldError("name", "given twice");
        });
        out.push_back(std::move(m));
    }
    return out;
}

std::vector<SimSwitchModel> loadSwitchModels(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw SimModelError("model file " + path + ": cannot be opened");
    try {
        return parseSwitchModels(nlohmann::json::parse(in));
    } catch (const nlohmann::json::exception& e) {
        throw SimModelError("model file " + path + ": " + e.what());
    } catch (const SimModelError& e) {
        throw SimModelError("model file " + path + ": " + e.what());
    }
}

std::vector<uint8_t> buildSwitchImage(size_t size, uint32_t headerVersion, uint32_t type, bool secure) {
    std::vector<uint8_t> file(std::max(size, kHeader), 0);
    std::memcpy(file.data(), "MSCC_MD ", 8);
    for (size_t i = kHeader; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 13 + 5);
    put32(&file[12], headerVersion);
    put32(&file[24], type);
    put32(&file[84], simCrc32(std::span(file).subspan(kHeader)));
    put32(&file[600], secure ? 1 : 0);
    return file;
}

}  // namespace testing_support
