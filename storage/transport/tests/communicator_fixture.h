// A communicator on a started transport, with simulated subsystems behind it.
#pragma once

#include "storage/transport/communicator.h"
#include "storage/transport/tests/transport_fixture.h"
#include "tidecore/result_codes.h"

namespace transport_tests {

// The firmware error code a device's completion CODE arrives as.
inline uint32_t senseError(const testing_support::SimSense& sense) {
    auto bytes = sense.bytes();
    return formCMICErrorCode(sense.status, bytes.data(), static_cast<uint32_t>(bytes.size()));
}
inline uint32_t firmwareError(uint16_t code) { return senseError(testing_support::SimSense::firmware(code)); }

inline DeviceId subsystem(uint16_t n) { return makeDeviceId(n, 0); }

class CommunicatorTest : public TransportTest {
protected:
    void TearDown() override {
        if (comm) tidecore::icc_destroyI2IPCClientComm(&comm);
        TransportTest::TearDown();
    }

    // Starts the transport and makes the communicator.
    void start(tidecore::CommParams params = {}) {
        params.controllers = kControllers;
        ASSERT_EQ(tidecore::ib_initialize(nullptr), 0u);
        ASSERT_EQ(tidecore::icc_createI2IPCClientComm(&comm, params), 0u);
    }

    // A group 5 request of SESSION on DEVICE.
    uint32_t lock(uint8_t variant, uint32_t session, tidecore::LockStatus* out = nullptr, uint32_t duration = 300,
                  uint8_t force = 0, DeviceId device = subsystem(1)) {
        tidecore::LockRequest in{};
        in.duration = duration;
        in.force = force;
        tidecore::LockStatus status{};
        uint32_t rc = tidecore::icc_sendI2Request(comm, device, session, tidecore::kRequestGroupLock, variant, 1, 10,
                                                  &in, &status, sizeof in, sizeof status);
        if (out) *out = status;
        return rc;
    }

    // A firmware command block for OPCODE sent as icc_sendFwIoctlRequest.
    uint32_t command(uint16_t opcode, uint32_t session, DeviceId device = subsystem(1), uint32_t timeout = 10) {
        FirmwareCommandBlock block{};
        fcb_setOpcode(&block, opcode);
        return tidecore::icc_sendFwIoctlRequest(comm, device, session, 0, timeout, &block, nullptr, 0);
    }

    static std::vector<uint16_t> opcodes(const std::vector<testing_support::RecordedCommand>& record) {
        std::vector<uint16_t> out;
        for (const auto& r : record) out.push_back(r.opcode());
        return out;
    }

    tidecore::Communicator* comm = nullptr;
};

}  // namespace transport_tests
