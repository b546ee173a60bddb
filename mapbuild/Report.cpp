/*
 * Turns the results of a build into text: sentences for the user, and a CSV list of thermals. The
 * functions only read their arguments and return strings, so printing or saving is left to the
 * caller and no state is shared between calls. SummaryLines writes the totals and then appends
 * what PolarAndAnalysisNotes returns, which in turn takes its line on aircraft from KindsLine.
 * ThermalCsv builds each row with ThermalCsvLine and, when the build had a terrain model, slips
 * four more columns in before the row's line break.
 */
#include "mapbuild/Report.h"

#include "mapbuild/MapOutput.h"

#include <cmath>
#include <cstdio>

namespace mapbuild {

namespace {

// Quotes a field only when it holds a comma, a quote or a line break; any other text comes back
// unchanged. Quotes inside are doubled, so a"b,c becomes "a""b,c".
std::string CsvField(const std::string& s) {
    if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace

std::vector<std::string> MapWrittenLines(const std::string& path, const Placement& placement,
                                         const BuiltMap& written, const std::string& cupPath) {
    std::vector<std::string> lines;
    // An empty cupPath means no airport file was given, and the airport lines are left out
    // altogether, even a count of zero.
    if (!cupPath.empty()) {
        lines.push_back("airports: " + std::to_string(written.airports.written) + " written from " +
                        cupPath);
        for (const std::string& note : written.airports.notes)
            lines.push_back("  " + note);
    }
    // The corner comes from the header as the viewer reads it back, so the line reports the whole
    // minutes the map really has, not the centre that was asked for.
    const mapfile::TMapHeader& h = placement.header;
    char corner[96];
    std::snprintf(corner, sizeof corner, "%d deg %02d min N, %d deg %02d min E", h.OriginLatDeg,
                  h.OriginLatMin, h.OriginLonDeg, h.OriginLonMin);
    lines.push_back("map written: " + path + " (north-west corner " + corner + "; " + written.info +
                    ")");
    return lines;
}

std::string Duration(std::int64_t ms) {
    // Minutes are rounded from the already rounded seconds, and the unit is chosen after rounding,
    // so "60 s" or "60 min" cannot appear: 59,500 ms gives 60 s and is written "1 min", and
    // 3,569,500 ms gives 3570 s, then 60 minutes, written "1 h 00 min".
    const std::int64_t s = (ms + 500) / 1000, minutes = (s + 30) / 60;
    char buf[48];
    if (s < 60)
        std::snprintf(buf, sizeof buf, "%lld s", static_cast<long long>(s));
    else if (minutes < 60)
        std::snprintf(buf, sizeof buf, "%lld min", static_cast<long long>(minutes));
    else
        std::snprintf(buf, sizeof buf, "%lld h %02lld min", static_cast<long long>(minutes / 60),
                      static_cast<long long>(minutes % 60));
    return buf;
}

std::vector<std::string> SummaryLines(const BuildResult& r,
                                      const std::optional<flightlog::Polar>& given,
                                      const std::string& givenName) {
    std::vector<std::string> lines;
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "%lld logs read (%.1f MB, %lld fixes), %lld flights found in "
                  "%lld of them",
                  static_cast<long long>(r.logCount), static_cast<double>(r.bytes) / 1e6,
                  static_cast<long long>(r.fixes), static_cast<long long>(r.flightsFound),
                  static_cast<long long>(r.logsWithFlights));
    lines.emplace_back(buf);
    // The clauses on flights left out are joined to this one line, each only when its count is
    // above zero, so a plain build reads just "flights counted: N".
    std::string counted = "flights counted: " + std::to_string(r.flightsCounted);
    if (r.duplicates > 0)
        counted += "; " + std::to_string(r.duplicates) +
                   " met again (same flight in another log or twice): counted once";
    if (r.skippedFlights > 0)
        counted += "; " + std::to_string(r.skippedFlights) +
                   " skipped (south of the equator or west of Greenwich)";
    if (r.offMapFlights > 0)
        counted += "; " + std::to_string(r.offMapFlights) + " wholly off the map";
    if (r.noFreeFlight > 0)
        counted += "; " + std::to_string(r.noFreeFlight) +
                   " without free flight (all launch, engine, approach or no air)";
    lines.push_back(counted);
    // Either value alone brings the line out, so a flight partly off the map is mentioned even if
    // the time dropped rounds to 0 s.
    if (r.partlyOffFlights > 0 || r.offMapMs > 0) {
        std::snprintf(buf, sizeof buf,
                      "off the map: %.0f s of flight dropped (%lld flights "
                      "partly off it)",
                      static_cast<double>(r.offMapMs) / 1000.0,
                      static_cast<long long>(r.partlyOffFlights));
        lines.emplace_back(buf);
    }
    lines.push_back("thermals: " + std::to_string(r.thermalCount));
    // Without tiles the build has a single accumulator, r.acc, and its cells are set against the
    // full grid. With tiles each has its own accumulator, and the sum is set against the number of
    // tiles instead.
    if (r.tiles.empty()) {
        lines.push_back("cells observed: " + std::to_string(r.acc.observedCells()) + " of " +
                        std::to_string(kCellCount));
    } else {
        std::int64_t cells = 0;
        for (const TileMap& tile : r.tiles)
            cells += tile.acc.observedCells();
        lines.push_back("cells observed: " + std::to_string(cells) + " on " +
                        std::to_string(r.tiles.size()) +
                        (r.tiles.size() == 1 ? " tile's map" : " tiles' maps"));
    }
    // The returned vector lives until the loop ends, so its strings can be moved out rather than
    // copied.
    for (std::string& note : PolarAndAnalysisNotes(r, given, givenName))
        lines.push_back(std::move(note));
    return lines;
}

// "aircraft: 2 gliders (by type), 3 paragliders (1 by type, 2 by flight)": how many logs of
// each kind, and how each was told; empty when no log gave a flight.
std::string KindsLine(const PolarUse& use) {
    using flightlog::AircraftKind;
    std::string line;
    // This list fixes the order of the kinds in the sentence, whatever the order of the map. A
    // kind missing here would be left out of the line without notice.
    for (const AircraftKind kind :
         {AircraftKind::Glider, AircraftKind::MotorGlider, AircraftKind::Paraglider,
          AircraftKind::HangGlider, AircraftKind::Powered}) {
        std::int64_t logs = 0;
        std::vector<std::pair<std::int64_t, std::string>> ways;
        // The map's key is a pair of kind and basis, so one kind can have several entries: they
        // add up to its total and are kept apart in ways.
        for (const auto& [key, n] : use.logsByKind) {
            if (key.first != kind) continue;
            logs += n;
            ways.emplace_back(n, key.second == flightlog::KindBasis::Given
                                     ? std::string("polar given")
                                     : std::string("by ") + flightlog::KindBasisName(key.second));
        }
        if (logs == 0) continue;
        const std::string name = flightlog::KindName(kind);
        // "powered" takes no plural s because it is used as an adjective, so the line says "3
        // powered" but "3 gliders".
        line += (line.empty() ? "aircraft: " : ", ") + std::to_string(logs) + " " + name +
                (logs == 1 || kind == AircraftKind::Powered ? "" : "s") + " (";
        // With a single way its count would equal the total just written, so only the way is
        // named; with several, each has its own count.
        for (std::size_t i = 0; i < ways.size(); ++i)
            line += (i == 0 ? "" : ", ") +
                    (ways.size() == 1 ? ways[i].second
                                      : std::to_string(ways[i].first) + " " + ways[i].second);
        line += ")";
    }
    return line;
}

std::vector<std::string> PolarAndAnalysisNotes(const BuildResult& r,
                                               const std::optional<flightlog::Polar>& given,
                                               const std::string& givenName) {
    std::vector<std::string> notes;
    const PolarUse& use = r.polars;
    // A given polar serves every log, so the list of polars by table entry and the remark on the
    // default polar apply only without one.
    if (given) {
        notes.push_back("polar: " + (givenName.empty() ? "" : givenName + ", ") +
                        flightlog::DescribePolar(*given) + ", given for every log");
    } else {
        if (!use.logsByEntry.empty()) {
            std::string line = "polars:";
            // The separator is a blank before the first entry and a comma after that, so "polars:"
            // runs straight into the first name.
            const char* sep = " ";
            for (const auto& [name, logs] : use.logsByEntry) {
                line += sep + name + " (" + Count(logs, "log", "logs") + ")";
                sep = ", ";
            }
            notes.push_back(line);
        }
        if (use.defaulted > 0) {
            std::string types;
            for (std::size_t i = 0; i < use.unknownTypes.size(); ++i)
                types += (i == 0 ? "" : ", ") + use.unknownTypes[i];
            // The list of names can be shorter than the number of unknown types: with 3 names kept
            // of 5 types, the line ends in "and 2 more".
            const auto more =
                use.unknownTypeCount - static_cast<std::int64_t>(use.unknownTypes.size());
            if (more > 0) types += " and " + std::to_string(more) + " more";
            notes.push_back(Count(use.defaulted, "log names", "logs name") +
                            " no aircraft of the polar table (" + types +
                            "): read with the default polar, " +
                            flightlog::DescribePolar(flightlog::DefaultPolar()) +
                            " (vyl-build --list-polars shows the table)");
        }
    }
    // The kinds are reported whether or not a polar was given; the line is empty when no log gave
    // a flight.
    if (std::string kinds = KindsLine(use); !kinds.empty()) notes.push_back(kinds);
    const std::int64_t counted = r.flightsCounted;
    if (r.flightsWithoutWind > 0)
        notes.push_back("wind: none found in " + std::to_string(r.flightsWithoutWind) + " of " +
                        Count(counted, "flight", "flights") +
                        " (no steady circles nor turns to measure it from): their straight flight "
                        "gave no air");
    // This line depends on the filter being set, not on what it removed, so a filter that cut
    // nothing still shows, with "0 s". The trigger point line below works the same way.
    if (!r.timeFilter.empty())
        notes.push_back("time filter (" + r.timeFilter + "): " + Duration(r.filteredMs) +
                        " of flight outside it left out of the map" +
                        (r.filteredFlights > 0
                             ? "; " + Count(r.filteredFlights, "flight", "flights") +
                                   " wholly outside it not counted"
                             : std::string()));
    if (!r.triggerPoints.empty())
        notes.push_back(r.triggerPoints + ": " + Duration(r.triggerMovedMs) +
                        " of circling placed where its air left the ground" +
                        (r.offTerrainMs > 0 ? "; " + Duration(r.offTerrainMs) +
                                                  " whose trigger point lies off the terrain "
                                                  "model left out of the map"
                                            : std::string()));
    // From here on the time decides whether a line appears, not the number of flights. Even 400 ms
    // brings one out, though Duration writes it as "0 s".
    if (r.engineMs > 0)
        notes.push_back("engine: " + Duration(r.engineMs) + " of engine running in " +
                        Count(r.engineFlights, "flight", "flights") + " left out of the map");
    if (r.selfLaunchMs > 0)
        notes.push_back("self-launch: " + Duration(r.selfLaunchMs) +
                        " of climbing under engine in " +
                        Count(r.selfLaunches, "flight", "flights") + " left out of the map");
    if (r.poweredMs > 0)
        notes.push_back("powered: " + Duration(r.poweredMs) + " in " +
                        Count(r.poweredFlights, "flight", "flights") +
                        " flown under power throughout (paramotors, trikes) left out of the map");
    if (r.noAirMs > 0)
        notes.push_back("no air: " + Duration(r.noAirMs) + " of free flight in " +
                        Count(r.noAirFlights, "flight", "flights") +
                        " left out (gaps in the log, airspeeds the aircraft cannot fly, spiral "
                        "dives, airbrakes, straight flight without a wind)");
    return notes;
}

std::vector<std::string> LogLines(const LogReport& log) {
    std::vector<std::string> lines;
    if (!log.skipped.empty()) lines.push_back(log.path + ": no flight used: " + log.skipped);
    for (const auto& note : log.notes)
        lines.push_back(log.path + ": " + note);
    if (!log.problems.empty()) {
        // problemCount is the full number, while problems may hold only some of them. With 12
        // counted and 5 kept, the line says "12 problems", lists five and ends in "and 7 more".
        std::string line = log.path + ": " + std::to_string(log.problemCount) +
                           (log.problemCount == 1 ? " problem" : " problems");
        // A line number of zero or less means the problem belongs to no particular line, and only
        // the reason is written.
        for (std::size_t k = 0; k < log.problems.size(); ++k)
            line += (k == 0 ? ": " : "; ") +
                    (log.problems[k].line > 0 ? "line " + std::to_string(log.problems[k].line) + " "
                                              : std::string()) +
                    log.problems[k].reason;
        if (log.problems.size() < log.problemCount)
            line += "; and " + std::to_string(log.problemCount - log.problems.size()) + " more";
        lines.push_back(std::move(line));
    }
    return lines;
}

// The column names must stay in the order in which ThermalCsvLine and then ThermalCsv write the
// values. The four extra ones come last, so the first eight are the same in both forms.
std::string ThermalCsvHeader(bool aboveGround) {
    return aboveGround ? "file,flight,start_utc,duration_s,lat,lon,climb_ms,gain_m,trigger_lat,"
                         "trigger_lon,base_agl_m,top_agl_m\n"
                       : "file,flight,start_utc,duration_s,lat,lon,climb_ms,gain_m\n";
}

std::string ThermalCsvLine(const std::string& file, int flight, std::int64_t startUtc,
                           std::int64_t durationSeconds, double lat, double lon, double climb,
                           double gain) {
    char numbers[160];
    // The line break is part of this format and must stay the last character of the row, since
    // ThermalCsv inserts its columns just before it.
    std::snprintf(numbers, sizeof numbers, ",%lld,%.6f,%.6f,%.2f,%.0f\n",
                  static_cast<long long>(durationSeconds), lat, lon, climb, gain);
    return CsvField(file) + ',' + std::to_string(flight) + ',' + UtcDateTime(startUtc) + numbers;
}

std::string ThermalCsv(const BuildResult& r, const std::vector<std::string>& logs) {
    const bool aboveGround = !r.terrain.empty();
    std::string csv = ThermalCsvHeader(aboveGround);
    for (const auto& row : r.thermals) {
        const auto& t = row.thermal;
        // row.log is an index into logs, so the caller must pass the paths in the order the build
        // numbered them. The index is not checked.
        csv += ThermalCsvLine(logs[row.log], row.flight, t.start, t.end - t.start, t.lat, t.lon,
                              t.climb, t.gain);
        if (!aboveGround) continue;
        // Empty where no sample's trigger point lies on the model.
        char more[160] = ",,,,";
        // A ground height that is not finite marks a thermal without a trigger point; the four
        // bare commas then keep the row at twelve columns. Otherwise heights are taken from the
        // ground there: base 1200 m, gain 600 m and ground 400 m give 800 and 1400.
        if (std::isfinite(t.triggerGround))
            std::snprintf(more, sizeof more, ",%.6f,%.6f,%.0f,%.0f", t.triggerLat, t.triggerLon,
                          t.base - t.triggerGround, t.base + t.gain - t.triggerGround);
        csv.insert(csv.size() - 1, more);
    }
    return csv;
}

} // namespace mapbuild
