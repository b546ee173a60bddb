// vyl-export: a map for other programs. A GeoTIFF for GIS programs, the strongest thermal spots
// as CUP waypoints for flight computers, and a PNG in the viewer's colours with a world file.
// Several maps (an archive's tiles) give a GeoTIFF each, a virtual mosaic over them and one
// list of spots.
#include "cli/Arguments.h"
#include "export/GeoTiff.h"
#include "export/Hotspots.h"
#include "export/MapGrid.h"
#include "export/Mosaic.h"
#include "export/PngExport.h"
#include "fileio/Files.h"
#include "mapview/DisplayOptions.h"
#include "terrain/Terrain.h"
#include "tools/DisplayArgs.h"

#include <climits>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "usage: vyl-export MAP [--geotiff OUT.tif] [--hotspots OUT.cup] [--png OUT.png]\n"
    "       vyl-export MAP... [--geotiff-dir DIR [--mosaic OUT.vrt]] [--hotspots OUT.cup]\n"
    "\n"
    "  --geotiff OUT.tif   GeoTIFF in WGS 84, one pixel a cell centred on the cell's position:\n"
    "                      band 1 climb (lower bound of the band, m/s), band 2 time\n"
    "                      information (1-15); cells without data are \"no data\" (NaN)\n"
    "  --geotiff-dir DIR   such a GeoTIFF of every map, DIR/NAME.tif for NAME.vyl\n"
    "    --mosaic OUT.vrt  a GDAL virtual mosaic over them, which GIS programs open as one\n"
    "                      layer (it names GeoTIFFs in its folder relative to it)\n"
    "  --hotspots OUT.cup  the strongest thermal spots of the maps as CUP waypoints, strongest\n"
    "                      first; a spot within 1 km of a stronger one of another map (maps\n"
    "                      overlap at their edges) is the same spot and listed once\n"
    "    --min-climb M     least climb, lower bound of the band in m/s (default 1.5)\n"
    "    --min-time-info T least time information, 1-15 (default 4)\n"
    "    --max N           spots at most (default 100); spots closer than 1 km are merged\n"
    "    --terrain DEM     each spot's elevation from a terrain model (any raster GDAL reads,\n"
    "                      heights in m); without it every spot says 0m\n"
    "  --png OUT.png       the whole grid, one pixel a cell, \"no data\" transparent, and a\n"
    "                      world file OUT.pgw\n"
    "    --colors 3|10|thermals  colour map (default 10)\n"
    "    --offset M        climb offset in m/s as the window shows it, -2.5 to 2.5 in steps\n"
    "                      of 0.5 (default 0.0)\n"
    "  -h, --help          this text\n"
    "\n"
    "--geotiff and --png take one map. A map that cannot be read stops the export before\n"
    "anything is written. Each output is written to a temporary file and renamed when\n"
    "complete.\n";

struct Options {
    std::vector<std::string> maps;
    std::string geotiff, geotiffDir, mosaic, hotspots, png, terrain;
    vylexport::HotspotOptions spots;
    mapview::DisplayOptions colours;
};

// Where --geotiff-dir puts the GeoTIFF of a map: the map's name with .tif for .vyl.
std::string GeoTiffIn(const std::string& dir, const std::string& map) {
    return (std::filesystem::path(dir) / std::filesystem::path(map).stem()).string() + ".tif";
}

Options Parse(const cli::Program& program, int argc, char** argv) {
    Options o;
    cli::Arguments args(program, argc, argv);
    while (args.next()) {
        if (args.positional())
            o.maps.push_back(args.text());
        else if (args.option("--geotiff"))
            o.geotiff = args.value();
        else if (args.option("--geotiff-dir"))
            o.geotiffDir = args.value();
        else if (args.option("--mosaic"))
            o.mosaic = args.value();
        else if (args.option("--hotspots"))
            o.hotspots = args.value();
        else if (args.option("--terrain"))
            o.terrain = args.value();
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
    if (o.maps.empty()) args.fail("no map given");
    if (o.geotiff.empty() && o.geotiffDir.empty() && o.hotspots.empty() && o.png.empty())
        args.fail("nothing to export: give --geotiff, --geotiff-dir, --hotspots or --png");
    if (!o.terrain.empty() && o.hotspots.empty())
        args.fail("--terrain gives the hotspots their elevation: give --hotspots OUT.cup");
    if (!o.mosaic.empty() && o.geotiffDir.empty())
        args.fail("--mosaic joins the GeoTIFFs of --geotiff-dir DIR: give that too");
    const std::string several = " (" + std::to_string(o.maps.size()) + " given)";
    if (o.maps.size() > 1 && !o.geotiff.empty())
        args.fail("--geotiff takes only one map" + several +
                  "; give --geotiff-dir DIR for a GeoTIFF of each");
    if (o.maps.size() > 1 && !o.png.empty()) args.fail("--png takes only one map" + several);
    // Two maps of one name would write one GeoTIFF over the other.
    std::map<std::string, std::string> byName;
    for (const std::string& m : o.maps) {
        if (o.geotiffDir.empty()) break;
        const std::string tif = GeoTiffIn(o.geotiffDir, m);
        const auto [it, added] = byName.emplace(tif, m);
        if (!added)
            args.fail("\"" + it->second + "\" and \"" + m + "\" would both be written to " + tif);
    }
    return o;
}

} // namespace

int main(int argc, char** argv) {
    const cli::Program program("vyl-export", kUsage);
    const Options o = Parse(program, argc, argv);
    std::string error;
    // Every map is read once before anything is written, so that a map that cannot be read
    // leaves no mosaic or spot list without it.
    if (o.maps.size() > 1)
        for (const std::string& map : o.maps)
            if (!vylexport::LoadMapGrid(map, error)) program.fail(error);
    std::shared_ptr<const terrain::Terrain> dem;
    if (!o.terrain.empty() && !(dem = terrain::Terrain::Open(o.terrain, error)))
        program.fail(error);
    int failures = 0;
    auto report = [&](bool ok, const std::string& done) {
        if (ok) {
            std::printf("%s\n", done.c_str());
        } else {
            program.warn(error);
            ++failures;
        }
    };
    fileio::Error folderError;
    if (!o.geotiffDir.empty() &&
        !fileio::CreateFolderOf(GeoTiffIn(o.geotiffDir, o.maps.front()), folderError))
        program.fail(folderError.message());
    std::vector<std::string> geotiffs;
    bool allGeotiffs = true;
    std::vector<std::vector<vylexport::Hotspot>> spotsOfMaps;
    vylexport::HotspotOptions eachMap = o.spots;
    // The limit applies to the list of all maps: a spot cut from one map could be needed there.
    if (o.maps.size() > 1) eachMap.max = INT_MAX;
    std::optional<vylexport::MapGrid> grid;
    for (const std::string& map : o.maps) {
        grid = vylexport::LoadMapGrid(map, error);
        if (!grid) program.fail(error);
        if (grid->cellsInFile < static_cast<std::int64_t>(grid->cells.size()))
            program.warn(map + ": the grid ends after " + std::to_string(grid->cellsInFile) +
                         " of " + std::to_string(grid->cells.size()) +
                         " cells; the rest is exported as no data");
        if (!o.geotiffDir.empty()) {
            const std::string tif = GeoTiffIn(o.geotiffDir, map);
            const bool ok = vylexport::WriteGeoTiff(*grid, tif, error);
            report(ok, "wrote " + tif);
            allGeotiffs = allGeotiffs && ok;
            geotiffs.push_back(tif);
        }
        if (!o.hotspots.empty()) spotsOfMaps.push_back(vylexport::FindHotspots(*grid, eachMap));
    }
    if (!o.mosaic.empty()) {
        if (!allGeotiffs) error = o.mosaic + ": not written, as not every GeoTIFF was";
        report(allGeotiffs && vylexport::WriteMosaic(geotiffs, o.mosaic, error),
               "wrote " + o.mosaic + " (" + std::to_string(geotiffs.size()) + " GeoTIFF" +
                   (geotiffs.size() == 1 ? ")" : "s)"));
    }
    // What follows takes one map; the last one read is the only one then.
    if (!o.geotiff.empty())
        report(vylexport::WriteGeoTiff(*grid, o.geotiff, error), "wrote " + o.geotiff);
    if (!o.hotspots.empty()) {
        auto spots = spotsOfMaps.size() == 1 ? spotsOfMaps.front()
                                             : vylexport::CombineHotspots(spotsOfMaps, o.spots);
        if (dem)
            if (const int off = vylexport::SetElevations(spots, *dem); off > 0)
                program.warn(std::to_string(off) + " of the spots lie off the terrain model " +
                             o.terrain + ": their elevation is written as 0m");
        report(vylexport::WriteHotspots(spots, o.hotspots, error),
               "wrote " + o.hotspots + " (" + std::to_string(spots.size()) + " spots)");
    }
    if (!o.png.empty())
        report(vylexport::WritePng(*grid, o.colours, o.png, error),
               "wrote " + o.png + " and " + vylexport::WorldFilePath(o.png));
    return failures ? cli::kExitFailure : cli::kExitOk;
}
