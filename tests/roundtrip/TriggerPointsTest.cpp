// Trigger points through the real programs: vyl-sample flies ten climbs, each in a column that
// rises from a known point of its landscape and leans with a wind that grows with height, and
// writes the landscape's ground as a GeoTIFF. vyl-build makes partial maps of them on that
// terrain model, with and without --trigger-points (a partial keeps each flight's cells apart).
// With it, at least 8 of the 10 climbs must lie on the map within one cell of their trigger
// point; without it, at least 8 must lie downwind of it, more than a cell away. The thermal
// list must give each climb's base and top above the ground at its trigger point.
#include "mapbuild/Partial.h"
#include "mapbuild/Placement.h"
#include "mapfile/Geo.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "tools/sim/FlightSim.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::CsvRows;
using testsupport::RunCommand;
using testsupport::Slurp;

namespace fs = std::filesystem;

constexpr std::uint32_t kSeed = 5;

struct TrueClimb {
    std::string file;
    std::int64_t start = 0;
    double triggerLat = 0, triggerLon = 0, ground = 0, base = 0, top = 0;
    double windEast = 0, windNorth = 0;
};

class TriggerPoints : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        const fs::path d = dir_->path();
        sampleStatus_ =
            RunCommand(std::string(VYL_SAMPLE) + " --seed " + std::to_string(kSeed) + " --dir " +
                           d.string() + " --trigger-flights " + (d / "trig").string(),
                       (d / "sample.log").string());
        const sim::Sky sky(kSeed, sim::DemoSpecs().front());
        const std::string build = std::string(VYL_BUILD) + " --quiet " + (d / "trig").string() +
                                  " --origin " + std::to_string(sky.centreLat()) + "," +
                                  std::to_string(sky.centreLon()) + " --terrain " +
                                  (d / "trig" / "terrain.tif").string();
        movedStatus_ =
            RunCommand(build + " --trigger-points --partial " + (d / "moved.vylp").string() +
                           " --thermals " + (d / "thermals.csv").string(),
                       (d / "moved.log").string());
        flownStatus_ = RunCommand(build + " --partial " + (d / "flown.vylp").string(),
                                  (d / "flown.log").string());
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static fs::path Dir() { return dir_->path(); }

    static std::vector<TrueClimb> Truth() {
        std::vector<TrueClimb> out;
        for (const auto& f :
             CsvRows(Dir() / "trig" / "trigger-points.csv", sim::kTriggerTruthHeader)) {
            if (f.size() != 13) {
                ADD_FAILURE() << "bad truth line";
                continue;
            }
            out.push_back({f[0], std::stoll(f[1]), std::stod(f[3]), std::stod(f[4]),
                           std::stod(f[5]), std::stod(f[6]), std::stod(f[7]), std::stod(f[8]),
                           std::stod(f[9])});
        }
        return out;
    }

    static mapbuild::PartialContents Partial(const std::string& name) {
        const std::string bytes = Slurp(Dir() / name);
        mapbuild::PartialContents contents;
        std::string error;
        EXPECT_TRUE(mapbuild::ParsePartial(name, {bytes.begin(), bytes.end()}, contents, error))
            << error;
        return contents;
    }

    static testsupport::TempDir* dir_;
    static int sampleStatus_, movedStatus_, flownStatus_;
};

testsupport::TempDir* TriggerPoints::dir_ = nullptr;
int TriggerPoints::sampleStatus_ = -1;
int TriggerPoints::movedStatus_ = -1;
int TriggerPoints::flownStatus_ = -1;

// Where a climb lies on a partial's map: the time-weighted middle of the cells its flight gave
// 1 m/s or more of air (the climb is the flight's only lift), as a fractional row and column.
bool ClimbOnMap(const mapbuild::FlightCells& flight, double& row, double& col) {
    double ms = 0, rows = 0, cols = 0;
    for (const auto& c : flight.cells) {
        if (c.vzMs < 1000 * c.ms) continue;
        const double w = static_cast<double>(c.ms);
        ms += w;
        rows += w * (c.cell / mapfile::kGridSize);
        cols += w * (c.cell % mapfile::kGridSize);
    }
    if (!(ms > 0)) return false;
    row = rows / ms;
    col = cols / ms;
    return true;
}

TEST_F(TriggerPoints, MapWithTriggerPointsPlacesClimbsAtThem) {
    ASSERT_EQ(sampleStatus_, 0) << Slurp(Dir() / "sample.log");
    ASSERT_EQ(movedStatus_, 0) << Slurp(Dir() / "moved.log");
    ASSERT_EQ(flownStatus_, 0) << Slurp(Dir() / "flown.log");
    const auto truth = Truth();
    ASSERT_EQ(truth.size(), 10u);
    const auto moved = Partial("moved.vylp"), flown = Partial("flown.vylp");
    EXPECT_EQ(moved.info.triggerPoints, "trigger points (terrain.tif)");
    EXPECT_EQ(flown.info.triggerPoints, "");
    const auto placement = mapbuild::ParsePlacement(moved.info.header);
    ASSERT_TRUE(placement);
    const mapfile::GridReckoning grid(placement->header);

    int atTrigger = 0, downwind = 0;
    for (const TrueClimb& t : truth) {
        const double tRow = grid.row(t.triggerLat), tCol = grid.col(t.triggerLon);
        // Metres of the map's offset from the trigger point along the wind.
        const double windSpeed = std::hypot(t.windEast, t.windNorth);
        const auto along = [&](double row, double col) {
            return ((col - tCol) * t.windEast - (row - tRow) * t.windNorth) / windSpeed *
                   mapfile::kCellMetres;
        };
        for (const auto* partial : {&moved, &flown}) {
            const bool withTriggers = partial == &moved;
            const mapbuild::FlightCells* flight = nullptr;
            for (const auto& f : partial->flights)
                if (f.takeoff <= t.start && t.start <= f.landing) flight = &f;
            double row = 0, col = 0;
            if (!flight || !ClimbOnMap(*flight, row, col)) {
                ADD_FAILURE() << "no climb on the map for the climb starting at " << t.start;
                continue;
            }
            const bool within = std::abs(std::lround(row) - std::lround(tRow)) <= 1 &&
                                std::abs(std::lround(col) - std::lround(tCol)) <= 1;
            std::printf("%s climb of %lld: %.2f cells from its trigger point, %.0f m downwind\n",
                        withTriggers ? "trigger points:" : "as flown:      ",
                        static_cast<long long>(t.start), std::hypot(row - tRow, col - tCol),
                        along(row, col));
            if (withTriggers)
                atTrigger += within;
            else
                downwind += !within && along(row, col) > mapfile::kCellMetres;
        }
    }
    EXPECT_GE(atTrigger, 8) << "of 10 climbs within one cell of their trigger point";
    EXPECT_GE(downwind, 8) << "of 10 climbs as flown downwind of their trigger point";
}

TEST_F(TriggerPoints, ThermalListGivesHeightsAboveTheTriggersGround) {
    ASSERT_EQ(movedStatus_, 0) << Slurp(Dir() / "moved.log");
    const auto truth = Truth();
    const auto rows =
        CsvRows(Dir() / "thermals.csv", "file,flight,start_utc,duration_s,lat,lon,climb_ms,gain_m,"
                                        "trigger_lat,trigger_lon,base_agl_m,top_agl_m");
    ASSERT_EQ(rows.size(), truth.size());
    int close = 0;
    for (const auto& f : rows) {
        ASSERT_EQ(f.size(), 12u);
        const TrueClimb* t = nullptr;
        for (const TrueClimb& c : truth)
            if (fs::path(f[0]).filename() == c.file) t = &c;
        ASSERT_NE(t, nullptr) << f[0];
        // The log's altitudes hold offsets of a few metres; the ground at a trigger point
        // found within a cell of the true one may differ by some tens of metres.
        const double base = std::stod(f[10]), top = std::stod(f[11]);
        close += std::abs(base - (t->base - t->ground)) < 40 &&
                 std::abs(top - (t->top - t->ground)) < 40;
    }
    EXPECT_GE(close, 8) << "of 10 climbs with base and top above the ground within 40 m";
}

} // namespace
