#pragma once
// Counts heap allocations of the whole bench binary (its operator new replaces the global one).
#include <cstdint>

namespace kw::bench {
uint64_t AllocationCount();
}
