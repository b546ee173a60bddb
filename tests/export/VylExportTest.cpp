// The program as a user runs it: options, exit codes, messages, and what lands on disk.
#include "cup/Cup.h"
#include "export/Hotspots.h"
#include "export/PngExport.h"
#include "mapfile/Geo.h"
#include "terrain/Terrain.h"
#include "tests/export/ExportFixture.h"

#include <QImage>

#include <filesystem>
#include <fstream>
#include <iterator>

using exporttest::Quote;

namespace {

const std::string kTool = VYL_EXPORT_EXE;

class VylExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(exporttest::RandomMap("0  47  30  11  15 1852.0 1253.7", 7).write(map));
    }
    exporttest::CommandResult Export(const std::string& args) {
        return exporttest::Run(Quote(kTool) + " " + args);
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    testsupport::TempDir dir;
    std::string map = dir.file("m.vyl");
};

TEST_F(VylExportTest, WritesEveryOutputInOneRunAndNothingElse) {
    const auto r = Export(Quote(map) + " --geotiff " + Quote(dir.file("m.tif")) + " --hotspots " +
                          Quote(dir.file("m.cup")) + " --png " + Quote(dir.file("m.png")));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Files(), (std::vector<std::string>{"m.cup", "m.pgw", "m.png", "m.tif", "m.vyl"}));
}

TEST_F(VylExportTest, OffsetInMetresPerSecondAsTheWindowShowsIt) {
    // The window shows -0.5 m/s per step of its bar, so +1.0 m/s is the bar at -2.
    const auto r =
        Export(Quote(map) + " --png " + Quote(dir.file("m.png")) + " --colors 3 --offset 1.0");
    ASSERT_EQ(r.status, 0) << r.output;
    std::string error;
    const auto grid = vylexport::LoadMapGrid(map, error);
    ASSERT_TRUE(grid) << error;
    mapview::DisplayOptions options;
    options.colorMap = mapview::kThreeColors;
    options.offset = -2;
    EXPECT_EQ(
        QImage(QString::fromStdString(dir.file("m.png"))).convertToFormat(QImage::Format_ARGB32),
        vylexport::GridImage(*grid, options));
}

TEST_F(VylExportTest, HotspotOptionsReachTheFile) {
    // --min-weight is the old name of --min-time-info, still accepted.
    for (const char* minTimeInfo : {"--min-time-info", "--min-weight"}) {
        SCOPED_TRACE(minTimeInfo);
        const std::string cup = dir.file("m.cup");
        const auto r = Export(Quote(map) + " --hotspots " + Quote(cup) + " --min-climb 3.5 " +
                              minTimeInfo + " 14 --max 7");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("(7 spots)"), std::string::npos) << r.output;
        const auto lines = exporttest::Run("grep -c '^\"T' " + Quote(cup));
        EXPECT_EQ(lines.output, "7\n");
        EXPECT_EQ(exporttest::Run(
                      "grep -c '^\"T4.0 m/s 001\",\"T001\",,.*,0m,1,,,,\"Climb 4.0 to 4.5 m/s, "
                      "time information 1[45] of 15' " +
                      Quote(cup))
                      .output,
                  "1\n");
    }
}

TEST_F(VylExportTest, UsageErrorsExitTwoAndNameTheProblem) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "no map given"},
        {Quote(map), "nothing to export"},
        {Quote(map) + " --png x.png --offset 0.3", "multiple of 0.5"},
        {Quote(map) + " --png x.png --offset 3", "-2.5 to 2.5"},
        {Quote(map) + " --png x.png --colors 7", "unknown colour map \"7\""},
        {Quote(map) + " --hotspots x.cup --min-time-info 0", "--min-time-info"},
        {Quote(map) + " --hotspots x.cup --min-weight 16", "--min-weight"},
        {Quote(map) + " --hotspots x.cup --max 1.5", "whole number"},
        {Quote(map) + " --hotspots", "--hotspots needs a value"},
        {Quote(map) + " --frobnicate", "unknown option --frobnicate"},
        {Quote(map) + " other.vyl --png x.png", "only one map"},
        {Quote(map) + " other.vyl --geotiff x.tif", "--geotiff takes only one map (2 given)"},
        {Quote(map) + " --hotspots x.cup --mosaic x.vrt", "--mosaic joins the GeoTIFFs of"},
        {Quote(map) + " sub/m.vyl --geotiff-dir d", "would both be written to d/m.tif"},
    };
    for (const auto& [args, message] : cases) {
        const auto r = Export(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.output.find(message), std::string::npos) << args << "\n" << r.output;
        EXPECT_NE(r.output.find("usage: vyl-export"), std::string::npos) << args;
    }
    const auto help = Export("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--geotiff OUT.tif"), std::string::npos) << help.output;
    EXPECT_EQ(Files(), std::vector<std::string>{"m.vyl"});
}

TEST_F(VylExportTest, FailuresExitOneNameTheFileAndKeepThePreviousOutput) {
    mapfile::MapBuilder flat;
    flat.header = "0 47 30 11 15 1852.0 0";
    ASSERT_TRUE(flat.write(dir.file("flat.vyl")));
    auto r = Export(Quote(dir.file("flat.vyl")) + " --png " + Quote(dir.file("m.png")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(dir.file("flat.vyl") + ": the header cannot place the map"),
              std::string::npos)
        << r.output;

    r = Export(Quote(dir.file("gone.vyl")) + " --png " + Quote(dir.file("m.png")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(dir.file("gone.vyl")), std::string::npos) << r.output;

    // One output fails, the others are still written; the exit code says so.
    const std::string blocked = dir.file("missing-folder/m.cup");
    r = Export(Quote(map) + " --hotspots " + Quote(blocked) + " --png " + Quote(dir.file("m.png")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(blocked + ": cannot create"), std::string::npos) << r.output;
    EXPECT_TRUE(std::filesystem::exists(dir.file("m.png")));

    // A failed write leaves the earlier file as it was and no temporary file.
    std::filesystem::create_directories(dir.file("taken.cup/x"));
    r = Export(Quote(map) + " --hotspots " + Quote(dir.file("taken.cup")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(dir.file("taken.cup") + ": cannot replace it"), std::string::npos)
        << r.output;
    EXPECT_EQ(Files(),
              (std::vector<std::string>{"flat.vyl", "m.pgw", "m.png", "m.vyl", "taken.cup"}));
}

TEST_F(VylExportTest, SeveralMapsGiveAGeoTiffEachAMosaicAndOneSpotList) {
    // A second map a row of tiles further north, at another scale of longitude; a gap lies
    // between the two.
    const std::string north = dir.file("north.vyl");
    ASSERT_TRUE(exporttest::RandomMap("0  50  30  11  15 1852.4 1181.0", 8).write(north));
    auto r =
        Export(Quote(map) + " " + Quote(north) + " --geotiff-dir " + Quote(dir.file("out/tifs")) +
               " --mosaic " + Quote(dir.file("out/all.vrt")) + " --hotspots " +
               Quote(dir.file("all.cup")) + " --min-climb 3.5 --min-time-info 14 --max 40");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("all.vrt (2 GeoTIFFs)"), std::string::npos) << r.output;
    // The mosaic names its GeoTIFFs relative to itself: it still opens once its folder moved.
    std::filesystem::rename(dir.file("out"), dir.file("moved"));
    const std::string vrt = dir.file("moved/all.vrt");
    int withData = 0;
    for (const auto& [path, tif] : {std::pair{map, dir.file("moved/tifs/m.tif")},
                                    std::pair{north, dir.file("moved/tifs/north.tif")}}) {
        std::string error;
        const auto grid = vylexport::LoadMapGrid(path, error);
        ASSERT_TRUE(grid) << error;
        for (const auto& [row, col] : {std::pair{0, 0}, {17, 1000}, {600, 601}, {1199, 1199}}) {
            SCOPED_TRACE(path + " " + std::to_string(row) + "," + std::to_string(col));
            const double lat = mapfile::RowLatitude(grid->header, row);
            const double lon = mapfile::ColLongitude(grid->header, col);
            const auto own = exporttest::LocationInfo(tif, lon, lat);
            const auto mosaic = exporttest::LocationInfo(vrt, lon, lat);
            EXPECT_EQ(own.line, row);
            EXPECT_EQ(own.pixel, col);
            EXPECT_EQ(mosaic.band1, own.band1);
            EXPECT_EQ(mosaic.band2, own.band2);
            withData += grid->at(row, col).hasData();
        }
    }
    EXPECT_GT(withData, 4);
    EXPECT_EQ(exporttest::LocationInfo(vrt, 12.0, 47.65).band1, "nan"); // between the maps

    // One list of spots: the maps' spots combined, the limit over all of them.
    vylexport::HotspotOptions options;
    options.minClimb = 3.5;
    options.minTimeInformation = 14;
    options.max = 40;
    vylexport::HotspotOptions each = options;
    each.max = 1000000;
    std::vector<std::vector<vylexport::Hotspot>> spots;
    for (const std::string& path : {map, north}) {
        std::string error;
        spots.push_back(vylexport::FindHotspots(*vylexport::LoadMapGrid(path, error), each));
    }
    const auto combined = vylexport::CombineHotspots(spots, options);
    EXPECT_EQ(combined.size(), 40u);
    std::ifstream cup(dir.file("all.cup"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(cup), {}),
              vylexport::FormatHotspotsCup(combined));

    // A map that cannot be read stops the export before anything is written.
    r = Export(Quote(map) + " " + Quote(dir.file("gone.vyl")) + " --geotiff-dir " +
               Quote(dir.file("again")) + " --hotspots " + Quote(dir.file("again.cup")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(dir.file("gone.vyl")), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(dir.file("again")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("again.cup")));
}

TEST_F(VylExportTest, AShortMapIsExportedWithTheMissingCellsAsNoData) {
    mapfile::MapBuilder b = exporttest::RandomMap("0 47 30 11 15 1852.0 1253.7", 3);
    b.length = mapfile::CellOffset(10, 0);
    ASSERT_TRUE(b.write(map));
    const auto r = Export(Quote(map) + " --png " + Quote(dir.file("m.png")));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("the grid ends after 12000 of 1440000 cells"), std::string::npos)
        << r.output;
    const QImage image(QString::fromStdString(dir.file("m.png")));
    EXPECT_EQ(qAlpha(image.pixel(5, 10)), 0);
}

TEST_F(VylExportTest, HotspotsTakeTheirElevationFromTheTerrainModel) {
    // A plane over the west of the map, reaching beyond its edges there, up to 12.5 E; spots
    // east of it lie off the model.
    const auto plane = [](double lat, double lon) {
        return 800.0 + 300.0 * (lat - 47.0) + 200.0 * (lon - 12.0);
    };
    terrain::DemRaster dem;
    dem.width = 150;
    dem.height = 330;
    dem.geoTransform = {11.0, 0.01, 0.0, 47.7, 0.0, -0.01};
    for (int r = 0; r < dem.height; ++r)
        for (int c = 0; c < dem.width; ++c)
            dem.heights.push_back(
                static_cast<float>(plane(47.7 - (r + 0.5) * 0.01, 11.0 + (c + 0.5) * 0.01)));
    std::string error;
    ASSERT_TRUE(terrain::WriteDem(dir.file("dem.tif"), dem, error)) << error;
    const std::string cup = dir.file("m.cup");
    const auto r = Export(Quote(map) + " --hotspots " + Quote(cup) +
                          " --min-climb 3.5 --min-time-info 1 --max 60 --terrain " +
                          Quote(dir.file("dem.tif")));
    ASSERT_EQ(r.status, 0) << r.output;
    std::ifstream in(cup, std::ios::binary);
    const auto spots = cup::ReadCup(std::string(std::istreambuf_iterator<char>(in), {})).waypoints;
    ASSERT_EQ(spots.size(), 60u);
    int on = 0, off = 0;
    for (const auto& w : spots) {
        if (w.lon < 12.49) {
            ++on;
            // The waypoint's position is written to a thousandth of a minute.
            EXPECT_NEAR(std::stod(w.elevation), plane(w.lat, w.lon), 1.0) << w.name;
            EXPECT_EQ(w.elevation.back(), 'm');
        } else if (w.lon > 12.51) {
            ++off;
            EXPECT_EQ(w.elevation, "0m") << w.name;
        }
    }
    EXPECT_GT(on, 0);
    EXPECT_GT(off, 0);
    EXPECT_NE(r.output.find("of the spots lie off the terrain model"), std::string::npos)
        << r.output;

    const auto missing = Export(Quote(map) + " --hotspots " + Quote(cup) + " --terrain " +
                                Quote(dir.file("none.tif")));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find(dir.file("none.tif") +
                                  ": cannot be used as a terrain model: No such file"),
              std::string::npos)
        << missing.output;
    EXPECT_EQ(Export(Quote(map) + " --png " + Quote(dir.file("m.png")) + " --terrain " +
                     Quote(dir.file("dem.tif")))
                  .status,
              2);
}

} // namespace
