/*
 * Checks how a map square is laid around a centre, and what is then written into the map. The
 * placement tests take a position to a header with a corner and scales, print that header, scan it
 * back as the viewer would, and ask which of the 1200 by 1200 cells a fix falls in. The airport
 * tests feed waypoints through the same placement and read the resulting list back from a written
 * file. The last tests compare the information text and the whole map file with expected bytes.
 * Random cases use fixed seeds, so each run sees the same data.
 */
#include "mapbuild/Placement.h"
#include "cup/Cup.h"
#include "mapbuild/MapOutput.h"
#include "mapfile/Geo.h"
#include "mapfile/MapBuilder.h"
#include "mapfile/MapFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using mapbuild::CellOf;
using mapbuild::PlaceMap;
using mapfile::TMapHeader;

namespace {

// Adds the parts without looking at a sign, so it suits the northern and eastern positions used
// here: 55, 9, 1 gives 55 + 0.15 + 0.00028 = 55.15028.
double Dms(int d, int m, int s) {
    return d + m / 60.0 + s / 3600.0;
}

// Parses the header text through the text-mode stream and expects all 7 values to be read. A
// shortfall is recorded with the text, but the header is still returned, so the calling test goes
// on.
mapfile::TMapHeader Scan(const std::string& text) {
    auto in = mapfile::TextModeStream::FromBytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                 text.size());
    TMapHeader h;
    EXPECT_EQ(mapfile::ScanHeader(in, h), 7) << text;
    return h;
}

// The viewer's centre readout of these cells (its documented cases): a fix at the position
// it shows lands in that very cell.
TEST(Placement, AFixAtTheReadoutsPositionLandsInItsCell) {
    // Corner at 56°30' N 12°15' E, with 1852 m and 1022 m to the minute. Row 600 lies 600 * 250 /
    // 1852 = 81 minutes south of the corner, which gives the 55°9'1" of the first case.
    const TMapHeader h = Scan("0 56 30 12 15 1852.0 1022.0");
    struct Case {
        int row, col;
        double lat, lon;
    };
    const Case cases[] = {
        {600, 600, Dms(55, 9, 1), Dms(14, 41, 46)},  {200, 300, Dms(56, 3, 1), Dms(13, 28, 23)},
        {1000, 900, Dms(54, 15, 1), Dms(15, 55, 9)}, {0, 0, Dms(56, 30, 0), Dms(12, 15, 0)},
        {1, 1, Dms(56, 29, 52), Dms(12, 15, 14)},    {463, 511, Dms(55, 27, 31), Dms(14, 19, 59)},
    };
    for (const Case& c : cases) {
        int row = -1, col = -1;
        ASSERT_TRUE(CellOf(h, c.lat, c.lon, row, col));
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(col, c.col);
    }
    int row = 0, col = 0;
    // The corner is the middle of cell 0, so a fix may lie up to half a cell beyond it. Five
    // seconds north is about 154 m, or 0.62 of a cell, which rounds to row -1.
    EXPECT_FALSE(CellOf(h, Dms(56, 30, 5), Dms(13, 0, 0), row, col)) << "north of row 0";
    EXPECT_FALSE(CellOf(h, Dms(55, 0, 0), Dms(12, 14, 0), row, col)) << "west of column 0";
    // 4.5 degrees south of the corner is 270 minutes, about row 2000.
    EXPECT_FALSE(CellOf(h, Dms(52, 0, 0), Dms(13, 0, 0), row, col)) << "south of row 1199";
    EXPECT_FALSE(CellOf(TMapHeader{}, 56.0, 12.0, row, col)) << "no scale";
}

// The builder finds the cells of many samples with the header worked out once: the same cell
// as rounding the viewer's own row and column, at every half-way point and just beside it,
// at the grid's edges too.
TEST(Placement, CellFinderRoundsAsTheViewersReckoning) {
    std::string error;
    // The last centre is so near the equator and Greenwich that the square cannot be centred on
    // it, so a shifted placement is tried too.
    for (const auto& centre : {std::pair{46.2, 12.8}, std::pair{61.5, 25.1}, std::pair{0.3, 0.2}}) {
        const auto p = *PlaceMap(centre.first, centre.second, error);
        const mapbuild::CellFinder finder(p.header);
        // Quarter steps from -1.5 up to 2 meet the half-way points -0.5, 0.5 and 1.5. After that,
        // steps of 37.25 change the fraction each time, so that halves keep turning up, as at
        // 76.5.
        for (double at = -1.5; at <= 1200.5; at += at < 2 || at > 1197 ? 0.25 : 37.25)
            for (const double nudge : {-1e-9, 0.0, 1e-9}) {
                const double lat = mapfile::RowLatitude(p.header, at + nudge);
                // The column runs against the row, so low rows are paired with high columns: at
                // -0.5 the row is half a cell before the first and the column, 1199.5, half a cell
                // past the last.
                const double lon = mapfile::ColLongitude(p.header, 1199.0 - at - nudge);
                // The expected cell is worked out from the same latitude and longitude the finder
                // gets, not from the loop value. The trip through degrees may push an exact half
                // to either side, and both reckonings must then agree.
                const double r = std::round(mapfile::LatitudeRow(p.header, lat));
                const double c = std::round(mapfile::LongitudeCol(p.header, lon));
                // std::round takes halves away from zero, so -0.5 becomes -1 and 1199.5 becomes
                // 1200, both outside, while 0.5 becomes row 1.
                const bool inside = r >= 0 && r <= 1199 && c >= 0 && c <= 1199;
                int row = -1, col = -1;
                ASSERT_EQ(finder.find(lat, lon, row, col), inside) << at << " " << nudge;
                // Outside the grid only the refusal is compared; nothing is asked of row and col.
                if (!inside) continue;
                EXPECT_EQ(row, static_cast<int>(r)) << at << " " << nudge;
                EXPECT_EQ(col, static_cast<int>(c)) << at << " " << nudge;
            }
    }
    int row = 0, col = 0;
    EXPECT_FALSE(mapbuild::CellFinder(TMapHeader{}).find(56.0, 12.0, row, col)) << "no scale";
}

TEST(Placement, ScaleFactorsOnTheEllipsoidInSixCharacters) {
    // Against the usual series for the length of a degree on the WGS 84 ellipsoid.
    for (double lat = 0.0; lat <= 89.0; lat += 5.5) {
        const double phi = lat * std::numbers::pi / 180.0;
        // At the equator the series gives 110574.27 m for a degree of latitude, or 1842.90 m a
        // minute. The tolerance below is 5 mm a minute.
        const double latDegree = 111132.92 - 559.82 * std::cos(2 * phi) +
                                 1.175 * std::cos(4 * phi) - 0.0023 * std::cos(6 * phi);
        const double lonDegree =
            111412.84 * std::cos(phi) - 93.5 * std::cos(3 * phi) + 0.118 * std::cos(5 * phi);
        EXPECT_NEAR(mapbuild::MetresPerMinuteLatitude(lat), latDegree / 60.0, 0.005) << lat;
        EXPECT_NEAR(mapbuild::MetresPerMinuteLongitude(lat), lonDegree / 60.0, 0.005) << lat;
    }
    // The point counts as one of the six characters, so the whole digits decide how many decimals
    // remain.
    EXPECT_EQ(mapbuild::SixCharacters(1852.61), "1852.6");
    EXPECT_EQ(mapbuild::SixCharacters(929.724), "929.72");
    // The digits must be counted after rounding: three decimals would turn 99.9999 into 100.000,
    // which is seven characters.
    EXPECT_EQ(mapbuild::SixCharacters(99.9999), "100.00");
    EXPECT_EQ(mapbuild::SixCharacters(1999.96), "2000.0");
    EXPECT_EQ(mapbuild::SixCharacters(12.5), "12.500");
}

TEST(Placement, HeaderAsTheViewerReadsItCentresTheMap) {
    struct Case {
        double lat, lon;
        bool moved;
    };
    // The square reaches 600 cells of 250 m, or 150 km, each way from its centre, about 1.35
    // degrees of latitude. The last three centres are closer than that to the equator, Greenwich
    // or 180 degrees east, so the square has to be shifted and a note must say so.
    const Case cases[] = {{46.2, 12.8, false}, {53.77, 20.41, false}, {70.5, 25.0, false},
                          {0.2, 0.3, true},    {84.0, 179.9, true},   {30.0, 0.0, true}};
    std::mt19937_64 rng(11);
    for (const Case& c : cases) {
        std::string error;
        const auto p = PlaceMap(c.lat, c.lon, error);
        ASSERT_TRUE(p) << error;
        EXPECT_EQ(!p->note.empty(), c.moved) << c.lat << "," << c.lon << ": " << p->note;
        EXPECT_LE(p->latScaleText.size(), 6u);
        EXPECT_LE(p->lonScaleText.size(), 6u);
        const std::string text = mapbuild::HeaderText(*p, 1);
        EXPECT_LT(text.size(), 100u);
        // The placement's own header carries flag 0, as the comparison at the end of the loop
        // shows, so the flag printed here is set before comparing.
        TMapHeader expected = p->header;
        expected.AirportFlag = 1;
        // Exact equality holds only if the placement keeps the scales as rounded for printing.
        // With unrounded scales, builder and viewer would reckon cells from different headers.
        EXPECT_EQ(Scan(text), expected) << text;
        // A four-digit scale keeps one decimal in six characters, so rounding alone may shift it
        // by 0.05.
        EXPECT_NEAR(p->header.LatMetresPerMin, mapbuild::MetresPerMinuteLatitude(c.lat), 0.06);
        // The whole square lies north of the equator and east of Greenwich.
        EXPECT_GE(mapfile::ColLongitude(p->header, 0), 0.0);
        EXPECT_LE(mapfile::ColLongitude(p->header, 1199), 180.0);
        EXPECT_GE(mapfile::RowLatitude(p->header, 1199), 0.0);
        EXPECT_LE(mapfile::RowLatitude(p->header, 0), 90.0);
        if (!c.moved) {
            // Only the rounding of the corner to whole minutes moves the centre off cell 600.
            EXPECT_NEAR(mapfile::LatitudeRow(p->header, c.lat), 600.0, 0.5 * 1862 / 250);
            // A minute of longitude shrinks towards the pole, so the limit follows the header's
            // own scale: about 2.6 cells at 46.2 north.
            EXPECT_NEAR(mapfile::LongitudeCol(p->header, c.lon), 600.0,
                        0.5 * p->header.LonMetresPerMin / 250);
        }
        // Any position inside a cell is placed in it.
        std::uniform_int_distribution<int> cell(0, 1199);
        // Cell r covers r - 0.5 to r + 0.5. Stopping at 0.49 keeps clear of the borders, where
        // rounding noise could pick the neighbour.
        std::uniform_real_distribution<double> off(-0.49, 0.49);
        for (int k = 0; k < 200; ++k) {
            const int r = cell(rng), col = cell(rng);
            int gotR = -1, gotC = -1;
            ASSERT_TRUE(CellOf(p->header, mapfile::RowLatitude(p->header, r + off(rng)),
                               mapfile::ColLongitude(p->header, col + off(rng)), gotR, gotC));
            EXPECT_EQ(gotR, r);
            EXPECT_EQ(gotC, col);
        }
        const auto back = mapbuild::ParsePlacement(mapbuild::HeaderText(*p, 0));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->header, p->header);
    }
    std::string error;
    // A centre south of the equator or west of Greenwich is refused with a reason, not shifted
    // like one just inside the limits.
    EXPECT_FALSE(PlaceMap(-38.6, 176.1, error));
    EXPECT_NE(error.find("northern latitudes"), std::string::npos);
    EXPECT_FALSE(PlaceMap(46.0, -1.0, error));
}

TEST(Placement, SquareWithTheMostTime) {
    mapbuild::CoarseHistogram h;
    // With no time added there is no centre to give.
    EXPECT_FALSE(h.bestCentre());
    // A big cluster near 46.2 N 12.8 E, a smaller one 400 km east, noise far away.
    for (int i = 0; i < 50; ++i)
        h.add(46.2 + i * 0.004, 12.8 + i * 0.006, 60'000);
    for (int i = 0; i < 30; ++i)
        h.add(46.0, 18.0 + i * 0.001, 60'000);
    h.add(60.0, 100.0, 500'000);
    // This weight exceeds all the others together, so it would win if it were counted.
    h.add(-40.0, 170.0, 9'000'000); // south: never counted
    mapbuild::CoarseHistogram a, b;
    // One unit inside the big cluster hardly moves its middle, so the merged histogram must give
    // the same centre as h alone.
    a.add(46.2, 12.8, 1);
    b.merge(h);
    b.merge(a);
    for (const auto* hist : {&h, &b}) {
        const auto c = hist->bestCentre();
        ASSERT_TRUE(c);
        // Centred on the cluster's time, not merely somewhere that holds it all.
        EXPECT_NEAR(c->first, 46.3, 0.06);
        EXPECT_NEAR(c->second, 12.95, 0.06);
    }
}

// Row and column may be fractional, to test the rounding. The name holds them cut to whole
// numbers, so column 0.3 appears as "AF 300/0" in the notes.
cup::Waypoint Airfield(const TMapHeader& h, double row, double col, int style = 4) {
    cup::Waypoint w;
    w.name =
        "AF " + std::to_string(static_cast<int>(row)) + "/" + std::to_string(static_cast<int>(col));
    w.lat = mapfile::RowLatitude(h, row);
    w.lon = mapfile::ColLongitude(h, col);
    w.style = style;
    return w;
}

// The list as the viewer's marker drawing reads it back from a written map.
std::vector<mapfile::AirportLine> ReadBack(const std::string& list) {
    testsupport::TempDir dir;
    mapfile::MapBuilder map;
    // This header need not match the placement under test, because callers compare the cell
    // numbers of the list and not positions.
    map.header = "1 46 0 12 0 1852.0 1289.0\n";
    map.airports = list;
    const std::string path = dir.file("a.vyl");
    EXPECT_TRUE(map.write(path));
    std::vector<mapfile::AirportLine> out;
    mapfile::ReadAirports(path, [&](const mapfile::AirportLine& a) { out.push_back(a); });
    return out;
}

TEST(AirportList, ColumnZeroOtherStylesAndOffTheMap) {
    std::string error;
    const auto p = *PlaceMap(46.2, 12.8, error);
    const auto& h = p.header;
    // Styles 2, 4 and 5 count as airfields, 1 and 3 do not. Each of the seven waypoints ends in
    // exactly one of the counts below: 2 + 1 + 2 + 1 + 1.
    std::vector<cup::Waypoint> w = {
        Airfield(h, 700.2, 650.1, 2), Airfield(h, 300, 0.3, 5), Airfield(h, 10, 10, 1),
        Airfield(h, 10, 11, 3),       Airfield(h, 5, 1300, 4),  Airfield(h, 1, 1, 5),
        Airfield(h, 700.4, 649.8, 4), // the same cell as the first
    };
    const auto list = mapbuild::MakeAirportList(w, p);
    // Each line gives the column before the row, and "0 0" closes the list. The airfield in column
    // 0 is left out of the text and named in a note.
    EXPECT_EQ(list.text, "650 700\n1 1\n0 0\n");
    EXPECT_EQ(list.written, 2);
    EXPECT_EQ(list.inColumnZero, 1);
    EXPECT_EQ(list.notAirfields, 2);
    EXPECT_EQ(list.outside, 1);
    EXPECT_EQ(list.sameCell, 1);
    ASSERT_FALSE(list.notes.empty());
    EXPECT_NE(list.notes[0].find("AF 300/0"), std::string::npos) << list.notes[0];
    EXPECT_NE(list.notes[0].find("column 0"), std::string::npos) << list.notes[0];
    const auto back = ReadBack(list.text);
    // The closing "0 0" must not come back as an airfield.
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].col, 650);
    EXPECT_EQ(back[0].row, 700);
}

TEST(AirportList, OverflowKeepsTheNearestToTheCentre) {
    std::string error;
    const auto p = *PlaceMap(53.8, 20.5, error);
    std::vector<cup::Waypoint> w;
    std::mt19937_64 rng(1);
    // Starting at 1 keeps column 0 out and every airfield on the map, so listed, left out and same
    // cell must add up to 150.
    std::uniform_int_distribution<int> cell(1, 1199);
    for (int i = 0; i < 150; ++i)
        w.push_back(Airfield(p.header, cell(rng), cell(rng), 5));
    const auto list = mapbuild::MakeAirportList(w, p);
    // A line takes at most 10 characters, so at least 69 fit beside the closing "0 0"; that is why
    // more than 50 can be demanded.
    EXPECT_LE(list.text.size(), 700u);
    EXPECT_EQ(list.text.substr(list.text.size() - 4), "0 0\n");
    EXPECT_GT(list.written, 50);
    EXPECT_EQ(list.written + list.leftOut + list.sameCell, 150);
    EXPECT_GT(list.leftOut, 0);
    bool said = false;
    for (const auto& n : list.notes)
        said |= n.find(std::to_string(list.leftOut) + " airfields") != std::string::npos;
    EXPECT_TRUE(said);
    const auto back = ReadBack(list.text);
    ASSERT_EQ(static_cast<int>(back.size()), list.written);
    // Every airfield left out lies at least as far from the centre as every one listed.
    auto d2 = [](double r, double c) { return (r - 600) * (r - 600) + (c - 600) * (c - 600); };
    double farthestListed = 0;
    for (const auto& a : back)
        farthestListed = std::max(farthestListed, d2(a.row, a.col));
    int fartherOrEqual = 0;
    for (const auto& wp : w) {
        int r = 0, c = 0;
        ASSERT_TRUE(CellOf(p.header, wp.lat, wp.lon, r, c));
        if (d2(r, c) >= farthestListed) ++fartherOrEqual;
    }
    // The farthest listed airfield counts itself here, and repeats of a cell may count too, so the
    // number can exceed those left out.
    EXPECT_GE(fartherOrEqual, list.leftOut);
}

TEST(AirportList, CupWithQuotedCommasAndOneWithoutAirfields) {
    std::string error;
    const auto p = *PlaceMap(46.2, 12.8, error);
    // The coordinates are degrees and minutes run together: 4612.000N is 46 + 12 / 60 = 46.2. A
    // split at the comma inside a quoted name would shift every later field by one.
    const auto file = cup::ReadCup(
        "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\n"
        "\"Aviano, Base\",AVI,IT,4612.000N,01248.000E,125m,5,050,2800m,,\"jets, no gliders\"\n"
        "\"Peak, high\",PK,IT,4620.000N,01300.000E,2000m,7,,,,\n");
    ASSERT_EQ(file.waypoints.size(), 2u);
    const auto list = mapbuild::MakeAirportList(file.waypoints, p);
    int r = 0, c = 0;
    ASSERT_TRUE(CellOf(p.header, 46.2, 12.8, r, c));
    // The cell is looked up, not written as 600 600, because rounding the corner to minutes moves
    // the centre by a few cells.
    EXPECT_EQ(list.text, std::to_string(c) + " " + std::to_string(r) + "\n0 0\n");

    const auto none = mapbuild::MakeAirportList({file.waypoints[1]}, p);
    EXPECT_EQ(none.text, "0 0\n");
    EXPECT_EQ(none.written, 0);
    ASSERT_EQ(none.notes.size(), 1u);
    EXPECT_NE(none.notes[0].find("no airfield"), std::string::npos);
    EXPECT_TRUE(ReadBack(none.text).empty());
}

TEST(MapOutput, InformationText) {
    // Times are seconds since 1970 in UTC, and the text keeps only the day: the second one falls
    // at 10:40 on 2011-09-02.
    const std::string info = mapbuild::MakeInfoText(3, 1'257'465'600, 1'314'960'000,
                                                    "80 km/h 0.63 m/s, 120 km/h 1.00 m/s");
    EXPECT_EQ(info, "Thermal map built by vyl-build from 3 flights, 2009-11-06 to 2011-09-02. "
                    "Polar 80 km/h 0.63 m/s, 120 km/h 1.00 m/s.");
    EXPECT_EQ(mapbuild::MakeInfoText(1, 0, 0, std::string(300, 'x')).size(), 200u);
    // 3661 seconds are one hour, one minute and one second past midnight.
    EXPECT_EQ(mapbuild::UtcDateTime(1'257'465'600 + 3661), "2009-11-06T01:01:01Z");
}

// The map written band by band from the accumulator is the file MapBuilder lays out of its grid,
// texts that overflow their room cut alike.
TEST(MapOutput, TheMapWrittenFromTheAccumulatorIsTheBuildersLayout) {
    mapbuild::Accumulator acc;
    mapbuild::FlightCells f;
    f.fingerprint = 7;
    // A cell's number is row * 1200 + column, so these touch the first and last cell of the grid,
    // both ends of row 0, the end of row 15 and a cell in row 600. Cell 0 gets -0.7, the odd ones
    // 1.3.
    for (const int cell : {0, 17, 1199, 1200 * 16 - 1, 1200 * 600 + 5, 1200 * 1200 - 1})
        mapbuild::AddSample(f.cells, cell, 40.0, cell % 2 ? 1.3 : -0.7);
    acc.add(f);
    const std::string header = "1 46 0 12 0 1852.0 1289.0\n", airports = "5 6\n0 0\n";
    const std::string info =
        "Thermal map built by vyl-build from 1 flight." + std::string(200, '!');
    mapfile::MapBuilder layout;
    layout.header = header;
    layout.airports = airports;
    layout.info = info;
    const std::vector<std::uint8_t> grid = acc.gridBytes();
    // CellOffset counts from the start of the file while the grid bytes start at their own zero,
    // hence the subtraction. The lambda refers to grid, which must live until bytes() has run.
    layout.cell = [&grid](int row, int col) {
        return grid[static_cast<std::size_t>(mapfile::CellOffset(row, col) - mapfile::kGridOffset)];
    };
    const std::vector<std::uint8_t> expected = layout.bytes();

    testsupport::TempDir dir;
    fileio::Error error;
    ASSERT_TRUE(mapbuild::WriteMapAtomically(dir.file("m.vyl"), header, airports, info, acc, error))
        << error.message();
    std::ifstream in(dir.file("m.vyl"), std::ios::binary);
    // The extra parentheses keep this from being parsed as the declaration of a function.
    const std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
    EXPECT_TRUE(written == expected);
    // The folder does not exist, so the write must fail, and the message must name the wanted file
    // along with the system's reason.
    EXPECT_FALSE(
        mapbuild::WriteMapAtomically(dir.file("none/m.vyl"), header, airports, info, acc, error));
    EXPECT_EQ(error.message(),
              dir.file("none/m.vyl") +
                  ": cannot create a file in its folder (No such file or directory)");
}

} // namespace
