#pragma once
// Counts every heap allocation of the process: malloc and its relatives are replaced in the
// benchmark binary, so operator new and Qt's own allocations are counted as well.

#include <cstdint>

namespace bench {

std::uint64_t AllocationCount();

} // namespace bench
