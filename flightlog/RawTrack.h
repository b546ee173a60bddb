#pragma once
// What a reader of one log format hands on: its fixes as the log holds them (times as seconds
// of the day under the dates the log names, both altitudes, the engine sensors), the header's
// names and the problems met on the way. TrackRepair turns it into the Track the analysis
// relies on, the same way whatever the format. Standard C++ only.

#include "flightlog/Flight.h"

#include <cstdint>
#include <string>
#include <vector>

namespace flightlog {

// A fix as the log holds it, before its time is resolved and its altitude chosen.
struct RawFix {
    std::int64_t time = 0; // the second of the day as read, until the times are resolved
    double lat = 0.0;      // degrees, north positive, within -90..90
    double lon = 0.0;      // degrees, east positive, within -180..180
    int pressureAlt = 0;   // m; 0 where the log holds none
    int gnssAlt = 0;       // m
    int line = 0;          // 1-based line of the record
    std::int16_t engineNoise = -1;
    std::int16_t enginePower = -1;
    bool valid = true; // the recorder had a three-dimensional fix
};

// A date the log names: the fixes from `firstFix` on were logged on this day (days since
// 1970-01-01), until the next. The first also holds for fixes before it.
struct DateChange {
    std::size_t firstFix = 0;
    std::int64_t day = 0;
};

// The problems of one log, gathered without growing without bound on hostile input: a run of
// one reason is one entry. Reasons are texts that live as long as the program (the readers'
// and the repair's own constants), so that telling them apart is a comparison of pointers.
class ProblemList {
public:
    void add(const char* reason, int line, int value = 0, const char* after = nullptr);
    // A later pass's problems must not merge with an earlier one's.
    void breakRun() { last_ = nullptr; }
    void clear();
    // Appends them to `out`: "reason", with the value and `after` where given, and the lines of
    // a run.
    void finish(std::vector<LogProblem>& out) const;

private:
    struct Entry {
        const char* reason;
        const char* after; // set: the reason, the value and this
        int firstLine;
        int lastLine;
        int count;
        int value;
    };
    static constexpr std::size_t kMaxEntries = 200;
    std::vector<Entry> entries_;
    const char* last_ = nullptr;
    std::int64_t dropped_ = 0;
};

struct RawTrack {
    std::vector<RawFix> fixes; // in the order of the log
    std::vector<DateChange> dates;
    bool stepsBack = false;   // some fix's second of the day is not after the one before it
    std::int64_t records = 0; // position records read, good or bad
    std::string aircraftType;
    std::string competitionClass;
    std::string recorder;
    bool sensorsDeclared = false; // the log declares an engine sensor
    std::string skipped;          // non-empty: why the log gives no points at all
    ProblemList problems;
    std::vector<int> scratch; // room for the repair's work

    // Empties it for the next log, keeping its buffers.
    void clear();
};

} // namespace flightlog
