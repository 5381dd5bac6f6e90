#include "platform/endian_fields.h"
#include "storage/transport/communicator.h"

#include <algorithm>
#include <new>

#include "storage/transport/firmware_command_table.h"
#include "storage/transport/comm_line.h"
#include "storage/transport/communicator_state.h"

namespace tidecore {
namespace {

constexpr uint32_t kMaxTableDimension = 0xFFFF;

// Every firmware command block leaves with its signature, whichever call
// brought it.
void stampSignature(uint8_t* block) {
    block[0] = FCB_SIGNATURE_0;
    block[1] = FCB_SIGNATURE_1;
}

void closeHandles(DeviceTable& table) {
    for (auto& channel : table.channels) {
        ib_closeHandle(channel.transport);
        channel.transport = nullptr;
    }
}

void emptyTable(DeviceTable& table) {
    closeHandles(table);
    std::fill(table.records.begin(), table.records.end(), 0);
    std::fill(table.channels.begin(), table.channels.end(), ChannelRecord{});
    table.count = 0;
}

I2Request makeRequest(uint32_t session, uint8_t group, uint8_t variant, uint8_t direction, uint32_t timeout,
                      void* command, uint32_t commandLength, void* data, uint32_t dataLength) {
    I2Request request;
    request.timeout = timeout;
    request.session = session;
    request.direction = direction;
    request.group = group;
    request.variant = variant;
    request.commandLength = commandLength;
    request.command = command;
    request.data = data;
    request.dataLength = dataLength;
    return request;
}

// Group and variant decide the road; BYPASS sends group 0 variant 0 without
// the command table.
uint32_t route(Communicator* comm, DeviceId id, I2Request* request, bool bypass) {
    if (!comm || !request) return I2_RC_INVALID_PARAMETER;
    request->timeout = std::min(request->timeout, comm->maxTimeout);
    Channel channel;
    uint32_t rc = resolveChannel(*comm, id, &channel);
    if (rc == I2_RC_NO_ERROR) {
        switch (request->group) {
            case kRequestGroupFirmware:
                if (request->variant == 0 && request->command && request->commandLength >= 2)
                    stampSignature(static_cast<uint8_t*>(request->command));
                if (request->variant == 0)
                    rc = bypass ? sendOnChannel(*comm, channel, *request)
                                : sendFirmwareWithAutoLock(*comm, channel, *request);
                else if (request->variant == kVariantDirect)
                    rc = sendOnChannel(*comm, channel, *request);
                else
                    rc = I2_RC_INVALID_REQUEST;
                break;
            case kRequestGroupInbandA:
            case kRequestGroupInbandB:
            case kRequestGroupDriverIoctl: rc = sendOnChannel(*comm, channel, *request); break;
            case kRequestGroupLock: rc = handleLockRequest(*comm, channel, *request); break;
            default: rc = I2_RC_NOT_SUPPORTED; break;
        }
    }
    request->status = rc;
    return rc;
}

uint32_t sendI2(Communicator* comm, DeviceId id, uint32_t session, uint8_t group, uint8_t variant, uint8_t direction,
                uint32_t timeout, void* command, void* data, uint32_t commandLength, uint32_t dataLength, bool bypass) {
    I2Request request = makeRequest(session, group, variant, direction, timeout, command, commandLength, data,
                                    dataLength);
    return route(comm, id, &request, bypass);
}

// The three firmware command calls differ only in their road and log texts.
struct FwIoctlRoad {
    const char* name;
    uint8_t variant;
    bool bypass;
};

uint32_t sendFwIoctl(const FwIoctlRoad& road, Communicator* comm, DeviceId id, uint32_t session, uint8_t direction,
                     uint32_t timeout, void* command, void* data, uint32_t dataLength) {
    if (!comm || !command) return I2_RC_NULL_ARGUMENT;
    uint8_t* block = road.variant == kVariantDirect ? static_cast<DirectPassThroughRecord*>(command)->block
                                                    : static_cast<uint8_t*>(command);
    stampSignature(block);
    logInfoMsg(comm->logger,
               "%s(subsys %d, ctrl %d - session %d, rw %d, timeout %d, opcode %04x, data 0x%x data size %d(0x%x)",
               road.name, deviceIdSubsystem(id), deviceIdController(id), session, direction, timeout,
               static_cast<unsigned>(platform::readBe(block, 2, 2)), static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)), dataLength,
               dataLength);
    const uint32_t commandLength = road.variant == kVariantDirect ? sizeof(DirectPassThroughRecord) : FCB_LENGTH;
    uint32_t rc = sendI2(comm, id, session, kRequestGroupFirmware, road.variant, direction, timeout, command, data,
                         commandLength, dataLength, road.bypass);
    logInfoMsg(comm->logger, "%s() returns 0x%x", road.name, rc);
    return rc;
}

template <typename Copy>
uint32_t copyCache(Communicator* comm, DeviceId id, const void* out, Copy copy) {
    if (!comm || !out) return I2_RC_NULL_ARGUMENT;
    Channel channel;
    if (uint32_t rc = resolveChannel(*comm, id, &channel)) return rc;
    copy(channel.record());
    return I2_RC_NO_ERROR;
}

}  // namespace

uint32_t resolveChannel(Communicator& comm, DeviceId id, Channel* out) {
    const bool hostAdapter = deviceIdSubsystem(id) == 0;
    DeviceTable& table = comm.tables[hostAdapter ? kDeviceTypeHostAdapter : kDeviceTypeSubsystem];
    const uint64_t entry = hostAdapter ? (id & 0xFFFFFFFFu) + 1 : deviceIdSubsystem(id);
    if (entry == 0 || entry > table.count) return I2_RC_SUBSYSTEM_NOT_FOUND;
    *out = {&table, static_cast<uint32_t>(entry)};
    return I2_RC_NO_ERROR;
}

uint32_t sendOnChannel(Communicator& comm, const Channel& channel, I2Request& request) {
    const bool inband = request.group == kRequestGroupInbandA || request.group == kRequestGroupInbandB;
    IbHandle* transport = channel.record().transport;
    if (!transport && !inband) return I2_RC_SUBSYSTEM_NOT_FOUND;  // its path could not be opened
    CommWork work{transport, &request};
    uint32_t rc = assignWorkToResource(comm.pool, &work);
    return rc ? rc : request.status;
}

uint32_t sendFirmwareBlock(Communicator& comm, const Channel& channel, uint32_t session, FirmwareCommandBlock& block,
                           uint8_t direction, void* data, uint32_t dataLength, uint32_t timeout, uint32_t* returned) {
    stampSignature(block.signature);
    I2Request request = makeRequest(session, kRequestGroupFirmware, 0, direction, std::min(timeout, comm.maxTimeout),
                                    &block, FCB_LENGTH, data, dataLength);
    uint32_t rc = sendOnChannel(comm, channel, request);
    if (returned) *returned = request.returnedLength;
    return rc;
}

uint32_t icc_createI2IPCClientComm(Communicator** out, const CommParams& params) {
    if (!out || params.slots > kMaxTableDimension || params.controllers > kMaxTableDimension)
        return I2_RC_INVALID_PARAMETER;
    auto* comm = new (std::nothrow) Communicator;
    if (!comm) return I2_RC_OUT_OF_MEMORY;
    comm->logger = params.logger;
    comm->maxTimeout = params.maxTimeout;
    try {
        for (uint8_t type : {kDeviceTypeHostAdapter, kDeviceTypeSubsystem}) {
            DeviceTable& table = comm->tables[type];
            table.type = type;
            table.slots = static_cast<uint16_t>(params.slots);
            table.controllers = static_cast<uint16_t>(params.controllers);
            table.records.assign(size_t(table.slots) * table.entrySize(), 0);
            table.channels.assign(table.slots, ChannelRecord{});
        }
    } catch (const std::bad_alloc&) {
        delete comm;
        return I2_RC_OUT_OF_MEMORY;
    }
    ResourcePoolConfig config;
    config.logger = params.logger;
    config.permanent = params.permanentLines;
    config.maximum = params.maxLines;
    config.ops = commLineOps();
    config.bufferSize = params.bufferSize;
    if (uint32_t rc = createResourcePool(&comm->pool, config)) {
        delete comm;
        return rc;
    }
    *out = comm;
    return I2_RC_NO_ERROR;
}

uint32_t icc_destroyI2IPCClientComm(Communicator** address) {
    if (!address || !*address) return I2_RC_INVALID_PARAMETER;
    Communicator* comm = *address;
    if (uint32_t rc = destroyResourcePool(&comm->pool))
        logErrMsg(comm->logger, rc, "_finiI2IPCClientComm(), destroyResourcePool() failed");
    for (auto& table : comm->tables) closeHandles(table);
    delete comm;
    *address = nullptr;
    return I2_RC_NO_ERROR;
}

uint32_t icc_closeAllDeviceHandle(Communicator** address) {
    if (!address || !*address) return I2_RC_INVALID_PARAMETER;
    for (auto& table : (*address)->tables) emptyTable(table);
    return I2_RC_NO_ERROR;
}

uint32_t icc_sendFwIoctlRequest(Communicator* comm, DeviceId id, uint32_t session, uint8_t direction,
                                uint32_t timeout, FirmwareCommandBlock* block, void* data, uint32_t dataLength) {
    static constexpr FwIoctlRoad road{"icc_sendFwIoctlRequest", 0, false};
    return sendFwIoctl(road, comm, id, session, direction, timeout, block, data, dataLength);
}

uint32_t icc_sendFwIoctlDirectRequest(Communicator* comm, DeviceId id, uint32_t session, uint8_t direction,
                                      uint32_t timeout, DirectPassThroughRecord* record, void* data,
                                      uint32_t dataLength) {
    static constexpr FwIoctlRoad road{"icc_sendFwIoctlDirectRequest", kVariantDirect, false};
    return sendFwIoctl(road, comm, id, session, direction, timeout, record, data, dataLength);
}

uint32_t icc_sendFwIoctlByPassRequest(Communicator* comm, DeviceId id, uint32_t session, uint8_t direction,
                                      uint32_t timeout, FirmwareCommandBlock* block, void* data,
                                      uint32_t dataLength) {
    static constexpr FwIoctlRoad road{"icc_sendFwIoctlByPassRequest", 0, true};
    return sendFwIoctl(road, comm, id, session, direction, timeout, block, data, dataLength);
}

uint32_t icc_sendI2Request(Communicator* comm, DeviceId id, uint32_t session, uint8_t group, uint8_t variant,
                           uint8_t direction, uint32_t timeout, void* command, void* data, uint32_t commandLength,
                           uint32_t dataLength) {
    return sendI2(comm, id, session, group, variant, direction, timeout, command, data, commandLength, dataLength,
                  false);
}

uint32_t icc_sendI2ByPassRequest(Communicator* comm, DeviceId id, uint32_t session, uint8_t group, uint8_t variant,
                                 uint8_t direction, uint32_t timeout, void* command, void* data,
                                 uint32_t commandLength, uint32_t dataLength) {
    return sendI2(comm, id, session, group, variant, direction, timeout, command, data, commandLength, dataLength,
                  true);
}

uint32_t icc_sendRequest(Communicator* comm, DeviceId id, I2Request* request) {
    return route(comm, id, request, false);
}

uint32_t icc_sendBypassRequest(Communicator* comm, DeviceId id, I2Request* request) {
    return route(comm, id, request, true);
}

uint32_t icc_getFeatureBits(Communicator* comm, DeviceId id, FeatureBits* out) {
    return copyCache(comm, id, out, [&](const ChannelRecord& c) { *out = c.featureBits; });
}

uint32_t icc_getFirmwareCapabilities(Communicator* comm, DeviceId id, FirmwareCapabilities* out) {
    return copyCache(comm, id, out, [&](const ChannelRecord& c) { *out = c.capabilities; });
}

uint32_t icc_getCurrentCtrlInfo(Communicator* comm, DeviceId id, uint64_t* out) {
    return copyCache(comm, id, out, [&](const ChannelRecord& c) { *out = c.currentCtrlInfo; });
}

uint32_t icc_viewCaches(Communicator* comm, DeviceId id, const FeatureBits** features,
                        const FirmwareCapabilities** capabilities) {
    if (!comm) return I2_RC_NULL_ARGUMENT;
    Channel channel;
    if (uint32_t rc = resolveChannel(*comm, id, &channel)) return rc;
    const ChannelRecord& record = channel.record();
    if (features) *features = &record.featureBits;
    if (capabilities) *capabilities = &record.capabilities;
    return I2_RC_NO_ERROR;
}

uint32_t icc_getNumOfSubsys(Communicator* comm, uint32_t* count) {
    if (!comm || !count) return I2_RC_INVALID_PARAMETER;
    *count = comm->tables[kDeviceTypeSubsystem].count;
    return I2_RC_NO_ERROR;
}

uint32_t icc_getNumOfHBA(Communicator* comm, uint32_t* count) {
    if (!comm || !count) return I2_RC_INVALID_PARAMETER;
    *count = comm->tables[kDeviceTypeHostAdapter].count;
    return I2_RC_NO_ERROR;
}

}  // namespace tidecore
