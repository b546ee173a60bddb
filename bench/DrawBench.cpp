// The redraw at the largest client against the memory floor: DrawMap on the real drawing path,
// and in the same run filling the same frame with one colour and copying it. Prints the ratio
// of every case's median to the fill's median and the heap allocations per redraw, and exits
// with 1 when a case misses its limit.
#include "bench/AllocationCounter.h"
#include "bench/BenchMap.h"

#include "mapfile/MapFile.h"
#include "mapview/ColorMaps.h"
#include "mapview/GridRenderer.h"
#include "platform/Canvas.h"
#include "platform/WindowFont.h"

#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1300; // the largest client
constexpr int kHeight = 1100;
// Zoom 1 in "10 Colors" without overlays is the common view: it has the tighter limit.
constexpr double kPlainZoom1Limit = 3.0;
constexpr double kLimit = 5.0;
constexpr const char* kFill = "fill";
constexpr const char* kCopy = "memcpy";

struct Case {
    int zoom;
    int colorMap;
    bool timeInfo;
    bool overlays; // latitude and longitude grid plus airport markers

    std::string name() const {
        return "draw/z" + std::to_string(zoom) + "/colors-" + mapview::ColorMapAt(colorMap).option +
               (timeInfo ? "/time" : "/notime") + (overlays ? "/latlon+airports" : "/plain");
    }
    double limit() const {
        return zoom == 1 && colorMap == mapview::kTenColors && !overlays ? kPlainZoom1Limit
                                                                         : kLimit;
    }
};

struct Bench {
    std::string mapPath;
    mapfile::TMapHeader header;
    QImage frame{kWidth, kHeight, QImage::Format_RGB32};
    QImage copy{kWidth, kHeight, QImage::Format_RGB32};
    // The most allocations per redraw seen in any repetition of a case.
    std::map<std::string, double> allocations;
};
Bench* g_bench = nullptr;

void Draw(benchmark::State& state, const Case& c) {
    platform::Canvas canvas(&g_bench->frame);
    mapview::TViewState view;
    view.MapFileName = g_bench->mapPath;
    view.Header = g_bench->header;
    view.Zoom = c.zoom;
    view.CentreCol = view.CentreRow = 600;
    view.ClimbPalette = mapview::kDefaultClimbPalette;
    mapview::DisplayOptions options;
    options.colorMap = c.colorMap;
    options.useTimeInfo = c.timeInfo;
    options.axis = c.overlays ? mapview::kLatLonGrid : mapview::kNoAxis;
    options.markAirports = c.overlays;
    mapview::GridRenderer renderer;
    std::string error;
    // Warm-up: the first redraws size the read buffer and fill the text cache.
    for (int i = 0; i < 3; ++i)
        if (!renderer.DrawMap(canvas, view, options, error)) {
            state.SkipWithError(error.c_str());
            return;
        }

    const std::uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        renderer.DrawMap(canvas, view, options, error);
        benchmark::ClobberMemory();
    }
    const double perRedraw = double(bench::AllocationCount() - before) / double(state.iterations());
    state.counters["allocs"] = perRedraw;
    double& worst = g_bench->allocations[c.name()];
    worst = std::max(worst, perRedraw);
}

void Fill(benchmark::State& state) {
    QImage& frame = g_bench->frame;
    for (auto _ : state) {
        frame.fill(0xFF336699u);
        benchmark::ClobberMemory();
    }
}

void Copy(benchmark::State& state) {
    const uchar* from = g_bench->frame.constBits();
    uchar* to = g_bench->copy.bits();
    const auto bytes = static_cast<std::size_t>(g_bench->frame.sizeInBytes());
    for (auto _ : state) {
        std::memcpy(to, from, bytes);
        benchmark::ClobberMemory();
    }
}

// Prints as the console does and keeps every case's median real time.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(OO_Tabular) {} // no colour codes in logs
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" &&
                !run.error_occurred)
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians; // microseconds
};

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string text;
    std::getline(in, text);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setFont(platform::WindowFont());

    // Repetitions in random order spread any disturbance of the machine over all cases alike;
    // flags given on the command line come later and win.
    std::vector<char*> args{argv[0]};
    std::string defaults[] = {"--benchmark_enable_random_interleaving=true",
                              "--benchmark_repetitions=20", "--benchmark_min_time=0.05",
                              "--benchmark_display_aggregates_only=true"};
    for (std::string& d : defaults)
        args.push_back(d.data());
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;

    bench::BenchMapFile map;
    if (map.path().empty()) {
        std::fprintf(stderr, "cannot write the benchmark map\n");
        return 2;
    }
    Bench b;
    b.mapPath = map.path();
    std::string error;
    const auto text = mapfile::LoadMapText(b.mapPath, {}, error);
    if (!text) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    b.header = text->header;
    b.frame.fill(0xFFD4D0C8u);
    b.copy.fill(0xFF000000u);
    g_bench = &b;

    std::vector<Case> cases;
    for (int zoom = 1; zoom <= 4; ++zoom)
        for (int colors = 0; colors < static_cast<int>(mapview::ColorMaps().size()); ++colors)
            for (bool time : {true, false})
                for (bool overlays : {false, true})
                    cases.push_back({zoom, colors, time, overlays});
    benchmark::RegisterBenchmark(kFill, Fill)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark(kCopy, Copy)->Unit(benchmark::kMicrosecond)->UseRealTime();
    for (const Case& c : cases)
        benchmark::RegisterBenchmark(c.name().c_str(), [c](benchmark::State& s) { Draw(s, c); })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();

    std::printf("load average before: %s\n", LoadAverage().c_str());
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("load average after: %s\n\n", LoadAverage().c_str());

    const auto fill = reporter.medians.find(kFill);
    if (fill == reporter.medians.end() || fill->second <= 0.0) {
        std::printf("no median for %s: nothing to compare with\n", kFill);
        return 2;
    }
    bool missed = false;
    if (const auto copy = reporter.medians.find(kCopy); copy != reporter.medians.end())
        std::printf("%s: %.2f  (median %.1f us, fill %.1f us)\n", kCopy,
                    copy->second / fill->second, copy->second, fill->second);
    for (const Case& c : cases) {
        const auto m = reporter.medians.find(c.name());
        if (m == reporter.medians.end()) continue; // filtered out
        const double ratio = m->second / fill->second;
        const double allocs = b.allocations[c.name()];
        const bool ok = ratio <= c.limit() && allocs == 0.0;
        missed |= !ok;
        std::printf("%s: %.2f  (median %.1f us, fill %.1f us, %g allocations per redraw, "
                    "limit %.0f x fill)%s\n",
                    c.name().c_str(), ratio, m->second, fill->second, allocs, c.limit(),
                    ok ? "" : "  MISSED");
    }
    std::printf(missed ? "\nSome cases missed their limits.\n" : "\nAll cases within limits.\n");
    return missed ? 1 : 0;
}
