// The main window: start-up, resize and geometry, File > Open..., and the grid picture.
#include "tests/support/FormFixture.h"

#include "mapview/DisplayOptions.h"
#include "platform/RadioGroup.h"
#include "platform/Surface.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>

#include <fstream>

using testsupport::FormFixture;
using testsupport::PixelIs;
using testsupport::SameImage;
using testsupport::UniformMap;

namespace {

// QRgb packs alpha in its top byte, so the leading FF makes both constants opaque.
constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;

// Looks up the default palette, so expected colours follow it when it changes. A negative e would
// turn into a huge index through the cast, so callers pass a valid entry number.
QRgb Entry(int e) {
    return mapview::kDefaultClimbPalette[static_cast<std::size_t>(e)];
}

} // namespace

TEST_F(FormFixture, StartsUpInItsDocumentedState) {
    TForm1& f = *form;
    EXPECT_EQ(f.windowTitle(), " Corvalind  ( No file loaded )");
    EXPECT_EQ(f.ClientWidth(), 800);
    EXPECT_EQ(f.ClientHeight(), 450);
    EXPECT_EQ(f.Canvas().width(), 800);
    EXPECT_EQ(f.Label3->text(), "Zoom 1");
    EXPECT_TRUE(f.CheckBox1->isChecked());
    EXPECT_FALSE(f.CheckBox1->isEnabled());
    EXPECT_FALSE(f.CheckBox2->isChecked());
    EXPECT_FALSE(f.CheckBox3->isChecked());
    EXPECT_EQ(f.RadioGroup1->itemIndex(), 1);
    EXPECT_EQ(f.RadioGroup2->itemIndex(), 0);
    EXPECT_EQ(f.RadioGroup3->itemIndex(), 0);
    // The casts are needed because a braced list of differing pointer types gives the loop no
    // common element type.
    for (QWidget* w : {static_cast<QWidget*>(f.RadioGroup1), static_cast<QWidget*>(f.RadioGroup2),
                       static_cast<QWidget*>(f.RadioGroup3), static_cast<QWidget*>(f.CheckBox2),
                       static_cast<QWidget*>(f.CheckBox3), static_cast<QWidget*>(f.UpDown1),
                       static_cast<QWidget*>(f.Button1)})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    EXPECT_FALSE(f.Information1->isEnabled());
    EXPECT_FALSE(f.Print1->isEnabled());
    EXPECT_TRUE(f.Open1->isEnabled());
    EXPECT_TRUE(f.ScrollBar1->isEnabled());
    // The sizes follow from the client: 800 - 200 = 600 columns and 450 - 50 = 400 rows at zoom 1.
    // Each scroll range stops half a view from the edges of the 1200-cell grid, so columns run
    // from 300 to 1200 - 300 = 900 and rows from 200 to 1000.
    EXPECT_EQ(f.ViewState.CentreCol, 600);
    EXPECT_EQ(f.ViewState.CentreRow, 600);
    EXPECT_EQ(f.ViewState.VisibleCols, 600);
    EXPECT_EQ(f.ViewState.VisibleRows, 400);
    EXPECT_EQ(f.ScrollBar1->minimum(), 300);
    EXPECT_EQ(f.ScrollBar1->maximum(), 900);
    EXPECT_EQ(f.ScrollBar2->minimum(), 200);
    EXPECT_EQ(f.ScrollBar2->maximum(), 1000);
    EXPECT_EQ(f.ScrollBar3->value(), 0);
    EXPECT_EQ(f.Label6->text(), "0.0 m/s");
    EXPECT_EQ(f.Label5->text(), "Offset");
    EXPECT_TRUE(f.Label1->text().isEmpty());
    EXPECT_EQ(f.ViewState.SoundState, 0);
    EXPECT_TRUE(cues.empty()) << "no cue may play while the window is built";
    EXPECT_EQ(f.ViewState.ClimbPalette, mapview::kDefaultClimbPalette);
    // Controls at their places for an 800 x 450 client.
    EXPECT_EQ(f.ScrollBar1->geometry(), QRect(10, 420, 600, 16));
    // Both bars keep ten pixels from the map area, which starts at 10: 10 + 600 + 10 = 620 across
    // here, and 10 + 400 + 10 = 420 down for ScrollBar1.
    EXPECT_EQ(f.ScrollBar2->geometry(), QRect(620, 10, 16, 400));
    EXPECT_EQ(f.ScrollBar3->geometry(), QRect(760, 96, 16, 110));
    EXPECT_EQ(f.RadioGroup3->geometry(), QRect(650, 220, 130, 80));
    EXPECT_EQ(f.Button1->geometry(), QRect(650, 425, 130, 25));
    EXPECT_EQ(f.Label3->pos(), QPoint(700, 385));
    EXPECT_EQ(f.CheckBox3->geometry(), QRect(658, 345, 97, 17));
    EXPECT_EQ(f.Label3->height(), 13);
}

// Flattens the menu bar into one list, with two spaces marking a submenu entry, so a single
// comparison checks texts, order and nesting. A separator would show up as a bare two-space item
// and fail it.
TEST_F(FormFixture, MenuTreeAndCaptions) {
    QStringList items;
    for (QAction* menu : form->MainMenu1->actions()) {
        items << menu->text();
        for (QAction* a : menu->menu()->actions())
            items << "  " + a->text();
    }
    EXPECT_EQ(items, QStringList({"File", "  Open...", "  Build Map from Flight Logs...",
                                  "  Export...", "  Information...", "  Print...", "  Exit", "Help",
                                  "  Color Map", "  About VYL"}));
    EXPECT_EQ(form->RadioGroup3->title(), "Axis");
    EXPECT_EQ(form->RadioGroup3->button(1)->text(), "Km (CenterPoint)");
    EXPECT_EQ(form->RadioGroup1->button(2)->text(), "Only Thermals");
}

// Width is held to 400..1300 and height to 450..1100, each on its own. The canvas has to take the
// clamped size, not the requested one.
TEST_F(FormFixture, ResizeClampsToTheSizeLimits) {
    form->ClientResized(300, 300);
    EXPECT_EQ(form->ClientWidth(), 400);
    EXPECT_EQ(form->ClientHeight(), 450);
    form->ClientResized(2000, 1500);
    EXPECT_EQ(form->ClientWidth(), 1300);
    EXPECT_EQ(form->ClientHeight(), 1100);
    EXPECT_EQ(form->Canvas().width(), 1300);
    EXPECT_EQ(form->Canvas().height(), 1100);
}

// Visible cells are the map area divided by the zoom, and the scroll minimum is half of that, both
// rounded down. At 800 x 450 and zoom 3, 400 / 3 gives 133 rows, 133 / 2 gives a minimum of 66,
// and the maximum is 1200 - 66 = 1134. At 801 x 451 the odd 601 and 401 still halve to 300 and
// 200.
TEST_F(FormFixture, ScrollRangesFollowClientSizeAndZoom) {
    struct Case {
        int w, h, zoom, cols, rows, min1, max1, min2, max2;
    } cases[] = {
        {800, 450, 1, 600, 400, 300, 900, 200, 1000},
        {1300, 1100, 1, 1100, 1050, 550, 650, 525, 675},
        {400, 450, 1, 200, 400, 100, 1100, 200, 1000},
        {400, 450, 4, 50, 100, 25, 1175, 50, 1150},
        {800, 450, 3, 200, 133, 100, 1100, 66, 1134},
        {801, 451, 1, 601, 401, 300, 900, 200, 1000},
    };
    for (const Case& c : cases) {
        // A new window for each case brings the zoom back to 1, which the count of presses below
        // relies on.
        MakeForm();
        form->ClientResized(c.w, c.h);
        // Each press adds one zoom step, so zoom 4 takes three presses and zoom 1 takes none.
        for (int z = 1; z < c.zoom; ++z)
            form->UpDown1->press(platform::btNext);
        const std::string where =
            std::to_string(c.w) + "x" + std::to_string(c.h) + " zoom " + std::to_string(c.zoom);
        EXPECT_EQ(form->ViewState.VisibleCols, c.cols) << where;
        EXPECT_EQ(form->ViewState.VisibleRows, c.rows) << where;
        EXPECT_EQ(form->ScrollBar1->minimum(), c.min1) << where;
        EXPECT_EQ(form->ScrollBar1->maximum(), c.max1) << where;
        EXPECT_EQ(form->ScrollBar2->minimum(), c.min2) << where;
        EXPECT_EQ(form->ScrollBar2->maximum(), c.max2) << where;
    }
}

// Widening the window can raise the scroll minimum above the current position. The bar then moves
// its own value, which runs the scroll handler in the middle of the resize, before the resize does
// its own draw.
TEST_F(FormFixture, RangeChangeInsideResizeRunsTheScrollHandlerAndRedraws) {
    const std::string path = WriteMap(UniformMap(0x8F));
    form->OpenMapFile(path);
    // Auto Redraw makes the scroll handler draw at once; the count of two draws below depends on
    // it.
    form->CheckBox3->setChecked(true);
    form->ScrollBar1->setValue(300);
    ASSERT_EQ(form->ViewState.CentreCol, 300);
    // Opening the map and moving the bar have drawn already, so the count starts again here.
    draws = 0;
    form->ClientResized(1300, 1100);
    // At 1300 wide, 1100 columns are visible and the minimum becomes 550, which pushes the centre
    // up from 300.
    EXPECT_EQ(form->ViewState.CentreCol, 550);
    EXPECT_EQ(form->ScrollBar1->value(), 550);
    EXPECT_EQ(draws, 2) << "once in the scroll handler, once at the end of the resize";
    // Shrinking widens the range to 300..900 again. 550 is still inside it, so the centre stays
    // there and does not return to 300.
    form->ClientResized(800, 450);
    EXPECT_EQ(form->ViewState.CentreCol, 550);
}

// Without a map, a resize leaves the canvas in the button face colour, and the frame and
// background appear only with the next paint. Pixel (8, 8) lies in the frame band and (100, 100)
// in the map area, so both parts are checked.
TEST_F(FormFixture, ResizeWithoutMapLeavesButtonFaceUntilPainted) {
    form->ClientResized(900, 500);
    const QRgb face = platform::ButtonFace();
    EXPECT_TRUE(PixelIs(form->Canvas(), 8, 8, face));
    EXPECT_TRUE(PixelIs(form->Canvas(), 100, 100, face));
    form->FormPaint();
    EXPECT_TRUE(PixelIs(form->Canvas(), 8, 8, kBlack));
    EXPECT_TRUE(PixelIs(form->Canvas(), 100, 100, kWhite));
}

TEST_F(FormFixture, ClearMapAreaFramesAndFillsByBackground) {
    platform::Canvas& c = form->Canvas();
    form->ClearMapArea();
    // The frame band is columns 7..9 and W-190..W-188, rows 7..9 and H-40..H-38.
    for (int x : {7, 8, 9, 610, 611, 612})
        EXPECT_TRUE(PixelIs(c, x, 200, kBlack));
    for (int y : {7, 9, 410, 412})
        EXPECT_TRUE(PixelIs(c, 300, y, kBlack));
    EXPECT_TRUE(PixelIs(c, 10, 10, kWhite));
    EXPECT_TRUE(PixelIs(c, 609, 409, kWhite));
    // Columns 6 and 613 lie just outside the two bands, which pins the frame to three pixels on
    // each side.
    EXPECT_FALSE(PixelIs(c, 6, 200, kBlack));
    EXPECT_FALSE(PixelIs(c, 613, 200, kBlack));
    // Item 1 is the dark background: the map area turns black and the frame white, so the frame
    // still stands out.
    form->RadioGroup2->setItemIndex(1);
    form->ClearMapArea();
    EXPECT_TRUE(PixelIs(c, 8, 8, kWhite));
    EXPECT_TRUE(PixelIs(c, 300, 300, kBlack));
    EXPECT_EQ(c.brushColor(), kBlack) << "the brush is left in the background colour";
}

// ---- File > Open... ----

// How the header and the text are read is the map file's business (and its tests'); the window
// shows what was read: the header, the text with its carriage returns dropped, the path.
TEST_F(FormFixture, OpenShowsTheHeaderTextAndPathOfTheMap) {
    mapfile::MapBuilder b = UniformMap(0);
    b.header = "0\r\n56\r\n30\r\n12\r\n15\r\n1852.0\r\n1022.0";
    b.info = "line one\r\nline two";
    const std::string path = WriteMap(b);
    OpenThroughDialog(path);
    EXPECT_EQ(form->ViewState.Header, (mapfile::TMapHeader{0, 56, 30, 12, 15, 1852.0f, 1022.0f}));
    // Only the first 17 characters are compared, 8 + 1 + 8 with the line feed, because InfoText
    // can go on past the text with zero bytes, as the cancel test shows.
    EXPECT_EQ(form->ViewState.InfoText.substr(0, 17), "line one\nline two");
    EXPECT_EQ(form->ViewState.MapFileName, path);
    EXPECT_EQ(form->windowTitle(), QString(" Corvalind  ( %1 )").arg(QString::fromStdString(path)));
    EXPECT_EQ(form->OpenDialog1.filter, "Corvalind files (*.vyl)|*.VYL|Any file (*.*)|*.*");
}

TEST_F(FormFixture, OpenEnablesTheMapControls) {
    // The default builder is used because its map has airports; without them CheckBox2 would stay
    // disabled.
    form->OpenMapFile(WriteMap(mapfile::MapBuilder{}));
    TForm1& f = *form;
    for (QWidget* w : {static_cast<QWidget*>(f.RadioGroup1), static_cast<QWidget*>(f.RadioGroup2),
                       static_cast<QWidget*>(f.RadioGroup3), static_cast<QWidget*>(f.CheckBox2),
                       static_cast<QWidget*>(f.CheckBox3), static_cast<QWidget*>(f.UpDown1),
                       static_cast<QWidget*>(f.Button1)})
        EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
    EXPECT_FALSE(f.CheckBox1->isEnabled()) << "follows the zoom, not the map";
    EXPECT_TRUE(f.Information1->isEnabled());
    EXPECT_TRUE(f.Print1->isEnabled());
    EXPECT_TRUE(cues.empty()) << "opening plays no cue of its own";
    EXPECT_EQ(draws, 1);
}

// Opening a map without airports unchecks CheckBox2 while it still has its click handler's
// effects: one cue and, under Auto Redraw, one draw. The open then draws once more, which makes
// two.
TEST_F(FormFixture, MapWithoutAirportsUnchecksMarkAirportsWithItsClick) {
    mapfile::MapBuilder with;
    form->OpenMapFile(WriteMap(with, "a.vyl"));
    form->CheckBox3->setChecked(true);
    form->CheckBox2->setChecked(true);
    // Checking the boxes has logged cues and draws of its own. Clearing comes after it, so the
    // counts below belong to the second open alone, while the click cue stays loaded.
    ClearLogs();
    mapfile::MapBuilder without;
    // Only the header differs from the map opened first, so it alone decides that this one has no
    // airports.
    without.header = "0 56 30 12 15 1852.0 1022.0";
    form->OpenMapFile(WriteMap(without, "b.vyl"));
    EXPECT_FALSE(form->CheckBox2->isChecked());
    EXPECT_FALSE(form->CheckBox2->isEnabled());
    EXPECT_EQ(Cues(), (std::vector<std::string>{"play"})) << "the click cue is loaded already";
    EXPECT_EQ(draws, 2) << "the click redraws under Auto Redraw, then the open draws again";
    EXPECT_FALSE(form->Button1->isEnabled()) << "Auto Redraw is checked";
}

// A cancelled dialog leaves its file name as it was, and the window opens whatever name is there.
// An empty name does nothing, not even a message; a name from an earlier open reads that file
// again.
TEST_F(FormFixture, CancelReadsTheLastFileAgainAndBeforeAnyFileDoesNothing) {
    form->Open1Click(); // cancelled, nothing ever chosen
    EXPECT_FALSE(form->ViewState.mapLoaded());
    EXPECT_TRUE(messages.empty());
    const std::string path = WriteMap(UniformMap(0x8F));
    OpenThroughDialog(path);
    // A marker that the file cannot contain: if the cancel did not read the map again, this text
    // would survive.
    form->ViewState.InfoText = "changed";
    form->ExecuteOpenDialog = [](OpenDialogState&) {}; // cancel keeps the name
    draws = 0;
    form->Open1Click();
    // The count constructor is needed here, since a literal would end at its first zero byte.
    EXPECT_EQ(form->ViewState.InfoText, std::string(200, '\0'));
    EXPECT_EQ(draws, 1);
}

// ---- The grid picture ----

TEST_F(FormFixture, ZoomOneDrawsEveryClassInItsPaletteEntry) {
    // Row r of the view holds class r % 16 with weight 1..15; column 0 has weight 0.
    mapfile::MapBuilder b;
    // The high four bits of a cell hold the class and the low four the weight. Even columns get
    // weight 0 and odd ones 1 to 15: at row 405, column 301 the class is 405 % 16 = 5 and the
    // weight 1 + 301 % 15 = 2, giving 0x52.
    b.cell = [](int r, int c) -> std::uint8_t {
        return c % 2 == 0 ? std::uint8_t((r % 16) << 4)
                          : std::uint8_t((r % 16) << 4 | (1 + c % 15));
    };
    form->OpenMapFile(WriteMap(b));
    // The first visible row is 600 - 200 = 400 and column 600 - 300 = 300.
    for (int i = 0; i < 16; ++i) {
        const int cls = (400 + i) % 16;
        // Classes 0 to 3 share entry 0 and classes 12 to 15 share entry 9; between them the entry
        // is the class less 3, so class 8 uses entry 5.
        const int entry = std::clamp(cls - 3, 0, 9);
        EXPECT_TRUE(PixelIs(form->Canvas(), 11, 10 + i, Entry(entry))) << "class " << cls;
        EXPECT_TRUE(PixelIs(form->Canvas(), 10, 10 + i, kWhite)) << "weight 0 is never drawn";
    }
}

// One uniform map and the settings to draw it with: offset goes to ScrollBar3 and colorMap to
// RadioGroup1. An expected value of 0 stands for the white background showing through.
struct CellCase {
    const char* name;
    std::uint8_t byte;
    int offset;
    int colorMap;
    QRgb expected; // 0: not drawn
};

// The offset is subtracted from the class and the result held to 0..15 before the colour map is
// applied. Class 9 with offset -2 becomes 11, which is red in three colours; class 7 with -2
// becomes 9, which Only Thermals just shows as entry 9 - 3 = 6.
TEST_F(FormFixture, ClassOffsetAndColourMaps) {
    const CellCase cases[] = {
        {"offset -2 lifts class 3", 0x3F, -2, mapview::kTenColors, Entry(2)},
        {"offset 5 holds class 2 at 0", 0x2F, 5, mapview::kTenColors, Entry(0)},
        {"offset -5 holds class 15 at 15", 0xFF, -5, mapview::kTenColors, Entry(9)},
        {"3 colors: class 6 is blue", 0x6F, 0, mapview::kThreeColors, Entry(0)},
        {"3 colors: class 7 is lime", 0x7F, 0, mapview::kThreeColors, Entry(4)},
        {"3 colors: class 10 is lime", 0xAF, 0, mapview::kThreeColors, Entry(4)},
        {"3 colors: class 11 is red", 0xBF, 0, mapview::kThreeColors, Entry(8)},
        {"3 colors after offset", 0x9F, -2, mapview::kThreeColors, Entry(8)},
        {"only thermals: class 8 hidden", 0x8F, 0, mapview::kOnlyThermals, 0},
        {"only thermals: class 9 shown", 0x9F, 0, mapview::kOnlyThermals, Entry(6)},
        {"only thermals after offset", 0x7F, -2, mapview::kOnlyThermals, Entry(6)},
        {"weight 0 never", 0xF0, -5, mapview::kTenColors, 0},
    };
    const std::string path = WriteMap(UniformMap(0));
    for (const CellCase& c : cases) {
        mapfile::MapBuilder b = UniformMap(c.byte);
        // The returned path is dropped because both calls use the default file name, so this
        // rewrites the file that path names. It has to happen before the open below.
        WriteMap(b);
        form->OpenMapFile(path);
        form->ScrollBar3->setValue(c.offset);
        form->RadioGroup1->setItemIndex(c.colorMap);
        // Auto Redraw is off here, so the new offset and colour map reach the canvas through this
        // explicit draw.
        form->DrawMap();
        EXPECT_TRUE(PixelIs(form->Canvas(), 300, 200, c.expected ? c.expected : kWhite)) << c.name;
    }
}

// At zoom 2 a cell covers a block of 2 x 2 pixels. With CheckBox1 checked the weight decides how
// many of them are coloured, so weight 1 leaves (11, 10) white; unchecked, the whole block is
// filled. Class 8 gives entry 5.
TEST_F(FormFixture, ZoomTwoWithoutTimeInformationDrawsFullBlocks) {
    form->OpenMapFile(WriteMap(UniformMap(0x81))); // weight 1: one pixel of four when used
    form->UpDown1->press(platform::btNext);
    ASSERT_EQ(form->ViewState.Zoom, 2);
    form->DrawMap();
    EXPECT_TRUE(PixelIs(form->Canvas(), 10, 10, Entry(5)));
    EXPECT_TRUE(PixelIs(form->Canvas(), 11, 10, kWhite));
    form->CheckBox1->setChecked(false);
    form->DrawMap();
    for (int x : {10, 11, 12, 13})
        for (int y : {10, 11})
            EXPECT_TRUE(PixelIs(form->Canvas(), x, y, Entry(5)));
    // The strip narrower than a block at the right keeps the background: 600 / 2 = 300
    // blocks fill columns 10..609 exactly, and rows 10..409.
    EXPECT_TRUE(PixelIs(form->Canvas(), 609, 409, Entry(5)));
}

TEST_F(FormFixture, OddVisibleColumnsReachOnePastTheGridIntoTheNextRow) {
    // At 801 wide the last view column is grid column 1200: the first byte of the next row.
    mapfile::MapBuilder b;
    // Column 0 is given a visible cell in row 401 only, class 15, while the rest of the grid is
    // class 8. Entry 9 on the canvas can therefore come from that one cell alone.
    b.cell = [](int r, int c) -> std::uint8_t {
        return c == 0 ? std::uint8_t(r == 401 ? 0xFF : 0x0) : 0x8F;
    };
    form->OpenMapFile(WriteMap(b));
    form->ClientResized(801, 450);
    // 900 is the scroll maximum. With 601 visible columns the view starts at 900 - 300 = 600, so
    // view column 600 is grid column 1200.
    form->ScrollBar1->setValue(900);
    form->DrawMap();
    // View row 0 is grid row 400 (CentreRow 600, 400 rows); its column 600 reads row 401, col 0.
    EXPECT_TRUE(PixelIs(form->Canvas(), 10 + 600, 10, Entry(9)));
    EXPECT_TRUE(PixelIs(form->Canvas(), 10 + 599, 10, Entry(5)));
}

// Nine controls take the focus in turn, and eleven rounds show the order closing: the last two
// entries are ScrollBar1 and ScrollBar2 again. Opening a map first matters, since disabled
// controls are skipped.
TEST_F(FormFixture, TabMovesFocusInTheDocumentedOrder) {
    form->OpenMapFile(WriteMap(UniformMap(0x8F)));
    form->show();
    // Qt reports a focus widget only for the active window, so the window is shown and activated
    // before the focus is set.
    QApplication::setActiveWindow(form.get());
    form->ScrollBar1->setFocus();
    QStringList order;
    for (int i = 0; i < 11; ++i) {
        QWidget* w = QApplication::focusWidget();
        order << (w == form->ScrollBar1               ? "ScrollBar1"
                  : w == form->ScrollBar2             ? "ScrollBar2"
                  : w == form->ScrollBar3             ? "ScrollBar3"
                  : w == form->CheckBox1              ? "CheckBox1"
                  : w == form->CheckBox2              ? "CheckBox2"
                  : w == form->CheckBox3              ? "CheckBox3"
                  : w == form->Button1                ? "Button1"
                  : w == form->RadioGroup1->button(1) ? "RadioGroup1"
                  : w == form->RadioGroup2->button(0) ? "RadioGroup2"
                  : w == form->RadioGroup3->button(0) ? "RadioGroup3"
                                                      : "other");
        // The key goes straight to the widget holding the focus, which is recorded before the Tab
        // moves on, so the first entry is the starting control.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(w, &tab);
    }
    // CheckBox1 is disabled at zoom 1 and is passed over.
    EXPECT_EQ(order, QStringList({"ScrollBar1", "ScrollBar2", "RadioGroup2", "RadioGroup1",
                                  "Button1", "RadioGroup3", "CheckBox2", "CheckBox3", "ScrollBar3",
                                  "ScrollBar1", "ScrollBar2"}));
}

TEST_F(FormFixture, AMapOnTheCommandLineOpensAsTheDialogWouldHaveIt) {
    const std::string path = WriteMap(UniformMap(0x8F), "start.vyl");
    {
        // The bare name is looked up from the map directory while inMaps is alive. The checks
        // after the block expect a full path, which stays valid whatever the working directory is
        // later.
        const testsupport::WorkingDirectory inMaps(dir.path());
        ASSERT_TRUE(form->OpenFromCommandLine("start.vyl"));
    }
    EXPECT_EQ(form->ViewState.MapFileName, path) << "the full path, as the dialog gives it";
    EXPECT_EQ(form->windowTitle(), QString(" Corvalind  ( %1 )").arg(QString::fromStdString(path)));
    EXPECT_EQ(form->OpenDialog1.fileName, QString::fromStdString(path)) << "offered again";
    EXPECT_TRUE(form->Print1->isEnabled());
    EXPECT_TRUE(PixelIs(form->Canvas(), 10, 10, Entry(5)));
    // A file that is no map: the box, and everything as it was.
    const std::string text = dir.file("notes.txt");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // open below reads it.
    std::ofstream(text) << "just words\n";
    // The successful open has drawn already; clearing here lets the checks below count only what
    // the refused file causes: one message and no draw.
    ClearLogs();
    EXPECT_FALSE(form->OpenFromCommandLine(text));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains("is not a map"));
    EXPECT_EQ(form->ViewState.MapFileName, path);
    EXPECT_EQ(draws, 0);
}
