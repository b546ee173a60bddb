// The kilometre axes: axis lines, ticks on the four edges, their labels, and the dispatch
// that leaves the canvas alone when no overlay is chosen.
#include "mapview/Overlays.h"
#include "platform/Platform.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using mapview::DisplayOptions;
using mapview::TViewState;

constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kLime = 0xFF00FF00u;

// A client image with the window font and a canvas state that no overlay would leave behind,
// so that an overlay that forgets to set something shows.
struct Client {
    QImage image;
    platform::Canvas canvas;
    Client(int w, int h, QRgb fill) : image(w, h, QImage::Format_RGB32), canvas(&image) {
        image.fill(fill);
        canvas.setFont(platform::WindowFont());
        canvas.setPenColor(kRed);
        canvas.setFontColor(kLime);
        canvas.setBrushColor(kRed);
    }
};

QImage DrawKm(int w, int h, int zoom, int background = mapview::kWhite) {
    Client client(w, h, mapview::BackgroundColor(background));
    TViewState state;
    state.Zoom = zoom;
    DisplayOptions options;
    options.axis = mapview::kKmAxes;
    options.background = background;
    mapview::DrawAxes(client.canvas, state, options);
    return client.image;
}

// Text as the canvas itself draws it: black, transparent, with the window font.
struct Reference : Client {
    Reference(int w, int h) : Client(w, h, kWhite) {
        canvas.setFontColor(kBlack);
        canvas.setBrushStyle(platform::BrushStyle::Clear);
    }
};

std::set<int> BlackInRow(const QImage& image, int y) {
    std::set<int> xs;
    if (y < 0 || y >= image.height()) return xs;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) == kBlack) xs.insert(x);
    return xs;
}

std::set<int> BlackInColumn(const QImage& image, int x) {
    std::set<int> ys;
    if (x < 0 || x >= image.width()) return ys;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) == kBlack) ys.insert(y);
    return ys;
}

// Positions of the ticks on one edge, both sides of the centre, restricted to [0, limit).
std::set<int> Ticks(int centre, int zoom, int last, bool longOnly, int limit) {
    std::set<int> at;
    for (int k = 0; k <= last; ++k) {
        if (longOnly && k % 10 != 0) continue;
        for (int p : {centre + 4 * zoom * k, centre - 4 * zoom * k})
            if (p >= 0 && p < limit) at.insert(p);
    }
    return at;
}

// Whether v lies on a line drawn from..to: the start point included, the end point not.
bool OnLine(int v, int from, int to) {
    return from <= to ? v >= from && v < to : v <= from && v > to;
}

struct KmCase {
    int w, h, zoom;
    int lastJ, lastI; // the last top/bottom and left/right tick counters; -1: none
};

// Startup size at every zoom, a larger client, the limit tick on either edge (hw or hh of 42,
// where 21 * 10 == 5 * 42), and half-sizes of zero or less.
const KmCase kKmCases[] = {
    {800, 450, 1, 71, 47}, {800, 450, 2, 35, 23},  {800, 450, 3, 23, 15}, {800, 450, 4, 17, 11},
    {1024, 700, 1, 98, 77}, {284, 450, 1, 9, 47},  {800, 134, 1, 71, 9},  {201, 450, 1, -1, 47},
    {100, 450, 1, -1, 47},  {800, 50, 1, 71, -1},
};

TEST(KmAxesTest, DrawsAxesTicksAndLabelsAndNothingElse) {
    for (const KmCase& c : kKmCases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " zoom " << c.zoom);
        const QImage img = DrawKm(c.w, c.h, c.zoom);
        const int hw = c.w / 2 - 100, hh = c.h / 2 - 25, cx = hw + 10, cy = hh + 10;
        // The axes start at the map area's left and top edge and run to its far edge, which a
        // negative half-size puts left of or above the start.
        auto onAxes = [&](int x, int y) {
            return (y == cy && OnLine(x, 10, 2 * hw + 10)) ||
                   (x == cx && OnLine(y, 10, 2 * hh + 10));
        };
        for (int x = 0; x < c.w; ++x) {
            if (onAxes(x, cy)) {
                EXPECT_EQ(img.pixel(x, cy), kBlack) << "x " << x;
            }
        }
        for (int y = 0; y < c.h && cx >= 0; ++y) {
            if (onAxes(cx, y)) {
                EXPECT_EQ(img.pixel(cx, y), kBlack) << "y " << y;
            }
        }

        // Probe rows and columns through the tick bands: short ticks reach 5 pixels into the
        // map area, long ones 10.
        auto rowExpect = [&](int y, bool longOnly) {
            std::set<int> s = Ticks(cx, c.zoom, c.lastJ, longOnly, c.w);
            if (onAxes(cx, y) && cx >= 0 && cx < c.w) s.insert(cx);
            return s;
        };
        auto colExpect = [&](int x, bool longOnly) {
            std::set<int> s = Ticks(cy, c.zoom, c.lastI, longOnly, c.h);
            if (onAxes(x, cy) && cy < c.h) s.insert(cy);
            return s;
        };
        EXPECT_EQ(BlackInRow(img, 12), rowExpect(12, false)) << "top";
        EXPECT_EQ(BlackInRow(img, 17), rowExpect(17, true)) << "top, long";
        if (2 * hh + 7 < c.h) {
            EXPECT_EQ(BlackInRow(img, 2 * hh + 7), rowExpect(2 * hh + 7, false)) << "bottom";
            EXPECT_EQ(BlackInRow(img, 2 * hh + 3), rowExpect(2 * hh + 3, true)) << "bottom, long";
        }
        EXPECT_EQ(BlackInColumn(img, 12), colExpect(12, false)) << "left";
        EXPECT_EQ(BlackInColumn(img, 17), colExpect(17, true)) << "left, long";
        if (2 * hw + 7 >= 0 && 2 * hw + 7 < c.w) {
            EXPECT_EQ(BlackInColumn(img, 2 * hw + 7), colExpect(2 * hw + 7, false)) << "right";
            EXPECT_EQ(BlackInColumn(img, 2 * hw + 3), colExpect(2 * hw + 3, true))
                << "right, long";
        }

        // Labels every ten ticks, counting kilometres from the centre.
        Reference ref(c.w, c.h);
        for (int k = 10; k <= c.lastJ; k += 10) {
            const QString text = QString::asprintf("%02d", k);
            for (int x : {cx + 4 * c.zoom * k, cx - 4 * c.zoom * k}) {
                ref.canvas.textOut(x - 6, 20, text);
                ref.canvas.textOut(x - 6, 2 * hh - 13, text);
            }
        }
        for (int k = 10; k <= c.lastI; k += 10) {
            const QString text = QString::asprintf("%02d", k);
            for (int y : {cy + 4 * c.zoom * k, cy - 4 * c.zoom * k}) {
                ref.canvas.textOut(20, y - 6, text);
                ref.canvas.textOut(2 * hw - 14, y - 6, text);
            }
        }
        // Outside the tick bands and the axes every pixel is background or label glyph.
        auto inTickBand = [&](int x, int y) {
            return (x >= 10 && x < 20) || (x >= 2 * hw && x < 2 * hw + 10) ||
                   (y >= 10 && y < 20) || (y >= 2 * hh && y < 2 * hh + 10);
        };
        int missing = 0, stray = 0, foreign = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const QRgb p = img.pixel(x, y);
                if (p != kBlack && p != kWhite) ++foreign;
                if (ref.image.pixel(x, y) == kBlack) {
                    if (p != kBlack) ++missing;
                } else if (p == kBlack && !inTickBand(x, y) && !onAxes(x, y)) {
                    ++stray;
                }
            }
        EXPECT_EQ(missing, 0);
        EXPECT_EQ(stray, 0);
        EXPECT_EQ(foreign, 0) << "a label box or a line in another colour";
    }
}

TEST(KmAxesTest, TenKilometreLabelsStandAtTheirCorners) {
    struct Corners {
        int zoom;
        std::vector<QPoint> at;
    };
    const Corners cases[] = {
        {1, {{344, 20}, {264, 20}, {344, 387}, {264, 387},
             {20, 244}, {20, 164}, {586, 244}, {586, 164}}},
        {4, {{464, 20}, {144, 20}, {464, 387}, {144, 387},
             {20, 364}, {20, 44}, {586, 364}, {586, 44}}},
    };
    for (const Corners& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom);
        const QImage img = DrawKm(800, 450, c.zoom);
        for (const QPoint& p : c.at) {
            SCOPED_TRACE(testing::Message() << "at " << p.x() << "," << p.y());
            Reference ref(800, 450);
            ref.canvas.textOut(p.x(), p.y(), QStringLiteral("10"));
            const QRect box(p.x(), p.y(), ref.canvas.textWidth(QStringLiteral("10")),
                            ref.canvas.textHeight());
            ASSERT_GE(box.width(), 6);
            EXPECT_TRUE(img.copy(box) == ref.image.copy(box));
        }
    }
}

TEST(KmAxesTest, OddClientSizeDrawsLikeTheEvenOneBelowIt) {
    const QImage even = DrawKm(800, 450, 1);
    const QImage odd = DrawKm(801, 451, 1);
    EXPECT_EQ(odd.copy(0, 0, 800, 450), even);
    EXPECT_EQ(BlackInColumn(odd, 800), std::set<int>{});
    EXPECT_EQ(BlackInRow(odd, 450), std::set<int>{});
}

TEST(KmAxesTest, BlackBackgroundDrawsTheSameInWhite) {
    const QImage onWhite = DrawKm(800, 450, 2, mapview::kWhite);
    QImage onBlack = DrawKm(800, 450, 2, mapview::kBlack);
    onBlack.invertPixels();
    EXPECT_EQ(onBlack, onWhite);
}

TEST(KmAxesTest, ZoomBelowOneDrawsOnlyTheAxes) {
    for (int zoom : {0, -3}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        const QImage img = DrawKm(800, 450, zoom);
        int black = 0;
        for (int y = 0; y < 450; ++y)
            for (int x = 0; x < 800; ++x)
                if (img.pixel(x, y) == kBlack) ++black;
        EXPECT_EQ(BlackInRow(img, 210).size(), 600u);
        EXPECT_EQ(BlackInColumn(img, 310).size(), 400u);
        EXPECT_EQ(black, 600 + 400 - 1) << "the two axes cross in one pixel";
    }
}

TEST(DrawAxesTest, OverlaysSetPenFontAndClearBrush) {
    for (int axis : {mapview::kKmAxes, mapview::kLatLonGrid}) {
        for (int background : {mapview::kWhite, mapview::kBlack}) {
            SCOPED_TRACE(testing::Message() << "axis " << axis << " background " << background);
            Client client(800, 450, mapview::BackgroundColor(background));
            TViewState state;
            state.Header = {1, 56, 30, 12, 15, 1852.0f, 1022.0f};
            state.CentreCol = 600;
            state.CentreRow = 600;
            state.Zoom = 1;
            state.MapFileName = "map.vyl";
            DisplayOptions options;
            options.axis = axis;
            options.background = background;
            mapview::DrawAxes(client.canvas, state, options);
            EXPECT_EQ(client.canvas.penColor(), mapview::OverlayColor(background));
            EXPECT_EQ(client.canvas.fontColor(), mapview::OverlayColor(background));
            EXPECT_EQ(client.canvas.brushStyle(), platform::BrushStyle::Clear);
        }
    }
}

TEST(DrawAxesTest, NoOverlayChangesNothing) {
    for (int axis : {int{mapview::kNoAxis}, 3, -1}) {
        SCOPED_TRACE(testing::Message() << "axis " << axis);
        Client client(800, 450, kWhite);
        client.canvas.setBrushColor(0xFF123456u);
        const QImage before = client.image.copy();
        TViewState state;
        state.Zoom = 1;
        DisplayOptions options;
        options.axis = axis;
        options.background = mapview::kBlack;
        mapview::DrawAxes(client.canvas, state, options);
        EXPECT_EQ(client.image, before);
        EXPECT_EQ(client.canvas.penColor(), kRed);
        EXPECT_EQ(client.canvas.fontColor(), kLime);
        EXPECT_EQ(client.canvas.brushColor(), 0xFF123456u);
        EXPECT_EQ(client.canvas.brushStyle(), platform::BrushStyle::Solid);
    }
}

} // namespace
