// vyl-export: a map for other programs. A GeoTIFF for GIS programs, the strongest thermal spots
// as CUP waypoints for flight computers, and a PNG in the viewer's colours with a world file.
#include "export/AtomicFile.h"
#include "export/GeoTiff.h"
#include "export/Hotspots.h"
#include "export/MapGrid.h"
#include "export/PngExport.h"
#include "mapview/ColorMaps.h"
#include "mapview/DisplayOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* const kUsage =
    "usage: vyl-export MAP [--geotiff OUT.tif] [--hotspots OUT.cup] [--png OUT.png]\n"
    "\n"
    "  --geotiff OUT.tif   GeoTIFF in WGS 84, one pixel a cell centred on the cell's position:\n"
    "                      band 1 climb (lower bound of the band, m/s), band 2 time\n"
    "                      information (1-15); cells without data are \"no data\" (NaN)\n"
    "  --hotspots OUT.cup  the strongest thermal spots as CUP waypoints, strongest first\n"
    "    --min-climb M     least climb, lower bound of the band in m/s (default 1.5)\n"
    "    --min-weight W    least time information, 1-15 (default 4)\n"
    "    --max N           spots at most (default 100); spots closer than 1 km are merged\n"
    "  --png OUT.png       the whole grid, one pixel a cell, \"no data\" transparent, and a\n"
    "                      world file OUT.pgw\n"
    "    --colors 3|10|thermals  colour map (default 10)\n"
    "    --offset M        climb offset in m/s as the window shows it, -2.5 to 2.5 in steps\n"
    "                      of 0.5 (default 0.0)\n"
    "  -h, --help          this text\n"
    "\n"
    "Each output is written to a temporary file and renamed when complete.\n";

[[noreturn]] void Usage(const std::string& message) {
    std::fprintf(stderr, "vyl-export: %s\n%s", message.c_str(), kUsage);
    std::exit(2);
}

double ParseNumber(const std::string& text, const std::string& what, double lo, double hi) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(v) || v < lo || v > hi) {
        char range[64];
        std::snprintf(range, sizeof range, "%g to %g", lo, hi);
        Usage(what + " must be a number from " + range + ", not \"" + text + "\"");
    }
    return v;
}

int ParseWhole(const std::string& text, const std::string& what, int lo, int hi) {
    const double v = ParseNumber(text, what, lo, hi);
    if (v != std::floor(v)) Usage(what + " must be a whole number, not \"" + text + "\"");
    return static_cast<int>(v);
}

// The colour map named on the command line as vyl-render takes it.
int ColourMap(const std::string& text) {
    int i = 0;
    for (const mapview::ColorMapInfo& m : mapview::ColorMaps()) {
        if (text == m.option) return i;
        ++i;
    }
    Usage("unknown colour map \"" + text + "\"");
}

struct Options {
    std::string map, geotiff, hotspots, png;
    vylexport::HotspotOptions spots;
    mapview::DisplayOptions colours;
};

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage(a + " needs a value");
            return argv[++i];
        };
        if (a == "--geotiff")
            o.geotiff = value();
        else if (a == "--hotspots")
            o.hotspots = value();
        else if (a == "--png")
            o.png = value();
        else if (a == "--min-climb")
            o.spots.minClimb = ParseNumber(value(), a, -3.5, 4.0);
        else if (a == "--min-weight")
            o.spots.minWeight = ParseWhole(value(), a, 1, 15);
        else if (a == "--max")
            o.spots.max = ParseWhole(value(), a, 1, 1000000);
        else if (a == "--colors")
            o.colours.colorMap = ColourMap(value());
        else if (a == "--offset") {
            const std::string text = value();
            const auto steps = mapview::OffsetStepsForMetres(ParseNumber(text, a, -2.5, 2.5));
            if (!steps) Usage("--offset must be a multiple of 0.5 m/s, not \"" + text + "\"");
            o.colours.offset = *steps;
        } else if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (!a.empty() && a[0] == '-')
            Usage("unknown option " + a);
        else if (o.map.empty())
            o.map = a;
        else
            Usage("only one map may be given (\"" + o.map + "\" and \"" + a + "\")");
    }
    if (o.map.empty()) Usage("no map given");
    if (o.geotiff.empty() && o.hotspots.empty() && o.png.empty())
        Usage("nothing to export: give --geotiff, --hotspots or --png");
    return o;
}

} // namespace

int main(int argc, char** argv) {
    const Options o = Parse(argc, argv);
    std::string error;
    const std::optional<vylexport::MapGrid> grid = vylexport::LoadMapGrid(o.map, error);
    if (!grid) {
        std::fprintf(stderr, "vyl-export: %s\n", error.c_str());
        return 1;
    }
    if (grid->cellsInFile < static_cast<std::int64_t>(grid->cells.size()))
        std::fprintf(stderr,
                     "vyl-export: %s: the grid ends after %lld of %zu cells; the rest "
                     "is exported as no data\n",
                     o.map.c_str(), static_cast<long long>(grid->cellsInFile), grid->cells.size());
    int failures = 0;
    auto report = [&](bool ok, const std::string& done) {
        if (ok) {
            std::printf("%s\n", done.c_str());
        } else {
            std::fprintf(stderr, "vyl-export: %s\n", error.c_str());
            ++failures;
        }
    };
    if (!o.geotiff.empty())
        report(vylexport::WriteGeoTiff(*grid, o.geotiff, error), "wrote " + o.geotiff);
    if (!o.hotspots.empty()) {
        const auto spots = vylexport::FindHotspots(*grid, o.spots);
        report(
            vylexport::WriteFileAtomically(o.hotspots, vylexport::FormatHotspotsCup(spots), error),
            "wrote " + o.hotspots + " (" + std::to_string(spots.size()) + " spots)");
    }
    if (!o.png.empty())
        report(vylexport::WritePng(*grid, o.colours, o.png, error),
               "wrote " + o.png + " and " + vylexport::WorldFilePath(o.png));
    return failures ? 1 : 0;
}
