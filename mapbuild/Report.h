#pragma once
// What a build from logs tells its user, in plain sentences, the same in vyl-build's summary
// and in the window's: the totals, the polars used, what the analysis could not use, each
// log's problems; and the list of thermals found, as CSV. Standard C++ only.

#include "mapbuild/Build.h"
#include "mapbuild/BuiltMap.h"

#include <optional>
#include <string>
#include <vector>

namespace mapbuild {

// The totals: the first line says what was read, the others what was counted and left out,
// then PolarAndAnalysisNotes. `given` is the build's BuildOptions::polar, and `givenName` its
// name in the polar table when it was given by name.
std::vector<std::string> SummaryLines(const BuildResult& result,
                                      const std::optional<flightlog::Polar>& given,
                                      const std::string& givenName = {});

// The summary's lines on the polars used and on what the analysis could not use, each a plain
// sentence; none for what does not apply.
std::vector<std::string> PolarAndAnalysisNotes(const BuildResult& result,
                                               const std::optional<flightlog::Polar>& given,
                                               const std::string& givenName = {});

// One log's lines, each starting with its path: why it gave nothing, notes on its flights,
// its problems. None for a log without anything to say.
std::vector<std::string> LogLines(const LogReport& log);

// The lines on a map written: "airports: N written from CUP" and their notes indented (only
// with an airport file, cupPath non-empty), then "map written: PATH (north-west corner 42 deg
// 56 min N, 11 deg 11 min E; INFO)".
std::vector<std::string> MapWrittenLines(const std::string& path, const Placement& placement,
                                         const BuiltMap& written, const std::string& cupPath);

// "1 h 05 min", "12 min", "40 s".
std::string Duration(std::int64_t ms);

// The thermal list: this header line, then one line a thermal (file, flight, start in UTC,
// duration in s, latitude, longitude, mean climb in m/s, height gained in m). With a terrain
// model (aboveGround) four more columns: the trigger point's latitude and longitude, and the
// climb's base and top in m above the ground there.
std::string ThermalCsvHeader(bool aboveGround = false);
std::string ThermalCsvLine(const std::string& file, int flight, std::int64_t startUtc,
                           std::int64_t durationSeconds, double lat, double lon, double climb,
                           double gain);
// The header and every thermal of the result, the file named by its path among logs; the
// columns above the ground when the result was built on a terrain model.
std::string ThermalCsv(const BuildResult& result, const std::vector<std::string>& logs);

} // namespace mapbuild
