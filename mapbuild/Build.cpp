#include "mapbuild/Build.h"
#include "mapfile/Geo.h"

#include "flightlog/LogReader.h"

#include "mapbuild/Heap.h"
#include "mapbuild/MapOutput.h"
#include "mapbuild/ThreadPool.h"
#include "mapbuild/Tiles.h"
#include "mapbuild/Triggers.h"

#include "fileio/Files.h"
#include "flightlog/Analysis.h"
#include "flightlog/LogReader.h"
#include "terrain/Terrain.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace mapbuild {

namespace fs = std::filesystem;

namespace {

std::string Degrees(double v, char positive, char negative) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f %c", std::fabs(v), v < 0 ? negative : positive);
    return buf;
}

// One air sample as the map takes it: where, and its time and air rounded on their own
// exactly as AddSample rounds them. Samples without time are not kept.
struct Sample {
    double lat = 0.0;
    double lon = 0.0;
    std::int32_t ms = 0;     // at most 10^9: AddSample's limit of 10^6 s
    std::int32_t mmPerS = 0; // kNoAir: the air is unknown, the time still counts off the map
};
constexpr std::int32_t kNoAir = INT32_MIN;

// An air sample as the map takes it, rounded as AddSample rounds; false for one without time.
bool ToSample(const flightlog::AirSample& s, Sample& out) {
    const std::int64_t ms = Milliseconds(s.seconds);
    if (ms <= 0) return false;
    out.lat = s.lat;
    out.lon = s.lon;
    out.ms = static_cast<std::int32_t>(ms);
    out.mmPerS =
        std::isfinite(s.airVz) ? static_cast<std::int32_t>(MillimetresPerSecond(s.airVz)) : kNoAir;
    return true;
}

// A flight as the analysis found it, with what placing it on the map needs. Its samples are
// those of the analysis while the log is at hand, or kept as Samples until the map's centre is
// found once every log is read.
struct FoundFlight {
    std::uint64_t fingerprint = 0;
    std::int64_t takeoff = 0;
    std::int64_t landing = 0;
    int number = 0;      // 1-based within its log
    std::string skipped; // non-empty: not in the format's quarter of the globe
    bool noWind = false; // nothing to find the wind from
    std::int64_t engineMs = 0;
    std::int64_t selfLaunchMs = 0;
    bool powered = false;        // under power throughout: engineMs is all its free flight
    std::int64_t noAirMs = 0;    // free flight that gave no air
    std::int64_t filteredMs = 0; // time outside the time filter
    bool filteredOut = false;    // no time inside it
    // With trigger points: the circling moved to them, and that left out off the model.
    std::int64_t triggerMovedMs = 0, offTerrainMs = 0;
    std::vector<flightlog::Thermal> thermals;
    const std::vector<flightlog::AirSample>* air = nullptr;
    const Sample* kept = nullptr; // kept samples, in a LargePageArena
    std::size_t keptCount = 0;

    template <class F> void forEachSample(F visit) const {
        if (air) {
            Sample s;
            for (const auto& a : *air)
                if (ToSample(a, s)) visit(s);
        } else {
            for (std::size_t k = 0; k < keptCount; ++k)
                visit(kept[k]);
        }
    }
};

// Leaves out of f the air and the thermals outside the filter, counting the time left out.
void ApplyTimeFilter(flightlog::Flight& f, const flightlog::TimeFilter& filter, FoundFlight& out) {
    if (filter.keepsAll()) return;
    thread_local flightlog::SunCache cache;
    const bool hadAir = !f.air.empty();
    std::erase_if(f.air, [&](const flightlog::AirSample& s) {
        if (filter.keep(s.time, s.lat, s.lon, cache)) return false;
        if (std::isfinite(s.airVz)) out.filteredMs += Milliseconds(s.seconds);
        return true;
    });
    std::erase_if(f.thermals, [&](const flightlog::Thermal& t) {
        return !filter.keep(static_cast<double>(t.start), t.lat, t.lon, cache);
    });
    out.filteredOut = hadAir && f.air.empty();
}

// Leaves out the samples FindTriggerPoints marked off the terrain model, counting the time
// of those left and of those moved.
void LeaveOutOffTerrain(flightlog::Flight& f, FoundFlight& out) {
    std::erase_if(f.air, [&](const flightlog::AirSample& s) {
        if (!std::isfinite(s.airVz)) return s.thermal == kOffTerrain;
        if (s.thermal >= 0) out.triggerMovedMs += Milliseconds(s.seconds);
        if (s.thermal != kOffTerrain) return false;
        out.offTerrainMs += Milliseconds(s.seconds);
        return true;
    });
}

// f must outlive the FoundFlight, whose samples are f's until kept.
FoundFlight Found(flightlog::Flight& f, int number, const BuildOptions& options) {
    FoundFlight out;
    // Before the time filter, whose leaving out of thermals would shift the samples' indices
    // of them; what is moved or left out is counted after it.
    if (options.terrain) FindTriggerPoints(f, *options.terrain, options.triggerPoints);
    ApplyTimeFilter(f, options.timeFilter, out);
    if (options.terrain && options.triggerPoints) LeaveOutOffTerrain(f, out);
    out.fingerprint = f.fingerprint;
    out.takeoff = f.takeoff;
    out.landing = f.landing;
    out.number = number;
    out.noWind = f.windMeasurements == 0;
    out.engineMs = Milliseconds(f.engineSeconds);
    out.selfLaunchMs = Milliseconds(f.selfLaunchSeconds);
    out.powered = f.powered;
    out.noAirMs = Milliseconds(f.noAirSeconds);
    out.thermals = std::move(f.thermals);
    if (out.filteredOut) return out;
    std::size_t south = 0, west = 0;
    for (const auto& s : f.air) {
        south += s.lat < 0.0;
        west += s.lon < 0.0;
    }
    if (!f.air.empty() && (south == f.air.size() || west == f.air.size())) {
        const auto& s = f.air.front();
        out.skipped = std::string("lies ") +
                      (south == f.air.size() ? "south of the equator" : "west of Greenwich") +
                      " (" + Degrees(s.lat, 'N', 'S') + ", " + Degrees(s.lon, 'E', 'W') +
                      "); the map format holds northern latitudes and eastern longitudes only";
        return out;
    }
    out.air = &f.air;
    return out;
}

// Copies the flight's samples into arena, for a flight placed after its log is gone.
void Keep(FoundFlight& f, LargePageArena& arena) {
    if (!f.air) return;
    Sample* kept = arena.take<Sample>(f.air->size());
    f.forEachSample([&](const Sample& s) { kept[f.keptCount++] = s; });
    f.kept = kept;
    f.air = nullptr;
}

// The flights claimed so far, shared by the threads: the first thread to claim a flight adds
// it. Each flight also keeps the earliest copy claimed, by log and flight number: once every
// log before a copy's is done, that names the copy that counts, whatever the threads' order.
class Claims {
public:
    using Copy = std::pair<std::size_t, int>; // log index, 1-based flight in it

    // True for the first claim of the flight.
    bool claim(std::uint64_t fp, Copy copy) {
        std::lock_guard lock(mutex_);
        const auto [it, first] = earliest_.try_emplace(fp, copy);
        if (!first && copy < it->second) it->second = copy;
        return first;
    }
    Copy earliest(std::uint64_t fp) {
        std::lock_guard lock(mutex_);
        return earliest_.at(fp);
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::uint64_t, Copy> earliest_;
};

// What placing one log's flights gives besides the cells.
struct PlacedLog {
    struct OnMap { // a flight with a part on the map, counted unless met before
        std::uint64_t fingerprint;
        int flight;
        int thermals;
    };
    std::vector<ThermalRow> rows;
    std::vector<OnMap> onMap;
    FlightCounts counts;
};

// A thread's accumulator, locked while a flight goes in so that a snapshot may read it.
struct ThreadCells {
    explicit ThreadCells(bool keepCells) : acc(keepCells) {}
    std::mutex mutex;
    Accumulator acc;
};

// The cells of one map: each sample in the cell the map's header puts it in.
class OneMap {
public:
    OneMap(const CellFinder& finder, ThreadCells& cells, FlightCells& scratch)
        : finder_(finder), cells_(cells), flight_(scratch) {}
    void begin(std::size_t samples) {
        flight_.cells.clear();
        flight_.cells.reserve(samples);
    }
    // False for a sample off the map.
    bool add(const Sample& s) {
        int row = 0, col = 0;
        if (!finder_.find(s.lat, s.lon, row, col)) return false;
        if (s.mmPerS != kNoAir)
            flight_.cells.push_back(
                {row * mapfile::kGridSize + col, s.ms, std::int64_t{s.mmPerS} * s.ms});
        return true;
    }
    bool empty() const { return flight_.cells.empty(); }
    void commit(const FlightCells& meta) {
        flight_.fingerprint = meta.fingerprint;
        flight_.takeoff = meta.takeoff;
        flight_.landing = meta.landing;
        flight_.thermals = meta.thermals;
        std::lock_guard lock(cells_.mutex);
        cells_.acc.add(flight_);
    }

private:
    const CellFinder& finder_;
    ThreadCells& cells_;
    FlightCells& flight_; // its room kept from flight to flight on the thread
};

// The tiles' maps, made when a sample first falls in a tile, shared by the threads.
class TileMaps {
public:
    struct Map {
        TileId id;
        std::optional<Placement> placement; // none where the format cannot place the tile
        std::optional<CellFinder> finder;
    };
    const Map& of(TileId id) {
        std::lock_guard lock(mutex_);
        auto& map = maps_[id];
        if (!map) {
            map = std::make_unique<Map>();
            map->id = id;
            const auto [lat, lon] = TileCentre(id);
            std::string error;
            map->placement = PlaceMap(lat, lon, error);
            if (map->placement) map->finder.emplace(map->placement->header);
        }
        return *map;
    }
    std::optional<Placement> placement(TileId id) {
        std::lock_guard lock(mutex_);
        const auto it = maps_.find(id);
        return it == maps_.end() ? std::nullopt : it->second->placement;
    }

private:
    std::mutex mutex_;
    std::map<TileId, std::unique_ptr<Map>> maps_;
};

// The cells of every tile's map a sample lies on: its own tile's and, near the tile's edges,
// those of the neighbours whose maps overlap it.
class EveryTile {
public:
    // What a thread keeps from flight to flight: the cells of the flight on each tile's map,
    // and the maps met so far with their bounds.
    struct Scratch {
        std::map<TileId, std::vector<CellContribution>> cells;
        std::map<TileId, std::pair<const TileMaps::Map*, TileBounds>> known;
        TileId lastId{-1, -1};
        const TileMaps::Map* lastMap = nullptr;
        TileBounds lastBounds{};
    };
    EveryTile(TileMaps& maps, std::map<TileId, Accumulator>& accs, bool keepCells, Scratch& scratch)
        : maps_(maps), accs_(accs), keepCells_(keepCells), scratch_(scratch) {}
    void begin(std::size_t) {
        for (auto& [id, cells] : scratch_.cells)
            cells.clear();
        any_ = false;
    }
    bool add(const Sample& s) {
        // Probes a little further than the maps overlap find every map the sample may lie on;
        // well inside its tile, a sample lies on that tile's map only.
        constexpr double kProbe = 0.06; // degrees, about 6.7 km north and south
        const auto own = TileOf(s.lat, s.lon);
        if (!own) return false;
        const TileBounds& b = bounds(*own);
        const double probeLon = kProbe / std::max(0.05, std::cos(mapfile::Radians(s.lat)));
        if (s.lat - b.south > kProbe && b.north - s.lat > kProbe && s.lon - b.west > probeLon &&
            b.east - s.lon > probeLon)
            return addTo(*own, *scratch_.lastMap, s);
        bool on = false;
        TileId probed[9];
        int count = 0;
        for (const double dLat : {0.0, -kProbe, kProbe})
            for (const double dLon : {0.0, -probeLon, probeLon}) {
                const auto id = TileOf(s.lat + dLat, s.lon + dLon);
                if (!id || std::find(probed, probed + count, *id) != probed + count) continue;
                probed[count++] = *id;
                bounds(*id);
                on = addTo(*id, *scratch_.lastMap, s) || on;
            }
        return on;
    }
    bool empty() const { return !any_; }
    void commit(const FlightCells& meta) {
        for (auto& [id, cells] : scratch_.cells) {
            if (cells.empty()) continue;
            FlightCells flight = meta;
            flight.cells = cells;
            accs_.try_emplace(id, keepCells_).first->second.add(std::move(flight));
        }
    }

private:
    // The tile's bounds, its map made the last one.
    const TileBounds& bounds(TileId id) {
        if (scratch_.lastMap && scratch_.lastId == id) return scratch_.lastBounds;
        auto it = scratch_.known.find(id);
        if (it == scratch_.known.end())
            it = scratch_.known.emplace(id, std::make_pair(&maps_.of(id), BoundsOf(id))).first;
        scratch_.lastId = id;
        scratch_.lastMap = it->second.first;
        scratch_.lastBounds = it->second.second;
        return scratch_.lastBounds;
    }
    bool addTo(TileId id, const TileMaps::Map& map, const Sample& s) {
        int row = 0, col = 0;
        if (!map.finder || !map.finder->find(s.lat, s.lon, row, col)) return false;
        if (s.mmPerS == kNoAir) return true;
        scratch_.cells[id].push_back(
            {row * mapfile::kGridSize + col, s.ms, std::int64_t{s.mmPerS} * s.ms});
        any_ = true;
        return true;
    }

    TileMaps& maps_;
    std::map<TileId, Accumulator>& accs_;
    bool keepCells_;
    Scratch& scratch_;
    bool any_ = false;
};

// Places the flights of log i on the map (or the tiles' maps), adding those claimed first.
template <class Target>
void PlaceFlights(std::size_t i, std::vector<FoundFlight>& flights, Target& target, Claims& claims,
                  bool listThermals, LogReport& report, PlacedLog& placed) {
    FlightCounts& out = placed.counts;
    for (FoundFlight& f : flights) {
        if (f.filteredOut) {
            // Counted once, whichever log holds it: the same flight is left out the same way.
            out.filteredFlights += claims.claim(f.fingerprint, {i, f.number});
            continue;
        }
        if (!f.skipped.empty()) {
            ++out.skippedFlights;
            report.notes.push_back("flight " + std::to_string(f.number) + " skipped: it " +
                                   f.skipped);
            continue;
        }
        const std::size_t samples = f.air ? f.air->size() : f.keptCount;
        if (samples == 0) {
            // Nothing to place, not even off the map: say why.
            ++out.noFreeFlight;
            report.notes.push_back(
                "flight " + std::to_string(f.number) +
                (f.powered ? " gave no air: it was flown under power throughout"
                           : " gave no air: its free flight is all launch, engine, approach or "
                             "time without air"));
            continue;
        }
        target.begin(samples);
        std::int64_t offMapMs = 0;
        f.forEachSample([&](const Sample& s) {
            if (!target.add(s)) offMapMs += s.ms;
        });
        if (target.empty()) {
            ++out.offMapFlights;
            out.offMapMs += offMapMs;
            report.notes.push_back("flight " + std::to_string(f.number) +
                                   " skipped: it lies wholly off the map");
            continue;
        }
        if (offMapMs > 0) {
            ++out.partlyOffFlights;
            out.offMapMs += offMapMs;
        }
        placed.onMap.push_back({f.fingerprint, f.number, static_cast<int>(f.thermals.size())});
        if (listThermals)
            for (const auto& th : f.thermals)
                placed.rows.push_back({i, f.number, th});
        if (!claims.claim(f.fingerprint, {i, f.number})) continue;
        target.commit({f.fingerprint,
                       f.takeoff,
                       f.landing,
                       static_cast<std::int32_t>(f.thermals.size()),
                       {}});
        out.flightsWithoutWind += f.noWind;
        out.filteredMs += f.filteredMs;
        out.triggerMovedMs += f.triggerMovedMs;
        out.offTerrainMs += f.offTerrainMs;
        if (f.selfLaunchMs > 0) {
            out.selfLaunchMs += f.selfLaunchMs;
            ++out.selfLaunches;
        }
        if (f.powered) {
            out.poweredMs += f.engineMs;
            ++out.poweredFlights;
        } else if (f.engineMs > 0) {
            out.engineMs += f.engineMs;
            ++out.engineFlights;
        }
        if (f.noAirMs > 0) {
            out.noAirMs += f.noAirMs;
            ++out.noAirFlights;
        }
    }
}

// A type as a log wrote it, fit for one line of the summary.
std::string Shown(const std::string& type) {
    std::string out;
    for (const char c : type.substr(0, 40))
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return type.size() > 40 ? out + "..." : out;
}

// The time filter and the trigger points of a build as BuildResult records them; empty for
// none.
std::string TimeFilterSetting(const BuildOptions& o) {
    return o.timeFilter.keepsAll() ? std::string() : o.timeFilter.describe();
}
std::string TriggerSetting(const BuildOptions& o) {
    return o.terrain && o.triggerPoints ? TriggerPointSetting(o.terrain->path()) : std::string();
}

// One build. Its stages: each log read and analysed (Analyse), its flights placed on the map
// (Place) at once or once the square is chosen (ChooseSquare), and each log's report finished
// in the order of the logs (Finish), where a flight met again is told apart from its first.
class LogBuild {
public:
    explicit LogBuild(const BuildOptions& options);
    BuildResult run();

private:
    std::vector<FoundFlight> analyse(std::size_t i, LogReport* report,
                                     flightlog::LogAnalysis& analysis);
    void keepForSquare(std::size_t i, std::vector<FoundFlight>& flights, unsigned t);
    void chooseSquare();
    void place(std::size_t i, std::vector<FoundFlight>& flights, unsigned t, LogReport& report);
    void finish(std::size_t i, LogReport&& report, PlacedLog&& placed);
    void report(LogReport& log, PlacedLog& placed);
    void tick();
    void snapshot();
    bool stopped() const { return options_.cancelled && options_.cancelled(); }

    const BuildOptions& options_;
    const std::size_t n_;
    const unsigned threads_;
    BuildResult result_;
    std::optional<CellFinder> finder_;
    std::vector<std::unique_ptr<ThreadCells>> cells_;
    Claims onMap_;
    // With tiles: their maps, and each thread's accumulators of them.
    TileMaps tileMaps_;
    std::vector<std::map<TileId, Accumulator>> tileAccs_;

    // Without a centre: the first pass's reports and kept flights, and the time in the air
    // over the coarse grid the square is chosen from.
    std::vector<LogReport> firstReports_;
    std::vector<std::vector<FoundFlight>> kept_;
    std::vector<char> readAgain_;
    std::atomic<std::size_t> keptBytes_{0};
    std::vector<LargePageArena> arenas_;
    std::vector<CoarseHistogram> histograms_;
    Claims inSquare_;

    // The reports waiting for those of earlier logs.
    std::mutex finishMutex_;
    std::map<std::size_t, std::pair<LogReport, PlacedLog>> waiting_;
    std::size_t nextToFinish_ = 0;
    std::unordered_set<std::string> unknownTypes_;

    // Progress: logs read, the logs read a second time included.
    std::atomic<std::size_t> done_{0}, again_{0}, doneAgain_{0};
    std::atomic<std::int64_t> bytesRead_{0}, fixesRead_{0};
    double shown_ = 0.0;
    std::chrono::steady_clock::time_point lastSnapshot_{};
};

LogBuild::LogBuild(const BuildOptions& options)
    : options_(options), n_(options.logs.size()),
      threads_(std::max(1u, std::min<unsigned>(options.jobs, static_cast<unsigned>(
                                                                 std::max<std::size_t>(n_, 1))))),
      result_(options.keepCells) {
    for (unsigned t = 0; t < threads_; ++t)
        cells_.push_back(std::make_unique<ThreadCells>(options.keepCells));
    tileAccs_.resize(options.tiles ? threads_ : 0);
    if (options.keepLogReports) result_.logs.resize(n_);
    result_.timeFilter = TimeFilterSetting(options);
    if (options.terrain) result_.terrain = options.terrain->path();
    result_.triggerPoints = TriggerSetting(options);
    result_.logCount = static_cast<std::int64_t>(n_);
}

// Reads and analyses log i, filling its report when `report` is given. The flights' samples
// are analysis's.
std::vector<FoundFlight> LogBuild::analyse(std::size_t i, LogReport* report,
                                           flightlog::LogAnalysis& analysis) {
    thread_local fileio::ReadBuffer bytes;
    fileio::Error error;
    std::vector<FoundFlight> flights;
    const bool read = bytes.read(options_.logs[i], error);
    if (report) {
        report->index = i;
        report->path = options_.logs[i];
        report->bytes = bytes.fileSize();
        bytesRead_.fetch_add(report->bytes);
    }
    if (!read) {
        if (report) report->skipped = "cannot be read: " + error.reason;
        return flights;
    }
    analysis = flightlog::ReadAndAnalyseLog(bytes.view(), {options_.polar, options_.analysis});
    if (report) {
        fixesRead_.fetch_add(analysis.fixes);
        report->fixes = analysis.fixes;
        report->skipped = std::move(analysis.skipped);
        report->aircraftType = std::move(analysis.aircraftType);
        report->polarName = std::move(analysis.polarName);
        report->defaultPolar = analysis.defaultPolar;
        report->kind = analysis.kind;
        report->kindBasis = analysis.kindBasis;
        report->problemCount = analysis.problems.size();
        report->problems = std::move(analysis.problems);
        if (report->problems.size() > kProblemsKept) {
            report->problems.resize(kProblemsKept);
            report->problems.shrink_to_fit();
        }
        report->flights = static_cast<int>(analysis.flights.size());
    }
    flights.reserve(analysis.flights.size());
    for (std::size_t k = 0; k < analysis.flights.size(); ++k)
        flights.push_back(Found(analysis.flights[k], static_cast<int>(k) + 1, options_));
    return flights;
}

// Without a centre: the flights' time goes towards choosing the square, and their samples wait
// for it within the memory allowed; beyond that the log is read and analysed again later.
void LogBuild::keepForSquare(std::size_t i, std::vector<FoundFlight>& flights, unsigned t) {
    std::size_t bytes = 0;
    for (const auto& f : flights)
        bytes += f.air ? f.air->size() * sizeof(Sample) : 0;
    const bool keep = keptBytes_.fetch_add(bytes) + bytes <= options_.keptSampleBytes;
    if (!keep) {
        keptBytes_.fetch_sub(bytes);
        readAgain_[i] = 1;
        again_.fetch_add(1);
    }
    // Each flight's time counts once towards the square, whichever log holds it.
    for (FoundFlight& f : flights) {
        const bool counts = inSquare_.claim(f.fingerprint, {i, f.number});
        if (keep) Keep(f, arenas_[t]);
        if (counts)
            f.forEachSample([&](const Sample& s) { histograms_[t].add(s.lat, s.lon, s.ms); });
    }
    if (keep) kept_[i] = std::move(flights);
}

void LogBuild::chooseSquare() {
    for (unsigned t = 1; t < threads_; ++t)
        histograms_[0].merge(histograms_[t]);
    if (const auto best = histograms_[0].bestCentre()) {
        result_.centre = *best;
        result_.placement = PlaceMap(best->first, best->second, result_.error);
    } else if (fixesRead_.load() == 0) {
        // Nothing to place; every log is still reported on.
        result_.error = n_ == 1 ? "the file given holds no flight log's fixes"
                                : "none of the " + std::to_string(n_) +
                                      " files given holds a flight log's fixes";
    } else {
        result_.error =
            "no flight with time in the air" +
            (result_.timeFilter.empty() ? std::string()
                                        : " within the time filter (" + result_.timeFilter + "),") +
            " north of the equator and east of Greenwich";
    }
    histograms_.clear();
    // A header that places nothing: every flight lands off it, and the logs are still reported.
    finder_.emplace(result_.placement ? result_.placement->header : mapfile::TMapHeader{});
}

void LogBuild::place(std::size_t i, std::vector<FoundFlight>& flights, unsigned t,
                     LogReport& report) {
    PlacedLog placed;
    if (options_.tiles) {
        thread_local EveryTile::Scratch scratch;
        EveryTile target(tileMaps_, tileAccs_[t], options_.keepCells, scratch);
        PlaceFlights(i, flights, target, onMap_, options_.listThermals, report, placed);
    } else {
        thread_local FlightCells scratch;
        OneMap target(*finder_, *cells_[t], scratch);
        PlaceFlights(i, flights, target, onMap_, options_.listThermals, report, placed);
    }
    finish(i, std::move(report), std::move(placed));
}

// Reports are finished in the order of the logs, whatever order the threads end them in, so
// that which copy of a flight met more than once counts is the first given.
void LogBuild::finish(std::size_t i, LogReport&& log, PlacedLog&& placed) {
    std::lock_guard lock(finishMutex_);
    waiting_.emplace(i, std::make_pair(std::move(log), std::move(placed)));
    for (auto it = waiting_.begin(); it != waiting_.end() && it->first == nextToFinish_;
         it = waiting_.erase(it), ++nextToFinish_)
        report(it->second.first, it->second.second);
}

void LogBuild::report(LogReport& log, PlacedLog& placed) {
    BuildResult& r = result_;
    r.bytes += log.bytes;
    r.fixes += log.fixes;
    r.flightsFound += log.flights;
    r.logsWithFlights += log.flights > 0;
    r += placed.counts;
    // Only logs that gave flights: the polar of a log without one changed nothing.
    if (log.flights > 0) {
        ++r.polars.logsByKind[{log.kind, log.kindBasis}];
        if (!log.polarName.empty()) ++r.polars.logsByEntry[log.polarName];
        if (log.defaultPolar) {
            ++r.polars.defaulted;
            const std::string type =
                log.aircraftType.empty() ? "no type given" : "\"" + Shown(log.aircraftType) + "\"";
            if (unknownTypes_.insert(type).second) {
                ++r.polars.unknownTypeCount;
                if (r.polars.unknownTypes.size() < PolarUse::kShownTypes)
                    r.polars.unknownTypes.push_back(type);
            }
        }
    }
    std::vector<int> copies;
    for (const auto& f : placed.onMap) {
        const Claims::Copy first = onMap_.earliest(f.fingerprint);
        if (first == Claims::Copy{log.index, f.flight}) {
            ++r.flightsCounted;
            r.thermalCount += f.thermals;
            continue;
        }
        ++r.duplicates;
        copies.push_back(f.flight);
        log.notes.push_back("flight " + std::to_string(f.flight) + " is flight " +
                            std::to_string(first.second) + " of " + options_.logs[first.first] +
                            " again: counted once");
    }
    if (options_.listThermals) {
        std::erase_if(placed.rows, [&](const ThermalRow& row) {
            return std::find(copies.begin(), copies.end(), row.flight) != copies.end();
        });
        std::stable_sort(
            placed.rows.begin(), placed.rows.end(), [](const ThermalRow& a, const ThermalRow& b) {
                return std::tie(a.flight, a.thermal.start) < std::tie(b.flight, b.thermal.start);
            });
        r.thermals.insert(r.thermals.end(), placed.rows.begin(), placed.rows.end());
    }
    if (options_.logDone) options_.logDone(log);
    if (options_.keepLogReports) r.logs[log.index] = std::move(log);
}

void LogBuild::tick() {
    if (options_.progress && n_ > 0) {
        BuildProgress p;
        p.logsDone = done_.load() + doneAgain_.load();
        p.logsTotal = n_ + again_.load();
        p.bytesRead = bytesRead_.load();
        p.fixesRead = fixesRead_.load();
        shown_ = std::max(shown_, std::min(1.0, static_cast<double>(p.logsDone) /
                                                    static_cast<double>(p.logsTotal)));
        p.fraction = shown_;
        options_.progress(p);
    }
    if (options_.snapshot && result_.placement &&
        std::chrono::steady_clock::now() - lastSnapshot_ >= options_.snapshotInterval)
        snapshot();
}

void LogBuild::snapshot() {
    Accumulator sofar(false);
    for (const auto& c : cells_) {
        std::lock_guard lock(c->mutex);
        sofar.merge(c->acc);
    }
    options_.snapshot(sofar, *result_.placement);
    lastSnapshot_ = std::chrono::steady_clock::now();
}

BuildResult LogBuild::run() {
    const std::function<bool()> stop = [this] { return stopped(); };
    std::function<void()> ticker;
    if (options_.progress || options_.snapshot) ticker = [this] { tick(); };

    // With the centre given, each flight goes on the map as soon as its log is analysed.
    // Without it, the square is chosen from the time of all the logs: each log is still read
    // and analysed once, its flights kept as samples until the map is placed.
    if (options_.tiles) {
        RunPass(n_, threads_, done_, stop, ticker, [&](std::size_t i, unsigned t) {
            LogReport report;
            flightlog::LogAnalysis analysis;
            auto flights = analyse(i, &report, analysis);
            place(i, flights, t, report);
        });
    } else if (options_.centre) {
        result_.centre = *options_.centre;
        result_.placement = PlaceMap(result_.centre.first, result_.centre.second, result_.error);
        finder_.emplace(result_.placement ? result_.placement->header : mapfile::TMapHeader{});
        RunPass(n_, threads_, done_, stop, ticker, [&](std::size_t i, unsigned t) {
            LogReport report;
            flightlog::LogAnalysis analysis;
            auto flights = analyse(i, &report, analysis);
            place(i, flights, t, report);
        });
    } else {
        firstReports_.resize(n_);
        kept_.resize(n_);
        readAgain_.assign(n_, 0);
        arenas_ = std::vector<LargePageArena>(threads_);
        histograms_.resize(threads_);
        RunPass(n_, threads_, done_, stop, ticker, [&](std::size_t i, unsigned t) {
            flightlog::LogAnalysis analysis;
            auto flights = analyse(i, &firstReports_[i], analysis);
            keepForSquare(i, flights, t);
        });
        if (!stopped()) {
            chooseSquare();
            std::atomic<std::size_t> placedLogs{0};
            RunPass(n_, threads_, placedLogs, stop, ticker, [&](std::size_t i, unsigned t) {
                flightlog::LogAnalysis analysis;
                std::vector<FoundFlight> flights;
                if (readAgain_[i]) {
                    flights = analyse(i, nullptr, analysis);
                    doneAgain_.fetch_add(1);
                } else {
                    flights = std::move(kept_[i]);
                }
                place(i, flights, t, firstReports_[i]);
            });
        }
    }
    result_.cancelled = stopped() && nextToFinish_ < n_;
    if (ticker && !result_.cancelled) tick();
    for (auto& c : cells_)
        result_.acc.merge(std::move(c->acc));
    cells_.clear();
    std::map<TileId, Accumulator> tiles;
    for (auto& accs : tileAccs_)
        for (auto& [id, acc] : accs)
            tiles.try_emplace(id, options_.keepCells).first->second.merge(std::move(acc));
    tileAccs_.clear();
    for (auto& [id, acc] : tiles)
        result_.tiles.push_back({id, *tileMaps_.placement(id), std::move(acc)});
    return std::move(result_);
}

} // namespace

FlightCounts& FlightCounts::operator+=(const FlightCounts& o) {
    // Every counter, once; the size check stops the build until a new one is listed here.
    static constexpr std::int64_t FlightCounts::*kAll[] = {
        &FlightCounts::skippedFlights,     &FlightCounts::offMapFlights,
        &FlightCounts::partlyOffFlights,   &FlightCounts::offMapMs,
        &FlightCounts::flightsWithoutWind, &FlightCounts::engineMs,
        &FlightCounts::engineFlights,      &FlightCounts::selfLaunchMs,
        &FlightCounts::selfLaunches,       &FlightCounts::poweredMs,
        &FlightCounts::poweredFlights,     &FlightCounts::noAirMs,
        &FlightCounts::noAirFlights,       &FlightCounts::noFreeFlight,
        &FlightCounts::filteredMs,         &FlightCounts::filteredFlights,
        &FlightCounts::triggerMovedMs,     &FlightCounts::offTerrainMs};
    static_assert(sizeof(FlightCounts) == std::size(kAll) * sizeof(std::int64_t));
    for (const auto member : kAll)
        this->*member += o.*member;
    return *this;
}

BuildResult BuildFromLogs(const BuildOptions& options) {
    return LogBuild(options).run();
}

std::string TriggerPointSetting(const std::string& demPath) {
    return "trigger points (" + fs::path(demPath).filename().string() + ")";
}

std::string SelectionOf(const BuildOptions& options) {
    return MapSelection(TimeFilterSetting(options), TriggerSetting(options));
}

} // namespace mapbuild
