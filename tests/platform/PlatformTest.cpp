// The platform layer: canvas conventions, radio group and up-down events, the exception box.
#include "platform/Canvas.h"
#include "platform/Platform.h"
#include "platform/RadioGroup.h"
#include "platform/UpDown.h"
#include "tests/support/FormFixture.h"

#include <QAbstractButton>
#include <QSignalSpy>

using testsupport::PixelIs;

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
            for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == c;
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
        for (int y = 7; y < 13; ++y) EXPECT_EQ(b.image.pixel(x, y), b.image.pixel(19 - x, 19 - y));
}

TEST(RadioGroupTest, ClickFiresOnlyWhenTheIndexChanges) {
    platform::RadioGroup g("Axis", {"a", "b", "c"});
    QSignalSpy spy(&g, &platform::RadioGroup::clicked);
    EXPECT_EQ(g.itemIndex(), -1) << "no item at start";
    g.setItemIndex(1);
    g.setItemIndex(1);
    EXPECT_EQ(spy.count(), 1);
    g.button(2)->click(); // the user
    EXPECT_EQ(g.itemIndex(), 2);
    EXPECT_FALSE(g.button(1)->isChecked());
    g.button(2)->click();
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(g.button(2)->isChecked());
}

TEST(UpDownTest, ClicksOnlyWhenItsOwnPositionChanges) {
    platform::UpDown u;
    std::vector<int> seen;
    QObject::connect(&u, &platform::UpDown::clicked, [&](platform::TUDBtnType b) { seen.push_back(b); });
    u.press(platform::btPrev); // at 0: nothing
    u.press(platform::btNext);
    u.press(platform::btPrev);
    EXPECT_EQ(seen, (std::vector<int>{platform::btNext, platform::btPrev}));
    for (int i = 0; i < 105; ++i) u.press(platform::btNext);
    EXPECT_EQ(u.position(), 100);
    EXPECT_EQ(seen.size(), 102u);
}

TEST(GuardTest, AnEscapingExceptionIsShownAndTheProgramGoesOn) {
    std::vector<QString> shown;
    auto previous = platform::SetExceptionBoxHandler([&](const QString& m) { shown.push_back(m); });
    platform::Guarded([] { throw std::runtime_error("Floating point division by zero"); });
    bool after = false;
    platform::Guarded([&] { after = true; });
    platform::SetExceptionBoxHandler(previous);
    EXPECT_EQ(shown, std::vector<QString>{"Floating point division by zero"});
    EXPECT_TRUE(after);
}
