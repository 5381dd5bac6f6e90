// A simulated subsystem on a registry of its own, and commands sent to it
// as the transport sends them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "testing/simulator/sim_record.h"
#include "testing/simulator/simulated_subsystem.h"

namespace sim_tests {

using namespace testing_support;
using platform::devices::DataDirection;
using platform::devices::DeviceRegistry;
using platform::devices::PassThroughRequest;
using platform::devices::PassThroughResult;
using platform::devices::TaskStatus;

inline std::array<uint8_t, 32> block(uint16_t opcode) { return firmwareBlock(opcode); }
// Numbers in the command block go in big-endian, while le() reads the data that comes back as
// little-endian.
inline void putBe32(std::array<uint8_t, 32>& b, size_t at, uint32_t v) { putBlockBe(b, at, v, 4); }
inline uint64_t le(const std::vector<uint8_t>& d, size_t at, size_t width) { return getLe(d, at, width); }

// After send(), data holds just the bytes the device transferred; after sendData() it still holds
// the bytes that went out. The sense buffer starts zeroed, so sense[13] reads 0 if nothing was
// written there.
struct Sent {
    PassThroughResult result;
    std::vector<uint8_t> data;
    std::array<uint8_t, 32> sense{};
};

class Simulator : public ::testing::Test {
protected:
    // Gives each test the default model. A test that needs another one calls attach() again, which
    // replaces this device.
    void SetUp() override { attach({}); }

    void attach(SimSubsystemModel model) {
        // The old device leaves the registry before its replacement joins, since both use the same
        // registry.
        if (sim) sim->detach();
        sim = SimulatedSubsystem::create(std::move(model));
        sim->attach(registry);
    }

    // Sends the first 16 bytes of B, as the transport does.
    Sent send(const std::array<uint8_t, 32>& b, size_t room = 80, DataDirection dir = DataDirection::FromDevice,
              size_t path = 0) {
        Sent s;
        // The filler is not zero, so a byte the device counts as transferred but never wrote does
        // not pass for a zeroed field.
        s.data.assign(room, 0xEE);
        PassThroughRequest r{std::span(b.data(), 16), dir, s.data, s.sense, 10};
        auto t = sim->target();
        s.result = registry.passThrough(t.targetId, t.paths.at(path).pathId, r);
        // Cut only after the call, because the request refers to this buffer while the command
        // runs.
        s.data.resize(s.result.transferred);
        return s;
    }

    // Sends B with DATA to the device.
    Sent sendData(const std::array<uint8_t, 32>& b, std::vector<uint8_t> data, size_t path = 0) {
        Sent s;
        s.data = std::move(data);
        PassThroughRequest r{std::span(b.data(), 16), DataDirection::ToDevice, s.data, s.sense, 10};
        auto t = sim->target();
        s.result = registry.passThrough(t.targetId, t.paths.at(path).pathId, r);
        return s;
    }

    // Declared before sim, so it is destroyed after it.
    DeviceRegistry registry;
    std::shared_ptr<SimulatedSubsystem> sim;
};

}  // namespace sim_tests
