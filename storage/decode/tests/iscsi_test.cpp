// iSCSI and host network replies: counts, locators, flag bits and texts.
#include <gtest/gtest.h>

#include <string>

#include "reply_fixture.h"
#include "tidecore/decode_iscsi.h"
#include "tidecore/result_codes.h"

namespace {

using decode_test::ReplyBuffer;

using CountFn = uint32_t (*)(const void*, uint32_t*);
using LocateFn = uint32_t (*)(const void*, uint32_t, const uint8_t**);

// Each row pairs a count function with the smallest data size it accepts and the byte its count
// sits at. Where a record's place is known, the minimum is one whole record: ports start at byte
// 72 and take 32 bytes, so they end at 104, which is 40 bytes of data past the 64-byte header.
// Link aggregation needs just the count word itself, 72 + 2 - 64 = 10.
TEST(IscsiCounts, ReadTheirCountWordFromTheirMinimumDataSizeOn) {
    struct Case {
        const char* name;
        CountFn fn;
        uint32_t minData;
        size_t countAt;
        // True for a 32-bit count word, false for a 16-bit one.
        bool wide;
    } cases[] = {
        {"ports", decod_getISCSINumOfPorts, 40, 68, false},
        {"tcp/ip ports", decod_getISCSINumOfTcpIpPorts, 40, 68, false},
        {"tcp/ip settings", decod_getISCSINumOfTcpIpSettings, 40, 68, false},
        {"port settings", decod_getISCSINumOfPortSettings, 24, 68, false},
        {"slp", decod_getISCSINumOfSLPPort, 32, 68, false},
        {"isns", decod_getISCSINumOfISNSPort, 320, 68, false},
        {"sessions", decod_getISCSINumOfSessions, 456, 70, false},
        {"mutual chap", decod_getNumOfmutNode, 348, 70, false},
        {"portals", decod_getNumOfPortal, 92, 70, false},
        {"node info", decod_getNodeInfoNumOfNode, 316, 64, true},
        {"initiators", decod_getNumOfInitiator, 272, 64, false},
        {"lmm", decod_getNumOfLMMEntry, 280, 64, false},
        {"vlan", decod_getVLANNumOfRecords, 152, 72, false},
        {"chap", decod_getChapNumOfRecords, 384, 64, true},
        {"link aggregation", decod_getLinkAggrNumOfRecords, 10, 72, false},
    };
    for (const Case& c : cases) {
        ReplyBuffer reply(c.minData);
        // 0x10003 does not fit in 16 bits, so a function that read half the word could not return
        // it.
        if (c.wide) reply.u32(c.countAt, 0x10003); else reply.u16(c.countAt, 3);
        uint32_t count = 99;
        EXPECT_EQ(c.fn(reply.data(), &count), I2_RC_NO_ERROR) << c.name;
        EXPECT_EQ(count, c.wide ? 0x10003u : 3u) << c.name;

        // One byte under the minimum must be refused, although the count word is still in place.
        reply.setDataSize(c.minData - 1);
        // Reset to a value no reply holds, so the 0 expected below can only come from the function
        // writing it.
        count = 99;
        EXPECT_EQ(c.fn(reply.data(), &count), I2_RC_INVALID_DATA_BUFFER) << c.name;
        EXPECT_EQ(count, 0u) << c.name << ": the count is cleared first";
        EXPECT_EQ(c.fn(nullptr, &count), I2_RC_INVALID_DATA_BUFFER) << c.name;
        EXPECT_EQ(c.fn(reply.data(), nullptr), I2_RC_INVALID_PARAMETER) << c.name;
    }
}

// A port reply of N 32-byte records with the given ids, room for all of them.
ReplyBuffer ports(std::initializer_list<uint16_t> ids) {
    // The 8 bytes are the part of the data before the first record at byte 72. Three ids give 8 +
    // 96 = 104 bytes, so the data ends at 168, exactly where the third record does.
    ReplyBuffer reply(static_cast<uint32_t>(8 + 32 * ids.size()));
    reply.u16(68, static_cast<uint16_t>(ids.size()));
    size_t at = 72;
    for (const uint16_t id : ids) {
        reply.u16(at, id);
        at += 32;
    }
    return reply;
}

TEST(IscsiLocateById, FindsTheRecordWithThatKeyOrSaysWhyNot) {
    const ReplyBuffer reply = ports({5, 7, 9});
    const uint8_t* record = nullptr;
    ASSERT_EQ(decod_locateISCSIPortData(reply.data(), 7, &record), I2_RC_NO_ERROR);
    // The second record starts one 32-byte step after the first, at 104.
    EXPECT_EQ(reply.at(record), 72 + 32);
    // 6 lies between the stored 5 and 7. The TCP/IP locator can share the port reply because it
    // finds its key at the same place and step.
    EXPECT_EQ(decod_locateISCSITcpIpData(reply.data(), 6, &record), I2_RC_NOT_FOUND)
        << "the key must be equal, not just reach the id";
    EXPECT_EQ(decod_locateISCSIPortData(reply.data(), 7, nullptr), I2_RC_INVALID_PARAMETER);

    // With no records the data is just 8 bytes, below the 40 that the count functions demand, yet
    // the locators answer not found and not a bad buffer. The port settings locator has a code of
    // its own for this.
    const ReplyBuffer empty = ports({});
    record = nullptr;
    EXPECT_EQ(decod_locateISCSIPortData(empty.data(), 0, &record), I2_RC_NOT_FOUND);
    EXPECT_EQ(decod_locateISCSIPortSetting(empty.data(), 0, &record), I2_RC_ISCSI_PORT_NOT_FOUND);
    EXPECT_EQ(record, nullptr);

    // 40 bytes of data hold one port; a count of 2 reaches past the data.
    ReplyBuffer truncated(40);
    // Two records would end at 72 + 64 = 136, but the data ends at 104. Id 1 sits in the first
    // record, which does fit, and the call still fails: the whole count is checked before a match
    // is handed out.
    truncated.u16(68, 2).u16(72, 1);
    EXPECT_EQ(decod_locateISCSIPortData(truncated.data(), 1, &record), I2_RC_INVALID_DATA_BUFFER);
}

TEST(IscsiLocateById, KeysSitWhereEachReplyPutsThem) {
    const uint8_t* record = nullptr;
    ReplyBuffer settings(24 + 16);  // two 16-byte records, keys at byte 2
    // The second record starts at 72 + 16 = 88, so its key is at byte 90.
    settings.u16(68, 2).u16(72 + 2, 1).u16(88 + 2, 4);
    ASSERT_EQ(decod_locateISCSIPortSetting(settings.data(), 4, &record), I2_RC_NO_ERROR);
    EXPECT_EQ(settings.at(record), 88);

    ReplyBuffer slp(32);  // one 24-byte record, key at byte 6
    slp.u16(68, 1).u16(72 + 6, 3);
    ASSERT_EQ(decod_locateISCSISLPData(slp.data(), 3, &record), I2_RC_NO_ERROR);
    EXPECT_EQ(slp.at(record), 72);

    // iSNS: the count is read from 32 bytes of data on and checked only then.
    ReplyBuffer isns(100);
    // A count of 1 asks for a whole record, and 100 bytes is well short of the 320 that the iSNS
    // count function requires.
    isns.u16(68, 1);
    EXPECT_EQ(decod_locateISCSIISNSData(isns.data(), 0, &record), I2_RC_INVALID_DATA_BUFFER);
    // At 31 bytes the count of 1 is still in the buffer but is no longer consulted, so the answer
    // changes from a bad buffer to not found.
    isns.setDataSize(31);
    EXPECT_EQ(decod_locateISCSIISNSData(isns.data(), 0, &record), I2_RC_NOT_FOUND);
}

TEST(IscsiLocateByNumber, NumberedFromOneWithinCountAndData) {
    // VLAN records start at byte 96, 32 bytes into the data, and take 120 bytes each. Two of them
    // end at 336, which is 64 + 272.
    ReplyBuffer vlan(32 + 120 * 2);
    vlan.u16(72, 2);
    const uint8_t* record = nullptr;
    ASSERT_EQ(decod_locateVLANRecord(vlan.data(), 2, &record), I2_RC_NO_ERROR);
    EXPECT_EQ(vlan.at(record), 96 + 120);
    EXPECT_EQ(decod_locateVLANRecord(vlan.data(), 3, &record), I2_RC_NOT_FOUND);
    EXPECT_EQ(decod_locateVLANRecord(vlan.data(), 0, &record), I2_RC_NOT_FOUND)
        << "number 0 is none";
    // Record 1 ends at byte 216 and the data now ends at 215, so even a number within the count is
    // refused.
    vlan.setDataSize(151);
    EXPECT_EQ(decod_locateVLANRecord(vlan.data(), 1, &record), I2_RC_INVALID_DATA_BUFFER);

    // A count larger than the data: the record wanted must still end inside it.
    ReplyBuffer aggr(32 + 32);
    aggr.u16(72, 3);
    ASSERT_EQ(decod_locateLinkAggrRecord(aggr.data(), 1, &record), I2_RC_NO_ERROR);
    EXPECT_EQ(aggr.at(record), 96);
    // Number 2 is within the count of 3, but the record would end at 96 + 64 = 160 and the data
    // ends at 128. Unlike the port locator, this one tests just the record asked for, which is why
    // number 1 succeeded.
    EXPECT_EQ(decod_locateLinkAggrRecord(aggr.data(), 2, &record), I2_RC_INVALID_DATA_BUFFER);
    ReplyBuffer portals(92);
    portals.u16(70, 2);
    EXPECT_EQ(decod_locatePortalRecord(portals.data(), 2, &record), I2_RC_INVALID_DATA_BUFFER);

    // CHAP checks that every counted record fits before it looks at the number.
    ReplyBuffer chap(384);
    // 384 bytes hold one CHAP record but not two, so a count of 2 spoils even number 1.
    chap.u32(64, 2);
    EXPECT_EQ(decod_locateChapRecord(chap.data(), 1, &record), I2_RC_INVALID_DATA_BUFFER);
    chap.u32(64, 1);
    ASSERT_EQ(decod_locateChapRecord(chap.data(), 1, &record), I2_RC_NO_ERROR);
    EXPECT_EQ(chap.at(record), 80);

    ReplyBuffer settings(348 + 332);
    // Number 1 lands on the second record, so this locator counts from zero, unlike the ones
    // above. The test sets no count in the reply; number 2 fails because it runs past the data.
    ASSERT_EQ(decod_locateISCSINodeInfoSetting(settings.data(), 1, &record), I2_RC_NO_ERROR);
    EXPECT_EQ(settings.at(record), 80 + 332);
    EXPECT_EQ(decod_locateISCSINodeInfoSetting(settings.data(), 2, &record),
              I2_RC_INVALID_DATA_BUFFER);
}

TEST(IscsiLocateByNumber, SessionsFromZero) {
    ReplyBuffer sessions(456 + 448);
    sessions.u16(70, 2);
    const uint8_t* record = nullptr;
    ASSERT_EQ(decod_locateISCSISessionData(sessions.data(), 1, &record), I2_RC_NO_ERROR);
    EXPECT_EQ(sessions.at(record), 72 + 448);
    EXPECT_EQ(decod_locateISCSISessionData(sessions.data(), 2, &record), I2_RC_NOT_FOUND);
    // Three sessions would end at 72 + 1344 = 1416, past the end of the data at 968. Session 0
    // fits and is refused all the same.
    sessions.u16(70, 3);
    EXPECT_EQ(decod_locateISCSISessionData(sessions.data(), 0, &record), I2_RC_INVALID_DATA_BUFFER);
}

TEST(IscsiLocateByNumber, VaryingRecordsStepByTheirOwnLength) {
    // Two node records, the first with k = 3: 312 + 16 x 2 = 344 bytes.
    ReplyBuffer nodes(4 + 344 + 312);
    // The k of a node record is at its byte 288. Its length is 312 + 16 (k - 1), so the second
    // record can be found only by reading k from the first.
    nodes.u32(64, 2).u32(68 + 288, 3);
    const uint8_t* record = nullptr;
    ASSERT_EQ(decod_locateNodeInfoData(nodes.data(), 1, &record), I2_RC_NO_ERROR);
    EXPECT_EQ(nodes.at(record), 68 + 344);
    EXPECT_EQ(decod_locateNodeInfoData(nodes.data(), 2, &record), I2_RC_NOT_FOUND);
    // The first record grows past the data: the second cannot be reached.
    nodes.u32(68 + 288, 40);  // 936 bytes
    EXPECT_EQ(decod_locateNodeInfoData(nodes.data(), 1, &record), I2_RC_INVALID_DATA_BUFFER);
    EXPECT_EQ(decod_locateNodeInfoData(nodes.data(), 0, &record), I2_RC_INVALID_DATA_BUFFER)
        << "a record wanted must end inside the data";

    // LMM entries: 272 + 8 (m - 1), m at record byte 258.
    ReplyBuffer lmm(8 + 272 + 8 + 272);
    // With m = 2 the first entry takes 280 bytes, which puts the second at 72 + 280 = 352.
    lmm.u16(64, 2).u16(72 + 258, 2);
    ASSERT_EQ(decod_locateBufferLMMEntry(lmm.data(), 1, &record), I2_RC_NO_ERROR);
    EXPECT_EQ(lmm.at(record), 72 + 280);
    EXPECT_EQ(decod_locateBufferLMMEntry(lmm.data(), 2, &record), I2_RC_LMM_ENTRY_NOT_FOUND);
    // The first entry now claims 272 + 8 x 65534 = 524544 bytes. Summed in 16 bits that would wrap
    // to 256 and the second entry would seem to be inside the data, so the length needs wider
    // arithmetic.
    lmm.u16(72 + 258, 0xFFFF);
    EXPECT_EQ(decod_locateBufferLMMEntry(lmm.data(), 1, &record), I2_RC_INVALID_DATA_BUFFER);

    ReplyBuffer initiators(272);
    initiators.u16(64, 1);
    ASSERT_EQ(decod_locateBufferInitiator(initiators.data(), 0, &record), I2_RC_NO_ERROR);
    EXPECT_EQ(initiators.at(record), 72);
    EXPECT_EQ(decod_locateBufferInitiator(initiators.data(), 1, &record), I2_RC_INITIATOR_NOT_FOUND);
    // Too little data gives the same code as a missing initiator, not the bad buffer code other
    // locators use.
    initiators.setDataSize(271);
    EXPECT_EQ(decod_locateBufferInitiator(initiators.data(), 0, &record), I2_RC_INITIATOR_NOT_FOUND);
}

TEST(IscsiStatistics, OneRecordAtByte88) {
    const uint8_t* record = nullptr;
    ReplyBuffer stats(88);
    EXPECT_EQ(decod_locateISCSIPortStats(stats.data(), 0, &record), I2_RC_NOT_FOUND);
    stats.u16(70, 1);
    // The id 9 is stored nowhere in the reply, yet the record is returned: for session statistics
    // the id does not select anything.
    ASSERT_EQ(decod_locateISCSISessStats(stats.data(), 9, &record), I2_RC_NO_ERROR);
    EXPECT_EQ(stats.at(record), 88);
    stats.setDataSize(87);
    EXPECT_EQ(decod_locateISCSIPortStats(stats.data(), 0, &record), I2_RC_INVALID_DATA_BUFFER);

    ReplyBuffer second(608);
    // Here the id does matter: the key is the first word of the record at byte 88, so 5 matches
    // and 6 does not.
    second.u16(70, 1).u16(88, 5);
    ASSERT_EQ(decod_locateISCSIPortSBStats(second.data(), 5, &record), I2_RC_NO_ERROR);
    EXPECT_EQ(decod_locateISCSIPortSBStats(second.data(), 6, &record), I2_RC_NOT_FOUND);
    second.u16(70, 2);
    EXPECT_EQ(decod_locateISCSIPortSBStats(second.data(), 0, &record), I2_RC_NOT_FOUND);
}

TEST(IscsiTexts, FlagsTextsAndSlavePorts) {
    // Flag tests return 1 or 0, not the masked bit, so 0x100 gives 1.
    EXPECT_EQ(decod_isiSCSINodeBiChapAuthEnabled(0x100), 1);
    EXPECT_EQ(decod_isiSCSINodeDataSeqInorderEnabled(0x100), 0);
    EXPECT_EQ(decod_isiSCSIDeviceAccessControlEnabled(0x4), 1);
    EXPECT_EQ(decod_isISNSEsiEnabled(0x3), 0);
    EXPECT_STREQ(decod_getStringISCSINodeStatus(3), "Up");
    EXPECT_STREQ(decod_getStringISCSIPortDigestMethod(0x201), "CRC-32");
    EXPECT_STREQ(decod_getStringISCSISessionState(3), "Failed");
    EXPECT_STREQ(decod_getStringISCSISessionDeviceType(3), "Unknown");
    EXPECT_STREQ(decod_getStringChapFlagType(1), "Peer");

    uint32_t type = 7;
    EXPECT_EQ(decod_getChapFlagType("PEER", &type), I2_RC_NO_ERROR);
    EXPECT_EQ(type, 1u);
    // An unknown text must leave the earlier result alone, so type stays 1.
    EXPECT_EQ(decod_getChapFlagType("Remote", &type), I2_RC_INVALID_SETTING_PARAMETERS);
    EXPECT_EQ(type, 1u);

    // Six bytes become twelve lower-case digits, and the thirteenth character is the terminator.
    // The returned length leaves the terminator out.
    char isid[13];
    const uint8_t bytes[6] = {0x40, 0x00, 0x01, 0x37, 0xAB, 0x0F};
    EXPECT_EQ(decod_getStringISCSISessionISID(isid, bytes), 12);
    EXPECT_STREQ(isid, "40000137ab0f");

    LinkAggrRecord aggr{};
    // Both expected lists fit one reading: 0 comes first, then the primary port if it is not zero,
    // then port i + 1 for each clear bit i from 0 to 3. 0x5 leaves bits 1 and 3 clear, which gives
    // 2 and 4.
    aggr.lar_u32PortBits = 0x5;
    uint8_t count = 0;
    uint16_t list[DECOD_LINK_AGGR_MAX_PORTS] = {};
    ASSERT_EQ(decod_getLinkAggrSlavePorts(&count, list, aggr), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 3);
    EXPECT_EQ((std::vector<uint16_t>(list, list + count)), (std::vector<uint16_t>{0, 2, 4}));
    // With no bits set, ports 1 to 4 all follow, so primary port 3 appears twice and the count is
    // 6. Callers must cope with the repeat.
    aggr.lar_u32PrimaryPort = 3;
    aggr.lar_u32PortBits = 0;
    ASSERT_EQ(decod_getLinkAggrSlavePorts(&count, list, aggr), I2_RC_NO_ERROR);
    EXPECT_EQ((std::vector<uint16_t>(list, list + count)), (std::vector<uint16_t>{0, 3, 1, 2, 3, 4}));
    // A null count gives the bad buffer code here, not the invalid parameter code of the locators.
    EXPECT_EQ(decod_getLinkAggrSlavePorts(nullptr, list, aggr), I2_RC_INVALID_DATA_BUFFER);
}

}  // namespace
