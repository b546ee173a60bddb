// The viewer in a real X server, driven through it as a user drives it (xdotool): Help > Color
// Map's legend stays on the screen after its menu closed, and after our own tooltips and boxes
// left it, while another program's window gives the map back when it goes; the wheel shows
// the new zoom at once; a print fits the page. Runs under xvfb-run (tests/app/real-window.sh);
// without an X server or xdotool it skips. Screenshots go to VYL_SCREENSHOT_DIR.
#include "tests/support/FormFixture.h"
#include "tests/support/XInput.h"

#include "platform/Surface.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QToolTip>

#include <functional>
#include <set>
#include <string>

using testsupport::FormFixture;
using testsupport::UniformMap;

namespace {

using testsupport::ClickAt;
using testsupport::PointerTo;
using testsupport::Xdotool;

constexpr int kGuardMs = 60000; // only ends a hang
constexpr QRgb kWhite = 0xFFFFFFu;
constexpr QRgb kCoverGrey = 0x404040u; // tests/app/XvfbCover.cpp

QRgb Entry(int e) {
    return mapview::kDefaultClimbPalette[static_cast<std::size_t>(e)] & 0xFFFFFFu;
}

bool Eventually(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, kGuardMs);
}

// Watches for ms milliseconds that check finds nothing wrong; the first fault ends it.
::testing::AssertionResult HoldsFor(int ms, const std::function<std::string()>& check) {
    QElapsedTimer watch;
    watch.start();
    for (;;) {
        const std::string fault = check();
        if (!fault.empty())
            return ::testing::AssertionFailure() << "after " << watch.elapsed() << " ms: " << fault;
        if (watch.elapsed() >= ms) return ::testing::AssertionSuccess();
        QTest::qWait(50);
    }
}

// The lengths of the runs of one colour along row y from x0 to x1, less the two that the ends
// may cut.
std::set<int> InnerRuns(const QImage& shot, int y, int x0, int x1) {
    std::vector<int> runs{1};
    for (int x = x0 + 1; x < x1; ++x) {
        if (shot.pixel(x, y) == shot.pixel(x - 1, y))
            ++runs.back();
        else
            runs.push_back(1);
    }
    if (runs.size() < 3) return {};
    return std::set<int>(runs.begin() + 1, runs.end() - 1);
}

// Pictures for a person to look at go to VYL_SCREENSHOT_DIR, when it is set.
void SavePicture(const QImage& picture, const QString& name) {
    const QString folder = qEnvironmentVariable("VYL_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    picture.save(folder + QLatin1Char('/') + name);
}

class ViewerScreen : public FormFixture {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs a real X server (run through real-window.sh)";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs xdotool";
        // The pointer away from where the window comes, so that no cell tooltip shows uncalled.
        PointerTo({1550, 1250});
        FormFixture::SetUp();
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

    // The window and a little around it as the X server shows it, for a person to look at.
    void SaveScreenshot(const QString& name) const {
        const QRect around = form->frameGeometry().adjusted(-10, -10, 10, 10);
        SavePicture(QGuiApplication::primaryScreen()
                        ->grabWindow(0, around.x(), around.y(), around.width(), around.height())
                        .toImage(),
                    name);
    }

    QRect MapArea() const {
        return QRect(10, 10, form->ClientWidth() - 200, form->ClientHeight() - 50);
    }

    // Where the screen differs from the picture drawn within area (the map area unless given),
    // or "" when it shows it.
    std::string ScreenDiffersFromDrawing(QRect area = {}) const {
        const QImage shot = Screen();
        const QImage& drawn = form->Canvas().image();
        if (area.isNull()) area = MapArea();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if ((shot.pixel(x, y) ^ drawn.pixel(x, y)) & 0xFFFFFFu)
                    return "the screen at (" + std::to_string(x) + ", " + std::to_string(y) +
                           ") is " + testsupport::ColourName(shot.pixel(x, y)) + ", drawn " +
                           testsupport::ColourName(drawn.pixel(x, y));
        return {};
    }

    // The legend over a map of palette entry 5: a block of entry 8, the cleared area white.
    std::string LegendFault() const {
        const QImage shot = Screen();
        if ((shot.pixel(65, 110) & 0xFFFFFFu) != Entry(8)) return "no legend block at (65, 110)";
        if ((shot.pixel(300, 300) & 0xFFFFFFu) != kWhite) return "no cleared area at (300, 300)";
        return {};
    }

    void OpenUniformMap() {
        OpenThroughDialog(WriteMap(UniformMap(0x8F))); // class 8: palette entry 5
        ASSERT_TRUE(Eventually([&] { return (Screen().pixel(300, 300) & 0xFFFFFFu) == Entry(5); }));
    }
};

TEST_F(ViewerScreen, TheLegendStaysOnTheScreenAfterItsMenuCloses) {
    OpenUniformMap();
    QMenu* help = form->Help1;
    ClickAt(form->MainMenu1, form->MainMenu1->actionGeometry(help->menuAction()).center());
    ASSERT_TRUE(Eventually([&] {
        return help->isVisible() && !ScreenDiffersFromDrawing().empty();
    })) << "the menu is on the screen over the map";
    const QRect menu(form->surface()->mapFromGlobal(help->pos()), help->size());
    ASSERT_TRUE(menu.intersects(MapArea()));
    ClickAt(help, help->actionGeometry(form->ShowColorMapsutVYL1).center());
    ASSERT_TRUE(Eventually([&] { return !help->isVisible(); }));
    draws = 0;
    // What the menu covered is given back as drawn: the legend, and it stays.
    ASSERT_TRUE(Eventually([&] { return ScreenDiffersFromDrawing().empty(); }))
        << ScreenDiffersFromDrawing();
    EXPECT_TRUE(HoldsFor(2000, [&] {
        const std::string legend = LegendFault();
        return legend.empty() ? ScreenDiffersFromDrawing() : legend;
    }));
    EXPECT_EQ(draws, 0) << "the menu's going ran the paint handler";
    SaveScreenshot(QStringLiteral("legend-after-menu.png"));
}

// Each cover comes over the legend and goes again: our own give back the picture as drawn,
// another program's window leaves a paint request that draws the map anew.
TEST_F(ViewerScreen, CoversComeAndGoOverTheLegend) {
    OpenUniformMap();
    const QPoint over = form->surface()->mapToGlobal(QPoint(40, 80));
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("VYL"),
                    QStringLiteral("A box over the legend, for a moment."), QMessageBox::Ok,
                    form.get());
    QProcess other;
    struct Cover {
        const char* name;
        std::function<void()> show;
        std::function<void()> hide;
        bool ours;
    };
    const Cover covers[] = {
        {"a tooltip",
         [&] {
             QToolTip::showText(over, QStringLiteral("A tooltip over the legend\nClimb 1.0 m/s"),
                                form->surface());
         },
         [] { QToolTip::hideText(); }, true},
        {"a message box",
         [&] {
             box.move(over);
             box.show();
         },
         [&] { box.hide(); }, true},
        {"another program's window",
         [&] {
             other.start(QStringLiteral(VYL_COVER_EXE),
                         {QString::number(over.x()), QString::number(over.y()), "300", "300"});
         },
         [&] {
             other.kill();
             other.waitForFinished(kGuardMs);
         },
         false},
    };
    for (const Cover& cover : covers) {
        SCOPED_TRACE(cover.name);
        form->ShowColorMapsutVYL1Click();
        ASSERT_TRUE(Eventually([&] { return LegendFault().empty(); }));
        draws = 0;
        cover.show();
        ASSERT_TRUE(Eventually([&] { return !ScreenDiffersFromDrawing().empty(); }))
            << "the cover is on the screen";
        if (!cover.ours) {
            EXPECT_TRUE(
                Eventually([&] { return (Screen().pixel(65, 110) & 0xFFFFFFu) == kCoverGrey; }));
        }
        cover.hide();
        ASSERT_TRUE(Eventually([&] { return ScreenDiffersFromDrawing().empty(); }))
            << ScreenDiffersFromDrawing();
        if (cover.ours) {
            EXPECT_TRUE(HoldsFor(1000, [&] { return LegendFault(); }));
            EXPECT_EQ(draws, 0) << "a paint handler ran";
        } else {
            EXPECT_GE(draws, 1) << "the uncovering ran the paint handler";
            EXPECT_EQ(Screen().pixel(65, 110) & 0xFFFFFFu, Entry(5)) << "the map is back";
            SaveScreenshot(QStringLiteral("map-after-another-window.png"));
        }
    }
}

TEST_F(ViewerScreen, ThreeWheelNotchesShowZoomFourAtOnce) {
    mapfile::MapBuilder stripes; // columns of two colours by turns
    stripes.cell = [](int, int col) { return static_cast<std::uint8_t>(col % 2 ? 0x8F : 0xBF); };
    OpenThroughDialog(WriteMap(stripes));
    ASSERT_FALSE(form->CheckBox3->isChecked()) << "\"Auto Redraw\" is off";
    // A band well below the pointer, where its cell tooltip does not reach.
    const int row = 350;
    const QRect band(10, 300, 590, 100);
    ASSERT_TRUE(Eventually([&] { return InnerRuns(Screen(), row, 20, 590) == std::set<int>{1}; }));
    draws = 0;
    const QPoint pointer = form->surface()->mapToGlobal(QPoint(150, 100));
    Xdotool({"mousemove", QString::number(pointer.x()), QString::number(pointer.y()), "click",
             "--repeat", "3", "4"}); // button 4: the wheel turned away from the user
    ASSERT_TRUE(Eventually([&] { return form->Label3->text() == QLatin1String("Zoom 4"); }));
    ASSERT_TRUE(Eventually([&] { return ScreenDiffersFromDrawing(band).empty(); }))
        << ScreenDiffersFromDrawing(band);
    EXPECT_EQ(InnerRuns(Screen(), row, 20, 590), std::set<int>{4}) << "the zoom 4 picture";
    EXPECT_EQ(draws, 3) << "one redraw per notch";
    SaveScreenshot(QStringLiteral("wheel-zoom-4.png"));
}

// The page as pdftoppm rasterizes it, at kRasterDpi, and the printer's printable area.
constexpr int kRasterDpi = 150;

TEST_F(ViewerScreen, APrintFitsThePage) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "needs pdftoppm (poppler-utils)";
    OpenUniformMap();
    struct Case {
        const char* name;
        QSize client;
        QPageLayout::Orientation orientation;
        bool fits;
    };
    const Case cases[] = {
        {"wider than A4", {1300, 1100}, QPageLayout::Portrait, false},
        {"taller than A4 across", {1300, 1100}, QPageLayout::Landscape, false},
        {"the start size, a little wider than A4", {800, 450}, QPageLayout::Portrait, false},
        {"smallest window", {400, 450}, QPageLayout::Portrait, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->SetClientWidth(c.client.width());
        form->SetClientHeight(c.client.height());
        ASSERT_TRUE(Eventually([&] { return form->surface()->size() == c.client; }));
        const QString pdf = QString::fromStdString(dir.file(std::string(c.name) + ".pdf"));
        form->ExecutePrintDialog = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPageSize(QPageSize(QPageSize::A4));
            printer.setPageOrientation(c.orientation);
            return true;
        };
        form->Print1Click();
        ASSERT_TRUE(exceptions.empty()) << exceptions.back().toStdString();
        const QString png = QString::fromStdString(dir.file(std::string(c.name)));
        ASSERT_EQ(QProcess::execute(QStringLiteral("pdftoppm"),
                                    {"-r", QString::number(kRasterDpi), "-gray", "-png",
                                     "-singlefile", pdf, png}),
                  0);
        const QImage page(png + QStringLiteral(".png"));
        ASSERT_FALSE(page.isNull());
        if (!c.fits && c.orientation == QPageLayout::Portrait && c.client.width() == 1300)
            SavePicture(page, QStringLiteral("print-1300x1100-on-A4.png"));

        // The window on the page: everything that is not paper.
        QRect ink;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 250) ink |= QRect(x, y, 1, 1);
        const QRectF printable = form->PrintDialog1.pageRect(QPrinter::Inch);
        const double dpi = form->surface()->logicalDpiX();
        const QSizeF onScreen = QSizeF(c.client) / dpi; // inches
        const double fit =
            std::min(printable.width() / onScreen.width(), printable.height() / onScreen.height());
        EXPECT_EQ(c.fits, fit >= 1.0) << "the case fits as named";
        const QSizeF expected = onScreen * std::min(1.0, fit) * kRasterDpi;
        EXPECT_NEAR(ink.left(), printable.left() * kRasterDpi, 2);
        EXPECT_NEAR(ink.top(), printable.top() * kRasterDpi, 2);
        EXPECT_NEAR(ink.width(), expected.width(), 2);
        EXPECT_NEAR(ink.height(), expected.height(), 2);
        EXPECT_LE(ink.right(), printable.right() * kRasterDpi + 1);
        EXPECT_LE(ink.bottom(), printable.bottom() * kRasterDpi + 1);

        // The panel's right edge made it: the whole "Offset" label is on the page.
        const double scale = ink.width() / double(c.client.width());
        const QRect label = form->Label5->geometry();
        int dark = 0;
        const int x0 = ink.left() + int((label.center().x()) * scale);
        const int x1 = ink.left() + int((label.right() + 1) * scale);
        for (int y = ink.top() + int(label.top() * scale);
             y <= ink.top() + int((label.bottom() + 1) * scale); ++y)
            for (int x = x0; x <= x1 && x < page.width(); ++x)
                dark += qGray(page.pixel(x, y)) < 128;
        EXPECT_GT(dark, 0) << "the label's right half is on the page";
    }
}

} // namespace
