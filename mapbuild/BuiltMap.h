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
// build's polar setting as PolarSetting gives it; selection what the map keeps of the logs as
// MapSelection words it (the time filter, the trigger points), empty for all of it.
bool WriteBuiltMap(const std::string& path, const Placement& placement, const Accumulator& acc,
                   const std::string& polar, const std::string& selection,
                   const std::vector<cup::Waypoint>* airfields, BuiltMap& written,
                   fileio::Error& error);

} // namespace mapbuild
