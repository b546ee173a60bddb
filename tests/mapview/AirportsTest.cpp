// Airport markers: where the circles go, how big they are, and which airports of the list
// get one.
#include "mapfile/MapBuilder.h"
#include "mapview/Overlays.h"
#include "tests/support/TempDir.h"

#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using mapview::DisplayOptions;
using mapview::TViewState;

constexpr QRgb kRed = 0xFFFF0000u;

// An 800 x 450 client centred on cell (600, 600), with a map file holding the given airport
// list and a canvas left with a clear red brush, as no marker should be drawn.
struct Scene {
    testsupport::TempDir dir;
    QImage image{800, 450, QImage::Format_RGB32};
    platform::Canvas canvas{&image};
    TViewState state;
    DisplayOptions options;

    Scene(int zoom, const std::string& list, int background = mapview::kWhite) {
        mapfile::MapBuilder map;
        map.airports = list;
        state.MapFileName = dir.file("airports.vyl");
        EXPECT_TRUE(map.write(state.MapFileName));
        state.Zoom = zoom;
        state.CentreCol = 600;
        state.CentreRow = 600;
        state.VisibleCols = -1;
        state.VisibleRows = -1;
        options.background = background;
        options.markAirports = true;
        image.fill(mapview::BackgroundColor(background));
        canvas.setPenColor(kRed);
        canvas.setBrushColor(kRed);
        canvas.setBrushStyle(platform::BrushStyle::Clear);
    }

    void draw() { mapview::DrawAirports(canvas, state, options); }

    // The smallest rectangle holding every pixel that is not background; empty if none.
    QRect ink() const {
        QRect r;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != mapview::BackgroundColor(options.background))
                    r |= QRect(x, y, 1, 1);
        return r;
    }
    bool marked(int x, int y) const {
        return image.pixel(x, y) == mapview::OverlayColor(options.background);
    }
};

// (left, top, right, bottom) with right and bottom exclusive, as the canvas takes them.
QRect Bounds(int l, int t, int r, int b) {
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

TEST(AirportsTest, MarksTheCellWithAFilledCircleOfItsZoom) {
    struct Case {
        int zoom, background;
        QRect circle;
        int visibleCols, visibleRows;
    };
    const Case cases[] = {
        {1, mapview::kWhite, Bounds(357, 187, 363, 193), 600, 400},
        {2, mapview::kWhite, Bounds(406, 166, 414, 174), 300, 200},
        {4, mapview::kWhite, Bounds(504, 124, 516, 136), 150, 100},
        {1, mapview::kBlack, Bounds(357, 187, 363, 193), 600, 400},
        {4, mapview::kBlack, Bounds(504, 124, 516, 136), 150, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " background " << c.background);
        Scene scene(c.zoom, "650 580\n0 0\n", c.background);
        scene.draw();
        EXPECT_EQ(scene.ink(), c.circle);
        // Filled, not only outlined, and all in the marker colour.
        const QPoint centre = c.circle.center();
        for (int y = c.circle.top(); y <= c.circle.bottom(); ++y)
            for (int x = c.circle.left(); x <= c.circle.right(); ++x)
                if (QPoint(x - centre.x(), y - centre.y()).manhattanLength() <= c.zoom + 1) {
                    EXPECT_TRUE(scene.marked(x, y)) << x << "," << y;
                }
        int foreign = 0;
        for (int y = c.circle.top(); y <= c.circle.bottom(); ++y)
            for (int x = c.circle.left(); x <= c.circle.right(); ++x)
                if (!scene.marked(x, y) &&
                    scene.image.pixel(x, y) != mapview::BackgroundColor(c.background))
                    ++foreign;
        EXPECT_EQ(foreign, 0);
        EXPECT_EQ(scene.state.VisibleCols, c.visibleCols);
        EXPECT_EQ(scene.state.VisibleRows, c.visibleRows);
        EXPECT_EQ(scene.canvas.penColor(), mapview::OverlayColor(c.background));
        EXPECT_EQ(scene.canvas.brushColor(), mapview::OverlayColor(c.background));
        EXPECT_EQ(scene.canvas.brushStyle(), platform::BrushStyle::Solid);
    }
}

TEST(AirportsTest, MarksOnlyAirportsStrictlyInsideTheBounds) {
    struct Case {
        int zoom;
        std::string line;
        bool marked;
    };
    const Case cases[] = {
        // At zoom 1 the bounds x > 12, x < 598, y > 12, y < 398 take columns 313 to 897
        // and rows 413 to 797.
        {1, "313 600", true},
        {1, "897 600", true},
        {1, "312 600", false},
        {1, "898 600", false},
        {1, "600 413", true},
        {1, "600 797", true},
        {1, "600 412", false},
        {1, "600 798", false},
        // At zoom 4: columns 529 to 674, rows 554 to 649.
        {4, "529 600", true},
        {4, "674 600", true},
        {4, "528 600", false},
        {4, "675 600", false},
        {4, "600 554", true},
        {4, "600 649", true},
        {4, "600 553", false},
        {4, "600 650", false},
        // Far outside: in 32 bits the first product would wrap around to x = 352.
        {4, "1073742437 580", false},
        {1, "2147483647 -2147483648", false},
        {1, "-2147483648 2147483647", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << ": " << c.line);
        Scene scene(c.zoom, c.line + "\n0 0\n");
        scene.draw();
        EXPECT_EQ(!scene.ink().isEmpty(), c.marked);
    }
}

TEST(AirportsTest, ListEndsAtTheFirstLineWithColumnZero) {
    struct Case {
        std::string list;
        std::vector<QRect> circles; // at zoom 1
    };
    const QRect at650 = Bounds(357, 187, 363, 193);
    const QRect at651 = Bounds(358, 187, 364, 193);
    const Case cases[] = {
        {"0 0\n650 580\n0 0\n", {}},
        {"0 250\n650 580\n0 0\n", {}},
        // A negative column does not end the list; its marker lies outside the bounds.
        {"-5 10\n650 580\n0 0\n", {at650}},
        // Two overlapping circles; the line after the end is never drawn.
        {"650 580\n651 580\n0 0\n700 500\n", {at650, at651}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        Scene scene(1, c.list);
        scene.draw();
        QRect all;
        for (const QRect& r : c.circles) {
            all |= r;
            EXPECT_TRUE(scene.marked(r.center().x(), r.center().y()));
        }
        EXPECT_EQ(scene.ink(), all);
    }
}

TEST(AirportsTest, UnreadableFileDrawsNothing) {
    Scene scene(1, "650 580\n0 0\n");
    scene.state.MapFileName = scene.dir.file("gone.vyl");
    const QImage before = scene.image.copy();
    scene.draw();
    EXPECT_EQ(scene.image, before);
    EXPECT_EQ(scene.state.VisibleCols, -1);
}

} // namespace
