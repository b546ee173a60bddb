/*
 * Divides the northern and eastern quarter of the globe into tiles: rows of equal height in
 * degrees, each cut into columns whose width in degrees grows towards the pole. TileOf finds a
 * position's tile, while BoundsOf and TileCentre go from tile to degrees. They share ColDegrees,
 * so their columns agree.
 */
#include "mapbuild/Tiles.h"
#include "mapfile/Geo.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace mapbuild {

namespace {

constexpr double kRowDegrees = kTileMetres / mapfile::kMetresPerDegree;
constexpr int kRows = static_cast<int>(90.0 / kRowDegrees) + 1;

// Width at the row's middle latitude: near 60 degrees, twice that at the equator. The cap at 89
// keeps the cosine well above zero.
double ColDegrees(int row) {
    const double middle = std::min((row + 0.5) * kRowDegrees, 89.0);
    return kTileMetres / (mapfile::kMetresPerDegree * std::cos(mapfile::Radians(middle)));
}

double Rounded(double degrees) {
    return std::round(degrees * 1e4) / 1e4;
}

} // namespace

std::optional<TileId> TileOf(double lat, double lon) {
    // Written as a negated range so that NaN is refused too.
    if (!(lat >= 0.0 && lat <= 90.0 && lon >= 0.0 && lon <= 180.0)) return std::nullopt;
    const int row = std::min(static_cast<int>(lat / kRowDegrees), kRows - 1);
    const int col = static_cast<int>(lon / ColDegrees(row));
    return TileId{row, col};
}

TileBounds BoundsOf(TileId tile) {
    const double width = ColDegrees(tile.row);
    return {tile.row * kRowDegrees, (tile.row + 1) * kRowDegrees, tile.col * width,
            (tile.col + 1) * width};
}

std::pair<double, double> TileCentre(TileId tile) {
    const double lat = std::min((tile.row + 0.5) * kRowDegrees, 90.0);
    // The last tile of a row reaches past 180 degrees east: its map ends there instead.
    const double width = ColDegrees(tile.row);
    // With a width of 7 degrees, column 25 would centre on 178.5; the cap makes it 176.5.
    const double lon = std::min((tile.col + 0.5) * width, 180.0 - width / 2.0);
    return {Rounded(lat), Rounded(lon)};
}

std::string TileName(TileId tile) {
    char name[32];
    std::snprintf(name, sizeof name, "tile-%03d-%03d", tile.row, tile.col);
    return name;
}

std::optional<TileId> TileOfPlacement(const Placement& placement) {
    // The middle of the map: row and column 600 of the grid.
    const mapfile::TMapHeader& h = placement.header;
    if (!mapfile::IsGeoreferenced(h)) return std::nullopt;
    const double lat = mapfile::OriginLatDegrees(h) - 600.0 * mapfile::RowStepDegrees(h);
    const double lon = mapfile::OriginLonDegrees(h) + 600.0 * mapfile::ColStepDegrees(h);
    const auto tile = TileOf(lat, lon);
    if (!tile) return std::nullopt;
    // Only a map placed around a tile's centre is that tile's.
    std::string error;
    const auto centre = TileCentre(*tile);
    const auto own = PlaceMap(centre.first, centre.second, error);
    // PlaceMap gives the same header for the same centre, so any difference means another
    // placement.
    if (!own || !(own->header == h)) return std::nullopt;
    return tile;
}

} // namespace mapbuild
