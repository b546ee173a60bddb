// The canvas's drawing conventions: rectangles and lines leave out their right and bottom
// edges, the clear brush, text on its brush box, ellipses, slanted lines as pictures drawn out
// here; and its fast paths (cached text, level and upright lines, frames) against QPainter and
// the plain per-pixel rules. Qt Gui only, no widgets.
#include "platform/Canvas.h"
#include "platform/WindowFont.h"
#include "tests/support/Images.h"

#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using testsupport::PixelIs;
using testsupport::SameImage;

namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kRed = 0xFFFF0000u;

struct Board {
    QImage image{40, 30, QImage::Format_RGB32};
    platform::Canvas canvas{&image};
    Board() { image.fill(kWhite); }
    int count(QRgb c) const {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == c;
        return n;
    }
};

} // namespace

TEST(CanvasTest, RectanglesExcludeRightAndBottom) {
    Board b;
    b.canvas.setBrushColor(kRed);
    b.canvas.fillRect(2, 3, 6, 5);
    EXPECT_EQ(b.count(kRed), 4 * 2);
    EXPECT_TRUE(PixelIs(b.canvas, 5, 4, kRed));
    EXPECT_TRUE(PixelIs(b.canvas, 6, 4, kWhite));
    EXPECT_TRUE(PixelIs(b.canvas, 5, 5, kWhite));
    Board f;
    f.canvas.setBrushColor(kBlack);
    f.canvas.frameRect(1, 1, 5, 4); // a 4 x 3 outline: 10 pixels
    EXPECT_EQ(f.count(kBlack), 10);
    EXPECT_TRUE(PixelIs(f.canvas, 4, 3, kBlack));
    EXPECT_TRUE(PixelIs(f.canvas, 2, 2, kWhite));
}

TEST(CanvasTest, ClearBrushFillsNothingUntilABrushColourIsSet) {
    Board b;
    b.canvas.setBrushStyle(platform::BrushStyle::Clear);
    b.canvas.fillRect(0, 0, 10, 10);
    EXPECT_EQ(b.count(kWhite), 40 * 30);
    b.canvas.setBrushColor(kRed);
    EXPECT_EQ(b.canvas.brushStyle(), platform::BrushStyle::Solid);
    b.canvas.fillRect(0, 0, 10, 10);
    EXPECT_EQ(b.count(kRed), 100);
}

TEST(CanvasTest, LinesLeaveOutTheirEndPoint) {
    Board b;
    b.canvas.setPenColor(kBlack);
    b.canvas.moveTo(3, 5);
    b.canvas.lineTo(13, 5);
    EXPECT_EQ(b.count(kBlack), 10);
    EXPECT_TRUE(PixelIs(b.canvas, 3, 5, kBlack));
    EXPECT_TRUE(PixelIs(b.canvas, 13, 5, kWhite));
    b.canvas.lineTo(13, 0); // upwards from the pen position
    EXPECT_TRUE(PixelIs(b.canvas, 13, 5, kBlack));
    EXPECT_TRUE(PixelIs(b.canvas, 13, 0, kWhite));
}

TEST(CanvasTest, TextStandsOnABrushBoxUnlessTheBrushIsClear) {
    Board b;
    b.canvas.setFont(platform::WindowFont());
    b.canvas.setFontColor(kBlack);
    b.canvas.setBrushColor(kRed);
    b.canvas.textOut(2, 2, "10");
    const int w = b.canvas.textWidth("10"), h = b.canvas.textHeight();
    EXPECT_TRUE(PixelIs(b.canvas, 2, 2, kRed)) << "top-left corner of the box";
    EXPECT_TRUE(PixelIs(b.canvas, 2 + w, 2, kWhite));
    EXPECT_GT(b.count(kBlack), 5);
    EXPECT_EQ(b.count(kRed) + b.count(kBlack), w * h);
    Board c;
    c.canvas.setFont(platform::WindowFont());
    c.canvas.setFontColor(kBlack);
    c.canvas.setBrushStyle(platform::BrushStyle::Clear);
    c.canvas.textOut(2, 2, "10");
    EXPECT_EQ(c.count(kBlack) + c.count(kWhite), 40 * 30) << "glyphs only, crisp";
}

TEST(CanvasTest, EllipseIsInscribedOutlinedAndFilled) {
    Board b;
    b.canvas.setPenColor(kBlack);
    b.canvas.setBrushColor(kRed);
    b.canvas.ellipse(7, 7, 13, 13); // six pixels across, centre (10, 10)
    for (int x = 0; x < 40; ++x) {
        for (int y = 0; y < 30; ++y) {
            if (x < 7 || x > 12 || y < 7 || y > 12) {
                ASSERT_TRUE(PixelIs(b.canvas, x, y, kWhite));
            }
        }
    }
    EXPECT_TRUE(PixelIs(b.canvas, 7, 10, kBlack));
    EXPECT_TRUE(PixelIs(b.canvas, 12, 9, kBlack));
    EXPECT_TRUE(PixelIs(b.canvas, 10, 10, kRed));
    EXPECT_TRUE(PixelIs(b.canvas, 7, 7, kWhite)) << "corners stay outside the circle";
    // Symmetric about the centre.
    for (int x = 7; x < 13; ++x)
        for (int y = 7; y < 13; ++y)
            EXPECT_EQ(b.image.pixel(x, y), b.image.pixel(19 - x, 19 - y));
}

namespace {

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

// The plain rule for level and upright lines: every pixel from the start towards the end, the
// end point left out.
void PlainStraightLine(QImage& image, int x0, int y0, int x1, int y1, QRgb c) {
    const int sx = (x1 > x0) - (x1 < x0), sy = (y1 > y0) - (y1 < y0);
    for (int x = x0, y = y0; x != x1 || y != y1; x += sx, y += sy)
        if (image.valid(x, y)) image.setPixel(x, y, c);
}

TEST(CanvasFastPath, LevelAndUprightLinesCoverThePixelsOfThePlainRule) {
    struct Case {
        int x0, y0, x1, y1;
    };
    const Case cases[] = {
        {3, 5, 17, 5},        {17, 5, 3, 5},        {4, 2, 4, 18},   {4, 18, 4, 2},
        {-10, 7, 50, 7},      {50, 7, -10, 7},      {9, -10, 9, 40}, {9, 40, 9, -10},
        {-9000, 3, 90000, 3}, {2, 90000, 2, -9000}, {5, -3, 15, -3}, {25, 4, 40, 4},
        {6, 6, 6, 6},         {0, 0, 19, 0},        {19, 19, 19, 0},
    };
    for (const Case& c : cases) {
        QImage actual(20, 20, QImage::Format_RGB32);
        actual.fill(0xFFFFFFFFu);
        QImage expected = actual.copy();
        platform::Canvas canvas(&actual);
        canvas.setPenColor(0xFFFF0000u);
        canvas.moveTo(c.x0, c.y0);
        canvas.lineTo(c.x1, c.y1);
        PlainStraightLine(expected, c.x0, c.y0, c.x1, c.y1, 0xFFFF0000u);
        EXPECT_TRUE(SameImage(actual, expected))
            << "(" << c.x0 << ", " << c.y0 << ") to (" << c.x1 << ", " << c.y1 << ")";
    }
}

TEST(CanvasTest, SlantedLinesStepOnePixelAtATimeAndLeaveOutTheirEndPoint) {
    // '#' is the pen. Each line starts on its first pixel; the end point stays white.
    struct Case {
        int x0, y0, x1, y1;
        std::vector<std::string> picture;
    };
    const Case cases[] = {
        {1,
         1,
         14,
         6,
         {"................", //
          ".##.............", //
          "...##...........", //
          ".....###........", //
          "........###.....", //
          "...........##...", //
          ".............#..", //
          "................", //
          "................", //
          "................"}},
        // The same line drawn the other way: it starts at (14, 6) and leaves out (1, 1).
        {14,
         6,
         1,
         1,
         {"................", //
          "..#.............", //
          "...##...........", //
          ".....###........", //
          "........###.....", //
          "...........##...", //
          ".............##.", //
          "................", //
          "................", //
          "................"}},
        {2,
         0,
         6,
         9,
         {"..#.............", //
          "..#.............", //
          "...#............", //
          "...#............", //
          "....#...........", //
          "....#...........", //
          ".....#..........", //
          ".....#..........", //
          "......#.........", //
          "................"}},
        {0,
         9,
         9,
         0,
         {"................", //
          "........#.......", //
          ".......#........", //
          "......#.........", //
          ".....#..........", //
          "....#...........", //
          "...#............", //
          "..#.............", //
          ".#..............", //
          "#..............."}},
        {15,
         1,
         9,
         9,
         {"................", //
          "...............#", //
          "..............#.", //
          ".............#..", //
          ".............#..", //
          "............#...", //
          "...........#....", //
          "..........#.....", //
          "..........#.....", //
          "................"}},
        // From outside the image: only the part inside is drawn, on the same steps.
        {-4,
         -2,
         8,
         4,
         {"#...............", //
          ".##.............", //
          "...##...........", //
          ".....##.........", //
          ".......#........", //
          "................", //
          "................", //
          "................", //
          "................", //
          "................"}},
    };
    constexpr QRgb kPen = 0xFFFF0000u, kPaper = 0xFFFFFFFFu;
    for (const Case& c : cases) {
        QImage actual(16, 10, QImage::Format_RGB32);
        actual.fill(kPaper);
        platform::Canvas canvas(&actual);
        canvas.setPenColor(kPen);
        canvas.moveTo(c.x0, c.y0);
        canvas.lineTo(c.x1, c.y1);
        EXPECT_TRUE(SameImage(actual, testsupport::Picture(c.picture, kPen, kPaper)))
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
