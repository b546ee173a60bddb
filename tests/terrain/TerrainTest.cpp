// The terrain model read back: heights of a known surface written in WGS 84 and in UTM, the
// edges of the model and its holes, and the files it cannot use.
#include "terrain/Terrain.h"
#include "gdal/GdalLibrary.h"
#include "tests/support/Dems.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A tilted plane, about 2 % up to the north and 1.5 % to the east, with a hole of no data in
// its north-east corner.
double Plane(double lat, double lon) {
    return 500.0 + 2000.0 * (lat - 46.5) + 1200.0 * (lon - 11.0);
}
double PlaneWithHole(double lat, double lon) {
    return lat > 46.56 && lon > 11.09 ? kNaN : Plane(lat, lon);
}

struct System {
    const char* name;
    testsupport::DemGrid grid;
};

// The same ground (46.42 to 46.58 N, 10.88 to 11.12 E), both grids wider than a tile of the
// reader's cache.
const System kSystems[] = {
    {"WGS 84", {4326, 10.88, 46.58, 0.0004, 600, 400}},
    {"UTM 32N", {32632, 644000.0, 5160700.0, 40.0, 475, 458}},
};

class TerrainTest : public ::testing::TestWithParam<System> {};

TEST_P(TerrainTest, GivesTheHeightsOfThePlaneAndNothingOffIt) {
    testsupport::TempDir dir;
    const std::string path = dir.file("plane.tif");
    std::string error;
    ASSERT_TRUE(
        terrain::WriteDem(path, testsupport::MakeDem(GetParam().grid, PlaneWithHole), error))
        << error;
    const auto dem = terrain::Terrain::Open(path, error);
    ASSERT_TRUE(dem) << error;
    EXPECT_EQ(dem->path(), path);
    // Bilinear between pixel centres is exact on a plane; the float heights hold a few
    // hundredths of a millimetre.
    for (const auto& [lat, lon] : {std::pair{46.5, 11.0},
                                   {46.45123, 10.93321},
                                   {46.5499, 11.1001},
                                   {46.43, 11.05},
                                   {46.57, 10.9}})
        EXPECT_NEAR(dem->height(lat, lon).value_or(kNaN), Plane(lat, lon), 0.01)
            << lat << "," << lon;
    // Off the raster, and in the middle of the hole.
    for (const auto& [lat, lon] :
         {std::pair{46.3, 11.0}, {46.5, 11.3}, {47.5, 11.0}, {46.575, 11.11}})
        EXPECT_FALSE(dem->height(lat, lon)) << lat << "," << lon;
    // At the hole's edge, where a pixel around the point has no data, the nearest pixel's
    // height stands: on the WGS 84 grid the point lies 0.0001 degrees north of the centre of
    // the last row with data (46.5598), the next row north lying in the hole.
    if (GetParam().grid.epsg == 4326) {
        const auto edge = dem->height(46.5599, 11.1003);
        ASSERT_TRUE(edge);
        EXPECT_NEAR(*edge, Plane(46.5598, 11.1002), 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(Systems, TerrainTest, ::testing::ValuesIn(kSystems),
                         [](const ::testing::TestParamInfo<System>& p) {
                             std::string name = p.param.name;
                             std::erase(name, ' ');
                             return name;
                         });

TEST(TerrainErrors, NameTheFileAndTheReason) {
    testsupport::TempDir dir;
    std::ofstream(dir.file("notes.tif")) << "not a raster\n";
    // A raster without georeferencing: GDAL writes it, nothing places it.
    std::string why;
    ASSERT_TRUE(vylgdal::Load(why)) << why;
    vylgdal::Dataset bare = vylgdal::CreateGeoTiff(dir.file("bare.tif"), 4, 4, 1, why);
    ASSERT_TRUE(bare) << why;
    ASSERT_TRUE(vylgdal::Close(bare)) << vylgdal::Reason("cannot close it");
    const struct {
        std::string path, reason;
    } cases[] = {
        {dir.file("missing.tif"), "No such file or directory"},
        {dir.file("notes.tif"), "not recognized as a supported file format"},
        {dir.file("bare.tif"), "no georeferencing"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(terrain::Terrain::Open(c.path, error));
        EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

} // namespace
