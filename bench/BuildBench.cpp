// vyl-build-bench: times the real vyl-build program against reading the same flight logs and
// counting their lines, in the same run, at three sizes: a few logs, a season (a few hundred
// megabytes) and, on request, an archive (gigabytes). The few logs are the real ones; the
// larger sets are copies of them, each copy a distinct flight (its positions moved by a few
// metres, so that no two copies count as the same flight), written to a temporary folder and
// removed at the end. Prints one line per case with its figure and its limit; exits with 1
// when a case misses its limit, 2 when the benchmark cannot run.
//
// usage: vyl-build-bench VYL-BUILD IGC-DIR [MEGABYTES] [--archive MEGABYTES]
#include "mapfile/MapFormat.h"
#include "terrain/Terrain.h"
#include "tools/sim/MovedLog.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A few logs against reading them and writing a map's bytes.
constexpr double kMaxFewOverReadAndWrite = 5.0;
constexpr double kMaxBuildOverRead = 6.0;      // a season, one thread, against reading
constexpr double kMaxTwoOverOneThread = 0.55;  // two threads against one
constexpr double kMaxUnplacedOverPlaced = 1.3; // without --origin against with it
constexpr double kMaxArchiveOverSeason = 1.1;  // seconds per megabyte, archive against season
constexpr double kMaxMemoryGrowth = 1.25;      // peak memory, more logs against fewer
constexpr double kMaxTerrainOverPlain = 1.5;   // --terrain --trigger-points against without
constexpr int kRepetitions = 5;
constexpr int kFewRepetitions = 21;

// The map's centre for the timed builds: over the longest of the real flights.
constexpr const char* kOrigin = "41.55,13.0";
// A centre whose map holds none of the real flights.
constexpr const char* kNowhere = "0.5,0.5";
// What vyl-build writes: the header, airport list, information text and 1200 x 1200 cells.
constexpr auto kMapBytes = static_cast<std::size_t>(mapfile::kCompleteFileSize);

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const fs::path& file, const std::string& data) {
    std::ofstream(file, std::ios::binary)
        .write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Copies of the logs into dir until they hold at least `bytes`; returns their files. `copy`
// numbers the copies across calls, so that every copy is a distinct flight.
std::vector<fs::path> WriteCopies(const std::vector<std::string>& logs, const fs::path& dir,
                                  std::int64_t bytes, int& copy) {
    fs::create_directories(dir);
    std::vector<fs::path> files;
    std::int64_t written = 0;
    while (written < bytes) {
        ++copy;
        for (std::size_t i = 0; i < logs.size(); ++i) {
            const fs::path file =
                dir / ("copy" + std::to_string(copy) + "-" + std::to_string(i) + ".igc");
            const std::string data = sim::MovedLog(logs[i], copy);
            Write(file, data);
            written += static_cast<std::int64_t>(data.size());
            files.push_back(file);
        }
    }
    return files;
}

// The whole-degree squares (south-west corners) within a tenth of a degree of the logs' fixes:
// the terrain model's tiles, as SRTM and Copernicus heights come.
std::set<std::pair<int, int>> DegreeSquares(const std::vector<std::string>& logs) {
    std::set<std::pair<int, int>> squares;
    for (const std::string& log : logs) {
        std::istringstream in(log);
        std::string line;
        while (std::getline(in, line)) {
            // B HHMMSS DDMMmmm N DDDMMmmm E: the position of a fix.
            if (line.size() < 24 || line[0] != 'B' || line[14] != 'N' || line[23] != 'E') continue;
            bool digits = true;
            for (std::size_t i = 7; i < 23; ++i)
                digits = digits && (i == 14 || (line[i] >= '0' && line[i] <= '9'));
            if (!digits) continue;
            const double lat =
                std::stoi(line.substr(7, 2)) + std::stoi(line.substr(9, 5)) / 60000.0;
            const double lon =
                std::stoi(line.substr(15, 3)) + std::stoi(line.substr(18, 5)) / 60000.0;
            for (const double dLat : {-0.1, 0.1})
                for (const double dLon : {-0.1, 0.1})
                    squares.emplace(static_cast<int>(lat + dLat), static_cast<int>(lon + dLon));
        }
    }
    return squares;
}

// A terrain model of one-arc-second tiles (3600 x 3600 heights each, as SRTM's) over the
// squares, with ridges, hills and a few metres of roughness, and a VRT mosaic of them:
// the form in which a pilot's terrain model usually comes. Returns the VRT's path, or empty
// with error.
std::string WriteTerrain(const fs::path& dir, const std::set<std::pair<int, int>>& squares,
                         std::string& error) {
    fs::create_directories(dir);
    constexpr int n = 3600;
    const auto [south, west] = *squares.begin();
    int north = south, east = west;
    for (const auto& [lat, lon] : squares) {
        north = std::max(north, lat);
        east = std::max(east, lon);
    }
    std::ostringstream vrt;
    vrt.precision(17);
    vrt << "<VRTDataset rasterXSize=\"" << (east - west + 1) * n << "\" rasterYSize=\""
        << (north - south + 1) * n << "\">\n  <SRS>EPSG:4326</SRS>\n  <GeoTransform>" << west
        << ", " << 1.0 / n << ", 0, " << north + 1 << ", 0, " << -1.0 / n
        << "</GeoTransform>\n  <VRTRasterBand dataType=\"Float32\" band=\"1\">\n";
    std::uint32_t seed = 12345;
    for (const auto& [lat, lon] : squares) {
        char name[32];
        std::snprintf(name, sizeof name, "N%02dE%03d.tif", lat, lon);
        terrain::DemRaster dem;
        dem.width = dem.height = n;
        dem.geoTransform = {static_cast<double>(lon), 1.0 / n, 0.0, lat + 1.0, 0.0, -1.0 / n};
        dem.heights.resize(static_cast<std::size_t>(n) * n);
        for (int r = 0; r < n; ++r) {
            const double y = lat + 1 - (r + 0.5) / n;
            for (int c = 0; c < n; ++c) {
                const double x = lon + (c + 0.5) / n;
                seed = seed * 1103515245u + 12345u;
                dem.heights[static_cast<std::size_t>(r) * n + static_cast<std::size_t>(c)] =
                    static_cast<float>(300 + 400 * std::sin(20 * y) * std::cos(17 * x) +
                                       150 * std::sin(std::sin(97 * y) + 53 * x) + (seed >> 29));
            }
        }
        if (!terrain::WriteDem((dir / name).string(), dem, error)) return {};
        vrt << "    <SimpleSource>\n      <SourceFilename relativeToVRT=\"1\">" << name
            << "</SourceFilename>\n      <SourceBand>1</SourceBand>\n      <SrcRect xOff=\"0\" "
               "yOff=\"0\" xSize=\""
            << n << "\" ySize=\"" << n << "\"/>\n      <DstRect xOff=\"" << (lon - west) * n
            << "\" yOff=\"" << (north - lat) * n << "\" xSize=\"" << n << "\" ySize=\"" << n
            << "\"/>\n    </SimpleSource>\n";
    }
    vrt << "  </VRTRasterBand>\n</VRTDataset>\n";
    const fs::path path = dir / "terrain.vrt";
    Write(path, vrt.str());
    return path.string();
}

struct Run {
    double seconds = 0;
    double cpu = 0;  // user and system time of the program
    long peakKb = 0; // peak resident memory of the program
    int status = -1;
};

// Runs args[0] with its output to log, and measures it. The kernel's peak memory of a child
// covers its life before exec too, when it is still a copy of its parent: so a parent that
// holds logs in memory must not start the builder itself. This one runs in a fresh process
// of its own (see Spawn), small as any C++ program at its start.
Run Measure(char* const* args, const char* log) {
    Run r;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::FILE* f = std::freopen(log, "w", stdout);
        if (f) dup2(fileno(stdout), 2);
        execv(args[0], args);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakKb = usage.ru_maxrss;
    r.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// vyl-build-bench --spawn LOG PROGRAM ARGS...: runs the program and prints what Measure saw.
int Spawn(char** argv) {
    const Run r = Measure(argv + 1, argv[0]);
    std::printf("%.9f %.9f %ld %d\n", r.seconds, r.cpu, r.peakKb, r.status);
    return 0;
}

// Runs the program with args, its output to log, through a fresh copy of this program.
Run RunProgram(const std::vector<std::string>& args, const fs::path& log) {
    Run r;
    int out[2];
    if (pipe(out) != 0) return r;
    std::vector<std::string> all = {"/proc/self/exe", "--spawn", log.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (const auto& a : all)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return r;
    if (std::sscanf(text.c_str(), "%lf %lf %ld %d", &r.seconds, &r.cpu, &r.peakKb, &r.status) != 4)
        r.status = -1;
    return r;
}

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Reads every file and counts its lines: what any tool must do to look at the logs at all.
// Returns the wall time; cpu gets the processor time.
double ReadAndCount(const std::vector<fs::path>& files, std::int64_t& lines, double& cpu) {
    std::vector<char> buf(1 << 20);
    lines = 0;
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (const auto& file : files) {
        std::FILE* f = std::fopen(file.c_str(), "rb");
        if (!f) continue;
        std::size_t n = 0;
        while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0)
            lines += std::count(buf.data(), buf.data() + n, '\n');
        std::fclose(f);
    }
    cpu = CpuSeconds() - cpuStart;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Writes a map's worth of bytes to a new file: what any tool must do to hand over a map.
double WriteMapBytes(const fs::path& file, const std::vector<char>& bytes) {
    const auto start = std::chrono::steady_clock::now();
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Wall time of `threads` threads each doing the same fixed arithmetic: with two free cores, two
// take as long as one. Shows what the machine gave the two-thread builds.
double Busy(int threads) {
    std::vector<double> sums(static_cast<std::size_t>(threads));
    const auto work = [&sums](int t) {
        double x = 0;
        for (long i = 0; i < 100'000'000; ++i)
            x += static_cast<double>(i) * 1e-9;
        sums[static_cast<std::size_t>(t)] = x;
    };
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(work, t);
    for (auto& t : pool)
        t.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return sums[0] > 0 ? seconds : 0; // the sums used, so that the work is done
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// "min-max" of a series, in the unit given by scale ("ms" with 1e3).
std::string Spread(const std::vector<double>& v, double scale, const char* fmt = "%.3f") {
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    char a[32], b[32];
    std::snprintf(a, sizeof a, fmt, *lo * scale);
    std::snprintf(b, sizeof b, fmt, *hi * scale);
    return std::string(a) + "-" + b;
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

std::int64_t Bytes(const std::vector<fs::path>& files) {
    std::int64_t bytes = 0;
    for (const auto& f : files)
        bytes += static_cast<std::int64_t>(fs::file_size(f));
    return bytes;
}

// The fixes the builder read, from its summary: "(... MB, N fixes)".
std::int64_t FixesOf(const std::string& summary) {
    if (const auto at = summary.find(" fixes)"); at != std::string::npos) {
        const auto open = summary.rfind(", ", at);
        if (open != std::string::npos) return std::atoll(summary.c_str() + open + 2);
    }
    return 0;
}

class Verdicts {
public:
    const char* operator()(bool ok) {
        missed_ = missed_ || !ok;
        return ok ? "" : "  MISSED";
    }
    bool missed() const { return missed_; }

private:
    bool missed_ = false;
};

} // namespace

int main(int argc, char** argv) {
    // First, before this process holds anything.
    if (argc > 3 && std::strcmp(argv[1], "--spawn") == 0) return Spawn(argv + 2);
    std::vector<std::string> args(argv + 1, argv + argc);
    double archiveMegabytes = 0;
    if (const auto it = std::find(args.begin(), args.end(), "--archive"); it != args.end()) {
        if (it + 1 == args.end()) {
            std::fprintf(stderr, "vyl-build-bench: --archive needs the megabytes to write\n");
            return 2;
        }
        archiveMegabytes = std::atof((it + 1)->c_str());
        args.erase(it, it + 2);
    }
    if (args.size() < 2) {
        std::fprintf(
            stderr, "usage: vyl-build-bench VYL-BUILD IGC-DIR [MEGABYTES] [--archive MEGABYTES]\n");
        return 2;
    }
    const std::string builder = args[0];
    const fs::path source = args[1];
    const double megabytes = args.size() > 2 ? std::atof(args[2].c_str()) : 200.0;

    std::vector<fs::path> realFiles;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(source, ec))
        if (e.path().extension() == ".igc") realFiles.push_back(e.path());
    std::sort(realFiles.begin(), realFiles.end());
    std::vector<std::string> logs;
    for (const auto& f : realFiles)
        logs.push_back(Slurp(f));
    if (logs.empty()) {
        std::fprintf(stderr, "vyl-build-bench: no .igc logs in %s\n", source.c_str());
        return 2;
    }

    char pattern[] = "/tmp/vyl-build-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::fprintf(stderr, "vyl-build-bench: cannot make a temporary folder: %s\n",
                     std::strerror(errno));
        return 2;
    }
    const fs::path tmp = pattern;
    const auto build = [&](const std::vector<std::string>& inputs, int jobs, bool origin,
                           const std::vector<std::string>& extra = {}) {
        std::vector<std::string> a = {builder, "--quiet"};
        if (jobs > 0) a.insert(a.end(), {"-j", std::to_string(jobs)});
        if (origin) a.insert(a.end(), {"--origin", kOrigin});
        a.insert(a.end(), inputs.begin(), inputs.end());
        a.insert(a.end(), extra.begin(), extra.end());
        if (extra.empty()) a.insert(a.end(), {"-o", (tmp / "out.vyl").string()});
        return RunProgram(a, tmp / "build.log");
    };
    const auto failedBuild = [&] {
        std::printf("vyl-build failed:\n%s", Slurp(tmp / "build.log").c_str());
        fs::remove_all(tmp, ec);
        return 2;
    };
    Verdicts verdict;
    std::printf("load average before: %s\n", LoadAverage().c_str());

    // A few logs: the three largest real ones, and the real ones with a moved copy of each.
    // Fixed costs count here: the builder against reading the logs and writing a map's bytes,
    // its memory against twice the map and one log on each thread.
    std::vector<std::size_t> bySize(logs.size());
    for (std::size_t i = 0; i < bySize.size(); ++i)
        bySize[i] = i;
    std::sort(bySize.begin(), bySize.end(),
              [&](std::size_t a, std::size_t b) { return logs[a].size() > logs[b].size(); });
    struct Few {
        std::string name;
        std::vector<fs::path> files;
    };
    std::vector<Few> few(2);
    few[0].name = std::to_string(std::min<std::size_t>(3, logs.size())) + " logs";
    few[1].name = std::to_string(2 * logs.size()) + " logs";
    fs::create_directories(tmp / "few-a");
    fs::create_directories(tmp / "few-b");
    for (std::size_t k = 0; k < bySize.size(); ++k) {
        const std::string name = realFiles[bySize[k]].filename().string();
        if (k < 3) {
            few[0].files.push_back(tmp / "few-a" / name);
            Write(few[0].files.back(), logs[bySize[k]]);
        }
        few[1].files.push_back(tmp / "few-b" / name);
        Write(few[1].files.back(), logs[bySize[k]]);
        few[1].files.push_back(tmp / "few-b" / ("moved-" + name));
        Write(few[1].files.back(), sim::MovedLog(logs[bySize[k]], 1));
    }
    const std::vector<char> mapBytes(kMapBytes, 'm');
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // The program itself, reading nothing; and one log, the largest, as the builder holds it
    // to read and analyse it: its flights placed on no map (the origin lies far from them) and
    // written to a partial, so that neither cells nor a map take any memory.
    const Run base = RunProgram({builder, "--list-polars"}, tmp / "build.log");
    const Run oneLog =
        RunProgram({builder, "--quiet", "-j", "1", "--origin", kNowhere, few[0].files[0].string(),
                    "--partial", (tmp / "one.vylp").string()},
                   tmp / "build.log");
    if (base.status != 0 || oneLog.status != 0) return failedBuild();
    const double oneLogMb = static_cast<double>(oneLog.peakKb - base.peakKb) / 1024;
    // The program started and ended, reading nothing: what every build costs before its logs.
    std::vector<double> starts;
    for (int rep = 0; rep < kFewRepetitions; ++rep)
        starts.push_back(RunProgram({builder, "--list-polars"}, tmp / "build.log").seconds);
    std::printf("the program alone (vyl-build --list-polars): %.2f ms (%s ms; no limit)\n",
                Median(starts) * 1e3, Spread(starts, 1e3, "%.2f").c_str());
    const double mapMb = static_cast<double>(kMapBytes) / (1 << 20);
    for (const Few& set : few) {
        std::vector<double> reference, placed, unplaced, placedCpu, unplacedCpu;
        long peak = 0;
        std::vector<std::string> inputs;
        for (const auto& f : set.files)
            inputs.push_back(f.string());
        for (int rep = 0; rep < kFewRepetitions; ++rep) {
            std::int64_t lines = 0;
            double cpu = 0;
            const double read = ReadAndCount(set.files, lines, cpu);
            reference.push_back(read + WriteMapBytes(tmp / "reference.vyl", mapBytes));
            const Run a = build(inputs, 0, true);
            const Run b = build(inputs, 0, false);
            if (a.status != 0 || b.status != 0) return failedBuild();
            placed.push_back(a.seconds);
            unplaced.push_back(b.seconds);
            placedCpu.push_back(a.cpu);
            unplacedCpu.push_back(b.cpu);
            peak = std::max({peak, a.peakKb, b.peakKb});
        }
        const double ref = Median(reference);
        const double mb = static_cast<double>(Bytes(set.files)) / 1e6;
        std::printf("%s (%.1f MB): read and count lines, write %.2f MB: %.2f ms (%s ms)\n",
                    set.name.c_str(), mb, mapMb, ref * 1e3, Spread(reference, 1e3, "%.2f").c_str());
        for (const bool origin : {true, false}) {
            const auto& t = origin ? placed : unplaced;
            const double ratio = Median(t) / ref;
            std::printf("build, %s, %s: %.2f x reading and writing  (median %.2f ms, %s ms, "
                        "processor %.2f ms; limit %.0f x)%s\n",
                        set.name.c_str(), origin ? "--origin" : "without --origin", ratio,
                        Median(t) * 1e3, Spread(t, 1e3, "%.2f").c_str(),
                        Median(origin ? placedCpu : unplacedCpu) * 1e3, kMaxFewOverReadAndWrite,
                        verdict(ratio <= kMaxFewOverReadAndWrite));
        }
        const unsigned threads = std::min<unsigned>(cores, static_cast<unsigned>(set.files.size()));
        const double used = static_cast<double>(peak - base.peakKb) / 1024;
        const double limit = 2 * mapMb + threads * oneLogMb;
        std::printf("peak memory, %s: %.1f MB over the program's own %.1f MB  (limit 2 x the "
                    "%.2f MB map + %u threads x %.1f MB for the largest log = %.1f MB)%s\n",
                    set.name.c_str(), used, static_cast<double>(base.peakKb) / 1024, mapMb, threads,
                    oneLogMb, limit, verdict(used <= limit));
    }
    std::printf("\n");

    // A season: two halves, so that the memory check can compare one with both.
    const auto half = static_cast<std::int64_t>(megabytes * 1e6 / 2);
    int copy = 0;
    const auto first = WriteCopies(logs, tmp / "a", half, copy);
    auto all = first;
    const auto second = WriteCopies(logs, tmp / "b", half, copy);
    all.insert(all.end(), second.begin(), second.end());
    const std::vector<std::string> both = {(tmp / "a").string(), (tmp / "b").string()};
    std::string demError;
    const std::string dem = WriteTerrain(tmp / "terrain", DegreeSquares(logs), demError);
    if (dem.empty()) {
        std::printf("vyl-build-bench: cannot write the terrain model: %s\n", demError.c_str());
        fs::remove_all(tmp, ec);
        return 2;
    }
    const std::vector<std::string> withTerrain = {"--terrain", dem, "--trigger-points", "-o",
                                                  (tmp / "out.vyl").string()};

    // The cases in turn, repeated, so that a passing disturbance touches each alike.
    std::vector<double> read, one, two, unplaced, readCpu, oneCpu, twoCpu, unplacedCpu, busy;
    std::vector<double> onTerrain, onTerrainCpu;
    std::int64_t lines = 0;
    long peakAll = 0, peakUnplaced = 0;
    for (int rep = 0; rep < kRepetitions; ++rep) {
        double cpu = 0;
        read.push_back(ReadAndCount(all, lines, cpu));
        readCpu.push_back(cpu);
        const Run r1 = build(both, 1, true);
        const Run r2 = build(both, 2, true);
        busy.push_back(Busy(2) / Busy(1));
        const Run r0 = build(both, 1, false);
        const Run rt = build(both, 1, true, withTerrain);
        if (r1.status != 0 || r2.status != 0 || r0.status != 0 || rt.status != 0)
            return failedBuild();
        onTerrain.push_back(rt.seconds);
        onTerrainCpu.push_back(rt.cpu);
        one.push_back(r1.seconds);
        two.push_back(r2.seconds);
        unplaced.push_back(r0.seconds);
        oneCpu.push_back(r1.cpu);
        twoCpu.push_back(r2.cpu);
        unplacedCpu.push_back(r0.cpu);
        peakAll = std::max(peakAll, r1.peakKb);
        peakUnplaced = std::max(peakUnplaced, r0.peakKb);
    }
    const std::int64_t fixes = FixesOf(Slurp(tmp / "build.log"));
    const Run half1 = build({(tmp / "a").string()}, 1, true);
    if (half1.status != 0) return failedBuild();

    const double mb = static_cast<double>(Bytes(all)) / 1e6;
    const double tRead = Median(read), t1 = Median(one), t2 = Median(two);
    std::printf("season: %zu files, %.1f MB, %lld lines, %lld fixes (copies of %zu real logs)\n",
                all.size(), mb, static_cast<long long>(lines), static_cast<long long>(fixes),
                logs.size());
    std::printf("read and count lines: %.3f s  (%s s, %.0f MB/s, %.3f s processor time)\n", tRead,
                Spread(read, 1).c_str(), mb / tRead, Median(readCpu));
    const double ratio1 = t1 / tRead;
    std::printf("build, 1 thread: %.2f x reading  (median %.3f s, %s s, %.1f MB/s, %.2f M "
                "fixes/s, limit %.0f x)%s\n",
                ratio1, t1, Spread(one, 1).c_str(), mb / t1, static_cast<double>(fixes) / t1 / 1e6,
                kMaxBuildOverRead, verdict(ratio1 <= kMaxBuildOverRead));
    const double ratio2 = t2 / t1;
    std::printf("build, 2 threads: %.2f x one thread  (median %.3f s, %s s, %.1f MB/s, %.2f M "
                "fixes/s, limit %.2f x)%s\n",
                ratio2, t2, Spread(two, 1).c_str(), mb / t2, static_cast<double>(fixes) / t2 / 1e6,
                kMaxTwoOverOneThread, verdict(ratio2 <= kMaxTwoOverOneThread));
    std::printf("two busy threads of plain arithmetic: %.2f x one  (%s; what the machine gave "
                "two threads; no limit)\n",
                Median(busy), Spread(busy, 1, "%.2f").c_str());
    const double ratio0 = Median(unplaced) / t1;
    std::printf("build without --origin, 1 thread: %.2f x with it  (median %.3f s, %s s, "
                "peak memory %.1f MB, limit %.1f x)%s\n",
                ratio0, Median(unplaced), Spread(unplaced, 1).c_str(),
                static_cast<double>(peakUnplaced) / 1024, kMaxUnplacedOverPlaced,
                verdict(ratio0 <= kMaxUnplacedOverPlaced));
    const double growth = static_cast<double>(peakAll) / static_cast<double>(half1.peakKb);
    std::printf("peak memory, twice the logs: %.2f x  (%.1f MB for %.0f MB of logs, %.1f MB for "
                "%.0f MB, limit %.2f x)%s\n",
                growth, static_cast<double>(half1.peakKb) / 1024, mb / 2,
                static_cast<double>(peakAll) / 1024, mb, kMaxMemoryGrowth,
                verdict(growth <= kMaxMemoryGrowth));
    const double ratioT = Median(onTerrain) / t1;
    std::printf("build with --terrain (1\" tiles, VRT) --trigger-points, 1 thread: %.2f x "
                "without  (median %.3f s, %s s, processor %.3f s against %.3f s; limit %.1f x)%s\n",
                ratioT, Median(onTerrain), Spread(onTerrain, 1).c_str(), Median(onTerrainCpu),
                Median(oneCpu), kMaxTerrainOverPlain, verdict(ratioT <= kMaxTerrainOverPlain));
    // On a busy machine the wall times above suffer; processor time does less.
    std::printf("processor time, 1 thread: %.2f x reading's  (%.3f s; 2 threads %.3f s, %s s; "
                "without --origin %.3f s; no limit)\n",
                Median(oneCpu) / Median(readCpu), Median(oneCpu), Median(twoCpu),
                Spread(twoCpu, 1).c_str(), Median(unplacedCpu));

    // An archive, on request: the season's rate per megabyte, and its memory, at ten times
    // the size.
    if (archiveMegabytes > 0) {
        fs::remove_all(tmp / "a", ec);
        fs::remove_all(tmp / "b", ec);
        const auto archive = WriteCopies(logs, tmp / "archive",
                                         static_cast<std::int64_t>(archiveMegabytes * 1e6), copy);
        const double amb = static_cast<double>(Bytes(archive)) / 1e6;
        std::vector<double> aRead, aOne, aCpu;
        long aPeak = 0;
        for (int rep = 0; rep < kRepetitions; ++rep) {
            double cpu = 0;
            aRead.push_back(ReadAndCount(archive, lines, cpu));
            const Run r = build({(tmp / "archive").string()}, 1, true);
            if (r.status != 0) return failedBuild();
            aOne.push_back(r.seconds);
            aCpu.push_back(r.cpu);
            aPeak = std::max(aPeak, r.peakKb);
        }
        const double rate = Median(aOne) / amb, seasonRate = t1 / mb;
        std::printf("\narchive: %zu files, %.1f MB\n", archive.size(), amb);
        std::printf("read and count lines: %.3f s  (%s s, %.0f MB/s)\n", Median(aRead),
                    Spread(aRead, 1).c_str(), amb / Median(aRead));
        std::printf("build, 1 thread: %.2f x the season's time per MB  (median %.3f s, %s s, "
                    "%.1f MB/s, %.2f x reading, processor %.3f s; limit %.2f x)%s\n",
                    rate / seasonRate, Median(aOne), Spread(aOne, 1).c_str(), amb / Median(aOne),
                    Median(aOne) / Median(aRead), Median(aCpu), kMaxArchiveOverSeason,
                    verdict(rate <= kMaxArchiveOverSeason * seasonRate));
        const double aGrowth = static_cast<double>(aPeak) / static_cast<double>(peakAll);
        std::printf("peak memory, archive against season: %.2f x  (%.1f MB, limit %.2f x)%s\n",
                    aGrowth, static_cast<double>(aPeak) / 1024, kMaxMemoryGrowth,
                    verdict(aGrowth <= kMaxMemoryGrowth));
    }
    std::printf("load average after: %s\n", LoadAverage().c_str());
    std::printf(verdict.missed() ? "\nSome cases missed their limits.\n"
                                 : "\nAll cases within limits.\n");
    fs::remove_all(tmp, ec);
    return verdict.missed() ? 1 : 0;
}
