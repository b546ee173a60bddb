// The cell fill patterns of zoom 2 to 4, pixel by pixel, drawn through the real renderer.
#include "mapview/GridRenderer.h"
#include "mapfile/MapBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

struct PatternCase {
    int zoom;
    int weightFrom, weightTo; // weights that share the picture
    const char* picture;      // rows top to bottom, '/' between rows, '#' painted
};

// The pictures as pilots see them: the more time information, the fuller the block.
const PatternCase kPatterns[] = {
    {2, 1, 2, "#./.."},
    {2, 3, 4, "##/.."},
    {2, 5, 6, "##/#."},
    {2, 7, 15, "##/##"},
    {3, 1, 1, ".../.#./..."},
    {3, 2, 2, ".#./.#./..."},
    {3, 3, 3, ".#./.##/..."},
    {3, 4, 4, ".##/.##/..."},
    {3, 5, 5, ".##/###/..."},
    {3, 6, 6, "###/###/..."},
    {3, 7, 7, "###/###/.#."},
    {3, 8, 14, "###/###/.##"},
    {3, 15, 15, "###/###/###"},
    {4, 1, 1, "..../.##./..../...."},
    {4, 2, 2, "..../.##./.#../...."},
    {4, 3, 3, "..../.##./.##./...."},
    {4, 4, 4, ".#../.##./.##./...."},
    {4, 5, 5, ".##./.##./.##./...."},
    {4, 6, 6, ".##./.###/.##./...."},
    {4, 7, 7, ".##./.###/.###/...."},
    {4, 8, 8, ".###/.###/.###/...."},
    {4, 9, 9, ".###/.###/.###/..#."},
    {4, 10, 10, ".###/.###/.###/.##."},
    {4, 11, 11, ".###/.###/.###/.###"},
    {4, 12, 12, ".###/####/.###/.###"},
    {4, 13, 13, ".###/####/####/.###"},
    {4, 14, 14, ".###/####/####/####"},
    {4, 15, 15, "####/####/####/####"},
};

class PatternTest : public ::testing::Test {
protected:
    // Draws a map whose every cell is byte at zoom; returns the picture of the block at view
    // row 1, column 1 and checks its neighbours hold the same one.
    std::string Block(std::uint8_t byte, int zoom, bool useTime = true) {
        mapfile::MapBuilder b;
        b.cell = [byte](int, int) { return byte; };
        const std::string path = dir.file("m.vyl");
        EXPECT_TRUE(b.write(path));
        mapview::TViewState s;
        s.MapFileName = path;
        s.Zoom = zoom;
        s.CentreCol = s.CentreRow = 600;
        s.ClimbPalette = mapview::kDefaultClimbPalette;
        mapview::DisplayOptions o;
        o.useTimeInfo = useTime;
        std::string error;
        EXPECT_TRUE(renderer.DrawMap(canvas, s, o, error)) << error;
        std::string picture;
        for (int y = 0; y < zoom; ++y) {
            if (y) picture += '/';
            for (int x = 0; x < zoom; ++x) {
                const QRgb p = image.pixel(10 + zoom + x, 10 + zoom + y);
                EXPECT_EQ(p, image.pixel(10 + 2 * zoom + x, 10 + zoom + y)) << "neighbour differs";
                picture += p == 0xFFFFFFFFu                                        ? '.'
                           : p == (mapview::kDefaultClimbPalette[5] | 0xFF000000u) ? '#'
                                                                                   : '?';
            }
        }
        return picture;
    }

    testsupport::TempDir dir;
    QImage image{800, 450, QImage::Format_RGB32};
    platform::Canvas canvas{&image};
    mapview::GridRenderer renderer;
};

} // namespace

TEST_F(PatternTest, EveryZoomAndWeightPaintsItsPicture) {
    for (const PatternCase& c : kPatterns)
        for (int w = c.weightFrom; w <= c.weightTo; ++w)
            EXPECT_EQ(Block(static_cast<std::uint8_t>(0x80 | w), c.zoom), c.picture)
                << "zoom " << c.zoom << " weight " << w;
}

TEST_F(PatternTest, WithoutTimeInformationEveryBlockIsFullAndWeightZeroIsNeverDrawn) {
    EXPECT_EQ(Block(0x81, 2, false), "##/##");
    EXPECT_EQ(Block(0x81, 3, false), "###/###/###");
    EXPECT_EQ(Block(0x81, 4, false), "####/####/####/####");
    EXPECT_EQ(Block(0x80, 4, false), "..../..../..../....");
    EXPECT_EQ(Block(0x81, 1), "#");
}
