// The PNG export against the real renderer: every cell the viewer draws at zoom 1 has the same
// colour in the export, and every cell it leaves out is transparent there.
#include "export/GeoTiff.h"
#include "export/PngExport.h"
#include "mapview/CellInfo.h"
#include "mapview/GridRenderer.h"
#include "mapview/Readout.h"
#include "tests/export/ExportFixture.h"
#include "tests/support/Images.h"

#include <QImage>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr const char* kHeader = "0  47  30  11  15 1852.0 1253.7";

// One fixed map of random cells: it holds every byte value thousands of times.
constexpr std::uint32_t kSeed = 1;

class PngTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(exporttest::RandomMap(kHeader, kSeed).write(map));
        std::string error;
        auto g = vylexport::LoadMapGrid(map, error);
        ASSERT_TRUE(g) << error;
        grid = std::move(*g);
    }

    // Draws the view at zoom 1 centred on (col, row) as the viewer does and compares each
    // drawn pixel with the export's pixel of the same cell; returns how many were compared.
    int CompareWithViewer(const QImage& exported, const mapview::DisplayOptions& options, int col,
                          int row) {
        QImage screen(800, 450, QImage::Format_RGB32);
        platform::Canvas canvas(&screen);
        mapview::TViewState state;
        state.MapFileName = map;
        state.Header = grid.header;
        state.Zoom = 1;
        state.CentreCol = col;
        state.CentreRow = row;
        state.ClimbPalette = mapview::kDefaultClimbPalette;
        std::string error;
        EXPECT_TRUE(mapview::GridRenderer().DrawMap(canvas, state, options, error)) << error;
        const mapview::DrawnView view{col, row, 1, state.VisibleCols, state.VisibleRows, options};
        int compared = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x) {
                const auto offset = mapview::CellOffsetAt(view, x, y);
                if (!offset) continue;
                const std::int64_t index = *offset - mapfile::kGridOffset;
                const int r = static_cast<int>(index / 1200), c = static_cast<int>(index % 1200);
                const QRgb drawn = screen.pixel(x, y), mine = exported.pixel(c, r);
                if (qAlpha(mine) == 0) {
                    if (drawn != mapview::BackgroundColor(options.background))
                        ADD_FAILURE() << "cell " << r << "," << c << " is drawn but transparent";
                } else if (drawn != mine) {
                    ADD_FAILURE() << "cell " << r << "," << c << std::hex << ": viewer " << drawn
                                  << ", export " << mine;
                }
                if (++compared, HasFailure()) return compared;
            }
        return compared;
    }

    testsupport::TempDir dir;
    std::string map = dir.file("m.vyl");
    vylexport::MapGrid grid;
};

TEST_F(PngTest, EveryCellHasTheViewersColourUnderEachColourMapAndOffset) {
    const std::pair<int, int> cases[] = {{mapview::kTenColors, 0},    {mapview::kThreeColors, -3},
                                         {mapview::kOnlyThermals, 2}, {mapview::kTenColors, 5},
                                         {mapview::kTenColors, -5},   {mapview::kOnlyThermals, -1}};
    for (const auto& [colorMap, offset] : cases) {
        SCOPED_TRACE("colour map " + std::to_string(colorMap) + ", offset " +
                     std::to_string(offset));
        mapview::DisplayOptions options;
        options.colorMap = colorMap;
        options.offset = offset;
        const QImage image = vylexport::GridImage(grid, options);
        ASSERT_EQ(image.size(), QSize(1200, 1200));
        int transparent = 0;
        for (int r = 0; r < 1200; ++r)
            for (int c = 0; c < 1200; ++c)
                transparent += qAlpha(image.pixel(c, r)) == 0 ? 1 : 0;
        EXPECT_GT(transparent, 1200 * 1200 / 10) << "cells without data must be transparent";
        EXPECT_GT(CompareWithViewer(image, options, 600, 600), 100000);
        EXPECT_GT(CompareWithViewer(image, options, 350, 950), 100000);
    }
}

TEST_F(PngTest, TheFileAndItsWorldFilePlaceTheCellsWhereTheViewerShowsThem) {
    const std::string png = dir.file("m.png");
    std::string error;
    ASSERT_TRUE(vylexport::WritePng(grid, {}, png, error)) << error;
    QImage read(QString::fromStdString(png));
    ASSERT_FALSE(read.isNull());
    EXPECT_TRUE(read.hasAlphaChannel());
    EXPECT_TRUE(testsupport::SameImage(read.convertToFormat(QImage::Format_ARGB32),
                                       vylexport::GridImage(grid, {})));

    ASSERT_EQ(vylexport::WorldFilePath(png), dir.file("m.pgw"));
    std::ifstream world(dir.file("m.pgw"));
    double v[6];
    for (double& x : v)
        ASSERT_TRUE(world >> x);
    // Pixel size, rotations, and the centre of the top-left pixel: the origin. A cell is 250 m,
    // at 1253.7 (as a 4-byte float) and 1852 metres per minute.
    EXPECT_NEAR(v[0], 0.00332349591524826, 1e-15);
    EXPECT_EQ(v[1], 0.0);
    EXPECT_EQ(v[2], 0.0);
    EXPECT_NEAR(v[3], -0.00224982001439885, 1e-15);
    EXPECT_DOUBLE_EQ(v[4], 11.25);
    EXPECT_DOUBLE_EQ(v[5], 47.5);

    // GDAL, reading the image with its world file, finds each cell where the viewer's readout
    // places it.
    if (!exporttest::HaveCommand("gdallocationinfo")) GTEST_SKIP() << "gdal-bin is not installed";
    for (const auto& [row, col] :
         {std::pair{0, 0}, {0, 1199}, {1199, 0}, {1199, 1199}, {417, 803}}) {
        SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(col));
        const mapview::CentreReadout readout = mapview::ComputeCentreReadout(grid.header, row, col);
        const exporttest::Location loc = exporttest::LocationInfo(
            png, exporttest::Degrees(readout.lon), exporttest::Degrees(readout.lat));
        EXPECT_EQ(loc.pixel, col);
        EXPECT_EQ(loc.line, row);
    }
}

TEST(WorldFilePath, TakesTheExtensionsFirstAndLastLetters) {
    EXPECT_EQ(vylexport::WorldFilePath("a/b.png"), "a/b.pgw");
    EXPECT_EQ(vylexport::WorldFilePath("x.PNG"), "x.PGW");
    EXPECT_EQ(vylexport::WorldFilePath("noext"), "noext.wld");
}

} // namespace
