// vyl-build: a thermal map (.vyl) from IGC flight logs, or a partial map (.vylp) of some logs
// for merging later, or the merge of partial maps.
#include "flightlog/Polar.h"
#include "flightlog/PolarTable.h"
#include "mapbuild/Build.h"
#include "mapbuild/Cup.h"
#include "mapbuild/MapOutput.h"
#include "mapbuild/Partial.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int kExitNoMap = 1;
constexpr int kExitUsage = 2;

const char* const kHelp = R"(Usage:
  vyl-build [options] LOG... -o MAP.vyl
  vyl-build --partial OUT.vylp --origin LAT,LON [options] LOG...
  vyl-build --merge A.vylp B.vylp ... -o MAP.vyl [--airports FILE.cup]
  vyl-build --list-polars

Builds a thermal map for the viewer from IGC flight logs: the seconds observed and the
vertical speed of the air, added up over the map's 250 m cells, each flight counted once
however often its log is given. A LOG that is a folder is searched for *.igc files.

Options:
  -o, --output MAP.vyl   the map to write (replaced only once it is complete)
  --origin LAT,LON       centre of the map in decimal degrees (north and east); without it
                         the 300 x 300 km square holding the most observed time
  --polar V1,S1,V2,S2,V3,S3 | NAME
                         the polar of every log: three points of speed (km/h) and sink (m/s),
                         e.g. 90,0.7,130,1.1,170,2.0, or a name of the polar table ("LS 8").
                         Without it each log's glider type (HFGTYGLIDERTYPE) picks its polar
                         from the table; a type the table does not know takes the default
                         80,0.63,120,1.0,160,1.8 (a 15 m standard class)
  --list-polars          the polar table, and exit
  --airports FILE.cup    airfields (styles 2, 4, 5) of a CUP waypoint file to mark
  --thermals FILE.csv    also list every thermal found
  --partial OUT.vylp     write the accumulated cells of these logs for a later --merge
                         (needs --origin; every partial of one map needs the same one)
  --merge                the arguments are partial maps to combine (into -o MAP.vyl, or
                         into another partial with --partial)
  -j, --jobs N           threads (default: every core)
  --quiet                no progress bar
  --help                 this text

Exit status: 0 when the map was written (problems in some logs are listed), 1 when no map
could be written, 2 for a bad command line.
)";

struct Options {
    std::vector<std::string> inputs;
    std::string output, partial, airports, thermals;
    std::optional<std::pair<double, double>> origin;
    std::optional<flightlog::Polar> polar;
    std::string polarName; // the table's entry given as --polar NAME
    bool merge = false;
    bool quiet = false;
    unsigned jobs = 0;
};

[[noreturn]] void Usage(const std::string& message) {
    std::fprintf(stderr, "vyl-build: %s\n(vyl-build --help shows the usage)\n", message.c_str());
    std::exit(kExitUsage);
}

[[noreturn]] void Fail(const std::string& message) {
    std::fflush(stdout); // the summary first, then why there is no map
    std::fprintf(stderr, "vyl-build: %s\n", message.c_str());
    std::exit(kExitNoMap);
}

bool ParseDouble(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtod(s.c_str(), &end);
    return errno == 0 && end == s.c_str() + s.size() && std::isfinite(v);
}

void ListPolars() {
    std::printf("Polars of the table: a log's glider type (HFGTYGLIDERTYPE) picks one, or\n"
                "--polar NAME sets one for every log. Three points of speed and sink each.\n");
    for (const flightlog::PolarEntry& e : flightlog::PolarTable()) {
        std::string also;
        if (*e.otherNames) {
            also = std::string("  (also ") + e.otherNames + ")";
            std::replace(also.begin(), also.end(), '|', ',');
        }
        std::printf("  %-22s %-13s %s%s\n", e.name, flightlog::KindName(e.kind),
                    mapbuild::DescribePolar(flightlog::PolarOf(e)).c_str(), also.c_str());
    }
    std::printf("A type the table does not know takes the default: %s.\n",
                mapbuild::DescribePolar(flightlog::DefaultPolar()).c_str());
}

Options ParseArguments(int argc, char** argv) {
    Options o;
    bool onlyInputs = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (onlyInputs || arg.empty() || arg[0] != '-' || arg == "-") {
            o.inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyInputs = true;
            continue;
        }
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            const auto eq = arg.find('=');
            if (eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        const auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= argc) Usage(arg + " needs a value");
            return argv[++i];
        };
        const auto flag = [&] {
            if (inlineValue) Usage(arg + " takes no value");
        };
        if (arg == "--help" || arg == "-h") {
            flag();
            std::fputs(kHelp, stdout);
            std::exit(0);
        } else if (arg == "-o" || arg == "--output") {
            o.output = value();
            if (o.output.empty()) Usage(arg + " needs a file name");
        } else if (arg == "--partial") {
            o.partial = value();
            if (o.partial.empty()) Usage("--partial needs a file name");
        } else if (arg == "--airports") {
            o.airports = value();
        } else if (arg == "--thermals") {
            o.thermals = value();
            if (o.thermals.empty()) Usage("--thermals needs a file name");
        } else if (arg == "--origin") {
            const std::string v = value();
            const auto comma = v.find(',');
            double lat = 0, lon = 0;
            if (comma == std::string::npos || !ParseDouble(v.substr(0, comma), lat) ||
                !ParseDouble(v.substr(comma + 1), lon))
                Usage("--origin \"" + v + "\": give LAT,LON in decimal degrees, e.g. 46.2,12.8");
            if (lat < 0 || lat > 90 || lon < 0 || lon > 180)
                Usage("--origin \"" + v +
                      "\": the map format holds northern latitudes (0 to 90) and eastern "
                      "longitudes (0 to 180) only");
            o.origin = std::make_pair(lat, lon);
        } else if (arg == "--list-polars") {
            flag();
            ListPolars();
            std::exit(0);
        } else if (arg == "--polar") {
            const std::string v = value();
            std::string error;
            if (const flightlog::PolarEntry* e = flightlog::PolarEntryByName(v)) {
                o.polar = flightlog::PolarOf(*e);
                o.polarName = e->name;
            } else if (v.find(',') == std::string::npos) {
                Usage("--polar \"" + v +
                      "\": no polar of that name in the table (vyl-build --list-polars lists "
                      "them), nor three points of speed and sink");
            } else {
                o.polar = flightlog::ParsePolar(v, error);
                if (!o.polar) Usage("--polar \"" + v + "\": " + error);
            }
        } else if (arg == "--merge") {
            flag();
            o.merge = true;
        } else if (arg == "--quiet" || arg == "-q") {
            flag();
            o.quiet = true;
        } else if (arg == "-j" || arg == "--jobs" || (arg.rfind("-j", 0) == 0 && arg.size() > 2)) {
            const std::string v = arg.size() > 2 && arg[1] == 'j' ? arg.substr(2) : value();
            double n = 0;
            if (!ParseDouble(v, n) || n < 1 || n > 1024 || n != std::floor(n))
                Usage("-j \"" + v + "\": give a number of threads from 1 to 1024");
            o.jobs = static_cast<unsigned>(n);
        } else {
            Usage("unknown option " + arg);
        }
    }
    if (o.inputs.empty())
        Usage(o.merge ? "--merge needs the partial maps to combine" : "no flight logs given");
    if (o.output.empty() && o.partial.empty())
        Usage("give the map to write with -o MAP.vyl (or a partial with --partial OUT.vylp)");
    if (!o.output.empty() && !o.partial.empty())
        Usage("give either -o MAP.vyl or --partial OUT.vylp, not both");
    if (o.merge) {
        if (o.origin) Usage("--merge takes the origin from the partial maps, not from --origin");
        if (o.polar) Usage("--merge takes the polar from the partial maps, not from --polar");
        if (!o.thermals.empty())
            Usage("--thermals lists the thermals of logs; partial maps hold none");
    } else if (!o.partial.empty() && !o.origin) {
        Usage("--partial needs --origin LAT,LON, so that every partial of a map has the same "
              "grid");
    }
    if (!o.partial.empty() && !o.airports.empty())
        Usage("--airports goes with the map (-o), not with a partial");
    if (o.jobs == 0) o.jobs = std::max(1u, std::thread::hardware_concurrency());
    return o;
}

bool ReadFile(const std::string& path, std::string& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read: " + std::strerror(errno);
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = path + ": read error";
        return false;
    }
    return true;
}

// A bar on standard error, only on a terminal and only once the work has taken a moment.
class ProgressBar {
public:
    explicit ProgressBar(bool enabled) : enabled_(enabled && isatty(STDERR_FILENO)) {}
    void update(double fraction) {
        if (!enabled_) return;
        const auto now = std::chrono::steady_clock::now();
        if (!shown_ && now - start_ < std::chrono::milliseconds(500)) return;
        shown_ = true;
        const int width = 40;
        const int filled = static_cast<int>(fraction * width);
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.resize(width, '.');
        std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), static_cast<int>(fraction * 100.0));
        std::fflush(stderr);
    }
    void finish() {
        if (shown_) std::fprintf(stderr, "\r%60s\r", "");
        shown_ = false;
    }

private:
    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

std::string CsvField(const std::string& s) {
    if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string Format(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

std::string Position(const mapfile::TMapHeader& h) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d deg %02d min N, %d deg %02d min E", h.OriginLatDeg,
                  h.OriginLatMin, h.OriginLonDeg, h.OriginLonMin);
    return buf;
}

// Adds the airports and the information text and writes the map. Returns the exit status.
int WriteMap(const std::string& path, const mapbuild::Placement& placement,
             const mapbuild::Accumulator& acc, const std::string& polar,
             const std::optional<mapbuild::CupFile>& cup, const std::string& cupPath) {
    std::string airports = "0 0\n";
    int flag = 0;
    if (cup) {
        const auto list = mapbuild::MakeAirportList(cup->waypoints, placement);
        airports = list.text;
        flag = list.written > 0 ? 1 : 0;
        std::printf("  airports: %d written from %s\n", list.written, cupPath.c_str());
        for (const auto& note : list.notes)
            std::printf("    %s\n", note.c_str());
    }
    std::int64_t first = INT64_MAX, last = INT64_MIN;
    for (const auto& [fp, meta] : acc.flights()) {
        first = std::min(first, meta.takeoff);
        last = std::max(last, meta.takeoff);
    }
    const auto info =
        mapbuild::MakeInfoText(static_cast<std::int64_t>(acc.flights().size()), first, last, polar);
    std::string error;
    if (!mapbuild::WriteMapAtomically(path, mapbuild::HeaderText(placement, flag), airports, info,
                                      acc, error))
        Fail(error);
    std::printf("  map written: %s (north-west corner %s; %s)\n", path.c_str(),
                Position(placement.header).c_str(), info.c_str());
    return 0;
}

int WritePartial(const std::string& path, const mapbuild::PartialInfo& info,
                 const mapbuild::Accumulator& acc) {
    const auto bytes = mapbuild::SerialisePartial(info, acc);
    std::string error;
    if (!mapbuild::WriteFileAtomically(path, bytes.data(), bytes.size(), error)) Fail(error);
    std::printf("  partial map written: %s\n", path.c_str());
    return 0;
}

std::int64_t Thermals(const mapbuild::Accumulator& acc) {
    std::int64_t n = 0;
    for (const auto& [fp, meta] : acc.flights())
        n += meta.thermals;
    return n;
}

int Merge(const Options& o, const std::optional<mapbuild::CupFile>& cup) {
    mapbuild::Accumulator acc(!o.partial.empty());
    mapbuild::PartialInfo first;
    std::int64_t flightsRead = 0;
    for (std::size_t i = 0; i < o.inputs.size(); ++i) {
        std::string bytes, error;
        if (!ReadFile(o.inputs[i], bytes, error)) Fail(error);
        const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        bytes.clear();
        mapbuild::PartialContents contents;
        if (!mapbuild::ParsePartial(o.inputs[i], data, contents, error)) Fail(error);
        const mapbuild::PartialInfo& info = contents.info;
        if (i == 0) {
            first = info;
        } else if (info.header != first.header) {
            Fail(o.inputs[i] + ": its map has another origin or scale (\"" +
                 info.header.substr(0, info.header.size() - 1) + "\") than " + o.inputs[0] +
                 " (\"" + first.header.substr(0, first.header.size() - 1) +
                 "\"): partials of different origins cannot be merged");
        } else if (info.polar != first.polar) {
            Fail(o.inputs[i] + ": built with another polar setting (" + info.polar + ") than " +
                 o.inputs[0] + " (" + first.polar + "): partials cannot be merged");
        }
        flightsRead += static_cast<std::int64_t>(contents.flights.size());
        if (!mapbuild::AddPartial(o.inputs[i], std::move(contents), acc, error)) Fail(error);
    }
    const auto placement = mapbuild::ParsePlacement(first.header);
    if (!placement) Fail(o.inputs[0] + ": the map header it holds is damaged");
    const auto counted = static_cast<std::int64_t>(acc.flights().size());
    std::printf("vyl-build: %zu partial maps merged: %lld flights, %lld counted once already "
                "(in more than one partial), %lld counted\n",
                o.inputs.size(), static_cast<long long>(flightsRead),
                static_cast<long long>(flightsRead - counted), static_cast<long long>(counted));
    std::printf("  thermals: %lld\n  cells observed: %lld of %d\n",
                static_cast<long long>(Thermals(acc)), static_cast<long long>(acc.observedCells()),
                mapbuild::kCellCount);
    if (counted == 0) Fail("no flight in the partial maps: no map written");
    if (!o.partial.empty()) return WritePartial(o.partial, first, acc);
    return WriteMap(o.output, *placement, acc, first.polar, cup, o.airports);
}

int Build(const Options& o, const std::optional<mapbuild::CupFile>& cup) {
    mapbuild::BuildOptions b;
    b.logs = mapbuild::ExpandLogArguments(o.inputs);
    if (b.logs.empty()) Fail("no *.igc flight logs in the folders given");
    b.centre = o.origin;
    b.polar = o.polar;
    b.jobs = o.jobs;
    b.keepCells = !o.partial.empty();
    b.listThermals = !o.thermals.empty();
    ProgressBar bar(!o.quiet);
    b.progress = [&](double f) { bar.update(f); };
    const mapbuild::BuildResult r = mapbuild::BuildFromLogs(b);
    bar.finish();

    std::int64_t bytes = 0, logsWithFlights = 0;
    for (const auto& log : r.logs) {
        bytes += log.bytes;
        logsWithFlights += log.flights > 0;
    }
    const auto counted = static_cast<std::int64_t>(r.acc.flights().size());
    std::printf("vyl-build: %zu logs read (%.1f MB, %lld fixes), %lld flights found in %lld of "
                "them\n",
                r.logs.size(), static_cast<double>(bytes) / 1e6, static_cast<long long>(r.fixes),
                static_cast<long long>(r.flightsFound), static_cast<long long>(logsWithFlights));
    std::printf("  flights counted: %lld", static_cast<long long>(counted));
    if (r.duplicates > 0)
        std::printf("; %lld met again (same flight in another log or twice): counted once",
                    static_cast<long long>(r.duplicates));
    if (r.skippedFlights > 0)
        std::printf("; %lld skipped (south of the equator or west of Greenwich)",
                    static_cast<long long>(r.skippedFlights));
    if (r.offMapFlights > 0)
        std::printf("; %lld wholly off the map", static_cast<long long>(r.offMapFlights));
    std::printf("\n");
    if (r.partlyOffFlights > 0 || r.offMapMs > 0)
        std::printf("  off the map: %.0f s of flight dropped (%lld flights partly off it)\n",
                    static_cast<double>(r.offMapMs) / 1000.0,
                    static_cast<long long>(r.partlyOffFlights));
    std::printf("  thermals: %lld\n  cells observed: %lld of %d\n",
                static_cast<long long>(r.thermalCount),
                static_cast<long long>(r.acc.observedCells()), mapbuild::kCellCount);
    for (const std::string& note : mapbuild::PolarAndAnalysisNotes(r, b.polar, o.polarName))
        std::printf("  %s\n", note.c_str());
    for (const auto& log : r.logs) {
        if (!log.skipped.empty())
            std::printf("  %s: no flight used: %s\n", log.path.c_str(), log.skipped.c_str());
        for (const auto& note : log.notes)
            std::printf("  %s: %s\n", log.path.c_str(), note.c_str());
        if (!log.problems.empty()) {
            std::string line = log.path + ": " + std::to_string(log.problemCount) +
                               (log.problemCount == 1 ? " problem" : " problems");
            const std::size_t shown = log.problems.size();
            for (std::size_t k = 0; k < shown; ++k)
                line +=
                    (k == 0 ? ": " : "; ") +
                    (log.problems[k].line > 0 ? "line " + std::to_string(log.problems[k].line) + " "
                                              : std::string()) +
                    log.problems[k].reason;
            if (shown < log.problemCount)
                line += "; and " + std::to_string(log.problemCount - shown) + " more";
            std::printf("  %s\n", line.c_str());
        }
    }

    if (!o.thermals.empty()) {
        std::ostringstream csv;
        csv << "file,flight,start_utc,duration_s,lat,lon,climb_ms,gain_m\n";
        for (const auto& row : r.thermals) {
            const auto& t = row.thermal;
            csv << CsvField(r.logs[row.log].path) << ',' << row.flight << ','
                << mapbuild::UtcDateTime(t.start) << ',' << (t.end - t.start) << ','
                << Format("%.6f", t.lat) << ',' << Format("%.6f", t.lon) << ','
                << Format("%.2f", t.climb) << ',' << Format("%.0f", t.gain) << '\n';
        }
        const std::string text = csv.str();
        std::string error;
        if (!mapbuild::WriteFileAtomically(o.thermals, text.data(), text.size(), error))
            Fail(error);
        std::printf("  thermals listed in %s\n", o.thermals.c_str());
    }

    if (!r.placement) Fail("no map written: " + r.error);
    if (!o.origin)
        std::printf("  centre: %.3f,%.3f, the 300 x 300 km square with the most time (give it "
                    "as --origin to build partials of this map)\n",
                    r.centre.first, r.centre.second);
    if (!r.placement->note.empty()) std::printf("  placement: %s\n", r.placement->note.c_str());
    const std::string polar = mapbuild::PolarSetting(b.polar);
    // A partial without flights is still written: one job of a batch whose logs hold no
    // flight on the map must not stop the merge.
    if (!o.partial.empty())
        return WritePartial(o.partial, {mapbuild::HeaderText(*r.placement, 0), polar}, r.acc);
    if (counted == 0) Fail("no usable flight on the map: no map written");
    return WriteMap(o.output, *r.placement, r.acc, polar, cup, o.airports);
}

} // namespace

int main(int argc, char** argv) {
    // Memory freed by one log is kept for the next rather than handed back and faulted in
    // again: the peak does not change, the time spent in page faults does.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    const Options o = ParseArguments(argc, argv);
    std::optional<mapbuild::CupFile> cup;
    if (!o.airports.empty()) {
        std::string text, error;
        if (!ReadFile(o.airports, text, error)) Fail("airport file " + error);
        cup = mapbuild::ReadCup(text);
        const std::size_t shown = std::min<std::size_t>(cup->problems.size(), 10);
        for (std::size_t i = 0; i < shown; ++i)
            std::fprintf(stderr, "vyl-build: %s %s\n", o.airports.c_str(),
                         cup->problems[i].c_str());
        if (shown < cup->problems.size())
            std::fprintf(stderr, "vyl-build: %s: and %zu more lines left out\n", o.airports.c_str(),
                         cup->problems.size() - shown);
        if (cup->waypoints.empty() && !text.empty() && !cup->problems.empty())
            Fail("airport file " + o.airports + ": no waypoint could be read");
    }
    std::fflush(stdout);
    return o.merge ? Merge(o, cup) : Build(o, cup);
}
