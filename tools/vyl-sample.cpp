// vyl-sample: writes demo thermal maps and, if asked, IGC logs of simulated flights over the
// same synthetic landscape. Everything follows from the seed: terrain of hills and ridges,
// thermals strongest on sun-facing slopes, weak over valleys and lakes, patches without data,
// varying time information, airports on flat ground, and gliders that take off there, glide
// between the thermals, circle in them and land. The scenarios are flights whose air is known,
// for checking what a map builder makes of hard cases.
#include "cli/Arguments.h"
#include "cup/Cup.h"
#include "fileio/Files.h"
#include "mapbuild/Report.h"
#include "mapfile/Geo.h"
#include "terrain/Terrain.h"
#include "tools/sim/FlightSim.h"
#include "tools/sim/Landscape.h"
#include "tools/sim/Scenarios.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kUsage =
    "usage: vyl-sample [--seed N] [--dir DIR] [--flights N] [--igc-dir DIR] [--scenarios DIR]\n"
    "                  [--trigger-flights DIR]\n"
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
    "                 (ground, launch, engine, approach, free or manoeuvre)\n"
    "  --trigger-flights DIR\n"
    "                 also write ten flights that each climb once in a column rising from a\n"
    "                 known trigger point and leaning with a wind that grows with height, as\n"
    "                 trigger-01.igc ..., with trigger-points.csv (where each climb's air left\n"
    "                 the ground, and the wind) and terrain.tif, the landscape's heights as a\n"
    "                 GeoTIFF for vyl-build --terrain\n"
    "The maps depend on the seed only, never on the flights.\n";

struct Options {
    std::uint32_t seed = 1;
    std::uint32_t flights = 0;
    fs::path dir = ".", igcDir, scenarioDir, triggerDir;
};

Options Parse(const cli::Program& program, int argc, char** argv) {
    Options o;
    cli::Arguments args(program, argc, argv);
    while (args.next()) {
        if (args.option("--seed"))
            o.seed = static_cast<std::uint32_t>(args.whole(0, 4294967295));
        else if (args.option("--flights"))
            o.flights = static_cast<std::uint32_t>(args.whole(0, 999));
        else if (args.option("--dir"))
            o.dir = args.value();
        else if (args.option("--igc-dir"))
            o.igcDir = args.value();
        else if (args.option("--scenarios"))
            o.scenarioDir = args.value();
        else if (args.option("--trigger-flights"))
            o.triggerDir = args.value();
        else if (args.flag("-h", "--help"))
            program.help();
        else
            args.unknown();
    }
    if (o.igcDir.empty()) o.igcDir = o.dir / "flights";
    return o;
}

// Writes one output whole, its folder made first, and names it; a failure ends the program.
void Write(const cli::Program& program, const fs::path& path, std::string_view bytes) {
    fileio::Error error;
    if (!fileio::CreateFolderOf(path.string(), error) ||
        !fileio::WriteFileAtomically(path.string(), bytes, error))
        program.fail(error.message());
    std::printf("%s\n", path.string().c_str());
}

// The landscape's airfields as flight computers list them, for vyl-build --airports.
std::string AirfieldsCup(const sim::Sky& sky) {
    std::vector<cup::Waypoint> fields;
    for (const sim::AirportCell& a : sky.airports()) {
        const std::string number = std::to_string(fields.size() + 1);
        cup::Waypoint w;
        w.name = "Sim Field " + number;
        w.code = "SIM" + number;
        w.country = "XX";
        w.lat = sky.rowLatitude(a.row);
        w.lon = sky.colLongitude(a.col);
        double x = 0, y = 0;
        sky.toLocal(w.lat, w.lon, x, y);
        char elevation[32];
        std::snprintf(elevation, sizeof elevation, "%.0fm", sky.elevation(x, y));
        w.elevation = elevation;
        w.style = cup::kGrassAirfield;
        fields.push_back(std::move(w));
    }
    cup::WriteOptions options;
    options.quoteCodes = false; // as the airfield files of the landscape have always been
    return cup::FormatCup(fields, options);
}

// The ridge landscape's ground as a terrain model: one pixel a cell of the map, centred on the
// cell's position, in WGS 84.
void WriteLandscapeDem(const cli::Program& program, const sim::Sky& sky, const fs::path& path) {
    terrain::DemRaster dem;
    dem.width = dem.height = mapfile::kGridSize;
    const double colStep = sky.colLongitude(1.0) - sky.colLongitude(0.0);
    const double rowStep = sky.rowLatitude(1.0) - sky.rowLatitude(0.0);
    dem.geoTransform = {sky.colLongitude(-0.5), colStep, 0.0, sky.rowLatitude(-0.5), 0.0, rowStep};
    dem.heights.resize(static_cast<std::size_t>(dem.width) * static_cast<std::size_t>(dem.height));
    for (int r = 0; r < dem.height; ++r)
        for (int c = 0; c < dem.width; ++c)
            dem.heights[static_cast<std::size_t>(r) * static_cast<std::size_t>(dem.width) +
                        static_cast<std::size_t>(c)] =
                static_cast<float>(sim::GroundElevation(sky.terrain(), r, c));
    std::string error;
    fileio::Error folder;
    if (!fileio::CreateFolderOf(path.string(), folder)) program.fail(folder.message());
    if (!terrain::WriteDem(path.string(), dem, error)) program.fail(error);
    std::printf("%s\n", path.string().c_str());
}

// Ten flights, each one climb up a leaning column, and where their air left the ground.
void WriteTriggerFlights(const cli::Program& program, const sim::Sky& sky, std::uint32_t seed,
                         const fs::path& dir) {
    std::string truth = std::string(sim::kTriggerTruthHeader) + "\n";
    // A flight that could not glide from its release to the column is flown again by the
    // next index.
    for (int k = 0, written = 0; written < 10 && k < 1000; ++k) {
        sim::ShearedWind wind;
        const sim::SimulatedFlight f = sim::SimulateTriggerFlight(sky, seed, k, wind);
        if (f.climbs.size() != 1) continue;
        char name[32];
        std::snprintf(name, sizeof name, "trigger-%02d.igc", ++written);
        Write(program, dir / name, f.igc);
        for (const sim::FlownClimb& c : f.climbs) {
            char line[320];
            std::snprintf(line, sizeof line,
                          "%s,%lld,%d,%.6f,%.6f,%.1f,%.1f,%.1f,%.2f,%.2f,%.0f,%.2f,%.2f\n", name,
                          static_cast<long long>(c.start), c.duration, c.triggerLat, c.triggerLon,
                          c.triggerGround, c.base, c.top, wind.east, wind.north,
                          wind.referenceHeight, wind.groundFraction, c.air);
            truth += line;
        }
    }
    Write(program, dir / "trigger-points.csv", truth);
    WriteLandscapeDem(program, sky, dir / "terrain.tif");
}

} // namespace

int main(int argc, char** argv) {
    const cli::Program program("vyl-sample", kUsage);
    const Options o = Parse(program, argc, argv);

    for (const sim::DemoSpec& d : sim::DemoSpecs()) {
        const std::vector<std::uint8_t> map = sim::DemoMapBytes(d, o.seed);
        Write(program, o.dir / d.fileName,
              std::string_view(reinterpret_cast<const char*>(map.data()), map.size()));
    }
    if (!o.scenarioDir.empty()) {
        const sim::Sky sky(o.seed, sim::DemoSpecs().front());
        for (const sim::ScenarioLog& s : sim::SimulateScenarios(sky, o.seed)) {
            Write(program, o.scenarioDir / (s.name + ".igc"), s.igc);
            Write(program, o.scenarioDir / (s.name + ".truth.csv"), s.truth);
        }
    }
    if (!o.triggerDir.empty())
        WriteTriggerFlights(program, sim::Sky(o.seed, sim::DemoSpecs().front()), o.seed,
                            o.triggerDir);
    if (o.flights == 0) return cli::kExitOk;

    const sim::Sky sky(o.seed, sim::DemoSpecs().front());
    std::string csv = mapbuild::ThermalCsvHeader();
    for (std::uint32_t k = 0; k < o.flights; ++k) {
        const sim::SimulatedFlight f = sim::SimulateFlight(sky, o.seed, static_cast<int>(k));
        char name[32];
        std::snprintf(name, sizeof name, "flight-%03u.igc", k + 1);
        Write(program, o.igcDir / name, f.igc);
        for (const sim::FlownClimb& c : f.climbs)
            csv += mapbuild::ThermalCsvLine(name, 1, c.start, c.duration, c.lat, c.lon, c.climb,
                                            c.gain);
    }
    Write(program, o.igcDir / "airfields.cup", AirfieldsCup(sky));
    Write(program, o.igcDir / "simulated-thermals.csv", csv);
    return cli::kExitOk;
}
