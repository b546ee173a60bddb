// Thermals placed where their air left the ground: a glider climbs in a column that rises from
// a known point on a hill's flank above a tilted plane and leans in a wind that grows with
// height; the ground is written with GDAL in WGS 84 and in UTM. The map with trigger points
// holds the climb within a cell of that point, the same in both coordinate systems; the
// thermal list gives its base and top above the ground there; a model that ends between the
// climb and its trigger point leaves the climb out and says so.
#include "flightlog/Flight.h"
#include "mapbuild/Build.h"
#include "mapbuild/Report.h"
#include "mapfile/Geo.h"
#include "terrain/Terrain.h"
#include "tests/flightlog/IgcText.h"
#include "tests/support/Dems.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

using mapfile::kMetresPerDegree;

constexpr double kLat0 = 46.5, kLon0 = 11.0;
const double kCos0 = std::cos(kLat0 * std::numbers::pi / 180.0);

double X(double lon) {
    return (lon - kLon0) * kMetresPerDegree * kCos0;
}
double Y(double lat) {
    return (lat - kLat0) * kMetresPerDegree;
}
double Lat(double y) {
    return kLat0 + y / kMetresPerDegree;
}
double Lon(double x) {
    return kLon0 + x / (kMetresPerDegree * kCos0);
}

// The ground: a plane rising 3 % to the east and 2 % to the north, and a hill of 600 m west
// of the origin.
double Ground(double x, double y) {
    const double dx = x + 1500.0, dy = y - 800.0;
    return 600.0 + 0.03 * x + 0.02 * y +
           600.0 * std::exp(-(dx * dx + dy * dy) / (2 * 1200.0 * 1200.0));
}
double GroundAt(double lat, double lon) {
    return Ground(X(lon), Y(lat));
}

// The air of this test: the column rises at kRise from the trigger point on the hill's flank;
// the wind grows linearly from half of kWind at the ground to kWind 1500 m above it.
constexpr double kTriggerX = -1200.0, kTriggerY = 600.0;
constexpr double kWindEast = 6.0, kWindNorth = 1.5, kRise = 3.0, kReference = 1500.0;
constexpr double kClimb = 2.0;                 // of the glider centred in the column
constexpr double kBase = 500.0, kTop = 1700.0; // m above the trigger's ground

// Metres the column's air has drifted, per metre of wind, by the time it is h above the ground.
double Drift(double h) {
    return (0.5 * h + 0.5 * h * h / (2.0 * kReference)) / kRise;
}
// The column's lean at h: metres sideways per metre up, per metre per second of wind.
double Lean(double h) {
    return (0.5 + 0.5 * h / kReference) / kRise;
}

class TriggerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        std::string error;
        const testsupport::DemGrid wgs84{4326, 10.88, 46.58, 0.0004, 600, 400};
        const testsupport::DemGrid utm{32632, 644000.0, 5160700.0, 40.0, 475, 458};
        // Its west edge between the trigger point and the climb.
        const testsupport::DemGrid cut{4326, 10.988, 46.58, 0.0004, 330, 400};
        for (const auto& [name, grid] :
             {std::pair{"wgs84.tif", wgs84}, {"utm.tif", utm}, {"cut.tif", cut}})
            ASSERT_TRUE(
                terrain::WriteDem(dir_->file(name), testsupport::MakeDem(grid, GroundAt), error))
                << error;
        std::ofstream(dir_->file("column.igc"), std::ios::binary) << ColumnFlight();
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // Glides east for three minutes, climbs from kBase to kTop above the trigger's ground
    // centred in the column, glides on east. The log's GNSS altitude (pressure + 50 m) is the
    // true height.
    static std::string ColumnFlight() {
        const double ground = Ground(kTriggerX, kTriggerY);
        const auto glide = [](flightlog::test::Flyer& f) {
            f.setHeading(90.0);
            f.straight(180, 25.0, -1.0);
        };
        // Where the first circle would be centred, flown from the origin; then the same from a
        // start moved so that it is centred on the column.
        flightlog::test::Flyer dry(kLat0, kLon0, 11 * 3600, 0.0);
        glide(dry);
        const double start = ground + kBase - 50.0 - dry.alt();
        double lat = 0, lon = 0;
        dry.turnCentre(25.0, 25.0, lat, lon);
        const double shiftX = kTriggerX + kWindEast * Drift(kBase) - X(lon);
        const double shiftY = kTriggerY + kWindNorth * Drift(kBase) - Y(lat);
        flightlog::test::Flyer f(Lat(shiftY), Lon(shiftX), 11 * 3600, start);
        glide(f);
        while (f.alt() + 50.0 - ground < kTop) {
            const double h = f.alt() + 50.0 - ground;
            f.setWind(kWindEast * Lean(h) * kClimb, kWindNorth * Lean(h) * kClimb);
            f.turn(1, 25.0, 25.0, kClimb);
        }
        f.setWind(0.0, 0.0);
        glide(f);
        return f.text();
    }

    static mapbuild::BuildResult Build(const char* dem, bool triggerPoints) {
        mapbuild::BuildOptions o;
        o.logs = {dir_->file("column.igc")};
        o.centre = std::pair{kLat0, kLon0};
        o.keepCells = true;
        if (dem) {
            std::string error;
            o.terrain = terrain::Terrain::Open(dir_->file(dem), error);
            EXPECT_TRUE(o.terrain) << error;
        }
        o.triggerPoints = triggerPoints;
        return mapbuild::BuildFromLogs(o);
    }

    static testsupport::TempDir* dir_;
};

testsupport::TempDir* TriggerTest::dir_ = nullptr;

// The time-weighted middle of the cells with 1 m/s of air or more (the climb: the glides sink),
// as a fractional row and column; gives their milliseconds.
double Climb(const mapbuild::BuildResult& r, double& row, double& col) {
    double ms = 0, rows = 0, cols = 0;
    for (const auto& [fp, cells] : r.acc.flightCells())
        for (const auto& c : cells) {
            if (c.vzMs < 1000 * c.ms) continue;
            ms += static_cast<double>(c.ms);
            rows += static_cast<double>(c.ms) * (c.cell / mapfile::kGridSize);
            cols += static_cast<double>(c.ms) * (c.cell % mapfile::kGridSize);
        }
    if (ms > 0) {
        row = rows / ms;
        col = cols / ms;
    }
    return ms;
}

std::vector<std::uint8_t> Grid(const mapbuild::BuildResult& r) {
    std::vector<std::uint8_t> grid(mapbuild::kCellCount);
    r.acc.writeGridRows(0, mapfile::kGridSize, grid.data());
    return grid;
}

TEST_F(TriggerTest, MapHoldsTheClimbAtItsTriggerPoint) {
    const auto moved = Build("wgs84.tif", true), flown = Build("wgs84.tif", false);
    ASSERT_TRUE(moved.placement && flown.placement);
    const mapfile::GridReckoning grid(moved.placement->header);
    const double tRow = grid.row(Lat(kTriggerY)), tCol = grid.col(Lon(kTriggerX));
    double row = 0, col = 0;
    ASSERT_GT(Climb(moved, row, col), 0.0);
    EXPECT_LE(std::abs(std::lround(row) - std::lround(tRow)), 1) << row << " " << tRow;
    EXPECT_LE(std::abs(std::lround(col) - std::lround(tCol)), 1) << col << " " << tCol;
    // Where it was flown: several cells downwind, east.
    ASSERT_GT(Climb(flown, row, col), 0.0);
    EXPECT_GT(col - tCol, 4.0);
    // Nearly all the circling moved, nothing left out.
    EXPECT_NEAR(static_cast<double>(moved.triggerMovedMs), (kTop - kBase) / kClimb * 1000, 30000);
    EXPECT_EQ(moved.offTerrainMs, 0);
    EXPECT_EQ(moved.triggerPoints, "trigger points (wgs84.tif)");
    EXPECT_EQ(flown.triggerPoints, "");

    // The thermal: its trigger point, and its base and top above the ground there.
    ASSERT_EQ(moved.thermals.size(), 1u);
    const flightlog::Thermal& t = moved.thermals.front().thermal;
    EXPECT_NEAR(X(t.triggerLon), kTriggerX, mapfile::kCellMetres);
    EXPECT_NEAR(Y(t.triggerLat), kTriggerY, mapfile::kCellMetres);
    EXPECT_NEAR(t.base - t.triggerGround, kBase, 25.0);
    EXPECT_NEAR(t.base + t.gain - t.triggerGround, kTop, 25.0);
    const std::string csv = mapbuild::ThermalCsv(moved, {"column.igc"});
    EXPECT_NE(csv.find(",trigger_lat,trigger_lon,base_agl_m,top_agl_m\n"), std::string::npos)
        << csv;
    // Without a terrain model the list stays as it was.
    EXPECT_EQ(mapbuild::ThermalCsv(Build(nullptr, false), {"column.igc"}).find("trigger"),
              std::string::npos);
}

TEST_F(TriggerTest, ModelInUtmGivesTheSameMap) {
    const auto wgs84 = Build("wgs84.tif", true), utm = Build("utm.tif", true);
    EXPECT_TRUE(Grid(wgs84) == Grid(utm));
    ASSERT_EQ(utm.thermals.size(), 1u);
    const auto &a = wgs84.thermals.front().thermal, &b = utm.thermals.front().thermal;
    EXPECT_NEAR(X(a.triggerLon), X(b.triggerLon), 1.0);
    EXPECT_NEAR(Y(a.triggerLat), Y(b.triggerLat), 1.0);
    EXPECT_NEAR(a.triggerGround, b.triggerGround, 0.5);
}

TEST_F(TriggerTest, ClimbWhoseTriggerLiesOffTheModelIsLeftOut) {
    const auto r = Build("cut.tif", true);
    double row = 0, col = 0;
    // A few seconds of the glides next to the climb keep some of its lift (the air is taken
    // over ten seconds there).
    EXPECT_LT(Climb(r, row, col), 10000.0);
    EXPECT_NEAR(static_cast<double>(r.offTerrainMs), (kTop - kBase) / kClimb * 1000, 30000);
    ASSERT_EQ(r.thermals.size(), 1u);
    EXPECT_TRUE(std::isnan(r.thermals.front().thermal.triggerGround));
    bool said = false;
    for (const std::string& line : mapbuild::SummaryLines(r, std::nullopt))
        said = said || line.find("off the terrain model left out of the map") != std::string::npos;
    EXPECT_TRUE(said);
}

} // namespace
