// A started in-band transport on the process's device registry, with the
// transport clock replaced by a manual one, and simulated subsystems to add.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/time/clock.h"
#include "storage/transport/inband_transport.h"
#include "storage/transport/transport_clock.h"
#include "testing/simulator/simulated_subsystem.h"

namespace transport_tests {

inline testing_support::SimSubsystemModel model(const std::string& serial, uint8_t wwnLast = 1, uint32_t chain = 0,
                                                unsigned controllers = 1) {
    testing_support::SimSubsystemModel m;
    m.serial = serial;
    m.product = "Veltrix " + serial;
    m.wwn[7] = wwnLast;
    m.chain = chain;
    m.controllers.clear();
    for (unsigned i = 0; i < controllers; ++i) m.controllers.emplace_back(static_cast<uint16_t>(i));
    return m;
}

class TransportTest : public ::testing::Test {
protected:
    void SetUp() override { tidecore::setTransportClock(&clock); }
    void TearDown() override {
        for (auto h : handles) tidecore::ib_closeHandle(h);
        tidecore::ib_finalize();
        for (auto& s : subs) s->detach();
        tidecore::ib_setUsbCommandLock(nullptr);
        tidecore::setTransportClock(nullptr);
    }

    std::shared_ptr<testing_support::SimulatedSubsystem> add(testing_support::SimSubsystemModel m) {
        auto s = testing_support::SimulatedSubsystem::create(std::move(m));
        s->attach();
        subs.push_back(s);
        return s;
    }

    // The subsystem table as the transport fills it.
    std::vector<uint8_t> discover(uint32_t& found, uint8_t type = tidecore::kDeviceTypeSubsystem, uint32_t slots = 16) {
        std::vector<uint8_t> table(slots * tidecore::deviceEntrySize(kControllers), 0xCC);
        found = 0;
        lastDiscover = tidecore::ib_discover(type, table.data(), slots, kControllers, &found);
        return table;
    }

    // A handle on path PATH of discovered subsystem ENTRY.
    tidecore::IbHandle* open(uint32_t entry = 0, uint32_t path = 0) {
        uint32_t found = 0;
        auto table = discover(found);
        EXPECT_LT(entry, found);
        tidecore::IbHandle* h = nullptr;
        const uint8_t* rec = &table[entry * tidecore::deviceEntrySize(kControllers) + tidecore::kDeviceEntryHeader +
                                    path * tidecore::kPathRecordSize];
        EXPECT_EQ(tidecore::ib_openHandle(rec, &h), 0u);
        if (h) handles.push_back(h);
        return h;
    }

    static constexpr uint32_t kControllers = 4;
    platform::ManualClock clock;
    std::vector<std::shared_ptr<testing_support::SimulatedSubsystem>> subs;
    std::vector<tidecore::IbHandle*> handles;
    uint32_t lastDiscover = 0;
};

}  // namespace transport_tests
