// The fast drawing paths against straightforward references, pixel for pixel: the grid (each
// pixel path, every byte value, zoom, colour map, offset, time information and background),
// cached text against QPainter on every background level, and the canvas's level and upright
// lines and frames against the plain per-pixel rules.
#include "mapfile/MapBuilder.h"
#include "mapview/ColorMaps.h"
#include "mapview/GridRenderer.h"
#include "mapview/MapArea.h"
#include "platform/Canvas.h"
#include "platform/WindowFont.h"
#include "tests/support/TempDir.h"

#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using mapview::DisplayOptions;
using mapview::PixelPath;
using mapview::TViewState;

constexpr QRgb kUntouched = 0xFF123456u; // what lies on the image before a redraw

::testing::AssertionResult SameImage(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size()) return ::testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return ::testing::AssertionFailure()
                       << "first difference at (" << x << ", " << y << "): got " << std::hex
                       << actual.pixel(x, y) << ", expected " << expected.pixel(x, y);
    return ::testing::AssertionSuccess();
}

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

// ---- Text ----

// textOut as written out plainly: the brush box, then QPainter's text.
void PlainTextOut(QImage& image, const QFont& font, QRgb colour, const QRgb* brush, int x, int y,
                  const QString& text) {
    const QFontMetrics fm(font);
    if (brush) {
        for (int yy = std::max(y, 0); yy < std::min(y + fm.height(), image.height()); ++yy)
            for (int xx = std::max(x, 0);
                 xx < std::min(x + fm.horizontalAdvance(text), image.width()); ++xx)
                image.setPixel(xx, yy, *brush);
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(font);
    p.setPen(QColor::fromRgb(colour));
    p.drawText(x, y + fm.ascent(), text);
}

TEST(TextFastPath, LabelsComeOutAsQPainterDrawsThemOnEveryBackground) {
    // The window's default font (smoothed glyphs, blended into what lies beneath) and the
    // crisp one; every background level in every channel; overlay colours and another.
    struct FontCase {
        const char* what;
        bool crisp;
    };
    const QString texts[] = {QStringLiteral("0123456789-"), QStringLiteral("30"),
                             QStringLiteral("-10"), QStringLiteral("05"), QString()};
    for (const FontCase& f : {FontCase{"default font", false}, FontCase{"crisp font", true}})
        for (QRgb colour : {0xFF000000u, 0xFFFFFFFFu, 0xFF3C9BE1u})
            for (const QString& text : texts)
                for (int level = 0; level < 256; ++level) {
                    const QRgb background = 0xFF000000u | QRgb(level) << 16 |
                                            QRgb(255 - level) << 8 | QRgb((level * 7) & 0xFF);
                    QImage actual(40, 20, QImage::Format_RGB32);
                    actual.fill(background);
                    QImage expected = actual.copy();
                    platform::Canvas canvas(&actual);
                    if (f.crisp) canvas.setFont(platform::WindowFont());
                    canvas.setFontColor(colour);
                    canvas.setBrushStyle(platform::BrushStyle::Clear);
                    canvas.textOut(3, 2, text);
                    PlainTextOut(expected, canvas.font(), colour, nullptr, 3, 2, text);
                    ASSERT_TRUE(SameImage(actual, expected))
                        << f.what << " \"" << text.toStdString() << "\" colour " << std::hex
                        << colour << " on " << background;
                }
}

TEST(TextFastPath, TextAtTheEdgesAndOnABrushBoxAsQPainterDrawsIt) {
    QImage pattern(60, 30, QImage::Format_RGB32);
    for (int y = 0; y < pattern.height(); ++y)
        for (int x = 0; x < pattern.width(); ++x)
            pattern.setPixel(x, y, 0xFF000000u | QRgb(x * 4) << 16 | QRgb(y * 8) << 8 | 0x40u);
    // Every place where an edge of the image cuts through the glyphs, and some far off.
    std::vector<QPoint> places{{-70000, 5}, {5, 70000}, {70000, -70000}};
    for (int x = -20; x <= 62; ++x)
        for (int y : {-12, -8, -5, -3, 10, 20, 23, 25, 27, 29})
            places.push_back({x, y});
    for (int y = -14; y <= 32; ++y)
        for (int x : {-15, -9, -4, -1, 30, 45, 50, 54, 57, 59})
            places.push_back({x, y});
    // "-48" has glyphs whose smoothed edges overlap, which the canvas leaves to QPainter.
    for (const QString& text : {QStringLiteral("48"), QStringLiteral("-48")})
        for (const QPoint at : places)
            for (bool box : {false, true}) {
                QImage actual = pattern.copy(), expected = pattern.copy();
                platform::Canvas canvas(&actual);
                canvas.setFontColor(0xFFFFFFFFu);
                const QRgb brush = 0xFF00FF00u;
                if (box)
                    canvas.setBrushColor(brush);
                else
                    canvas.setBrushStyle(platform::BrushStyle::Clear);
                canvas.textOut(at.x(), at.y(), text);
                PlainTextOut(expected, canvas.font(), 0xFFFFFFFFu, box ? &brush : nullptr, at.x(),
                             at.y(), text);
                ASSERT_TRUE(SameImage(actual, expected))
                    << text.toStdString() << " at (" << at.x() << ", " << at.y() << ")"
                    << (box ? " on a box" : "");
            }
}

// ---- Lines and frames ----

// Bresenham from (x0, y0) towards (x1, y1), the end point left out, one pixel at a time.
void PlainLine(QImage& image, int x0, int y0, int x1, int y1, QRgb c) {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (x0 != x1 || y0 != y1) {
        if (x0 >= 0 && y0 >= 0 && x0 < image.width() && y0 < image.height())
            image.setPixel(x0, y0, c);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

TEST(CanvasFastPath, LevelAndUprightLinesCoverThePixelsOfThePlainRule) {
    struct Case {
        int x0, y0, x1, y1;
    };
    const Case cases[] = {
        {3, 5, 17, 5},        {17, 5, 3, 5},        {4, 2, 4, 18},   {4, 18, 4, 2},
        {-10, 7, 50, 7},      {50, 7, -10, 7},      {9, -10, 9, 40}, {9, 40, 9, -10},
        {-9000, 3, 90000, 3}, {2, 90000, 2, -9000}, {5, -3, 15, -3}, {25, 4, 40, 4},
        {6, 6, 6, 6},         {0, 0, 19, 0},        {19, 19, 19, 0}, {2, 3, 15, 11},
    };
    for (const Case& c : cases) {
        QImage actual(20, 20, QImage::Format_RGB32);
        actual.fill(0xFFFFFFFFu);
        QImage expected = actual.copy();
        platform::Canvas canvas(&actual);
        canvas.setPenColor(0xFFFF0000u);
        canvas.moveTo(c.x0, c.y0);
        canvas.lineTo(c.x1, c.y1);
        PlainLine(expected, c.x0, c.y0, c.x1, c.y1, 0xFFFF0000u);
        EXPECT_TRUE(SameImage(actual, expected))
            << "(" << c.x0 << ", " << c.y0 << ") to (" << c.x1 << ", " << c.y1 << ")";
    }
}

TEST(CanvasFastPath, FramesAreTheirFourEdgesClippedToTheImage) {
    const QRect frames[] = {{2, 3, 10, 8},  {-4, -2, 30, 30}, {5, 5, 1, 1},
                            {-10, 4, 5, 3}, {15, 15, 20, 20}, {5, 5, 0, 4}};
    for (const QRect& f : frames) {
        QImage actual(20, 20, QImage::Format_RGB32);
        actual.fill(0xFFFFFFFFu);
        QImage expected = actual.copy();
        platform::Canvas canvas(&actual);
        canvas.setBrushColor(0xFF0000FFu);
        const int l = f.x(), t = f.y(), r = f.x() + f.width(), b = f.y() + f.height();
        canvas.frameRect(l, t, r, b);
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                if ((x == l || x == r - 1 || y == t || y == b - 1) && expected.valid(x, y))
                    expected.setPixel(x, y, 0xFF0000FFu);
        EXPECT_TRUE(SameImage(actual, expected)) << l << " " << t << " " << r << " " << b;
    }
}

} // namespace
