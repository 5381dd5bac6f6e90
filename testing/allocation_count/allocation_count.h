// Every operator new of a program that links this library is counted per
// thread, so a benchmark or a test can show how many heap allocations a call
// makes; and a test can make every allocation of its thread fail for a while.
// Link it only into programs that count: it replaces the global operator new.
#pragma once

#include <cstdint>

namespace testing_support {

// The allocations this thread has made so far.
uint64_t allocationsSoFar();

// While one of these lives, every allocation of this thread fails
// (operator new throws std::bad_alloc, the nothrow forms give nullptr).
class FailingAllocations {
public:
    FailingAllocations();
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;

private:
    bool before_;
};

}  // namespace testing_support
