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
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_set>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mapbuild {

namespace fs = std::filesystem;

namespace {

bool IsIgcName(const fs::path& p) {
    std::string ext = p.extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".igc";
}

// One log's bytes, read into room kept from log to log on the thread and never cleared:
// each read overwrites it.
class LogBytes {
public:
    // False with the reason. fileSize() is the size of a regular file even when it cannot be
    // read, as std::filesystem::file_size gives it, and 0 for anything else.
    bool read(const std::string& path, std::string& reason) {
        size_ = 0;
        fileSize_ = 0;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0) {
            const int error = errno;
            if (::stat(path.c_str(), &st) == 0) {
                if (S_ISDIR(st.st_mode)) {
                    reason = "is a folder";
                    return false;
                }
                if (S_ISREG(st.st_mode)) fileSize_ = static_cast<std::int64_t>(st.st_size);
            }
            reason = std::strerror(error);
            return false;
        }
        if (::fstat(fd, &st) == 0) {
            if (S_ISDIR(st.st_mode)) {
                ::close(fd);
                reason = "is a folder";
                return false;
            }
            if (S_ISREG(st.st_mode)) fileSize_ = static_cast<std::int64_t>(st.st_size);
        }
        bool failed = false;
        for (;;) {
            // Room for the whole file and one byte more, to see its end in one more read; a
            // file that grows meanwhile is read on in larger steps.
            const std::size_t whole = static_cast<std::size_t>(fileSize_) + 1;
            const std::size_t room = size_ < whole ? whole - size_ : std::size_t{1} << 16;
            if (capacity_ - size_ < room)
                grow(size_ == 0 ? room : std::max(size_ + room, capacity_ * 2));
            const ssize_t n = ::read(fd, data_ + size_, capacity_ - size_);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed = true;
            if (n <= 0) break;
            size_ += static_cast<std::size_t>(n);
        }
        ::close(fd);
        if (failed) {
            reason = "read error";
            return false;
        }
        return true;
    }
    std::string_view view() const { return {data_, size_}; }
    std::int64_t fileSize() const { return fileSize_; }

public:
    LogBytes() = default;
    LogBytes(const LogBytes&) = delete;
    LogBytes& operator=(const LogBytes&) = delete;
    ~LogBytes() {
        if (data_) ::munmap(data_, capacity_);
    }

private:
    // The room is mapped with its pages made at once: faulting them in one by one costs more
    // than reading the log on some machines.
    void grow(std::size_t capacity) {
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        capacity = (capacity + page - 1) / page * page;
        void* bigger = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (bigger == MAP_FAILED) throw std::bad_alloc();
        if (size_ > 0) std::memcpy(bigger, data_, size_);
        if (data_) ::munmap(data_, capacity_);
        data_ = static_cast<char*>(bigger);
        capacity_ = capacity;
    }
    char* data_ = nullptr;
    std::size_t capacity_ = 0, size_ = 0;
    std::int64_t fileSize_ = 0;
};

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

// One air sample as the map takes it: where, and its time and air rounded on their own
// exactly as AddSample rounds them. Samples without time are not kept.
struct Sample {
    double lat = 0.0;
    double lon = 0.0;
    std::int32_t ms = 0;     // at most 10^9: AddSample's limit of 10^6 s
    std::int32_t mmPerS = 0; // kNoAir: the air is unknown, the time still counts off the map
};
constexpr std::int32_t kNoAir = INT32_MIN;

// std::llround of a finite value well inside 64 bits, without the library call: the integer
// part and the fraction are exact, halves go away from zero.
std::int64_t Round(double x) {
    const auto whole = static_cast<std::int64_t>(x);
    const double fraction = x - static_cast<double>(whole);
    return whole + (fraction >= 0.5) - (fraction <= -0.5);
}

// An air sample as the map takes it, rounded as AddSample rounds; false for one without time.
bool ToSample(const flightlog::AirSample& s, Sample& out) {
    if (!std::isfinite(s.seconds) || s.seconds <= 0.0) return false;
    const std::int64_t ms = Round(std::min(s.seconds, 1.0e6) * 1000.0);
    if (ms <= 0) return false;
    out.lat = s.lat;
    out.lon = s.lon;
    out.ms = static_cast<std::int32_t>(ms);
    out.mmPerS =
        std::isfinite(s.airVz)
            ? static_cast<std::int32_t>(Round(std::clamp(s.airVz, -kMaxAirVz, kMaxAirVz) * 1000.0))
            : kNoAir;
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
    bool noWind = false; // no full circles to find the wind from
    std::int64_t engineMs = 0;
    std::vector<flightlog::Thermal> thermals;
    const std::vector<flightlog::AirSample>* air = nullptr;
    const Sample* kept = nullptr; // kept samples, in a SampleArena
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

// Room for kept samples in blocks that grow with what is kept: a few logs take little, a
// season's samples fill tens of megabytes, in large pages, which are made at a small part of
// the cost of ordinary ones.
class SampleArena {
public:
    SampleArena() = default;
    SampleArena(const SampleArena&) = delete;
    SampleArena& operator=(const SampleArena&) = delete;
    ~SampleArena() {
        for (const auto& [base, bytes] : blocks_)
            ::munmap(base, bytes);
    }
    Sample* take(std::size_t count) {
        if (count > left_) {
            constexpr std::size_t kFirst = std::size_t{256} << 10, kHuge = std::size_t{2} << 20,
                                  kLargest = std::size_t{16} << 20;
            std::size_t bytes =
                std::max(count * sizeof(Sample), std::clamp(2 * taken_, kFirst, kLargest));
            const std::size_t align = bytes >= kHuge ? kHuge : 0;
            const std::size_t unit = align ? align : kFirst;
            bytes = (bytes + unit - 1) / unit * unit;
            void* base = Map(bytes, align);
            blocks_.emplace_back(base, bytes);
            taken_ += bytes;
            next_ = static_cast<Sample*>(base);
            left_ = bytes / sizeof(Sample);
        }
        Sample* out = next_;
        next_ += count;
        left_ -= count;
        return out;
    }

private:
    // bytes of fresh memory, aligned to `align` and in pages of that size where it is not 0.
    static void* Map(std::size_t bytes, std::size_t align) {
        const std::size_t slack = align;
        void* raw = ::mmap(nullptr, bytes + slack, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) throw std::bad_alloc();
        if (align == 0) return raw;
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + align - 1) / align * align;
        if (aligned > start) ::munmap(raw, aligned - start);
        if (aligned + bytes < start + bytes + slack)
            ::munmap(reinterpret_cast<void*>(aligned + bytes), start + slack - aligned);
        void* base = reinterpret_cast<void*>(aligned);
        ::madvise(base, bytes, MADV_HUGEPAGE);
        return base;
    }

    std::vector<std::pair<void*, std::size_t>> blocks_;
    std::size_t taken_ = 0; // bytes of all blocks
    Sample* next_ = nullptr;
    std::size_t left_ = 0;
};

// f must outlive the FoundFlight, whose samples are f's until kept.
FoundFlight Found(flightlog::Flight& f, int number) {
    FoundFlight out;
    out.fingerprint = f.fingerprint;
    out.takeoff = f.takeoff;
    out.landing = f.landing;
    out.number = number;
    out.noWind = f.windCircles == 0;
    out.engineMs = Milliseconds(f.engineSeconds);
    out.thermals = std::move(f.thermals);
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
void Keep(FoundFlight& f, SampleArena& arena) {
    if (!f.air) return;
    Sample* kept = arena.take(f.air->size());
    f.forEachSample([&](const Sample& s) { kept[f.keptCount++] = s; });
    f.kept = kept;
    f.air = nullptr;
}

// The fingerprints claimed so far, shared by the threads: the first to claim a flight counts it.
struct Claims {
    std::mutex mutex;
    std::unordered_set<std::uint64_t> claimed;

    bool claim(std::uint64_t fp) {
        std::lock_guard lock(mutex);
        return claimed.insert(fp).second;
    }
};

// Runs work(logIndex, thread) over every log on `threads` threads, reporting progress from
// the calling thread. done counts the logs finished.
template <class Work>
void RunPass(std::size_t logs, unsigned threads, std::atomic<std::size_t>& done,
             const std::function<void()>& tick, Work work) {
    std::atomic<std::size_t> next{0};
    const auto loop = [&](unsigned t) {
        for (std::size_t i; (i = next.fetch_add(1)) < logs;) {
            work(i, t);
            done.fetch_add(1);
        }
    };
    if (threads <= 1 && !tick) {
        loop(0);
        return;
    }
    std::mutex mutex;
    std::condition_variable finished;
    unsigned running = threads;
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            loop(t);
            std::lock_guard lock(mutex);
            if (--running == 0) finished.notify_one();
        });
    {
        std::unique_lock lock(mutex);
        while (
            !finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return running == 0; })) {
            lock.unlock();
            if (tick) tick();
            lock.lock();
        }
    }
    for (auto& th : pool)
        th.join();
}

// What placing one log's flights gives besides the cells, gathered on its thread.
struct Placed {
    struct Seen {
        std::uint64_t fp;
        std::size_t log;
        int flight;
        int thermals;
    };
    std::vector<ThermalRow> rows;
    std::vector<Seen> seen;
    std::int64_t skippedFlights = 0, offMap = 0, partly = 0, offMs = 0;
    std::int64_t noWind = 0, engineMs = 0, engineFlights = 0;
};

// Places the flights of log i on the map, adding those claimed first into acc.
void PlaceFlights(std::size_t i, std::vector<FoundFlight>& flights, const CellFinder& finder,
                  Claims& claims, bool listThermals, Accumulator& acc, LogReport& report,
                  Placed& out) {
    for (FoundFlight& f : flights) {
        if (!f.skipped.empty()) {
            ++out.skippedFlights;
            report.notes.push_back("flight " + std::to_string(f.number) + " skipped: it " +
                                   f.skipped);
            continue;
        }
        // The cells' room is kept from flight to flight on the thread.
        thread_local FlightCells cells;
        cells.fingerprint = f.fingerprint;
        cells.takeoff = f.takeoff;
        cells.landing = f.landing;
        cells.thermals = static_cast<std::int32_t>(f.thermals.size());
        cells.cells.clear();
        cells.cells.reserve(f.air ? f.air->size() : f.keptCount);
        std::int64_t offMapMs = 0;
        f.forEachSample([&](const Sample& s) {
            int row = 0, col = 0;
            if (finder.find(s.lat, s.lon, row, col)) {
                if (s.mmPerS != kNoAir)
                    cells.cells.push_back(
                        {row * mapfile::kGridSize + col, s.ms, std::int64_t{s.mmPerS} * s.ms});
            } else {
                offMapMs += s.ms;
            }
        });
        if (cells.cells.empty()) {
            ++out.offMap;
            out.offMs += offMapMs;
            report.notes.push_back("flight " + std::to_string(f.number) +
                                   " skipped: it lies wholly off the map");
            continue;
        }
        if (offMapMs > 0) {
            ++out.partly;
            out.offMs += offMapMs;
        }
        out.seen.push_back({f.fingerprint, i, f.number, static_cast<int>(f.thermals.size())});
        if (listThermals)
            for (const auto& th : f.thermals)
                out.rows.push_back({i, f.number, th});
        if (!claims.claim(f.fingerprint)) continue;
        acc.add(cells);
        out.noWind += f.noWind;
        if (f.engineMs > 0) {
            out.engineMs += f.engineMs;
            ++out.engineFlights;
        }
    }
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
    for (std::size_t i = 0; i < n; ++i)
        result.logs[i].path = options.logs[i];
    // Progress counts logs read, the logs read a second time included.
    std::atomic<std::size_t> done{0}, again{0}, doneAgain{0};
    std::function<void()> tick;
    double shown = 0.0;
    if (options.progress && n > 0)
        tick = [&] {
            const double fraction = static_cast<double>(done.load() + doneAgain.load()) /
                                    static_cast<double>(n + again.load());
            shown = std::max(shown, std::min(1.0, fraction));
            options.progress(shown);
        };

    // With the centre given, each flight goes on the map as soon as its log is analysed.
    // Without it, the square is chosen from the time of all the logs: each log is still read
    // and analysed once, its flights kept as samples until the map is placed.
    std::optional<CellFinder> finder;
    if (options.centre) {
        result.centre = *options.centre;
        result.placement = PlaceMap(result.centre.first, result.centre.second, result.error);
        // A header that places nothing: every flight lands off it, and the logs are still
        // read and reported on.
        finder.emplace(result.placement ? result.placement->header : mapfile::TMapHeader{});
    }
    std::vector<std::vector<FoundFlight>> kept(options.centre ? 0 : n);
    std::vector<char> readAgain(options.centre ? 0 : n, 0);
    std::atomic<std::size_t> keptBytes{0};
    std::vector<SampleArena> arenas(options.centre ? 0 : threads);
    std::vector<CoarseHistogram> histograms(options.centre ? 0 : threads);
    std::vector<Accumulator> accs;
    accs.reserve(threads);
    for (unsigned t = 0; t < threads; ++t)
        accs.emplace_back(options.keepCells);
    std::vector<Placed::Seen> seen;
    std::mutex resultMutex;
    Claims onMap, inSquare;

    const auto commit = [&](const LogReport* report, Placed& placed) {
        std::lock_guard lock(resultMutex);
        if (report) {
            result.fixes += report->fixes;
            result.flightsFound += report->flights;
        }
        result.skippedFlights += placed.skippedFlights;
        result.offMapFlights += placed.offMap;
        result.partlyOffFlights += placed.partly;
        result.offMapMs += placed.offMs;
        result.flightsWithoutWind += placed.noWind;
        result.engineMs += placed.engineMs;
        result.engineFlights += placed.engineFlights;
        seen.insert(seen.end(), placed.seen.begin(), placed.seen.end());
        result.thermals.insert(result.thermals.end(), placed.rows.begin(), placed.rows.end());
    };
    // Reads and analyses log i, filling its report when `report` is given. The flights'
    // samples are analysis's.
    const auto analyse = [&](std::size_t i, LogReport* report, flightlog::LogAnalysis& analysis) {
        thread_local LogBytes bytes;
        std::string reason;
        std::vector<FoundFlight> flights;
        const bool read = bytes.read(options.logs[i], reason);
        if (report) report->bytes = bytes.fileSize();
        if (!read) {
            if (report) report->skipped = "cannot be read: " + reason;
            return flights;
        }
        analysis = flightlog::AnalyseLog(bytes.view(), {options.polar, {}});
        if (report) {
            report->fixes = analysis.fixes;
            report->skipped = std::move(analysis.skipped);
            report->aircraftType = std::move(analysis.aircraftType);
            report->polarName = std::move(analysis.polarName);
            report->defaultPolar = analysis.defaultPolar;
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
            flights.push_back(Found(analysis.flights[k], static_cast<int>(k) + 1));
        return flights;
    };

    RunPass(n, threads, done, tick, [&](std::size_t i, unsigned t) {
        LogReport& report = result.logs[i];
        flightlog::LogAnalysis analysis;
        Placed placed;
        if (finder) {
            auto flights = analyse(i, &report, analysis);
            PlaceFlights(i, flights, *finder, onMap, options.listThermals, accs[t], report, placed);
            commit(&report, placed);
            return;
        }
        // Kept within the budget, the samples wait for the map's centre; beyond it the log is
        // read and analysed again once the centre is known.
        auto flights = analyse(i, &report, analysis);
        std::size_t bytes = 0;
        for (const auto& f : flights)
            bytes += f.air ? f.air->size() * sizeof(Sample) : 0;
        const bool keep = keptBytes.fetch_add(bytes) + bytes <= options.keptSampleBytes;
        if (!keep) {
            keptBytes.fetch_sub(bytes);
            readAgain[i] = 1;
            again.fetch_add(1);
        }
        // Each flight's time counts once towards the square, whichever log holds it.
        for (FoundFlight& f : flights) {
            const bool counts = inSquare.claim(f.fingerprint);
            if (keep) Keep(f, arenas[t]);
            if (counts)
                f.forEachSample([&](const Sample& s) { histograms[t].add(s.lat, s.lon, s.ms); });
        }
        if (keep) kept[i] = std::move(flights);
        commit(&report, placed);
    });

    if (!finder) {
        for (unsigned t = 1; t < threads; ++t)
            histograms[0].merge(histograms[t]);
        if (const auto best = histograms.empty() ? std::nullopt : histograms[0].bestCentre()) {
            result.centre = *best;
            result.placement = PlaceMap(best->first, best->second, result.error);
        } else {
            // Nothing to place; every log is still reported on.
            result.error = "no flight with time in the air north of the equator and east of "
                           "Greenwich";
        }
        histograms.clear();
        finder.emplace(result.placement ? result.placement->header : mapfile::TMapHeader{});
        std::atomic<std::size_t> placedLogs{0};
        RunPass(n, threads, placedLogs, again.load() > 0 ? tick : nullptr,
                [&](std::size_t i, unsigned t) {
                    Placed placed;
                    flightlog::LogAnalysis analysis;
                    auto flights =
                        readAgain[i] ? analyse(i, nullptr, analysis) : std::move(kept[i]);
                    if (readAgain[i]) doneAgain.fetch_add(1);
                    PlaceFlights(i, flights, *finder, onMap, options.listThermals, accs[t],
                                 result.logs[i], placed);
                    commit(nullptr, placed);
                });
    }
    if (tick) tick();
    for (auto& acc : accs)
        result.acc.merge(std::move(acc));
    accs.clear();

    // Which copy of a flight met more than once is reported as counted does not depend on
    // the threads: the first in the order of the logs given.
    std::sort(seen.begin(), seen.end(), [](const Placed::Seen& a, const Placed::Seen& b) {
        return std::tie(a.fp, a.log, a.flight) < std::tie(b.fp, b.log, b.flight);
    });
    std::set<std::pair<std::size_t, int>> copies;
    for (const auto& s : seen)
        result.thermalCount += s.thermals;
    for (std::size_t k = 1; k < seen.size(); ++k) {
        if (seen[k].fp != seen[k - 1].fp) continue;
        std::size_t first = k - 1;
        while (first > 0 && seen[first - 1].fp == seen[k].fp)
            --first;
        ++result.duplicates;
        result.thermalCount -= seen[k].thermals;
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
