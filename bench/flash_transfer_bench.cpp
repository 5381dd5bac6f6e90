// Flashing a 16 MiB image to the simulated subsystem (i2_transferCVXFFlashImage:
// the file read piece by piece, each piece framed and sent) against sending
// the same pieces, built beforehand in memory, as bare device commands
// through the same road, in the same run.
//
//   build/release/corvane_bench --benchmark_filter=FlashTransfer
//
// The counter "overhead" is the flash path's time over the bare commands'
// less one (0.10 = 10% slower).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "storage/api/client_access.h"
#include "testing/flash_images.h"
#include "testing/simulated_storage.h"
#include "testing/temp_dir.h"
#include "tidecore/firmware_command.h"
#include "tidecore/i2_flash.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::SimulatedStorage;

// Compares sending a firmware image through the library's flash call with sending equal pieces as
// plain firmware commands. Both transfers go to one simulated subsystem under a single lock, taken
// before the loop and released after it. The bare side's pieces are framed in advance, so file
// reading and framing fall only on the flash side. Each iteration times the two one after the
// other, and their totals give the overhead.
constexpr size_t kImageSize = 16u << 20;
constexpr uint32_t kTimeout = 60;

// Starts from an all-zero block, so fields not set afterwards go out as zero. Every bare command
// carries the key of the lock taken at the start.
FirmwareCommandBlock flashBlock(uint16_t opcode, uint8_t key) {
    FirmwareCommandBlock b{};
    fcb_setOpcode(&b, opcode);
    b.lockKey = key;
    return b;
}

void FlashTransfer(benchmark::State& state) {
    testing_support::SimSubsystemModel model;
    model.controllers.front().set("productId", 0x48D1);
    SimulatedStorage storage({model});
    auto& sim = storage.subsystem();
    const uint64_t device = SimulatedStorage::device();
    testing_support::TempDir dir("flash-bench");
    const std::vector<uint8_t> image = testing_support::buildCvxfImage(0x4912, kImageSize);
    testing_support::writeImageFile(dir.file("web.bin"), image);
    FlashImageParam param{};
    std::snprintf(param.rpf_uTransfer.rpf_u8ImageFilePath, sizeof param.rpf_uTransfer.rpf_u8ImageFilePath, "%s",
                  dir.file("web.bin").c_str());
    ConfigLockRecord lock{};
    if (i2_initializeFlashProcessEx(device, 1, &lock) != 0) state.SkipWithError("no lock");

    // The bare peer's pieces, framed once.
    std::vector<std::vector<uint8_t>> pieces;
    // The last piece takes whatever is left and may be shorter than the others.
    for (size_t at = 0; at < image.size(); at += FLASH_PIECE_PAYLOAD) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(FLASH_PIECE_PAYLOAD, image.size() - at));
        std::vector<uint8_t> piece(IMAGE_CHUNK_HEADER_SIZE + n, 0);
        // The length at offset 32 counts the payload without the header and is stored in the
        // machine's own byte order, unlike the image size in the begin command.
        std::memcpy(&piece[32], &n, 4);
        std::memcpy(&piece[IMAGE_CHUNK_HEADER_SIZE], &image[at], n);
        pieces.push_back(std::move(piece));
    }

    Clock::duration flash{}, bare{};
    int64_t runs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const uint32_t rc = i2_transferCVXFFlashImage(device, 1, &param, &lock);
        const auto t1 = Clock::now();
        // Clearing the simulator's record between the two timed spans keeps it from growing with
        // each run and charges the clearing to neither side.
        sim.clearRecord();

        const auto t2 = Clock::now();
        FirmwareCommandBlock begin = flashBlock(0x1D01, lock.rdl_u8LockKey);
        const uint32_t size = static_cast<uint32_t>(image.size());
        // The size goes out highest byte first: 16 MiB is 0x01000000, so the four parameters
        // become 1, 0, 0, 0.
        begin.parameters[0] = static_cast<uint8_t>(size >> 24);
        begin.parameters[1] = static_cast<uint8_t>(size >> 16);
        begin.parameters[2] = static_cast<uint8_t>(size >> 8);
        begin.parameters[3] = static_cast<uint8_t>(size);
        uint32_t bareRc = tidecore::clientSendFirmware(device, 1, 0, kTimeout, &begin, nullptr, 0);
        for (auto& piece : pieces) {
            FirmwareCommandBlock b = flashBlock(0x1D02, lock.rdl_u8LockKey);
            // The length field has 16 bits, so header and payload together must stay within 65535
            // or the cast would drop the upper bits.
            fcb_setTransferLength(&b, static_cast<uint16_t>(piece.size()));
            // Results are joined with OR, so one failed piece leaves a nonzero value even when
            // later pieces succeed.
            bareRc |= tidecore::clientSendFirmware(device, 1, 0, kTimeout, &b, piece.data(),
                                                   static_cast<uint32_t>(piece.size()));
        }
        const auto t3 = Clock::now();
        sim.clearRecord();
        if (rc != 0 || bareRc != 0) state.SkipWithError("a transfer failed");
        flash += t1 - t0;
        bare += t3 - t2;
        ++runs;
    }
    i2_finalizeFlashProcessEx(device, 1, &lock);
    const double flashMs = std::chrono::duration<double, std::milli>(flash).count() / double(runs);
    const double bareMs = std::chrono::duration<double, std::milli>(bare).count() / double(runs);
    state.counters["flash_ms"] = flashMs;
    state.counters["bare_ms"] = bareMs;
    // Flash at 126 ms against 120 ms bare gives 0.05; a negative value means the flash path was
    // the faster one.
    state.counters["overhead"] = bareMs > 0 ? flashMs / bareMs - 1 : 0;
    state.SetBytesProcessed(static_cast<int64_t>(runs * kImageSize));
}
BENCHMARK(FlashTransfer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
