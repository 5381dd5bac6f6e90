// A firmware command block with its data buffer, made into the request and
// work that the request pool takes, as the communication layer makes them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "storage/transport/comm_line.h"
#include "storage/transport/request_pool.h"

namespace testing_support {

struct FirmwareRequest {
    std::array<uint8_t, 32> block;
    std::vector<uint8_t> data;
    tidecore::I2Request request;
    tidecore::CommWork work;

    FirmwareRequest(tidecore::IbHandle* handle, const std::array<uint8_t, 32>& b, size_t length,
                    uint8_t direction = tidecore::kDirectionFromDevice, uint32_t timeout = 10)
        : block(b), data(length) {
        request.timeout = timeout;
        request.direction = direction;
        request.commandLength = 32;
        request.command = block.data();
        request.data = data.data();
        request.dataLength = static_cast<uint32_t>(data.size());
        work = {handle, &request};
    }
    FirmwareRequest(const FirmwareRequest&) = delete;  // work points into it
    FirmwareRequest& operator=(const FirmwareRequest&) = delete;

    // The pool's failure, else the request's outcome.
    uint32_t sendThrough(tidecore::ResourcePool* pool) {
        uint32_t rc = tidecore::assignWorkToResource(pool, &work);
        return rc ? rc : request.status;
    }
};

}  // namespace testing_support
