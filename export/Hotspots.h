#pragma once
// The strongest thermal spots of a map, for a flight computer: strong, well-observed cells,
// neighbours within a kilometre merged into one spot, written as CUP waypoints.

#include "export/MapGrid.h"

#include <optional>
#include <string>
#include <vector>

namespace terrain {
class Terrain;
}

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
    // The ground's height in metres, from a terrain model; unknown without one.
    std::optional<double> elevation;
    double climb() const { return mapfile::ClimbBandLow(climbClass); } // the band's lower bound
};

// Qualifying cells taken strongest first (class, then time information, then north to south,
// west to east); a cell within mergeMetres of a spot's strongest cell joins that spot,
// any other starts a new one. At most options.max spots, strongest first.
std::vector<Hotspot> FindHotspots(const MapGrid& grid, const HotspotOptions& options);

// The spots of several maps as one list, for an archive of tiles whose maps overlap at their
// edges: spots taken strongest first (class, time information, then north to south, west to
// east); one within mergeMetres of a stronger spot of another map is the same spot seen twice
// and is dropped (the kept spot takes the larger cell count). Spots of one map are never
// merged here: FindHotspots kept them apart. At most options.max spots. Give FindHotspots no
// limit for the maps, or a spot the limit cut from one map could be missing here.
std::vector<Hotspot> CombineHotspots(const std::vector<std::vector<Hotspot>>& maps,
                                     const HotspotOptions& options);

// A spot's name as the lists show it, numbered from 1 strongest first: "T2.0 m/s 001".
std::string HotspotName(const Hotspot& spot, int number);
// "Climb 2.0 to 2.5 m/s, time information 9 of 15, 3 cells".
std::string HotspotDescription(const Hotspot& spot);

// The CUP text: one waypoint a spot, named "T2.0 m/s 001", a plain waypoint at its elevation
// ("412m"), or at 0m where that is unknown.
std::string FormatHotspotsCup(const std::vector<Hotspot>& spots);

// Each spot's elevation from the terrain model: the ground's height at it. Returns how many lie
// off the model, whose elevation stays unknown.
int SetElevations(std::vector<Hotspot>& spots, const terrain::Terrain& dem);

// Writes the spots' CUP text to out, atomically; false with error naming the file and the
// reason.
bool WriteHotspots(const std::vector<Hotspot>& spots, const std::string& out, std::string& error);

} // namespace vylexport
