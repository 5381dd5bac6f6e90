// The method map's layout, for the dispatcher and the tests.
#pragma once

#include <cstdint>

#include "tidecore/jsonrpc.h"

struct hashmap_entry {
    const char* key;  // the caller's text
    void* value;
    uint32_t bucket;
    int32_t hash;
    hashmap_entry* next;  // in the bucket
    hashmap* map;
};

struct hashmap {
    hashmap_entry** buckets;
    uint32_t bucketCount;
    uint32_t count;
    uint32_t threshold;  // the count at which the next put grows the map
};
