#pragma once
// Where a thermal's air left the ground. A thermal rises from a trigger point that stays put
// from day to day while the wind leans the column: the air met at height h above the ground
// below the trigger point rose for h / w seconds (w the column's rise) and drifted with the
// wind meanwhile. The wind is taken as changing linearly with height, from groundWindFraction
// of the wind at the sample at the ground to the wind at the sample, so the mean over the rise
// is (1 + groundWindFraction) / 2 of the wind at the sample. Wind over rise is the column's
// lean, and a glider centring the column drifts with the column: its circles' drift divided by
// its climb there is that lean, whatever its sink. The ground below the trigger point depends
// on the trigger point, so it is found by iteration. Standard C++.

#include "flightlog/Flight.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace terrain {
class Terrain;
}

namespace mapbuild {

struct TriggerModel {
    double groundWindFraction = 0.5;
    double minClimb = 0.5; // m/s: a weaker climb around the sample is taken as this
    int iterations = 8;
    double tolerance = 10.0; // m of distance between iterations: found
    // m: a trigger point this near the last one of its thermal whose ground was looked up
    // takes that ground. Under two pixels of a one-second model: on a 10 degree slope that is
    // 9 m of height, which moves the point by about as much, a twenty-fifth of a cell. Circling
    // samples' trigger points lie some 40 m apart, so half of them take their neighbour's.
    double sameGround = 50.0;
};

struct TriggerPoint {
    double lat = 0.0, lon = 0.0;
    double ground = 0.0; // m, the model's height there
};

// The trigger point of a sample in a thermal (AirSample::thermal >= 0): nothing when it lies off
// the model. The iteration starts from groundGuess (m; the ground at the trigger point of the
// sample before, which is nearly this one's) or, where that is NaN, from the ground below the
// sample, which must then lie on the model.
std::optional<TriggerPoint>
FindTrigger(const terrain::Terrain& dem, const flightlog::AirSample& sample,
            const TriggerModel& model = {},
            double groundGuess = std::numeric_limits<double>::quiet_NaN());

// A sample moved with move whose trigger point lies off the model: left out of the map.
inline constexpr std::int32_t kOffTerrain = -2;

// Gives each thermal of the flight the time-weighted mean of its samples' trigger points and
// the ground's height there. With move, each thermal sample is put at its trigger point, or
// marked kOffTerrain where that lies off the model.
void FindTriggerPoints(flightlog::Flight& flight, const terrain::Terrain& dem, bool move,
                       const TriggerModel& model = {});

} // namespace mapbuild
