// Thermal spots as waypoints: which cells qualify, how spots merge and are ordered, and the
// CUP file read back by the CUP reader at the cells' positions.
#include "export/Hotspots.h"
#include "cup/Cup.h"
#include "mapfile/Geo.h"
#include "tests/export/ExportFixture.h"

#include <cmath>
#include <map>
#include <tuple>

namespace {

constexpr const char* kHeader = "0  47  30  11  15 1852.0 1253.7";

std::uint8_t Byte(int cls, int timeInformation) {
    return static_cast<std::uint8_t>(cls << 4 | timeInformation);
}

vylexport::MapGrid Grid(const std::map<std::pair<int, int>, std::uint8_t>& cells,
                        const char* header = kHeader) {
    testsupport::TempDir dir;
    mapfile::MapBuilder b;
    b.header = header;
    b.cell = [&cells](int r, int c) {
        const auto it = cells.find({r, c});
        return it == cells.end() ? std::uint8_t{0x71} : it->second; // weak, thin elsewhere
    };
    const std::string path = dir.file("m.vyl");
    EXPECT_TRUE(b.write(path));
    std::string error;
    auto grid = vylexport::LoadMapGrid(path, error);
    EXPECT_TRUE(grid) << error;
    return grid ? *grid : vylexport::MapGrid{};
}

TEST(Hotspots, QualifyMergeAndOrder) {
    const auto grid = Grid({
        {{100, 100}, Byte(12, 8)},  // the strongest: 2.5 m/s
        {{101, 100}, Byte(12, 6)},  // merged into it, 250 m away
        {{100, 104}, Byte(11, 9)},  // merged, exactly 1 km away
        {{100, 105}, Byte(11, 9)},  // 1.25 km from the first: a spot of its own
        {{500, 500}, Byte(10, 4)},  // 1.5 m/s and time information 4: just qualifies
        {{600, 600}, Byte(10, 3)},  // too little time information
        {{700, 700}, Byte(9, 15)},  // 1.0 m/s: too weak
        {{800, 800}, Byte(15, 0)},  // no data
        {{900, 900}, Byte(11, 12)}, // same class as (100, 105), more time information
    });
    const auto spots = vylexport::FindHotspots(grid, {});
    ASSERT_EQ(spots.size(), 4u);
    const int expected[][4] = {
        {100, 100, 12, 3}, {900, 900, 11, 1}, {100, 105, 11, 1}, {500, 500, 10, 1}};
    for (std::size_t i = 0; i < spots.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(spots[i].row, expected[i][0]);
        EXPECT_EQ(spots[i].col, expected[i][1]);
        EXPECT_EQ(spots[i].climbClass, expected[i][2]);
        EXPECT_EQ(spots[i].cells, expected[i][3]);
    }

    vylexport::HotspotOptions strict;
    strict.minClimb = 2.0;
    strict.minTimeInformation = 9;
    strict.max = 1;
    const auto few = vylexport::FindHotspots(grid, strict);
    ASSERT_EQ(few.size(), 1u);
    EXPECT_EQ(few[0].row,
              900); // (100, 100) has only time information 8, (100, 104) takes the lead there
    strict.max = 5;
    EXPECT_EQ(vylexport::FindHotspots(grid, strict).size(), 2u);
}

TEST(Hotspots, MapsThatOverlapListASpotOnce) {
    // b's origin lies one minute of longitude east of a's: b's column c is a's column c + 5.01.
    const auto a = Grid({
        {{100, 105}, Byte(12, 8)}, // seen by both maps (b's (100, 100), 4 m away)
        {{101, 105}, Byte(12, 6)}, // merged on a: the spot holds 3 cells there
        {{100, 109}, Byte(11, 9)},
        {{300, 300}, Byte(11, 9)}, // 1.25 km from b's spot at (300, 300): two spots
        {{600, 600}, Byte(10, 5)}, // a tie with b's (600, 700) but further north: first
    });
    const auto b = Grid({{{100, 100}, Byte(12, 8)},
                         {{300, 300}, Byte(11, 9)},
                         {{700, 600}, Byte(10, 5)},
                         {{900, 900}, Byte(13, 4)}}, // only on b, and the strongest
                        "0  47  30  11  16 1852.0 1253.7");
    vylexport::HotspotOptions all;
    all.max = 1000;
    const auto spots = vylexport::CombineHotspots(
        {vylexport::FindHotspots(a, all), vylexport::FindHotspots(b, all)}, {});
    struct Expected {
        double lat, lon;
        int climbClass, cells;
    };
    const auto at = [](const vylexport::MapGrid& g, int row, int col, int climbClass, int cells) {
        return Expected{mapfile::RowLatitude(g.header, row), mapfile::ColLongitude(g.header, col),
                        climbClass, cells};
    };
    const Expected expected[] = {at(b, 900, 900, 13, 1), at(a, 100, 105, 12, 3),
                                 at(a, 300, 300, 11, 1), at(b, 300, 300, 11, 1),
                                 at(a, 600, 600, 10, 1), at(b, 700, 600, 10, 1)};
    ASSERT_EQ(spots.size(), std::size(expected));
    for (std::size_t i = 0; i < spots.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(spots[i].lat, expected[i].lat);
        EXPECT_DOUBLE_EQ(spots[i].lon, expected[i].lon);
        EXPECT_EQ(spots[i].climbClass, expected[i].climbClass);
        EXPECT_EQ(spots[i].cells, expected[i].cells);
    }
    // The limit counts the spots of all maps; one map alone comes through as it is.
    vylexport::HotspotOptions two;
    two.max = 2;
    EXPECT_EQ(vylexport::CombineHotspots(
                  {vylexport::FindHotspots(a, all), vylexport::FindHotspots(b, all)}, two)
                  .size(),
              2u);
    const auto alone = vylexport::CombineHotspots({vylexport::FindHotspots(a, all)}, all);
    const auto direct = vylexport::FindHotspots(a, all);
    ASSERT_EQ(alone.size(), direct.size());
    for (std::size_t i = 0; i < alone.size(); ++i)
        EXPECT_EQ(std::tie(alone[i].row, alone[i].col, alone[i].cells),
                  std::tie(direct[i].row, direct[i].col, direct[i].cells));
}

TEST(Hotspots, RandomMapsKeepEveryRule) {
    for (const std::uint32_t seed : {1u, 2u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        testsupport::TempDir dir;
        ASSERT_TRUE(exporttest::RandomMap(kHeader, seed).write(dir.file("m.vyl")));
        std::string error;
        const auto grid = vylexport::LoadMapGrid(dir.file("m.vyl"), error);
        ASSERT_TRUE(grid) << error;
        vylexport::HotspotOptions o;
        o.minClimb = 3.0;
        o.minTimeInformation = 10;
        o.max = 1000000;
        const auto spots = vylexport::FindHotspots(*grid, o);
        ASSERT_GT(spots.size(), 100u);
        for (std::size_t i = 0; i < spots.size(); ++i) {
            const auto cell = grid->at(spots[i].row, spots[i].col);
            ASSERT_EQ(cell.climbClass(), spots[i].climbClass);
            ASSERT_EQ(cell.timeInformation(), spots[i].timeInformation);
            if (i) {
                ASSERT_LE(spots[i].climbClass, spots[i - 1].climbClass) << "not strongest first";
            }
        }
        // Every qualifying cell lies within 1 km (4 cells) of a spot, and spots lie more than 1 km
        // apart.
        std::vector<char> isSpot(1200 * 1200, 0);
        for (const auto& s : spots)
            isSpot[static_cast<std::size_t>(s.row) * 1200 + s.col] = 1;
        auto spotsWithin4 = [&](int r, int c) {
            int found = 0;
            for (int dr = -4; dr <= 4; ++dr)
                for (int dc = -4; dc <= 4; ++dc) {
                    const int rr = r + dr, cc = c + dc;
                    if (rr >= 0 && cc >= 0 && rr < 1200 && cc < 1200 && dr * dr + dc * dc <= 16)
                        found += isSpot[static_cast<std::size_t>(rr) * 1200 + cc];
                }
            return found;
        };
        std::size_t cells = 0;
        for (int r = 0; r < 1200; ++r)
            for (int c = 0; c < 1200; ++c) {
                const auto cell = grid->at(r, c);
                if (cell.climbClass() < 13 || cell.timeInformation() < 10) continue;
                ++cells;
                ASSERT_GE(spotsWithin4(r, c), 1) << "cell " << r << "," << c << " is in no spot";
            }
        std::size_t merged = 0;
        for (const auto& s : spots) {
            merged += static_cast<std::size_t>(s.cells);
            ASSERT_EQ(spotsWithin4(s.row, s.col), 1) << "spot " << s.row << "," << s.col;
        }
        EXPECT_EQ(merged, cells);
    }
}

TEST(Hotspots, CupReadBackLandsOnTheCells) {
    for (const char* header : {kHeader, "0 -33  20 -70 -40 1849.9 1551.0"}) {
        SCOPED_TRACE(header);
        const auto grid = Grid({{{0, 0}, Byte(15, 15)},
                                {{1199, 1199}, Byte(14, 7)},
                                {{333, 777}, Byte(10, 4)},
                                {{640, 21}, Byte(12, 11)}},
                               header);
        const auto spots = vylexport::FindHotspots(grid, {});
        ASSERT_EQ(spots.size(), 4u);
        const std::string text = vylexport::FormatHotspotsCup(spots);
        const cup::CupFile file = cup::ReadCup(text);
        EXPECT_TRUE(file.problems.empty()) << file.problems.front();
        ASSERT_EQ(file.waypoints.size(), spots.size()) << text;
        const char* names[] = {"T4.0 m/s 001", "T3.5 m/s 002", "T2.5 m/s 003", "T1.5 m/s 004"};
        const char* descriptions[] = {"Climb 4.0 to 4.5 m/s, time information 15 of 15, 1 cell",
                                      "Climb 3.5 to 4.0 m/s, time information 7 of 15, 1 cell",
                                      "Climb 2.5 to 3.0 m/s, time information 11 of 15, 1 cell",
                                      "Climb 1.5 to 2.0 m/s, time information 4 of 15, 1 cell"};
        for (std::size_t i = 0; i < spots.size(); ++i) {
            const cup::Waypoint& w = file.waypoints[i];
            SCOPED_TRACE(w.name);
            EXPECT_EQ(w.name, names[i]);
            EXPECT_EQ(w.description, descriptions[i]);
            EXPECT_EQ(w.style, 1);
            EXPECT_EQ(w.elevation, "0m");
            // Written to a thousandth of a minute: back in the same cell, within 1 m or so.
            const double row = mapfile::LatitudeRow(grid.header, w.lat);
            const double col = mapfile::LongitudeCol(grid.header, w.lon);
            EXPECT_EQ(std::lround(row), spots[i].row);
            EXPECT_EQ(std::lround(col), spots[i].col);
            EXPECT_NEAR(w.lat, mapfile::RowLatitude(grid.header, spots[i].row), 0.0005 / 60);
            EXPECT_NEAR(w.lon, mapfile::ColLongitude(grid.header, spots[i].col), 0.0005 / 60);
        }
    }
}

TEST(Hotspots, CupCoordinatesRoundOnceAndCarry) {
    EXPECT_EQ(cup::FormatLatitude(47.5), "4730.000N");
    EXPECT_EQ(cup::FormatLatitude(-33.0 - 0.5 / 60), "3300.500S");
    EXPECT_EQ(cup::FormatLongitude(11.25), "01115.000E");
    EXPECT_EQ(cup::FormatLongitude(-70.67), "07040.200W");
    EXPECT_EQ(cup::FormatLongitude(7.0 + 59.99996 / 60), "00800.000E");
    EXPECT_EQ(cup::FormatLatitude(0.0), "0000.000N");
}

} // namespace
