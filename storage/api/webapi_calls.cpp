// The web-API pass-through: a command line for the controller's own HTTP
// client (0x2307), its answer read back under the request's sequence number
// (0x2308, in pieces when it is larger than one reply), and the CVXF image
// services on top.
#include <json-c/json.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <string>

#include "storage/api/array_transfer.h"
#include "storage/api/client_access.h"
#include "storage/api/query_command.h"
#include "storage/api/webapi_channel.h"
#include "storage/decode/c_boundary.h"
#include "storage/transport/transport_clock.h"
#include "tidecore/firmware_command.h"
#include "tidecore/i2_subsystem.h"
#include "tidecore/i2_webapi.h"
#include "tidecore/result_buffer.h"
#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

constexpr uint16_t kOpcodeWebCommand = 0x2307;
constexpr uint16_t kOpcodeWebAnswer = 0x2308;
constexpr uint32_t kWebTimeout = 120;
constexpr uint32_t kCommandTransfer = 1024;
constexpr uint32_t kCommandHeaderWord = 192;  // bytes 32-35 of the command's header
constexpr uint32_t kUniqueIdReplyLength = 80;
constexpr int kRounds = 12;
constexpr int kSeqRetries = 10;
constexpr auto kPause = std::chrono::seconds(1);
constexpr size_t kResultStrMax = 1024;
constexpr const char* kSeqNotFound = "the Seq number is not found";
constexpr const char* kHtmlAnswer = "Internal Server Error or Method Not Allowed";
constexpr const char* kService = "http://127.0.0.1:8080/service/";

std::mutex gSequenceMutex;
std::function<uint16_t()> gSequenceSource;

uint16_t nextSequence() {
    std::lock_guard lock(gSequenceMutex);
    return gSequenceSource ? gSequenceSource() : _generateUniqueCode();
}

uint32_t loadU32(const uint8_t* at) {
    uint32_t v = 0;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// A unique command id for one command; 0 when none could be had (the
// command still goes out).
uint8_t takeId(uint64_t device, uint32_t session) {
    uint8_t reply[kUniqueIdReplyLength] = {};
    return i2_getUniqueCommandId(device, session, reply, sizeof reply) ? 0 : reply[RESULT_BUFFER_HEADER_SIZE];
}
void releaseId(uint64_t device, uint32_t session, uint8_t id) {
    if (id) i2_releaseUniqueCommandId(device, session, id);
}

FirmwareCommandBlock webBlock(uint16_t opcode, uint8_t id, uint16_t sequence, uint16_t length) {
    FirmwareCommandBlock block{};
    fcb_setOpcode(&block, opcode);
    block.lockKey = id;
    putBe16(block.parameters, sequence);
    fcb_setTransferLength(&block, length);
    return block;
}

// One read of the answer: LENGTH bytes into WORK (zeroed first), at piece
// INDEX of PLAN when one is given.
uint32_t readAnswer(uint64_t device, uint32_t session, uint8_t id, uint16_t sequence, const ChunkPlan* plan,
                    uint32_t index, uint8_t* work, uint32_t length) {
    std::memset(work, 0, I2_WEBAPI_ANSWER_SIZE);
    FirmwareCommandBlock block = webBlock(kOpcodeWebAnswer, id, sequence, static_cast<uint16_t>(length));
    if (plan) setChunkOffset(block, *plan, index);
    return clientSendFirmware(device, session, 1, kWebTimeout, &block, work, length);
}

bool seqNotFound(uint32_t rc) { return rc && std::strcmp(getErrorDescription(rc), kSeqNotFound) == 0; }

// Copies the answer of TOTAL bytes into ANSWER (SIZE bytes) behind the first
// reply in WORK, reading the rest in pieces when it is larger than one reply.
uint32_t collectAnswer(uint64_t device, uint32_t session, uint8_t id, uint16_t sequence, uint8_t* work,
                       char* answer, uint32_t size) {
    const uint32_t total = loadU32(work + offsetof(ResultBufferHeader, rbh_u32TotalSize));
    ErrorHandler* log = clientLogger();
    logInfoMsg(log, "_getWebAPIResult() u32FileRealLength = %d", total);
    if (total <= kConfigChunkSmall) {
        const size_t n = std::min<size_t>(total, size - 1);
        std::memcpy(answer, work + RESULT_BUFFER_HEADER_SIZE, n);
        answer[n] = '\0';
        return I2_RC_NO_ERROR;
    }
    if (total >= size) return I2_RC_BUFFER_IS_TOO_SMALL;  // it must arrive whole, with its terminator
    ChunkPlan plan;
    if (!planChunks(total, total <= 2 * kConfigChunkSmall ? kConfigChunkSmall : kConfigChunkLarge, plan))
        return I2_RC_BUFFER_IS_TOO_SMALL;
    logInfoMsg(log, "_getWebAPIResult, u32TmpTotalSize = %d, u32MaxSizeOnce = %d, u32DataLen = %d", total, plan.chunk,
               size);
    logInfoMsg(log, "_getWebAPIResult, u32GetTimes = %d", plan.count);
    for (uint32_t i = 0; i < plan.count; ++i) {
        if (uint32_t rc = readAnswer(device, session, id, sequence, &plan, i, work,
                                     RESULT_BUFFER_HEADER_SIZE + plan.chunk))
            return rc;
        const uint64_t offset = uint64_t{i} * plan.chunk;
        const auto length = static_cast<size_t>(std::min<uint64_t>(total - offset, plan.chunk));
        std::memcpy(answer + offset, work + RESULT_BUFFER_HEADER_SIZE, length);
    }
    answer[total] = '\0';
    return I2_RC_NO_ERROR;
}

uint32_t sendCurl(uint64_t device, uint32_t session, const char* command, char* answer, uint32_t size) {
    ClientLease client;
    if (!client) return I2_RC_NOT_INITIALIZED;
    if (!command || !answer || size == 0) return I2_RC_INVALID_PARAMETER;
    ErrorHandler* log = clientLogger();
    const uint16_t sequence = nextSequence();

    std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[I2_WEBAPI_ANSWER_SIZE]());
    if (!work) return I2_RC_OUT_OF_MEMORY;
    uint8_t* out = work.get();
    const int length = std::snprintf(reinterpret_cast<char*>(out + RESULT_BUFFER_HEADER_SIZE),
                                     kCommandTransfer - RESULT_BUFFER_HEADER_SIZE, "%s -o /tmp/web%d", command,
                                     sequence);
    // A line that does not fit is refused: the controller must never run a
    // cut one.
    if (length < 0 || static_cast<uint32_t>(length) > I2_WEBAPI_COMMAND_MAX) {
        logErrMsg(log, I2_RC_INVALID_PARAMETER, "web command of %d characters does not fit", length);
        return I2_RC_INVALID_PARAMETER;
    }
    std::memcpy(out + offsetof(ResultBufferHeader, rbh_u32TotalSize), &kCommandHeaderWord, sizeof kCommandHeaderWord);

    uint8_t id = takeId(device, session);
    FirmwareCommandBlock block = webBlock(kOpcodeWebCommand, id, sequence, kCommandTransfer);
    uint32_t rc = clientSendFirmware(device, session, 0, kWebTimeout, &block, out, kCommandTransfer);
    releaseId(device, session, id);
    if (rc) return rc;

    auto& clock = transportClock();
    bool answered = false;
    for (int round = 0; round < kRounds && !answered; ++round) {
        std::memset(answer, 0, size);
        id = takeId(device, session);
        rc = readAnswer(device, session, id, sequence, nullptr, 0, out, I2_WEBAPI_ANSWER_SIZE);
        for (int retry = 0; seqNotFound(rc) && retry < kSeqRetries; ++retry) {
            releaseId(device, session, id);
            clock.sleepFor(kPause);
            id = takeId(device, session);
            rc = readAnswer(device, session, id, sequence, nullptr, 0, out, I2_WEBAPI_ANSWER_SIZE);
        }
        if (rc == I2_RC_NO_ERROR) rc = collectAnswer(device, session, id, sequence, out, answer, size);
        releaseId(device, session, id);
        if (rc && !seqNotFound(rc)) return rc;
        if (rc == I2_RC_NO_ERROR && answer[0] != '\0') {
            logInfoMsg(log, "data is NOT empty, break; round %d", round);
            answered = true;
        } else {
            logInfoMsg(log, "data is empty, round %d", round);
            clock.sleepFor(kPause);
        }
    }
    return answered ? rc : I2_RC_REQUEST_FAILED;
}

// json-c objects released at the end of a scope.
struct JsonRef {
    json_object* object = nullptr;
    ~JsonRef() {
        if (object) json_object_put(object);
    }
};

json_object* member(json_object* object, const char* key) {
    json_object* value = nullptr;
    return object && json_object_object_get_ex(object, key, &value) ? value : nullptr;
}

// The first element of the record's "data".
json_object* firstData(json_object* record) {
    json_object* data = member(record, "data");
    if (!data || !json_object_is_type(data, json_type_array) || json_object_array_length(data) == 0) return nullptr;
    json_object* first = json_object_array_get_idx(data, 0);
    return json_object_is_type(first, json_type_object) ? first : nullptr;
}

int intOf(json_object* object, const char* key) { return json_object_get_int(member(object, key)); }

void textOf(json_object* object, const char* key, char* field, size_t size) {
    std::memset(field, 0, size);
    if (const char* text = json_object_get_string(member(object, key)); text && member(object, key))
        std::memcpy(field, text, std::min(std::strlen(text), size - 1));
}

std::string serviceCommand(const char* method, const char* path) {
    return std::string("curl -X ") + method + " " + kService + path;
}

// Runs one service command and reads its answer into RECORD; the
// pass-through's failure, else the answer's code.
uint32_t runService(uint64_t device, uint32_t session, const std::string& command, JsonRef& record,
                    uint32_t* passThrough = nullptr) {
    logInfoMsg(clientLogger(), "u8CurlCommand = %s", command.c_str());
    std::unique_ptr<char[]> answer(new (std::nothrow) char[I2_WEBAPI_ANSWER_SIZE]());
    if (!answer) return I2_RC_OUT_OF_MEMORY;
    const uint32_t rc = sendCurl(device, session, command.c_str(), answer.get(), I2_WEBAPI_ANSWER_SIZE);
    if (passThrough) *passThrough = rc;
    if (rc) return rc;
    return _checkReturnData(answer.get(), &record.object);
}

uint32_t simpleService(uint64_t device, uint32_t session, const char* path, const char* start) {
    ClientLease client;
    if (!client) return I2_RC_NOT_INITIALIZED;
    logInfoMsg(clientLogger(), "%s start", start);
    JsonRef record;
    uint32_t passThrough = 0;
    runService(device, session, serviceCommand("POST", path), record, &passThrough);
    return passThrough;
}

uint32_t flashStatus(uint64_t device, uint32_t session, CvxfFlashStatus* status) {
    ClientLease client;
    if (!client) return I2_RC_NOT_INITIALIZED;
    if (!status) return I2_RC_INVALID_PARAMETER;
    ErrorHandler* log = clientLogger();
    logInfoMsg(log, "i2_getFlashCVXFImageStatus start");
    JsonRef record;
    if (uint32_t rc = runService(device, session, serviceCommand("GET", "flashstatus"), record)) return rc;
    json_object* first = firstData(record.object);
    if (!first) return I2_RC_REQUEST_FAILED;
    status->fp_u8Status = static_cast<uint8_t>(intOf(first, "status"));
    status->fp_u8Reserved = static_cast<uint8_t>(intOf(first, "options"));
    status->fp_u8Stage = static_cast<uint8_t>(intOf(first, "stage"));
    status->fp_u8Percentage = static_cast<uint8_t>(intOf(first, "percent"));
    logInfoMsg(log, "pfpt->fp_u8Status = %d", status->fp_u8Status);
    logInfoMsg(log, "pfpt->fp_u8Percentage = %d", status->fp_u8Percentage);
    logInfoMsg(log, "pfpt->fp_u8Stage = %d", status->fp_u8Stage);
    logInfoMsg(log, "pfpt->fp_u8Reserved = %d", status->fp_u8Reserved);
    return I2_RC_NO_ERROR;
}

uint32_t analyze(uint64_t device, uint32_t session, CvxfImageInfo* info) {
    ClientLease client;
    if (!client) return I2_RC_NOT_INITIALIZED;
    if (!info) return I2_RC_INVALID_PARAMETER;
    ErrorHandler* log = clientLogger();
    logInfoMsg(log, "i2_analyzeCVXFImage start");
    JsonRef record;
    if (uint32_t rc = runService(device, session, serviceCommand("POST", "flashanalyze"), record)) return rc;
    json_object* first = firstData(record.object);
    if (!first) return I2_RC_REQUEST_FAILED;
    info->u32FWType = static_cast<uint32_t>(intOf(first, "fw_type"));
    textOf(first, "img_type", info->u8ImageType, sizeof info->u8ImageType);
    textOf(first, "img_version", info->u8ImageVersion, sizeof info->u8ImageVersion);
    info->u32ImageSize = static_cast<uint32_t>(json_object_get_int64(member(first, "img_size")));
    textOf(first, "build_date", info->u8BuildDate, sizeof info->u8BuildDate);
    textOf(first, "flash_date", info->u8FlashDate, sizeof info->u8FlashDate);
    logInfoMsg(log, "ppid->u32FWType = %d", info->u32FWType);
    logInfoMsg(log, "ppid->u8ImageType = %s", info->u8ImageType);
    logInfoMsg(log, "ppid->u8ImageVersion = %s", info->u8ImageVersion);
    logInfoMsg(log, "ppid->u32ImageSize = %d", info->u32ImageSize);
    logInfoMsg(log, "ppid->u8BuildDate = %s", info->u8BuildDate);
    logInfoMsg(log, "ppid->u8FlashDate = %s", info->u8FlashDate);
    return I2_RC_NO_ERROR;
}

}  // namespace

uint16_t _generateUniqueCode() {
    thread_local std::mt19937 random{std::random_device{}()};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return 0;
    const uint32_t r1 = random(), r2 = random();
    return static_cast<uint16_t>((r2 % 15 + static_cast<uint32_t>(local.tm_min) + static_cast<uint32_t>(local.tm_sec)) *
                                     256 +
                                 r1 % 255);
}

void setWebApiSequenceSource(std::function<uint16_t()> source) {
    std::lock_guard lock(gSequenceMutex);
    gSequenceSource = std::move(source);
}

uint32_t _checkReturnData(const std::string& answer, json_object** out) {
    json_object* record = json_object_new_object();
    if (!record) throw std::bad_alloc();
    *out = record;
    if (answer.find("<html>") != std::string::npos) {
        json_object_object_add(record, "result", json_object_new_int(500));
        json_object_object_add(record, "resultStr", json_object_new_string(kHtmlAnswer));
        json_object_object_add(record, "data", json_object_new_int(0));
        return I2_RC_NO_ERROR;
    }
    JsonRef parsed{json_tokener_parse(answer.c_str())};
    if (!parsed.object || !json_object_is_type(parsed.object, json_type_object)) {
        json_object_object_add(record, "result", json_object_new_int(500));
        json_object_object_add(record, "resultStr", json_object_new_string(kHtmlAnswer));
        json_object_object_add(record, "data", json_object_new_int(0));
        return I2_RC_REQUEST_FAILED;
    }
    logInfoMsg(clientLogger(), "retData = %s", json_object_to_json_string(parsed.object));
    json_object* code = member(parsed.object, "error_code");
    const int result = code ? json_object_get_int(code) : 500;
    json_object_object_add(record, "result", json_object_new_int(result));
    const char* message = json_object_get_string(member(parsed.object, "error_msg"));
    const std::string text = member(parsed.object, "error_msg") && message ? std::string(message).substr(0, kResultStrMax)
                                                                          : std::string(kHtmlAnswer);
    json_object_object_add(record, "resultStr", json_object_new_string(text.c_str()));
    json_object* data = member(parsed.object, "data");
    json_object_object_add(record, "data", data ? json_object_get(data) : json_object_new_object());
    return static_cast<uint32_t>(result);
}

}  // namespace tidecore

using namespace tidecore;

extern "C" {

uint32_t i2_sendPassThruCurlCommand(uint64_t device, uint32_t session, const char* command, char* answer,
                                    uint32_t size) {
    return cBoundary([&] { return sendCurl(device, session, command, answer, size); });
}

uint32_t i2_sendPassThruCurlCommandBigFile(uint64_t device, uint32_t session, const char* command, char* answer,
                                           uint32_t size) {
    return cBoundary([&] { return sendCurl(device, session, command, answer, size); });
}

uint32_t i2_flashCVXFImage(uint64_t device, uint32_t session) {
    return cBoundary([&] { return simpleService(device, session, "flashstart", "i2_flashCVXFImage"); });
}

uint32_t i2_finializeCVXFImage(uint64_t device, uint32_t session) {
    return cBoundary([&] { return simpleService(device, session, "flashfinalize", "i2_finializeCVXFImage"); });
}

uint32_t i2_getFlashCVXFImageStatus(uint64_t device, uint32_t session, CvxfFlashStatus* status) {
    return cBoundary([&] { return flashStatus(device, session, status); });
}

uint32_t i2_analyzeCVXFImage(uint64_t device, uint32_t session, CvxfImageInfo* info) {
    return cBoundary([&] { return analyze(device, session, info); });
}

uint32_t i2_flashDeleteCVXFImage(void) {
    return cBoundary([&]() -> uint32_t {
        const std::string command = serviceCommand("POST", "flashdelete");
        logInfoMsg(clientLogger(), "u8CurlCommand = %s", command.c_str());
        return I2_RC_NO_ERROR;
    });
}

}  // extern "C"
