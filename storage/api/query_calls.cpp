// The exported query and settings calls: each is one row of
// query_command_list.h, turned into its C signature by its call form.
#include "storage/api/query_command.h"
#include "storage/decode/c_boundary.h"
#include "tidecore/i2_background.h"
#include "tidecore/i2_clone.h"
#include "tidecore/i2_drives.h"
#include "tidecore/i2_enclosure.h"
#include "tidecore/i2_event_log.h"
#include "tidecore/i2_host_ports.h"
#include "tidecore/i2_iscsi.h"
#include "tidecore/i2_lun_mapping.h"
#include "tidecore/i2_statistics.h"
#include "tidecore/i2_subsystem.h"

using tidecore::Cmd;

namespace {

// Every call of the table runs here: no exception leaves it.
uint32_t runGuarded(Cmd command, const tidecore::CallArgs& args) {
    return tidecore::cBoundary([&] { return tidecore::runQueryCommand(command, args); });
}

}  // namespace

#define TIDECORE_FORM_QUERY(name)                                                                            \
    uint32_t i2_##name(uint64_t device, uint32_t session, ObjectQueryRequest* request, void* buffer,          \
                       uint32_t length) {                                                                     \
        return runGuarded(Cmd::name, {device, session, request, 0, buffer, length});                          \
    }
#define TIDECORE_FORM_RECORD(name)                                                                           \
    uint32_t i2_##name(uint64_t device, uint32_t session, void* request, void* buffer, uint32_t length) {     \
        return runGuarded(Cmd::name, {device, session, request, 0, buffer, length});                          \
    }
#define TIDECORE_FORM_BUFFER(name)                                                                           \
    uint32_t i2_##name(uint64_t device, uint32_t session, void* buffer) {                                     \
        return runGuarded(Cmd::name, {device, session, nullptr, 0, buffer, 0});                               \
    }
#define TIDECORE_FORM_ID_BUFFER(name)                                                                        \
    uint32_t i2_##name(uint64_t device, uint32_t session, uint32_t id, void* buffer) {                        \
        return runGuarded(Cmd::name, {device, session, nullptr, id, buffer, 0});                              \
    }
#define TIDECORE_FORM_LENGTH(name)                                                                           \
    uint32_t i2_##name(uint64_t device, uint32_t session, void* buffer, uint32_t length) {                    \
        return runGuarded(Cmd::name, {device, session, nullptr, 0, buffer, length});                          \
    }
#define TIDECORE_FORM_CONTROL(name)                                                                          \
    uint32_t i2_##name(uint64_t device, uint32_t session) {                                                   \
        return runGuarded(Cmd::name, {device, session, nullptr, 0, nullptr, 0});                              \
    }
#define TIDECORE_FORM_ID_CONTROL(name)                                                                       \
    uint32_t i2_##name(uint64_t device, uint32_t session, uint32_t id) {                                      \
        return runGuarded(Cmd::name, {device, session, nullptr, id, nullptr, 0});                             \
    }
#define TIDECORE_FORM_RECORD_CONTROL(name)                                                                   \
    uint32_t i2_##name(uint64_t device, uint32_t session, const void* request) {                              \
        return runGuarded(Cmd::name, {device, session, const_cast<void*>(request), 0, nullptr, 0});           \
    }
#define TIDECORE_FORM_SPECIAL(name)

extern "C" {
#define I2_COMMAND(name, opcode, alternative, data, timeout, length, check, layout, form, flags, minimum) \
    TIDECORE_FORM_##form(name)
#include "storage/api/query_command_list.h"
#undef I2_COMMAND
}
