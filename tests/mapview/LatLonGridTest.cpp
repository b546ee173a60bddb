#include "mapview/LatLonGrid.h"
#include "tests/support/Images.h"

#include <QFont>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using mapview::TViewState;
using testsupport::SameImage;

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kRed = 0xFFFF0000u;
constexpr int kWidth = 800;
constexpr int kHeight = 450;
constexpr int kHw = 300; // half-sizes of the map area for an 800 x 450 client
constexpr int kHh = 200;
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

struct Line {
    int pos;
    const char* label;
};
using Lines = std::vector<Line>;

// The lines of the usual header (origin minutes 30 and 15, 1852 and 1022 metres per minute)
// around row and column 600.
const Lines kLatZoom1 = {{54, "30"}, {128, "20"}, {202, "10"}, {276, "00"}, {350, "50"}};
const Lines kLonZoom1 = {{37, "35"},  {77, "45"},  {118, "55"}, {159, "05"}, {200, "15"},
                         {241, "25"}, {282, "35"}, {323, "45"}, {364, "55"}, {404, "05"},
                         {445, "15"}, {486, "25"}, {527, "35"}, {568, "45"}};

QImage WhiteImage() {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(kWhite);
    return image;
}

void PrepareCanvas(platform::Canvas& canvas, QRgb fontColor = kBlack) {
    QFont font("MS Sans Serif");
    font.setPixelSize(11);
    canvas.setFont(font);
    canvas.setPenColor(kBlack);
    canvas.setFontColor(fontColor);
    canvas.setBrushStyle(platform::BrushStyle::Clear);
}

// What the overlay must look like: each horizontal line from x 24 to 2 * hw - 4 with its label
// left of it and just after it, each vertical line from y 22 to 2 * hh - 4 with its label above
// and below it.
QImage Reference(const Lines& lat, const Lines& lon, int hw = kHw, int hh = kHh) {
    QImage image = WhiteImage();
    platform::Canvas canvas(&image);
    PrepareCanvas(canvas);
    for (const Line& l : lat) {
        canvas.moveTo(24, l.pos);
        canvas.lineTo(2 * hw - 3, l.pos);
        canvas.textOut(10, l.pos - 6, QString::fromLatin1(l.label));
        canvas.textOut(2 * hw - 3, l.pos - 6, QString::fromLatin1(l.label));
    }
    for (const Line& l : lon) {
        canvas.moveTo(l.pos, 22);
        canvas.lineTo(l.pos, 2 * hh - 3);
        canvas.textOut(l.pos - 6, 10, QString::fromLatin1(l.label));
        canvas.textOut(l.pos - 6, 2 * hh - 3, QString::fromLatin1(l.label));
    }
    return image;
}

// Rows whose pixels from x0 up to x1 are all black: the horizontal lines (labels never fill
// a whole row, and vertical lines only single columns).
std::vector<int> LineRows(const QImage& image, int x0, int x1) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        bool full = true;
        for (int x = x0; x < x1 && full; ++x)
            full = image.pixel(x, y) == kBlack;
        if (full) rows.push_back(y);
    }
    return rows;
}

std::vector<int> LineColumns(const QImage& image, int y0, int y1) {
    std::vector<int> cols;
    for (int x = 0; x < image.width(); ++x) {
        bool full = true;
        for (int y = y0; y < y1 && full; ++y)
            full = image.pixel(x, y) == kBlack;
        if (full) cols.push_back(x);
    }
    return cols;
}

std::vector<int> Range(int from, int to, int step = 1) {
    std::vector<int> v;
    for (int i = from; i <= to; i += step)
        v.push_back(i);
    return v;
}

TViewState UsualState(int zoom = 1) {
    TViewState s;
    s.Header.OriginLatDeg = 56;
    s.Header.OriginLatMin = 30;
    s.Header.OriginLonDeg = 12;
    s.Header.OriginLonMin = 15;
    s.Header.LatMetresPerMin = 1852.0f;
    s.Header.LonMetresPerMin = 1022.0f;
    s.CentreRow = 600;
    s.CentreCol = 600;
    s.Zoom = zoom;
    s.VisibleCols = 600 / zoom;
    s.VisibleRows = 400 / zoom;
    return s;
}

QImage Draw(const TViewState& state, int hw = kHw, int hh = kHh, QRgb fontColor = kBlack) {
    QImage image = WhiteImage();
    platform::Canvas canvas(&image);
    PrepareCanvas(canvas, fontColor);
    mapview::DrawLatLonGrid(canvas, state, hw, hh);
    return image;
}

// ---- Whole drawings against the reference -------------------------------------------------

struct GridCase {
    const char* name;
    TViewState state;
    Lines lat;
    Lines lon;
    int hw = kHw;
    int hh = kHh;
};

std::ostream& operator<<(std::ostream& os, const GridCase& c) {
    return os << c.name;
}

TViewState WithOriginMinutes(std::int32_t latMin, std::int32_t lonMin) {
    TViewState s = UsualState();
    s.Header.OriginLatMin = latMin;
    s.Header.OriginLonMin = lonMin;
    return s;
}

TViewState WithScales(float lat, float lon) {
    TViewState s = UsualState();
    s.Header.LatMetresPerMin = lat;
    s.Header.LonMetresPerMin = lon;
    return s;
}

// One line at a chosen position: row 1200 and e = 1 at Y + 0.5 cells, the next one far past
// the edge; the other direction has no lines.
TViewState OneLatitudeLine(int y) {
    TViewState s = WithScales((static_cast<float>(y) + 990.5f) * 25.0f, 0.0f);
    s.CentreRow = 1200;
    return s;
}

TViewState OneLongitudeLine(int x) {
    TViewState s = WithScales(0.0f, (static_cast<float>(x) + 890.5f) * 25.0f);
    s.CentreCol = 1200;
    return s;
}

class LatLonGridDrawing : public ::testing::TestWithParam<GridCase> {};

TEST_P(LatLonGridDrawing, MatchesReference) {
    const GridCase& c = GetParam();
    EXPECT_TRUE(SameImage(Draw(c.state, c.hw, c.hh), Reference(c.lat, c.lon, c.hw, c.hh)));
}

const GridCase kGridCases[] = {
    {"Zoom1", UsualState(1), kLatZoom1, kLonZoom1},
    {"Zoom2",
     UsualState(2),
     {{46, "20"}, {194, "10"}, {342, "00"}},
     {{90, "15"}, {172, "25"}, {254, "35"}, {336, "45"}, {418, "55"}, {498, "05"}, {580, "15"}}},
    {"Zoom4", UsualState(4), {{176, "10"}}, {{32, "25"}, {196, "35"}, {360, "45"}, {524, "55"}}},
    // Remainders keep the sign of the dividend; "%02d" of -5 is "-5".
    {"NegativeLabels",
     WithOriginMinutes(-590, -215),
     {{54, "-50"}, {128, "00"}, {202, "-10"}, {276, "-20"}, {350, "-30"}},
     {{37, "-15"},
      {77, "-5"},
      {118, "-55"},
      {159, "-45"},
      {200, "-35"},
      {241, "-25"},
      {282, "-15"},
      {323, "-5"},
      {364, "-55"},
      {404, "-45"},
      {445, "-35"},
      {486, "-25"},
      {527, "-15"},
      {568, "-5"}}},
    // The label arithmetic must not overflow 32 bits at the extremes of the minute fields.
    {"ExtremeOriginMinutes",
     WithOriginMinutes(kMin32, kMax32),
     {{54, "-8"}, {128, "-18"}, {202, "-28"}, {276, "-38"}, {350, "-48"}},
     {{37, "27"},
      {77, "37"},
      {118, "47"},
      {159, "57"},
      {200, "07"},
      {241, "17"},
      {282, "27"},
      {323, "37"},
      {364, "47"},
      {404, "57"},
      {445, "07"},
      {486, "17"},
      {527, "27"},
      {568, "37"}}},
    // Strict bounds: 22 and 2 * hh - 3 (2 * hw - 3) are left out, one pixel inside is drawn.
    {"LatitudeAt22", OneLatitudeLine(22), {}, {}},
    {"LatitudeAt23", OneLatitudeLine(23), {{23, "20"}}, {}},
    {"LatitudeAt396", OneLatitudeLine(396), {{396, "20"}}, {}},
    {"LatitudeAt397", OneLatitudeLine(397), {}, {}},
    {"LongitudeAt22", OneLongitudeLine(22), {}, {}},
    {"LongitudeAt23", OneLongitudeLine(23), {}, {{23, "25"}}},
    {"LongitudeAt596", OneLongitudeLine(596), {}, {{596, "25"}}},
    {"LongitudeAt597", OneLongitudeLine(597), {}, {}},
    // A map area without height computes no latitude line, one without width no longitude
    // line; the other direction is drawn as usual (its lines then run backwards).
    {"NoHeight", UsualState(), {}, kLonZoom1, kHw, 0},
    {"NegativeHeight", UsualState(), {}, kLonZoom1, kHw, -7},
    {"NoWidth", UsualState(), kLatZoom1, {}, 0, kHh},
    {"NegativeWidth", UsualState(), kLatZoom1, {}, -1, kHh},
    // Scale factors for which the lines would never reach the far edge, or would lie less than
    // a pixel apart, draw nothing in their direction; the other one is unaffected.
    {"LatScaleZero", WithScales(0.0f, 1022.0f), {}, kLonZoom1},
    {"LatScaleNegative", WithScales(-1852.0f, 1022.0f), {}, kLonZoom1},
    {"LatScaleNaN", WithScales(std::numeric_limits<float>::quiet_NaN(), 1022.0f), {}, kLonZoom1},
    {"LatScaleInfinite",
     WithScales(std::numeric_limits<float>::infinity(), 1022.0f),
     {},
     kLonZoom1},
    {"LatScaleTiny", WithScales(1e-30f, 1022.0f), {}, kLonZoom1},
    {"LatScaleSmallest",
     WithScales(std::numeric_limits<float>::denorm_min(), 1022.0f),
     {},
     kLonZoom1},
    {"LatScaleUnderAPixel", WithScales(24.99f, 1022.0f), {}, kLonZoom1},
    {"LatScaleHuge", WithScales(std::numeric_limits<float>::max(), 1022.0f), {}, kLonZoom1},
    {"LonScaleZero", WithScales(1852.0f, 0.0f), kLatZoom1, {}},
    {"LonScaleNegative", WithScales(1852.0f, -1022.0f), kLatZoom1, {}},
    {"LonScaleNaN", WithScales(1852.0f, std::numeric_limits<float>::quiet_NaN()), kLatZoom1, {}},
    {"LonScaleInfinite",
     WithScales(1852.0f, -std::numeric_limits<float>::infinity()),
     kLatZoom1,
     {}},
    {"LonScaleTiny", WithScales(1852.0f, 1e-30f), kLatZoom1, {}},
    {"LonScaleUnderAPixel", WithScales(1852.0f, 24.99f), kLatZoom1, {}},
    {"LonScaleHuge", WithScales(1852.0f, 1e9f), kLatZoom1, {}},
};

INSTANTIATE_TEST_SUITE_P(LatLonGrid, LatLonGridDrawing, ::testing::ValuesIn(kGridCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// ---- Details a reference drawing cannot show on its own -----------------------------------

TEST(LatLonGrid, LinesEndShortOfTheEdgesAndLabelsUseTheFontColour) {
    // Red labels keep the black lines apart from the text.
    const QImage image = Draw(UsualState(), kHw, kHh, kRed);
    for (const Line& l : kLatZoom1) {
        EXPECT_NE(image.pixel(23, l.pos), kBlack) << "row " << l.pos;
        for (int x = 24; x <= 2 * kHw - 4; ++x)
            ASSERT_EQ(image.pixel(x, l.pos), kBlack) << "(" << x << ", " << l.pos << ")";
        EXPECT_NE(image.pixel(2 * kHw - 3, l.pos), kBlack) << "row " << l.pos;
    }
    for (const Line& l : kLonZoom1) {
        EXPECT_NE(image.pixel(l.pos, 21), kBlack) << "column " << l.pos;
        for (int y = 22; y <= 2 * kHh - 4; ++y)
            ASSERT_EQ(image.pixel(l.pos, y), kBlack) << "(" << l.pos << ", " << y << ")";
        EXPECT_NE(image.pixel(l.pos, 2 * kHh - 3), kBlack) << "column " << l.pos;
    }
    // Every black pixel belongs to a line; labels are red and sit where the lines say.
    const std::vector<int> rows = LineRows(image, 24, 2 * kHw - 3);
    const std::vector<int> cols = LineColumns(image, 22, 2 * kHh - 3);
    auto onLine = [&](int x, int y) {
        const bool onRow = std::find(rows.begin(), rows.end(), y) != rows.end();
        const bool onCol = std::find(cols.begin(), cols.end(), x) != cols.end();
        return (onRow && x >= 24 && x <= 2 * kHw - 4) || (onCol && y >= 22 && y <= 2 * kHh - 4);
    };
    auto redIn = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (image.pixel(x, y) == kRed) return true;
        return false;
    };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (image.pixel(x, y) == kBlack) {
                ASSERT_TRUE(onLine(x, y)) << x << ", " << y;
            }
    for (const Line& l : kLatZoom1) {
        EXPECT_TRUE(redIn(10, l.pos - 6, 24, l.pos + 7)) << "left label of row " << l.pos;
        EXPECT_TRUE(redIn(597, l.pos - 6, 640, l.pos + 7)) << "right label of row " << l.pos;
    }
    for (const Line& l : kLonZoom1) {
        EXPECT_TRUE(redIn(l.pos - 6, 10, l.pos + 14, 22)) << "top label of column " << l.pos;
        EXPECT_TRUE(redIn(l.pos - 6, 397, l.pos + 14, 411)) << "bottom label of column " << l.pos;
    }
    // Lines 1 to 5 of latitude and 1 to 7 of longitude are above or left of the area: no
    // label of theirs shows in the margins.
    EXPECT_FALSE(redIn(0, 0, 24, 48));
    EXPECT_FALSE(redIn(0, 0, 31, 22));
}

TEST(LatLonGrid, WholeNumberPositionsFallOnThePixelBefore) {
    // 40 * e - 390 in exact arithmetic, but for e = 17 to 19 the product falls just short.
    const QImage image = Draw(WithScales(1000.0f, 1000.0f));
    EXPECT_EQ(LineRows(image, 24, 2 * kHw - 3),
              (std::vector<int>{50, 90, 130, 170, 210, 250, 289, 329, 369}));
    const std::vector<int> cols = LineColumns(image, 22, 2 * kHh - 3);
    EXPECT_NE(std::find(cols.begin(), cols.end(), 389), cols.end());
    EXPECT_EQ(std::find(cols.begin(), cols.end(), 390), cols.end());
}

TEST(LatLonGrid, LinesOnePixelApartFillTheArea) {
    // 25 metres per minute at zoom 1 is the closest spacing still drawn.
    const QImage image = Draw(WithScales(25.0f, 0.0f));
    EXPECT_EQ(LineRows(image, 24, 2 * kHw - 3), Range(23, 2 * kHh - 4));
}

TEST(LatLonGrid, CentreFarOutsideTheGridEnds) {
    // Billions of lines lie before the area; the drawing must still be immediate and exact.
    TViewState north = WithScales(25.0f, 0.0f);
    north.CentreRow = kMax32;
    EXPECT_EQ(LineRows(Draw(north), 24, 2 * kHw - 3), Range(23, 2 * kHh - 4));

    TViewState west = UsualState(4);
    west.Header.LatMetresPerMin = 0.0f;
    west.Header.LonMetresPerMin = 6.25f; // a quarter cell per line, one pixel at zoom 4
    west.CentreCol = kMax32;
    EXPECT_EQ(LineColumns(Draw(west), 22, 2 * kHh - 3), Range(24, 2 * kHw - 4, 4));

    // Already past the far edge with the first line.
    TViewState south = UsualState();
    south.CentreRow = kMin32;
    south.CentreCol = kMin32;
    EXPECT_TRUE(SameImage(Draw(south), WhiteImage()));
}

TEST(LatLonGrid, HugeMapAreaIsClippedToTheImage) {
    // Lines continue past the usual far edge down to the image's own edge.
    const QImage image = Draw(UsualState(), kMax32, kMax32);
    EXPECT_EQ(LineRows(image, 24, kWidth), (std::vector<int>{54, 128, 202, 276, 350, 424}));
    const std::vector<int> cols = LineColumns(image, 22, kHeight);
    EXPECT_NE(std::find(cols.begin(), cols.end(), 37), cols.end());
    EXPECT_NE(std::find(cols.begin(), cols.end(), 609), cols.end());
}

TEST(LatLonGrid, ZoomOutOfRangeDrawsNothing) {
    for (int zoom : {0, -1}) {
        TViewState s = UsualState();
        s.Zoom = zoom;
        EXPECT_TRUE(SameImage(Draw(s), WhiteImage())) << "zoom " << zoom;
    }
}

} // namespace
