#include "export/ExportRequest.h"

#include "export/GeoTiff.h"
#include "export/Kmz.h"
#include "export/Mosaic.h"
#include "export/PngExport.h"
#include "fileio/Files.h"
#include "mapview/ColorMaps.h"
#include "terrain/Terrain.h"

#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

namespace vylexport {

namespace {

bool GeoTiffOfEachMap(ExportRun& run, const std::string& dir, std::string& done,
                      std::string& error) {
    const std::string tif = FileOfMap(*FindExportFormat("geotiff-dir"), dir, run.map);
    const bool ok = WriteGeoTiff(*run.grid, tif, error);
    done = "wrote " + tif;
    run.allGeotiffs = run.allGeotiffs && ok;
    run.geotiffs.push_back(tif);
    return ok;
}

bool MosaicOfGeoTiffs(ExportRun& run, const std::string& out, std::string& done,
                      std::string& error) {
    const std::size_t n = run.geotiffs.size();
    done = "wrote " + out + " (" + std::to_string(n) + " GeoTIFF" + (n == 1 ? ")" : "s)");
    if (run.allGeotiffs) return WriteMosaic(run.geotiffs, out, error);
    error = out + ": not written, as not every GeoTIFF was";
    return false;
}

bool GeoTiffOfMap(ExportRun& run, const std::string& out, std::string& done, std::string& error) {
    done = "wrote " + out;
    return WriteGeoTiff(*run.grid, out, error);
}

bool HotspotsCup(ExportRun& run, const std::string& out, std::string& done, std::string& error) {
    done = "wrote " + out + " (" + std::to_string(run.spots.size()) + " spots)";
    return WriteHotspots(run.spots, out, error);
}

bool PngOfMap(ExportRun& run, const std::string& out, std::string& done, std::string& error) {
    done = "wrote " + out + " and " + WorldFilePath(out);
    return WritePng(*run.grid, run.request.colours, out, error);
}

// clang-format off
constexpr ExportFormat kFormats[] = {
    {"geotiff", "OUT.tif",
     "GeoTIFF in WGS 84, one pixel a cell centred on the cell's position:\n"
     "                      band 1 climb (lower bound of the band, m/s), band 2 time\n"
     "                      information (1-15); cells without data are \"no data\" (NaN)\n",
     ExportStage::FromMaps, true, "; give --geotiff-dir DIR for a GeoTIFF of each", nullptr,
     nullptr, false, false, false, false,
     "GeoTIFF for GIS programs (climb and time information, WGS 84)", ".tif",
     "GeoTIFF (*.tif *.tiff)", GeoTiffOfMap},
    {"geotiff-dir", "DIR",
     "such a GeoTIFF of every map, DIR/NAME.tif for NAME.vyl\n",
     ExportStage::EachMap, false, "", nullptr, nullptr, false, false, false, false,
     nullptr, ".tif", "", GeoTiffOfEachMap},
    {"mosaic", "OUT.vrt",
     "a GDAL virtual mosaic over them, which GIS programs open as one\n"
     "                      layer (it names GeoTIFFs in its folder relative to it)\n",
     ExportStage::OverEachMap, false, "", "geotiff-dir",
     "--mosaic joins the GeoTIFFs of --geotiff-dir DIR: give that too", false, false, false, false,
     nullptr, ".vrt", "", MosaicOfGeoTiffs},
    {"hotspots", "OUT.cup",
     "the strongest thermal spots of the maps as CUP waypoints, strongest\n"
     "                      first; a spot within 1 km of a stronger one of another map (maps\n"
     "                      overlap at their edges) is the same spot and listed once\n"
     "    --min-climb M     least climb, lower bound of the band in m/s (default 1.5)\n"
     "    --min-time-info T least time information, 1-15 (default 4)\n"
     "    --max N           spots at most (default 100); spots closer than 1 km are merged\n"
     "    --terrain DEM     each spot's elevation from a terrain model (any raster GDAL reads,\n"
     "                      heights in m); without it every spot says 0m\n",
     ExportStage::FromMaps, false, "", nullptr, nullptr, true, false, true, false,
     "Thermal hotspots as CUP waypoints for a flight computer", "-hotspots.cup",
     "CUP waypoint files (*.cup)", HotspotsCup},
    {"png", "OUT.png",
     "the whole grid, one pixel a cell, \"no data\" transparent, and a\n"
     "                      world file OUT.pgw\n"
     "    --colors 3|10|thermals  colour map (default 10)\n"
     "    --offset M        climb offset in m/s as the window shows it, -2.5 to 2.5 in steps\n"
     "                      of 0.5 (default 0.0)\n",
     ExportStage::FromMaps, true, "", nullptr, nullptr, false, true, false, false,
     "PNG in the viewer's colours, with a world file", ".png", "PNG (*.png)", PngOfMap},
    {"kmz", "OUT.kmz",
     "the map for Google Earth: the grid as --png draws it laid on the\n"
     "                      ground, its legend, and the spots --hotspots would write as\n"
     "                      placemarks (the options of both apply)\n",
     ExportStage::FromMaps, true, "", nullptr, nullptr, true, true, false, true,
     "KMZ for Google Earth (the map, its legend and the hotspots)", ".kmz",
     "KMZ (*.kmz)", KmzOutput},
};
// clang-format on

std::string Figure(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// The rules of one request's parts; each returns the reason, or nothing.
std::string CheckOutputs(const ExportRequest& r, ExportWording wording) {
    const bool window = wording == ExportWording::Window;
    if (r.outputs.empty()) {
        if (window) return "Choose at least one export.";
        std::string any;
        std::vector<const ExportFormat*> alone;
        for (const ExportFormat& f : kFormats)
            if (!f.needs) alone.push_back(&f);
        for (std::size_t i = 0; i < alone.size(); ++i)
            any += (i == 0                  ? ""
                    : i + 1 == alone.size() ? " or "
                                            : ", ") +
                   std::string("--") + alone[i]->key;
        return "nothing to export: give " + any;
    }
    for (const ExportFormat& f : kFormats) {
        const auto it = r.outputs.find(f.key);
        if (it == r.outputs.end() || !it->second.empty()) continue;
        if (window) return std::string("Give the file to write for \"") + f.title + "\".";
        return std::string("--") + f.key + " needs a file name";
    }
    for (const auto& [key, file] : r.outputs)
        if (!FindExportFormat(key)) return "no such export: " + key;
    if (!r.terrain.empty()) {
        bool taken = false;
        for (const ExportFormat& f : kFormats)
            taken = taken || (f.takesTerrain && r.wants(f.key));
        if (!taken) return "--terrain gives the hotspots their elevation: give --hotspots OUT.cup";
    }
    for (const ExportFormat& f : kFormats)
        if (f.needs && r.wants(f.key) && !r.wants(f.needs)) return f.needsWhy;
    const std::string several = " (" + std::to_string(r.maps.size()) + " given)";
    for (const ExportFormat& f : kFormats)
        if (f.oneMap && r.maps.size() > 1 && r.wants(f.key))
            return std::string("--") + f.key + " takes only one map" + several + f.oneMapAdvice;
    // Two maps of one name would write one file over the other.
    for (const ExportFormat& f : kFormats) {
        if (f.stage != ExportStage::EachMap || !r.wants(f.key)) continue;
        std::map<std::string, std::string> byName;
        for (const std::string& m : r.maps) {
            const std::string file = FileOfMap(f, r.outputs.at(f.key), m);
            const auto [it, added] = byName.emplace(file, m);
            if (!added)
                return "\"" + it->second + "\" and \"" + m + "\" would both be written to " + file;
        }
    }
    return {};
}

std::string CheckOptions(const ExportRequest& r) {
    const HotspotOptions& s = r.spots;
    if (!(s.minClimb >= kMinClimbLimits.lo && s.minClimb <= kMinClimbLimits.hi))
        return "the least climb must be from " + Figure(kMinClimbLimits.lo) + " to " +
               Figure(kMinClimbLimits.hi) + " m/s, not " + Figure(s.minClimb);
    if (s.minTimeInformation < kMinTimeInformationLimits.lo ||
        s.minTimeInformation > kMinTimeInformationLimits.hi)
        return "the least time information must be from " +
               std::to_string(kMinTimeInformationLimits.lo) + " to " +
               std::to_string(kMinTimeInformationLimits.hi) + ", not " +
               std::to_string(s.minTimeInformation);
    if (s.max < kMaxSpotsLimits.lo || s.max > kMaxSpotsLimits.hi)
        return "the number of spots must be from " + std::to_string(kMaxSpotsLimits.lo) + " to " +
               std::to_string(kMaxSpotsLimits.hi) + ", not " + std::to_string(s.max);
    const int maps = static_cast<int>(mapview::ColorMaps().size());
    if (r.colours.colorMap < 0 || r.colours.colorMap >= maps)
        return "no colour map " + std::to_string(r.colours.colorMap) + " (0 to " +
               std::to_string(maps - 1) + ")";
    // The offset is held in class steps, each kOffsetStep m/s, negative for a positive offset.
    const double metres = -r.colours.offset * kOffsetStep;
    if (!(metres >= kOffsetLimits.lo && metres <= kOffsetLimits.hi))
        return "the offset must be from " + Figure(kOffsetLimits.lo) + " to " +
               Figure(kOffsetLimits.hi) + " m/s, not " + Figure(metres);
    return {};
}

} // namespace

std::span<const ExportFormat> ExportFormats() {
    return kFormats;
}

const ExportFormat* FindExportFormat(const std::string& key) {
    for (const ExportFormat& f : kFormats)
        if (key == f.key) return &f;
    return nullptr;
}

std::string FileOfMap(const ExportFormat& format, const std::string& dir, const std::string& map) {
    return (std::filesystem::path(dir) / std::filesystem::path(map).stem()).string() +
           format.suffix;
}

bool DrawsText(const ExportRequest& request) {
    for (const ExportFormat& f : kFormats)
        if (f.drawsText && request.wants(f.key)) return true;
    return false;
}

std::string CheckExport(const ExportRequest& request, ExportWording wording) {
    if (request.maps.empty()) return "no map given";
    if (std::string why = CheckOutputs(request, wording); !why.empty()) return why;
    return CheckOptions(request);
}

namespace {

// A run's events, told as they happen and kept for the report.
class Runner {
public:
    Runner(const ExportRequest& request, const ExportProgress& progress)
        : state(request), progress_(progress) {}

    void say(ExportEvent::Kind kind, const std::string& text) {
        auto& list = kind == ExportEvent::Wrote  ? report.written
                     : kind == ExportEvent::Note ? report.notes
                                                 : report.errors;
        list.push_back(text);
        if (progress_) progress_({kind, text});
    }
    // Something every output needs failed: nothing is written.
    ExportReport stop(const std::string& error) {
        say(ExportEvent::Error, error);
        report.stopped = true;
        return report;
    }
    void write(const ExportFormat& f, const std::string& out) {
        std::string done, error;
        if (f.write(state, out, done, error))
            say(ExportEvent::Wrote, done);
        else
            say(ExportEvent::Error, error);
    }
    // The outputs of one stage, in the table's order.
    void writeStage(ExportStage stage) {
        for (const ExportFormat& f : kFormats) {
            if (f.stage != stage || !state.request.wants(f.key)) continue;
            if (f.usesSpots) combineSpots();
            write(f, state.request.outputs.at(f.key));
        }
    }
    // The spots of all maps as one list, on the ground when there is a terrain model.
    void combineSpots() {
        if (spotsCombined_) return;
        spotsCombined_ = true;
        state.spots = spotsOfMaps.size() == 1 ? spotsOfMaps.front()
                                              : CombineHotspots(spotsOfMaps, state.request.spots);
        if (dem)
            if (const int off = SetElevations(state.spots, *dem); off > 0)
                say(ExportEvent::Note,
                    std::to_string(off) + " of the spots lie off the terrain model " +
                        state.request.terrain + ": their elevation is written as 0m");
    }

    ExportRun state;
    ExportReport report;
    std::shared_ptr<const terrain::Terrain> dem;
    std::vector<std::vector<Hotspot>> spotsOfMaps;

private:
    const ExportProgress& progress_;
    bool spotsCombined_ = false;
};

bool AnyUsesSpots(const ExportRequest& r) {
    for (const ExportFormat& f : kFormats)
        if (f.usesSpots && r.wants(f.key)) return true;
    return false;
}

} // namespace

ExportReport RunExport(const ExportRequest& r, const ExportProgress& progress) {
    Runner run(r, progress);
    std::string error;
    // Every map is read before anything is written, so that a map that cannot be read leaves
    // no mosaic or spot list without it. One map is read once, below.
    if (r.maps.size() > 1)
        for (const std::string& map : r.maps)
            if (!LoadMapGrid(map, error)) return run.stop(error);
    if (!r.terrain.empty() && !(run.dem = terrain::Terrain::Open(r.terrain, error)))
        return run.stop(error);
    for (const ExportFormat& f : kFormats) {
        fileio::Error folderError;
        if (f.stage == ExportStage::EachMap && r.wants(f.key) &&
            !fileio::CreateFolderOf(FileOfMap(f, r.outputs.at(f.key), r.maps.front()), folderError))
            return run.stop(folderError.message());
    }
    const bool spots = AnyUsesSpots(r);
    HotspotOptions eachMap = r.spots;
    // The limit applies to the list of all maps: a spot cut from one map could be needed there.
    if (r.maps.size() > 1) eachMap.max = INT_MAX;
    std::optional<MapGrid> grid;
    for (const std::string& map : r.maps) {
        grid = LoadMapGrid(map, error);
        if (!grid) return run.stop(error);
        if (grid->cellsInFile < static_cast<std::int64_t>(grid->cells.size()))
            run.say(ExportEvent::Note, map + ": the grid ends after " +
                                           std::to_string(grid->cellsInFile) + " of " +
                                           std::to_string(grid->cells.size()) +
                                           " cells; the rest is exported as no data");
        run.state.map = map;
        run.state.grid = &*grid;
        run.writeStage(ExportStage::EachMap);
        if (spots) run.spotsOfMaps.push_back(FindHotspots(*grid, eachMap));
    }
    // What follows takes one map where it takes a grid; the last one read is the only one then.
    run.writeStage(ExportStage::OverEachMap);
    run.writeStage(ExportStage::FromMaps);
    return run.report;
}

} // namespace vylexport
