#include "allocation_count.h"

#include <cstdlib>
#include <new>

namespace {
thread_local uint64_t allocations = 0;
thread_local bool allocationsFail = false;

void* counted(std::size_t size) {
    ++allocations;
    return allocationsFail ? nullptr : std::malloc(size == 0 ? 1 : size);
}
}  // namespace

namespace testing_support {
uint64_t allocationsSoFar() { return allocations; }

FailingAllocations::FailingAllocations() : before_(allocationsFail) { allocationsFail = true; }
FailingAllocations::~FailingAllocations() { allocationsFail = before_; }
}  // namespace testing_support

void* operator new(std::size_t size) {
    if (void* p = counted(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = counted(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
