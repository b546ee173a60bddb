#pragma once
// What the analysis of one flight log hands on to the map builder. Standard C++ only.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace flightlog {

// Seconds since 1970-01-01 00:00 UTC.
using UtcSeconds = std::int64_t;

// A stretch of the track in the air with the vertical speed of the air estimated over it: the
// builder adds `seconds` and `seconds * airVz` into the cell at (lat, lon).
struct AirSample {
    double lat = 0.0; // degrees, north positive
    double lon = 0.0; // degrees, east positive
    double seconds = 0.0;
    double airVz = 0.0; // m/s, up positive
    double time = 0.0;  // seconds since 1970 at the middle of the stretch, UTC
    // For finding where a thermal's air left the ground: the height (m above sea level, the
    // log's altitude moved to its satellite level where it has both), the thermal it was
    // flown in (index into Flight::thermals, -1 outside one) and there the drift of the
    // glider's circles (m/s east and north) and its climb (m/s) over about two circles.
    double height = 0.0;
    std::int32_t thermal = -1;
    float driftEast = 0.0f, driftNorth = 0.0f, climb = 0.0f;
};

struct Thermal {
    UtcSeconds start = 0;
    UtcSeconds end = 0;
    double lat = 0.0; // centre, degrees
    double lon = 0.0;
    double climb = 0.0; // mean climb of the glider, m/s
    double gain = 0.0;  // height gained, m
    double base = 0.0;  // height at the start, m, as AirSample::height
    // Where its air left the ground, found by a map builder with a terrain model: the mean of
    // its samples' trigger points and the ground's height there (m); NaN without one.
    double triggerLat = std::numeric_limits<double>::quiet_NaN();
    double triggerLon = std::numeric_limits<double>::quiet_NaN();
    double triggerGround = std::numeric_limits<double>::quiet_NaN();
};

// One flight: from take-off to landing.
struct Flight {
    UtcSeconds takeoff = 0;
    UtcSeconds landing = 0;
    // End of the launch (aerotow, winch or engine): the climb there is the tug's, the winch's
    // or the engine's, not the air's, so the air samples cover the flight from here to the
    // landing. Equal to takeoff when the glider glided away at once (a hill launch).
    UtcSeconds launchEnd = 0;
    // Start of the final approach: from here to the landing nothing enters the map.
    UtcSeconds approachStart = 0;
    // The air samples: free flight only, between launchEnd and approachStart, without the
    // engine's runs.
    std::vector<AirSample> air;
    std::vector<Thermal> thermals;
    // Identifies the flight whatever the log's file name: the same fixes give the same value.
    std::uint64_t fingerprint = 0;
    // The wind found from the drift of full circles, averaged over the flight: the velocity of
    // the air mass in m/s towards east and north; windCircles = 0 when none was found.
    double windEast = 0.0;
    double windNorth = 0.0;
    int windCircles = 0;
    // Measurements of the wind (circles and straight flight's turns); 0: its straight flight
    // gave no air.
    int windMeasurements = 0;
    // The launch, in seconds, where the engine ran in it (a self-launch); 0 otherwise.
    double selfLaunchSeconds = 0.0;
    // Seconds between the launch and the approach left out because the engine ran (and the
    // half minute after each run).
    double engineSeconds = 0.0;
    // Seconds of free flight that gave no air: gaps in the log, airspeeds the aircraft cannot
    // fly, manoeuvres, straight flight where the wind is not known.
    double noAirSeconds = 0.0;
    // The aircraft flew under power throughout (a paramotor or trike): all its free flight is
    // in engineSeconds.
    bool powered = false;
};

// Something in a log that was skipped or could not be used; line 0 speaks of the whole log.
struct LogProblem {
    int line = 0;
    std::string reason;
};

} // namespace flightlog
