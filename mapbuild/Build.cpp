#include "mapbuild/Build.h"

#include "flightlog/Analysis.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <unordered_set>

namespace mapbuild {

namespace fs = std::filesystem;

namespace {

bool IsIgcName(const fs::path& p) {
    std::string ext = p.extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".igc";
}

// Reads a whole file into bytes, whose room is kept from log to log; false with the reason.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& reason) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        reason = "is a folder";
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        reason = std::strerror(errno);
        return false;
    }
    bytes.clear();
    std::size_t used = 0;
    for (;;) {
        if (bytes.size() - used < (1 << 16)) bytes.resize(std::max<std::size_t>(used * 2, 1 << 20));
        const std::size_t n = std::fread(bytes.data() + used, 1, bytes.size() - used, f);
        used += n;
        if (n == 0) break;
    }
    bytes.resize(used);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        reason = "read error";
        return false;
    }
    return true;
}

std::string Degrees(double v, char positive, char negative) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f %c", std::fabs(v), v < 0 ? negative : positive);
    return buf;
}

// Seconds as whole milliseconds, so that sums do not depend on the order of the threads.
std::int64_t Milliseconds(double seconds) {
    return std::isfinite(seconds) && seconds > 0.0 ? std::llround(std::min(seconds, 1.0e9) * 1000.0)
                                                   : 0;
}

// "1 h 05 min", "12 min", "40 s".
std::string Duration(std::int64_t ms) {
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

// A type as a log wrote it, fit for one line of the summary.
std::string Shown(const std::string& type) {
    std::string out;
    for (const char c : type.substr(0, 40))
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return type.size() > 40 ? out + "..." : out;
}

std::string Count(std::int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// One flight as the map sees it: its cells, or why it is not on the map.
struct PlacedFlight {
    FlightCells cells;
    std::string skipped; // non-empty: the flight is not in the format's quarter of the globe
    std::int64_t offMapMs = 0;
};

PlacedFlight PlaceFlight(const flightlog::Flight& f, const mapfile::TMapHeader& h) {
    PlacedFlight out;
    out.cells.fingerprint = f.fingerprint;
    out.cells.takeoff = f.takeoff;
    out.cells.landing = f.landing;
    out.cells.thermals = static_cast<std::int32_t>(f.thermals.size());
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
    out.cells.cells.reserve(f.air.size());
    for (const auto& s : f.air) {
        int row = 0, col = 0;
        if (CellOf(h, s.lat, s.lon, row, col)) {
            AddSample(out.cells.cells, row * mapfile::kGridSize + col, s.seconds, s.airVz);
        } else if (std::isfinite(s.seconds) && s.seconds > 0.0) {
            out.offMapMs += std::llround(std::min(s.seconds, 1.0e6) * 1000.0);
        }
    }
    return out;
}

// Work shared by the threads of one pass: the next log to take and the fingerprints seen.
struct Shared {
    std::atomic<std::size_t> next{0};
    std::atomic<std::int64_t> bytesDone{0};
    std::mutex mutex;
    std::unordered_set<std::uint64_t> claimed;

    bool claim(std::uint64_t fp) {
        std::lock_guard lock(mutex);
        return claimed.insert(fp).second;
    }
};

// Runs work(logIndex, thread) over every log on `threads` threads, reporting progress from
// the calling thread.
template <class Work>
void RunPass(std::size_t logs, unsigned threads, Shared& shared, const std::function<void()>& tick,
             Work work) {
    std::mutex mutex;
    std::condition_variable done;
    unsigned running = threads;
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (std::size_t i; (i = shared.next.fetch_add(1)) < logs;)
                work(i, t);
            std::lock_guard lock(mutex);
            if (--running == 0) done.notify_one();
        });
    {
        std::unique_lock lock(mutex);
        while (!done.wait_for(lock, std::chrono::milliseconds(50), [&] { return running == 0; })) {
            lock.unlock();
            if (tick) tick();
            lock.lock();
        }
    }
    for (auto& th : pool)
        th.join();
}

} // namespace

std::vector<std::string> ExpandLogArguments(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (const std::string& a : args) {
        std::error_code ec;
        if (!fs::is_directory(a, ec)) {
            out.push_back(a);
            continue;
        }
        std::vector<std::string> found;
        for (auto it = fs::recursive_directory_iterator(
                 a, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (IsIgcName(it->path()) && it->is_regular_file(ec)) found.push_back(it->path());
        std::sort(found.begin(), found.end());
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

std::string DescribePolar(const flightlog::Polar& p) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%g km/h %.2f m/s, %g km/h %.2f m/s, %g km/h %.2f m/s",
                  p.speed[0], p.sink[0], p.speed[1], p.sink[1], p.speed[2], p.sink[2]);
    return buf;
}

std::string PolarSetting(const std::optional<flightlog::Polar>& given) {
    if (given) return DescribePolar(*given);
    return "by glider type (default " + DescribePolar(flightlog::DefaultPolar()) + ")";
}

BuildResult BuildFromLogs(const BuildOptions& options) {
    BuildResult result(options.keepCells);
    const std::size_t n = options.logs.size();
    const unsigned threads = std::max(
        1u, std::min<unsigned>(options.jobs, static_cast<unsigned>(std::max<std::size_t>(n, 1))));
    result.logs.resize(n);
    std::int64_t totalBytes = 0;
    for (std::size_t i = 0; i < n; ++i) {
        result.logs[i].path = options.logs[i];
        std::error_code ec;
        const auto size = fs::file_size(options.logs[i], ec);
        result.logs[i].bytes = ec ? 0 : static_cast<std::int64_t>(size);
        totalBytes += result.logs[i].bytes;
    }
    const int passes = options.centre ? 1 : 2;
    int pass = 0;
    Shared* current = nullptr;
    const auto tick = [&] {
        if (!options.progress || totalBytes <= 0 || !current) return;
        const double done = (static_cast<double>(pass) * static_cast<double>(totalBytes) +
                             static_cast<double>(current->bytesDone.load())) /
                            (static_cast<double>(passes) * static_cast<double>(totalBytes));
        options.progress(std::min(done, 1.0));
    };

    // Without a centre, a first pass finds where the observed time lies.
    std::pair<double, double> centre{};
    if (options.centre) {
        centre = *options.centre;
    } else {
        Shared shared;
        current = &shared;
        std::vector<CoarseHistogram> histograms(threads);
        RunPass(n, threads, shared, tick, [&](std::size_t i, unsigned t) {
            thread_local std::string bytes;
            std::string reason;
            if (ReadWholeFile(options.logs[i], bytes, reason)) {
                const auto analysis = flightlog::AnalyseLog(bytes, {options.polar, {}});
                for (const auto& f : analysis.flights) {
                    if (!shared.claim(f.fingerprint)) continue;
                    for (const auto& s : f.air)
                        if (std::isfinite(s.seconds) && s.seconds > 0.0)
                            histograms[t].add(s.lat, s.lon,
                                              std::llround(std::min(s.seconds, 1.0e6) * 1000.0));
                }
            }
            shared.bytesDone.fetch_add(result.logs[i].bytes);
        });
        for (unsigned t = 1; t < threads; ++t)
            histograms[0].merge(histograms[t]);
        const auto best = histograms[0].bestCentre();
        ++pass;
        if (!best) {
            // Nothing to place; the second pass still reads every log to report on it.
            result.error = "no flight with time in the air north of the equator and east of "
                           "Greenwich";
        } else {
            centre = *best;
        }
    }
    if (result.error.empty()) {
        result.centre = centre;
        result.placement = PlaceMap(centre.first, centre.second, result.error);
    }
    // A header that places nothing: every flight lands off it, and the logs are still read
    // and reported on.
    mapfile::TMapHeader header;
    if (result.placement) header = result.placement->header;

    struct Seen {
        std::uint64_t fp;
        std::size_t log;
        int flight;
    };
    std::vector<Seen> seen;
    std::vector<Accumulator> accs;
    accs.reserve(threads);
    for (unsigned t = 0; t < threads; ++t)
        accs.emplace_back(options.keepCells);
    std::mutex resultMutex;
    Shared shared;
    current = &shared;
    RunPass(n, threads, shared, tick, [&](std::size_t i, unsigned t) {
        LogReport& report = result.logs[i];
        thread_local std::string bytes;
        std::string reason;
        std::vector<ThermalRow> rows;
        std::vector<Seen> mine;
        std::int64_t skippedFlights = 0, offMap = 0, partly = 0, offMs = 0;
        std::int64_t noWind = 0, engineMs = 0, engineFlights = 0;
        if (!ReadWholeFile(options.logs[i], bytes, reason)) {
            report.skipped = "cannot be read: " + reason;
        } else {
            auto analysis = flightlog::AnalyseLog(bytes, {options.polar, {}});
            report.fixes = analysis.fixes;
            report.skipped = std::move(analysis.skipped);
            report.aircraftType = std::move(analysis.aircraftType);
            report.polarName = std::move(analysis.polarName);
            report.defaultPolar = analysis.defaultPolar;
            report.problemCount = analysis.problems.size();
            report.problems = std::move(analysis.problems);
            if (report.problems.size() > kProblemsKept) {
                report.problems.resize(kProblemsKept);
                report.problems.shrink_to_fit();
            }
            report.flights = static_cast<int>(analysis.flights.size());
            for (std::size_t k = 0; k < analysis.flights.size(); ++k) {
                const auto& f = analysis.flights[k];
                const int number = static_cast<int>(k) + 1;
                PlacedFlight placed = PlaceFlight(f, header);
                if (!placed.skipped.empty()) {
                    ++skippedFlights;
                    report.notes.push_back("flight " + std::to_string(number) + " skipped: it " +
                                           placed.skipped);
                    continue;
                }
                if (placed.cells.cells.empty()) {
                    ++offMap;
                    offMs += placed.offMapMs;
                    report.notes.push_back("flight " + std::to_string(number) +
                                           " skipped: it lies wholly off the map");
                    continue;
                }
                if (placed.offMapMs > 0) {
                    ++partly;
                    offMs += placed.offMapMs;
                }
                mine.push_back({f.fingerprint, i, number});
                for (const auto& th : f.thermals)
                    rows.push_back({i, number, th});
                if (!shared.claim(f.fingerprint)) continue;
                accs[t].add(std::move(placed.cells));
                noWind += f.windCircles == 0;
                if (const std::int64_t ms = Milliseconds(f.engineSeconds); ms > 0) {
                    engineMs += ms;
                    ++engineFlights;
                }
            }
        }
        shared.bytesDone.fetch_add(report.bytes);
        std::lock_guard lock(resultMutex);
        result.fixes += report.fixes;
        result.flightsFound += report.flights;
        result.skippedFlights += skippedFlights;
        result.offMapFlights += offMap;
        result.partlyOffFlights += partly;
        result.offMapMs += offMs;
        result.flightsWithoutWind += noWind;
        result.engineMs += engineMs;
        result.engineFlights += engineFlights;
        seen.insert(seen.end(), mine.begin(), mine.end());
        result.thermals.insert(result.thermals.end(), rows.begin(), rows.end());
    });
    tick();
    for (auto& acc : accs)
        result.acc.merge(acc);

    // Which copy of a flight met more than once is reported as counted does not depend on
    // the threads: the first in the order of the logs given.
    std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) {
        return std::tie(a.fp, a.log, a.flight) < std::tie(b.fp, b.log, b.flight);
    });
    std::set<std::pair<std::size_t, int>> copies;
    for (std::size_t k = 1; k < seen.size(); ++k) {
        if (seen[k].fp != seen[k - 1].fp) continue;
        std::size_t first = k - 1;
        while (first > 0 && seen[first - 1].fp == seen[k].fp)
            --first;
        ++result.duplicates;
        copies.insert({seen[k].log, seen[k].flight});
        result.logs[seen[k].log].notes.push_back(
            "flight " + std::to_string(seen[k].flight) + " is flight " +
            std::to_string(seen[first].flight) + " of " + result.logs[seen[first].log].path +
            " again: counted once");
    }
    std::erase_if(result.thermals, [&](const ThermalRow& r) {
        return copies.count({r.log, r.flight}) != 0;
    });
    std::sort(result.thermals.begin(), result.thermals.end(),
              [](const ThermalRow& a, const ThermalRow& b) {
                  return std::tie(a.log, a.flight, a.thermal.start) <
                         std::tie(b.log, b.flight, b.thermal.start);
              });
    return result;
}

std::vector<std::string> PolarAndAnalysisNotes(const BuildResult& r,
                                               const std::optional<flightlog::Polar>& given,
                                               const std::string& givenName) {
    std::vector<std::string> notes;
    // Only logs that gave flights: the polar of a log without one changed nothing.
    std::map<std::string, std::int64_t> byEntry;
    std::vector<std::string> unknownTypes;
    std::int64_t defaulted = 0;
    for (const LogReport& log : r.logs) {
        if (log.flights == 0) continue;
        if (!log.polarName.empty()) ++byEntry[log.polarName];
        if (!log.defaultPolar) continue;
        ++defaulted;
        const std::string type =
            log.aircraftType.empty() ? "no type given" : "\"" + Shown(log.aircraftType) + "\"";
        if (std::find(unknownTypes.begin(), unknownTypes.end(), type) == unknownTypes.end())
            unknownTypes.push_back(type);
    }
    if (given) {
        notes.push_back("polar: " + (givenName.empty() ? "" : givenName + ", ") +
                        DescribePolar(*given) + ", given for every log");
    } else {
        if (!byEntry.empty()) {
            std::string line = "polars by glider type:";
            const char* sep = " ";
            for (const auto& [name, logs] : byEntry) {
                line += sep + name + " (" + Count(logs, "log", "logs") + ")";
                sep = ", ";
            }
            notes.push_back(line);
        }
        if (defaulted > 0) {
            constexpr std::size_t kShown = 8;
            std::string types;
            for (std::size_t i = 0; i < std::min(unknownTypes.size(), kShown); ++i)
                types += (i == 0 ? "" : ", ") + unknownTypes[i];
            if (unknownTypes.size() > kShown)
                types += " and " + std::to_string(unknownTypes.size() - kShown) + " more";
            notes.push_back(Count(defaulted, "log names", "logs name") +
                            " no glider type of the polar table (" + types +
                            "): read with the default polar, " +
                            DescribePolar(flightlog::DefaultPolar()) +
                            " (vyl-build --list-polars shows the table)");
        }
    }
    const auto counted = static_cast<std::int64_t>(r.acc.flights().size());
    if (r.flightsWithoutWind > 0)
        notes.push_back("wind: none found in " + std::to_string(r.flightsWithoutWind) + " of " +
                        Count(counted, "flight", "flights") +
                        " (no full circles to measure the drift): their airspeed is taken as their "
                        "ground speed");
    if (r.engineMs > 0)
        notes.push_back("engine: " + Duration(r.engineMs) + " of engine running in " +
                        Count(r.engineFlights, "flight", "flights") + " left out of the map");
    return notes;
}

} // namespace mapbuild
