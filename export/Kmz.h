#pragma once
// The map for Google Earth: a KMZ (a zip of doc.kml and its pictures) with the grid laid on the
// ground in the viewer's colours, the legend pinned to the screen, and the hotspots as
// placemarks. Text needs fonts: a QGuiApplication must exist.

#include "export/ExportRequest.h"
#include "export/Hotspots.h"
#include "export/MapGrid.h"
#include "mapview/DisplayOptions.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace vylexport {

// The legend as Help > Color Map shows it (the scale and a column of each colour map), on
// white, cut to what it covers.
QImage LegendImage();

// doc.kml: the map's name, the ground overlay map.png at the grid's outer corners (those of
// the world file's pixels), the screen overlay legend.png, and a placemark for each spot with
// the name and description of the CUP list.
std::string KmlText(const MapGrid& grid, const std::string& name,
                    const std::vector<Hotspot>& spots);

struct ZipEntry {
    std::string name;
    std::string bytes;
    bool deflate; // compressed with zlib's deflate, or stored as it is (a PNG gains nothing)
};

// A zip archive of the entries, in order, with no time stamps (1980-01-01, the format's
// first day), so that the same entries give the same bytes.
std::string ZipArchive(const std::vector<ZipEntry>& entries);

// Writes the KMZ of grid, in the colours of options, with the spots, to out atomically.
// Errors name out and the reason.
bool WriteKmz(const MapGrid& grid, const mapview::DisplayOptions& options,
              const std::vector<Hotspot>& spots, const std::string& out, std::string& error);

// The KMZ as a row of the export table writes it: the grid read, the spots of the request.
bool KmzOutput(ExportRun& run, const std::string& out, std::string& done, std::string& error);

} // namespace vylexport
