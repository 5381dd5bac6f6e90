// Every operator new of the benchmark program is counted per thread, so a
// benchmark can show how many heap allocations a call makes.
#pragma once

#include <cstdint>

namespace bench_support {

// The allocations this thread has made so far.
uint64_t allocationsSoFar();

}  // namespace bench_support
