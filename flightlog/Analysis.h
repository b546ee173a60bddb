#pragma once
// From the bytes of one flight log to its flights: take-off and landing, the launch, engine
// runs and the final approach, thermals, the wind from the drift of the circles and the
// vertical speed of the air along the track. Standard C++.

#include "flightlog/Flight.h"
#include "flightlog/Polar.h"
#include "flightlog/Track.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace flightlog {

// Every threshold of the analysis, each once. The defaults are what the builder uses.
struct AnalysisSettings {
    // On the ground: at rest, or rolling at the height where the aircraft last stood.
    double restSpeed = 1.5;         // m/s over the ground, smoothed: slower is at rest
    double restSpread = 6.0;        // m of altitude a stop may wander
    double minRestSeconds = 20.0;   // a rest this long fixes the height of the ground
    double groundBand = 8.0;        // m around that height within which rolling is on the ground
    double groundClimb = 0.5;       // m/s: on the ground the altitude stays about put
    double minStopSeconds = 60.0;   // a rest this long between flights is a landing
    double minFlightSeconds = 60.0; // shorter flights are not kept
    // Circling and thermals.
    double circlingRate = 6.0; // degrees per second, smoothed over 20 s
    double minThermalSeconds = 45.0;
    double maxStraightInThermal = 15.0; // s of straight flight that do not end a thermal
    double sparseInterval = 8.0;        // s between fixes above which circles cannot be traced
    // The launch: a climb no air explains, from a take-off run up to flying speed.
    double launchClimb = 1.0;         // m/s, smoothed over 25 s, within launchStartSeconds
    double releaseClimb = 0.2;        // m/s: below it the tow, winch or engine let go
    double launchStartSeconds = 60.0; // after take-off
    double maxLaunchSeconds = 900.0;  // at the latest
    double launchRunFraction = 0.7;   // of the least-sink speed: a take-off run that fast
    double launchTurnPeriod = 40.0;   // s: circles wider than this are a tow's, not a thermal's
    // The engine: its sensor above the quiet level of the log.
    int engineNoise = 500;            // at least this of 999
    int engineRise = 250;             // and this above the quiet level
    double engineAfterSeconds = 30.0; // left out after each run
    // The final approach: from the last time the aircraft was this high above the landing.
    double approachHeight = 200.0; // m
    // The air.
    double velocityHalfWindow = 3.0; // s, for the ground velocity and the airspeed
    double straightHalfWindow = 5.0; // s, for the rise of total energy in straight flight
    double defaultCircleSeconds = 25.0;
    double windWeight = 0.3; // of each new circle in the running wind estimate
    double maxBankDegrees = 60.0;
};

struct AnalysisOptions {
    // Set: the polar of every log. Otherwise the polar the log's aircraft type names in the
    // polar table, or DefaultPolar() when it names none.
    std::optional<Polar> polar;
    AnalysisSettings settings;
};

struct LogAnalysis {
    std::vector<Flight> flights;
    std::vector<LogProblem> problems; // every skipped record or anomaly, with its line
    std::string skipped;              // non-empty: why the whole log gave no flight
    std::int64_t fixes = 0;           // position records read
    std::string aircraftType;         // as the log names it
    Polar polar;                      // the polar used
    std::string polarName;            // the polar table's entry used; empty for a given polar
    // The polar came from neither the options nor the table: the aircraft type was missing or
    // named no entry, and DefaultPolar() was taken.
    bool defaultPolar = false;
};

// The flights of a track, with the polar and settings given. Pure: the same track gives the
// same flights.
std::vector<Flight> AnalyseTrack(const Track& track, const Polar& polar,
                                 const AnalysisSettings& settings);

// Reads the log and analyses it. Never throws for bad input, never hangs: time and memory
// are linear in the size of the log. Buffers are kept per thread between calls, so a thread
// analysing log after log does not allocate for the track once they are grown.
LogAnalysis AnalyseLog(std::string_view bytes, const AnalysisOptions& options);

} // namespace flightlog
