// vyl-build: a thermal map (.vyl) from IGC flight logs, or a partial map (.vylp) of some logs
// for merging later, or the merge of partial maps.
#include "cli/Arguments.h"
#include "cup/Cup.h"
#include "fileio/Files.h"
#include "flightlog/Polar.h"
#include "flightlog/PolarTable.h"
#include "flightlog/TimeFilter.h"
#include "mapbuild/Build.h"
#include "mapbuild/BuiltMap.h"
#include "mapbuild/Heap.h"
#include "mapbuild/LogFiles.h"
#include "mapbuild/MapOutput.h"
#include "mapbuild/Merge.h"
#include "mapbuild/Partial.h"
#include "mapbuild/Report.h"
#include "mapbuild/Tiles.h"
#include "terrain/Terrain.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

const char* const kHelp = R"(Usage:
  vyl-build [options] LOG... -o MAP.vyl
  vyl-build --partial OUT.vylp --origin LAT,LON [options] LOG...
  vyl-build --merge A.vylp B.vylp ... -o MAP.vyl [--airports FILE.cup]
  vyl-build --tiles DIR [options] LOG...
  vyl-build --partial OUT.vylp --tiled [options] LOG...
  vyl-build --merge --tiles DIR A.vylp B.vylp ...
  vyl-build --list-polars

Builds a thermal map for the viewer from flight logs (IGC, or GPX tracks of phone apps and
watches): the seconds observed and the vertical speed of the air, added up over the map's
250 m cells, each flight counted once however often its log is given. A LOG that is a folder
is searched for *.igc and *.gpx files.

Options:
  -o, --output MAP.vyl   the map to write (replaced only once it is complete)
  --origin LAT,LON       centre of the map in decimal degrees (north and east); without it
                         the 300 x 300 km square holding the most observed time
  --polar V1,S1,V2,S2,V3,S3 | NAME
                         the polar of every log: three points of speed (km/h) and sink (m/s),
                         e.g. 90,0.7,130,1.1,170,2.0, or a name of the polar table ("LS 8").
                         Without it each log is read as the aircraft that flew it: its
                         glider type, competition class and recorder, checked against the
                         speed of its circles, pick the kind and the polar; a glider the
                         table does not know takes 80,0.63,120,1.0,160,1.8 (a 15 m standard
                         class)
  --list-polars          the polar table, and exit
  --months M1-M2         only the air of these months, e.g. 5-7, or 11-2 through the new year
  --hours-after-sunrise H1-H2
                         only the air from H1 to H2 hours after the day's sunrise at the
                         sample's place, e.g. 2-6
  --dates FROM..TO       only the air of these days, e.g. 2025-05-01..2025-07-31
                         (months and dates are those of the local solar day)
  --airports FILE.cup    airfields (styles 2, 4, 5) of a CUP waypoint file to mark
  --thermals FILE.csv    also list every thermal found
  --terrain DEM          a terrain model: any raster GDAL reads (GeoTIFF, VRT), heights in m,
                         in any coordinate system; --thermals then gives each thermal its
                         trigger point and its base and top above the ground there
  --trigger-points       with --terrain: each thermal's samples go on the map where its air
                         left the ground (back upwind by the column's lean, see README);
                         samples whose trigger point lies off the model are left out
  --partial OUT.vylp     write the accumulated cells of these logs for a later --merge
                         (needs --origin; every partial of one map needs the same one)
  --merge                the arguments are partial maps to combine (into -o MAP.vyl, or
                         into another partial with --partial)
  --tiles DIR            a map for every tile of a fixed tiling that holds observed time,
                         written into DIR as tile-ROW-COL.vyl (rows 296 km tall from the
                         equator, each cut into tiles 296 km wide at its middle latitude from
                         Greenwich); each is the map --origin of the tile's centre gives
  --tiled                with --partial: one partial for every tile the logs touch, in one
                         file, for --merge --tiles
  --expect LIST          with --merge (may be given again): LIST names logs, one path a line
                         as find prints it (a job's list of logs); the merge refuses when one
                         of them is in no partial, used or skipped, and names it and its LIST
  -j, --jobs N           threads (default: every core)
  --quiet                no progress bar
  --help                 this text

Exit status: 0 when the map was written (problems in some logs are listed), 1 when no map
could be written, 2 for a bad command line.
)";

struct Options {
    std::vector<std::string> inputs;
    std::string output, partial, airports, thermals, terrain;
    bool triggerPoints = false;
    std::optional<std::pair<double, double>> origin;
    std::optional<flightlog::Polar> polar;
    std::string polarName; // the table's entry given as --polar NAME
    flightlog::TimeFilter timeFilter;
    std::string tiles;               // the folder of the tiles' maps
    std::vector<std::string> expect; // lists of the logs the partials must name
    bool tiled = false;
    bool merge = false;
    bool quiet = false;
    unsigned jobs = 0;
};

const cli::Program& Tool() {
    static const cli::Program program("vyl-build", kHelp);
    return program;
}

[[noreturn]] void Fail(const std::string& message) {
    Tool().fail(message);
}

void ListPolars() {
    std::printf("Polars of the table: a log's glider type (HFGTYGLIDERTYPE) picks one where its\n"
                "flight agrees, or --polar NAME sets one for every log. Three points of speed and\n"
                "sink each.\n");
    for (const flightlog::PolarEntry& e : flightlog::PolarTable()) {
        std::string also;
        if (*e.otherNames) {
            also = std::string("  (also ") + e.otherNames + ")";
            std::replace(also.begin(), also.end(), '|', ',');
        }
        std::printf("  %-22s %-13s %s%s\n", e.name, flightlog::KindName(e.kind),
                    flightlog::DescribePolar(flightlog::PolarOf(e)).c_str(), also.c_str());
    }
    std::printf("A type the table does not know takes the default: %s.\n",
                flightlog::DescribePolar(flightlog::DefaultPolar()).c_str());
}

Options ParseArguments(int argc, char** argv) {
    Options o;
    cli::Arguments args(Tool(), argc, argv);
    const auto fileName = [&] {
        std::string name = args.value();
        if (name.empty()) args.fail(args.text() + " needs a file name");
        return name;
    };
    while (args.next()) {
        if (args.positional()) {
            o.inputs.push_back(args.text());
        } else if (args.flag("--help", "-h")) {
            Tool().help();
        } else if (args.option("--output", "-o")) {
            o.output = fileName();
        } else if (args.option("--partial")) {
            o.partial = fileName();
        } else if (args.option("--airports")) {
            o.airports = args.value();
        } else if (args.option("--thermals")) {
            o.thermals = fileName();
        } else if (args.option("--terrain")) {
            o.terrain = fileName();
        } else if (args.flag("--trigger-points")) {
            o.triggerPoints = true;
        } else if (args.option("--origin")) {
            const auto [lat, lon] = args.split(',', "LAT,LON in decimal degrees, e.g. 46.2,12.8");
            const cli::Range north{0.0, 90.0, 0.0, "a latitude north"};
            const cli::Range east{0.0, 180.0, 0.0, "a longitude east"};
            o.origin = std::make_pair(args.number(lat, north), args.number(lon, east));
        } else if (args.flag("--list-polars")) {
            ListPolars();
            std::exit(cli::kExitOk);
        } else if (args.option("--polar")) {
            const std::string v = args.value();
            std::string error;
            if (const flightlog::PolarEntry* e = flightlog::PolarEntryByName(v)) {
                o.polar = flightlog::PolarOf(*e);
                o.polarName = e->name;
            } else if (v.find(',') == std::string::npos) {
                args.fail("--polar \"" + v +
                          "\": no polar of that name in the table (vyl-build --list-polars lists "
                          "them), nor three points of speed and sink");
            } else {
                o.polar = flightlog::ParsePolar(v, error);
                if (!o.polar) args.fail("--polar \"" + v + "\": " + error);
            }
        } else if (args.option("--months") || args.option("--hours-after-sunrise") ||
                   args.option("--dates")) {
            const std::string name = args.text().substr(0, args.text().find('='));
            const std::string v = args.value();
            std::string error;
            const bool ok = name == "--months" ? flightlog::ParseMonths(v, o.timeFilter, error)
                            : name == "--dates"
                                ? flightlog::ParseDates(v, o.timeFilter, error)
                                : flightlog::ParseHoursAfterSunrise(v, o.timeFilter, error);
            if (!ok) args.fail(name + " \"" + v + "\": " + error);
        } else if (args.flag("--merge")) {
            o.merge = true;
        } else if (args.option("--tiles")) {
            o.tiles = fileName();
        } else if (args.flag("--tiled")) {
            o.tiled = true;
        } else if (args.option("--expect")) {
            o.expect.push_back(fileName());
        } else if (args.flag("--quiet", "-q")) {
            o.quiet = true;
        } else if (args.option("--jobs", "-j")) {
            o.jobs = static_cast<unsigned>(args.whole(1, 1024));
        } else {
            args.unknown();
        }
    }
    const auto Usage = [&](const std::string& message) { args.fail(message); };
    if (o.inputs.empty())
        Usage(o.merge ? "--merge needs the partial maps to combine" : "no flight logs given");
    if (o.output.empty() && o.partial.empty() && o.tiles.empty())
        Usage("give the map to write with -o MAP.vyl (or a partial with --partial OUT.vylp, or "
              "a folder of tiles with --tiles DIR)");
    if (!o.output.empty() + !o.partial.empty() + !o.tiles.empty() > 1)
        Usage("give one of -o MAP.vyl, --partial OUT.vylp and --tiles DIR");
    if (o.tiled && o.partial.empty()) Usage("--tiled goes with --partial OUT.vylp");
    if ((!o.tiles.empty() || o.tiled) && o.origin)
        Usage("tiles are placed by the tiling, not by --origin");
    if (o.merge) {
        if (o.origin) Usage("--merge takes the origin from the partial maps, not from --origin");
        if (o.polar) Usage("--merge takes the polar from the partial maps, not from --polar");
        if (!o.timeFilter.keepsAll()) Usage("--merge takes the time filter from the partial maps");
        if (!o.terrain.empty() || o.triggerPoints)
            Usage("--merge takes the trigger points from the partial maps, not from --terrain");
        if (!o.thermals.empty())
            Usage("--thermals lists the thermals of logs; partial maps hold none");
    } else if (!o.expect.empty()) {
        Usage("--expect goes with --merge: it checks that the partials name every log");
    } else if (!o.partial.empty() && !o.origin && !o.tiled) {
        Usage("--partial needs --origin LAT,LON, so that every partial of a map has the same "
              "grid");
    }
    if (o.triggerPoints && o.terrain.empty())
        Usage("--trigger-points needs a terrain model to find the ground: give --terrain DEM");
    if (!o.partial.empty() && !o.airports.empty())
        Usage("--airports goes with the map (-o), not with a partial");
    if (o.jobs == 0) o.jobs = std::max(1u, std::thread::hardware_concurrency());
    return o;
}

// What vyl-build prints while it works: lines on standard output, and a progress bar on
// standard error, only on a terminal and only once the work has taken a moment. The bar is
// taken away while a line is printed and drawn again after it.
class Console {
public:
    explicit Console(bool bar) : bar_(bar && isatty(STDERR_FILENO)) {}
    void line(const std::string& text) {
        std::lock_guard lock(mutex_);
        clearBar();
        std::printf("  %s\n", text.c_str());
        std::fflush(stdout);
        drawBar();
    }
    void update(double fraction) {
        std::lock_guard lock(mutex_);
        fraction_ = fraction;
        if (!bar_) return;
        if (!shown_ && std::chrono::steady_clock::now() - start_ < std::chrono::milliseconds(500))
            return;
        drawBar();
    }
    void finish() {
        std::lock_guard lock(mutex_);
        clearBar();
        bar_ = false;
    }

private:
    void drawBar() {
        if (!bar_ ||
            (!shown_ && std::chrono::steady_clock::now() - start_ < std::chrono::milliseconds(500)))
            return;
        shown_ = true;
        const int width = 40;
        const int filled = static_cast<int>(fraction_ * width);
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.resize(width, '.');
        std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), static_cast<int>(fraction_ * 100.0));
        std::fflush(stderr);
    }
    void clearBar() {
        if (shown_) std::fprintf(stderr, "\r%60s\r", "");
    }

    std::mutex mutex_;
    bool bar_;
    bool shown_ = false;
    double fraction_ = 0.0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Adds the airports and the information text and writes the map. Returns the exit status.
int WriteMap(const std::string& path, const mapbuild::Placement& placement,
             const mapbuild::Accumulator& acc, const std::string& polar,
             const std::string& timeFilter, const std::optional<cup::CupFile>& cup,
             const std::string& cupPath) {
    mapbuild::BuiltMap written;
    fileio::Error error;
    const bool ok = mapbuild::WriteBuiltMap(path, placement, acc, polar, timeFilter,
                                            cup ? &cup->waypoints : nullptr, written, error);
    auto lines = mapbuild::MapWrittenLines(path, placement, written, cup ? cupPath : std::string());
    // The airports' lines whether or not the map could be written, the map's only once it is.
    if (!ok) lines.pop_back();
    for (const std::string& line : lines)
        std::printf("  %s\n", line.c_str());
    if (!ok) Fail(error.message());
    return cli::kExitOk;
}

int WritePartial(const std::string& path, const mapbuild::PartialInfo& info,
                 const mapbuild::Accumulator& acc, const std::vector<std::string>& logs) {
    const auto bytes = mapbuild::SerialisePartial(info, acc, logs);
    fileio::Error error;
    if (!fileio::WriteFileAtomically(path, bytes, error)) Fail(error.message());
    std::printf("  partial map written: %s\n", path.c_str());
    return cli::kExitOk;
}

// With --expect: stops the merge, naming them, when logs of the lists are in no partial: a job
// that did not come back, whose logs the map would silently lack.
void CheckExpected(const Options& o, const std::vector<std::string>& built) {
    if (o.expect.empty()) return;
    std::vector<mapbuild::MissingLog> missing;
    std::string error;
    if (!mapbuild::MissingLogs(o.expect, built, missing, error)) Fail(error);
    if (missing.empty()) return;
    constexpr std::size_t kShown = 10;
    std::string text =
        std::to_string(missing.size()) +
        (missing.size() == 1 ? " log is in no partial map (its job did not come back, or its "
                               "partial is not given): "
                             : " logs are in no partial map (their jobs did not come back, or "
                               "their partials are not given): ");
    for (std::size_t k = 0; k < missing.size() && k < kShown; ++k)
        text += (k ? ", " : "") + missing[k].log + " (" + missing[k].list + ")";
    if (missing.size() > kShown)
        text += ", and " + std::to_string(missing.size() - kShown) + " more";
    std::vector<std::string> lists;
    for (const mapbuild::MissingLog& m : missing)
        if (std::find(lists.begin(), lists.end(), m.list) == lists.end()) lists.push_back(m.list);
    text += "; run the jobs of ";
    for (std::size_t k = 0; k < lists.size() && k < kShown; ++k)
        text += (k ? ", " : "") + lists[k];
    if (lists.size() > kShown) text += " and " + std::to_string(lists.size() - kShown) + " more";
    Fail(text + " again: no map written");
}

std::int64_t Thermals(const mapbuild::Accumulator& acc) {
    std::int64_t n = 0;
    for (const auto& [fp, meta] : acc.flights())
        n += meta.thermals;
    return n;
}

// The partials of several tiles one after another in one file, each naming the logs. Logs
// that touched no tile are named by a partial of no map, with the build's settings.
int WriteTilePartials(const std::string& path, const std::vector<mapbuild::PartialInfo>& infos,
                      const std::vector<const mapbuild::Accumulator*>& accs,
                      const std::vector<std::string>& logs, mapbuild::PartialInfo settings) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t k = 0; k < infos.size(); ++k) {
        const auto one = mapbuild::SerialisePartial(infos[k], *accs[k], logs);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    if (infos.empty() && !logs.empty()) {
        settings.header.clear();
        bytes = mapbuild::SerialisePartial(settings, mapbuild::Accumulator(true), logs);
    }
    fileio::Error error;
    if (!fileio::WriteFileAtomically(path, bytes, error)) Fail(error.message());
    std::printf("  partial map written: %s (%zu %s)\n", path.c_str(), infos.size(),
                infos.size() == 1 ? "tile" : "tiles");
    return cli::kExitOk;
}

// Each tile's map into dir, as tile-ROW-COL.vyl.
int WriteTileMaps(const std::string& dir, const std::vector<mapbuild::TileId>& ids,
                  const std::vector<const mapbuild::Placement*>& placements,
                  const std::vector<const mapbuild::Accumulator*>& accs, const std::string& polar,
                  const std::string& timeFilter, const std::optional<cup::CupFile>& cup,
                  const std::string& cupPath) {
    std::size_t written = 0;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        if (accs[k]->flights().empty()) continue;
        const std::string path = dir + "/" + mapbuild::TileName(ids[k]) + ".vyl";
        fileio::Error error;
        if (written == 0 && !fileio::CreateFolderOf(path, error)) Fail(error.message());
        const auto [lat, lon] = mapbuild::TileCentre(ids[k]);
        const std::size_t flights = accs[k]->flights().size();
        std::printf("  %s: %zu %s, centre %.4f,%.4f\n", mapbuild::TileName(ids[k]).c_str(), flights,
                    flights == 1 ? "flight" : "flights", lat, lon);
        WriteMap(path, *placements[k], *accs[k], polar, timeFilter, cup, cupPath);
        ++written;
    }
    if (written == 0) Fail("no usable flight on any tile: no map written");
    std::printf("  %zu tile %s written in %s\n", written, written == 1 ? "map" : "maps",
                dir.c_str());
    return cli::kExitOk;
}

int MergeTiles(const Options& o, const std::optional<cup::CupFile>& cup) {
    mapbuild::MergedTiles merged;
    std::string error;
    if (!mapbuild::MergeTilePartialFiles(o.inputs, o.tiled, merged, error)) Fail(error);
    CheckExpected(o, merged.logs);
    const auto& tiles = merged.tiles;
    std::vector<mapbuild::TileId> ids;
    std::vector<const mapbuild::Placement*> placements;
    std::vector<const mapbuild::Accumulator*> accs;
    std::vector<mapbuild::PartialInfo> infos;
    std::int64_t flightsRead = 0;
    for (const auto& [id, tile] : tiles) {
        ids.push_back(id);
        placements.push_back(&*tile.placement);
        accs.push_back(&tile.acc);
        infos.push_back(tile.info);
        flightsRead += tile.flightsRead;
    }
    std::printf("vyl-build: %zu partial files merged: %lld flights on %zu tiles\n", o.inputs.size(),
                static_cast<long long>(flightsRead), tiles.size());
    if (o.tiled)
        return WriteTilePartials(o.partial, infos, accs, merged.logs,
                                 merged.settings.value_or(mapbuild::PartialInfo{}));
    if (tiles.empty()) Fail("no flight in the partial maps: no map written");
    return WriteTileMaps(
        o.tiles, ids, placements, accs, infos.front().polar,
        mapbuild::MapSelection(infos.front().timeFilter, infos.front().triggerPoints), cup,
        o.airports);
}

int Merge(const Options& o, const std::optional<cup::CupFile>& cup) {
    if (!o.tiles.empty() || o.tiled) return MergeTiles(o, cup);
    mapbuild::MergedPartials merged(!o.partial.empty());
    std::string error;
    if (!mapbuild::MergePartialFiles(o.inputs, merged, error)) Fail(error);
    CheckExpected(o, merged.logs);
    const mapbuild::Accumulator& acc = merged.acc;
    const std::int64_t flightsRead = merged.flightsRead;
    const auto counted = static_cast<std::int64_t>(acc.flights().size());
    std::printf("vyl-build: %zu partial maps merged: %lld flights, %lld counted once already "
                "(in more than one partial), %lld counted\n",
                o.inputs.size(), static_cast<long long>(flightsRead),
                static_cast<long long>(flightsRead - counted), static_cast<long long>(counted));
    std::printf("  thermals: %lld\n  cells observed: %lld of %d\n",
                static_cast<long long>(Thermals(acc)), static_cast<long long>(acc.observedCells()),
                mapbuild::kCellCount);
    if (counted == 0) Fail("no flight in the partial maps: no map written");
    if (!o.partial.empty()) return WritePartial(o.partial, merged.info, acc, merged.logs);
    return WriteMap(o.output, *merged.placement, acc, merged.info.polar,
                    mapbuild::MapSelection(merged.info.timeFilter, merged.info.triggerPoints), cup,
                    o.airports);
}

int Build(const Options& o, const std::optional<cup::CupFile>& cup) {
    mapbuild::BuildOptions b;
    b.logs = mapbuild::ExpandLogArguments(o.inputs);
    if (b.logs.empty()) Fail("no flight logs (*.igc, *.gpx) in the folders given");
    b.centre = o.origin;
    b.polar = o.polar;
    b.timeFilter = o.timeFilter;
    if (!o.terrain.empty()) {
        std::string error;
        b.terrain = terrain::Terrain::Open(o.terrain, error);
        if (!b.terrain) Fail(error);
        b.triggerPoints = o.triggerPoints;
    }
    b.tiles = !o.tiles.empty() || o.tiled;
    b.jobs = o.jobs;
    b.keepCells = !o.partial.empty();
    b.listThermals = !o.thermals.empty();
    b.keepLogReports = false;
    // Each log's lines go out as soon as its report is final, so that an archive's reports
    // are never all held at once; the totals follow.
    Console console(!o.quiet);
    b.logDone = [&](const mapbuild::LogReport& log) {
        for (const std::string& line : mapbuild::LogLines(log))
            console.line(line);
    };
    b.progress = [&](const mapbuild::BuildProgress& p) { console.update(p.fraction); };
    const mapbuild::BuildResult r = mapbuild::BuildFromLogs(b);
    console.finish();

    const auto summary = mapbuild::SummaryLines(r, b.polar, o.polarName);
    std::printf("vyl-build: %s\n", summary.front().c_str());
    for (std::size_t k = 1; k < summary.size(); ++k)
        std::printf("  %s\n", summary[k].c_str());
    const auto counted = static_cast<std::int64_t>(r.acc.flights().size());
    if (!o.thermals.empty()) {
        const std::string text = mapbuild::ThermalCsv(r, b.logs);
        fileio::Error error;
        if (!fileio::WriteFileAtomically(o.thermals, text, error)) Fail(error.message());
        std::printf("  thermals listed in %s\n", o.thermals.c_str());
    }

    const std::string polar = flightlog::PolarSetting(b.polar);
    const std::string analysis = flightlog::DescribeAnalysis(b.analysis);
    const std::string selection = mapbuild::MapSelection(r.timeFilter, r.triggerPoints);
    if (b.tiles) {
        std::vector<mapbuild::TileId> ids;
        std::vector<const mapbuild::Placement*> placements;
        std::vector<const mapbuild::Accumulator*> accs;
        std::vector<mapbuild::PartialInfo> infos;
        for (const mapbuild::TileMap& tile : r.tiles) {
            ids.push_back(tile.id);
            placements.push_back(&tile.placement);
            accs.push_back(&tile.acc);
            infos.push_back({mapbuild::HeaderText(tile.placement, 0), polar, r.timeFilter,
                             r.triggerPoints, analysis});
        }
        if (o.tiled)
            return WriteTilePartials(o.partial, infos, accs, b.logs,
                                     {{}, polar, r.timeFilter, r.triggerPoints, analysis});
        return WriteTileMaps(o.tiles, ids, placements, accs, polar, selection, cup, o.airports);
    }
    if (!r.placement) Fail("no map written: " + r.error);
    if (!o.origin)
        std::printf("  centre: %.3f,%.3f, the 300 x 300 km square with the most time (give it "
                    "as --origin to build partials of this map)\n",
                    r.centre.first, r.centre.second);
    if (!r.placement->note.empty()) std::printf("  placement: %s\n", r.placement->note.c_str());
    // A partial without flights is still written: one job of a batch whose logs hold no
    // flight on the map must not stop the merge.
    if (!o.partial.empty())
        return WritePartial(
            o.partial,
            {mapbuild::HeaderText(*r.placement, 0), polar, r.timeFilter, r.triggerPoints, analysis},
            r.acc, b.logs);
    if (counted == 0) Fail("no usable flight on the map: no map written");
    return WriteMap(o.output, *r.placement, r.acc, polar, selection, cup, o.airports);
}

} // namespace

int main(int argc, char** argv) {
    static const mapbuild::LargePageHeap heap(mapbuild::LargePageHeap::Thread::Main);
    const Options o = ParseArguments(argc, argv);
    std::optional<cup::CupFile> cup;
    if (!o.airports.empty()) {
        fileio::Error error;
        const auto text = fileio::ReadFile(o.airports, error);
        if (!text) Fail("airport file " + error.message());
        cup = cup::ReadCup(*text);
        const std::size_t shown = std::min<std::size_t>(cup->problems.size(), 10);
        for (std::size_t i = 0; i < shown; ++i)
            std::fprintf(stderr, "vyl-build: %s %s\n", o.airports.c_str(),
                         cup->problems[i].c_str());
        if (shown < cup->problems.size())
            std::fprintf(stderr, "vyl-build: %s: and %zu more lines left out\n", o.airports.c_str(),
                         cup->problems.size() - shown);
        if (cup->waypoints.empty() && !text->empty() && !cup->problems.empty())
            Fail("airport file " + o.airports + ": no waypoint could be read");
    }
    std::fflush(stdout);
    return o.merge ? Merge(o, cup) : Build(o, cup);
}
