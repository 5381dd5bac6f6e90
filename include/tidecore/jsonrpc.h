/* A small JSON-RPC dispatcher on json-c: callers register named methods,
 * hand in a request text and get the response text back. Two methods are
 * built in: "system.listMethods" (the registered names, then
 * "system.events") and "system.events" (the recent events that callers post,
 * newer than the id given as the first element of "params").
 *
 * The method map, the event ring and the event ids are process-wide and
 * unguarded: registration, posting and dispatch run on one thread. */
#ifndef TIDECORE_JSONRPC_H
#define TIDECORE_JSONRPC_H

#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

struct json_object;

/* A method: adds its members ("result" and so on) to RESPONSE. */
typedef void (*jsonrpc_method)(struct json_object *request, struct json_object *response);

/* Registers (or replaces) the handler of NAME and returns the previous one
 * (null when there was none, or when NAME or HANDLER is null, which
 * registers nothing). The map keeps NAME itself, not a copy: it must stay
 * valid for the life of the process. */
TIDECORE_API jsonrpc_method jsonrpc_add_method(const char *name, jsonrpc_method handler);

/* Parses REQUEST, answers it with jsonrpc_service and returns the response
 * object's text, which the caller frees with free(). A request that is not
 * a JSON object with a "method" text, or a method nobody registered, gets
 * the text of an empty object. Null for a null REQUEST or without memory. */
TIDECORE_API char *jsonrpc_process(const char *request);

/* Runs the method that REQUEST's "method" names, adding to RESPONSE; an
 * unknown method leaves RESPONSE as it is. */
TIDECORE_API void jsonrpc_service(struct json_object *request, struct json_object *response);

/* The text of REQUEST's "method" member, or null. */
TIDECORE_API const char *jsonrpc_request_method(struct json_object *request);

/* "result" = the registered names in map order, then "system.events". */
TIDECORE_API void jsonrpc_system_list_methods(struct json_object *request, struct json_object *response);

/* "result" = one object per event in the ring, oldest first, whose id is
 * greater than the first element of "params" (0 without one): "id", "type",
 * "data" (a copy) and "time" (local time, "%x %X"). */
TIDECORE_API void jsonrpc_system_events(struct json_object *request, struct json_object *response);

/* Replaces the event ring by an empty one of SLOTS slots; the events of the
 * old ring are released. 0, or 0x402 for SLOTS of 0 or less (the ring stays
 * as it was). */
TIDECORE_API uint32_t jsonrpc_set_event_list_size(int32_t slots);

/* Posts an event of TYPE (copied) carrying DATA (a reference is held): it
 * takes the next id (counting from 1 across the process) and the current
 * time. The ring is made with 100 slots on the first event; a full ring drops
 * its oldest event. */
TIDECORE_API void jsonrpc_add_event(const char *type, struct json_object *data);

/* A deep copy of VALUE, made by printing it and parsing the text; the caller
 * releases it with json_object_put. */
TIDECORE_API struct json_object *jsonrpc_clone_object(struct json_object *value);

/* The method map: a chained hash table keyed by text (the key is
 * referenced, not copied), 101 buckets at first, growing to 2n + 1 buckets
 * when it holds 1.75 entries a bucket. */
struct hashmap;
struct hashmap_entry;

/* A new empty map, or null without memory. */
TIDECORE_API struct hashmap *hashmap_create(void);

/* Frees MAP and its entries (not the keys or values). */
TIDECORE_API void hashmap_free(struct hashmap *map);

/* Stores VALUE under KEY; returns the value it replaced, or null for a new
 * key (or a null MAP or KEY, or no memory, when nothing is stored). */
TIDECORE_API void *hashmap_put(struct hashmap *map, const char *key, void *value);

/* The value under KEY, or null. */
TIDECORE_API void *hashmap_get(struct hashmap *map, const char *key);

/* The 32-bit hash of KEY (0 for null). */
TIDECORE_API int32_t hashmap_get_hash(const char *key);

/* Grows MAP to 2n + 1 buckets and moves every entry to its new bucket. */
TIDECORE_API void hashmap_rehash(struct hashmap *map);

/* Iteration: hashmap_iterate gives the first entry (null for an empty map);
 * hashmap_next gives the key of *ENTRY and moves *ENTRY on (to null after
 * the last); it gives null once *ENTRY is null. */
TIDECORE_API struct hashmap_entry *hashmap_iterate(struct hashmap *map);
TIDECORE_API const char *hashmap_next(struct hashmap_entry **entry);

/* The event ring: a ring of references. */
struct circular_buffer;

/* A ring of CAPACITY slots; null for a capacity of 0 or less, or without
 * memory. */
TIDECORE_API struct circular_buffer *circular_buffer_create(int32_t capacity);

/* Frees RING (not what its entries point to). */
TIDECORE_API void circular_buffer_free(struct circular_buffer *ring);

/* Adds ITEM behind the newest entry. A full ring drops its oldest entry to
 * make room and returns it; otherwise (and for a null RING) null. */
TIDECORE_API void *circular_buffer_push(struct circular_buffer *ring, void *item);

/* Entry INDEX, 0 the oldest, up to size - 1; null for any other index. */
TIDECORE_API void *circular_buffer_get(const struct circular_buffer *ring, int32_t index);

/* The number of entries (0 for null). */
TIDECORE_API int32_t circular_buffer_size(const struct circular_buffer *ring);

/* Writes the entries, read as texts, oldest first, each followed by ",",
 * then a line break, to standard output. */
TIDECORE_API void circular_buffer_print(const struct circular_buffer *ring);

TIDECORE_END_DECLS

#endif
