// vyl-build-bench: times the real vyl-build program on a few hundred megabytes of flight logs
// against reading the same files and counting their lines, in the same run. The logs are
// copies of real ones, each copy a distinct flight (its positions moved by a few metres, so
// that no two copies count as the same flight), written to a temporary folder and removed at
// the end. Prints one line per case with its figure and its limit; exits with 1 when a case
// misses its limit, 2 when the benchmark cannot run.
//
// usage: vyl-build-bench VYL-BUILD IGC-DIR [MEGABYTES]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kMaxBuildOverRead = 10.0;   // one thread against reading the files
constexpr double kMaxTwoOverOneThread = 0.6; // two threads against one
constexpr double kMaxMemoryGrowth = 1.25;    // peak memory, twice the logs against once
constexpr int kRepetitions = 3;

// The map's centre for the timed builds: over the longest of the real flights.
constexpr const char* kOrigin = "41.55,13.0";

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The log with every B record's latitude moved north by `shift` thousandths of a minute.
std::string MovedCopy(const std::string& log, int shift) {
    std::string out;
    out.reserve(log.size());
    std::size_t pos = 0;
    while (pos < log.size()) {
        std::size_t end = log.find('\n', pos);
        end = end == std::string::npos ? log.size() : end + 1;
        std::string line = log.substr(pos, end - pos);
        pos = end;
        bool digits = line.size() >= 15 && line[0] == 'B';
        for (std::size_t i = 7; digits && i < 14; ++i)
            digits = line[i] >= '0' && line[i] <= '9';
        if (digits) {
            const int deg = std::stoi(line.substr(7, 2));
            const int milli = std::stoi(line.substr(9, 5)) + shift;
            const int total = std::clamp(deg * 60000 + milli, 0, 89 * 60000);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%02d%05d", total / 60000, total % 60000);
            line.replace(7, 7, buf, 7);
        }
        out += line;
    }
    return out;
}

// Copies of the logs of src into dir until they hold at least `bytes`; returns their files.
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
            const std::string data = MovedCopy(logs[i], copy);
            std::ofstream(file, std::ios::binary)
                .write(data.data(), static_cast<std::streamsize>(data.size()));
            written += static_cast<std::int64_t>(data.size());
            files.push_back(file);
        }
    }
    return files;
}

struct Run {
    double seconds = 0;
    double cpu = 0;  // user and system time of the program
    long peakKb = 0; // peak resident memory of the program
    int status = -1;
};

// Runs the program with args, its output to log; wall time and peak memory from the kernel.
Run RunProgram(const std::vector<std::string>& args, const fs::path& log) {
    Run r;
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::FILE* f = std::freopen(log.c_str(), "w", stdout);
        if (f) dup2(fileno(stdout), 2);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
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

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: vyl-build-bench VYL-BUILD IGC-DIR [MEGABYTES]\n");
        return 2;
    }
    const std::string builder = argv[1];
    const fs::path source = argv[2];
    const double megabytes = argc > 3 ? std::atof(argv[3]) : 200.0;

    std::vector<std::string> logs;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(source, ec))
        if (e.path().extension() == ".igc") logs.push_back(Slurp(e.path()));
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
    // Two halves: the timed builds read both, the memory check compares one with both.
    const auto half = static_cast<std::int64_t>(megabytes * 1e6 / 2);
    int copy = 0;
    const auto first = WriteCopies(logs, tmp / "a", half, copy);
    auto all = first;
    const auto second = WriteCopies(logs, tmp / "b", half, copy);
    all.insert(all.end(), second.begin(), second.end());
    std::int64_t bytes = 0;
    for (const auto& f : all)
        bytes += static_cast<std::int64_t>(fs::file_size(f));

    std::printf("load average before: %s\n", LoadAverage().c_str());
    auto build = [&](const std::vector<std::string>& dirs, int jobs, bool origin) {
        std::vector<std::string> args = {builder, "--quiet", "-j", std::to_string(jobs)};
        if (origin) args.insert(args.end(), {"--origin", kOrigin});
        args.insert(args.end(), dirs.begin(), dirs.end());
        args.insert(args.end(), {"-o", (tmp / "out.vyl").string()});
        return RunProgram(args, tmp / "build.log");
    };
    const std::vector<std::string> both = {(tmp / "a").string(), (tmp / "b").string()};

    // The cases in turn, repeated, so that a passing disturbance touches each alike.
    std::vector<double> read, one, two, readCpu, oneCpu, twoCpu;
    std::int64_t lines = 0;
    long peakAll = 0;
    bool failed = false;
    for (int rep = 0; rep < kRepetitions && !failed; ++rep) {
        double cpu = 0;
        read.push_back(ReadAndCount(all, lines, cpu));
        readCpu.push_back(cpu);
        const Run r1 = build(both, 1, true);
        const Run r2 = build(both, 2, true);
        failed = r1.status != 0 || r2.status != 0;
        one.push_back(r1.seconds);
        two.push_back(r2.seconds);
        oneCpu.push_back(r1.cpu);
        twoCpu.push_back(r2.cpu);
        peakAll = std::max(peakAll, r1.peakKb);
    }
    const std::string summary = Slurp(tmp / "build.log");
    if (failed) {
        std::printf("vyl-build failed:\n%s", summary.c_str());
        fs::remove_all(tmp, ec);
        return 2;
    }
    const Run half1 = build({(tmp / "a").string()}, 1, true);
    const Run placed = build(both, 1, false);
    std::printf("load average after: %s\n\n", LoadAverage().c_str());

    // The fixes the builder read, from its summary: "(... MB, N fixes)".
    std::int64_t fixes = 0;
    if (const auto at = summary.find(" fixes)"); at != std::string::npos) {
        const auto open = summary.rfind(", ", at);
        if (open != std::string::npos) fixes = std::atoll(summary.c_str() + open + 2);
    }
    const double mb = static_cast<double>(bytes) / 1e6;
    const double tRead = Median(read), t1 = Median(one), t2 = Median(two);
    std::printf("logs: %zu files, %.1f MB, %lld lines, %lld fixes (copies of %zu real logs)\n",
                all.size(), mb, static_cast<long long>(lines), static_cast<long long>(fixes),
                logs.size());
    std::printf("read and count lines: %.3f s  (%.0f MB/s, %.3f s processor time)\n", tRead,
                mb / tRead, Median(readCpu));

    bool missed = false;
    auto verdict = [&](bool ok) {
        missed = missed || !ok;
        return ok ? "" : "  MISSED";
    };
    const double ratio1 = t1 / tRead;
    std::printf("build, 1 thread: %.2f x reading  (median %.3f s, %.1f MB/s, %.2f M fixes/s, "
                "limit %.0f x)%s\n",
                ratio1, t1, mb / t1, static_cast<double>(fixes) / t1 / 1e6, kMaxBuildOverRead,
                verdict(ratio1 <= kMaxBuildOverRead));
    const double ratio2 = t2 / t1;
    std::printf("build, 2 threads: %.2f x one thread  (median %.3f s, %.1f MB/s, %.2f M fixes/s, "
                "limit %.1f x)%s\n",
                ratio2, t2, mb / t2, static_cast<double>(fixes) / t2 / 1e6, kMaxTwoOverOneThread,
                verdict(ratio2 <= kMaxTwoOverOneThread));
    const double growth = static_cast<double>(peakAll) / static_cast<double>(half1.peakKb);
    std::printf("peak memory, twice the logs: %.2f x  (%.1f MB for %.0f MB of logs, %.1f MB for "
                "%.0f MB, limit %.2f x)%s\n",
                growth, static_cast<double>(half1.peakKb) / 1024, mb / 2,
                static_cast<double>(peakAll) / 1024, mb, kMaxMemoryGrowth,
                verdict(half1.status == 0 && growth <= kMaxMemoryGrowth));
    // On a busy machine the wall times above suffer; processor time does less.
    std::printf("processor time, 1 thread: %.2f x reading's  (%.3f s; 2 threads %.3f s; no "
                "limit)\n",
                Median(oneCpu) / Median(readCpu), Median(oneCpu), Median(twoCpu));
    std::printf("build without --origin (two passes), 1 thread: %.2f x reading  (%.3f s; no "
                "limit)\n",
                placed.seconds / tRead, placed.seconds);
    std::printf(missed ? "\nSome cases missed their limits.\n" : "\nAll cases within limits.\n");
    fs::remove_all(tmp, ec);
    return missed ? 1 : 0;
}
