// Disk format, unmount and insert-dialog suppression on a subsystem that the
// device registry lists with its host disks, the disk tool being the
// stand-in of testing/ on file-backed disk images (or the Linux form with
// stand-in umount and mkfs tools).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/devices/device_registry.h"
#include "platform/disks/disk_arbitration.h"
#include "platform/fixed_paths.h"
#include "storage/services/diskutil/host_volumes.h"
#include "storage/transport/transport_clock.h"
#include "testing/file_text.h"
#include "testing/stepped_clock.h"
#include "testing/temp_dir.h"
#include "tidecore/disk_util.h"

namespace {

namespace fs = std::filesystem;
namespace dev = platform::devices;
using std::chrono::seconds;
using testing_support::readFile;
using testing_support::writeFile;

const std::string kDiskTool = CORVANE_BINARY_DIR "/testing/programs/corvane_disk_tool";
constexpr const char* kWwn = "2000-0001-5555-4e8c";

class RefusingBackend : public dev::DeviceBackend {
public:
    dev::PassThroughResult passThrough(uint64_t, uint64_t, const dev::PassThroughRequest&) override { return {}; }
};

uint64_t publish(uint64_t wwn, std::vector<dev::LogicalUnit> units) {
    dev::TargetInfo t;
    t.kind = dev::TargetKind::HostAdapter;
    for (int i = 0; i < 8; ++i) t.worldWideName[static_cast<size_t>(i)] = static_cast<uint8_t>(wwn >> (56 - 8 * i));
    t.units = std::move(units);
    return dev::DeviceRegistry::instance().publish(t, std::make_shared<RefusingBackend>()).targetId;
}

class DiskUtil : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("CORVANE_DISK_IMAGES", dir.path().c_str(), 1);
        platform::setFixedPath("diskutil", kDiskTool);
        platform::setFixedPath("mounts", dir.file("mounts"));
        writeFile(dir.file("mounts"), "");
        writeFile(dir.file("disk7"), std::string(4096, '\0'));
        tidecore::setTransportClock(&clock);
        targets.push_back(publish(0x2000000155554e8cULL, {{0, 0x0C, ""}, {3, 0x00, "disk7"}}));
    }
    void TearDown() override {
        // A failed test may leave the suppression running.
        platform::diskArbitration().stopRunning();
        stepped.release();
        tidecore::services::waitForBackgroundWork();
        for (uint64_t id : targets) dev::DeviceRegistry::instance().withdraw(id);
        tidecore::setTransportClock(nullptr);
        ::unsetenv("CORVANE_DISK_IMAGES");
        for (const char* key : {"diskutil", "mounts", "umount", "mkfs_hfsplus"}) platform::setFixedPath(key, "");
    }
    DiskFormatRequest request(uint32_t lun, int32_t scheme = 0, uint32_t fsType = 0, const char* name = "") {
        DiskFormatRequest r{};
        r.dfr_u32Lun = lun;
        r.dfr_s32Scheme = scheme;
        r.dfr_u32FileSystem = fsType;
        std::strncpy(r.dfr_acVolumeName, name, sizeof r.dfr_acVolumeName);
        return r;
    }
    uint32_t formatAndWait(const DiskFormatRequest& r) {
        const uint32_t rc = diskutil_format(kWwn, &r);
        tidecore::services::waitForBackgroundWork();
        return rc;
    }
    std::string stub(const char* name, const std::string& body) {
        writeFile(dir.file(name), "#!/bin/sh\n" + body);
        fs::permissions(dir.file(name), fs::perms::owner_all);
        return dir.file(name);
    }

    testing_support::TempDir dir;
    platform::ManualClock clock;
    testing_support::SteppedClock stepped;
    std::vector<uint64_t> targets;
};

TEST_F(DiskUtil, FormatWritesTheImageAndEndsDone) {
    EXPECT_EQ(formatAndWait(request(3, 1, 3, "Backup")), 0u);
    EXPECT_EQ(diskutil_getFormatStatus(), 0u);
    const std::string header = "CVDISK\nAPMFormat\nCase-sensitive Journaled HFS+\nBackup\n";
    EXPECT_EQ(readFile(dir.file("disk7")).substr(0, header.size() + 1), header + '\0');
    EXPECT_EQ(readFile(dir.file("calls")), "partitionDisk disk7 1 APMFormat Case-sensitive Journaled HFS+ Backup 100%\n");
    EXPECT_EQ(clock.slept(), seconds(3));
    // The default volume name (the WWN also reads without its dashes).
    const DiskFormatRequest plain = request(3);
    EXPECT_EQ(diskutil_format("2000000155554e8c", &plain), 0u);
    tidecore::services::waitForBackgroundWork();
    const std::string plainHeader = "CVDISK\nGPTFormat\nJournaled HFS+\nCorvane Veltrix\n";
    EXPECT_EQ(readFile(dir.file("disk7")).substr(0, plainHeader.size()), plainHeader);
}

TEST_F(DiskUtil, FormatRefusalsAreStoredAsTheStatus) {
    DiskFormatRequest longName = request(3);
    std::memset(longName.dfr_acVolumeName, 'n', sizeof longName.dfr_acVolumeName);
    const struct {
        const char* wwn;
        DiskFormatRequest request;
        uint32_t result;
    } cases[] = {
        {kWwn, request(3, 0, 4), 0x32005},  {kWwn, request(3, 3, 0), 0x32005}, {kWwn, request(3, -1, 0), 0x32005},
        {kWwn, longName, 0x32005},          {"2000-0001-5555-0000", request(3), 0x32006},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(diskutil_format(c.wwn, &c.request), c.result);
        EXPECT_EQ(diskutil_getFormatStatus(), c.result);
    }
    EXPECT_FALSE(fs::exists(dir.file("calls")));
}

TEST_F(DiskUtil, FormatWhoseDiskNeverAppears) {
    EXPECT_EQ(formatAndWait(request(5)), 0x32006u);
    EXPECT_EQ(diskutil_getFormatStatus(), 0x32006u);
    EXPECT_EQ(clock.slept(), seconds(11));
    EXPECT_FALSE(fs::exists(dir.file("calls")));
}

TEST_F(DiskUtil, FormatToolFailuresSetTheStatus) {
    writeFile(dir.file("disk7.busy"), "");
    EXPECT_EQ(formatAndWait(request(3)), 0u);
    EXPECT_EQ(diskutil_getFormatStatus(), 0x32003u);

    // A tool whose error does not name the unmount; a tool that says nothing.
    const struct {
        const char* output;
        uint32_t status;
    } tools[] = {{"echo Started; echo 'Error: -69760: Unable to write'", 0x32002}, {"exit 0", 0}};
    for (const auto& t : tools) {
        platform::setFixedPath("diskutil", stub("tool", std::string(t.output) + "\n"));
        EXPECT_EQ(formatAndWait(request(3)), 0u);
        EXPECT_EQ(diskutil_getFormatStatus(), t.status) << t.output;
    }

    // No disk tool: the Linux form, whose mkfs cannot be run here.
    platform::setFixedPath("diskutil", dir.file("none"));
    platform::setFixedPath("mkfs_hfsplus", dir.file("none"));
    EXPECT_EQ(formatAndWait(request(3)), 0u);
    EXPECT_EQ(diskutil_getFormatStatus(), 0x32004u);
    // ... and with a mkfs that fails.
    platform::setFixedPath("mkfs_hfsplus", stub("mkfs", "echo \"$@\" > '" + dir.file("mkfs.args") + "'; exit 1\n"));
    EXPECT_EQ(formatAndWait(request(3, 0, 0, "Vol")), 0u);
    EXPECT_EQ(diskutil_getFormatStatus(), 0x32002u);
    EXPECT_EQ(readFile(dir.file("mkfs.args")), "-v Vol -J /dev/disk7\n");
}

TEST_F(DiskUtil, UnmountReadsTheToolsVerdict) {
    EXPECT_EQ(diskutil_unmountVolume("disk7"), 0u);
    writeFile(dir.file("disk7.busy"), "");
    EXPECT_EQ(diskutil_unmountVolume("disk7"), 0x31001u);
    EXPECT_EQ(clock.slept(), std::chrono::milliseconds(1000));
    for (const char* bad : {"", "../disk7", "a/b"}) EXPECT_EQ(diskutil_unmountVolume(bad), 0x402u) << bad;
    // The last deciding line counts; no output at all is a failure.
    platform::setFixedPath("diskutil", stub("tool", "echo 'Unmount failed'; echo 'Unmount was successful'\n"));
    EXPECT_EQ(diskutil_unmountVolume("disk7"), 0u);
    platform::setFixedPath("diskutil", stub("tool", "exit 0\n"));
    EXPECT_EQ(diskutil_unmountVolume("disk7"), 0x31001u);

    // The Linux form: every volume of the disk the mount table lists.
    platform::setFixedPath("diskutil", dir.file("none"));
    writeFile(dir.file("mounts"), "/dev/disk7s1 /Volumes/My\\040Disk hfsplus rw 0 0\n"
                                  "/dev/disk70s1 /Volumes/Other hfsplus rw 0 0\n/dev/sda1 / ext4 rw 0 0\n");
    platform::setFixedPath("umount", stub("umount", "echo \"$@\" >> '" + dir.file("umount.args") + "'\n"));
    EXPECT_EQ(diskutil_unmountVolume("disk7"), 0u);
    EXPECT_EQ(readFile(dir.file("umount.args")), "-f /Volumes/My Disk\n");
    platform::setFixedPath("umount", stub("umount", "exit 32\n"));
    EXPECT_EQ(diskutil_unmountVolume("disk7"), 0x31001u);
    platform::setFixedPath("umount", dir.file("none"));
    EXPECT_EQ(diskutil_unmountVolume("disk7"), 0x31003u);
}

TEST_F(DiskUtil, DiskIdsAndLogicalDriveUnmountFindTheUnitsHostDisk) {
    using GetDiskId = uint32_t (*)(const char*, uint32_t, char*, uint32_t);
    struct Case {
        const char* wwn;
        uint32_t lun;
        uint32_t size;
        uint32_t rc;
        const char* disk;
    };
    const Case cases[] = {
        {kWwn, 3, 16, 0, "disk7"},
        {"2000000155554e8c", 3, 6, 0, "disk7"},   // undashed WWN; the name just fits
        {kWwn, 3, 5, 0x402, ""},                  // no room for the NUL
        {kWwn, 0, 16, 0x32006, ""},               // the unit has no host disk
        {kWwn, 9, 16, 0x32006, ""},               // no such unit
        {"2000-0001-5555-0000", 3, 16, 0x32006, ""},
        {nullptr, 3, 16, 0x402, ""},
    };
    for (GetDiskId get : {diskutil_getDiskId, diskutil_getDiskIdTB, diskutil_getDiskIdUSB, diskutil_getDiskIdZ12,
                          diskutil_getDiskIdW8}) {
        for (const Case& c : cases) {
            char disk[16] = "stale";
            EXPECT_EQ(get(c.wwn, c.lun, disk, c.size), c.rc) << (c.wwn ? c.wwn : "null") << " lun " << c.lun;
            EXPECT_STREQ(disk, c.disk);
        }
        EXPECT_EQ(get(kWwn, 3, nullptr, 16), 0x402u);
    }

    // The unmount of a logical drive is the force unmount of its host disk.
    EXPECT_EQ(diskutil_unmountLogdrv(kWwn, 3), 0u);
    writeFile(dir.file("disk7.busy"), "");
    EXPECT_EQ(diskutil_unmountLogdrv(kWwn, 3), 0x31001u);
    EXPECT_EQ(diskutil_unmountLogdrv(kWwn, 0), 0x32006u);
    EXPECT_EQ(diskutil_unmountLogdrv("2000-0001-5555-0000", 3), 0x32006u);
    EXPECT_EQ(clock.slept(), std::chrono::milliseconds(1000));
}

TEST_F(DiskUtil, SuppressionClaimsNewDisksUntilTheUnitsAreThere) {
    tidecore::setTransportClock(&stepped);
    platform::DiskArbitration& arbitration = platform::diskArbitration();
    const DiskPeekParam param{5, nullptr};
    ASSERT_EQ(diskutil_suppressDiskInsertDlg(&param), 0u);
    EXPECT_EQ(diskutil_suppressDiskInsertDlg(&param), 0x108u);
    arbitration.waitRunning();

    // A new disk is claimed and let go a second later.
    targets.push_back(publish(0x2000000155550001ULL, {{0, 0x00, "disk9"}}));
    ASSERT_TRUE(stepped.waitForSleepers());
    EXPECT_TRUE(arbitration.isClaimed("disk9"));
    ASSERT_TRUE(stepped.advanceAndSettle(seconds(1), 0));

    // The stop waits, two seconds a try, for units 3 and 4; 4 never comes.
    DiskPeekStopParam stop{};
    stop.dps_u32LunCount = 2;
    stop.dps_au32Luns[0] = 3;
    stop.dps_au32Luns[1] = 4;
    stop.dps_u32Tries = 3;
    std::strcpy(stop.dps_acWwn, kWwn);
    ASSERT_EQ(diskutil_stopDiskPeek(&stop), 0u);
    ASSERT_TRUE(stepped.waitForSleepers());
    ASSERT_TRUE(stepped.advanceAndSettle(seconds(2)));
    ASSERT_TRUE(stepped.advanceAndSettle(seconds(2)));
    EXPECT_TRUE(arbitration.running());
    stepped.advance(seconds(2));
    tidecore::services::waitForBackgroundWork();
    EXPECT_FALSE(arbitration.running());
    EXPECT_FALSE(arbitration.isClaimed("disk9"));

    // Units that are all there end it at once.
    ASSERT_EQ(diskutil_suppressDiskInsertDlg(&param), 0u);
    arbitration.waitRunning();
    stop.dps_u32LunCount = 1;
    ASSERT_EQ(diskutil_stopDiskPeek(&stop), 0u);
    tidecore::services::waitForBackgroundWork();
    EXPECT_FALSE(arbitration.running());
    tidecore::setTransportClock(&clock);
}

}  // namespace
