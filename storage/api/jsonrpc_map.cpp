// The method map: a chained hash table keyed by text.
#include <cstdlib>
#include <cstring>
#include <new>

#include "storage/api/jsonrpc_map.h"

namespace {

constexpr uint32_t kFirstBuckets = 101;
constexpr double kLoadFactor = 1.75;

uint32_t thresholdFor(uint32_t buckets) { return static_cast<uint32_t>(buckets * kLoadFactor); }

uint32_t bucketOf(int32_t hash, uint32_t buckets) {
    return (static_cast<uint32_t>(hash) & 0x7FFFFFFFu) % buckets;
}

hashmap_entry* find(hashmap* map, const char* key, int32_t hash) {
    for (hashmap_entry* e = map->buckets[bucketOf(hash, map->bucketCount)]; e; e = e->next) {
        if (e->hash == hash && std::strcmp(e->key, key) == 0) return e;
    }
    return nullptr;
}

}  // namespace

extern "C" {

hashmap* hashmap_create(void) {
    auto* map = static_cast<hashmap*>(std::calloc(1, sizeof(hashmap)));
    if (!map) return nullptr;
    map->buckets = static_cast<hashmap_entry**>(std::calloc(kFirstBuckets, sizeof(hashmap_entry*)));
    if (!map->buckets) {
        std::free(map);
        return nullptr;
    }
    map->bucketCount = kFirstBuckets;
    map->threshold = thresholdFor(kFirstBuckets);
    return map;
}

void hashmap_free(hashmap* map) {
    if (!map) return;
    for (uint32_t b = 0; b < map->bucketCount; ++b) {
        for (hashmap_entry* e = map->buckets[b]; e;) {
            hashmap_entry* next = e->next;
            std::free(e);
            e = next;
        }
    }
    std::free(map->buckets);
    std::free(map);
}

int32_t hashmap_get_hash(const char* key) {
    if (!key) return 0;
    // 32-bit signed arithmetic, computed unsigned so that it wraps.
    uint32_t h = 0;
    const size_t length = std::strlen(key);
    if (length <= 15) {
        for (size_t i = 0; i < length; ++i) h = h * 37u + static_cast<uint32_t>(static_cast<signed char>(key[i]));
    } else {
        const size_t step = length / 8;
        for (size_t i = 0; i < length; i += step) h = h * 39u + static_cast<uint32_t>(static_cast<signed char>(key[i]));
    }
    return static_cast<int32_t>(h);
}

void hashmap_rehash(hashmap* map) {
    if (!map) return;
    const uint32_t grown = 2 * map->bucketCount + 1;
    auto* buckets = static_cast<hashmap_entry**>(std::calloc(grown, sizeof(hashmap_entry*)));
    if (!buckets) return;  // the map keeps working with the buckets it has
    for (uint32_t b = map->bucketCount; b-- > 0;) {
        for (hashmap_entry* e = map->buckets[b]; e;) {
            hashmap_entry* next = e->next;
            e->bucket = bucketOf(e->hash, grown);
            e->next = buckets[e->bucket];
            buckets[e->bucket] = e;
            e = next;
        }
    }
    std::free(map->buckets);
    map->buckets = buckets;
    map->bucketCount = grown;
    map->threshold = thresholdFor(grown);
}

void* hashmap_put(hashmap* map, const char* key, void* value) {
    if (!map || !key) return nullptr;
    const int32_t hash = hashmap_get_hash(key);
    if (hashmap_entry* e = find(map, key, hash)) {
        void* old = e->value;
        e->value = value;
        return old;
    }
    if (map->count >= map->threshold) hashmap_rehash(map);
    auto* e = static_cast<hashmap_entry*>(std::malloc(sizeof(hashmap_entry)));
    if (!e) return nullptr;
    e->key = key;
    e->value = value;
    e->hash = hash;
    e->bucket = bucketOf(hash, map->bucketCount);
    e->next = map->buckets[e->bucket];
    e->map = map;
    map->buckets[e->bucket] = e;
    ++map->count;
    return nullptr;
}

void* hashmap_get(hashmap* map, const char* key) {
    if (!map || !key) return nullptr;
    hashmap_entry* e = find(map, key, hashmap_get_hash(key));
    return e ? e->value : nullptr;
}

hashmap_entry* hashmap_iterate(hashmap* map) {
    if (!map) return nullptr;
    for (uint32_t b = 0; b < map->bucketCount; ++b) {
        if (map->buckets[b]) return map->buckets[b];
    }
    return nullptr;
}

const char* hashmap_next(hashmap_entry** entry) {
    if (!entry || !*entry) return nullptr;
    hashmap_entry* e = *entry;
    if (e->next) {
        *entry = e->next;
    } else {
        *entry = nullptr;
        for (uint32_t b = e->bucket + 1; b < e->map->bucketCount; ++b) {
            if (e->map->buckets[b]) {
                *entry = e->map->buckets[b];
                break;
            }
        }
    }
    return e->key;
}

}  // extern "C"
