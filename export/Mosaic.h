#pragma once
// A GDAL virtual mosaic (VRT) over GeoTIFFs, so that GIS programs open the maps of an archive's
// tiles as one layer. The VRT only points at the GeoTIFFs: they must stay where they are.

#include <string>
#include <vector>

namespace vylexport {

// Writes a VRT over the GeoTIFFs to out (through a temporary file). Its pixels are the finest
// of the sources' (tiles in rows further north have narrower cells in degrees of longitude),
// its bands and "no data" those of the sources; where maps overlap, the later one's cells with
// data lie on top. GeoTIFFs in out's folder or below it are named relative to it, so the folder
// can be moved whole. Errors name out and the reason.
bool WriteMosaic(const std::vector<std::string>& geotiffs, const std::string& out,
                 std::string& error);

} // namespace vylexport
