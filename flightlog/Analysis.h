#pragma once
// From the bytes of one IGC log to its flights: take-off and landing, thermals, the wind from
// the drift of the circles and the vertical speed of the air along the track. Standard C++.

#include "flightlog/Flight.h"
#include "flightlog/Polar.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace flightlog {

struct LogAnalysis {
    std::vector<Flight> flights;
    std::vector<LogProblem> problems; // every skipped record or anomaly, with its line
    std::string skipped;              // non-empty: why the whole log gave no flight
    std::int64_t fixes = 0;           // B records read
};

// Never throws for bad input, never hangs: time and memory are linear in the size of the
// log. Buffers are kept per thread between calls, so a thread analysing log after log does
// not allocate for the track once they are grown.
LogAnalysis AnalyseLog(std::string_view bytes, const Polar& polar);

// The thresholds the analysis works with, for tests and for the documentation.
inline constexpr double kMovingSpeed = 4.0;       // m/s along the track: faster is moving
inline constexpr double kMinGroundSeconds = 60.0; // a stop this long on the ground is a landing
inline constexpr double kMinFlightSeconds = 60.0;
inline constexpr double kCirclingRate = 6.0; // degrees per second, smoothed over 20 s
inline constexpr double kMinThermalSeconds = 45.0;
// The launch: climbing at kLaunchClimb (smoothed over 25 s) within kLaunchStartSeconds of
// take-off starts one; it ends at the first circling, or where that climb drops below
// kReleaseClimb (released from the tow, top of the winch, engine off), at the latest after
// kMaxLaunchSeconds. No such climb: launched from a hill, nothing is left out.
inline constexpr double kLaunchClimb = 1.0;  // m/s
inline constexpr double kReleaseClimb = 0.2; // m/s
inline constexpr double kLaunchStartSeconds = 60.0;
inline constexpr double kMaxLaunchSeconds = 900.0;

} // namespace flightlog
