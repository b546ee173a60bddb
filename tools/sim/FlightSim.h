#pragma once
// Simulated glider flights over the synthetic landscape, written as IGC logs: an aerotow from
// one of the landscape's airports, a task flown by gliding between the landscape's thermals
// and circling in them, and a landing. The climbs flown are returned too, so that what a map
// builder makes of the logs can be checked against them. Standard C++ only.

#include "tools/sim/Landscape.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// What a flight is flown over: one landscape, placed on the ground as its demo map.
class Sky {
public:
    Sky(std::uint32_t seed, const DemoSpec& demo);

    // Position of the landscape's grid row and column (fractional) in decimal degrees.
    double rowLatitude(double row) const;
    double colLongitude(double col) const;
    // Latitude and longitude of the centre of the grid.
    double centreLat() const { return rowLatitude(mapfile::kGridSize / 2); }
    double centreLon() const { return colLongitude(mapfile::kGridSize / 2); }

    const Terrain& terrain() const { return terrain_; }
    const std::vector<LandscapeThermal>& thermals() const { return thermals_; }
    const std::vector<AirportCell>& airports() const { return airports_; }

    // Local frame in metres (x east, y north of the grid's centre) and back.
    void toLocal(double lat, double lon, double& x, double& y) const;
    void toLatLon(double x, double y, double& lat, double& lon) const;
    // Ground elevation in metres at a local position.
    double elevation(double x, double y) const;

private:
    mapfile::TMapHeader header_;
    Terrain terrain_;
    std::vector<LandscapeThermal> thermals_;
    std::vector<AirportCell> airports_;
    double metresPerDegLat_ = 0.0;
    double metresPerDegLon_ = 0.0;
};

// One climb as flown: the same columns as vyl-build --thermals writes.
struct FlownClimb {
    std::int64_t start = 0; // seconds since 1970, UTC
    int duration = 0;       // s
    double lat = 0.0;       // mean centre of the circles
    double lon = 0.0;
    double climb = 0.0; // mean climb of the glider, m/s
    double gain = 0.0;  // m
    double air = 0.0;   // climb of the air in the thermal's core, m/s
};

struct SimulatedFlight {
    std::string igc; // the whole log, CR LF line ends
    std::vector<FlownClimb> climbs;
    std::int64_t takeoff = 0;
    std::int64_t landing = 0;
    int fixes = 0;
    int interval = 1; // seconds between fixes
    bool landedOut = false;
};

// Flight number index (0-based) of the set made from seed; the same arguments give the same
// log byte for byte.
SimulatedFlight SimulateFlight(const Sky& sky, std::uint32_t seed, int index);

// The sink of the gliders flown here in m/s at an airspeed in km/h: the parabola through
// 80 km/h 0.63 m/s, 120 km/h 1.0 m/s and 160 km/h 1.8 m/s (a 15 m standard-class glider).
double PolarSink(double kmh);

} // namespace sim
