// vyl-sample: writes demo thermal maps and, if asked, IGC logs of simulated flights over the
// same synthetic landscape. Everything follows from the seed: terrain of hills and ridges,
// thermals strongest on sun-facing slopes, weak over valleys and lakes, patches without data,
// varying time information, airports on flat ground, and gliders that take off there, glide
// between the thermals, circle in them and land. The scenarios are flights whose air is known,
// for checking what a map builder makes of hard cases.
#include "tools/sim/FlightSim.h"
#include "tools/sim/Landscape.h"
#include "tools/sim/Scenarios.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace {

const char* const kUsage =
    "usage: vyl-sample [--seed N] [--dir DIR] [--flights N] [--igc-dir DIR] [--scenarios DIR]\n"
    "Writes two demo maps from a synthetic landscape into DIR (default: the current folder):\n"
    "  demo-ridges.vyl (with airports) and demo-lakes.vyl (without).\n"
    "  --seed N       the landscape and the flights follow from N (default 1)\n"
    "  --dir DIR      folder for the maps\n"
    "  --flights N    also write N simulated glider flights over the ridge landscape as IGC\n"
    "                 logs flight-001.igc ..., with simulated-thermals.csv listing every climb\n"
    "                 flown (the columns of vyl-build --thermals) and airfields.cup, the\n"
    "                 landscape's airfields for vyl-build --airports\n"
    "  --igc-dir DIR  folder for the logs (default DIR/flights)\n"
    "  --scenarios DIR\n"
    "                 also write flights whose air is known, each over its own part of the\n"
    "                 ridge landscape, as NAME.igc with NAME.truth.csv: for every second of\n"
    "                 the log the position, the vertical speed of the air (m/s) and the phase\n"
    "                 (ground, launch, engine, approach or free)\n"
    "The maps depend on the seed only, never on the flights.\n";

bool ParseCount(const char* text, std::uint32_t& out) {
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end && ptr != text;
}

bool WriteText(const std::filesystem::path& path, const std::string& text, std::string& error) {
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    if (!f) {
        error = "cannot write " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    const int writeErrno = errno;
    if (std::fclose(f) != 0 || !written) {
        error =
            "cannot write " + path.string() + ": " + std::strerror(written ? errno : writeErrno);
        return false;
    }
    return true;
}

std::string IsoUtc(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

} // namespace

int main(int argc, char** argv) {
    std::uint32_t seed = 1, flights = 0;
    std::filesystem::path dir = ".", igcDir, scenarioDir;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--seed" && hasValue) {
            if (!ParseCount(argv[++i], seed)) {
                std::fprintf(stderr, "vyl-sample: --seed takes a whole number, not '%s'\n",
                             argv[i]);
                return 2;
            }
        } else if (a == "--flights" && hasValue) {
            if (!ParseCount(argv[++i], flights) || flights > 999) {
                std::fprintf(stderr, "vyl-sample: --flights takes 0 to 999, not '%s'\n", argv[i]);
                return 2;
            }
        } else if (a == "--dir" && hasValue) {
            dir = argv[++i];
        } else if (a == "--igc-dir" && hasValue) {
            igcDir = argv[++i];
        } else if (a == "--scenarios" && hasValue) {
            scenarioDir = argv[++i];
        } else {
            std::fprintf(stderr, "vyl-sample: unknown option or missing value: %s\n%s", a.c_str(),
                         kUsage);
            return 2;
        }
    }
    if (igcDir.empty()) igcDir = dir / "flights";

    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string error;
    for (const sim::DemoSpec& d : sim::DemoSpecs()) {
        const auto path = dir / d.fileName;
        if (!sim::WriteDemoMap(path.string(), d, seed, error)) {
            std::fprintf(stderr, "vyl-sample: %s\n", error.c_str());
            return 1;
        }
        std::printf("%s\n", path.string().c_str());
    }
    if (!scenarioDir.empty()) {
        std::filesystem::create_directories(scenarioDir, ec);
        if (ec) {
            std::fprintf(stderr, "vyl-sample: cannot create the folder %s: %s\n",
                         scenarioDir.string().c_str(), ec.message().c_str());
            return 1;
        }
        const sim::Sky sky(seed, sim::DemoSpecs().front());
        for (const sim::ScenarioLog& s : sim::SimulateScenarios(sky, seed)) {
            for (const auto& [path, text] :
                 {std::pair{scenarioDir / (s.name + ".igc"), &s.igc},
                  std::pair{scenarioDir / (s.name + ".truth.csv"), &s.truth}}) {
                if (!WriteText(path, *text, error)) {
                    std::fprintf(stderr, "vyl-sample: %s\n", error.c_str());
                    return 1;
                }
                std::printf("%s\n", path.string().c_str());
            }
        }
    }
    if (flights == 0) return 0;

    std::filesystem::create_directories(igcDir, ec);
    if (ec) {
        std::fprintf(stderr, "vyl-sample: cannot create the folder %s: %s\n",
                     igcDir.string().c_str(), ec.message().c_str());
        return 1;
    }
    const sim::Sky sky(seed, sim::DemoSpecs().front());
    std::string csv = "file,flight,start_utc,duration_s,lat,lon,climb_ms,gain_m\n";
    for (std::uint32_t k = 0; k < flights; ++k) {
        const sim::SimulatedFlight f = sim::SimulateFlight(sky, seed, static_cast<int>(k));
        char name[32];
        std::snprintf(name, sizeof name, "flight-%03u.igc", k + 1);
        const auto path = igcDir / name;
        if (!WriteText(path, f.igc, error)) {
            std::fprintf(stderr, "vyl-sample: %s\n", error.c_str());
            return 1;
        }
        for (const sim::FlownClimb& c : f.climbs) {
            char line[200];
            std::snprintf(line, sizeof line, "%s,1,%s,%d,%.6f,%.6f,%.2f,%.0f\n", name,
                          IsoUtc(c.start).c_str(), c.duration, c.lat, c.lon, c.climb, c.gain);
            csv += line;
        }
        std::printf("%s\n", path.string().c_str());
    }
    // The landscape's airfields as flight computers list them, for vyl-build --airports.
    std::string cup = "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n";
    int number = 0;
    for (const sim::AirportCell& a : sky.airports()) {
        auto dm = [](double deg, int width, char hemisphere) {
            const long milli = std::lround(deg * 60000.0);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%0*ld%02ld.%03ld%c", width, milli / 60000,
                          milli % 60000 / 1000, milli % 1000, hemisphere);
            return std::string(buf);
        };
        double x = 0, y = 0;
        sky.toLocal(sky.rowLatitude(a.row), sky.colLongitude(a.col), x, y);
        char line[200];
        ++number;
        std::snprintf(line, sizeof line, "\"Sim Field %d\",SIM%d,XX,%s,%s,%.0fm,2,,,,\r\n", number,
                      number, dm(sky.rowLatitude(a.row), 2, 'N').c_str(),
                      dm(sky.colLongitude(a.col), 3, 'E').c_str(), sky.elevation(x, y));
        cup += line;
    }
    const auto cupPath = igcDir / "airfields.cup";
    if (!WriteText(cupPath, cup, error)) {
        std::fprintf(stderr, "vyl-sample: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", cupPath.string().c_str());
    const auto csvPath = igcDir / "simulated-thermals.csv";
    if (!WriteText(csvPath, csv, error)) {
        std::fprintf(stderr, "vyl-sample: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", csvPath.string().c_str());
    return 0;
}
