// SAS topology walk, SAS diagnostics and SAS port texts.
#include <cstdio>
#include <cstring>

#include "storage/decode/bytes.h"
#include "storage/decode/reply_walk.h"
#include "storage/decode/text_table.h"
#include "tidecore/decode_sas.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;

namespace {

constexpr uint32_t kEnclosuresAt = 8, kEnclosureHead = 56;
constexpr uint32_t kPortHead = 24, kConnectorHead = 32, kDeviceSize = 16;
constexpr uint8_t kIllegalDevices = 255;

// A part of the reply: LENGTH bytes at BEGIN.
struct Span {
    const uint8_t* begin;
    uint64_t length;
};

uint64_t readU64(const uint8_t* p) {
    return uint64_t{readU32(p, 0)} | uint64_t{readU32(p, 4)} << 32;
}

// Calls VISIT(record) for each enclosure record that fits the data, in
// order, until VISIT returns false.
template <typename Visit>
void forEachEnclosure(const void* reply, Visit visit) {
    const auto* data = static_cast<const uint8_t*>(reply) + 64;
    const uint64_t size = headerDataSize(reply);
    if (size < 1) return;
    uint64_t at = kEnclosuresAt;
    for (uint32_t e = 0; e < data[0]; ++e) {
        if (at + kEnclosureHead > size) return;
        const uint64_t length = readU32(data, at);
        if (length < kEnclosureHead || at + length > size) return;
        if (!visit(e, Span{data + at, length})) return;
        at += length;
    }
}

// Builds the connection entries of the whole topology, calling EMIT(entry)
// for each until EMIT returns false.
template <typename Emit>
void walkTopology(const void* reply, Emit emit) {
    forEachEnclosure(reply, [&](uint32_t e, Span enclosure) {
        uint64_t portAt = kEnclosureHead;
        for (uint32_t p = 0; p < enclosure.begin[11]; ++p) {
            if (portAt + kPortHead > enclosure.length) break;
            const uint8_t* port = enclosure.begin + portAt;
            const uint64_t portLength = readU32(port, 0);
            if (portLength < kPortHead || portAt + portLength > enclosure.length) break;
            uint64_t connectorAt = kPortHead;
            for (uint32_t c = 0; c < port[18]; ++c) {
                if (connectorAt + kConnectorHead > portLength) break;
                const uint8_t* connector = port + connectorAt;
                const uint8_t devices = connector[9];
                const uint64_t entries = devices == kIllegalDevices ? 0 : devices;
                if (connectorAt + kConnectorHead + kDeviceSize * entries > portLength) break;
                SasConnectionEntry entry{};
                entry.sce_u8Enclosure = static_cast<uint8_t>(e + 1);
                entry.sce_u8Port = static_cast<uint8_t>(p + 1);
                entry.sce_u8Connector = static_cast<uint8_t>(c + 1);
                entry.sce_u8ConnectorValue = connector[1];
                if (devices == 0 || devices == kIllegalDevices) {
                    entry.sce_u8Status = devices == 0 ? SAS_CONNECTION_NOT_CONNECTED
                                                      : SAS_CONNECTION_UNKNOWN;
                    if (!emit(entry)) return false;
                }
                for (uint64_t d = 0; d < entries; ++d) {
                    const uint8_t* device = connector + kConnectorHead + kDeviceSize * d;
                    entry.sce_u8Status = connector[2] == 2 && device[9] == 2
                                             ? SAS_CONNECTION_ILLEGAL
                                             : SAS_CONNECTION_OK;
                    entry.sce_u8Device4 = device[4];
                    entry.sce_u8Device0 = static_cast<uint8_t>(device[0] + 1);
                    entry.sce_u8Device6 = static_cast<uint8_t>(device[6] + 1);
                    entry.sce_u8Device8 = static_cast<uint8_t>(device[8] + 1);
                    if (!emit(entry)) return false;
                }
                connectorAt += kConnectorHead + kDeviceSize * entries;
            }
            portAt += portLength;
        }
        return true;
    });
}

// Copies the entries that KEEP accepts into ENTRIES, up to the room in *COUNT.
template <typename Keep>
uint32_t collect(const void* reply, SasConnectionEntry* entries, uint32_t* count, Keep keep) {
    const uint32_t room = *count;
    uint32_t written = 0;
    bool full = false;
    walkTopology(reply, [&](const SasConnectionEntry& entry) {
        if (!keep(entry)) return true;
        if (written == room) {
            full = true;
            return false;
        }
        entries[written++] = entry;
        return true;
    });
    *count = written;
    return full ? I2_RC_BUFFER_IS_TOO_SMALL : I2_RC_NO_ERROR;
}

uint32_t put(char* text, const char* value) {
    if (text == nullptr) return I2_RC_OPERATION_FAILED;
    std::strcpy(text, value);
    return I2_RC_NO_ERROR;
}

}  // namespace

extern "C" {

uint32_t decod_getSASTopologyConnections(SasConnectionEntry* entries, const void* reply,
                                         uint32_t* count) {
    if (entries == nullptr || reply == nullptr || count == nullptr) return I2_RC_INVALID_PARAMETER;
    return collect(reply, entries, count, [](const SasConnectionEntry&) { return true; });
}

const char* decod_getSASTopologyConnectionStatus(uint32_t code) {
    static const char* const texts[] = {"OK", "Illegal", "Unknown", "N/C"};
    return tableText(texts, code);
}

uint32_t decod_getSASTopologyEnclInfo(uint32_t number, const void* reply, SasEnclosureInfo* info) {
    if (reply == nullptr || info == nullptr) return I2_RC_INVALID_PARAMETER;
    forEachEnclosure(reply, [&](uint32_t, Span record) {
        if (uint32_t{readU16(record.begin, 8)} + 1 != number) return true;
        info->sei_u16Id = readU16(record.begin, 8);
        info->sei_u8Attribute = record.begin[16];
        info->sei_u64Address = readU64(record.begin + 24);
        std::memcpy(info->sei_au8Identity, record.begin + 32, sizeof info->sei_au8Identity);
        info->sei_u64Address2 = readU64(record.begin + 48);
        return false;
    });
    return I2_RC_NO_ERROR;
}

uint32_t decod_getSASTopologyConnectionInfo(uint32_t enclosure, uint32_t port, uint32_t connector,
                                            SasConnectionEntry* entries, uint32_t* count,
                                            const void* reply) {
    if (entries == nullptr || reply == nullptr || count == nullptr) return I2_RC_INVALID_PARAMETER;
    return collect(reply, entries, count, [&](const SasConnectionEntry& e) {
        return e.sce_u8Enclosure == enclosure && e.sce_u8Port == port &&
               e.sce_u8Connector == connector;
    });
}

const char* decod_getSASDiagAttachedType(uint32_t code) {
    static constexpr CodedText rows[] = {{0x00, "No device attached"},
                                        {0x10, "End device attached"},
                                        {0x20, "Edge device attached"},
                                        {0x30, "Fanout attached"}};
    return codeText(rows, code);
}

const char* decod_getSASDiagPhyLinkRate(uint32_t code) {
    static constexpr CodedText rows[] = {{0, "Enabled"},         {1, "Disabled"},
                                        {2, "Enabled but failed"}, {3, "Enabled SATA"},
                                        {8, "Enabled 1.5Gb/s"}, {9, "Enabled 3Gb/s"}};
    return codeText(rows, code);
}

const char* decod_getSASDiagInitiator(uint32_t code) {
    static constexpr CodedText rows[] = {{0, "No initiator"},  {1, "SATA initiator"},
                                        {2, "SMP initiator"}, {4, "STP initiator"},
                                        {8, "SSP initiator"}};
    return codeText(rows, code);
}

const char* decod_getSASDiagAttachedTgt(uint32_t code) {
    static constexpr CodedText rows[] = {{0, "No target"},  {1, "SATA target"}, {2, "SMP target"},
                                        {4, "STP target"}, {8, "SSP target"},  {0x80, "SATA PS"}};
    return codeText(rows, code);
}

const char* decod_getSASDiagRouting(uint32_t code) {
    static const char* const texts[] = {"Direct", "Subtractive", "Table"};
    return tableText(texts, code);
}

uint32_t decode_getStringSASPortLinkStatus(char* text, uint32_t code) {
    return put(text, code == 0 ? "Offline" : code == 1 ? "Online" : "Invalid status");
}

uint32_t decode_getStringSASPortType(char* text, uint32_t code) {
    return put(text, code == 0 ? "Host In" : code == 1 ? "Host In/Out" : "Invalid type");
}

uint32_t decode_getStringSASPortLinkSpeed(char* text, uint32_t code) {
    static const char* const texts[] = {nullptr, "1.5Gb/s", "Unknown", "3Gb/s"};
    return put(text, tableText(texts, code, "Invalid speed"));
}

uint32_t decod_getStringSASAddress(char* text, uint64_t a) {
    if (text == nullptr) return I2_RC_INVALID_PARAMETER;
    std::sprintf(text, "%02x-%02x-%02x-%02x-%02x-%02x-%02x-%02x", unsigned(a & 0xFF),
                 unsigned(a >> 8 & 0xFF), unsigned(a >> 16 & 0xFF), unsigned(a >> 24 & 0xFF),
                 unsigned(a >> 32 & 0xFF), unsigned(a >> 40 & 0xFF), unsigned(a >> 48 & 0xFF),
                 unsigned(a >> 56 & 0xFF));
    return I2_RC_NO_ERROR;
}

}  // extern "C"
