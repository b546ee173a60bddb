#pragma once
// Flights whose air is known: the cases a map builder must get through (pull-ups, circling in
// strong wind, an approach with airbrakes, car tows before a winch launch and an aerotow, a
// tug circling on tow, a motor glider's engine in sinking air and a self-launch, a paraglider
// on a ridge), plus a plain glide to check the checker. Each is written as an IGC log and a
// truth file that gives, for every second of the log, where the aircraft was, the vertical
// speed of the air it flew through and what it was doing. Standard C++ only.
//
// The twelve after them name their aircraft only by type and fly polars of their own at
// indicated airspeed in air of the standard atmosphere's density (AircraftScenarios.cpp):
//   11-paraglider-by-model   "Ozone Rush 6" logged by a phone app: winch tow, two thermals.
//   12-hang-glider-by-model  "Wills Wing T2C 144", a flying instrument: tow, two thermals.
//   13-paramotor             no engine sensor: powered foot launch, climb, level legs, landing.
//   14-ridge-beats           a paraglider beating along a ridge in 6 m/s of wind, no circles.
//   15-downwind-glides       three tows and straight downwind glides in 6 m/s, car retrieves.
//   16-wind-shear            a glider up to 2,500 m in wind of 2 to 12 m/s, then legs down.
//   17-four-second-log       a glider logged every 4 s, S-turning in cruise.
//   18-gaps                  a glider whose recorder drops fixes for 2 to 4 minutes, 4 times.
//   19-wave                  a two-seater in wave bands of 1-3 m/s at 5,000 m, fast beats.
//   20-electric-mop          an electric self-launch marked by MOP, ENL too quiet to show it.
//   21-car-drive             a glider landed, de-rigged and trailered 60-90 km/h with stops.
//   22-spiral-and-big-ears   a paraglider's spiral dive and big ears in calm air.

#include "tools/sim/FlightSim.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// What the aircraft did in a second: on the ground (at rest, pushed, towed by a car, rolling
// out), on the launch (aerotow, winch or take-off run, up to the release), with its engine out
// or running, on the final approach (from the airbrakes out, or from 150 m above the field
// without them, to the touch-down), in free flight, or in a manoeuvre that is not (a spiral
// dive, big ears).
enum class Phase { Ground, Launch, Engine, Approach, Free, Manoeuvre };
const char* PhaseName(Phase p);

struct ScenarioLog {
    std::string name;  // file stem, e.g. "02-pull-ups"
    std::string igc;   // the log, CR LF line ends
    std::string truth; // the truth file: kTruthHeader, then one line per second
};

// The truth file's first line. One line follows per second from the log's first fix to its
// last: the second starting at utc (seconds since 1970), the true position in the middle of
// that second (degrees, metres above sea level), the vertical speed of the air there (m/s, up
// positive) and the phase.
inline constexpr const char* kTruthHeader = "utc,lat,lon,alt_m,air_ms,phase";

// Every scenario, each over its own part of the landscape, far enough from the others that no
// map cell holds two of them, in a fixed order. The same seed gives the same bytes.
std::vector<ScenarioLog> SimulateScenarios(const Sky& sky, std::uint32_t seed);

// The sink of the paraglider flown here in m/s at an airspeed in km/h: the parabola through
// 30 km/h 1.05 m/s, 38 km/h 1.15 m/s and 50 km/h 1.90 m/s.
double ParagliderSink(double kmh);

} // namespace sim
