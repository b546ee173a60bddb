// The mouse over the map: the cell readout in a tooltip, dragging the view, wheel zoom.
#include "tests/support/FormFixture.h"

#include "platform/RadioGroup.h"
#include "platform/Surface.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

using testsupport::FormFixture;
using testsupport::PixelIs;

namespace {

// Class 9 (1.0 to 1.5 m/s), weight 12 at row 450, column 350 and at row 560, column 530;
// class 8 weight 3 at row 451, column 350; everything else without data.
mapfile::MapBuilder Sparse() {
    mapfile::MapBuilder b;
    b.header = "1 56 30 12 15 1852.0 1022.0";
    b.cell = [](int r, int c) -> std::uint8_t {
        if ((r == 450 && c == 350) || (r == 560 && c == 530)) return 0x9C;
        if (r == 451 && c == 350) return 0x83;
        return 0;
    };
    return b;
}

void Send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
          Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void Wheel(QWidget* w, QPoint pos, int delta) {
    QWheelEvent e(QPointF(pos), QPointF(w->mapToGlobal(pos)), QPoint(), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST_F(FormFixture, TooltipReadsTheCellUnderTheMouse) {
    form->OpenMapFile(WriteMap(Sparse()));
    // Zoom 1: the view starts at column 300, row 400, so the cell is at pixel (60, 60).
    EXPECT_EQ(form->CellTipAt({60, 60}),
              "Climb 1.0 to 1.5 m/s\nTime information 12 of 15: how much flying time stands "
              "behind this climb (more is surer)\nColumn 350, row 450\n"
              "Lat     55  29  16  N\nLong  13  40  36  E");
    EXPECT_EQ(form->CellTipAt({61, 60}), "No data: no flight was logged in this cell\n"
                                         "Column 351, row 450\nLat     55  29  16  N\n"
                                         "Long  13  40  51  E");
    EXPECT_TRUE(
        form->CellTipAt({60, 61}).startsWith("Climb 0.5 to 1.0 m/s\nTime information 3 of 15"));
    EXPECT_TRUE(form->CellTipAt({5, 60}).isEmpty()) << "outside the map area";

    // The offset shifts the band as it shifts the colour.
    form->ScrollBar3->setValue(-2);
    form->DrawMap();
    EXPECT_TRUE(form->CellTipAt({60, 60}).startsWith("Climb 2.0 to 2.5 m/s"));
    form->ScrollBar3->setValue(0);

    // Zoom 4: 150 x 100 cells from column 525, row 550; each cell a 4 x 4 block.
    for (int i = 0; i < 3; ++i)
        form->UpDown1->press(platform::btNext);
    form->DrawMap();
    const QPoint block(10 + 5 * 4, 10 + 10 * 4);
    EXPECT_TRUE(form->CellTipAt(block + QPoint(3, 3)).contains("Column 530, row 560"));
    EXPECT_TRUE(form->CellTipAt(block + QPoint(4, 0)).startsWith("No data"));
    EXPECT_TRUE(form->CellTipAt(block + QPoint(4, 0)).contains("Column 531, row 560"));

    // Left out by the colour map: said so; covered by the legend: no readout.
    form->RadioGroup1->setItemIndex(2);
    form->DrawMap();
    EXPECT_TRUE(form->CellTipAt(block).startsWith("Climb 1.0 to 1.5 m/s\n"));
    form->ScrollBar3->setValue(1);
    form->DrawMap();
    EXPECT_TRUE(
        form->CellTipAt(block).startsWith("Climb 0.5 to 1.0 m/s, not shown in this colour map\n"))
        << "class 8 is not a thermal";
    form->ScrollBar3->setValue(0);
    form->DrawMap();
    form->ShowColorMapsutVYL1Click();
    EXPECT_TRUE(form->CellTipAt(block).isEmpty());
}

TEST_F(FormFixture, TooltipDescribesThePictureNotTheMovedScrollBars) {
    form->OpenMapFile(WriteMap(Sparse()));
    form->ScrollBar1->setValue(700); // Auto Redraw is off: the picture stays
    EXPECT_TRUE(form->CellTipAt({60, 60}).contains("Column 350, row 450"));
}

TEST_F(FormFixture, DraggingMovesTheViewThroughTheScrollBars) {
    form->OpenMapFile(WriteMap(Sparse()));
    form->CheckBox3->setChecked(true);
    ClearLogs();
    QWidget* s = form->surface();
    Send(s, QEvent::MouseButtonPress, {300, 200}, Qt::LeftButton, Qt::LeftButton);
    Send(s, QEvent::MouseMove, {340, 220}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(form->ViewState.CentreCol, 560);
    EXPECT_EQ(form->ViewState.CentreRow, 580);
    EXPECT_EQ(form->Label1->text(), "Lat     55  11  43  N") << "the readout follows";
    EXPECT_EQ(draws, 1) << "one redraw for both scroll bars moved";
    Send(s, QEvent::MouseMove, {2000, 200}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(form->ViewState.CentreCol, 300) << "held by the scroll range";
    Send(s, QEvent::MouseButtonRelease, {2000, 200}, Qt::LeftButton, Qt::NoButton);
    Send(s, QEvent::MouseMove, {100, 100}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(form->ViewState.CentreCol, 300) << "no drag after the release";
    EXPECT_TRUE(cues.empty()) << "the scroll bars play no cue";
    // A press outside the map area starts no drag.
    Send(s, QEvent::MouseButtonPress, {700, 200}, Qt::LeftButton, Qt::LeftButton);
    Send(s, QEvent::MouseMove, {600, 200}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(form->ViewState.CentreCol, 300);
}

TEST_F(FormFixture, DraggedPictureFollowsTheHandWithoutAutoRedraw) {
    form->OpenMapFile(WriteMap(Sparse()));
    ASSERT_FALSE(form->CheckBox3->isChecked());
    ClearLogs();
    QWidget* s = form->surface();
    Send(s, QEvent::MouseButtonPress, {300, 200}, Qt::LeftButton, Qt::LeftButton);
    Send(s, QEvent::MouseMove, {300, 200}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(draws, 0) << "nothing moved yet";
    Send(s, QEvent::MouseMove, {290, 190}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(form->ViewState.CentreCol, 610);
    // The cell at (60, 60) moved with the hand to (50, 50); picture and readout agree.
    EXPECT_TRUE(form->CellTipAt({50, 50}).contains("Column 350, row 450"));
    EXPECT_TRUE(PixelIs(form->Canvas(), 50, 50, mapview::kDefaultClimbPalette[6]));
    Send(s, QEvent::MouseButtonRelease, {290, 190}, Qt::LeftButton, Qt::NoButton);
    // The scroll bars themselves keep the redraw rule.
    form->ScrollBar1->setValue(620);
    EXPECT_EQ(draws, 1);
}

TEST_F(FormFixture, WheelZoomKeepsTheCellUnderThePointer) {
    form->OpenMapFile(WriteMap(Sparse()));
    form->CheckBox3->setChecked(true);
    QWidget* s = form->surface();
    struct Step {
        int notches;
        QPoint pointer;
    } steps[] = {{1, {60, 60}}, {1, {60, 60}}, {-1, {60, 60}}, {2, {61, 61}}, {-3, {61, 61}}};
    for (const Step& step : steps) {
        const QString before = form->CellTipAt(step.pointer);
        ASSERT_TRUE(before.contains("Column 350, row 450")) << before.toStdString();
        ClearLogs();
        Wheel(s, step.pointer, 120 * step.notches);
        EXPECT_EQ(draws, 1) << "one redraw per turn of the wheel";
        EXPECT_EQ(form->CellTipAt(step.pointer), before) << "zoom " << form->ViewState.Zoom;
    }
    // Zooming out at the western edge of the grid: the scroll range wins over the pointer.
    Wheel(s, {60, 60}, 120);
    form->ScrollBar1->setValue(form->ScrollBar1->minimum());
    Wheel(s, {600, 200}, -120);
    EXPECT_EQ(form->ViewState.Zoom, 1);
    EXPECT_EQ(form->ViewState.CentreCol, 300);
    // Over the controls the wheel zooms about the centre.
    const int col = form->ViewState.CentreCol, row = form->ViewState.CentreRow;
    Wheel(s, {700, 200}, 120);
    EXPECT_EQ(form->ViewState.Zoom, 2);
    EXPECT_EQ(form->ViewState.CentreCol, col);
    EXPECT_EQ(form->ViewState.CentreRow, row);
}

TEST_F(FormFixture, WheelZoomsThroughTheUpDownHandler) {
    QWidget* s = form->surface();
    Wheel(s, {100, 100}, 120);
    EXPECT_EQ(form->ViewState.Zoom, 1) << "no map: the zoom control is off";
    form->OpenMapFile(WriteMap(Sparse()));
    form->CheckBox3->setChecked(true);
    ClearLogs();
    Wheel(s, {100, 100}, 60);
    EXPECT_EQ(form->ViewState.Zoom, 1) << "half a notch does nothing yet";
    Wheel(s, {100, 100}, 60);
    EXPECT_EQ(form->ViewState.Zoom, 2);
    EXPECT_EQ(form->Label3->text(), "Zoom 2");
    EXPECT_EQ(form->ViewState.LastCue, "Klick.wav");
    EXPECT_EQ(draws, 1);
    Wheel(s, {100, 100}, 360);
    EXPECT_EQ(form->ViewState.Zoom, 4);
    ClearLogs();
    Wheel(s, {100, 100}, 120);
    EXPECT_TRUE(cues.empty()) << "no cue at the limit";
    EXPECT_EQ(draws, 1) << "but the redraw rule still applies";
    Wheel(s, {100, 100}, -3 * 120);
    EXPECT_EQ(form->ViewState.Zoom, 1);
    EXPECT_FALSE(form->CheckBox1->isEnabled());
}
