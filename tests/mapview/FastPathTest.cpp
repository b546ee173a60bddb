// The fast drawing paths of the grid against a straightforward reference, pixel for pixel:
// each pixel path, every byte value, zoom, colour map, offset, time information and background.
// The canvas's own fast paths are tested with the canvas, in tests/platform/.
#include "mapfile/MapBuilder.h"
#include "mapview/ColorMaps.h"
#include "mapview/GridRenderer.h"
#include "mapview/MapArea.h"
#include "platform/Canvas.h"
#include "tests/support/Images.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using mapview::DisplayOptions;
using mapview::PixelPath;
using mapview::TViewState;
using testsupport::SameImage;

constexpr QRgb kUntouched = 0xFF123456u; // what lies on the image before a redraw

// ---- The grid ----

// Neighbouring cells differ and every byte value shows in the view at every zoom, at varying
// places within the vector lanes.
std::uint8_t Mixed(int row, int col) {
    return static_cast<std::uint8_t>(col * 13 + row * 101);
}

const char* Name(PixelPath p) {
    switch (p) {
    case PixelPath::Best:
        return "best";
    case PixelPath::Portable:
        return "portable";
    case PixelPath::Avx2:
        return "avx2";
    case PixelPath::Avx512:
        return "avx512";
    }
    return "?";
}

// Each test runs once per pixel path; a path this processor lacks shows as skipped.
class GridFastPath : public ::testing::TestWithParam<PixelPath> {
protected:
    void SetUp() override {
        if (!mapview::PixelPathRuns(GetParam()))
            GTEST_SKIP() << "this processor cannot run the " << Name(GetParam()) << " path";
        mapfile::MapBuilder b;
        b.cell = Mixed;
        bytes = b.bytes();
        full = dir.file("full.vyl");
        ASSERT_TRUE(b.write(full));
        // Ends in the middle of a row of the centre view.
        b.length = mapfile::CellOffset(600, 617);
        cut = dir.file("cut.vyl");
        ASSERT_TRUE(b.write(cut));
    }

    // The plain rule: clear the map area, then paint each visible cell's pattern pixel by
    // pixel in its colour, for the cells the file holds.
    QImage Reference(const TViewState& view, const DisplayOptions& o, QSize size,
                     std::int64_t fileLength) const {
        QImage image(size, QImage::Format_RGB32);
        image.fill(kUntouched);
        platform::Canvas canvas(&image);
        mapview::ClearMapArea(canvas, o.background);
        const std::int64_t cols = mapview::VisibleColsFor(size.width(), view.Zoom);
        const std::int64_t rows = mapview::VisibleRowsFor(size.height(), view.Zoom);
        const std::int64_t start =
            mapfile::CellOffset(view.CentreRow - rows / 2, view.CentreCol - cols / 2);
        for (std::int64_t i = 0; i < rows; ++i)
            for (std::int64_t j = 0; j < cols; ++j) {
                const std::int64_t at = start + i * mapfile::kGridSize + j;
                if (at < 0 || at >= fileLength) continue;
                const auto paint =
                    mapview::CellColor(view.ClimbPalette, o, bytes[static_cast<std::size_t>(at)]);
                if (!paint) continue;
                for (int dy = 0; dy < view.Zoom; ++dy)
                    for (int dx = 0; dx < view.Zoom; ++dx)
                        if (mapview::PatternRowMask(view.Zoom, paint->weight, dy) >> dx & 1)
                            image.setPixel(int(10 + j * view.Zoom + dx),
                                           int(10 + i * view.Zoom + dy), paint->colour);
            }
        return image;
    }

    QImage Draw(PixelPath path, TViewState view, const DisplayOptions& o, QSize size) const {
        QImage image(size, QImage::Format_RGB32);
        image.fill(kUntouched);
        platform::Canvas canvas(&image);
        std::string error;
        EXPECT_TRUE(mapview::GridRenderer(path).DrawMap(canvas, view, o, error)) << error;
        return image;
    }

    TViewState View(int zoom, int col = 600, int row = 600) const {
        TViewState v;
        v.MapFileName = full;
        v.Zoom = zoom;
        v.CentreCol = col;
        v.CentreRow = row;
        v.ClimbPalette = mapview::kDefaultClimbPalette;
        return v;
    }

    testsupport::TempDir dir;
    std::vector<std::uint8_t> bytes;
    std::string full, cut;
    // Row lengths that leave remainders after every vector width.
    const QSize small{531, 153};
};

TEST_P(GridFastPath, EveryByteValueDrawsAsThePlainRuleUnderEveryOption) {
    for (int zoom = 1; zoom <= 4; ++zoom) {
        const std::int64_t cols = mapview::VisibleColsFor(small.width(), zoom);
        const std::int64_t rows = mapview::VisibleRowsFor(small.height(), zoom);
        std::set<int> seen;
        for (std::int64_t i = 0; i < rows; ++i)
            for (std::int64_t j = 0; j < cols; ++j)
                seen.insert(Mixed(int(600 - rows / 2 + i), int(600 - cols / 2 + j)));
        ASSERT_EQ(seen.size(), 256u) << "zoom " << zoom << " must show every byte value";
    }
    for (int zoom = 1; zoom <= 4; ++zoom)
        for (int map = 0; map < static_cast<int>(mapview::ColorMaps().size()); ++map)
            for (int offset = -5; offset <= 5; ++offset)
                for (bool time : {true, false})
                    for (int background : {mapview::kWhite, mapview::kBlack}) {
                        DisplayOptions o;
                        o.colorMap = map;
                        o.offset = offset;
                        o.useTimeInfo = time;
                        o.background = background;
                        const QImage expected =
                            Reference(View(zoom), o, small, std::int64_t(bytes.size()));
                        ASSERT_TRUE(SameImage(Draw(GetParam(), View(zoom), o, small), expected))
                            << "zoom " << zoom << " map " << map << " offset " << offset << " time "
                            << time << " background " << background;
                    }
}

TEST_P(GridFastPath, ViewsAtTheEdgesOfTheFileDrawAsThePlainRule) {
    struct Case {
        const char* what;
        int col, row;
        bool cutFile;
        QSize size;
    };
    // Column 200 puts the first byte of the file inside the view's rows at every zoom.
    const Case cases[] = {
        {"before the first cell", 200, 20, false, small},
        {"past the last row", 600, 1195, false, small},
        {"file ends mid-view", 600, 600, true, small},
        {"largest client", 600, 600, false, QSize(1300, 1100)},
        {"largest client, file ends mid-view", 600, 600, true, QSize(1300, 1100)},
        {"too small for any cell", 600, 600, false, QSize(205, 52)},
    };
    for (const Case& c : cases)
        for (int zoom = 1; zoom <= 4; ++zoom) {
            TViewState view = View(zoom, c.col, c.row);
            view.MapFileName = c.cutFile ? cut : full;
            const DisplayOptions o;
            const std::int64_t length =
                c.cutFile ? mapfile::CellOffset(600, 617) : std::int64_t(bytes.size());
            const QImage expected = Reference(view, o, c.size, length);
            ASSERT_TRUE(SameImage(Draw(GetParam(), view, o, c.size), expected))
                << c.what << ", zoom " << zoom;
        }
}

TEST_P(GridFastPath, RedrawsOfOneRendererDoNotCarryAnythingOver) {
    // After a full view, views with cells the file does not hold (before its start, past its
    // end) must not show what the buffers kept from the first.
    struct Case {
        const char* what;
        int col, row;
        bool cutFile;
    };
    const Case cases[] = {{"before the first cell", 200, 20, false},
                          {"file ends mid-view", 600, 600, true}};
    for (const Case& c : cases) {
        mapview::GridRenderer renderer(GetParam());
        QImage image(small, QImage::Format_RGB32);
        image.fill(kUntouched);
        platform::Canvas canvas(&image);
        std::string error;
        TViewState first = View(2);
        ASSERT_TRUE(renderer.DrawMap(canvas, first, DisplayOptions(), error));
        TViewState second = View(2, c.col, c.row);
        if (c.cutFile) second.MapFileName = cut;
        ASSERT_TRUE(renderer.DrawMap(canvas, second, DisplayOptions(), error));
        const std::int64_t length =
            c.cutFile ? mapfile::CellOffset(600, 617) : std::int64_t(bytes.size());
        EXPECT_TRUE(SameImage(image, Reference(second, DisplayOptions(), small, length))) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(PixelPaths, GridFastPath,
                         ::testing::Values(PixelPath::Portable, PixelPath::Avx2, PixelPath::Avx512),
                         [](const ::testing::TestParamInfo<PixelPath>& param) {
                             return std::string(Name(param.param));
                         });

// The AVX-512 kernels use AVX2 instructions too: a processor with AVX-512 but without AVX2
// must not get them.
TEST(PixelPathChoice, TakesTheFastestPathTheProcessorHasEverythingFor) {
    struct Case {
        PixelPath requested;
        bool avx2, avx512f;
        PixelPath chosen;
    };
    const Case cases[] = {
        {PixelPath::Best, true, true, PixelPath::Avx512},
        {PixelPath::Best, true, false, PixelPath::Avx2},
        {PixelPath::Best, false, true, PixelPath::Portable},
        {PixelPath::Best, false, false, PixelPath::Portable},
        {PixelPath::Avx512, false, true, PixelPath::Portable},
        {PixelPath::Avx512, true, true, PixelPath::Avx512},
        {PixelPath::Avx2, false, true, PixelPath::Portable},
        {PixelPath::Avx2, true, true, PixelPath::Avx2},
        {PixelPath::Portable, true, true, PixelPath::Portable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapview::ChoosePixelPath(c.requested, c.avx2, c.avx512f), c.chosen)
            << Name(c.requested) << " avx2 " << c.avx2 << " avx512f " << c.avx512f;
}

} // namespace
