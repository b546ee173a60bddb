#pragma once
// A whole map in memory, as the exports need it: the header read by the viewer's own rules and
// the 1200 x 1200 grid bytes. No Qt.

#include "mapfile/MapFormat.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vylexport {

struct MapGrid {
    mapfile::TMapHeader header;
    // Row by row from the north-west corner; cells past the end of a short file are 0 (no
    // data), as the viewer shows them.
    std::vector<std::uint8_t> cells;
    std::int64_t cellsInFile = 0; // how many grid bytes the file held

    mapfile::GridByte at(int row, int col) const {
        return {cells[static_cast<std::size_t>(row) * mapfile::kGridSize +
                      static_cast<std::size_t>(col)]};
    }
};

// The point of the top-left pixel a raster's placement is given for: GDAL's geotransform takes
// its corner, a world file its centre.
enum class PixelAnchor { Corner, Centre };

// Where the grid lies as a raster, one pixel a cell centred on the cell's position, in degrees
// and in GDAL's order: x of the anchor, pixel width, 0, y of the anchor, 0, pixel height
// (negative).
std::array<double, 6> MapGeoTransform(const mapfile::TMapHeader& header,
                                      PixelAnchor anchor = PixelAnchor::Corner);

// Reads path. Returns nothing and sets error, naming the file and the reason, when the file
// cannot be read or its header does not place the grid on the ground (every export is
// georeferenced).
std::optional<MapGrid> LoadMapGrid(const std::string& path, std::string& error);

} // namespace vylexport
