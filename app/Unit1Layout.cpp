// TForm1's construction: its controls, their places as one table, their handlers and their
// start values; the client size, its limits and the layout that follows it.
#include "app/Unit1.h"

#include "app/BuildDialog.h"
#include "app/BuildJob.h"
#include "app/ExportDialog.h"
#include "mapfile/MapFormat.h"
#include "mapview/ColorMaps.h"
#include "mapview/MapArea.h"
#include "platform/Canvas.h"
#include "platform/Platform.h"
#include "platform/RadioGroup.h"
#include "platform/Surface.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace {

// These limits are enforced in two places: buildControls gives them to the surface as its minimum
// and maximum size, and FormResize corrects any size that still falls outside them. The minimum
// height is tied to the table in ControlPlaces: Button1 starts at 425 and is 25 high, so it ends
// exactly at 450.
constexpr int kMinClientWidth = 400;
constexpr int kMinClientHeight = 450;
constexpr int kMaxClientWidth = 1300;
constexpr int kMaxClientHeight = 1100;
// The client size of the window as laid out, before the constructor sets 800 x 450.
constexpr int kDesignClientWidth = 792;
// Lower than kMinClientHeight, so the first FormResize during construction already raises the
// height to 450.
constexpr int kDesignClientHeight = 446;

// A length of the layout in pixels, counted from the client's left or top edge, or added to
// the client's width or height (W - 180 is {-180, kW}).
enum class Base { kZero, kW, kH };
// Used for positions and sizes alike. At W = 800 a width of {-200, kW} is 600; at H = 450 a top of
// {-30, kH} is 420.
struct Length {
    int pixels;
    Base base = Base::kZero;

    int at(int w, int h) const {
        return pixels + (base == Base::kW ? w : base == Base::kH ? h : 0);
    }
};

// Where a control stands in a W x H client. Labels have no size here: they size themselves
// to their text (SetCaption).
struct ControlPlace {
    // Not owned here; the surface is the parent of these controls.
    QWidget* control;
    Length left;
    Length top;
    // layoutControls uses width and height only when both are set; with just one of them the
    // control is moved and keeps its size.
    std::optional<Length> width;
    std::optional<Length> height;
};

// Every control's place, in the order the resize handler lays them out.
std::vector<ControlPlace> ControlPlaces(TForm1& f) {
    // The table reads the control pointers out of the form, so createControls must have run. It is
    // built anew on each call and holds no computed pixels, which is why one table serves every
    // client size.
    constexpr Base W = Base::kW, H = Base::kH;
    const auto text = std::nullopt;
    // Only the two long scroll bars stretch with the client. The other controls have fixed tops
    // and keep their distance from the right edge: at W = 800 the column at W - 150 starts at 650,
    // and at W = 400 it starts at 250.
    return {
        {f.ScrollBar1, {10}, {-30, H}, Length{-200, W}, Length{16}},
        {f.ScrollBar2, {-180, W}, {10}, Length{16}, Length{-50, H}},
        {f.ScrollBar3, {-40, W}, {96}, Length{16}, Length{110}},
        {f.Label5, {-45, W}, {64}, text, text},
        {f.Label6, {-45, W}, {79}, text, text},
        {f.Label4, {-150, W}, {0}, text, text},
        {f.Label1, {-150, W}, {18}, text, text},
        {f.Label2, {-150, W}, {36}, text, text},
        {f.RadioGroup1, {-150, W}, {130}, Length{100}, Length{80}},
        {f.RadioGroup2, {-150, W}, {60}, Length{100}, Length{60}},
        {f.RadioGroup3, {-150, W}, {220}, Length{130}, Length{80}},
        {f.UpDown1, {-150, W}, {368}, Length{32}, Length{48}},
        {f.Label3, {-100, W}, {385}, text, text},
        {f.CheckBox1, {-142, W}, {305}, Length{120}, Length{17}},
        {f.CheckBox2, {-142, W}, {325}, Length{120}, Length{17}},
        {f.CheckBox3, {-142, W}, {345}, Length{97}, Length{17}},
        {f.Button1, {-150, W}, {425}, Length{130}, Length{25}},
    };
}

// The place where the window's frame, title bar included, stands centred in the screen.
QPoint CentredFramePosition(const QRect& screen, const QSize& frame) {
    // The screen's own origin is added because a screen need not start at 0, 0. A 800 x 500 frame
    // in a 1920 x 1040 area starting at (0, 40) lands at (560, 310). A frame larger than the area
    // gets a negative offset and overhangs on both sides.
    return screen.topLeft() +
           QPoint((screen.width() - frame.width()) / 2, (screen.height() - frame.height()) / 2);
}

} // namespace

// The order of the steps matters. Form1 and the replaceable functions are set first, then the
// controls are made, then connected, and only then given their start values, so those values
// already run the handlers. The surface is a child of the window, which deletes it.
TForm1::TForm1(std::unique_ptr<platform::MediaPlayer> player, QWidget* owner)
    : QMainWindow(owner), MediaPlayer1(std::move(player)), surface_(new platform::Surface(this)),
      clientWidth_(kDesignClientWidth), clientHeight_(kDesignClientHeight) {
    Form1 = this;
    ExecuteOpenDialog = [this](OpenDialogState& s) { RunOpenDialog(this, s); };
    ExecutePrintDialog = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
    // _Exit runs no destructors or exit handlers and need not write out buffered streams, so
    // fflush(nullptr) flushes all open output streams first.
    TerminateProcess = [](int status) {
        std::fflush(nullptr);
        std::_Exit(status);
    };
    // With an error code current_path does not throw; if the folder cannot be read, soundFolder_
    // is left empty and construction goes on.
    std::error_code ec;
    soundFolder_ = std::filesystem::current_path(ec).string();
    OpenDialog1.directory = LoadLastFolder();
    buildControls();
    connectHandlers();
    runConstructionSteps();
}

// Clears the global only if it still points here, so a window made later keeps its registration.
// The destructor is defined in a file that includes BuildJob.h because the unique_ptr build_ needs
// the complete type to delete it.
TForm1::~TForm1() {
    if (Form1 == this) Form1 = nullptr;
}

// The surface comes first as it is the parent of the controls; layoutControls and setFocusOrder
// need the controls to exist. Nothing here may set the client size through SetClientWidth or
// SetClientHeight, since applyWindowSize reads MainMenu1, which createMenu makes near the end.
void TForm1::buildControls() {
    setCentralWidget(surface_);
    setAcceptDrops(true); // a file dropped anywhere on the window, controls included
    surface_->setMinimumSize(kMinClientWidth, kMinClientHeight);
    surface_->setMaximumSize(kMaxClientWidth, kMaxClientHeight);
    surface_->resizeImage(clientWidth_, clientHeight_, platform::ButtonFace());
    surface_->onPaint = [this] { platform::Guarded([this] { systemPaint(); }); };
    surface_->onResized = [this](int w, int h) {
        platform::Guarded([this, w, h] { ClientResized(w, h); });
    };
    surface_->onMouseMove = [this](QPoint p, Qt::MouseButtons b) {
        platform::Guarded([&] { MapMouseMove(p, b); });
    };
    surface_->onMousePress = [this](QPoint p, Qt::MouseButton b) {
        platform::Guarded([&] { MapMousePress(p, b); });
    };
    surface_->onMouseRelease = [this](QPoint p, Qt::MouseButton b) {
        platform::Guarded([&] { MapMouseRelease(p, b); });
    };
    surface_->onWheel = [this](QPoint p, int n) { platform::Guarded([&] { MapWheel(p, n); }); };

    createControls();
    layoutControls();
    createMenu();
    setFocusOrder();
}

// The controls on the client area, in the order the window had them made.
void TForm1::createControls() {
    // As children of the surface the controls are deleted with it, and their coordinates count
    // from the client area's corner, below the menu bar.
    auto* parent = surface_;
    ScrollBar1 = new QScrollBar(Qt::Horizontal, parent);
    ScrollBar2 = new QScrollBar(Qt::Vertical, parent);
    ScrollBar3 = new QScrollBar(Qt::Vertical, parent);
    // The range is provisional: runConstructionSteps and later setScrollRanges replace it, while
    // the steps set here are left alone by both.
    for (QScrollBar* bar : {ScrollBar1, ScrollBar2}) {
        bar->setRange(0, 100);
        bar->setSingleStep(1);
        bar->setPageStep(100);
    }
    // The range is symmetric around 0, the bar's initial value, which agrees with the "0.0 m/s"
    // that Label6 starts with.
    ScrollBar3->setRange(-5, 5);
    ScrollBar3->setSingleStep(1);
    ScrollBar3->setPageStep(1);
    for (QScrollBar* bar : {ScrollBar1, ScrollBar2, ScrollBar3})
        bar->setFocusPolicy(Qt::StrongFocus);

    auto label = [parent] {
        auto* l = new QLabel(parent);
        // By default a QLabel guesses the format and would render text that looks like markup;
        // plain text shows captions literally.
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    Label1 = label();
    Label2 = label();
    Label3 = label();
    Label4 = label();
    Label5 = label();
    Label6 = label();

    RadioGroup2 = new platform::RadioGroup(
        QStringLiteral("Background"), {QStringLiteral("White"), QStringLiteral("Black")}, parent);
    RadioGroup1 =
        new platform::RadioGroup(QStringLiteral("Color map"), mapview::ColorMapItems(), parent);
    RadioGroup3 = new platform::RadioGroup(QStringLiteral("Axis"),
                                           {QStringLiteral("No Axis on Map"),
                                            QStringLiteral("Km (CenterPoint)"),
                                            QStringLiteral("Latitude Longitude")},
                                           parent);
    CheckBox1 = new QCheckBox(parent);
    CheckBox2 = new QCheckBox(parent);
    CheckBox3 = new QCheckBox(parent);
    UpDown1 = new platform::UpDown(parent);
    Button1 = new QPushButton(QStringLiteral("Redraw Map"), parent);
    // Has no row in ControlPlaces, so its empty geometry is set once here and no layout touches
    // it.
    HeaderControl1 = new QWidget(parent); // takes no room and shows nothing
    HeaderControl1->setGeometry(0, 0, 0, 0);
    HeaderControl1->hide();
}

// menuBar() creates the bar on its first call and the window owns it. The actions do nothing until
// connectHandlers connects them.
void TForm1::createMenu() {
    MainMenu1 = menuBar();
    File1 = MainMenu1->addMenu(QStringLiteral("File"));
    Open1 = File1->addAction(QStringLiteral("Open..."));
    Build1 = File1->addAction(QStringLiteral("Build Map from Flight Logs..."));
    Export1 = File1->addAction(QStringLiteral("Export..."));
    Information1 = File1->addAction(QStringLiteral("Information..."));
    Print1 = File1->addAction(QStringLiteral("Print..."));
    Exit1 = File1->addAction(QStringLiteral("Exit"));
    Help1 = MainMenu1->addMenu(QStringLiteral("Help"));
    ShowColorMapsutVYL1 = Help1->addAction(QStringLiteral("Color Map"));
    AboutVYL2 = Help1->addAction(QStringLiteral("About VYL"));
    // The usual keys; the menu shows them beside the unchanged captions.
    Open1->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    Build1->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
    Export1->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    Information1->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    Print1->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    Exit1->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
}

void TForm1::setFocusOrder() {
    // Keyboard focus order; the up-down control and the header bar take none, and a radio
    // group takes it on its selected item (the others are passed over).
    QList<QWidget*> chain{ScrollBar1, ScrollBar2, CheckBox1};
    auto addGroup = [&chain](platform::RadioGroup* g) {
        for (int i = 0; i < g->count(); ++i)
            chain << g->button(i);
    };
    addGroup(RadioGroup2);
    addGroup(RadioGroup1);
    chain << Button1;
    addGroup(RadioGroup3);
    chain << CheckBox2 << CheckBox3 << ScrollBar3;
    // Links neighbours from front to back, as setTabOrder needs: each call puts the second widget
    // right after the first, so a later pair must build on the earlier ones.
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        setTabOrder(chain[i], chain[i + 1]);
    UpDown1->setFocusPolicy(Qt::NoFocus);
}

// The handlers take no arguments, so the value or checked state a signal carries is dropped.
// Passing this as the context ends the connections when the form is destroyed.
void TForm1::connectHandlers() {
    auto on = [this](auto* sender, auto signal, void (TForm1::*handler)()) {
        connect(sender, signal, this,
                [this, handler] { platform::Guarded([&] { (this->*handler)(); }); });
    };
    on(ScrollBar1, &QScrollBar::valueChanged, &TForm1::ScrollBar1Change);
    on(ScrollBar2, &QScrollBar::valueChanged, &TForm1::ScrollBar2Change);
    on(ScrollBar3, &QScrollBar::valueChanged, &TForm1::ScrollBar3Change);
    // toggled, like valueChanged, is also sent when code changes the state, but not when the new
    // state equals the old one. Setting a check box or scroll bar from code therefore runs its
    // handler, unlike the menu actions, whose triggered signal needs an activation.
    on(CheckBox1, &QCheckBox::toggled, &TForm1::CheckBox1Click);
    on(CheckBox2, &QCheckBox::toggled, &TForm1::CheckBox2Click);
    on(CheckBox3, &QCheckBox::toggled, &TForm1::CheckBox3Click);
    on(RadioGroup1, &platform::RadioGroup::clicked, &TForm1::RadioGroup1Click);
    on(RadioGroup2, &platform::RadioGroup::clicked, &TForm1::RadioGroup2Click);
    on(RadioGroup3, &platform::RadioGroup::clicked, &TForm1::RadioGroup3Click);
    on(Button1, &QPushButton::clicked, &TForm1::Button1Click);
    on(Open1, &QAction::triggered, &TForm1::Open1Click);
    on(Build1, &QAction::triggered, &TForm1::Build1Click);
    on(Export1, &QAction::triggered, &TForm1::Export1Click);
    on(Information1, &QAction::triggered, &TForm1::Information1Click);
    on(Print1, &QAction::triggered, &TForm1::Print1Click);
    on(Exit1, &QAction::triggered, &TForm1::Exit1Click);
    on(ShowColorMapsutVYL1, &QAction::triggered, &TForm1::ShowColorMapsutVYL1Click);
    on(AboutVYL2, &QAction::triggered, &TForm1::AboutVYL2Click);
    // Connected separately because UpDown1Click needs to know which of the two buttons was
    // pressed.
    connect(UpDown1, &platform::UpDown::clicked, this,
            [this](platform::TUDBtnType b) { platform::Guarded([&] { UpDown1Click(b); }); });
}

// Runs with the handlers connected, so the order of the assignments is also an order of handler
// calls.
void TForm1::runConstructionSteps() {
    TViewState& s = ViewState;
    s.SoundState = kSoundSilenced; // the handlers set off below play nothing
    for (int entry = 9; entry >= 0; --entry)
        s.ClimbPalette[static_cast<std::size_t>(entry)] =
            mapview::kDefaultClimbPalette[static_cast<std::size_t>(entry)];
    // Must be set before the client size below, because FormResize works out the visible columns
    // and rows from it.
    s.Zoom = 1;
    SetCaption(Label3, QString::asprintf("Zoom %d", s.Zoom));
    setWindowTitle(QStringLiteral(" Corvalind  ( No file loaded )"));
    CheckBox1->setText(QStringLiteral("Use time information"));
    CheckBox1->setChecked(true);
    CheckBox1->setEnabled(false);
    CheckBox2->setText(QStringLiteral("Mark Airports"));
    CheckBox2->setChecked(false);
    CheckBox2->setEnabled(false);
    CheckBox3->setText(QStringLiteral("Auto Redraw"));
    CheckBox3->setChecked(false);
    CheckBox3->setEnabled(false);
    // The bar stands at 0 here. Raising the minimum to 300 moves it there and setValue then moves
    // it to 600, so ScrollBar1Change runs twice; ScrollBar2 likewise goes from 0 to 200 to 600.
    ScrollBar1->setMaximum(900);
    ScrollBar1->setMinimum(300);
    ScrollBar1->setValue(600);
    ScrollBar2->setMaximum(1000);
    ScrollBar2->setMinimum(200);
    ScrollBar2->setValue(600);
    SetCaption(Label4, QString());
    SetCaption(Label1, QString());
    SetCaption(Label2, QString());
    SetCaption(Label5, QStringLiteral("Offset"));
    SetCaption(Label6, QStringLiteral("0.0 m/s"));
    RadioGroup1->setItemIndex(1);
    RadioGroup1->setEnabled(false);
    RadioGroup2->setItemIndex(0);
    RadioGroup2->setEnabled(false);
    RadioGroup3->setItemIndex(0);
    RadioGroup3->setEnabled(false);
    // These commands need a map, so they start disabled; unloadMap puts them back into this state.
    UpDown1->setEnabled(false);
    Button1->setEnabled(false);
    Information1->setEnabled(false);
    Print1->setEnabled(false);
    Export1->setEnabled(false);
    // Starts the first FormResize, with the size at 800 x 446. That is too low, so FormResize
    // itself calls SetClientHeight(450), and the call on the next line then finds the height
    // already set and returns.
    SetClientWidth(800);
    SetClientHeight(450);
    // Comes last, so that no handler set off above can play a cue.
    s.SoundState = kSoundIdle;
}

// The window must hold the menu bar above the client area: with a hint of 22 pixels, an 800 x 450
// client needs an 800 x 472 window. The hint is used because the bar's actual height is not
// settled before the window is laid out.
void TForm1::applyWindowSize() {
    resize(clientWidth_, clientHeight_ + MainMenu1->sizeHint().height());
}

// The new width is stored before the window is resized, so if the surface reports that size back,
// ClientResized finds nothing changed and stops. The early return also ends the recursion with
// FormResize, which calls this to correct a width out of range.
void TForm1::SetClientWidth(int w) {
    if (w == clientWidth_) return;
    clientWidth_ = w;
    surface_->resizeImage(clientWidth_, clientHeight_, platform::ButtonFace());
    applyWindowSize();
    FormResize();
}

void TForm1::SetClientHeight(int h) {
    if (h == clientHeight_) return;
    clientHeight_ = h;
    surface_->resizeImage(clientWidth_, clientHeight_, platform::ButtonFace());
    applyWindowSize();
    FormResize();
}

// Leaves the window alone, since it already has this size. Only if FormResize has to correct the
// size is the window resized, through SetClientWidth or SetClientHeight.
void TForm1::ClientResized(int w, int h) {
    if (w == clientWidth_ && h == clientHeight_) return;
    clientWidth_ = w;
    clientHeight_ = h;
    surface_->resizeImage(w, h, platform::ButtonFace());
    FormResize();
}

// The window is resized last, to the corrected size: UserResize(300, 500) ends with a 400 x 500
// client and a window to match.
void TForm1::UserResize(int w, int h) {
    ClientResized(w, h);
    applyWindowSize();
}

void TForm1::layoutControls() {
    const int w = ClientWidth(), h = ClientHeight();
    for (const ControlPlace& p : ControlPlaces(*this)) {
        const QPoint at(p.left.at(w, h), p.top.at(w, h));
        // Labels take the other branch and keep the size SetCaption gave them.
        if (p.width && p.height)
            p.control->setGeometry(QRect(at, QSize(p.width->at(w, h), p.height->at(w, h))));
        else
            p.control->move(at);
    }
}

// Keeps the view inside the grid by holding its centre half a view away from each edge. With 101
// visible columns, ScrollBar1 runs from 50 to kGridSize - 50. A position outside the new range is
// pulled to its nearest end.
void TForm1::setScrollRanges() {
    // Each change that moves a position runs that bar's handler at once.
    ScrollBar1->setMinimum(ViewState.VisibleCols / 2);
    ScrollBar1->setMaximum(mapfile::kGridSize - ViewState.VisibleCols / 2);
    ScrollBar2->setMinimum(ViewState.VisibleRows / 2);
    ScrollBar2->setMaximum(mapfile::kGridSize - ViewState.VisibleRows / 2);
}

// Each correction runs a complete nested FormResize before this one goes on. For 1500 x 300, the
// height is raised to 450 first; the nested call finds the width too large and sets 1300; back
// here the remaining checks pass and the steps run again at 1300 x 450.
void TForm1::FormResize() {
    if (ClientWidth() < kMinClientWidth) SetClientWidth(kMinClientWidth);
    if (ClientHeight() < kMinClientHeight) SetClientHeight(kMinClientHeight);
    if (ClientWidth() > kMaxClientWidth) SetClientWidth(kMaxClientWidth);
    if (ClientHeight() > kMaxClientHeight) SetClientHeight(kMaxClientHeight);
    platform::Canvas& canvas = Canvas();
    canvas.setBrushColor(platform::ButtonFace());
    canvas.fillRect(0, 0, ClientWidth(), ClientHeight());
    // The fill has just erased the map, so the record of what is on screen must go with it.
    drawnView_.reset();
    layoutControls();
    // Both counts must be up to date before setScrollRanges, which derives the ranges from them
    // and may set off scroll handlers.
    ViewState.VisibleCols = mapview::VisibleColsFor(ClientWidth(), ViewState.Zoom);
    ViewState.VisibleRows = mapview::VisibleRowsFor(ClientHeight(), ViewState.Zoom);
    setScrollRanges();
    // Drawn last, once the scroll bars have been brought into range for the new size. Without a
    // map the area stays in the button colour.
    if (ViewState.mapLoaded()) DrawMap();
}

// Does nothing when Qt knows no screen for the window. The available geometry leaves out task bars
// and the like. Before the window has been shown, frameGeometry() may not include the frame yet,
// so the title bar counts only afterwards.
void TForm1::CentreOnScreen() {
    const QScreen* where = screen();
    if (!where) return;
    // For a window, move() places the frame.
    move(CentredFramePosition(where->availableGeometry(), frameGeometry().size()));
}
