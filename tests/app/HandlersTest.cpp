// The handlers of the controls and menu commands: their cues, what they change, the redraw
// rule, the centre readout, printing and the message boxes.
#include "tests/support/FormFixture.h"

#include "platform/RadioGroup.h"
#include "platform/Surface.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include <functional>
#include <set>

using testsupport::FormFixture;
using testsupport::PixelIs;
using testsupport::SameImage;
using testsupport::UniformMap;

namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;

struct Action {
    const char* name;
    std::function<void(TForm1&)> run;
    const char* cue;     // the cue requested, or nullptr
    bool redrawRule;     // draws exactly when Auto Redraw is checked
    int drawsAlways = 0; // draws whatever Auto Redraw says
};

std::vector<Action> Actions() {
    return {
        {"ScrollBar1", [](TForm1& f) { f.ScrollBar1->setValue(f.ScrollBar1->value() + 1); },
         nullptr, true},
        {"ScrollBar2", [](TForm1& f) { f.ScrollBar2->setValue(f.ScrollBar2->value() - 1); },
         nullptr, true},
        {"ScrollBar3", [](TForm1& f) { f.ScrollBar3->setValue(2); }, "Klick.wav", true},
        {"UpDown1 up", [](TForm1& f) { f.UpDown1->press(platform::btNext); }, "Klick.wav", true},
        {"UpDown1 down at zoom 1", [](TForm1& f) { f.UpDown1Click(platform::btPrev); }, nullptr,
         true},
        {"CheckBox1", [](TForm1& f) { f.CheckBox1->setChecked(false); }, "Klick.wav", true},
        {"CheckBox2", [](TForm1& f) { f.CheckBox2->setChecked(true); }, "Klick.wav", true},
        {"RadioGroup1", [](TForm1& f) { f.RadioGroup1->setItemIndex(2); }, "Klick.wav", true},
        {"RadioGroup2", [](TForm1& f) { f.RadioGroup2->setItemIndex(1); }, "Klick.wav", true},
        {"RadioGroup3", [](TForm1& f) { f.RadioGroup3->setItemIndex(1); }, "Klick.wav", true},
        {"Button1", [](TForm1& f) { f.Button1Click(); }, "Klick.wav", false, 1},
        {"Information", [](TForm1& f) { f.Information1Click(); }, "Vario.wav", false, 1},
        {"About", [](TForm1& f) { f.AboutVYL2Click(); }, "Tevla.wav", false, 1},
        {"Print cancelled", [](TForm1& f) { f.Print1Click(); }, nullptr, false},
        {"Color Map", [](TForm1& f) { f.ShowColorMapsutVYL1Click(); }, nullptr, false},
        {"Open", [](TForm1& f) { f.Open1Click(); }, nullptr, false, 1},
    };
}

} // namespace

TEST_F(FormFixture, EachHandlerRequestsItsCueAndFollowsTheRedrawRule) {
    const std::string path = WriteMap(UniformMap(0x8F));
    for (const bool autoRedraw : {false, true}) {
        for (const Action& a : Actions()) {
            MakeForm();
            OpenThroughDialog(path);
            form->CheckBox3->setChecked(autoRedraw);
            ClearLogs();
            a.run(*form);
            const std::string where =
                std::string(a.name) + (autoRedraw ? " with" : " without") + " Auto Redraw";
            const int plays = static_cast<int>(std::count(cues.begin(), cues.end(), "play"));
            if (a.cue) {
                EXPECT_EQ(plays, 1) << where;
                EXPECT_EQ(form->ViewState.LastCue, a.cue) << where;
            } else {
                EXPECT_EQ(plays, 0) << where;
            }
            EXPECT_EQ(draws, (a.redrawRule && autoRedraw ? 1 : 0) + a.drawsAlways) << where;
        }
    }
}

TEST_F(FormFixture, AutoRedrawGovernsRedrawMapAndDrawsNothingItself) {
    form->OpenMapFile(WriteMap(UniformMap(0x8F)));
    EXPECT_TRUE(form->Button1->isEnabled());
    ClearLogs();
    form->CheckBox3->setChecked(true);
    EXPECT_FALSE(form->Button1->isEnabled());
    EXPECT_EQ(draws, 0);
    form->CheckBox3->setChecked(false);
    EXPECT_TRUE(form->Button1->isEnabled());
    // The legend enables the button whatever Auto Redraw says; the next click restores the rule.
    form->CheckBox3->setChecked(true);
    form->ShowColorMapsutVYL1Click();
    EXPECT_TRUE(form->Button1->isEnabled());
    form->CheckBox3->setChecked(false);
    form->CheckBox3->setChecked(true);
    EXPECT_FALSE(form->Button1->isEnabled());
}

TEST_F(FormFixture, ChangesWithoutAutoRedrawShowOnlyAfterRedrawMap) {
    form->OpenMapFile(WriteMap(UniformMap(0x8F)));
    form->RadioGroup2->setItemIndex(1);
    EXPECT_TRUE(PixelIs(form->Canvas(), 8, 8, kBlack)) << "the screen is unchanged";
    form->Button1Click();
    EXPECT_TRUE(PixelIs(form->Canvas(), 8, 8, kWhite));
}

TEST_F(FormFixture, ZoomStopsAtItsLimitsButStillRecomputesTheView) {
    form->OpenMapFile(WriteMap(UniformMap(0x8F)));
    for (int i = 0; i < 3; ++i)
        form->UpDown1->press(platform::btNext);
    ASSERT_EQ(form->ViewState.Zoom, 4);
    EXPECT_EQ(form->Label3->text(), "Zoom 4");
    EXPECT_TRUE(form->CheckBox1->isEnabled());
    form->CheckBox3->setChecked(true);
    form->ViewState.VisibleCols = 0; // must be recomputed
    ClearLogs();
    form->UpDown1->press(platform::btNext);
    EXPECT_EQ(form->ViewState.Zoom, 4);
    EXPECT_TRUE(cues.empty());
    EXPECT_EQ(form->ViewState.VisibleCols, 150);
    EXPECT_EQ(form->ScrollBar1->minimum(), 75);
    EXPECT_EQ(draws, 1);
    for (int i = 0; i < 3; ++i)
        form->UpDown1->press(platform::btPrev);
    EXPECT_EQ(form->ViewState.Zoom, 1);
    EXPECT_FALSE(form->CheckBox1->isEnabled());
    ClearLogs();
    form->CheckBox3->setChecked(false);
    ClearLogs();
    form->UpDown1Click(platform::btPrev);
    EXPECT_EQ(form->Label3->text(), "Zoom 1");
    EXPECT_TRUE(cues.empty());
    EXPECT_EQ(form->Canvas().brushColor(), kBlack) << "the zoom leaves a black brush";
}

TEST_F(FormFixture, ZoomingOutClampsTheCentreThroughTheScrollHandler) {
    form->OpenMapFile(WriteMap(UniformMap(0x8F)));
    form->UpDown1->press(platform::btNext);
    EXPECT_EQ(form->ScrollBar1->minimum(), 150);
    EXPECT_EQ(form->ScrollBar1->maximum(), 1050);
    form->ScrollBar1->setValue(200);
    form->CheckBox3->setChecked(true);
    const QString before = form->Label2->text();
    draws = 0;
    form->UpDown1->press(platform::btPrev);
    EXPECT_EQ(form->ViewState.CentreCol, 300);
    EXPECT_EQ(form->ScrollBar1->minimum(), 300);
    EXPECT_EQ(draws, 2) << "once in the scroll handler, once by the zoom";
    EXPECT_NE(form->Label2->text(), before) << "the readout follows the clamped centre";
}

TEST_F(FormFixture, ScrollBarsBeforeAnyMapOnlyMoveTheCentre) {
    form->ScrollBar1->setValue(450);
    form->ScrollBar2->setValue(700);
    EXPECT_EQ(form->ViewState.CentreCol, 450);
    EXPECT_EQ(form->ViewState.CentreRow, 700);
    EXPECT_TRUE(form->Label1->text().isEmpty());
    EXPECT_EQ(draws, 0);
    form->ScrollBar3->setValue(-1);
    EXPECT_EQ(form->Label6->text(), "0.5 m/s");
    EXPECT_EQ(Cues(), (std::vector<std::string>{"open Klick.wav", "play"}));
    EXPECT_EQ(draws, 0);
}

TEST_F(FormFixture, OffsetLabelShowsMinusHalfAMetrePerStep) {
    const char* expected[] = {"2.5 m/s",  "2.0 m/s",  "1.5 m/s",  "1.0 m/s",  "0.5 m/s", "0.0 m/s",
                              "-0.5 m/s", "-1.0 m/s", "-1.5 m/s", "-2.0 m/s", "-2.5 m/s"};
    for (int pos = -5; pos <= 5; ++pos) {
        form->ScrollBar3->setValue(pos);
        EXPECT_EQ(form->Label6->text(), expected[pos + 5]) << "position " << pos;
    }
    form->ScrollBar3->setValue(-1);
    form->ScrollBar3->setValue(0);
    EXPECT_EQ(form->Label6->text(), "0.0 m/s");
}

TEST_F(FormFixture, ReadoutFollowsOpenAndTheScrollBars) {
    mapfile::MapBuilder b;
    b.header = "1 56 30 12 15 1852.0 1022.0";
    form->OpenMapFile(WriteMap(b));
    EXPECT_EQ(form->Label4->text(), "Map Center Point");
    EXPECT_EQ(form->Label1->text(), "Lat     55  09  01  N");
    EXPECT_EQ(form->Label2->text(), "Long  14  41  46  E");
    EXPECT_EQ(form->ViewState.CentreLatMin, 9);
    // Auto Redraw is off: the readout follows at once, the map does not.
    draws = 0;
    form->ScrollBar2->setValue(463);
    form->ScrollBar1->setValue(511);
    EXPECT_EQ(form->Label1->text(), "Lat     55  27  31  N");
    EXPECT_EQ(form->Label2->text(), "Long  14  19  59  E");
    EXPECT_EQ(draws, 0);
}

// A scale that places nothing opens the map fully, says so once, and shows dashes for the
// position it cannot give; a negative scale is no error and shows its seconds unreduced.
TEST_F(FormFixture, ScalesThatPlaceNothingOpenTheMapAndSaySoOnce) {
    struct Case {
        const char* header;
        const char* message; // nullptr: none
        const char* latitude;
        const char* longitude;
    } cases[] = {
        {"1 56 30 12 15 0 1022.0", "gives 0 metres per minute of latitude", "Lat     --  --  --  N",
         "Long  14  41  46  E"},
        {"1 56 30 12 15 1852.0 nan", "gives nan metres per minute of longitude",
         "Lat     55  09  01  N", "Long  --  --  --  E"},
        {"1 56 30 12 15 inf 1022.0", "gives inf metres per minute of latitude",
         "Lat     --  --  --  N", "Long  14  41  46  E"},
        {"1 56 30 12 15 0.0001 1022.0", "gives 0.0001 metres per minute of latitude",
         "Lat     --  --  --  N", "Long  14  41  46  E"},
        {"1 56 30 12 15 -1852 -1022", nullptr, "Lat     56  30  4859  N", "Long  12  15  -8806  E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        MakeForm();
        ClearLogs();
        mapfile::MapBuilder b = UniformMap(0x8F);
        b.header = c.header;
        form->OpenMapFile(WriteMap(b));
        ASSERT_EQ(messages.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_TRUE(messages[0].contains(c.message)) << messages[0].toStdString();
        }
        EXPECT_TRUE(exceptions.empty());
        EXPECT_TRUE(form->UpDown1->isEnabled()) << "the map opens fully";
        EXPECT_EQ(draws, 1);
        EXPECT_TRUE(PixelIs(form->Canvas(), 10, 10, mapview::kDefaultClimbPalette[5]));
        EXPECT_EQ(form->Label1->text(), c.latitude);
        EXPECT_EQ(form->Label2->text(), c.longitude);
        form->ScrollBar1->setValue(400);
        form->ScrollBar2->setValue(400);
        EXPECT_EQ(messages.size(), c.message ? 1u : 0u) << "no further boxes";
    }
}

TEST_F(FormFixture, AboutShowsItsTextThenClearsAndRedraws) {
    form->AboutVYL2Click();
    ASSERT_EQ(messages.size(), 1u);
    const QStringList lines = messages[0].split('\n');
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines[0], "Corvalind" + QString(45, ' ') + "Version 2.0.0.6");
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(lines[i].isEmpty()) << "line " << i + 1;
    EXPECT_FALSE(lines[7].isEmpty());
    EXPECT_FALSE(messages[0].endsWith('\n'));
    EXPECT_EQ(form->ViewState.LastCue, "Tevla.wav");
    EXPECT_EQ(draws, 0);
    EXPECT_TRUE(PixelIs(form->Canvas(), 100, 100, kWhite)) << "the map area is cleared";
    EXPECT_TRUE(PixelIs(form->Canvas(), 8, 8, kBlack));
    form->OpenMapFile(WriteMap(UniformMap(0x8F)));
    draws = 0;
    form->AboutVYL2Click();
    EXPECT_EQ(draws, 1);
}

TEST_F(FormFixture, InformationShowsTheTextUpToItsFirstZeroByte) {
    mapfile::MapBuilder b;
    b.info = std::string("Alpine foothills\0junk", 21);
    form->OpenMapFile(WriteMap(b));
    ClearLogs();
    form->Information1Click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Alpine foothills");
    EXPECT_EQ(draws, 1);
}

TEST_F(FormFixture, ExitEndsTheProcessWithStatusZero) {
    int status = -1;
    form->TerminateProcess = [&](int s) { status = s; };
    form->Exit1Click();
    EXPECT_EQ(status, 0);
}

TEST_F(FormFixture, PrintMakesOnePageWithTheClientArea) {
    form->Print1Click(); // no map: nothing, not even the dialog
    form->OpenMapFile(WriteMap(UniformMap(0x8F)));
    form->show();
    const std::string pdf = dir.file("page.pdf");
    bool asked = false;
    form->ExecutePrintDialog = [&](QPrinter& printer) {
        asked = true;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        return true;
    };
    form->ShowColorMapsutVYL1Click(); // on the screen, the legend
    const QImage screen = form->Canvas().image().copy();
    ClearLogs();
    form->Print1Click();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(cues.empty());
    EXPECT_EQ(draws, 1) << "the page shows a fresh paint of the window";
    EXPECT_TRUE(SameImage(form->Canvas().image(), screen)) << "the screen keeps its picture";
    EXPECT_TRUE(form->CellTipAt({300, 300}).isEmpty()) << "and the legend still covers the map";
    QFile file(QString::fromStdString(pdf));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    EXPECT_EQ(
        data.count("/Type /Page\n") + data.count("/Type /Page\r") + data.count("/Type /Page "), 1)
        << "one page";
    EXPECT_TRUE(data.contains("/Width 800")) << "the image is the 800 x 450 client area";
    EXPECT_TRUE(data.contains("/Height 450"));
}

TEST_F(FormFixture, ThePageIsAFreshPaintWithTheControls) {
    form->OpenMapFile(WriteMap(UniformMap(0x8F)));
    form->show();
    form->ShowColorMapsutVYL1Click();
    const QImage page = form->PaintOffScreen();
    ASSERT_EQ(page.size(), QSize(800, 450));
    EXPECT_EQ(page.pixel(65, 110) | 0xFF000000u, mapview::kDefaultClimbPalette[5])
        << "the map, not the legend";
    EXPECT_EQ(page.pixel(8, 8) | 0xFF000000u, kBlack);
    // The panel of controls: more than the few colours of an empty panel.
    std::set<QRgb> colours;
    for (int y = 60; y < 360; ++y)
        for (int x = 640; x < 790; ++x)
            colours.insert(page.pixel(x, y));
    EXPECT_GT(colours.size(), 4u) << "the controls are on the page";
    EXPECT_TRUE(PixelIs(form->Canvas(), 65, 110, mapview::kDefaultClimbPalette[8]))
        << "the legend stays on the screen";
}

TEST_F(FormFixture, APrintThatFailsNamesThePrinterAndTheReason) {
    form->OpenMapFile(WriteMap(UniformMap(0x8F)));
    const std::string pdf = dir.file("no-such-folder/page.pdf");
    form->ExecutePrintDialog = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        return true;
    };
    form->Print1->trigger(); // through the handler's guard, as from the menu
    ASSERT_EQ(exceptions.size(), 1u);
    EXPECT_EQ(exceptions[0], QString("Cannot print on \"%1\": No such file or directory.")
                                 .arg(QString::fromStdString(pdf)));
}

TEST_F(FormFixture, ColorMapWithoutAMapLeavesRedrawMapOffAndPlaysNothing) {
    form->ShowColorMapsutVYL1Click();
    EXPECT_FALSE(form->Button1->isEnabled());
    EXPECT_TRUE(cues.empty());
    EXPECT_TRUE(PixelIs(form->Canvas(), 60, 100, mapview::kDefaultClimbPalette[8]))
        << "the legend is drawn";
    form->FormPaint();
    EXPECT_TRUE(PixelIs(form->Canvas(), 60, 100, kWhite)) << "a paint replaces it";
}
