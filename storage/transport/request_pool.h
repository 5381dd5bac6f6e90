// The request pool: hands each piece of work to a free resource (a
// communication line), creating extra resources up to a maximum. There is no
// queue: work that finds no free resource is refused with 0x108.
//
// Lock order: the pool's mutex, then a resource's own; never the reverse.
#pragma once

#include <cstdint>

#include "tidecore/error_handler.h"
#include "tidecore/result_codes.h"

namespace tidecore {

struct ResourcePool;
struct ResourcePoolConfig;
using ResourceHandle = void*;

// What the pool does with its resources.
struct ResourceOps {
    uint32_t (*create)(const ResourcePoolConfig& config, bool permanent, ResourceHandle* out) = nullptr;
    uint32_t (*reserve)(ResourceHandle resource) = nullptr;
    uint32_t (*assign)(ResourceHandle resource, void* work) = nullptr;
    uint32_t (*free)(ResourceHandle resource) = nullptr;
    uint32_t (*destroy)(ResourceHandle* resource) = nullptr;
    bool (*isFree)(ResourceHandle resource) = nullptr;
    bool (*isTimedOut)(ResourceHandle resource, uint32_t idleSeconds) = nullptr;
};

struct ResourcePoolConfig {
    ErrorHandler* logger = nullptr;
    char name[9] = "COMMLINE";
    uint32_t kind = 2;
    uint32_t permanent = 1;         // resources made with the pool
    uint32_t maximum = 2;           // permanent and extra together
    uint32_t idleLimitSeconds = 0;  // extra resources idle longer are collected; 0 never
    uint8_t destroyAfterUse = 1;    // extra resources go when their work is done
    ResourceOps ops;
    uint32_t resourceArg = 8;
    uint64_t bufferSize = 0xFFFF;   // per resource
};

// 0x402 for a null output, permanent above maximum or a missing operation;
// else creates the permanent resources (their failure is returned).
uint32_t createResourcePool(ResourcePool** out, const ResourcePoolConfig& config);
// Waits for work in progress, destroys every resource and the pool, and
// clears the pointer. 0x402 for a null address or pool.
uint32_t destroyResourcePool(ResourcePool** pool);
// Runs WORK on a free resource, on the caller's thread; 0x108 when every
// resource is busy and no more may be made. Returns the resource's failure.
uint32_t assignWorkToResource(ResourcePool* pool, void* work);
// Destroys extra resources idle longer than the idle limit.
uint32_t collectResource(ResourcePool* pool);

}  // namespace tidecore
