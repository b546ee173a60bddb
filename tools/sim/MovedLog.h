#pragma once
// Many distinct flights from a few real logs, for tests and benchmarks: a copy of an IGC log
// with every fix moved. Standard C++ only.

#include <string>
#include <string_view>

namespace sim {

// The log with every B record moved by whole thousandths of a minute north and east (negative
// for south and west), through the equator and the prime meridian alike; positions stop at the
// poles' and the date line's last thousandth. Other lines, and B records whose position is not
// in the recorders' digits, are copied as they stand.
std::string MovedLog(std::string_view log, long north, long east = 0);

} // namespace sim
