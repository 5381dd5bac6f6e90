// SAS topology walk, SAS diagnostics and SAS port texts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tidecore/decode_sas.h"
#include "tidecore/result_codes.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

// A connector record: VALUE at byte 1, LINK at 2, the device count at 9 and
// the device entries (bytes 0, 4, 6, 8 and 9 set) from byte 32.
Bytes connector(uint8_t value, uint8_t link, uint8_t devices, uint8_t entries,
                uint8_t deviceByte9 = 0) {
    Bytes c(32 + 16 * entries, 0);
    c[1] = value, c[2] = link, c[9] = devices;
    for (uint8_t d = 0; d < entries; ++d) {
        uint8_t* e = &c[32 + 16 * d];
        e[0] = 10 + d, e[4] = 40 + d, e[6] = 60 + d, e[8] = 80 + d, e[9] = deviceByte9;
    }
    return c;
}

Bytes port(const std::vector<Bytes>& connectors) {
    Bytes p(24, 0);
    p[18] = static_cast<uint8_t>(connectors.size());
    for (const Bytes& c : connectors) p.insert(p.end(), c.begin(), c.end());
    put32(p, 0, static_cast<uint32_t>(p.size()));
    return p;
}

Bytes enclosure(uint16_t id, const std::vector<Bytes>& ports) {
    Bytes e(56, 0);
    std::memcpy(&e[8], &id, 2);
    e[11] = static_cast<uint8_t>(ports.size());
    e[16] = 0x5A;
    for (int i = 0; i < 8; ++i) e[24 + i] = static_cast<uint8_t>(0x10 + i);
    std::memcpy(&e[32], "SAS EXPANDER 01 ", 16);
    e[48] = 0x77;
    for (const Bytes& p : ports) e.insert(e.end(), p.begin(), p.end());
    put32(e, 0, static_cast<uint32_t>(e.size()));
    return e;
}

// The topology reply: header, enclosure count, records from data byte 8.
Bytes topology(const std::vector<Bytes>& enclosures) {
    Bytes reply(64 + 8, 0);
    reply[64] = static_cast<uint8_t>(enclosures.size());
    for (const Bytes& e : enclosures) reply.insert(reply.end(), e.begin(), e.end());
    put32(reply, 36, static_cast<uint32_t>(reply.size() - 64));
    return reply;
}

// One enclosure, one port: connectors of 0, 2 (one of them illegal by its
// link) and 255 devices; a second port with one device.
Bytes fixture() {
    return topology({enclosure(0, {port({connector(0x31, 1, 0, 0), connector(0x32, 2, 2, 2, 2),
                                         connector(0x33, 1, 255, 0), connector(0x34, 1, 2, 2)}),
                                   port({connector(0x41, 1, 1, 1)})})});
}

struct Flat {
    int status, enclosure, port, connector, d4, d0, d6, d8, value;
    bool operator==(const Flat&) const = default;
};

std::vector<Flat> flatten(const SasConnectionEntry* entries, uint32_t count) {
    std::vector<Flat> out;
    for (uint32_t i = 0; i < count; ++i) {
        const SasConnectionEntry& e = entries[i];
        out.push_back({e.sce_u8Status, e.sce_u8Enclosure, e.sce_u8Port, e.sce_u8Connector,
                       e.sce_u8Device4, e.sce_u8Device0, e.sce_u8Device6, e.sce_u8Device8,
                       e.sce_u8ConnectorValue});
    }
    return out;
}

TEST(SasTopology, OneEntryPerDeviceAndPerEmptyOrIllegalConnector) {
    const Bytes reply = fixture();
    SasConnectionEntry entries[16];
    uint32_t count = 16;
    ASSERT_EQ(decod_getSASTopologyConnections(entries, reply.data(), &count), I2_RC_NO_ERROR);
    const std::vector<Flat> expected = {
        {3, 1, 1, 1, 0, 0, 0, 0, 0x31},
        {1, 1, 1, 2, 40, 11, 61, 81, 0x32},
        {1, 1, 1, 2, 41, 12, 62, 82, 0x32},
        {2, 1, 1, 3, 0, 0, 0, 0, 0x33},
        {0, 1, 1, 4, 40, 11, 61, 81, 0x34},
        {0, 1, 1, 4, 41, 12, 62, 82, 0x34},
        {0, 1, 2, 1, 40, 11, 61, 81, 0x41},
    };
    EXPECT_EQ(flatten(entries, count), expected);
    EXPECT_STREQ(decod_getSASTopologyConnectionStatus(entries[0].sce_u8Status), "N/C");
    EXPECT_STREQ(decod_getSASTopologyConnectionStatus(entries[3].sce_u8Status), "Unknown");
    EXPECT_STREQ(decod_getSASTopologyConnectionStatus(4), "Unknown");

    SasConnectionEntry one[4];
    count = 4;
    ASSERT_EQ(decod_getSASTopologyConnectionInfo(1, 1, 2, one, &count, reply.data()), I2_RC_NO_ERROR);
    EXPECT_EQ(flatten(one, count), (std::vector<Flat>{expected[1], expected[2]}));
    count = 4;
    ASSERT_EQ(decod_getSASTopologyConnectionInfo(1, 1, 3, one, &count, reply.data()), I2_RC_NO_ERROR);
    EXPECT_EQ(flatten(one, count), (std::vector<Flat>{expected[3]}));
    count = 4;
    ASSERT_EQ(decod_getSASTopologyConnectionInfo(2, 1, 1, one, &count, reply.data()), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 0u);
}

TEST(SasTopology, BoundedByTheOutputRoom) {
    const Bytes reply = fixture();
    SasConnectionEntry entries[3];
    uint32_t count = 3;
    EXPECT_EQ(decod_getSASTopologyConnections(entries, reply.data(), &count),
              I2_RC_BUFFER_IS_TOO_SMALL);
    EXPECT_EQ(count, 3u);
    count = 1;
    EXPECT_EQ(decod_getSASTopologyConnectionInfo(1, 1, 2, entries, &count, reply.data()),
              I2_RC_BUFFER_IS_TOO_SMALL);
    EXPECT_EQ(count, 1u);

    // Far more devices than any fixed work area would hold.
    std::vector<Bytes> connectors;
    for (int i = 0; i < 20; ++i) connectors.push_back(connector(1, 1, 10, 10));
    const Bytes big = topology({enclosure(0, {port(connectors)})});
    std::vector<SasConnectionEntry> all(300);
    count = 300;
    ASSERT_EQ(decod_getSASTopologyConnections(all.data(), big.data(), &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 200u);
    SasConnectionEntry some[12];
    count = 12;
    ASSERT_EQ(decod_getSASTopologyConnectionInfo(1, 1, 20, some, &count, big.data()), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 10u);
}

TEST(SasTopology, BoundedByTheData) {
    SasConnectionEntry entries[16];
    uint32_t count = 16;
    Bytes empty = topology({});
    ASSERT_EQ(decod_getSASTopologyConnections(entries, empty.data(), &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 0u);

    // The connector claims more devices than its port holds: the walk ends there.
    Bytes reply = topology({enclosure(0, {port({connector(1, 1, 1, 1), connector(2, 1, 9, 1)})})});
    count = 16;
    ASSERT_EQ(decod_getSASTopologyConnections(entries, reply.data(), &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 1u);

    // An enclosure count beyond the records, and records cut by the data size.
    reply[64] = 5;
    count = 16;
    ASSERT_EQ(decod_getSASTopologyConnections(entries, reply.data(), &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 1u);
    put32(reply, 36, static_cast<uint32_t>(reply.size() - 64 - 1));
    count = 16;
    ASSERT_EQ(decod_getSASTopologyConnections(entries, reply.data(), &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 0u);

    // A record length of 0 cannot loop.
    put32(reply, 64 + 8, 0);
    put32(reply, 36, static_cast<uint32_t>(reply.size() - 64));
    count = 16;
    ASSERT_EQ(decod_getSASTopologyConnections(entries, reply.data(), &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(decod_getSASTopologyConnections(nullptr, reply.data(), &count), I2_RC_INVALID_PARAMETER);
}

TEST(SasTopology, EnclosureFields) {
    const Bytes reply = topology({enclosure(0, {}), enclosure(1, {})});
    SasEnclosureInfo info{};
    ASSERT_EQ(decod_getSASTopologyEnclInfo(2, reply.data(), &info), I2_RC_NO_ERROR);
    // Copies: the packed fields cannot bind to references.
    const uint16_t id = info.sei_u16Id;
    const uint64_t address = info.sei_u64Address, address2 = info.sei_u64Address2;
    EXPECT_EQ(id, 1);
    EXPECT_EQ(info.sei_u8Attribute, 0x5A);
    EXPECT_EQ(address, 0x1716151413121110ull);
    EXPECT_EQ(std::memcmp(info.sei_au8Identity, "SAS EXPANDER 01 ", 16), 0);
    EXPECT_EQ(address2, 0x77u);
    SasEnclosureInfo untouched{};
    untouched.sei_u16Id = 99;
    EXPECT_EQ(decod_getSASTopologyEnclInfo(3, reply.data(), &untouched), I2_RC_NO_ERROR);
    const uint16_t untouchedId = untouched.sei_u16Id;
    EXPECT_EQ(untouchedId, 99);
}

TEST(SasText, DiagnosticsPortsAndAddresses) {
    EXPECT_STREQ(decod_getSASDiagAttachedType(0x20), "Edge device attached");
    EXPECT_STREQ(decod_getSASDiagAttachedType(0x40), "Unknown");
    EXPECT_STREQ(decod_getSASDiagPhyLinkRate(9), "Enabled 3Gb/s");
    EXPECT_STREQ(decod_getSASDiagPhyLinkRate(4), "Unknown");
    EXPECT_STREQ(decod_getSASDiagInitiator(8), "SSP initiator");
    EXPECT_STREQ(decod_getSASDiagAttachedTgt(0x80), "SATA PS");
    EXPECT_STREQ(decod_getSASDiagRouting(2), "Table");
    EXPECT_STREQ(decod_getSASDiagRouting(3), "Unknown");

    char text[32];
    ASSERT_EQ(decode_getStringSASPortLinkStatus(text, 1), I2_RC_NO_ERROR);
    EXPECT_STREQ(text, "Online");
    decode_getStringSASPortLinkStatus(text, 2);
    EXPECT_STREQ(text, "Invalid status");
    decode_getStringSASPortType(text, 1);
    EXPECT_STREQ(text, "Host In/Out");
    decode_getStringSASPortLinkSpeed(text, 2);
    EXPECT_STREQ(text, "Unknown");
    decode_getStringSASPortLinkSpeed(text, 0);
    EXPECT_STREQ(text, "Invalid speed");
    EXPECT_EQ(decode_getStringSASPortType(nullptr, 0), I2_RC_OPERATION_FAILED);

    ASSERT_EQ(decod_getStringSASAddress(text, 0x5000C50012345678ull), I2_RC_NO_ERROR);
    EXPECT_STREQ(text, "78-56-34-12-00-c5-00-50");
    EXPECT_EQ(decod_getStringSASAddress(nullptr, 1), I2_RC_INVALID_PARAMETER);
}

}  // namespace
