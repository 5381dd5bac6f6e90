// The event ring: a fixed number of references, the oldest dropped when a
// full ring takes one more.
#include <cstdio>
#include <cstdlib>

#include "tidecore/jsonrpc.h"

struct circular_buffer {
    void** slots;
    int32_t start;
    int32_t count;
    int32_t capacity;
};

extern "C" {

circular_buffer* circular_buffer_create(int32_t capacity) {
    if (capacity <= 0) return nullptr;
    auto* ring = static_cast<circular_buffer*>(std::calloc(1, sizeof(circular_buffer)));
    if (!ring) return nullptr;
    ring->slots = static_cast<void**>(std::calloc(static_cast<size_t>(capacity), sizeof(void*)));
    if (!ring->slots) {
        std::free(ring);
        return nullptr;
    }
    ring->capacity = capacity;
    return ring;
}

void circular_buffer_free(circular_buffer* ring) {
    if (!ring) return;
    std::free(ring->slots);
    std::free(ring);
}

void* circular_buffer_push(circular_buffer* ring, void* item) {
    if (!ring) return nullptr;
    if (ring->count < ring->capacity) {
        ring->slots[(ring->start + ring->count) % ring->capacity] = item;
        ++ring->count;
        return nullptr;
    }
    void* oldest = ring->slots[ring->start];
    ring->slots[ring->start] = item;
    ring->start = (ring->start + 1) % ring->count;
    return oldest;
}

void* circular_buffer_get(const circular_buffer* ring, int32_t index) {
    if (!ring || index < 0 || index >= ring->count) return nullptr;
    return ring->slots[(ring->start + index) % ring->capacity];
}

int32_t circular_buffer_size(const circular_buffer* ring) { return ring ? ring->count : 0; }

void circular_buffer_print(const circular_buffer* ring) {
    for (int32_t i = 0; i < circular_buffer_size(ring); ++i) {
        const auto* text = static_cast<const char*>(circular_buffer_get(ring, i));
        std::printf("%s,", text ? text : "");
    }
    std::printf("\n");
}

}  // extern "C"
