#pragma once
// What a reader of flight logs gives the analysis: a clean series of points in rising time,
// each anomaly of the log noted with its line. Nothing in it belongs to one log format, so
// that a reader of another format can give the same. Standard C++ only.

#include "flightlog/Flight.h"

#include <cstdint>
#include <string>
#include <vector>

namespace flightlog {

struct TrackPoint {
    UtcSeconds time = 0;
    double lat = 0.0; // degrees, north positive
    double lon = 0.0; // degrees, east positive
    double alt = 0.0; // metres: the altitude the height is taken from, the same source all log
    // The engine sensors as the recorder logs them, 0 (quiet) to 999 (loudest, full power);
    // -1 where the log holds none: noise (ENL) and means of propulsion (MOP).
    std::int16_t engineNoise = -1;
    std::int16_t enginePower = -1;
    int line = 0; // 1-based line of the record in the log; 0 when there is none
    // The first point of the track, after a gap or after a jump that persisted: no track
    // joins it to the point before.
    bool newSegment = false;
};

struct Track {
    std::vector<TrackPoint> points;   // in strictly rising time
    std::vector<LogProblem> problems; // skipped records and anomalies; a run of one kind is one
    std::string skipped;              // non-empty: why the log gives no points at all
    std::int64_t records = 0;         // position records read, good or bad
    std::string aircraftType;         // as the log names it ("ASW 28-18"); empty when it does not
    std::string competitionClass;     // as the log names it ("Club", "18-Meter"), or empty
    std::string recorder;             // the recorder's maker and model ("LXNAV,LX9000"), or empty
    bool gnssAltitude = false;        // the altitude comes from GNSS for the whole log
    // Added to a point's altitude, its height by the satellites: the log's mean GNSS less
    // pressure altitude, for heights above the ground; 0 for GNSS altitude.
    double heightOffset = 0.0;
    bool engineSensor = false; // some point carries engineNoise or enginePower
};

// A gap between points longer than this ends a stretch of track (and any flight in it).
inline constexpr int kMaxGapSeconds = 300;

} // namespace flightlog
