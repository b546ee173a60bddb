// vyl-thermaldb-bench: writes a thermal database of a million simulated thermals (100,000
// flights of ten climbs each, over the Alps, most of them at a few thousand favoured places),
// then asks for the thermals near one place again and again, a new place each time, and states
// the median time of a question against its limit of 16 ms (the window's "what's here" must
// answer at once). The writing's time is printed with no limit. Exits with 1 when a case misses
// its limit, 2 when the benchmark cannot run.
//
// usage: vyl-thermaldb-bench [THERMALS] [QUESTIONS]
#include "thermaldb/ThermalDb.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kLimitMs = 16.0;
constexpr double kRadiusMetres = 2000.0;

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

std::string LoadAverage() {
    double load[3] = {};
    if (getloadavg(load, 3) != 3) return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    const long thermalCount = argc > 1 ? std::atol(argv[1]) : 1000000;
    const long questions = argc > 2 ? std::atol(argv[2]) : 2000;
    if (thermalCount < 10 || questions < 1) {
        std::fprintf(stderr, "usage: vyl-thermaldb-bench [THERMALS] [QUESTIONS]\n");
        return 2;
    }
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::temp_directory_path(ec) /
                                      ("vyl-thermaldb-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "vyl-thermaldb-bench: cannot make %s: %s\n", dir.c_str(),
                     ec.message().c_str());
        return 2;
    }
    const std::string path = (dir / "archive.vyldb").string();

    // Favoured places over 45-48 N, 6-16 E; seven climbs in ten at one of them (within 300 m),
    // the rest anywhere.
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::pair<double, double>> places(5000);
    for (auto& p : places)
        p = {45.0 + 3.0 * unit(random), 6.0 + 10.0 * unit(random)};
    const long flightCount = thermalCount / 10;
    std::vector<thermaldb::FlightRecord> flights(static_cast<std::size_t>(flightCount));
    std::vector<std::pair<double, double>> positions;
    for (long f = 0; f < flightCount; ++f) {
        thermaldb::FlightRecord& flight = flights[static_cast<std::size_t>(f)];
        flight.fingerprint = random();
        flight.log = "archive/" + std::to_string(f) + ".igc";
        flight.gliderType = "LS 4";
        flight.aircraftKind = "glider";
        flight.polar = "LS-4";
        flight.takeoffTime = 1500000000 + f * 1800;
        flight.landingTime = flight.takeoffTime + 5 * 3600;
        for (int k = 0; k < 10; ++k) {
            thermaldb::ThermalRecord t;
            if (unit(random) < 0.7) {
                const auto& p = places[random() % places.size()];
                t.lat = p.first + (unit(random) - 0.5) * 0.005;
                t.lon = p.second + (unit(random) - 0.5) * 0.008;
            } else {
                t.lat = 45.0 + 3.0 * unit(random);
                t.lon = 6.0 + 10.0 * unit(random);
            }
            t.start = flight.takeoffTime + 1200 + k * 1500;
            t.duration = 300;
            t.climb = 0.5 + 3.0 * unit(random);
            t.airRise = t.climb + 0.8;
            t.base = 900.0;
            t.top = 900.0 + t.climb * 300.0;
            flight.thermals.push_back(t);
            positions.push_back({t.lat, t.lon});
        }
    }

    std::printf("load average before: %s\n", LoadAverage().c_str());
    const auto writeStart = std::chrono::steady_clock::now();
    fileio::Error error;
    if (!thermaldb::WriteThermalDb(path, std::move(flights), {false, "vyl-thermaldb-bench"},
                                   error)) {
        std::fprintf(stderr, "vyl-thermaldb-bench: %s\n", error.message().c_str());
        std::filesystem::remove_all(dir, ec);
        return 2;
    }
    const double writeMs = Ms(std::chrono::steady_clock::now() - writeStart);
    const auto size = std::filesystem::file_size(path, ec);
    std::printf("written: %ld flights, %ld thermals, %.1f MB in %.2f s (no limit)\n", flightCount,
                flightCount * 10, static_cast<double>(size) / 1e6, writeMs / 1000.0);

    const auto openStart = std::chrono::steady_clock::now();
    const auto db = thermaldb::ThermalDb::Open(path, error);
    if (!db) {
        std::fprintf(stderr, "vyl-thermaldb-bench: %s\n", error.message().c_str());
        std::filesystem::remove_all(dir, ec);
        return 2;
    }
    const double openMs = Ms(std::chrono::steady_clock::now() - openStart);

    // Each question at a place pilots flew (a thermal's), moved by up to a kilometre.
    std::vector<double> times;
    std::size_t found = 0;
    for (long q = 0; q < questions; ++q) {
        const auto& p = positions[random() % positions.size()];
        const double lat = p.first + (unit(random) - 0.5) * 0.018;
        const double lon = p.second + (unit(random) - 0.5) * 0.026;
        const auto start = std::chrono::steady_clock::now();
        found += db->thermalsNear(lat, lon, kRadiusMetres).size();
        times.push_back(Ms(std::chrono::steady_clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double p90 = times[times.size() * 9 / 10];
    const bool ok = median <= kLimitMs;
    std::printf("opened in %.2f ms\n", openMs);
    std::printf("thermals within %.0f m of a place: median %.3f ms (limit %.0f ms), 90%% within "
                "%.3f ms, slowest %.3f ms; %.1f thermals a question, %ld questions%s\n",
                kRadiusMetres, median, kLimitMs, p90, times.back(),
                static_cast<double>(found) / static_cast<double>(questions), questions,
                ok ? "" : "  MISSED");
    std::printf("load average after: %s\n", LoadAverage().c_str());
    std::filesystem::remove_all(dir, ec);
    if (!ok) return 1;
    std::printf("All cases within limits\n");
    return 0;
}
