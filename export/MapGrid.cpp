#include "export/MapGrid.h"

#include "mapfile/Geo.h"
#include "mapfile/MapFile.h"

#include <cmath>
#include <cstdio>

namespace vylexport {

namespace {

std::string Scale(float v) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

} // namespace

std::array<double, 6> MapGeoTransform(const mapfile::TMapHeader& header, PixelAnchor anchor) {
    // Pixel centres are the cells' positions, so a pixel's corner lies half a step outward.
    const double at = anchor == PixelAnchor::Corner ? -0.5 : 0.0;
    return {mapfile::ColLongitude(header, at),
            mapfile::ColStepDegrees(header),
            0.0,
            mapfile::RowLatitude(header, at),
            0.0,
            -mapfile::RowStepDegrees(header)};
}

std::optional<MapGrid> LoadMapGrid(const std::string& path, std::string& error) {
    // Fields the header scan does not reach stay zero, which the scale check below refuses.
    const std::optional<mapfile::MapText> text = mapfile::LoadMapText(path, {}, error);
    if (!text) return std::nullopt;
    MapGrid grid;
    grid.header = text->header;
    if (!mapfile::IsGeoreferenced(grid.header)) {
        error = path + ": the header cannot place the map on the ground (metres per minute of " +
                "latitude " + Scale(grid.header.LatMetresPerMin) + ", of longitude " +
                Scale(grid.header.LonMetresPerMin) + "; both must be positive numbers)";
        return std::nullopt;
    }
    const mapfile::MapFile file = mapfile::MapFile::Open(path, error);
    if (!file.isOpen()) return std::nullopt;
    grid.cells.assign(static_cast<std::size_t>(mapfile::kGridSize) * mapfile::kGridSize, 0);
    grid.cellsInFile = static_cast<std::int64_t>(
        file.readAt(mapfile::kGridOffset, grid.cells.data(), grid.cells.size()));
    return grid;
}

} // namespace vylexport
