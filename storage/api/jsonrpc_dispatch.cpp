// The JSON-RPC dispatcher: the method map, the two built-in methods and the
// events that callers post.
#include <json-c/json.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "tidecore/jsonrpc.h"
#include "tidecore/result_codes.h"

namespace {

constexpr const char* kListMethods = "system.listMethods";
constexpr const char* kEvents = "system.events";
constexpr int32_t kFirstEventSlots = 100;

struct EventRecord {
    int64_t id;
    char* type;  // owned
    time_t time;
    json_object* data;  // a reference held
};

hashmap* methods = nullptr;
circular_buffer* events = nullptr;
EventRecord* spareRecord = nullptr;  // kept from the last event a full ring dropped
int64_t lastEventId = 0;

// The map holds handlers as data pointers.
void* asValue(jsonrpc_method handler) { return reinterpret_cast<void*>(handler); }
jsonrpc_method asMethod(void* value) { return reinterpret_cast<jsonrpc_method>(value); }

// Gives back what RECORD holds; the record itself stays.
void releaseRecord(EventRecord* record) {
    if (record->data) json_object_put(record->data);
    record->data = nullptr;
    std::free(record->type);
    record->type = nullptr;
}

void freeRing(circular_buffer* ring) {
    for (int32_t i = 0; i < circular_buffer_size(ring); ++i) {
        auto* record = static_cast<EventRecord*>(circular_buffer_get(ring, i));
        releaseRecord(record);
        std::free(record);
    }
    circular_buffer_free(ring);
}

json_object* member(json_object* object, const char* key) {
    json_object* value = nullptr;
    return object && json_object_is_type(object, json_type_object) && json_object_object_get_ex(object, key, &value)
               ? value
               : nullptr;
}

}  // namespace

extern "C" {

jsonrpc_method jsonrpc_add_method(const char* name, jsonrpc_method handler) {
    if (!name || !handler) return nullptr;
    if (!methods && !(methods = hashmap_create())) return nullptr;
    return asMethod(hashmap_put(methods, name, asValue(handler)));
}

const char* jsonrpc_request_method(json_object* request) {
    json_object* method = member(request, "method");
    return json_object_is_type(method, json_type_string) ? json_object_get_string(method) : nullptr;
}

void jsonrpc_service(json_object* request, json_object* response) {
    const char* method = jsonrpc_request_method(request);
    if (!method || !response) return;
    if (std::strcmp(method, kListMethods) == 0) return jsonrpc_system_list_methods(request, response);
    if (std::strcmp(method, kEvents) == 0) return jsonrpc_system_events(request, response);
    if (jsonrpc_method handler = asMethod(hashmap_get(methods, method))) handler(request, response);
}

char* jsonrpc_process(const char* text) {
    if (!text) return nullptr;
    json_object* request = json_tokener_parse(text);
    json_object* response = json_object_new_object();
    char* answer = nullptr;
    if (response) {
        jsonrpc_service(request, response);
        answer = strdup(json_object_to_json_string(response));
    }
    json_object_put(response);
    json_object_put(request);
    return answer;
}

void jsonrpc_system_list_methods(json_object*, json_object* response) {
    json_object* names = json_object_new_array();
    if (!names) return;
    for (hashmap_entry* e = hashmap_iterate(methods); e;) {
        json_object_array_add(names, json_object_new_string(hashmap_next(&e)));
    }
    json_object_array_add(names, json_object_new_string(kEvents));
    json_object_object_add(response, "result", names);
}

void jsonrpc_system_events(json_object* request, json_object* response) {
    json_object* params = member(request, "params");
    int64_t seen = 0;
    if (json_object_is_type(params, json_type_array) && json_object_array_length(params) > 0) {
        seen = json_object_get_int64(json_object_array_get_idx(params, 0));
    }
    json_object* result = json_object_new_array();
    if (!result) return;
    for (int32_t i = 0; i < circular_buffer_size(events); ++i) {
        const auto* record = static_cast<const EventRecord*>(circular_buffer_get(events, i));
        if (record->id <= seen) continue;
        json_object* event = json_object_new_object();
        json_object_object_add(event, "id", json_object_new_int64(record->id));
        json_object_object_add(event, "type", json_object_new_string(record->type));
        json_object_object_add(event, "data", jsonrpc_clone_object(record->data));
        char when[64] = "";
        struct tm local {};
        if (localtime_r(&record->time, &local)) std::strftime(when, sizeof when, "%x %X", &local);
        json_object_object_add(event, "time", json_object_new_string(when));
        json_object_array_add(result, event);
    }
    json_object_object_add(response, "result", result);
}

uint32_t jsonrpc_set_event_list_size(int32_t slots) {
    circular_buffer* ring = circular_buffer_create(slots);
    if (!ring) return slots <= 0 ? I2_RC_INVALID_PARAMETER : I2_RC_OUT_OF_MEMORY;
    freeRing(events);
    events = ring;
    return I2_RC_NO_ERROR;
}

void jsonrpc_add_event(const char* type, json_object* data) {
    if (!events && !(events = circular_buffer_create(kFirstEventSlots))) return;
    EventRecord* record = spareRecord;
    spareRecord = nullptr;
    if (!record && !(record = static_cast<EventRecord*>(std::calloc(1, sizeof(EventRecord))))) return;
    record->type = strdup(type ? type : "");
    if (!record->type) {
        spareRecord = record;
        return;
    }
    record->id = ++lastEventId;
    record->data = json_object_get(data);
    record->time = std::time(nullptr);
    if (auto* dropped = static_cast<EventRecord*>(circular_buffer_push(events, record))) {
        releaseRecord(dropped);
        spareRecord = dropped;
    }
}

json_object* jsonrpc_clone_object(json_object* value) {
    if (!value) return nullptr;
    return json_tokener_parse(json_object_to_json_string(value));
}

}  // extern "C"
