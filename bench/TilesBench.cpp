// vyl-tiles-bench: an archive of simulated logs spread over several tiles, built the way the
// README builds one across machines, here on this machine alone: GNU parallel runs vyl-build
// on batches of logs, each job writing one tiled partial, then one merge writes the tiles. The
// same logs built by one vyl-build run are the reference: the tiles must be equal byte for byte,
// and the pipeline's processor time is set against the single run's. Prints logs and megabytes
// per second, the time spent outside vyl-build (parallel's dispatch, the merge), the bytes that
// would cross the network (logs out, partials back), and with one log a job what a job costs
// beyond its log: the figures the README's time model starts from. Exits with 1 when the tiles
// differ or a case misses its limit, 2 when the benchmark cannot run.
//
// usage: vyl-tiles-bench VYL-BUILD VYL-SAMPLE [LOGS] [--per-job N] [--sources N]
//
// The logs are copies of vyl-sample's flights (which lie in one area): each copy moved by whole
// tiles north and east onto one of 3 x 3 blocks of tiles, and by a few metres more, so that no
// two copies count as the same flight. Written to a temporary folder and removed at the end.
#include "mapbuild/Tiles.h"
#include "tools/sim/MovedLog.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Processor time, as the machine may be shared: the pipeline (parallel's jobs and the merge)
// against one vyl-build run over the same logs.
constexpr double kMaxPipelineOverSingleRun = 1.6;
// The merge's share of the pipeline: it runs on one machine whatever the number of nodes.
constexpr double kMaxMergeShare = 0.10;
constexpr int kBlocks = 3; // copies go onto kBlocks x kBlocks blocks of tiles
constexpr int kOneLogPerJobLogs = 200;

fs::path gTemp; // the benchmark's folder, removed however it ends

void RemoveTemp() {
    std::error_code ec;
    if (!gTemp.empty()) fs::remove_all(gTemp, ec);
}

[[noreturn]] void CannotRun(const std::string& why) {
    std::fprintf(stderr, "vyl-tiles-bench: %s\n", why.c_str());
    RemoveTemp();
    std::exit(2);
}

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Cost {
    double wall = 0; // seconds
    double cpu = 0;  // user and system seconds of every process the command ran
};

double CpuOfChildren() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs a shell command and measures it; processor time too, as the machine may be shared. A
// failure ends the benchmark.
Cost Timed(const std::string& command) {
    const double start = Now(), cpu = CpuOfChildren();
    const int status = std::system(command.c_str());
    const Cost cost{Now() - start, CpuOfChildren() - cpu};
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        CannotRun("failed: " + command);
    return cost;
}

// The first fix's position of a log, in degrees.
bool FirstFix(const std::string& log, double& lat, double& lon) {
    const std::size_t b = log.find("\nB");
    if (b == std::string::npos || log.size() < b + 25) return false;
    const char* l = log.c_str() + b + 1;
    lat = std::atoi(std::string(l + 7, 2).c_str()) +
          std::atoi(std::string(l + 9, 5).c_str()) / 60000.0;
    lon = std::atoi(std::string(l + 15, 3).c_str()) +
          std::atoi(std::string(l + 18, 5).c_str()) / 60000.0;
    return true;
}

// The jobs in parallel's --joblog: a header, then one line a job.
int JobCount(const fs::path& path) {
    const std::string log = Slurp(path);
    const auto lines = std::count(log.begin(), log.end(), '\n');
    return static_cast<int>(std::max<std::ptrdiff_t>(0, lines - 1));
}

std::uintmax_t Bytes(const fs::path& dir, const std::string& ext) {
    std::uintmax_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ext) n += e.file_size();
    return n;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        CannotRun("usage: vyl-tiles-bench VYL-BUILD VYL-SAMPLE [LOGS] [--per-job N] [--sources N]");
    const std::string build = fs::absolute(argv[1]).string();
    const std::string sample = fs::absolute(argv[2]).string();
    long logs = 20000, perJob = 500, sources = 200;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--per-job" && i + 1 < argc)
            perJob = std::atol(argv[++i]);
        else if (a == "--sources" && i + 1 < argc)
            sources = std::atol(argv[++i]);
        else
            logs = std::atol(a.c_str());
    }
    if (logs < 1 || perJob < 1 || sources < 1 || sources > 999)
        CannotRun("LOGS and --per-job must be 1 or more, --sources 1 to 999");
    if (std::system("command -v parallel >/dev/null") != 0)
        CannotRun("GNU parallel is not installed (Debian's parallel)");
    const unsigned slots = std::max(1u, std::thread::hardware_concurrency());

    char pattern[] = "/tmp/vyl-tiles-bench-XXXXXX";
    if (!mkdtemp(pattern)) CannotRun("cannot make a temporary folder in /tmp");
    const fs::path tmp = gTemp = pattern;

    // The sources: vyl-sample's flights.
    Timed(Quote(sample) + " --seed 7 --flights " + std::to_string(sources) + " --dir " +
          Quote((tmp / "sample").string()) + " >/dev/null");
    std::vector<std::string> flights;
    for (const auto& e : fs::directory_iterator(tmp / "sample" / "flights"))
        if (e.path().extension() == ".igc") flights.push_back(e.path().string());
    std::sort(flights.begin(), flights.end());
    std::vector<std::string> texts;
    for (const std::string& f : flights)
        texts.push_back(Slurp(f));
    double lat0 = 0, lon0 = 0;
    if (texts.empty() || !FirstFix(texts.front(), lat0, lon0))
        CannotRun("vyl-sample wrote no flight with a fix");

    // Whole tiles in thousandths of a minute, from the tile the first flight starts in.
    const auto tile = mapbuild::TileOf(lat0, lon0);
    if (!tile) CannotRun("the simulated flights lie off the tiling");
    const mapbuild::TileBounds here = mapbuild::BoundsOf(*tile);
    const long rowStep = std::lround((here.north - here.south) * 60000);
    const long colStep = std::lround((here.east - here.west) * 60000);

    const double writeStart = Now();
    const int perBlock = static_cast<int>(texts.size());
    for (long i = 0; i < logs; ++i) {
        const long source = i % perBlock;
        const long block = (i / perBlock) % (kBlocks * kBlocks);
        const long copy = i / (perBlock * kBlocks * kBlocks); // a few metres each
        const fs::path dir = tmp / "logs" / std::to_string(i / 1000);
        if (i % 1000 == 0) fs::create_directories(dir);
        const std::string data =
            sim::MovedLog(texts[static_cast<std::size_t>(source)],
                          block / kBlocks * rowStep + 3 * copy, block % kBlocks * colStep);
        char name[32];
        std::snprintf(name, sizeof name, "%06ld.igc", i);
        std::ofstream(dir / name, std::ios::binary)
            .write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    const double writeSeconds = Now() - writeStart;
    const double megabytes = static_cast<double>(Bytes(tmp / "logs", ".igc")) / 1e6;
    std::printf("archive: %ld logs, %.0f MB (copies of %d simulated flights on %d x %d blocks of "
                "tiles), written in %.1f s; %u cores\n",
                logs, megabytes, perBlock, kBlocks, kBlocks, writeSeconds, slots);
    std::fflush(stdout);

    const std::string cd = "cd " + Quote(tmp.string()) +
                           " && export PATH=" + Quote(fs::path(build).parent_path().string()) +
                           ":\"$PATH\" && ";
    // The reference: one run on every core.
    const Cost single = Timed(cd + "vyl-build --quiet --tiles single logs >single.log");
    // The recipe: batches of logs, one job a core, a tiled partial a job, then the merge.
    fs::create_directories(tmp / "parts");
    const std::string batches =
        "find logs -iname '*.igc' | parallel --will-cite -n " + std::to_string(perJob);
    const Cost jobs = Timed(cd + batches +
                            " --joblog jobs.log vyl-build --quiet -j 1 --tiled --partial "
                            "parts/{#}.vylp {} >/dev/null");
    const Cost merge = Timed(cd + "vyl-build --merge --tiles tiles parts/*.vylp >merge.log");
    // What parallel itself costs: the same jobs, each running nothing.
    const Cost dispatch = Timed(cd + batches + " true");
    const int jobCount = JobCount(tmp / "jobs.log");
    if (jobCount == 0) CannotRun("parallel's job log is empty");
    int tiles = 0;
    for (const auto& e : fs::directory_iterator(tmp / "tiles"))
        tiles += e.path().extension() == ".vyl";
    const bool same = std::system((cd + "diff -r single tiles >/dev/null").c_str()) == 0;
    const double partsMb = static_cast<double>(Bytes(tmp / "parts", ".vylp")) / 1e6;

    const double n = static_cast<double>(logs);
    const double wall = jobs.wall + merge.wall;
    const double cpu = jobs.cpu + merge.cpu;
    std::printf("single run (vyl-build --tiles, %u threads): %.1f s wall, %.1f s CPU: %.0f logs/s, "
                "%.0f MB/s; %d tiles\n",
                slots, single.wall, single.cpu, n / single.wall, megabytes / single.wall, tiles);
    std::printf("pipeline (parallel -n %ld: %d jobs of vyl-build -j 1 --tiled --partial, then "
                "--merge --tiles): %.1f s wall, %.1f s CPU: %.0f logs/s, %.0f MB/s\n",
                perJob, jobCount, wall, cpu, n / wall, megabytes / wall);
    std::printf("  the jobs: %.1f s wall, %.1f s CPU: %.2f ms CPU a log, %.1f ms a MB\n", jobs.wall,
                jobs.cpu, jobs.cpu / n * 1000, jobs.cpu / megabytes * 1000);
    std::printf("  outside vyl-build: parallel's dispatch (the same jobs running true) %.1f s "
                "wall, %.1f s CPU; the merge %.2f s wall, %.2f s CPU: %.0f ms a tile, %.1f ms a "
                "partial file, %.1f MB of partials (%.0f KB a job)\n",
                dispatch.wall, dispatch.cpu, merge.wall, merge.cpu, merge.wall / tiles * 1000,
                merge.wall / jobCount * 1000, partsMb, partsMb * 1000 / jobCount);
    std::fflush(stdout);

    // Across machines the README packs each job's logs into one tar, so that a job needs one
    // transfer and not one a log; here the packing and a node's unpacking, without the network
    // between them.
    const Cost pack = Timed(cd + "mkdir batches && find logs -iname '*.igc' | split -l " +
                            std::to_string(perJob) +
                            " -d -a 5 - batches/job- && ls batches/job-????? | parallel "
                            "--will-cite tar -cf {}.tar -T {}");
    const double tarMb = static_cast<double>(Bytes(tmp / "batches", ".tar")) / 1e6;
    const Cost unpack = Timed(cd + "ls batches/job-?????.tar | parallel --will-cite "
                                   "'mkdir {.}.d && tar -xf {} -C {.}.d && rm -rf {.}.d'");
    fs::remove_all(tmp / "batches");
    std::printf("  moving the logs: packing a tar a job %.1f s wall, %.1f s CPU; unpacking on "
                "the nodes %.1f s wall, %.1f s CPU; over the network (none here) %.0f MB of "
                "tars out, %.1f MB of partials back\n",
                pack.wall, pack.cpu, unpack.wall, unpack.cpu, tarMb, partsMb);
    std::fflush(stdout);

    // One log a job, the README's first recipe: what a job costs beyond its log.
    const long few = std::min<long>(logs, kOneLogPerJobLogs);
    fs::create_directories(tmp / "one");
    const Cost one = Timed(cd + "find logs -iname '*.igc' | sort | head -n " + std::to_string(few) +
                           " | parallel --will-cite vyl-build --quiet -j 1 --tiled --partial "
                           "one/{#}.vylp {} >/dev/null");
    const double fewLogs = static_cast<double>(few);
    const double perLog = jobs.cpu / n;
    std::printf("one log a job (%ld logs): %.1f s wall, %.1f s CPU: %.0f logs/s; a job costs "
                "%.0f ms CPU beyond its log\n",
                few, one.wall, one.cpu, fewLogs / one.wall,
                std::max(0.0, one.cpu / fewLogs - perLog) * 1000);

    int misses = 0;
    const auto limit = [&](const char* what, double value, double max) {
        const bool ok = value <= max;
        std::printf("%s: %.2f (limit %.2f)%s\n", what, value, max, ok ? "" : "  MISSED");
        misses += !ok;
    };
    std::printf("tiles of the pipeline equal the single run's: %s\n", same ? "yes" : "NO");
    limit("pipeline's CPU over the single run's", cpu / single.cpu, kMaxPipelineOverSingleRun);
    limit("merge's share of the pipeline's CPU", merge.cpu / cpu, kMaxMergeShare);
    RemoveTemp();
    if (!same || misses) {
        std::printf("Some cases missed their limits\n");
        return 1;
    }
    std::printf("All cases within limits\n");
    return 0;
}
