// Request checks of iSCSI, initiators and LUN mapping, statistics, Fibre
// Channel ports and the network service settings.
#include <gtest/gtest.h>

#include <cstring>

#include "controller_fixture.h"
#include "tidecore/reqdata.h"
#include "tidecore/result_codes.h"

namespace {

using decode_test::Bytes;
using decode_test::Controller;

using ReadCheck = uint32_t (*)(const void*, uint32_t*);

struct ReadCase {
    const char* name;
    ReadCheck check;
    Bytes request;
    uint32_t length;
    uint32_t result;
    uint32_t lengthAfter;  // also on failure: what the check leaves
};

// iSCSI request: byte 1 port, byte 2 kind, u32 count at 4.
Bytes iscsi(uint8_t port, uint8_t kind, uint32_t count = 0) {
    Bytes b(8);
    b.u8(1, port).u8(2, kind).u32(4, count);
    return b;
}
Bytes pair(uint32_t first, uint32_t second) {
    Bytes b(8);
    b.u32(0, first).u32(4, second);
    return b;
}
Bytes fc(uint8_t port, uint8_t kind = 0) {
    Bytes b(2);
    b.u8(0, port).u8(1, kind);
    return b;
}
Bytes halves(uint16_t at2, uint16_t at4, uint16_t at6) {
    Bytes b(8);
    b.u16(2, at2).u16(4, at4).u16(6, at6);
    return b;
}

TEST(HostReadChecks, Table) {
    const uint32_t big = 70000;
    std::vector<ReadCase> cases = {
        {"iscsi node", reqdata_checkReqParamGetiSCSIInfo, iscsi(0, 1), big, I2_RC_NO_ERROR, 412},
        {"iscsi port 3", reqdata_checkReqParamGetiSCSIInfo, iscsi(3, 2), big, I2_RC_NO_ERROR, 104},
        {"iscsi all ports", reqdata_checkReqParamGetiSCSIInfo, iscsi(255, 12), big, I2_RC_NO_ERROR,
         224},
        {"iscsi port 4", reqdata_checkReqParamGetiSCSIInfo, iscsi(4, 2), big, I2_RC_INVALID_PORT_ID,
         big},
        {"iscsi kind 9 all ports", reqdata_checkReqParamGetiSCSIInfo, iscsi(255, 9), big,
         I2_RC_INVALID_PORT_ID, big},
        {"iscsi sessions", reqdata_checkReqParamGetiSCSIInfo, iscsi(255, 11, 128), big,
         I2_RC_NO_ERROR, 58432},
        {"iscsi sessions 129", reqdata_checkReqParamGetiSCSIInfo, iscsi(0, 11, 129), big,
         I2_RC_INVALID_ISCSI_SESSION, big},
        {"iscsi kind 16", reqdata_checkReqParamGetiSCSIInfo, iscsi(0, 16), 65534,
         I2_RC_BUFFER_IS_TOO_SMALL, 65534},
        {"iscsi kind 3", reqdata_checkReqParamGetiSCSIInfo, iscsi(0, 3), big,
         I2_RC_INVALID_PARAMETER, big},
        {"iscsi settings 20", reqdata_checkReqParamGetiSCSISettings, iscsi(0, 20), big,
         I2_RC_NO_ERROR, 412},
        {"iscsi settings 12 port 4", reqdata_checkReqParamGetiSCSISettings, iscsi(4, 12), big,
         I2_RC_NO_ERROR, 88},
        {"iscsi settings 12 all", reqdata_checkReqParamGetiSCSISettings, iscsi(255, 12), big,
         I2_RC_NO_ERROR, 136},
        {"iscsi settings 2 port 4", reqdata_checkReqParamGetiSCSISettings, iscsi(4, 2), big,
         I2_RC_INVALID_PORT_ID, big},
        {"iscsi settings kind 9", reqdata_checkReqParamGetiSCSISettings, iscsi(0, 9), big,
         I2_RC_NOT_IMPLEMENTED, big},
        {"slp one port", reqdata_checkReqParamGetSLP, iscsi(1, 0), big, I2_RC_NO_ERROR, 96},
        {"slp all", reqdata_checkReqParamGetSLP, iscsi(255, 0), big, I2_RC_NO_ERROR, 168},
        {"isns all, small", reqdata_checkReqParamGetISNS, iscsi(255, 0), 1319,
         I2_RC_BUFFER_IS_TOO_SMALL, 1319},
        {"isns port 5", reqdata_checkReqParamGetISNS, iscsi(5, 0), big, I2_RC_INVALID_PORT_ID, big},
        {"node list", reqdata_checkReqParamGetNodeList, halves(2, 0, 0), big, I2_RC_NO_ERROR,
         65535},
        {"node kind 3", reqdata_checkReqParamGetNodeList, halves(3, 0, 0), big,
         I2_RC_INVALID_PARAMETER, big},
        {"node list small", reqdata_checkReqParamGetNodeList, halves(0, 0, 0), 65534,
         I2_RC_BUFFER_IS_TOO_SMALL, 65534},
        {"chap read", reqdata_checkReqParamGetChap, halves(0, 255, 2), big, I2_RC_NO_ERROR,
         80 + 368 * 2},
        {"chap count 0", reqdata_checkReqParamGetChap, halves(0, 0, 0), big, I2_RC_INVALID_COUNT,
         big},
        {"chap index 256", reqdata_checkReqParamGetChap, halves(0, 256, 1), big,
         I2_RC_INVALID_PARAMETER, big},
        {"initiators", reqdata_checkReqParamGetInitiator, pair(127, 3), 72 + 264 * 3,
         I2_RC_NO_ERROR, 72 + 264 * 3},
        {"initiators do not fit", reqdata_checkReqParamGetInitiator, pair(0, 3), 72 + 264 * 3 - 1,
         I2_RC_BUFFER_IS_TOO_SMALL, 72 + 264 * 3 - 1},
        {"initiator index 128", reqdata_checkReqParamGetInitiator, pair(128, 1), big,
         I2_RC_INVALID_INITIATOR_INDEX, big},
        {"initiator count 0", reqdata_checkReqParamGetInitiator, pair(0, 0), big,
         I2_RC_INVALID_COUNT, big},
        {"initiator count wraps in 32 bits", reqdata_checkReqParamGetInitiator,
         pair(0, 0x10000000), big, I2_RC_BUFFER_IS_TOO_SMALL, big},
        {"lmm table", reqdata_checkReqParamGetLMM, pair(255, 2), big, I2_RC_NO_ERROR,
         72 + 272 * 2},
        {"lmm index 256", reqdata_checkReqParamGetLMM, pair(256, 2), big,
         I2_RC_INVALID_LMM_INITIATOR_INDEX, big},
        {"lmm count wraps in 32 bits", reqdata_checkReqParamGetLMM, pair(0, 0x0F0F0F10), big,
         I2_RC_BUFFER_IS_TOO_SMALL, big},
        {"fc info", reqdata_checkReqParamFCGetInfo, fc(2), big, I2_RC_NO_ERROR, 940},
        {"fc info port 3", reqdata_checkReqParamFCGetInfo, fc(3), big, I2_RC_INVALID_PORT_ID, big},
        {"fc setting small gets the size", reqdata_checkReqParamFCGetSetting, fc(0), 100,
         I2_RC_BUFFER_IS_TOO_SMALL, 144},
        {"fc logged in", reqdata_checkReqParamFCGetLoggedInDevice, fc(1), big, I2_RC_NO_ERROR,
         16456},
        {"fc initiators on any port", reqdata_checkReqParamFCGetInitiatorList, fc(9), big,
         I2_RC_NO_ERROR, 12872},
        {"fc port info both", reqdata_checkReqParamFCGetPortInfo, fc(255, 0), big, I2_RC_NO_ERROR,
         64 + 2 * 876},
        {"fc port info kind 3", reqdata_checkReqParamFCGetPortInfo, fc(1, 3), 100,
         I2_RC_BUFFER_IS_TOO_SMALL, 64 + 116},
        {"fc port info kind 4", reqdata_checkReqParamFCGetPortInfo, fc(0, 4), big,
         I2_RC_INVALID_PAGE_CODE, big},
        {"fc port info port 2", reqdata_checkReqParamFCGetPortInfo, fc(2, 0), big,
         I2_RC_INVALID_PORT_ID, big},
    };
    for (ReadCase& k : cases) {
        SCOPED_TRACE(k.name);
        uint32_t length = k.length;
        EXPECT_EQ(k.check(k.request.get(), &length), k.result);
        EXPECT_EQ(length, k.lengthAfter);
        EXPECT_EQ(k.check(nullptr, &length), I2_RC_INVALID_PARAMETER);
    }
}

TEST(HostReadChecks, StatisticsLimitsAndCap) {
    Controller c;
    using Stats = uint32_t (*)(const FeatureBits*, const FirmwareCapabilities*, const void*,
                               uint32_t*);
    struct Case {
        Stats check;
        uint32_t id, count, length, result, lengthAfter;
    } cases[] = {
        {reqdata_checkReqParamCtrlStats, 1, 2, 4096, I2_RC_NO_ERROR, 72 + 208},
        {reqdata_checkReqParamCtrlStats, 2, 1, 4096, I2_RC_INVALID_CONTROLLER_ID, 4096},
        {reqdata_checkReqParamCtrlStats, 0, 0, 4096, I2_RC_INVALID_COUNT, 4096},
        {reqdata_checkReqParamPhyDrvStats, 63, 1000, 65535, I2_RC_NO_ERROR, 65535},
        {reqdata_checkReqParamPhyDrvStats, 64, 1, 65535, I2_RC_INVALID_PHYSICAL_DRIVE_ID, 65535},
        {reqdata_checkReqParamLogDrvStats, 31, 2, 72 + 191, I2_RC_BUFFER_IS_TOO_SMALL, 72 + 191},
        {reqdata_checkReqParamLogDrvStats, 32, 1, 4096, I2_RC_INVALID_LOGICAL_DRIVE_ID, 4096},
        {reqdata_checkReqParamLogDrvStats, 0, 0x2AAAAAAB, 4096, I2_RC_BUFFER_IS_TOO_SMALL, 4096},
    };
    for (const Case& k : cases) {
        Bytes request = pair(k.id, k.count);
        uint32_t length = k.length;
        EXPECT_EQ(k.check(&c.features, &c.caps, request.get(), &length), k.result);
        EXPECT_EQ(length, k.lengthAfter);
    }
}

TEST(HostWriteChecks, IscsiWritesPrepareTheirData) {
    struct Case {
        const char* name;
        uint32_t (*check)(const void*, void*, uint32_t*);
        Bytes request;
        uint32_t length;
        uint32_t result;
        uint32_t lengthAfter = 0, dataSize = 0;
        size_t countAt = 0;  // where the count is stored, 0 for none
        uint32_t storedCount = 0;
    };
    std::vector<Case> cases;
    cases.push_back({"settings kind 1", reqdata_checkReqParamSetiSCSISettings, iscsi(9, 1), 4096,
                     I2_RC_NO_ERROR, 64 + 348, 348});
    cases.push_back({"settings kind 12 port 4", reqdata_checkReqParamSetiSCSISettings,
                     iscsi(4, 12), 4096, I2_RC_INVALID_PORT_ID});
    cases.push_back({"settings kind 2 small", reqdata_checkReqParamSetiSCSISettings, iscsi(0, 2),
                     103, I2_RC_BUFFER_IS_TOO_SMALL});
    cases.push_back({"settings kind 20", reqdata_checkReqParamSetiSCSISettings, iscsi(0, 20), 4096,
                     I2_RC_NOT_IMPLEMENTED});
    cases.push_back({"slp", reqdata_checkReqParamSetSLP, iscsi(2, 0, 4), 72 + 96, I2_RC_NO_ERROR,
                     72 + 96, 8 + 96, 68, 4});
    cases.push_back({"slp count 5", reqdata_checkReqParamSetSLP, iscsi(2, 0, 5), 4096,
                     I2_RC_INVALID_COUNT});
    cases.push_back({"slp all ports", reqdata_checkReqParamSetSLP, iscsi(255, 0, 1), 4096,
                     I2_RC_INVALID_PORT_ID});
    cases.push_back({"isns small", reqdata_checkReqParamSetISNS, iscsi(0, 0, 1), 72 + 311,
                     I2_RC_BUFFER_IS_TOO_SMALL});
    cases.push_back({"vlan", reqdata_checkReqParamSetLLSVLAN, halves(0, 0, 3), 80 + 360,
                     I2_RC_NO_ERROR, 80 + 360, 0, 72, 3});
    cases.push_back({"vlan count 0", reqdata_checkReqParamSetLLSVLAN, halves(0, 0, 0), 4096,
                     I2_RC_INVALID_COUNT});
    cases.push_back({"chap write", reqdata_checkReqParamSetChap, halves(0, 999, 1), 80 + 368,
                     I2_RC_NO_ERROR, 80 + 368, 0, 64, 1});
    for (Case& k : cases) {
        SCOPED_TRACE(k.name);
        Bytes data(4096);
        uint32_t length = k.length;
        EXPECT_EQ(k.check(k.request.get(), data.get(), &length), k.result);
        if (k.result != I2_RC_NO_ERROR) {
            EXPECT_EQ(length, k.length);
            continue;
        }
        EXPECT_EQ(length, k.lengthAfter);
        if (k.dataSize) {
            EXPECT_EQ(data.u32At(36), k.dataSize);
        }
        if (k.countAt) {
            EXPECT_EQ(data.u32At(k.countAt), k.storedCount);
        }
    }
}

TEST(HostWriteChecks, LunMappingEntries) {
    Controller c;  // 32 logical drives
    auto lmm = [](uint16_t initiator, std::vector<std::pair<uint16_t, uint16_t>> entries) {
        Bytes data(336 + 8 * entries.size());
        data.u16(328, initiator).u16(330, static_cast<uint16_t>(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i)
            data.u16(336 + 8 * i, entries[i].first).u16(338 + 8 * i, entries[i].second);
        return data;
    };
    struct Case {
        const char* name;
        Bytes data;
        uint32_t result;
    } cases[] = {
        {"two entries", lmm(5, {{0, 0}, {31, 255}}), I2_RC_NO_ERROR},
        {"initiator 256", lmm(256, {{0, 0}}), I2_RC_INVALID_LMM_INITIATOR_INDEX},
        {"logical drive at the maximum", lmm(0, {{32, 0}}), I2_RC_INVALID_LOGICAL_DRIVE_ID},
        {"same logical drive twice", lmm(0, {{3, 0}, {3, 1}}), I2_RC_DUPLICATED_LOGICAL_DRIVE_ID},
        {"LUN 256", lmm(0, {{3, 256}}), I2_RC_INVALID_LUN},
        {"same LUN twice", lmm(0, {{3, 7}, {4, 7}}), I2_RC_DUPLICATED_LUN},
        // Entry by entry: the first entry's LUN fails before the second's drive.
        {"bad LUN before a later bad drive", lmm(0, {{3, 256}, {32, 0}}), I2_RC_INVALID_LUN},
        {"repeated LUN before a later repeated drive", lmm(0, {{3, 7}, {4, 7}, {3, 8}}),
         I2_RC_DUPLICATED_LUN},
        {"bad drive before a later bad LUN", lmm(0, {{3, 7}, {40, 300}}),
         I2_RC_INVALID_LOGICAL_DRIVE_ID},
    };
    for (Case& k : cases) {
        SCOPED_TRACE(k.name);
        uint32_t length = k.data.size();
        EXPECT_EQ(reqdata_checkReqParamAddLMM(&c.features, &c.caps, k.data.get(), &length),
                  k.result);
        if (k.result == I2_RC_NO_ERROR) {
            EXPECT_EQ(k.data.u32At(64), 1u);
            EXPECT_EQ(k.data.u32At(32), 272u + 16);
            EXPECT_EQ(length, 336u + 16);
        } else {
            EXPECT_EQ(k.data.u32At(64), 0u);
        }
    }
    Bytes counted = lmm(0, {{1, 1}, {2, 2}});
    uint32_t length = counted.size() - 1;
    EXPECT_EQ(reqdata_checkReqParamAddLMM(&c.features, &c.caps, counted.get(), &length),
              I2_RC_BUFFER_IS_TOO_SMALL);
    Bytes tooMany = lmm(0, {});
    tooMany.u16(330, 33);
    length = tooMany.size();
    EXPECT_EQ(reqdata_checkReqParamAddLMM(&c.features, &c.caps, tooMany.get(), &length),
              I2_RC_MAX_LOGICAL_DRIVES);
    length = 335;
    EXPECT_EQ(reqdata_checkReqParamAddLMM(&c.features, &c.caps, tooMany.get(), &length),
              I2_RC_BUFFER_IS_TOO_SMALL);
}

TEST(HostWriteChecks, AddressListsAreValidatedInsideTheData) {
    auto list = [](uint32_t offset, std::vector<const char*> addresses, uint32_t size) {
        Bytes data(size);
        data.u32(0, offset).u32(4, static_cast<uint32_t>(addresses.size()));
        for (size_t i = 0; i < addresses.size(); ++i)
            std::memcpy(data.get() + offset + 40 * i, addresses[i], std::strlen(addresses[i]));
        return data;
    };
    struct Case {
        const char* name;
        bool snmp;
        Bytes data;
        uint32_t result;
    } cases[] = {
        {"smb two", false, list(8, {"10.0.0.1", "192.168.100.200"}, 88), I2_RC_NO_ERROR},
        {"smb bad address", false, list(8, {"10.0.0.1", "10.0.0"}, 88), I2_RC_INVALID_IP_ADDRESS},
        {"smb zero address", false, list(8, {"0.0.0.0"}, 48), I2_RC_IP_ADDRESS_ALL_ZERO},
        {"smb small", false, list(8, {"10.0.0.1"}, 47), I2_RC_BUFFER_IS_TOO_SMALL},
        {"snmp", true, list(904, {"10.0.0.1"}, 944), I2_RC_NO_ERROR},
    };
    for (Case& k : cases) {
        SCOPED_TRACE(k.name);
        uint32_t length = k.data.size();
        EXPECT_EQ(k.snmp ? reqdata_checkReqParamSetSnmp(k.data.get(), &length)
                         : reqdata_checkReqParamSetSmbsend(k.data.get(), &length),
                  k.result);
    }
    Bytes outside = list(0, {}, 48);
    outside.u32(0, 20).u32(4, 1);  // a 40-byte address at 20 of 48 bytes
    uint32_t length = outside.size();
    EXPECT_EQ(reqdata_checkReqParamSetSmbsend(outside.get(), &length), I2_RC_INVALID_PARAMETER);
    Bytes many(8 + 40 * 33);
    many.u32(0, 8).u32(4, 33);
    length = many.size();
    EXPECT_EQ(reqdata_checkReqParamSetSmbsend(many.get(), &length), I2_RC_INVALID_PARAMETER);
}

TEST(HostWriteChecks, NetworkServiceRecords) {
    using Config = uint32_t (*)(const void*, uint32_t*);
    auto record = [](size_t size) { return Bytes(size); };
    struct Case {
        const char* name;
        Config check;
        Bytes data;
        uint32_t length;
        uint32_t result;
        uint32_t lengthAfter;
    };
    std::vector<Case> cases;
    cases.push_back({"web", reqdata_checkReqParamSetWebserverConfig,
                     record(16).u16(0, 80).u16(2, 443).u32(4, 86400), 100, I2_RC_NO_ERROR, 16});
    cases.push_back({"web same ports", reqdata_checkReqParamSetWebserverConfig,
                     record(16).u16(0, 80).u16(2, 80), 16, I2_RC_INVALID_PARAMETER, 16});
    cases.push_back({"web time-out", reqdata_checkReqParamSetWebserverConfig,
                     record(16).u16(0, 80).u16(2, 443).u32(4, 86401), 16, I2_RC_INVALID_PARAMETER,
                     16});
    cases.push_back({"web short", reqdata_checkReqParamSetWebserverConfig, record(16), 15,
                     I2_RC_BUFFER_IS_TOO_SMALL, 16});
    cases.push_back({"cim", reqdata_checkReqParamSetCimserverConfig,
                     record(780).u16(0, 5988).u16(2, 5989), 780, I2_RC_NO_ERROR, 780});
    cases.push_back({"bonjour empty name", reqdata_checkReqParamSetBonjourConfig, record(84), 84,
                     I2_RC_INVALID_PARAMETER, 84});
    Bytes longName = record(84);
    std::memset(longName.get(), 'n', 64);
    cases.push_back({"bonjour 64 characters", reqdata_checkReqParamSetBonjourConfig, longName, 84,
                     I2_RC_INVALID_PARAMETER, 84});
    longName.u8(63, 0);
    cases.push_back({"bonjour 63 characters", reqdata_checkReqParamSetBonjourConfig, longName, 84,
                     I2_RC_NO_ERROR, 84});
    cases.push_back({"telnet", reqdata_checkReqParamSetTelnetConfig,
                     record(16).u32(0, 600).u8(6, 4), 16, I2_RC_NO_ERROR, 16});
    cases.push_back({"ssh sessions", reqdata_checkReqParamSetSshConfig, record(16).u8(6, 5), 16,
                     I2_RC_INVALID_PARAMETER, 16});
    for (Case& k : cases) {
        SCOPED_TRACE(k.name);
        uint32_t length = k.length;
        EXPECT_EQ(k.check(k.data.get(), &length), k.result);
        EXPECT_EQ(length, k.lengthAfter);
    }
}

}  // namespace
