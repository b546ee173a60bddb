#pragma once
// From the bytes of one flight log to its flights: take-off and landing, the launch, engine
// runs and the final approach, thermals, the wind from the drift of the circles and the
// vertical speed of the air along the track. Standard C++.

#include "flightlog/Flight.h"
#include "flightlog/Polar.h"
#include "flightlog/PolarTable.h"
#include "flightlog/Track.h"
#include "flightlog/Wind.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace flightlog {

// Every threshold of the analysis, each once. The defaults are what the builder uses.
struct AnalysisSettings {
    // On the ground: at rest (hardly moving, the altitude steady) for a while, or rolling at
    // the height of the last rest.
    double restSpeed = 0.5;       // m/s of net displacement over the rest window: slower rests
    double restClimb = 0.3;       // m/s of altitude change over the rest window: less is steady
    double restHalfWindow = 10.0; // s either side: the rest window
    double restSpread = 6.0;      // m of altitude a stop may wander in its first minute
    double minStopSeconds = 60.0; // a rest this long is a landing (or the wait before take-off)
    double groundBand = 8.0;      // m about the rest's altitude: rolling there is on the ground
    // Lift-off and touch-down: the last point near the ground's height whose altitude is
    // steady, changing less than liftOffClimb over liftOffHalfWindow either side.
    double liftOffBand = 2.0;       // m from the ground's height
    double liftOffClimb = 0.5;      // m/s
    double liftOffHalfWindow = 3.0; // s
    // Faster than movingSpeed along the track over speedHalfWindow either side has moved.
    double movingSpeed = 4.0;       // m/s
    double speedHalfWindow = 5.0;   // s
    double minFlightSeconds = 60.0; // shorter flights are not kept
    // A drive, not a flight: at driveSpeed (m/s) or more along the way, never driveRise (m)
    // above its start, and ending within driveRise of it.
    double driveSpeed = 12.0;
    double driveRise = 100.0;
    // Circling: turning faster than circlingRate over turnHalfWindow either side (about half
    // a circle), for at least one full circle.
    double circlingRate = 6.0;     // degrees per second
    double turnHalfWindow = 10.0;  // s
    double headingSpeed = 2.0;     // m/s over the ground: slower, the heading is noise
    double minCircleSeconds = 8.0; // a full circle closed faster or slower is no circle
    double maxCircleSeconds = 90.0;
    double maxWind = 30.0; // m/s: a circle drifting faster is a glitch
    double minThermalSeconds = 45.0;
    double maxStraightInThermal = 15.0; // s of straight flight that do not end a thermal
    // Logs whose points lie further apart than this cannot follow a circle: there circling
    // is a crawl over the ground below this fraction of the least-sink speed, flown at the
    // usual bank.
    double sparseInterval = 8.0; // s
    double sparseCrawlFraction = 0.6;
    double sparseBankDegrees = 40.0;
    // The launch of a glider: a climb no air explains, starting soon after lift-off.
    double launchClimb = 1.0;         // m/s over launchHalfWindow, within launchStartSeconds
    double launchHalfWindow = 12.5;   // s either side
    double releaseClimb = 0.2;        // m/s: below it the tow, winch or engine let go
    double launchStartSeconds = 60.0; // after lift-off
    double maxLaunchSeconds = 900.0;  // at the latest
    double launchTurnPeriod = 40.0;   // s: circles wider than this are a tug's, not a thermal's
    // Paragliders and hang gliders, whose least sink lies below this (km/h), launch on foot
    // and approach lower; their only launch is a tow: a straight climb (the net distance at
    // least towStraightness of the path) of towSeconds and towGain (m) or more.
    double slowAircraftSpeed = 50.0;
    double towStraightness = 0.9;
    double towSeconds = 90.0;
    double towGain = 150.0;
    // The engine: its sensor above the quiet level of the flight.
    int engineNoise = 500;             // at least this of 999
    int engineRise = 250;              // and this above the quiet level
    double engineBeforeSeconds = 30.0; // left out before each run: the engine being raised
    double engineAfterSeconds = 30.0;  // left out after each run
    // Powered flight without a sensor: over poweredWindow seconds on the move, straight on (the
    // net distance at least poweredStraightness of the path) and sinking less than poweredLevel
    // (m/s, negative), for poweredShare of the time on the move: a paraglider or hang glider
    // under power throughout; a motor glider where the air would be motorClimbAir or more.
    double poweredWindow = 120.0;
    double poweredStraightness = 0.8;
    double poweredLevel = -0.3;
    double poweredShare = 0.5;
    // ... and going places: a window counts only where the track has not been within the same
    // square of poweredSquare metres more than poweredRevisit seconds before.
    double poweredSquare = 500.0;
    double poweredRevisit = 300.0;
    double motorClimbAir = 2.0;
    // The final approach: from the last time the aircraft was this high above its landing.
    double approachHeight = 200.0;     // m, gliders and motor gliders
    double slowApproachHeight = 50.0;  // m, paragliders and hang gliders
    double maxApproachSeconds = 300.0; // at most: a flight that never rose that high keeps the rest
    // The kind of aircraft from the flight: circles flown slower than slowCircleSpeed are a
    // paraglider's or hang glider's, faster than fastCircleSpeed a glider's (km/h, the median
    // of at least kindCircles circles); failing that, straight flight (kindStraightSeconds of
    // it, in steps of kindSpeedStep s) slower over the ground than slowStraightSpeed or faster
    // than fastStraightSpeed.
    double slowCircleSpeed = 50.0;
    double fastCircleSpeed = 62.0;
    int kindCircles = 3;
    double slowStraightSpeed = 40.0;
    double fastStraightSpeed = 80.0;
    double kindStraightSeconds = 120.0;
    double kindSpeedStep = 10.0;
    // The fastest airspeed of each kind, from its polar's fastest point; a glider's at most
    // gliderTopSpeed (km/h). Slower than lowSpeedFraction of the polar's slowest point in
    // straight flight, neither is the air known.
    double paragliderTopFactor = 1.15;
    double hangGliderTopFactor = 1.3;
    double gliderTopFactor = 1.4;
    double gliderTopSpeed = 280.0;
    double lowSpeedFraction = 0.6;
    // Manoeuvres no air explains: sinking faster than the polar at the bank flown by more than
    // manoeuvreSink (m/s; a glider's airbrakes opened in flight: sink zones reach 5 to 8 m/s,
    // which gliders fly through fast) or slowManoeuvreSink (a paraglider's or hang glider's
    // spiral), or turning faster than
    // spiralRate (degrees per second) and sinking by more than spiralSink: no air, from
    // manoeuvreHalfWindow (s) before to as long after, while the speed settles.
    double manoeuvreSink = 10.0;
    double slowManoeuvreSink = 4.0;
    double spiralRate = 50.0;
    double spiralSink = 2.5;
    double manoeuvreHalfWindow = 15.0;
    // Big ears: a paraglider or hang glider flying straight (turning slower than bigEarsRate,
    // degrees per second) through air that would sink by bigEarsAir (m/s) or more, within
    // bigEarsSpread over bigEarsSeconds.
    double bigEarsRate = 10.0;
    double bigEarsAir = 1.2;
    double bigEarsSpread = 0.5;
    double bigEarsSeconds = 30.0;
    // The air.
    double velocityHalfWindow = 2.0;      // s, for the ground velocity and so the airspeed
    double straightHalfWindow = 5.0;      // s, for the rise of total energy in straight flight
    double gnssStraightHalfWindow = 10.0; // s, the same where the altitude is the satellites'
    double defaultCircleSeconds = 25.0;
    // The wind: from circles and straight flight's turns. Straight flight where it is not
    // known gives no air: its airspeed, and so its sink and the energy of its speed, would be
    // a guess (off means still air, the ground speed taken for the airspeed).
    WindSettings wind;
    bool straightNeedsWind = true;
    double maxBankDegrees = 60.0;
    // A gap: an interval this many times the log's usual one, and at least minGapSeconds. Its
    // time goes into no cell, and straight flight whose window spans it gives no air.
    double gapIntervals = 2.5;
    double minGapSeconds = 8.0;
    // Logs whose fixes lie at least this far apart (s) take the speed along the path.
    double pathSpeedInterval = 2.0;
};

// The analysis's generation: raised whenever it gives other air for the same log, so that
// partials of an older one do not merge with a newer one's.
inline constexpr int kAnalysisVersion = 5;

// The analysis as partials and the information text record it: "analysis 5", and each setting
// that is not the default ("analysis 5 with minFlightSeconds 30").
std::string DescribeAnalysis(const AnalysisSettings& settings);

// How the kind of aircraft of a log was told: the polar was given for every log, the aircraft
// type the log names, its competition class, what was flown (the header said nothing, or
// contradicted it), the recorder (made for paragliding or for gliding), or nothing told it and
// the default glider was taken.
enum class KindBasis { Given, Type, Class, Flight, Recorder, Default };

// "given polar", "type", "competition class", "flight", "recorder", "default".
const char* KindBasisName(KindBasis basis);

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
    // The kind of aircraft the log was read as (that of its longest flight), and how it was told.
    AircraftKind kind = AircraftKind::Glider;
    KindBasis kindBasis = KindBasis::Default;
};

// The flights of a track, with the polar and settings given. Pure: the same track gives the
// same flights.
std::vector<Flight> AnalyseTrack(const Track& track, const Polar& polar,
                                 const AnalysisSettings& settings);

// Analyses a log's track as ReadLog gives it: its aircraft told from its header and flight,
// then its flights. Never throws for bad input, never hangs: time and memory are linear in
// the size of the track. Buffers are kept per thread between calls, so a thread analysing
// log after log does not allocate once they are grown.
LogAnalysis AnalyseLog(const Track& track, const AnalysisOptions& options);

// ReadLog, then AnalyseLog, with the track's buffers kept per thread.
LogAnalysis ReadAndAnalyseLog(std::string_view bytes, const AnalysisOptions& options);

} // namespace flightlog
