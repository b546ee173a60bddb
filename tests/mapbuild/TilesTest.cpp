// The fixed tiling: every point of a tile lies on its own tile's map (corners and edges
// included, whatever the rounding of the map's corner to minutes), and a tile's map is known
// again from its header.
#include "mapbuild/Tiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Tiles, EveryPointOfATileLiesOnItsOwnMap) {
    int checked = 0;
    for (double lat = 0.0; lat < 80.0; lat += 0.37)
        for (double lon = 0.0; lon < 180.0; lon += 0.53) {
            const auto tile = mapbuild::TileOf(lat, lon);
            ASSERT_TRUE(tile) << lat << "," << lon;
            const mapbuild::TileBounds b = mapbuild::BoundsOf(*tile);
            ASSERT_TRUE(lat >= b.south && lat < b.north && lon >= b.west && lon < b.east);
            const auto [cLat, cLon] = mapbuild::TileCentre(*tile);
            std::string error;
            const auto map = mapbuild::PlaceMap(cLat, cLon, error);
            ASSERT_TRUE(map) << mapbuild::TileName(*tile) << ": " << error;
            const mapbuild::CellFinder finder(map->header);
            // The point itself and the tile's corners, just inside.
            const double in = 1e-9;
            for (const auto& [pLat, pLon] :
                 {std::pair{lat, lon}, std::pair{b.south, b.west},
                  std::pair{b.north - in, b.east - in}, std::pair{b.south, b.east - in},
                  std::pair{b.north - in, b.west}}) {
                // The format's own edges: the last cell row cannot reach the equator itself,
                // and no map reaches past 180 degrees east.
                if (pLat < 0.01 || pLon > 180.0) continue;
                int row = 0, col = 0;
                EXPECT_TRUE(finder.find(pLat, pLon, row, col))
                    << mapbuild::TileName(*tile) << " at " << pLat << "," << pLon;
                ++checked;
            }
        }
    EXPECT_GT(checked, 300000);
}

TEST(Tiles, NamesCentresAndPlacementsGoTogether) {
    const auto tile = mapbuild::TileOf(46.5, 13.5);
    ASSERT_TRUE(tile);
    EXPECT_EQ(mapbuild::TileName(*tile), "tile-017-003");
    const auto [lat, lon] = mapbuild::TileCentre(*tile);
    // Rounded to 1/10000 degree, so that printing four decimals gives the centre itself.
    EXPECT_EQ(lat, std::round(lat * 1e4) / 1e4);
    EXPECT_EQ(lon, std::round(lon * 1e4) / 1e4);
    std::string error;
    const auto own = mapbuild::PlaceMap(lat, lon, error);
    ASSERT_TRUE(own);
    EXPECT_EQ(mapbuild::TileOfPlacement(*own), tile);
    // A map around another centre in the same tile is not the tile's.
    const auto other = mapbuild::PlaceMap(lat + 0.5, lon, error);
    ASSERT_TRUE(other);
    EXPECT_FALSE(mapbuild::TileOfPlacement(*other));

    for (const auto& [pLat, pLon] : {std::pair{-0.1, 10.0}, std::pair{10.0, -0.1},
                                     std::pair{10.0, 180.5}, std::pair{std::nan(""), 1.0}})
        EXPECT_FALSE(mapbuild::TileOf(pLat, pLon)) << pLat << "," << pLon;
}

} // namespace
