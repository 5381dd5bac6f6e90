// The query and settings command pattern: one descriptor per call
// (query_command_list.h) and the one road they all take: check the client and
// the pointers, take the controller's cached limits, size the request to the
// caller's buffer, fill one firmware command block and hand it to the
// communication layer.
#pragma once

#include <cstdint>
#include <span>

#include "tidecore/controller_caches.h"
#include "tidecore/firmware_command.h"

namespace tidecore {

enum class DataDir : uint8_t { None, In, Out };

// Where a call's request goes in the command block (bytes 6-7 the first id,
// 8-9 a second id or byte 8 a page or kind, byte 14 a count or
// sub-operation; ids travel as their low 16 bits, big-endian).
enum class Layout : uint8_t {
    None,
    Key,           // the id argument in byte 4 (the unique command id)
    Query,         // ObjectQueryRequest: start id, page code, count
    TimeRead,      // byte 14 = 1, the sub-operation of the time read
    Id,            // the id argument, or the request's u32 at 0
    Pair,          // request u32 at 0 and u32 at 4 (disk array, drive sequence number)
    IdCount,       // request u32 at 0 (id) and u32 at 4 (count)
    Redundancy,    // request u32 at 0 (logical drive) and option bytes 4 and 5 as bits 0 and 1 of byte 14
    Location,      // ObjectQueryRequest byte 8 (event location) in byte 14
    Events,        // ObjectQueryRequest start (bytes 6-7) and count (8-9), location code in byte 14
    Iscsi,         // request byte 1 (port), byte 2 (object kind), u32 at 4 (count)
    Chap,          // request u16 at 4 (index) and u16 at 6 (count)
    NodeKind,      // request u16 at 2 (node kind) in byte 8
    Enclosure,     // request byte 0 (enclosure id) and byte 1 (settings kind)
    FibreChannel,  // request byte 0 (port) and byte 1 (kind)
};

// The arguments an exported call takes (query_calls.cpp).
enum class CallForm : uint8_t { QUERY, RECORD, BUFFER, ID_BUFFER, LENGTH, CONTROL, ID_CONTROL, RECORD_CONTROL, SPECIAL };

// A request check adapted to one shape: the request, the data buffer and the
// transfer length it may rewrite.
using RequestCheck = uint32_t (*)(const FeatureBits* featureBits, const FirmwareCapabilities* capabilities,
                                  void* request, void* data, uint32_t* length);

inline constexpr uint32_t kCallerLength = 0xFFFFFFFFu;
inline constexpr uint32_t kMaxTransferLength = 0xFFFFu;  // bytes 10-11 of the block

enum QueryFlags : uint8_t {
    kCapsOnly = 1u << 0,    // reads the firmware capabilities before sending
    kBga = 1u << 1,         // background activity call
    kSpareCount = 1u << 2,  // a count above 255 travels as 255
    kAllSpares = 1u << 3,   // from the first spare id, the most spares
    kSpareId = 1u << 4,     // the id is a spare id between the first and last, or 0xFFFF
};

struct QueryCommand {
    const char* name;      // the call's name without "i2_"
    uint16_t opcode;
    uint16_t alternative;  // sent when the request's variant is 1 (0: none)
    DataDir data;
    uint16_t timeout;      // seconds
    uint32_t length;       // kCallerLength or a fixed transfer length
    RequestCheck check;    // null: none
    Layout layout;
    CallForm form;
    uint8_t flags;
    uint16_t minimum;      // the least caller length, tested before everything else
};

enum class Cmd : uint16_t {
#define I2_COMMAND(name, ...) name,
#include "storage/api/query_command_list.h"
#undef I2_COMMAND
    Count
};

std::span<const QueryCommand> queryCommands();
const QueryCommand& queryCommand(Cmd command);

// The arguments of one call, whatever its form.
struct CallArgs {
    uint64_t device = 0;
    uint32_t session = 0;
    void* request = nullptr;
    uint32_t id = 0;
    void* buffer = nullptr;
    uint32_t length = 0;
};

// The common road of every row.
uint32_t runQueryCommand(Cmd command, const CallArgs& args);

// The end of the road: transfer length (capped) into the block, the log
// line, the send, and for background activities the error line and
// formBGAErrorCode. Calls with steps of their own end here too.
uint32_t sendQueryBlock(const QueryCommand& command, const CallArgs& args, FirmwareCommandBlock& block, DataDir data,
                        void* buffer, uint32_t length);

// A firmware error code with completion status 2 and ASCQ 0x51 becomes
// 0x10000 "the background activity is not running"; every other code stays.
uint32_t formBGAErrorCode(uint32_t code);

// Fills the block's fields from the request as LAYOUT says.
void fillBlock(FirmwareCommandBlock& block, Layout layout, const CallArgs& args, uint8_t flags);

// The bytes of a block, and a big-endian 16-bit field in them.
inline uint8_t* bytes(FirmwareCommandBlock& block) { return reinterpret_cast<uint8_t*>(&block); }
void putBe16(uint8_t* at, uint32_t value);

// Little-endian fields of a caller's request record.
uint32_t requestU32(const void* request, size_t at);
uint16_t requestU16(const void* request, size_t at);

}  // namespace tidecore
