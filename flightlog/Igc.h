#pragma once
// The IGC reader: turns the bytes of a flight log into a clean series of fixes, each anomaly
// noted with its line. Standard C++ only; no allocation per line.

#include "flightlog/Flight.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace flightlog {

struct Fix {
    UtcSeconds time = 0;
    double lat = 0.0;    // degrees, north positive
    double lon = 0.0;    // degrees, east positive
    double alt = 0.0;    // metres: pressure altitude, or GNSS altitude where that is missing
    int pressureAlt = 0; // as recorded
    int gnssAlt = 0;     // as recorded
    int line = 0;        // 1-based line of the B record
    bool valid = true;   // validity A (3D fix) or V
    // The first fix of the log, after a gap or after a jump that persisted: no track joins it
    // to the fix before.
    bool newSegment = false;
};

struct IgcLog {
    std::vector<Fix> fixes;           // in strictly rising time
    std::vector<LogProblem> problems; // skipped records and anomalies; a run of one kind is one
    std::string skipped;              // non-empty: why the log gives no fixes at all
    std::int64_t records = 0;         // B records read, good or bad
    int year = 0, month = 0, day = 0; // from HFDTE; 0 when there is none
    bool gnssAltitude = false;        // the altitude comes from GNSS for the whole log
    int extensions = 0;               // fix extensions the I record declared
};

// A gap between fixes longer than this ends a stretch of track (and any flight in it).
inline constexpr int kMaxGapSeconds = 300;

// Reads a log into `log`, replacing what it held but keeping its buffers. Never throws for
// bad input; time and memory stay linear in the size of the input.
void ReadIgc(std::string_view bytes, IgcLog& log);

} // namespace flightlog
