#pragma once
// The map as a GeoTIFF for GIS programs: WGS 84, each cell one pixel whose centre is the
// cell's position by the map's reckoning.
//
// Band 1: the climb class as the lower bound of its band in m/s (mapfile::ClimbBandLow).
// Band 2: the time information, 1 to 15.
// A TIFF holds one sample type and one "no data" value for all its bands, so both bands are
// Float32 and share NaN as "no data", set wherever the cell has no data.

#include "export/MapGrid.h"

#include <string>

namespace vylexport {

// Writes grid to out (through a temporary file). Errors name out and the reason.
bool WriteGeoTiff(const MapGrid& grid, const std::string& out, std::string& error);

} // namespace vylexport
