// The kilometre axes: axis lines, ticks on the four edges, their labels, and the dispatch
// that leaves the canvas alone when no overlay is chosen.
#include "mapview/Overlays.h"
#include "platform/WindowFont.h"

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
    for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) == kBlack) xs.insert(x);
    return xs;
}

std::set<int> BlackInColumn(const QImage& image, int x) {
    std::set<int> ys;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) == kBlack) ys.insert(y);
    return ys;
}

struct KmCase {
    int w, h, zoom;
    int lastJ, lastI; // the last top/bottom and left/right tick counters; -1: none
};

// The overlay as pixel runs: axes from the map area's left and top edge to its far edge
// (which a negative half-size puts before the start), ticks 10 (every tenth) or 5 pixels
// long on the map area's outer rows and columns, labels as the canvas writes them.
QImage ExpectedKm(const KmCase& c) {
    const int hw = c.w / 2 - 100, hh = c.h / 2 - 25, cx = hw + 10, cy = hh + 10;
    Reference ref(c.w, c.h);
    platform::Canvas& out = ref.canvas;
    // from included, to left out, in either direction
    auto run = [](int from, int to, auto&& plot) {
        const int lo = from <= to ? from : to + 1, hi = from <= to ? to : from + 1;
        for (int v = lo; v < hi; ++v)
            plot(v);
    };
    auto column = [&](int x, int from, int to) {
        run(from, to, [&](int y) { out.setPixel(x, y, kBlack); });
    };
    auto row = [&](int y, int from, int to) {
        run(from, to, [&](int x) { out.setPixel(x, y, kBlack); });
    };
    row(cy, 10, 2 * hw + 10);
    column(cx, 10, 2 * hh + 10);
    for (int j = 0; j <= c.lastJ; ++j) {
        const int len = j % 10 == 0 ? 10 : 5;
        for (int x : {cx + 4 * c.zoom * j, cx - 4 * c.zoom * j}) {
            column(x, 10, 10 + len);
            column(x, 2 * hh + 10 - len, 2 * hh + 10);
            if (j % 10 == 0 && j > 0) {
                out.textOut(x - 6, 20, QString::asprintf("%02d", j));
                out.textOut(x - 6, 2 * hh - 13, QString::asprintf("%02d", j));
            }
        }
    }
    for (int i = 0; i <= c.lastI; ++i) {
        const int len = i % 10 == 0 ? 10 : 5;
        for (int y : {cy + 4 * c.zoom * i, cy - 4 * c.zoom * i}) {
            row(y, 10, 10 + len);
            row(y, 2 * hw + 10 - len, 2 * hw + 10);
            if (i % 10 == 0 && i > 0) {
                out.textOut(20, y - 6, QString::asprintf("%02d", i));
                out.textOut(2 * hw - 14, y - 6, QString::asprintf("%02d", i));
            }
        }
    }
    return ref.image;
}

// Startup size at every zoom, a larger client, the limit tick on either edge (hw or hh of 42,
// where 21 * 10 == 5 * 42), and half-sizes of zero or less.
const KmCase kKmCases[] = {
    {800, 450, 1, 71, 47},  {800, 450, 2, 35, 23}, {800, 450, 3, 23, 15}, {800, 450, 4, 17, 11},
    {1024, 700, 1, 98, 77}, {284, 450, 1, 9, 47},  {800, 134, 1, 71, 9},  {201, 450, 1, -1, 47},
    {100, 450, 1, -1, 47},  {800, 50, 1, 71, -1},
};

TEST(KmAxesTest, DrawsAxesTicksAndLabelsAndNothingElse) {
    for (const KmCase& c : kKmCases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " zoom " << c.zoom);
        const QImage img = DrawKm(c.w, c.h, c.zoom);
        const QImage expected = ExpectedKm(c);
        int differ = 0;
        QPoint first;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                if (img.pixel(x, y) != expected.pixel(x, y) && differ++ == 0) first = {x, y};
        EXPECT_EQ(differ, 0) << "first at " << first.x() << "," << first.y();
    }
}

TEST(KmAxesTest, TenKilometreLabelsStandAtTheirCorners) {
    // Top, bottom, left and right edge, right or lower tick first.
    const std::vector<QPoint> zoom1 = {{344, 20}, {264, 20}, {344, 387}, {264, 387},
                                       {20, 244}, {20, 164}, {586, 244}, {586, 164}};
    const std::vector<QPoint> zoom4 = {{464, 20}, {144, 20}, {464, 387}, {144, 387},
                                       {20, 364}, {20, 44},  {586, 364}, {586, 44}};
    for (int zoom : {1, 4}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        const QImage img = DrawKm(800, 450, zoom);
        for (const QPoint& p : zoom == 1 ? zoom1 : zoom4) {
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
