// The KMZ as other programs read it: unzip checks the archive, its doc.kml places the picture at
// the grid's outer corners (the world file's pixel centres half a pixel outward), its pictures
// are the PNG export's and a legend, and GDAL reads the placemarks vyl-export's spot list holds.
#include "export/Kmz.h"
#include "export/Hotspots.h"
#include "export/PngExport.h"
#include "mapview/ViewState.h"
#include "tests/export/ExportFixture.h"

#include <QImage>

#include <sstream>

using exporttest::Quote;

namespace {

const std::string kTool = VYL_EXPORT_EXE;

class KmzTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(exporttest::RandomMap("0  47  30  11  15 1852.0 1253.7", 11).write(map));
        std::string error;
        auto g = vylexport::LoadMapGrid(map, error);
        ASSERT_TRUE(g) << error;
        grid = std::move(*g);
    }
    // One file of the archive, through unzip.
    std::string Member(const std::string& kmz, const std::string& name) {
        const auto r = exporttest::Run("unzip -p " + Quote(kmz) + " " + name);
        EXPECT_EQ(r.status, 0) << r.output;
        return r.output;
    }
    testsupport::TempDir dir;
    std::string map = dir.file("m.vyl");
    vylexport::MapGrid grid;
};

// The number between <tag> and </tag>, the first such element.
double Tag(const std::string& kml, const std::string& tag) {
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    const std::size_t from = kml.find(open);
    const std::size_t to = from == std::string::npos ? from : kml.find(close, from);
    EXPECT_NE(to, std::string::npos) << tag;
    if (to == std::string::npos) return 0.0;
    return std::stod(kml.substr(from + open.size(), to - from - open.size()));
}

TEST_F(KmzTest, TheArchiveHoldsTheMapAtItsCornersItsLegendAndItsSpots) {
    if (!exporttest::HaveCommand("unzip")) GTEST_SKIP() << "unzip is not installed";
    const std::string kmz = dir.file("m.kmz");
    const auto r = exporttest::Run(Quote(kTool) + " " + Quote(map) + " --kmz " + Quote(kmz) +
                                   " --colors thermals --offset -0.5 --max 12");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("wrote " + kmz + " (12 spots)\n"), std::string::npos) << r.output;
    const auto test = exporttest::Run("unzip -t " + Quote(kmz));
    EXPECT_EQ(test.status, 0) << test.output; // every entry's CRC-32 and size
    EXPECT_NE(test.output.find("doc.kml"), std::string::npos) << test.output;

    // The world file gives the centre of the north-west pixel and the pixel's size.
    std::istringstream world(vylexport::WorldFile(grid.header));
    double width, rotation1, rotation2, height, x, y;
    world >> width >> rotation1 >> rotation2 >> height >> x >> y;
    const std::string kml = Member(kmz, "doc.kml");
    EXPECT_NEAR(Tag(kml, "west"), x - width / 2, 1e-9);
    EXPECT_NEAR(Tag(kml, "north"), y - height / 2, 1e-9);
    EXPECT_NEAR(Tag(kml, "east"), x - width / 2 + 1200 * width, 1e-9);
    EXPECT_NEAR(Tag(kml, "south"), y - height / 2 + 1200 * height, 1e-9);

    mapview::DisplayOptions options;
    options.colorMap = mapview::kOnlyThermals;
    options.offset = 1;
    const std::string mapPng = Member(kmz, "map.png");
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(reinterpret_cast<const uchar*>(mapPng.data()),
                                     static_cast<int>(mapPng.size()), "PNG"));
    EXPECT_EQ(picture.convertToFormat(QImage::Format_ARGB32), vylexport::GridImage(grid, options));
    const std::string legendPng = Member(kmz, "legend.png");
    QImage legend;
    ASSERT_TRUE(legend.loadFromData(reinterpret_cast<const uchar*>(legendPng.data()),
                                    static_cast<int>(legendPng.size()), "PNG"));
    EXPECT_EQ(legend.pixel(0, 0), 0xFFFFFFFFu) << "on white";
    int strongest = 0; // the top block of the ten-colour column
    for (int py = 0; py < legend.height(); ++py)
        for (int px = 0; px < legend.width(); ++px)
            strongest += legend.pixel(px, py) == mapview::kDefaultClimbPalette[9];
    EXPECT_GE(strongest, 2 * 20 * 20) << "a block of the strongest colour in two columns";

    // The placemarks are the spots --hotspots writes with the same options, in order.
    vylexport::HotspotOptions spots;
    spots.max = 12;
    const auto expected = vylexport::FindHotspots(grid, spots);
    std::size_t at = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string name = "<name>" + vylexport::HotspotName(expected[i], int(i) + 1) +
                                 "</name><description>" +
                                 vylexport::HotspotDescription(expected[i]) + "</description>";
        at = kml.find(name, at);
        EXPECT_NE(at, std::string::npos) << name;
    }
}

TEST_F(KmzTest, GdalReadsThePlacemarks) {
    if (!exporttest::HaveCommand("ogrinfo")) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    const std::string kmz = dir.file("spots.kmz"), cup = dir.file("spots.cup");
    const auto r = exporttest::Run(Quote(kTool) + " " + Quote(map) + " --kmz " + Quote(kmz) +
                                   " --hotspots " + Quote(cup) + " --min-climb 3 --max 30");
    ASSERT_EQ(r.status, 0) << r.output;
    const auto info = exporttest::Run("ogrinfo -ro -al " + Quote(kmz));
    ASSERT_EQ(info.status, 0) << info.output;
    EXPECT_NE(info.output.find("Feature Count: 30"), std::string::npos) << info.output;
    vylexport::HotspotOptions options;
    options.minClimb = 3;
    options.max = 30;
    const auto spots = vylexport::FindHotspots(grid, options);
    ASSERT_EQ(spots.size(), 30u);
    for (std::size_t i = 0; i < spots.size(); i += 7) {
        SCOPED_TRACE(i);
        const auto& s = spots[i];
        const std::string name = vylexport::HotspotName(s, static_cast<int>(i) + 1);
        const auto from = info.output.find("Name (String) = " + name);
        ASSERT_NE(from, std::string::npos) << info.output;
        const auto end = info.output.find("OGRFeature", from);
        const std::string feature = info.output.substr(from, end - from);
        EXPECT_NE(feature.find(vylexport::HotspotDescription(s)), std::string::npos) << feature;
        double lon = 0, lat = 0;
        const auto point = feature.find("POINT (");
        ASSERT_NE(point, std::string::npos) << feature;
        std::sscanf(feature.c_str() + point, "POINT (%lf %lf", &lon, &lat);
        EXPECT_NEAR(lon, s.lon, 1e-7);
        EXPECT_NEAR(lat, s.lat, 1e-7);
    }
}

} // namespace
