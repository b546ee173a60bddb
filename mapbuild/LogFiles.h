#pragma once
// The flight logs a build is given: files named, and folders searched for them. Standard C++.

#include <string>
#include <vector>

namespace mapbuild {

// Files named, with folders searched (recursively, in name order) for flight logs by name
// (flightlog::IsFlightLogName). Names that are neither are kept, so that reading them reports
// the problem.
std::vector<std::string> ExpandLogArguments(const std::vector<std::string>& args);

} // namespace mapbuild
