// Background job definitions and run logs as records of the store.
#include "tidecore/bgp_records.h"

#include "tidecore/xml_base.h"

#include "storage/services/bgp_time.h"
#include "storage/decode/c_boundary.h"
#include "storage/services/malloc_text.h"
#include "storage/services/xml_base_schema.h"
#include "storage/services/xml_fragment.h"

#include "platform/files/app_paths.h"
#include "platform/time/clock.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <variant>

namespace tidecore::services {
namespace {

constexpr const char* kJobTable = "BGPJob";
constexpr const char* kLogTable = "BGPLog";

std::string recordFolder() {
    return platform::applicationsPath("/Applications/Corvane Utility.app/Contents/Resources/XMLBase/Updater");
}

// One field of a record: where it lies in the caller's structure.
template <typename Record>
struct Field {
    const char* element;
    std::variant<char* Record::*, int32_t Record::*, uint32_t Record::*, char (Record::*)[BGP_TIME_TEXT_SIZE],
                 char (Record::*)[BGP_LOG_ID_SIZE]>
        member;
};

// The fields of a BGPLog record, in the record's order.
const Field<BgpLog> kLogFields[] = {
    {"job_id", &BgpLog::job_id},
    {"log_id", &BgpLog::log_id},
    {"process_id", &BgpLog::process_id},
    {"input_parameters", &BgpLog::input_parameters},
    {"output_parameters", &BgpLog::output_parameters},
    {"timeout_seconds", &BgpLog::timeout_seconds},
    {"create_time", &BgpLog::create_time},
    {"run_time", &BgpLog::run_time},
    {"update_time", &BgpLog::update_time},
    {"terminate_time", &BgpLog::terminate_time},
    {"state_id", &BgpLog::state_id},
    {"return_code", &BgpLog::return_code},
    {"return_message", &BgpLog::return_message},
    {"percentage", &BgpLog::percentage},
};

const Field<BgpJob> kJobFields[] = {
    {"job_id", &BgpJob::job_id},
    {"command", &BgpJob::command},
    {"default_parameters", &BgpJob::default_parameters},
    {"parameter_type", &BgpJob::parameter_type},
    {"timeout_seconds", &BgpJob::timeout_seconds},
    {"create_time", &BgpJob::create_time},
};

template <typename Number>
Number numberOf(const std::string& text) {
    Number value = 0;
    const char* begin = text.c_str() + text.find_first_not_of(" \t\r\n") % (text.size() + 1);
    std::from_chars(begin, text.c_str() + text.size(), value);
    return value;
}

template <size_t N>
void copyField(char (&field)[N], const std::string& text) {
    std::snprintf(field, N, "%s", text.c_str());
}

template <typename Record, size_t N>
void freeTexts(Record& record, const Field<Record> (&fields)[N]) {
    for (const auto& field : fields)
        if (auto text = std::get_if<char* Record::*>(&field.member)) {
            std::free(record.*(*text));
            record.*(*text) = nullptr;
        }
}

// RECORD's fields into *OUT (texts malloc'd): 17 when one is missing.
template <typename Record, size_t N>
uint32_t loadFields(const xmlNode* record, Record* out, const Field<Record> (&fields)[N]) {
    Record loaded{};
    for (const auto& field : fields) {
        const auto value = childValue(record, field.element);
        if (!value) {
            freeTexts(loaded, fields);
            return XMLBASE_RC_NO_RECORD;
        }
        std::visit(
            [&](auto member) {
                using Member = std::remove_reference_t<decltype(loaded.*member)>;
                if constexpr (std::is_same_v<Member, char*>) {
                    loaded.*member = mallocCopy(*value);
                    if (!(loaded.*member)) throw std::bad_alloc();
                } else if constexpr (std::is_array_v<Member>) {
                    copyField(loaded.*member, *value);
                } else {
                    loaded.*member = numberOf<Member>(*value);
                }
            },
            field.member);
    }
    *out = loaded;
    return XMLBASE_RC_OK;
}

// Loads the record of TABLE keyed by KEYELEMENT = KEY.
template <typename Record, size_t N>
uint32_t loadRecord(const char* table, const char* keyElement, const char* key, Record* out,
                    const Field<Record> (&fields)[N]) {
    if (!out || !key) return XMLBASE_RC_INVALID_PARAMETER;
    char* text = nullptr;
    const std::string folder = recordFolder();
    if (uint32_t rc = xmlBase_list_one(folder.c_str(), table, keyElement, key, &text)) return rc;
    XmlDoc doc = parseFragment(text);
    std::free(text);
    xmlNode* record = doc ? nthElement(fragmentHolder(doc), table, 0) : nullptr;
    return record ? loadFields(record, out, fields) : XMLBASE_RC_INVALID_RECORD;
}

std::string textOf(const char* text) { return text ? text : ""; }

// LOG as the record text, its update_time UPDATETIME.
std::string logRecordText(const BgpLog& log, const char* updateTime) {
    std::string out = "<BGPLog>\n";
    for (const auto& field : kLogFields) {
        std::string value;
        if (std::string_view(field.element) == "update_time") {
            value = updateTime;
        } else {
            std::visit(
                [&](auto member) {
                    using Member = std::remove_reference_t<decltype(log.*member)>;
                    if constexpr (std::is_same_v<Member, char* const>) {
                        value = textOf(log.*member);
                    } else if constexpr (std::is_array_v<Member>) {
                        value.assign(log.*member, strnlen(log.*member, sizeof(log.*member)));
                    } else {
                        value = std::to_string(log.*member);
                    }
                },
                field.member);
        }
        out += "\t" + _concat_key(field.element, value) + "\n";
    }
    return out + "</BGPLog>";
}

}  // namespace

// The time text of MODE at the wall time of CLOCK.
uint32_t bgpTimeText(platform::Clock& clock, int32_t mode, char* out) {
    if (mode != 0 && mode != 1) return BGP_RC_INVALID_MODE;
    if (!out) return XMLBASE_RC_INVALID_PARAMETER;
    const auto now = clock.wallNow();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
    std::tm local{};
    localtime_r(&seconds, &local);
    const size_t size = mode == 0 ? BGP_TIME_TEXT_SIZE : BGP_LOG_ID_SIZE;
    int written = std::snprintf(out, size, "%4d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    if (mode == 1 && written > 0)
        std::snprintf(out + written, size - static_cast<size_t>(written), "%03d",
                      static_cast<int>((micros + 1000000) % 1000000 % 1000));
    return XMLBASE_RC_OK;
}

}  // namespace tidecore::services

using namespace tidecore::services;

extern "C" {

uint32_t BGP_get_current_time(int32_t mode, char* out) { return bgpTimeText(platform::systemClock(), mode, out); }

uint32_t BGPJob_load(BgpJob* job, const char* jobId) {
    return tidecore::cBoundaryOr(XMLBASE_RC_NO_MEMORY,
                                 [&] { return loadRecord(kJobTable, "job_id", jobId, job, kJobFields); });
}

uint32_t BGPLog_load(BgpLog* log, const char* logId) {
    return tidecore::cBoundaryOr(XMLBASE_RC_NO_MEMORY,
                                 [&] { return loadRecord(kLogTable, "log_id", logId, log, kLogFields); });
}

uint32_t BGPLog_save(int32_t mode, const BgpLog* log) {
    if (mode != 0 && mode != 1) return BGP_RC_INVALID_MODE;
    if (!log || !log->log_id) return XMLBASE_RC_INVALID_PARAMETER;
    return tidecore::cBoundaryOr(XMLBASE_RC_NO_MEMORY, [&] {
        char updateTime[BGP_TIME_TEXT_SIZE];
        bgpTimeText(platform::systemClock(), 0, updateTime);
        const std::string record = logRecordText(*log, updateTime);
        const std::string folder = recordFolder();
        return mode == 0 ? xmlBase_insert(folder.c_str(), kLogTable, record.c_str(), "log_id", log->log_id)
                         : xmlBase_update(folder.c_str(), kLogTable, record.c_str(), "log_id", log->log_id);
    });
}

uint32_t BGPLog_list(const char* state, uint32_t start, uint32_t count, uint32_t* total, uint32_t* returned,
                     char** text) {
    return tidecore::cBoundaryOr(XMLBASE_RC_NO_MEMORY, [&] {
        return xmlBase_list(recordFolder().c_str(), kLogTable, "state_id", state, start, count, total, returned, text);
    });
}

uint32_t BGPLog_load_nth_XML(BgpLog* log, const char* text, uint32_t n) {
    if (!log || !text) return XMLBASE_RC_INVALID_PARAMETER;
    return tidecore::cBoundaryOr(XMLBASE_RC_NO_MEMORY, [&] {
        XmlDoc doc = parseFragment(text);
        if (!doc) return XMLBASE_RC_INVALID_RECORD;
        xmlNode* record = nthElement(fragmentHolder(doc), kLogTable, n);
        return record ? loadFields(record, log, kLogFields) : XMLBASE_RC_NO_RECORD;
    });
}

uint32_t BGPLog_get_element(const char* text, const char* element, uint32_t n, char** content) {
    return xmlBase_parse(text, element, n, content);
}

uint32_t BGP_run(const char* jobId, const char* inputParameters, int32_t timeoutSeconds, char* logId) {
    if (!jobId || !logId) return XMLBASE_RC_INVALID_PARAMETER;
    return tidecore::cBoundaryOr(XMLBASE_RC_NO_MEMORY, [&] {
        char id[BGP_LOG_ID_SIZE];
        bgpTimeText(platform::systemClock(), 1, id);
        std::memcpy(logId, id, sizeof id);
        BgpLog log{};
        log.job_id = const_cast<char*>(jobId);
        log.log_id = id;
        log.input_parameters = const_cast<char*>(inputParameters ? inputParameters : "");
        log.output_parameters = const_cast<char*>("");
        log.timeout_seconds = timeoutSeconds;
        bgpTimeText(platform::systemClock(), 0, log.create_time);
        for (char* field : {log.run_time, log.update_time, log.terminate_time}) std::strcpy(field, "0");
        log.state_id = const_cast<char*>("WAIT");
        log.return_message = const_cast<char*>("");
        return BGPLog_save(0, &log);
    });
}

uint32_t BGP_XML_request(const char* jobId, const char* inputParameters, char* logId) {
    BgpJob job{};
    if (uint32_t rc = BGPJob_load(&job, jobId)) return rc;
    const int32_t timeout = job.timeout_seconds;
    freeTexts(job, kJobFields);
    return BGP_run(jobId, inputParameters, timeout, logId);
}

uint32_t BGP_JSON_query(const char* logId, char* text) {
    if (!text) return XMLBASE_RC_INVALID_PARAMETER;
    BgpLog log{};
    const uint32_t rc = BGPLog_load(&log, logId);
    if (rc != XMLBASE_RC_OK) {
        _jrpc_combine_string(text, "BGPLog_load error");
        return rc;
    }
    freeTexts(log, kLogFields);
    return XMLBASE_RC_OK;
}

void Test123(int32_t number) {
    std::printf("In Test dll = %d\n", number);
    std::fflush(stdout);
}

}  // extern "C"
