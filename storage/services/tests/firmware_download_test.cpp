// The drive firmware download queue on a simulated subsystem: the request
// checks, a download to three drives with one refusing, the percentage of
// each as the workers go, a second download refused while one runs, and the
// image header read within the file.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "storage/services/diskutil/firmware_download_wait.h"
#include "testing/file_text.h"
#include "testing/simulated_storage.h"
#include "testing/simulator/sim_handlers.h"
#include "testing/simulator/sim_model.h"
#include "testing/temp_dir.h"
#include "tidecore/drive_firmware.h"

namespace {

using testing_support::SimulatedStorage;
using testing_support::writeFile;

constexpr uint32_t kPiece = DISKUTIL_FIRMWARE_PIECE_SIZE;

SimulatedStorage storageOf(const char* storageJson) {
    auto model = nlohmann::json::parse(R"({"controllers": [{"id": 0}]})");
    model["storage"] = nlohmann::json::parse(storageJson);
    return SimulatedStorage({testing_support::parseSubsystemModel(model)});
}

// Five free SAS drives of one model; drive 2 refuses firmware, drive 4 is another model.
const char* kDrives = R"({"physicalDrives": [
    {"id": 0, "model": "SIM SAS 1TB"}, {"id": 1, "model": "SIM SAS 1TB"},
    {"id": 2, "model": "SIM SAS 1TB", "refuseFirmware": 1}, {"id": 3, "model": "SIM SAS 1TB"},
    {"id": 4, "model": "SIM SAS 2TB"}]})";

class FirmwareDownload : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(diskutil_initialize(), 0u); }
    void TearDown() override { diskutil_finalize(); }
    FirmwareDownloadRequest request(std::vector<uint16_t> targets, const std::string& image = "") {
        FirmwareDownloadRequest r{};
        r.fdr_u8TargetKind = DISKUTIL_TARGET_PHYSICAL_DRIVES;
        r.fdr_u16TargetCount = static_cast<uint16_t>(targets.size());
        std::copy(targets.begin(), targets.end(), r.fdr_au16Targets);
        std::strncpy(r.fdr_acImagePath, image.c_str(), sizeof r.fdr_acImagePath - 1);
        return r;
    }
    testing_support::TempDir dir;
};

TEST_F(FirmwareDownload, RequestChecks) {
    SimulatedStorage storage = storageOf(kDrives);
    const uint64_t dev = SimulatedStorage::device();
    EXPECT_EQ(diskutil_initialize(), 0x8058u);
    auto tooMany = request({1});
    tooMany.fdr_u16TargetCount = DISKUTIL_MAX_DOWNLOAD_TARGETS + 1;
    auto otherKind = request({1});
    otherKind.fdr_u8TargetKind = 3;
    const struct {
        FirmwareDownloadRequest request;
        uint32_t result;
    } cases[] = {
        {request({2, 3, 2}), 0x4024}, {request({0}), 0x4023}, {request({4000}), 0x4023},
        {request({1, 5}), 0x4027},    {request({7}), 0x4020}, {request({}), 0x402},
        {tooMany, 0x402},             {otherKind, 0x402},
    };
    for (const auto& c : cases) {
        storage.subsystem().clearRecord();
        EXPECT_EQ(diskutil_downloadFirmware(dev, 1, &c.request), c.result);
        if (c.result == 0x4024) {
            EXPECT_TRUE(storage.subsystem().recorded(0x0408).empty());
        }
        EXPECT_TRUE(storage.subsystem().recorded(0x0411).empty());
    }
    EXPECT_EQ(diskutil_downloadFirmware(dev, 1, nullptr), 0x402u);
    ASSERT_EQ(diskutil_finalize(), 0u);
    const auto one = request({1});
    DownloadProgress progress{};
    EXPECT_EQ(diskutil_downloadFirmware(dev, 1, &one), 0x200000u);
    EXPECT_EQ(diskutil_getDownloadPercentage(dev, 1, &progress), 0x200000u);
    ASSERT_EQ(diskutil_initialize(), 0u);
}

TEST_F(FirmwareDownload, ThreeDrivesOneRefusingWhileTheOthersReachOneHundred) {
    SimulatedStorage storage = storageOf(kDrives);
    const uint64_t dev = SimulatedStorage::device();
    auto& sub = storage.subsystem();
    const std::string image = dir.file("drive.fw");
    writeFile(image, std::string(3 * kPiece + 100, 'f'));  // four pieces

    // Each piece as the device gets it: the percentage the caller sees then.
    // The first piece waits until the test lets it go.
    const testing_support::SimHandler device = *testing_support::defaultHandlerTable().find(0x0411);
    std::mutex mutex;
    std::condition_variable changed;
    bool held = true, holding = false;
    std::map<uint16_t, std::vector<uint32_t>> seen;
    sub.setHandler(0x0411, [&](testing_support::SimulatedSubsystem& s, const testing_support::SimCommand& c) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            holding = true;
            changed.notify_all();
            changed.wait(lock, [&] { return !held; });
        }
        DownloadProgress now{};
        diskutil_getDownloadPercentage(dev, 1, &now);
        for (uint16_t i = 0; i < now.dp_u16TargetCount; ++i)
            if (now.dp_aTargets[i].dpr_u32Target == c.be16(6) + 1u) {
                std::lock_guard<std::mutex> lock(mutex);
                seen[c.be16(6)].push_back(now.dp_aTargets[i].dpr_u32Percentage);
            }
        return device(s, c);
    });

    const auto r = request({2, 3, 4}, image);
    ASSERT_EQ(diskutil_downloadFirmware(dev, 1, &r), 0u);
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return holding; });
    }
    DownloadProgress progress{};
    ASSERT_EQ(diskutil_getDownloadPercentage(dev, 1, &progress), 0u);
    EXPECT_EQ(progress.dp_u16TargetCount, 3);
    EXPECT_EQ(progress.dp_u8TargetKind, DISKUTIL_TARGET_PHYSICAL_DRIVES);
    EXPECT_EQ(progress.dp_aTargets[2].dpr_u32Target, 4u);
    EXPECT_EQ(progress.dp_aTargets[2].dpr_u32State, DISKUTIL_DOWNLOAD_WAITING);  // two workers, three drives
    // A second download while this one runs is refused.
    EXPECT_EQ(diskutil_downloadFirmware(dev, 1, &r), 0x108u);
    {
        std::lock_guard<std::mutex> lock(mutex);
        held = false;
        changed.notify_all();
    }
    tidecore::services::waitForDownloadWorkers();

    ASSERT_EQ(diskutil_getDownloadPercentage(dev, 1, &progress), 0u);
    for (int i = 0; i < 3; ++i) {
        const DownloadProgressRecord& p = progress.dp_aTargets[i];
        EXPECT_EQ(p.dpr_u32Percentage, 100u) << p.dpr_u32Target;
        const bool refused = p.dpr_u32Target == 3;
        EXPECT_EQ(p.dpr_u32State, refused ? DISKUTIL_DOWNLOAD_FAILED : DISKUTIL_DOWNLOAD_DONE) << p.dpr_u32Target;
        EXPECT_EQ(p.dpr_u32Result != 0, refused) << p.dpr_u32Target;
    }
    for (uint16_t id : {1, 3}) {
        EXPECT_EQ(seen[id], (std::vector<uint32_t>{0, 25, 50, 75})) << id;
        const auto& drive = *sub.storage().find(sub.storage().drives, id);
        EXPECT_EQ(drive.number("receivedBytes"), 3 * kPiece + 100) << id;
        EXPECT_EQ(drive.number("downloads"), 1u) << id;
        EXPECT_EQ(drive.number("downloadMode"), 0u) << id;  // SAS
    }
    EXPECT_EQ(seen[2].size(), 1u);  // the refused drive got no further than its first piece
    EXPECT_EQ(sub.recorded(0x0105).size(), 3u);  // a unique command id per drive

    // Once done, the queue takes the next download (a missing image fails each drive).
    const auto missing = request({2}, dir.file("none"));
    ASSERT_EQ(diskutil_downloadFirmware(dev, 1, &missing), 0u);
    tidecore::services::waitForDownloadWorkers();
    ASSERT_EQ(diskutil_getDownloadPercentage(dev, 1, &progress), 0u);
    EXPECT_EQ(progress.dp_aTargets[0].dpr_u32Result, 0x11du);
}

std::string part(uint32_t payload) {
    std::string p = "PMC" + std::string(13, '\0');
    p += static_cast<char>(payload >> 24);
    p += static_cast<char>(payload >> 16);
    p += static_cast<char>(payload >> 8);
    p += static_cast<char>(payload);
    return p + std::string(payload + 28 - 20, 'x');
}

TEST_F(FirmwareDownload, ImageHeaderIsReadWithinTheFile) {
    const std::string header = std::string("SIGN") + '\x02' + '\x01' + '\x07' + '\x2A';
    const struct {
        std::string image;
        uint32_t result;
    } cases[] = {
        {part(100) + header, 0},
        {part(10) + part(20) + part(30) + header + "trailing", 0},
        {part(100).substr(0, 90), 0x11d},                            // a part past the end
        {"XYZ" + header, 0x11d},
        {part(16), 0x11d},                     // the parts fill the file: no header
        {part(16) + header.substr(0, 6), 0x11d},  // a header cut short
    };
    uint8_t version[4];
    for (size_t i = 0; i < std::size(cases); ++i) {
        writeFile(dir.file("image"), cases[i].image);
        const auto r = request({1}, dir.file("image"));
        std::memset(version, 0, sizeof version);
        EXPECT_EQ(diskutil_getImageInfo(&r, version), cases[i].result) << i;
        if (cases[i].result == 0) {
            EXPECT_EQ(version[0], 2) << i;
            EXPECT_EQ(version[3], 0x2A) << i;
        }
    }
    const auto none = request({1}, dir.file("none"));
    EXPECT_EQ(diskutil_getImageInfo(&none, version), 0x11du);
    EXPECT_EQ(diskutil_getImageInfo(nullptr, version), 0x402u);
}

}  // namespace
