#pragma once
// The fixed tiling of the northern and eastern quarter of the globe that --tiles builds on, so
// that any machine, any day, puts a fix into the same tile: rows 296 km tall from the equator
// northwards, each row cut into tiles 296 km wide at the row's middle latitude, from the
// Greenwich meridian eastwards (distances on the mean Earth radius). A tile's map is the map
// centred on the tile's centre; at 296 km, a little less than the map's 300 km, neighbouring
// maps overlap and every point of a tile lies on its own tile's map whatever the rounding of
// the map's corner to whole minutes. Standard C++ only.

#include "mapbuild/Placement.h"

#include <compare>
#include <optional>
#include <string>
#include <utility>

namespace mapbuild {

inline constexpr double kTileMetres = 296000.0;

struct TileId {
    int row = 0; // from the equator northwards
    int col = 0; // from Greenwich eastwards
    friend auto operator<=>(const TileId&, const TileId&) = default;
};

// The tile of a position; nothing south of the equator, west of Greenwich or beyond 90 N / 180 E.
std::optional<TileId> TileOf(double lat, double lon);
// The tile's edges in degrees: [south, north) x [west, east).
struct TileBounds {
    double south, north, west, east;
};
TileBounds BoundsOf(TileId tile);

// The tile's centre, rounded to 1/10000 degree, so that the figures printed are the centre
// itself and "--origin LAT,LON" of them builds the same map.
std::pair<double, double> TileCentre(TileId tile);
// "tile-017-004": row and column, three digits each.
std::string TileName(TileId tile);
// The tile whose centre a map was placed around, from its placement; nothing for a map that
// was not.
std::optional<TileId> TileOfPlacement(const Placement& placement);

} // namespace mapbuild
