#pragma once
// Building a map from flight logs: every log read and analysed once, on its own (one log in
// memory per thread), each flight's samples added into the 250 m cells, flights counted once by
// their fingerprint, the threads' accumulators combined by the accumulator's one merge. Without
// a centre given, the flights' samples wait in memory until every log is read and the square
// is chosen. Standard C++ and POSIX (reading the logs, room for the samples).

#include "flightlog/Flight.h"
#include "flightlog/Polar.h"
#include "mapbuild/Accumulator.h"
#include "mapbuild/Cup.h"
#include "mapbuild/Placement.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mapbuild {

inline constexpr std::size_t kProblemsKept = 3;

// Files named, with folders searched (recursively, in name order) for *.igc in any case.
// Names that are neither are kept, so that reading them reports the problem.
std::vector<std::string> ExpandLogArguments(const std::vector<std::string>& args);

// Polar as written in the information text and in partials: "80 km/h 0.63 m/s, ...".
std::string DescribePolar(const flightlog::Polar& polar);

// The polar setting of a build, as the information text and partials record it: the polar
// given for every log, or "by glider type (default 80 km/h 0.63 m/s, ...)".
std::string PolarSetting(const std::optional<flightlog::Polar>& given);

struct BuildOptions {
    std::vector<std::string> logs;
    std::optional<std::pair<double, double>> centre; // without it: the square with most time
    // Given: the polar of every log. Otherwise each log's glider type picks its polar from the
    // table, and logs whose type names none take flightlog::DefaultPolar().
    std::optional<flightlog::Polar> polar;
    unsigned jobs = 1;
    bool keepCells = false; // for writing a partial
    // Without a centre: the most memory the flights' samples may take while the map's square
    // is found. Logs beyond it are read and analysed a second time instead.
    std::size_t keptSampleBytes = std::size_t{512} << 20;
    // Fill BuildResult::thermals; without it only their count is kept, so that memory does not
    // grow with the logs.
    bool listThermals = true;
    // Fraction of the work done, 0 to 1, called now and then from the calling thread.
    std::function<void(double)> progress;
};

struct LogReport {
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
    // The first few problems from the reader and the analysis (memory stays flat however many
    // logs are read), and how many there were in all.
    std::vector<flightlog::LogProblem> problems;
    std::size_t problemCount = 0;
    std::vector<std::string> notes; // about its flights (skipped, duplicates)
};

struct ThermalRow {
    std::size_t log = 0; // index into BuildResult::logs
    int flight = 0;      // 1-based within the log
    flightlog::Thermal thermal;
};

struct BuildResult {
    std::optional<Placement> placement;
    std::pair<double, double> centre{}; // given, or chosen as the square with the most time
    std::string error;                  // set when no placement could be found
    Accumulator acc;
    std::vector<LogReport> logs;
    std::vector<ThermalRow> thermals; // of the flights counted, each flight once, in log order
    std::int64_t thermalCount = 0;    // those thermals, also when they are not listed
    std::int64_t fixes = 0;
    std::int64_t flightsFound = 0;
    std::int64_t duplicates = 0;     // flights met again (same fingerprint)
    std::int64_t skippedFlights = 0; // south of the equator or west of Greenwich
    std::int64_t offMapFlights = 0;  // no part of them on the map
    std::int64_t partlyOffFlights = 0;
    std::int64_t offMapMs = 0; // time of flights dropped because it lay off the map
    // Of the flights counted: those without wind (no full circles to find it from), and the
    // time left out for the engine.
    std::int64_t flightsWithoutWind = 0;
    std::int64_t engineMs = 0;
    std::int64_t engineFlights = 0;

    explicit BuildResult(bool keepCells) : acc(keepCells) {}
};

BuildResult BuildFromLogs(const BuildOptions& options);

// The summary's lines on the polars used and on what the analysis could not use, each a plain
// sentence; none for what does not apply. `given` is the build's BuildOptions::polar, and
// `givenName` its name in the polar table when it was given by name.
std::vector<std::string> PolarAndAnalysisNotes(const BuildResult& result,
                                               const std::optional<flightlog::Polar>& given,
                                               const std::string& givenName = {});

} // namespace mapbuild
