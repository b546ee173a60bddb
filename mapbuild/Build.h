#pragma once
// Building a map from flight logs: every log read and analysed once, on its own (one log in
// memory per thread), each flight's samples added into the 250 m cells, flights counted once by
// their fingerprint, the threads' accumulators combined by the accumulator's one merge. Without
// a centre given, the flights' samples wait in memory until every log is read and the square
// is chosen. Standard C++ and POSIX (reading the logs, room for the samples).

#include "flightlog/Analysis.h"
#include "flightlog/Flight.h"
#include "flightlog/Polar.h"
#include "flightlog/TimeFilter.h"
#include "mapbuild/Accumulator.h"
#include "mapbuild/Placement.h"
#include "mapbuild/Tiles.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace terrain {
class Terrain;
}

namespace mapbuild {

inline constexpr std::size_t kProblemsKept = 3;

struct LogReport;

// Where a build stands, for a progress bar.
struct BuildProgress {
    double fraction = 0.0; // of the work, 0 to 1, never going back
    std::size_t logsDone = 0;
    std::size_t logsTotal = 0;  // the logs read a second time included
    std::int64_t bytesRead = 0; // of the logs, counted once each
    std::int64_t fixesRead = 0; // of the logs analysed, counted once each
};

struct BuildOptions {
    std::vector<std::string> logs;
    std::optional<std::pair<double, double>> centre; // without it: the square with most time
    // Given: the polar of every log. Otherwise each log's glider type picks its polar from the
    // table, and logs whose type names none take flightlog::DefaultPolar().
    std::optional<flightlog::Polar> polar;
    // Every threshold of the analysis; vyl-build and the window use the defaults, and partials
    // record any other (flightlog::DescribeAnalysis).
    flightlog::AnalysisSettings analysis;
    // The season, dates and hours after sunrise whose air the map shows; samples and thermals
    // outside it are left out, and counted.
    flightlog::TimeFilter timeFilter;
    // A terrain model: each thermal gets the point on the ground its air rose from and the
    // ground's height there (Thermal::trigger*). With triggerPoints, each sample of a thermal
    // goes on the map at that point, and one whose point lies off the model is left out
    // (Triggers.h).
    std::shared_ptr<const terrain::Terrain> terrain;
    bool triggerPoints = false;
    // Every tile of the fixed tiling (Tiles.h) that holds observed time gets a map of its
    // own, BuildResult::tiles, instead of the one map of a centre.
    bool tiles = false;
    unsigned jobs = 1;
    bool keepCells = false; // for writing a partial
    // Without a centre: the most memory the flights' samples may take while the map's square
    // is found. Logs beyond it are read and analysed a second time instead.
    std::size_t keptSampleBytes = std::size_t{512} << 20;
    // Fill BuildResult::thermals; without it only their count is kept, so that memory does not
    // grow with the logs.
    bool listThermals = true;
    // Fill BuildResult::logs. Without it each report lives only for logDone, so that an
    // archive of any size takes the same memory.
    bool keepLogReports = true;

    // Each log's report once it is final, in the order of the logs, one call at a time, from
    // whichever thread finished it.
    std::function<void(const LogReport&)> logDone;
    // Now and then (every 50 ms or so), from the calling thread.
    std::function<void(const BuildProgress&)> progress;
    // Asked before each log is read; true stops the build: the logs started are finished, no
    // more are read, and the result says it was cancelled.
    std::function<bool()> cancelled;
    // Once the map is placed, at most every snapshotInterval, from the calling thread: the
    // cells of the flights added so far, for a map that grows while it is built.
    std::function<void(const Accumulator&, const Placement&)> snapshot;
    std::chrono::milliseconds snapshotInterval{1000};
};

struct LogReport {
    std::size_t index = 0; // in BuildOptions::logs
    std::string path;
    std::int64_t bytes = 0;
    std::int64_t fixes = 0;
    int flights = 0;     // flights found in the log
    std::string skipped; // why the whole log gave nothing
    // The polar used: the glider type the log names, the table entry it named (empty when the
    // polar was given or the default taken) and whether the default was taken because the type
    // was missing or named no entry.
    std::string aircraftType;
    std::string polarName;
    bool defaultPolar = false;
    // The kind of aircraft it was read as, and how that was told.
    flightlog::AircraftKind kind = flightlog::AircraftKind::Glider;
    flightlog::KindBasis kindBasis = flightlog::KindBasis::Default;
    // The first few problems from the reader and the analysis (memory stays flat however many
    // logs are read), and how many there were in all.
    std::vector<flightlog::LogProblem> problems;
    std::size_t problemCount = 0;
    std::vector<std::string> notes; // about its flights (skipped, duplicates)
};

struct ThermalRow {
    std::size_t log = 0; // index into BuildOptions::logs
    int flight = 0;      // 1-based within the log
    flightlog::Thermal thermal;
};

// Which polars the logs that gave flights were read with.
struct PolarUse {
    std::map<std::string, std::int64_t> logsByEntry; // table entry -> logs
    // (kind, how it was told) -> logs
    std::map<std::pair<flightlog::AircraftKind, flightlog::KindBasis>, std::int64_t> logsByKind;
    std::int64_t defaulted = 0; // logs read with the default polar
    // The glider types of those logs as shown, in the order met, the first kShownTypes; and
    // how many different ones there were in all.
    static constexpr std::size_t kShownTypes = 8;
    std::vector<std::string> unknownTypes;
    std::int64_t unknownTypeCount = 0;
};

// One tile's map of a build with tiles.
struct TileMap {
    TileId id;
    Placement placement;
    Accumulator acc;
};

// What became of the flights of a build: each log's placing adds its counts to the build's.
struct FlightCounts {
    std::int64_t skippedFlights = 0; // south of the equator or west of Greenwich
    std::int64_t offMapFlights = 0;  // no part of them on the map
    std::int64_t partlyOffFlights = 0;
    std::int64_t offMapMs = 0; // time of flights dropped because it lay off the map
    // Of the flights counted: those without wind (no full circles to find it from), and the
    // time left out for the engine.
    std::int64_t flightsWithoutWind = 0;
    std::int64_t engineMs = 0;
    std::int64_t engineFlights = 0;
    // Of the flights counted, the self-launches (launches the engine ran in) and their time.
    std::int64_t selfLaunchMs = 0;
    std::int64_t selfLaunches = 0;
    // Of the flights counted: those flown under power throughout (paramotors, trikes) and
    // their time; the free flight that gave no air (gaps, airspeeds the aircraft cannot fly,
    // manoeuvres, straight flight without a wind) and in how many flights. Flights whose free
    // flight gave no sample at all, which are not counted.
    std::int64_t poweredMs = 0;
    std::int64_t poweredFlights = 0;
    std::int64_t noAirMs = 0;
    std::int64_t noAirFlights = 0;
    std::int64_t noFreeFlight = 0;
    // Of the flights counted, the time outside the time filter; and the flights wholly outside
    // it, which are not counted.
    std::int64_t filteredMs = 0;
    std::int64_t filteredFlights = 0;
    // With trigger points, of the flights counted: the time of circling moved to its trigger
    // points, and that left out because its trigger point lies off the model.
    std::int64_t triggerMovedMs = 0;
    std::int64_t offTerrainMs = 0;

    FlightCounts& operator+=(const FlightCounts& o);
};

struct BuildResult : FlightCounts {
    bool cancelled = false;
    std::vector<TileMap> tiles; // with BuildOptions::tiles, in the order of their ids
    std::optional<Placement> placement;
    std::pair<double, double> centre{}; // given, or chosen as the square with the most time
    std::string error;                  // set when no placement could be found
    Accumulator acc;
    std::vector<LogReport> logs;      // with BuildOptions::keepLogReports
    std::vector<ThermalRow> thermals; // of the flights counted, each flight once, in log order
    std::int64_t thermalCount = 0;    // those thermals, also when they are not listed
    std::int64_t logCount = 0;        // logs read
    std::int64_t bytes = 0;
    std::int64_t logsWithFlights = 0;
    std::int64_t fixes = 0;
    std::int64_t flightsFound = 0;
    std::int64_t flightsCounted = 0; // on the map (or a tile's), each once
    std::int64_t duplicates = 0;     // flights met again (same fingerprint)
    // Of the flights counted, the time outside the time filter, as the information text says
    // it; empty without a filter.
    std::string timeFilter;
    // With a terrain model: its file. With trigger points also the setting as the information
    // text and partials say it ("trigger points (dem.tif)").
    std::string terrain;
    std::string triggerPoints;
    PolarUse polars;

    explicit BuildResult(bool keepCells) : acc(keepCells) {}
};

// Reads the logs, finds their flights and adds each flight once into the map's cells: the
// stages are reading and analysing each log, placing its flights (at once with the centre
// given, after the square is chosen without it), then the report of each log in their order.
BuildResult BuildFromLogs(const BuildOptions& options);

// The trigger-point setting of a build on the terrain model at demPath, as BuildResult and
// partials record it: "trigger points (NAME)", NAME the file's name.
std::string TriggerPointSetting(const std::string& demPath);

// What a map built with the options keeps of the logs, as its information text says it:
// MapSelection of BuildResult's timeFilter and triggerPoints, known before the build.
std::string SelectionOf(const BuildOptions& options);

} // namespace mapbuild
