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

#include <functional>

using testsupport::FormFixture;

namespace {

constexpr QRgb kWhite = 0xFFFFFFu;
constexpr QRgb kBlack = 0x000000u;

QRgb Entry(int e) {
    return mapview::kDefaultClimbPalette[static_cast<std::size_t>(e)] & 0xFFFFFFu;
}

// How long the X server may take to show a change before a test gives up: a guard against a
// hang only, far beyond what any machine needs.
constexpr int kGuardMs = 60000;

class RealWindow : public FormFixture {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs a real X server (run through real-window.sh)";
        FormFixture::SetUp();
        // Counts the paints the window system asks for, so that a test can wait for one.
        form->surface()->onPaint = [this, handler = form->surface()->onPaint] {
            ++paints;
            handler();
        };
        form->move(20, 20);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), kGuardMs));
    }

    // The client area as the X server shows it.
    QImage Screen() const {
        const QPoint at = form->surface()->mapToGlobal(QPoint(0, 0));
        return form->screen()
            ->grabWindow(0, at.x(), at.y(), form->ClientWidth(), form->ClientHeight())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // True when the screen shows the window's picture of the map area and its frame (the
    // controls lie outside it).
    bool ScreenShowsThePicture() const {
        const QImage shot = Screen();
        const QImage& picture = form->Canvas().image();
        const int w = form->ClientWidth() - 187, h = form->ClientHeight() - 37;
        if (shot.width() < w || shot.height() < h || picture.width() < w || picture.height() < h)
            return false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((shot.pixel(x, y) ^ picture.pixel(x, y)) & 0xFFFFFFu) return false;
        return true;
    }

    // Waits until the window system's events have been handled and the screen shows the
    // window's picture, and (when given) a further condition holds; returns the screen.
    QImage Shown(const std::function<bool()>& also = {}) {
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return (!also || also()) && ScreenShowsThePicture(); }, kGuardMs))
            << "the screen did not come to show the window's picture";
        return Screen();
    }

    // Resizes the window as a user's drag does: the window system gives the new size.
    void UserResizeTo(int w, int h) {
        const QSize frameExtra = form->size() - form->surface()->size();
        form->resize(QSize(w, h) + frameExtra);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return form->surface()->size() == QSize(w, h); }, kGuardMs));
        ASSERT_EQ(form->ClientWidth(), w);
        ASSERT_EQ(form->ClientHeight(), h);
    }

    int paints = 0;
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
    ExpectEmptyFramedArea(Shown([&] { return paints > 0; }), 800, 450);
    for (const QSize size : {QSize(1000, 640), QSize(700, 500)}) {
        const int before = paints;
        UserResizeTo(size.width(), size.height());
        ExpectEmptyFramedArea(Shown([&] { return paints > before; }), size.width(), size.height());
    }
}

TEST_F(RealWindow, UncoveringOrResizingReplacesTheLegendWithTheMap) {
    OpenThroughDialog(WriteMap(testsupport::UniformMap(0x8F))); // class 8: palette entry 5
    EXPECT_TRUE(ShowsAt(Shown([&] { return paints > 0; }), 300, 300, Entry(5)));

    form->ShowColorMapsutVYL1Click();
    const QImage legend = Shown();
    EXPECT_TRUE(ShowsAt(legend, 65, 110, Entry(8))) << "the legend is on the screen";
    EXPECT_TRUE(ShowsAt(legend, 300, 300, kWhite));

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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover, kGuardMs));
    const QRgb grey = QColor(Qt::darkGray).rgb() & 0xFFFFFFu;
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShowsAt(Screen(), 100, 100, grey); }, kGuardMs))
        << "the cover is on the screen";
    draws = 0;
    const int before = paints;
    cover.hide();
    const QImage uncovered = Shown([&] { return paints > before; });
    EXPECT_GE(draws, 1) << "the paint handler redrew the map";
    EXPECT_TRUE(ShowsAt(uncovered, 65, 110, Entry(5))) << "the map replaced the legend";
    EXPECT_TRUE(ShowsAt(uncovered, 300, 300, Entry(5)));
    EXPECT_TRUE(ShowsAt(uncovered, 8, 8, kBlack));

    form->ShowColorMapsutVYL1Click();
    ASSERT_TRUE(ShowsAt(Shown(), 65, 110, Entry(8)));
    const int beforeResize = paints;
    UserResizeTo(900, 500);
    const QImage resized = Shown([&] { return paints > beforeResize; });
    EXPECT_TRUE(ShowsAt(resized, 65, 110, Entry(5)));
    EXPECT_TRUE(ShowsAt(resized, 709, 459, Entry(5))) << "the last cell pixel of the map area";
    EXPECT_TRUE(ShowsAt(resized, 711, 250, kBlack)) << "the frame at the new size";
}

TEST_F(RealWindow, OurOwnDrawingIsCopiedNotPaintedAgain) {
    // Each column its own class, so that the screen shows which position was drawn last.
    mapfile::MapBuilder b;
    b.cell = [](int, int c) { return static_cast<std::uint8_t>((c % 16) << 4 | 15); };
    OpenThroughDialog(WriteMap(b));
    form->CheckBox3->setChecked(true);
    Shown([&] { return paints > 0; });
    draws = 0;
    for (int i = 1; i <= 20; ++i) {
        form->ScrollBar1->setValue(600 + i);
        QApplication::processEvents();
    }
    // Once the last position is on the screen, every paint of our drawing has been handled.
    Shown();
    QApplication::processEvents();
    EXPECT_EQ(draws, 20) << "one redraw per position, none more for the repaints";
}
