// vyl-export: a map for other programs. A GeoTIFF for GIS programs, the strongest thermal spots
// as CUP waypoints for flight computers, and a PNG in the viewer's colours with a world file.
#include "cli/Arguments.h"
#include "export/GeoTiff.h"
#include "export/Hotspots.h"
#include "export/MapGrid.h"
#include "export/PngExport.h"
#include "fileio/Files.h"
#include "mapview/DisplayOptions.h"
#include "tools/DisplayArgs.h"

#include <cstdio>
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
    "    --min-time-info T least time information, 1-15 (default 4)\n"
    "    --max N           spots at most (default 100); spots closer than 1 km are merged\n"
    "  --png OUT.png       the whole grid, one pixel a cell, \"no data\" transparent, and a\n"
    "                      world file OUT.pgw\n"
    "    --colors 3|10|thermals  colour map (default 10)\n"
    "    --offset M        climb offset in m/s as the window shows it, -2.5 to 2.5 in steps\n"
    "                      of 0.5 (default 0.0)\n"
    "  -h, --help          this text\n"
    "\n"
    "Each output is written to a temporary file and renamed when complete.\n";

struct Options {
    std::string map, geotiff, hotspots, png;
    vylexport::HotspotOptions spots;
    mapview::DisplayOptions colours;
};

Options Parse(const cli::Program& program, int argc, char** argv) {
    Options o;
    cli::Arguments args(program, argc, argv);
    while (args.next()) {
        if (args.positional()) {
            if (!o.map.empty())
                args.fail("only one map may be given (\"" + o.map + "\" and \"" + args.text() +
                          "\")");
            o.map = args.text();
        } else if (args.option("--geotiff"))
            o.geotiff = args.value();
        else if (args.option("--hotspots"))
            o.hotspots = args.value();
        else if (args.option("--png"))
            o.png = args.value();
        else if (args.option("--min-climb"))
            o.spots.minClimb = args.number({-3.5, 4.0});
        // --min-weight: the option's first name, kept for the scripts that use it.
        else if (args.option("--min-time-info", "--min-weight"))
            o.spots.minTimeInformation = static_cast<int>(args.whole(1, 15));
        else if (args.option("--max"))
            o.spots.max = static_cast<int>(args.whole(1, 1000000));
        else if (args.option("--colors"))
            o.colours.colorMap = tools::ColorMapArgument(args);
        else if (args.option("--offset"))
            o.colours.offset = tools::OffsetArgument(args);
        else if (args.flag("-h", "--help"))
            program.help();
        else
            args.unknown();
    }
    if (o.map.empty()) args.fail("no map given");
    if (o.geotiff.empty() && o.hotspots.empty() && o.png.empty())
        args.fail("nothing to export: give --geotiff, --hotspots or --png");
    return o;
}

} // namespace

int main(int argc, char** argv) {
    const cli::Program program("vyl-export", kUsage);
    const Options o = Parse(program, argc, argv);
    std::string error;
    const std::optional<vylexport::MapGrid> grid = vylexport::LoadMapGrid(o.map, error);
    if (!grid) program.fail(error);
    if (grid->cellsInFile < static_cast<std::int64_t>(grid->cells.size()))
        program.warn(o.map + ": the grid ends after " + std::to_string(grid->cellsInFile) + " of " +
                     std::to_string(grid->cells.size()) +
                     " cells; the rest is exported as no data");
    int failures = 0;
    auto report = [&](bool ok, const std::string& done) {
        if (ok) {
            std::printf("%s\n", done.c_str());
        } else {
            program.warn(error);
            ++failures;
        }
    };
    if (!o.geotiff.empty())
        report(vylexport::WriteGeoTiff(*grid, o.geotiff, error), "wrote " + o.geotiff);
    if (!o.hotspots.empty()) {
        const auto spots = vylexport::FindHotspots(*grid, o.spots);
        fileio::Error failure;
        const bool written =
            fileio::WriteFileAtomically(o.hotspots, vylexport::FormatHotspotsCup(spots), failure);
        if (!written) error = failure.message();
        report(written, "wrote " + o.hotspots + " (" + std::to_string(spots.size()) + " spots)");
    }
    if (!o.png.empty())
        report(vylexport::WritePng(*grid, o.colours, o.png, error),
               "wrote " + o.png + " and " + vylexport::WorldFilePath(o.png));
    return failures ? cli::kExitFailure : cli::kExitOk;
}
