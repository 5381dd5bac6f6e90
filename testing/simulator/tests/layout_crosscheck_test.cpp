// The simulator's own tables against the library's, where the library has
// them: a disagreement is a fault in one of the two.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>

#include "storage/api/firmware_command_table.h"
#include "storage/transport/controller_cache_fill.h"
#include "testing/simulator/sim_handlers.h"
#include "testing/simulator/sim_layouts.h"
#include "tidecore/reqdata.h"

namespace {

using namespace testing_support;
using tidecore::CacheRecord;

TEST(LayoutCrossCheck, TheConfigurationLockSetIsTheCommandTablesAutomaticLock) {
    for (uint32_t op = 0; op <= 0xFFFF; ++op) {
        const auto* row = tidecore::findFirmwareCommand(static_cast<uint16_t>(op));
        EXPECT_EQ(simNeedsConfigLock(static_cast<uint16_t>(op)), row && row->autoLock) << std::hex << op;
    }
}

const SimField& fieldOf(const SimLayout& layout, const char* name) {
    const SimField* f = layout.find(name);
    if (!f) throw std::logic_error(std::string(name) + " is not a field of " + layout.family);
    return *f;
}

const SimLayout& controllerPage(uint8_t page) {
    const SimLayout* pages[] = {&kSimControllerPage0, &kSimControllerPage1, &kSimControllerPage2};
    return *pages[page];
}

void expectSameField(const tidecore::ControllerInfoField& library, const char* name) {
    SCOPED_TRACE(name);
    const SimField& f = fieldOf(controllerPage(library.page), name);
    EXPECT_EQ(f.offset, library.offset);
    EXPECT_EQ(f.width, library.width);
}

TEST(LayoutCrossCheck, ControllerPagesHoldTheCacheFieldsWhereTheLibraryReadsThem) {
    expectSameField(tidecore::kCtrlInfoControllerId, "id");
    expectSameField(tidecore::kCtrlInfoProductId, "productId");
    expectSameField(tidecore::kCtrlInfoType, "type");
    expectSameField(tidecore::kCtrlInfoMode, "mode");
    expectSameField(tidecore::kCtrlInfoControllers, "controllers");

    // The cache member each simulator field stands for.
    struct Row {
        const char* field;
        CacheRecord to;
        size_t at;
    };
    const Row rows[] = {
        {"controllers", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u8NumControllers)},
        {"hostPorts", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u8NumHostPorts)},
        {"pageItems", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u8CtrlPageItems)},
        {"hostInterface", CacheRecord::FeatureBits, offsetof(FeatureBits, fb_u32HostInterface)},
        {"maxLogicalDrives", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxLogDrv)},
        {"maxDiskArrays", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxDiskArray)},
        {"maxSpares", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxSpare)},
        {"firstSpareId", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16FirstSpareId)},
        {"lastSpareId", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16LastSpareId)},
        {"maxDrivesPerArray", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxPhyDrvPerArray)},
        {"maxLogicalDrivesPerArray", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxLogDrvPerArray)},
        {"maxAxles", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxAxles)},
        {"maxRaid5AxleDrives", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxRaid5AxleDrives)},
        {"maxRaid6AxleDrives", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxRaid6AxleDrives)},
        {"maxArrayListWords", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxArrayListWords)},
        {"maxArraysPerSpare", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxArraysPerSpare)},
        {"maxPhysicalDrives", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxPhyDrv)},
        {"raidLevels", CacheRecord::FeatureBits, offsetof(FeatureBits, fb_u32RaidLevels)},
        {"stripeSizes", CacheRecord::FeatureBits, offsetof(FeatureBits, fb_u16StripeSizes)},
        {"migration", CacheRecord::FeatureBits, offsetof(FeatureBits, fb_u8Migration)},
        {"flashProgress", CacheRecord::FeatureBits, offsetof(FeatureBits, fb_u8FlashProgress)},
        {"noUniqueCommandId", CacheRecord::FeatureBits, offsetof(FeatureBits, fb_u8NoUniqueCmdId)},
    };
    size_t count = 0;
    const tidecore::CacheFieldRow* library = tidecore::cacheFieldRows(&count);
    ASSERT_EQ(count, std::size(rows));
    for (size_t i = 0; i < count; ++i) {
        const auto& lib = library[i];
        const Row* mine = nullptr;
        for (const auto& r : rows)
            if (r.to == lib.to && r.at == lib.at) mine = &r;
        ASSERT_NE(mine, nullptr) << "library row " << i;
        expectSameField(lib.from, mine->field);
    }
}

FeatureBits features() {
    FeatureBits f{};
    f.fb_u32HostInterface = 1;
    return f;
}

FirmwareCapabilities capabilities() {
    FirmwareCapabilities c{};
    c.fc_u16MaxLogDrv = 32;
    c.fc_u16MaxDiskArray = 16;
    c.fc_u16MaxSpare = 8;
    c.fc_u16FirstSpareId = 100;
    c.fc_u16LastSpareId = 107;
    c.fc_u16MaxArraysPerSpare = 1;
    c.fc_u16MaxPhyDrv = 64;
    c.fc_u8NumControllers = 2;
    c.fc_u8NumHostPorts = 2;
    c.fc_u8CtrlPageItems = 1;
    return c;
}

using PagedCheck = uint32_t (*)(const FeatureBits*, const FirmwareCapabilities*, ObjectQueryRequest*, uint32_t*);

// The length the library's request check asks for one object.
uint32_t checkedLength(PagedCheck check, uint16_t page, uint32_t start, uint16_t arraysPerSpare) {
    const FeatureBits f = features();
    FirmwareCapabilities c = capabilities();
    c.fc_u16MaxArraysPerSpare = arraysPerSpare;
    ObjectQueryRequest r{};
    r.oqr_u32StartId = start;
    r.oqr_u32Count = 1;
    r.oqr_u16PageCode = page;
    uint32_t length = 60000;
    EXPECT_EQ(check(&f, &c, &r, &length), 0u);
    return length - 64;
}

TEST(LayoutCrossCheck, RecordSizesAreWhatTheRequestChecksMakeRoomFor) {
    struct Row {
        const char* what;
        PagedCheck check;
        uint16_t page;
        size_t simulator;
        uint32_t start = 0;
        uint16_t arraysPerSpare = 1;  // the disk array and spare sizes grow with it
    };
    const Row rows[] = {
        {"controller page 0", reqdata_checkReqParamCtrlInfo, 0, kSimControllerPage0.size},
        {"controller page 1", reqdata_checkReqParamCtrlInfo, 1, kSimControllerPage1.size},
        {"controller page 2", reqdata_checkReqParamCtrlInfo, 2, kSimControllerPage2.size},
        {"controller settings", reqdata_checkReqParamGetCtrlSettings, 0, kSimControllerSettings.size},
        {"physical drive page 0", reqdata_checkReqParamPhyDrvInfo, 0, kSimDrivePage0.size},
        {"physical drive page 1", reqdata_checkReqParamPhyDrvInfo, 1, kSimDrivePage1.size},
        {"physical drive page 3", reqdata_checkReqParamPhyDrvInfo, 3, kSimDrivePage3.size},
        {"physical drive pages 0 and 1", reqdata_checkReqParamPhyDrvInfo, 0xFF, kSimDrivePage0.size + kSimDrivePage1.size},
        {"physical drive settings", reqdata_checkReqParamGetPDSettings, 0, kSimDriveSettings.size},
        {"logical drive", reqdata_checkReqParamLogDrvInfo, 0, kSimLogicalDrive.size},
        {"logical drive settings", reqdata_checkReqParamGetLDSettings, 0, kSimLogicalDriveSettings.size},
        {"disk array", reqdata_checkReqParamGetArrayInfo, 0, kSimDiskArray.size},
        {"disk array settings", reqdata_checkReqParamGetArraySettings, 0, kSimDiskArraySettings.size, 0, 2},
        {"spare", reqdata_checkReqParamSpareInfo, 0, kSimSpare.size, 100},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(checkedLength(r.check, r.page, r.start, r.arraysPerSpare), r.simulator);
    }

    using StatsCheck = uint32_t (*)(const FeatureBits*, const FirmwareCapabilities*, const void*, uint32_t*);
    const struct {
        const char* what;
        StatsCheck check;
        const SimLayout& layout;
    } stats[] = {
        {"controller statistics", reqdata_checkReqParamCtrlStats, kSimControllerStats},
        {"logical drive statistics", reqdata_checkReqParamLogDrvStats, kSimLogicalDriveStats},
        {"physical drive statistics", reqdata_checkReqParamPhyDrvStats, kSimDriveStats},
    };
    for (const auto& s : stats) {
        SCOPED_TRACE(s.what);
        const FeatureBits f = features();
        const FirmwareCapabilities c = capabilities();
        const uint32_t request[2] = {0, 1};
        uint32_t exact = static_cast<uint32_t>(72 + s.layout.size), shorter = exact - 1;
        EXPECT_EQ(s.check(&f, &c, request, &exact), 0u);
        EXPECT_EQ(s.check(&f, &c, request, &shorter), 0x107u);
    }
}

}  // namespace
