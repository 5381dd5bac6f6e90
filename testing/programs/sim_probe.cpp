// Talks to the simulated subsystems of the model file named by
// CORVANE_SIM_MODEL through the real transport: discovery, then the
// subsystem information, controller information, device time and a
// configuration lock taken and given back, each sent through the request pool.
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "storage/transport/comm_line.h"
#include "storage/transport/inband_transport.h"
#include "storage/transport/request_pool.h"
#include "testing/firmware_request.h"
#include "testing/simulator/sim_environment.h"
#include "tidecore/result_codes.h"

namespace {

using namespace tidecore;

// Attaches the simulated subsystems first, then starts the transport, builds a request pool on it
// and discovers devices into a flat table. Each table entry is opened and sent a fixed series of
// requests, with one result line per request. A request that fails is reported and the next one
// still goes out; a discovery error does not change the exit code.
constexpr uint32_t kSlots = 16, kControllers = 4;

// The size of data on entry sets the size of the reply, and data is then replaced by the request's
// own buffer, even on failure. Callers therefore size it again before a request that needs a
// different length.
uint32_t send(ResourcePool* pool, IbHandle* handle, const std::array<uint8_t, 32>& block, std::vector<uint8_t>& data) {
    testing_support::FirmwareRequest r(handle, block, data.size());
    uint32_t rc = r.sendThrough(pool);
    data = r.data;
    return rc;
}

// Copies the bytes out, so the offset need not be aligned; the value is taken in host byte order.
// Nothing checks the range: offset plus the size of T must fit in d.
template <typename T>
T at(const std::vector<uint8_t>& d, size_t offset) {
    T v;
    std::memcpy(&v, &d[offset], sizeof v);
    return v;
}

void report(const char* what, uint32_t rc) { std::printf("    %-24s 0x%x %s\n", what, rc, getErrorDescription(rc)); }

void probe(ResourcePool* pool, const uint8_t* entry) {
    // The first 136 bytes of the entry are copied into a temporary vector so that at can read the
    // path count in bytes 126 and 127.
    std::printf("  %s %s, %u path(s)\n", entry + 8, entry + 32, at<uint16_t>({entry, entry + 136}, 126));
    IbHandle* handle = nullptr;
    if (uint32_t rc = ib_openHandle(entry + kDeviceEntryHeader, &handle)) return report("open", rc);

    std::vector<uint8_t> data(576);
    uint32_t rc = send(pool, handle, testing_support::firmwareBlock(0x0304), data);
    report("subsystem information", rc);
    if (!rc) std::printf("      model %s\n", reinterpret_cast<const char*>(&data[64 + 24]));

    // Back to a zeroed buffer of the size this reply needs, since the previous request replaced
    // the contents.
    data.assign(32768, 0);
    auto info = testing_support::firmwareBlock(0x0301);
    info[14] = 1;
    rc = send(pool, handle, info, data);
    report("controller information", rc);
    if (!rc) std::printf("      controller %u, product id 0x%04X\n", at<uint16_t>(data, 68), at<uint16_t>(data, 64 + 304));

    data.assign(80, 0);
    auto time = testing_support::firmwareBlock(0x0307);
    time[14] = 1;
    rc = send(pool, handle, time, data);
    report("device time", rc);
    if (!rc) std::printf("      %lld s since 1970\n", static_cast<long long>(at<int64_t>(data, 64)));

    auto lock = testing_support::firmwareBlock(0x0107);
    testing_support::putBlockBe(lock, 6, 120, 4);
    rc = send(pool, handle, lock, data);
    report("configuration lock", rc);
    if (!rc) {
        auto release = testing_support::firmwareBlock(0x0108);
        // The release carries byte 64 of the lock's reply, so it is built only after a granted
        // lock and uses a separate empty vector for its own reply.
        release[4] = data[64];
        std::vector<uint8_t> none;
        report("lock released", send(pool, handle, release, none));
    }
    // Reached after every successful open, because no failed request returns early.
    ib_closeHandle(handle);
}

}  // namespace

int main() {
    try {
        auto subs = testing_support::attachModelFromEnvironment();
        std::printf("simulated subsystems attached: %zu\n", subs.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sim_probe: %s\n", e.what());
        return 2;
    }
    // The comma operator prints the error and then makes 1 the exit code.
    if (uint32_t rc = ib_initialize(nullptr)) return report("transport start", rc), 1;
    ResourcePoolConfig config;
    config.ops = commLineOps();
    ResourcePool* pool = nullptr;
    if (uint32_t rc = createResourcePool(&pool, config)) return report("request pool", rc), 1;

    // One block of 16 entries, each sized for 4 controllers; the loop below must step by that same
    // entry size.
    std::vector<uint8_t> table(kSlots * deviceEntrySize(kControllers));
    uint32_t found = 0;
    uint32_t rc = ib_discover(kDeviceTypeSubsystem, table.data(), kSlots, kControllers, &found);
    std::printf("discovery: 0x%x, %u subsystem(s)\n", rc, found);
    for (uint32_t i = 0; i < found; ++i) probe(pool, &table[i * deviceEntrySize(kControllers)]);

    // Taken down in reverse order of creation: the pool works through the transport's lines, so it
    // goes before the transport ends.
    destroyResourcePool(&pool);
    ib_finalize();
    for (auto& s : testing_support::attachModelFromEnvironment()) s->detach();
    return 0;
}
