#include "storage/transport/request_pool.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

namespace tidecore {

struct ResourcePool {
    ResourcePoolConfig config;
    std::recursive_mutex mutex;  // the lists
    std::vector<ResourceHandle> permanent;
    std::vector<ResourceHandle> extra;

    std::mutex activeMutex;
    std::condition_variable idle;
    unsigned active = 0;  // works between reservation and their end
};

namespace {

bool opsComplete(const ResourceOps& ops) {
    return ops.create && ops.reserve && ops.assign && ops.free && ops.destroy && ops.isFree && ops.isTimedOut;
}

uint32_t destroyAll(ResourcePool& pool, std::vector<ResourceHandle>& list, const char* which) {
    transportLogInfo(pool.config.logger, "_destroyResourceArray(%s, %s)", pool.config.name, which);
    uint32_t first = kOk;
    for (auto& r : list) {
        uint32_t rc = pool.config.ops.destroy(&r);
        if (rc && !first) first = rc;
    }
    list.clear();
    return first;
}

void endWork(ResourcePool& pool) {
    {
        std::lock_guard lock(pool.activeMutex);
        --pool.active;
    }
    pool.idle.notify_all();
}

}  // namespace

uint32_t createResourcePool(ResourcePool** out, const ResourcePoolConfig& config) {
    if (!out || config.permanent > config.maximum || !opsComplete(config.ops)) return kInvalidParameter;
    transportLogInfo(config.logger, "_createResourcePool() ... ");
    auto* pool = new (std::nothrow) ResourcePool;
    if (!pool) return kOutOfMemory;
    pool->config = config;
    pool->config.name[sizeof pool->config.name - 1] = '\0';
    for (uint32_t i = 0; i < config.permanent; ++i) {
        ResourceHandle r = nullptr;
        if (uint32_t rc = config.ops.create(pool->config, true, &r)) {
            destroyAll(*pool, pool->permanent, "fulltime");
            delete pool;
            return rc;
        }
        pool->permanent.push_back(r);
    }
    *out = pool;
    return kOk;
}

uint32_t destroyResourcePool(ResourcePool** pool) {
    if (!pool || !*pool) return kInvalidParameter;
    ResourcePool* p = *pool;
    {
        std::unique_lock lock(p->activeMutex);
        p->idle.wait(lock, [&] { return p->active == 0; });
    }
    uint32_t rc;
    {
        std::lock_guard lock(p->mutex);
        rc = destroyAll(*p, p->permanent, "fulltime");
        uint32_t extra = destroyAll(*p, p->extra, "parttime");
        if (!rc) rc = extra;
    }
    if (rc)
        transportLogError(p->config.logger, rc, "resource pool %s destroyResourcePool(), _destroyAllResources failed",
                          p->config.name);
    delete p;
    *pool = nullptr;
    return rc;
}

uint32_t assignWorkToResource(ResourcePool* pool, void* work) {
    if (!pool || !work) return kInvalidParameter;
    const ResourceOps& ops = pool->config.ops;
    ResourceHandle line = nullptr;
    bool isExtra = false;
    {
        std::lock_guard lock(pool->mutex);
        auto freeOne = [&](const std::vector<ResourceHandle>& list) {
            auto it = std::find_if(list.begin(), list.end(), ops.isFree);
            return it == list.end() ? nullptr : *it;
        };
        line = freeOne(pool->permanent);
        // Extra resources that go after use are never handed on: between the
        // end of their work and their removal they only look free.
        if (!line && !pool->config.destroyAfterUse) {
            line = freeOne(pool->extra);
            isExtra = line != nullptr;
        }
        if (!line) {
            if (pool->permanent.size() + pool->extra.size() >= pool->config.maximum) return kNoFreeLine;
            if (uint32_t rc = ops.create(pool->config, false, &line)) return rc;
            pool->extra.push_back(line);
            isExtra = true;
        }
        if (uint32_t rc = ops.reserve(line)) return rc;
        std::lock_guard active(pool->activeMutex);
        ++pool->active;
    }

    uint32_t rc = ops.assign(line, work);
    if (rc) ops.free(line);
    if (isExtra && pool->config.destroyAfterUse) {
        {
            std::lock_guard lock(pool->mutex);
            std::erase(pool->extra, line);
        }
        ops.destroy(&line);
    }
    endWork(*pool);
    return rc;
}

uint32_t collectResource(ResourcePool* pool) {
    if (!pool) return kInvalidParameter;
    const auto& config = pool->config;
    // Extra resources that go after use are removed by their own work.
    if (config.idleLimitSeconds == 0 || config.destroyAfterUse) return kOk;
    std::lock_guard lock(pool->mutex);
    uint32_t first = kOk;
    for (auto it = pool->extra.begin(); it != pool->extra.end();) {
        if (config.ops.isFree(*it) && config.ops.isTimedOut(*it, config.idleLimitSeconds)) {
            ResourceHandle r = *it;
            it = pool->extra.erase(it);
            if (uint32_t rc = config.ops.destroy(&r); rc && !first) first = rc;
        } else {
            ++it;
        }
    }
    return first;
}

}  // namespace tidecore
