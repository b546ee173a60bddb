#pragma once
// The strongest thermal spots of a map, for a flight computer: strong, well-observed cells,
// neighbours within a kilometre merged into one spot, written as CUP waypoints.

#include "export/MapGrid.h"

#include <string>
#include <vector>

namespace vylexport {

struct HotspotOptions {
    double minClimb = 1.5;      // m/s, compared with the lower bound of a cell's band
    int minTimeInformation = 4; // 1 to 15
    int max = 100;              // spots written at most
    double mergeMetres = 1000.0;
};

struct Hotspot {
    int row = 0, col = 0; // the spot's strongest cell, whose position the waypoint takes
    int climbClass = 0;
    int timeInformation = 0;
    int cells = 0;           // cells merged into the spot
    double lat = 0, lon = 0; // degrees, by the map's reckoning
    double climb() const { return mapfile::ClimbBandLow(climbClass); } // the band's lower bound
};

// Qualifying cells taken strongest first (class, then time information, then north to south,
// west to east); a cell within mergeMetres of a spot's strongest cell joins that spot,
// any other starts a new one. At most options.max spots, strongest first.
std::vector<Hotspot> FindHotspots(const MapGrid& grid, const HotspotOptions& options);

// The CUP text: one waypoint a spot, named "T2.0 m/s 001", a plain waypoint at elevation 0m.
std::string FormatHotspotsCup(const std::vector<Hotspot>& spots);

} // namespace vylexport
