#include "testing/simulator/simulated_switch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "testing/simulator/sim_handlers.h"

namespace testing_support {
namespace {

constexpr size_t kIn = 0x000, kOut = 0x400, kCmd = 0x800, kStatus = 0x804, kRet = 0x808;
constexpr size_t kHeader = 628;
constexpr uint32_t kDone = 2;
// Download status codes as the switch reports them.
constexpr uint32_t kReady = 0, kHeaderIncorrect = 2, kOffsetIncorrect = 3, kCrcIncorrect = 4, kLengthIncorrect = 5,
                   kComplete = 7, kActivated = 8, kInProgress = 1;

uint32_t le32(const uint8_t* at) {
    uint32_t v = 0;
    std::memcpy(&v, at, sizeof v);
    return v;
}
void put32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, sizeof v); }

}  // namespace

uint64_t SimulatedSwitch::attach() {
    entry_ = platform::pcibridge::attachBridge(std::shared_ptr<SimulatedSwitch>(this, [](SimulatedSwitch*) {}));
    return entry_;
}

void SimulatedSwitch::detach() {
    if (entry_) platform::pcibridge::detachBridge(entry_);
    entry_ = 0;
}

uint32_t SimulatedSwitch::callMethod(uint64_t selector, platform::pcibridge::MethodOutput& out) {
    if (refuseMethod) return platform::pcibridge::kIOReturnNotOpen;
    const auto command = static_cast<uint16_t>(selector & 0xFFFF);
    put32(&gas_[kCmd], command);
    run(command);
    out.data = le32(&gas_[kRet]);
    std::snprintf(out.status, sizeof out.status, "%s", "Success");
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
