#pragma once
// The synthetic landscape of the demo maps: terrain of hills and ridges from a seed, the climb
// it gives each cell, and the thermals a glider finds in it. The demo maps and the simulated
// flights both come from here, so the flights climb where the maps are strong. Standard C++.

#include "mapfile/MapFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// One demo landscape and where its map lies on the ground.
struct DemoSpec {
    const char* fileName;
    double ridges;      // how much ridge structure the terrain has
    const char* header; // the map header as written: airport flag, corner, metres per minute
    const char* land;   // what the information text calls the landscape
    const char* note;   // and what it says after the corner
};

// The two demo maps vyl-sample writes; the first is the one the flights are flown over.
const std::vector<DemoSpec>& DemoSpecs();

// The numbers of a demo map's header as the viewer reads them.
mapfile::TMapHeader DemoHeader(const DemoSpec& demo);

// The information text of a demo map: its landscape, its north-west corner and the note.
std::string DemoInfo(const DemoSpec& demo);

inline constexpr double kLakeLevel = 0.3;

struct Terrain {
    std::vector<float> height; // 0..1 per cell
    double ridges;
    std::uint32_t seed;

    Terrain(std::uint32_t s, double ridgeWeight);
    double at(int r, int c) const;
};

// The grid byte of the demo map at (r, c).
std::uint8_t DemoCell(const Terrain& t, int r, int c);

// The climb strength of the cell in class units (7 is 0.0 to 0.5 m/s), before rounding and
// before the patches without observations are cut out; lakes give none.
double ClimbStrength(const Terrain& t, int r, int c);

// Height of the ground in metres above sea level.
double GroundElevation(const Terrain& t, int r, int c);

// Airport cells (column, row) of a landscape, as the demo map lists them.
struct AirportCell {
    int col, row;
};
std::vector<AirportCell> DemoAirports(const Terrain& t);

// A thermal of the landscape: the strongest cell of its neighbourhood, and the climb of the
// air in its core in m/s.
struct LandscapeThermal {
    int row, col;
    double air;
};
std::vector<LandscapeThermal> FindThermals(const Terrain& t);

// The demo map of a landscape, the whole file.
std::vector<std::uint8_t> DemoMapBytes(const DemoSpec& demo, std::uint32_t seed);

} // namespace sim
