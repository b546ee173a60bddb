// The main window in a real X server: what the screen shows after the window system asks for
// paints (a resize before any map, a legend covered and uncovered, a resize with a map).
// Runs under xvfb-run (tests/app/real-window.sh); elsewhere it skips.
#include "tests/support/FormFixture.h"

#include "platform/Surface.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

using testsupport::FormFixture;

namespace {

constexpr QRgb kWhite = 0xFFFFFFu;
constexpr QRgb kBlack = 0x000000u;

QRgb Entry(int e) {
    return mapview::kDefaultClimbPalette[static_cast<std::size_t>(e)] & 0xFFFFFFu;
}

class RealWindow : public FormFixture {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs a real X server (run through real-window.sh)";
        FormFixture::SetUp();
        form->move(20, 20);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        Settle();
    }

    // Lets the window system's events arrive and be handled.
    static void Settle() {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QTest::qWait(40);
        }
    }

    // The client area as the X server shows it.
    QImage Screen() const {
        const QPoint at = form->surface()->mapToGlobal(QPoint(0, 0));
        return form->screen()
            ->grabWindow(0, at.x(), at.y(), form->ClientWidth(), form->ClientHeight())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // Resizes the window as a user's drag does: the window system gives the new size.
    void UserResizeTo(int w, int h) {
        const QSize frameExtra = form->size() - form->surface()->size();
        form->resize(QSize(w, h) + frameExtra);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->surface()->size() == QSize(w, h); }));
        Settle();
        ASSERT_EQ(form->ClientWidth(), w);
        ASSERT_EQ(form->ClientHeight(), h);
    }
};

::testing::AssertionResult ShowsAt(const QImage& shot, int x, int y, QRgb expected) {
    const QRgb got = shot.pixel(x, y) & 0xFFFFFFu;
    if (got == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "screen pixel (" << x << ", " << y << ") is #"
                                         << std::hex << got << ", expected #" << expected;
}

// The frame band of three black pixels around a white map area, for a W x H client.
void ExpectEmptyFramedArea(const QImage& shot, int w, int h) {
    for (int d : {7, 8, 9}) {
        EXPECT_TRUE(ShowsAt(shot, d, h / 2, kBlack));
        EXPECT_TRUE(ShowsAt(shot, w - 197 + d, h / 2, kBlack));
        EXPECT_TRUE(ShowsAt(shot, w / 3, d, kBlack));
        EXPECT_TRUE(ShowsAt(shot, w / 3, h - 47 + d, kBlack));
    }
    EXPECT_TRUE(ShowsAt(shot, 10, 10, kWhite));
    EXPECT_TRUE(ShowsAt(shot, w - 191, h - 41, kWhite));
    EXPECT_TRUE(ShowsAt(shot, w / 2, h / 2, kWhite));
}

} // namespace

TEST_F(RealWindow, ResizeBeforeAnyMapShowsTheFramedAreaAtOnce) {
    ExpectEmptyFramedArea(Screen(), 800, 450);
    UserResizeTo(1000, 640);
    ExpectEmptyFramedArea(Screen(), 1000, 640);
    UserResizeTo(700, 500);
    ExpectEmptyFramedArea(Screen(), 700, 500);
}

TEST_F(RealWindow, UncoveringOrResizingReplacesTheLegendWithTheMap) {
    OpenThroughDialog(WriteMap(testsupport::UniformMap(0x8F))); // class 8: palette entry 5
    Settle();
    EXPECT_TRUE(ShowsAt(Screen(), 300, 300, Entry(5)));

    form->ShowColorMapsutVYL1Click();
    Settle();
    EXPECT_TRUE(ShowsAt(Screen(), 65, 110, Entry(8))) << "the legend is on the screen";
    EXPECT_TRUE(ShowsAt(Screen(), 300, 300, kWhite));

    // Another window over the map area, then gone again: the uncovered window is painted
    // anew, which draws the map over the legend.
    QWidget cover;
    cover.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    cover.setAutoFillBackground(true);
    QPalette palette = cover.palette();
    palette.setColor(QPalette::Window, Qt::darkGray);
    cover.setPalette(palette);
    const QPoint at = form->surface()->mapToGlobal(QPoint(40, 40));
    cover.setGeometry(at.x(), at.y(), 300, 300);
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
    Settle();
    EXPECT_TRUE(ShowsAt(Screen(), 100, 100, QColor(Qt::darkGray).rgb() & 0xFFFFFFu))
        << "the cover is on the screen";
    draws = 0;
    cover.hide();
    Settle();
    const QImage uncovered = Screen();
    EXPECT_GE(draws, 1) << "the uncovering ran the paint handler";
    EXPECT_TRUE(ShowsAt(uncovered, 65, 110, Entry(5))) << "the map replaced the legend";
    EXPECT_TRUE(ShowsAt(uncovered, 300, 300, Entry(5)));
    EXPECT_TRUE(ShowsAt(uncovered, 8, 8, kBlack));

    form->ShowColorMapsutVYL1Click();
    Settle();
    ASSERT_TRUE(ShowsAt(Screen(), 65, 110, Entry(8)));
    UserResizeTo(900, 500);
    const QImage resized = Screen();
    EXPECT_TRUE(ShowsAt(resized, 65, 110, Entry(5)));
    EXPECT_TRUE(ShowsAt(resized, 709, 459, Entry(5))) << "the last cell pixel of the map area";
    EXPECT_TRUE(ShowsAt(resized, 711, 250, kBlack)) << "the frame at the new size";
}

TEST_F(RealWindow, OurOwnDrawingIsCopiedNotPaintedAgain) {
    mapfile::MapBuilder b;
    OpenThroughDialog(WriteMap(b));
    form->CheckBox3->setChecked(true);
    Settle();
    draws = 0;
    for (int i = 1; i <= 20; ++i) {
        form->ScrollBar1->setValue(600 + i);
        QApplication::processEvents();
    }
    Settle();
    EXPECT_EQ(draws, 20) << "one redraw per position, none more for the repaints";
}
