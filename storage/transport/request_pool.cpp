/*
 * Hands each piece of work to a free resource, or line, of a bounded set; what a line does comes
 * entirely from the callbacks in config.ops. Permanent lines are made with the pool and reserved
 * without its lock. Extra lines are made on demand under the lock, up to the maximum, and go
 * either right after their work or when collectResource finds them idle too long. The active count
 * covers each running assignWorkToResource, and destroyResourcePool waits for it to reach zero, so
 * no new work may be given once destruction has begun.
 */
#include "storage/transport/request_pool.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "tidecore/basic_array.h"
#include "storage/transport/sync_lock.h"

namespace tidecore {

struct ResourcePool {
    ResourcePoolConfig config;
    SyncMutex* mutex = nullptr;  // the lists
    BasicArray* permanent = nullptr;
    BasicArray* extra = nullptr;

    std::atomic<unsigned> active{0};  // works between their reservation and their end
};

namespace {

bool opsComplete(const ResourceOps& ops) {
    return ops.create && ops.reserve && ops.assign && ops.free && ops.destroy && ops.isFree && ops.isTimedOut;
}

// The pool's mutex for a scope.
struct PoolLock : SyncLock {
    explicit PoolLock(ResourcePool& pool)
        : SyncLock(pool.mutex, pool.config.logger, "_lockResourcePool(), sync_acquireMutex() failed") {}
};

uint64_t valueOf(ResourceHandle r) { return reinterpret_cast<uintptr_t>(r); }
ResourceHandle handleOf(uint64_t v) { return reinterpret_cast<ResourceHandle>(static_cast<uintptr_t>(v)); }

// A copy, so that collectResource can remove elements while it walks; by index, each removal would
// shift the next element into the place just passed.
std::vector<ResourceHandle> listed(const BasicArray* list) {
    std::vector<ResourceHandle> out;
    uint32_t size = 0;
    getSizeBasicArray(list, &size);
    for (uint32_t i = 0; i < size; ++i) {
        uint64_t v = 0;
        if (getAtBasicArray(list, i, &v) == I2_RC_NO_ERROR) out.push_back(handleOf(v));
    }
    return out;
}

// The first line of LIST that is free, reserved for the caller; none when
// every line is taken. Reserving is an atomic step of the line's own, so two
// callers never take one line. Walks the list in place: the road of every
// command makes no copy of it.
ResourceHandle reserveFirstFree(const ResourcePool& pool, const BasicArray* list) {
    uint32_t size = 0;
    getSizeBasicArray(list, &size);
    for (uint32_t i = 0; i < size; ++i) {
        uint64_t v = 0;
        // isFree only filters. When another caller takes the line between the two calls, reserve
        // fails and the walk goes on to the next one.
        if (getAtBasicArray(list, i, &v) == I2_RC_NO_ERROR && pool.config.ops.isFree(handleOf(v)) &&
            pool.config.ops.reserve(handleOf(v)) == I2_RC_NO_ERROR)
            return handleOf(v);
    }
    return nullptr;
}

// A failed destroy does not stop the walk; the first error is returned once each line has been
// tried.
uint32_t destroyAll(ResourcePool& pool, BasicArray* list, const char* which) {
    logInfoMsg(pool.config.logger, "_destroyResourceArray(%s, %s)", pool.config.name, which);
    uint32_t first = I2_RC_NO_ERROR;
    for (ResourceHandle r : listed(list)) {
        uint32_t rc = pool.config.ops.destroy(&r);
        if (rc && !first) first = rc;
    }
    removeAllBasicArray(list);
    return first;
}

void freePool(ResourcePool* pool) {
    destroyBasicArray(&pool->permanent);
    destroyBasicArray(&pool->extra);
    sync_destroyMutex(&pool->mutex);
    delete pool;
}

void endWork(ResourcePool& pool) {
    if (pool.active.fetch_sub(1) == 1) pool.active.notify_all();
}

}  // namespace

uint32_t createResourcePool(ResourcePool** out, const ResourcePoolConfig& config) {
    if (!out || config.permanent > config.maximum || !opsComplete(config.ops)) return I2_RC_INVALID_PARAMETER;
    logInfoMsg(config.logger, "_createResourcePool() ... ");
    auto* pool = new (std::nothrow) ResourcePool;
    if (!pool) return I2_RC_OUT_OF_MEMORY;
    pool->config = config;
    pool->config.name[sizeof pool->config.name - 1] = '\0';
    uint32_t rc = sync_createMutex(&pool->mutex);
    if (!rc) rc = createBasicArray(&pool->permanent);
    if (!rc) rc = createBasicArray(&pool->extra);
    for (uint32_t i = 0; !rc && i < config.permanent; ++i) {
        ResourceHandle r = nullptr;
        rc = config.ops.create(pool->config, true, &r);
        // A line that could not be appended is in no list, so destroyAll below would miss it; it
        // is destroyed here.
        if (!rc && (rc = appendBasicArray(pool->permanent, valueOf(r)))) config.ops.destroy(&r);
    }
    if (rc) {
        if (pool->permanent) destroyAll(*pool, pool->permanent, "fulltime");
        freePool(pool);
        return rc;
    }
    *out = pool;
    return I2_RC_NO_ERROR;
}

uint32_t destroyResourcePool(ResourcePool** pool) {
    if (!pool || !*pool) return I2_RC_INVALID_PARAMETER;
    ResourcePool* p = *pool;
    // The count can drop from 3 to 2 without a wake-up; the loop reloads it after each wait and
    // goes on only at 0.
    for (unsigned n; (n = p->active.load()) != 0;) p->active.wait(n);
    uint32_t rc;
    {
        PoolLock lock(*p);
        rc = destroyAll(*p, p->permanent, "fulltime");
        uint32_t extra = destroyAll(*p, p->extra, "parttime");
        if (!rc) rc = extra;
    }
    if (rc)
        logErrMsg(p->config.logger, rc, "resource pool %s destroyResourcePool(), _destroyAllResources failed",
                  p->config.name);
    freePool(p);
    *pool = nullptr;
    return rc;
}

uint32_t assignWorkToResource(ResourcePool* pool, void* work) {
    if (!pool || !work) return I2_RC_INVALID_PARAMETER;
    const ResourceOps& ops = pool->config.ops;
    bool isExtra = false;
    // The permanent lines stay as they are while the pool lives: a free one
    // is taken without the pool's lock.
    pool->active.fetch_add(1);
    ResourceHandle line = reserveFirstFree(*pool, pool->permanent);
    if (!line) {
        PoolLock lock(*pool);
        auto fail = [&](uint32_t rc) {
            endWork(*pool);
            return rc;
        };
        if (lock.result()) return fail(lock.result());
        // Looks again because a permanent line may have come free while this call waited for the
        // lock, which saves making an extra one.
        line = reserveFirstFree(*pool, pool->permanent);
        // Extra resources that go after use are never handed on: between the
        // end of their work and their removal they only look free.
        if (!line && !pool->config.destroyAfterUse) {
            line = reserveFirstFree(*pool, pool->extra);
            isExtra = line != nullptr;
        }
        if (!line) {
            uint32_t permanent = 0, extra = 0;
            getSizeBasicArray(pool->permanent, &permanent);
            getSizeBasicArray(pool->extra, &extra);
            // With 4 permanent lines, 2 extra ones and a maximum of 6 the call is refused; with 1
            // extra line it may make another.
            if (permanent + extra >= pool->config.maximum) return fail(I2_RC_SERVICE_IS_BUSY);
            if (uint32_t rc = ops.create(pool->config, false, &line)) return fail(rc);
            if (uint32_t rc = appendBasicArray(pool->extra, valueOf(line))) {
                ops.destroy(&line);
                return fail(rc);
            }
            isExtra = true;
            // Reserved while the lock is still held, so no other call can take the new line after
            // its append.
            if (uint32_t rc = ops.reserve(line)) return fail(rc);
        }
    }

    uint32_t rc = ops.assign(line, work);
    if (rc) ops.free(line);
    if (isExtra && pool->config.destroyAfterUse) {
        {
            PoolLock lock(*pool);
            // Off the list before it is destroyed, so no walk under the lock meets a dead handle;
            // destroy gets the handle's address and may change it, and the removal needs its
            // value.
            removeElementBasicArray(pool->extra, valueOf(line));
        }
        ops.destroy(&line);
    }
    endWork(*pool);
    return rc;
}

uint32_t collectResource(ResourcePool* pool) {
    if (!pool) return I2_RC_INVALID_PARAMETER;
    const auto& config = pool->config;
    // Extra resources that go after use are removed by their own work.
    if (config.idleLimitSeconds == 0 || config.destroyAfterUse) return I2_RC_NO_ERROR;
    PoolLock lock(*pool);
    if (lock.result()) return lock.result();
    uint32_t first = I2_RC_NO_ERROR;
    for (ResourceHandle r : listed(pool->extra)) {
        // Extra lines are reserved under this same lock, so one found free here cannot be taken
        // before it is destroyed.
        if (!config.ops.isFree(r) || !config.ops.isTimedOut(r, config.idleLimitSeconds)) continue;
        removeElementBasicArray(pool->extra, valueOf(r));
        if (uint32_t rc = config.ops.destroy(&r); rc && !first) first = rc;
    }
    return first;
}

}  // namespace tidecore
