// The GeoTIFF read back by GDAL's own programs: placement, bands and values must agree with
// what the viewer shows for the same cells.
#include "export/GeoTiff.h"
#include "export/MapGrid.h"
#include "mapfile/Geo.h"
#include "mapview/CellInfo.h"
#include "mapview/Readout.h"
#include "tests/export/ExportFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <filesystem>

using exporttest::Degrees;
using exporttest::Location;
using exporttest::LocationInfo;
using exporttest::Quote;
using exporttest::Run;

namespace {

constexpr double kSecond = 1.0 / 3600.0;

QJsonObject GdalInfo(const std::string& path) {
    const auto r = Run("gdalinfo -json " + Quote(path));
    EXPECT_EQ(r.status, 0) << r.output;
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.output)).object();
}

// A header with the corners of its raster worked out by hand from the header's numbers: 250 m
// cells at its metres per minute (as the 4-byte floats the format keeps), the edge half a
// cell outside the outer cells' centres. The seed makes the cells.
struct Placed {
    const char* header;
    std::uint32_t seed;
    double west, north, east, south;
};

class GeoTiffTest : public ::testing::TestWithParam<Placed> {
protected:
    void SetUp() override {
        if (!exporttest::HaveCommand("gdalinfo") || !exporttest::HaveCommand("gdallocationinfo"))
            GTEST_SKIP() << "gdal-bin is not installed";
    }
    testsupport::TempDir dir;
};

TEST_P(GeoTiffTest, CornersAndCellsAgreeWithTheViewer) {
    const Placed& p = GetParam();
    const std::string map = dir.file("m.vyl"), tif = dir.file("m.tif");
    ASSERT_TRUE(exporttest::RandomMap(p.header, p.seed).write(map));
    std::string error;
    const auto grid = vylexport::LoadMapGrid(map, error);
    ASSERT_TRUE(grid) << error;
    ASSERT_TRUE(vylexport::WriteGeoTiff(*grid, tif, error)) << error;
    const mapfile::TMapHeader& h = grid->header;

    const QJsonObject info = GdalInfo(tif);
    EXPECT_EQ(info["size"].toArray(), (QJsonArray{1200, 1200}));
    const std::string wkt = info["coordinateSystem"].toObject()["wkt"].toString().toStdString();
    EXPECT_NE(wkt.find("ID[\"EPSG\",4326]"), std::string::npos) << wkt;
    // Compressed and tiled with the options of every GeoTIFF written here.
    const QJsonObject structure = info["metadata"].toObject()["IMAGE_STRUCTURE"].toObject();
    EXPECT_EQ(structure["COMPRESSION"].toString(), "DEFLATE");
    EXPECT_EQ(structure["PREDICTOR"].toString(), "3");
    EXPECT_EQ(info["bands"].toArray()[0].toObject()["block"].toArray(), (QJsonArray{256, 256}));

    // gdalinfo prints the corners to seven decimals.
    const QJsonObject corners = info["cornerCoordinates"].toObject();
    const QJsonArray ul = corners["upperLeft"].toArray(), lr = corners["lowerRight"].toArray();
    EXPECT_NEAR(ul[0].toDouble(), p.west, 1e-7);
    EXPECT_NEAR(ul[1].toDouble(), p.north, 1e-7);
    EXPECT_NEAR(lr[0].toDouble(), p.east, 1e-7);
    EXPECT_NEAR(lr[1].toDouble(), p.south, 1e-7);
    const QJsonArray gt = info["geoTransform"].toArray();
    ASSERT_EQ(gt.size(), 6);
    EXPECT_EQ(gt[2].toDouble(), 0.0);
    EXPECT_EQ(gt[4].toDouble(), 0.0);

    const QJsonArray bands = info["bands"].toArray();
    ASSERT_EQ(bands.size(), 2);
    const char* units[] = {"m/s", "1"};
    for (int b = 0; b < 2; ++b) {
        const QJsonObject band = bands[b].toObject();
        EXPECT_EQ(band["type"].toString(), "Float32");
        EXPECT_FALSE(band["description"].toString().isEmpty());
        EXPECT_EQ(band["unit"].toString(), units[b]);
        EXPECT_EQ(band["noDataValue"].toString(), "NaN") << "band " << b + 1;
    }

    mapview::TViewState state;
    state.Header = h;
    state.ClimbPalette = mapview::kDefaultClimbPalette;
    const mapview::DrawnView view{};
    std::mt19937 rng(p.seed);
    std::vector<std::pair<int, int>> cells = {{0, 0}, {0, 1199}, {1199, 0}, {1199, 1199}};
    for (int i = 0; i < 6; ++i)
        cells.emplace_back(static_cast<int>(rng() % 1200), static_cast<int>(rng() % 1200));
    int withoutData = 0;
    for (int r = 0; r < 1200 && withoutData == 0; ++r)
        if (!grid->at(r, 600).hasData()) cells.emplace_back(r, 600), ++withoutData;

    for (const auto& [row, col] : cells) {
        SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(col));
        // The viewer's readout truncates to whole seconds: within one second of the pixel
        // centre, on the origin's side.
        const mapview::CentreReadout readout = mapview::ComputeCentreReadout(h, row, col);
        ASSERT_TRUE(readout.latValid && readout.lonValid);
        const double centreLon = gt[0].toDouble() + (col + 0.5) * gt[1].toDouble();
        const double centreLat = gt[3].toDouble() + (row + 0.5) * gt[5].toDouble();
        const double lat = Degrees(readout.lat), lon = Degrees(readout.lon);
        EXPECT_LE(std::fabs(lat - centreLat), kSecond + 1e-9);
        EXPECT_LE(std::fabs(lon - centreLon), kSecond + 1e-9);
        EXPECT_GE(lat, centreLat - 1e-9);
        EXPECT_LE(lon, centreLon + 1e-9);

        // GDAL, asked at the readout's position, finds this cell and the tooltip's values.
        const Location loc = LocationInfo(tif, lon, lat);
        EXPECT_EQ(loc.pixel, col);
        EXPECT_EQ(loc.line, row);
        const std::uint8_t byte = grid->at(row, col).value;
        const std::string tip =
            mapview::DescribeCell(state, view, mapfile::CellOffset(row, col), byte);
        if (!mapfile::GridByte{byte}.hasData()) {
            EXPECT_EQ(tip.rfind("No data", 0), 0u) << tip;
            EXPECT_EQ(loc.band1, "nan");
            EXPECT_EQ(loc.band2, "nan");
            continue;
        }
        double low = 0, high = 0;
        int timeInformation = 0;
        ASSERT_EQ(std::sscanf(tip.c_str(), "Climb %lf to %lf m/s", &low, &high), 2) << tip;
        const auto t = tip.find("Time information ");
        ASSERT_NE(t, std::string::npos) << tip;
        std::sscanf(tip.c_str() + t, "Time information %d", &timeInformation);
        EXPECT_EQ(std::stod(loc.band1), low) << tip;
        EXPECT_EQ(std::stoi(loc.band2), timeInformation) << tip;
        EXPECT_NE(tip.find(mapview::FormatLatitude(readout)), std::string::npos) << tip;
    }
}

// Alpine scales, an unusual pair, and a southern and western origin.
INSTANTIATE_TEST_SUITE_P(
    Headers, GeoTiffTest,
    ::testing::Values(Placed{"0  47  30  11  15 1852.0 1253.7", 1, 11.248338252, 47.501124910,
                             15.236533350, 44.801340893},
                      Placed{"0  51   7   0  59 1850.5 1163.2", 2, 0.981542297, 51.117792489,
                             5.280029410, 48.415820049},
                      Placed{"0 -33  20 -70 -40 1849.9 1551.0", 3, -70.668009886, -32.665540480,
                             -67.444283258, -35.368389247}));

TEST(GeoTiffErrors, HeadersThatCannotPlaceTheMapAreRefusedNamingTheFile) {
    testsupport::TempDir dir;
    const char* headers[] = {"0 47 30 11 15 0 1253.7",     "0 47 30 11 15 1852 -1",
                             "0 47 30 11 15 nan 1253.7",   "0 47 30 11 15 1852 inf",
                             "0 47 30 11 15 -1852 1253.7", "no header at all"};
    for (const char* header : headers) {
        SCOPED_TRACE(header);
        mapfile::MapBuilder b;
        b.header = header;
        const std::string map = dir.file("bad.vyl");
        ASSERT_TRUE(b.write(map));
        std::string error;
        EXPECT_FALSE(vylexport::LoadMapGrid(map, error));
        EXPECT_NE(error.find(map), std::string::npos) << error;
        EXPECT_NE(error.find("cannot place the map"), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(vylexport::LoadMapGrid(dir.file("missing.vyl"), error));
    EXPECT_NE(error.find(dir.file("missing.vyl")), std::string::npos) << error;
}

TEST(GeoTiffErrors, AnUnwritableTargetNamesItAndLeavesNothingBehind) {
    testsupport::TempDir dir;
    const std::string map = dir.file("m.vyl");
    ASSERT_TRUE(exporttest::RandomMap("0 47 30 11 15 1852.0 1253.7", 1).write(map));
    std::string error;
    const auto grid = vylexport::LoadMapGrid(map, error);
    ASSERT_TRUE(grid) << error;
    const std::string out = dir.file("no-such-folder/m.tif");
    EXPECT_FALSE(vylexport::WriteGeoTiff(*grid, out, error));
    EXPECT_NE(error.find(out), std::string::npos) << error;
    // A target that is a folder: the temporary file is written, the rename fails.
    std::filesystem::create_directory(dir.file("taken.tif"));
    std::filesystem::create_directory(dir.file("taken.tif/x"));
    EXPECT_FALSE(vylexport::WriteGeoTiff(*grid, dir.file("taken.tif"), error));
    EXPECT_NE(error.find(dir.file("taken.tif")), std::string::npos) << error;
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 2) << "a temporary file was left behind";
}

} // namespace
