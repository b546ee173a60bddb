#pragma once
// A built map written as a file: the header of its placement, the airfields of a waypoint
// file marked in their cells, the information text naming the flights and the polar, and the
// grid of the accumulated cells. vyl-build and the window write maps through this one call, so
// that the same build gives the same bytes. Standard C++ only.

#include "cup/Cup.h"
#include "fileio/Files.h"
#include "mapbuild/Accumulator.h"
#include "mapbuild/MapOutput.h"
#include "mapbuild/Placement.h"

#include <string>
#include <vector>

namespace mapbuild {

struct BuiltMap {
    AirportList airports; // empty without waypoints
    std::string info;     // the information text written
};

// Writes the map atomically. airfields may be null (no airport list, the flag 0). polar is the
// build's polar setting as PolarSetting gives it.
// timeFilter is the build's as TimeFilter::describe gives it, empty without one.
bool WriteBuiltMap(const std::string& path, const Placement& placement, const Accumulator& acc,
                   const std::string& polar, const std::string& timeFilter,
                   const std::vector<cup::Waypoint>* airfields, BuiltMap& written,
                   fileio::Error& error);

} // namespace mapbuild
