#pragma once
// The synthetic landscape of the demo maps: terrain of hills and ridges from a seed, the climb
// it gives each cell, and the thermals a glider finds in it. The demo maps and the simulated
// flights both come from here, so the flights climb where the maps are strong. Standard C++.

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// One demo landscape and where its map lies on the ground.
struct DemoSpec {
    const char* fileName;
    double ridges; // how much ridge structure the terrain has
    bool airports;
    const char* header; // the map header as written
    const char* info;
    // North-west corner and metres per minute, the same numbers as in the header.
    int latDeg, latMin, lonDeg, lonMin;
    double latMetresPerMin, lonMetresPerMin;
};

// The two demo maps vyl-sample writes; the first is the one the flights are flown over.
const std::vector<DemoSpec>& DemoSpecs();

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

// Writes the demo map of a landscape to path; on failure returns false and sets error to a sentence
// that names the file and the reason.
bool WriteDemoMap(const std::string& path, const DemoSpec& demo, std::uint32_t seed,
                  std::string& error);

} // namespace sim
