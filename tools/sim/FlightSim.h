#pragma once
// Simulated glider flights over the synthetic landscape, written as IGC logs: an aerotow from
// one of the landscape's airports, a task flown by gliding between the landscape's thermals
// and circling in them, and a landing. The climbs flown are returned too, so that what a map
// builder makes of the logs can be checked against them. Standard C++ only.

#include "tools/sim/Landscape.h"

#include <algorithm>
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
    // A flight of SimulateTriggerFlight only: the point on the ground the column rose from
    // (its landscape cell), the ground's height there, and the climb's base and top (m).
    double triggerLat = 0.0, triggerLon = 0.0, triggerGround = 0.0;
    double base = 0.0, top = 0.0;
};

// The wind of a flight of SimulateTriggerFlight: it grows linearly with the height above the
// ground, from groundFraction of the wind at referenceHeight at the ground. The simulator's own
// physics, apart from the map builder's model on purpose.
struct ShearedWind {
    double east = 0.0, north = 0.0; // m/s at referenceHeight above the ground
    double referenceHeight = 1500.0;
    double groundFraction = 0.5;
    double factor(double above) const {
        return groundFraction + (1.0 - groundFraction) * std::max(0.0, above) / referenceHeight;
    }
    // How far the air of a column rising at `rise` m/s has drifted from the ground to height
    // `above`: the integral of the wind over the rise, east and north in metres.
    void drift(double above, double rise, double& x, double& y) const {
        const double h = std::max(0.0, above);
        const double metres =
            (groundFraction * h + (1.0 - groundFraction) * h * h / (2.0 * referenceHeight)) / rise;
        x = east * metres;
        y = north * metres;
    }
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

// A flight with one climb in a column that rises from a known trigger point and leans with a
// wind that shears with height (ShearedWind, 3 to 7 m/s at its reference height, from any
// direction): an aerotow towards where the column stands at the release height, a glide
// there, circling up it while centring it, a glide home or ahead and a landing. Its one
// FlownClimb carries the trigger point; a flight that could not reach the column has none.
// wind receives the wind.
SimulatedFlight SimulateTriggerFlight(const Sky& sky, std::uint32_t seed, int index,
                                      ShearedWind& wind);

// The first line of the trigger flights' truth file (vyl-sample --trigger-flights); a line a
// climb follows: its log, start (UTC seconds), duration (s), trigger point, the ground's height
// there (m), base and top (m), the wind at the reference height (m/s east and north), the
// reference height (m), the ground fraction and the climb of the column's air (m/s).
inline constexpr const char* kTriggerTruthHeader =
    "file,start_utc,duration_s,trigger_lat,trigger_lon,ground_m,base_m,top_m,wind_east_ms,"
    "wind_north_ms,reference_height_m,ground_fraction,air_ms";

// The sink of the gliders flown here in m/s at an airspeed in km/h: the parabola through
// 80 km/h 0.63 m/s, 120 km/h 1.0 m/s and 160 km/h 1.8 m/s (a 15 m standard-class glider).
double PolarSink(double kmh);

} // namespace sim
