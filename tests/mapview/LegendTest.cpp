// The colour-map legend: its blocks, the scale and column texts, and the canvas state it
// leaves behind.
#include "mapview/ColorMaps.h"
#include "mapview/DisplayOptions.h"
#include "mapview/MapArea.h"
#include "mapview/Overlays.h"
#include "platform/WindowFont.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

using mapview::TViewState;

constexpr QRgb kButtonFace = 0xFFD4D0C8u;

// Distinct from each other, from black and white and from the start-up palette, so that a
// block in the wrong entry or from another table shows.
constexpr std::array<QRgb, 10> kPalette = {
    0xFF112233u, 0xFF223344u, 0xFF334455u, 0xFF445566u, 0xFF556677u,
    0xFF667788u, 0xFF778899u, 0xFF8899AAu, 0xFF99AABBu, 0xFFAABBCCu,
};

struct Block {
    QRect rect;
    std::size_t entry;
};

// (left, top, right, bottom), right and bottom exclusive.
QRect Bounds(int l, int t, int r, int b) {
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

const Block kBlocks[] = {
    // "3 Colors": red to 1.5 m/s, lime to 0.0 m/s, blue below.
    {Bounds(60, 100, 80, 160), 8},
    {Bounds(60, 160, 80, 220), 4},
    {Bounds(60, 220, 80, 300), 0},
    // "10 Colors": one entry per half metre per second, strongest at the top.
    {Bounds(100, 100, 120, 120), 9},
    {Bounds(100, 120, 120, 140), 8},
    {Bounds(100, 140, 120, 160), 7},
    {Bounds(100, 160, 120, 180), 6},
    {Bounds(100, 180, 120, 200), 5},
    {Bounds(100, 200, 120, 220), 4},
    {Bounds(100, 220, 120, 240), 3},
    {Bounds(100, 240, 120, 260), 2},
    {Bounds(100, 260, 120, 280), 1},
    {Bounds(100, 280, 120, 300), 0},
    // "Only Thermals": the four strongest, nothing below 1.0 m/s.
    {Bounds(140, 100, 160, 120), 9},
    {Bounds(140, 120, 160, 140), 8},
    {Bounds(140, 140, 160, 160), 7},
    {Bounds(140, 160, 160, 180), 6},
};

struct Text {
    int x, y;
    const char* text;
};

const Text kTexts[] = {
    {20, 93, "3.0 m/s"},   {20, 113, "2.5 m/s"},  {20, 133, "2,0 m/s"},  {20, 153, "1,5 m/s"},
    {20, 173, "1.0 m/s"},  {20, 193, "0.5 m/s"},  {20, 213, "0.0 m/s"},  {17, 233, "-0.5 m/s"},
    {17, 253, "-1.0 m/s"}, {17, 273, "-1.5 m/s"}, {17, 293, "-2.0 m/s"}, {62, 56, "3"},
    {50, 70, "Colors"},    {100, 56, "10"},       {90, 70, "Colors"},    {140, 56, "Only"},
    {130, 70, "Thermals"},
};

// The legend as Help > Color Map shows it: the map area cleared, then the legend.
struct Shown {
    QImage image;
    platform::Canvas canvas{&image};
    QImage cleared;
    TViewState state;

    Shown(int w, int h, int background) : image(w, h, QImage::Format_RGB32) {
        image.fill(kButtonFace);
        canvas.setFont(platform::WindowFont());
        canvas.setFontColor(0xFFFF0000u);
        mapview::ClearMapArea(canvas, background);
        cleared = image.copy();
        state.ClimbPalette = kPalette;
        mapview::DrawLegend(canvas, state, background);
    }
};

// What the legend should look like: the texts as the canvas writes them in the text colour,
// the blocks filled pixel by pixel.
QImage Expected(const Shown& shown, int background) {
    QImage expected = shown.cleared.copy();
    platform::Canvas out(&expected);
    out.setFont(platform::WindowFont());
    out.setFontColor(mapview::OverlayColor(background));
    out.setBrushStyle(platform::BrushStyle::Clear);
    for (const Text& t : kTexts)
        out.textOut(t.x, t.y, QString::fromLatin1(t.text));
    for (const Block& b : kBlocks)
        for (int y = b.rect.top(); y <= b.rect.bottom(); ++y)
            for (int x = b.rect.left(); x <= b.rect.right(); ++x)
                expected.setPixel(x, y, kPalette[b.entry]);
    return expected;
}

const int kBackgrounds[] = {mapview::kWhite, mapview::kBlack};

// The legend shows what the renderer draws: each 0.5 m/s step of a column is in the colour
// CellColor gives a cell of that class (no offset), and empty where the colour map leaves the
// class out. One step differs on purpose, by the legend's own fixed boundaries: "3 Colors"
// draws 1.5 to 2.0 m/s (class 10) lime, and its legend shows that step red.
TEST(LegendTest, EachStepShowsWhatCellColorDrawsForItsClass) {
    const auto maps = mapview::ColorMaps();
    for (int background : kBackgrounds) {
        const Shown shown(800, 450, background);
        for (std::size_t m = 0; m < maps.size(); ++m) {
            mapview::DisplayOptions options;
            options.colorMap = static_cast<int>(m);
            options.background = background;
            for (int step = 0; step < mapview::kLegendClasses; ++step) {
                const int cls = mapview::kLegendTopClass - step;
                const auto paint =
                    mapview::CellColor(kPalette, options, static_cast<std::uint8_t>(cls << 4 | 15));
                const bool fixedRed = m == mapview::kThreeColors && cls == 10;
                const QRect block(maps[m].legendLeft, 100 + 20 * step, 20, 20);
                int wrong = 0;
                for (int y = block.top(); y <= block.bottom(); ++y)
                    for (int x = block.left(); x <= block.right(); ++x) {
                        const QRgb expected = fixedRed ? kPalette[8]
                                              : paint  ? paint->colour
                                                       : shown.cleared.pixel(x, y);
                        if (shown.image.pixel(x, y) != expected) ++wrong;
                    }
                EXPECT_EQ(wrong, 0)
                    << maps[m].item << ", class " << cls << ", background " << background;
            }
        }
    }
}

TEST(LegendTest, DrawsTextsInTheTextColourAndNothingElse) {
    for (int background : kBackgrounds) {
        SCOPED_TRACE(testing::Message() << "background " << background);
        const Shown shown(800, 450, background);
        const QImage expected = Expected(shown, background);
        int differ = 0;
        QPoint first;
        for (int y = 0; y < 450; ++y)
            for (int x = 0; x < 800; ++x)
                if (shown.image.pixel(x, y) != expected.pixel(x, y) && differ++ == 0)
                    first = {x, y};
        EXPECT_EQ(differ, 0) << "first at " << first.x() << "," << first.y();
        // Every text put something down, inside a box of its corner and one line's height.
        for (const Text& t : kTexts) {
            const QRect box(t.x, t.y, shown.canvas.textWidth(QString::fromLatin1(t.text)),
                            shown.canvas.textHeight());
            int ink = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    if (shown.image.pixel(x, y) == mapview::OverlayColor(background)) ++ink;
            EXPECT_GT(ink, 0) << t.text;
        }
    }
}

TEST(LegendTest, LeavesASolidBrushOfEntrySixAndTheTextColour) {
    for (int background : kBackgrounds) {
        SCOPED_TRACE(testing::Message() << "background " << background);
        const Shown shown(800, 450, background);
        EXPECT_EQ(shown.canvas.brushStyle(), platform::BrushStyle::Solid);
        EXPECT_EQ(shown.canvas.brushColor(), kPalette[6]);
        EXPECT_EQ(shown.canvas.fontColor(), mapview::OverlayColor(background));
    }
}

TEST(LegendTest, StaysInsideTheMapAreaOfTheSmallestClient) {
    const Shown shown(400, 450, mapview::kWhite);
    const QRect mapArea = Bounds(mapview::kMapLeft, mapview::kMapTop, 400 - 190, 450 - 40);
    int outside = 0, inside = 0;
    for (int y = 0; y < 450; ++y)
        for (int x = 0; x < 400; ++x) {
            if (shown.image.pixel(x, y) == shown.cleared.pixel(x, y)) continue;
            ++(mapArea.contains(x, y) ? inside : outside);
        }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(shown.image, Expected(shown, mapview::kWhite));
    EXPECT_GT(inside, 0);
}

} // namespace
