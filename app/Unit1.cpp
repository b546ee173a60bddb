#include "app/Unit1.h"

#include "mapfile/MapFile.h"
#include "mapview/ColorMaps.h"
#include "mapview/MapArea.h"
#include "mapview/Overlays.h"
#include "mapview/Readout.h"
#include "platform/Canvas.h"
#include "platform/Platform.h"
#include "platform/RadioGroup.h"
#include "platform/Surface.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

TForm1* Form1 = nullptr;

namespace {

constexpr int kMinClientWidth = 400;
constexpr int kMinClientHeight = 450;
constexpr int kMaxClientWidth = 1300;
constexpr int kMaxClientHeight = 1100;
// The client size of the window as laid out, before the constructor sets 800 x 450.
constexpr int kDesignClientWidth = 792;
constexpr int kDesignClientHeight = 446;

const char* const kClick = "Klick.wav";
const char* const kAboutCue = "Tevla.wav";
const char* const kInfoCue = "Vario.wav";

QString MapPathText(const std::string& path) {
    return QFile::decodeName(path.c_str());
}

// The information text is Windows-era free text: take it as UTF-8 when it is valid, else as
// Latin-1, and only up to its first zero byte.
QString InfoTextForDisplay(const std::string& text) {
    const std::string shown = text.substr(0, text.find('\0'));
    const QByteArray bytes = QByteArray::fromStdString(shown);
    const QString utf8 = QString::fromUtf8(bytes);
    return utf8.toUtf8() == bytes ? utf8 : QString::fromLatin1(bytes);
}

// The place where the window's frame, title bar included, stands centred in the screen.
QPoint CentredFramePosition(const QRect& screen, const QSize& frame) {
    return screen.topLeft() +
           QPoint((screen.width() - frame.width()) / 2, (screen.height() - frame.height()) / 2);
}

QString Quoted(const std::string& path) {
    return QLatin1Char('"') + MapPathText(path) + QLatin1Char('"');
}

} // namespace

void SetCaption(QLabel* label, const QString& text) {
    label->setText(text);
    label->resize(label->sizeHint().width(), 13);
}

TForm1::TForm1(std::unique_ptr<platform::MediaPlayer> player, QWidget* owner)
    : QMainWindow(owner), MediaPlayer1(std::move(player)), surface_(new platform::Surface(this)),
      clientWidth_(kDesignClientWidth), clientHeight_(kDesignClientHeight) {
    Form1 = this;
    ExecuteOpenDialog = [this](OpenDialogState& s) { RunOpenDialog(this, s); };
    ExecutePrintDialog = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
    TerminateProcess = [](int status) {
        std::fflush(nullptr);
        std::_Exit(status);
    };
    std::error_code ec;
    soundFolder_ = std::filesystem::current_path(ec).string();
    OpenDialog1.directory = LoadLastFolder();
    buildControls();
    connectHandlers();
    runConstructionSteps();
}

TForm1::~TForm1() {
    if (Form1 == this) Form1 = nullptr;
}

platform::Canvas& TForm1::Canvas() {
    return surface_->canvas();
}

void TForm1::buildControls() {
    setCentralWidget(surface_);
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

    auto* parent = surface_;
    ScrollBar1 = new QScrollBar(Qt::Horizontal, parent);
    ScrollBar2 = new QScrollBar(Qt::Vertical, parent);
    ScrollBar3 = new QScrollBar(Qt::Vertical, parent);
    for (QScrollBar* bar : {ScrollBar1, ScrollBar2}) {
        bar->setRange(0, 100);
        bar->setSingleStep(1);
        bar->setPageStep(100);
    }
    ScrollBar3->setRange(-5, 5);
    ScrollBar3->setSingleStep(1);
    ScrollBar3->setPageStep(1);
    for (QScrollBar* bar : {ScrollBar1, ScrollBar2, ScrollBar3})
        bar->setFocusPolicy(Qt::StrongFocus);

    auto label = [parent] {
        auto* l = new QLabel(parent);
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
    HeaderControl1 = new QWidget(parent); // takes no room and shows nothing
    HeaderControl1->setGeometry(0, 0, 0, 0);
    HeaderControl1->hide();

    // Fixed places; FormResize sets the ones that follow the client size.
    ScrollBar3->setGeometry(0, 96, 16, 110);
    Label5->move(0, 64);
    Label6->move(0, 79);
    Label4->move(0, 0);
    Label1->move(0, 18);
    Label2->move(0, 36);
    RadioGroup2->setGeometry(0, 60, 100, 60);
    RadioGroup1->setGeometry(0, 130, 100, 80);
    RadioGroup3->setGeometry(0, 220, 130, 80);
    CheckBox1->setGeometry(0, 305, 120, 17);
    CheckBox2->setGeometry(0, 325, 120, 17);
    CheckBox3->setGeometry(0, 345, 97, 17);
    UpDown1->setGeometry(0, 368, 32, 48);
    Label3->move(0, 385);
    Button1->setGeometry(0, 425, 130, 25);
    layoutControls();

    MainMenu1 = menuBar();
    File1 = MainMenu1->addMenu(QStringLiteral("File"));
    Open1 = File1->addAction(QStringLiteral("Open..."));
    Information1 = File1->addAction(QStringLiteral("Information..."));
    Print1 = File1->addAction(QStringLiteral("Print..."));
    Exit1 = File1->addAction(QStringLiteral("Exit"));
    Help1 = MainMenu1->addMenu(QStringLiteral("Help"));
    ShowColorMapsutVYL1 = Help1->addAction(QStringLiteral("Color Map"));
    AboutVYL2 = Help1->addAction(QStringLiteral("About VYL"));
    // The usual keys; the menu shows them beside the unchanged captions.
    Open1->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    Information1->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    Print1->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    Exit1->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));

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
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        setTabOrder(chain[i], chain[i + 1]);
    UpDown1->setFocusPolicy(Qt::NoFocus);
}

void TForm1::connectHandlers() {
    auto on = [this](auto* sender, auto signal, void (TForm1::*handler)()) {
        connect(sender, signal, this,
                [this, handler] { platform::Guarded([&] { (this->*handler)(); }); });
    };
    on(ScrollBar1, &QScrollBar::valueChanged, &TForm1::ScrollBar1Change);
    on(ScrollBar2, &QScrollBar::valueChanged, &TForm1::ScrollBar2Change);
    on(ScrollBar3, &QScrollBar::valueChanged, &TForm1::ScrollBar3Change);
    on(CheckBox1, &QCheckBox::toggled, &TForm1::CheckBox1Click);
    on(CheckBox2, &QCheckBox::toggled, &TForm1::CheckBox2Click);
    on(CheckBox3, &QCheckBox::toggled, &TForm1::CheckBox3Click);
    on(RadioGroup1, &platform::RadioGroup::clicked, &TForm1::RadioGroup1Click);
    on(RadioGroup2, &platform::RadioGroup::clicked, &TForm1::RadioGroup2Click);
    on(RadioGroup3, &platform::RadioGroup::clicked, &TForm1::RadioGroup3Click);
    on(Button1, &QPushButton::clicked, &TForm1::Button1Click);
    on(Open1, &QAction::triggered, &TForm1::Open1Click);
    on(Information1, &QAction::triggered, &TForm1::Information1Click);
    on(Print1, &QAction::triggered, &TForm1::Print1Click);
    on(Exit1, &QAction::triggered, &TForm1::Exit1Click);
    on(ShowColorMapsutVYL1, &QAction::triggered, &TForm1::ShowColorMapsutVYL1Click);
    on(AboutVYL2, &QAction::triggered, &TForm1::AboutVYL2Click);
    connect(UpDown1, &platform::UpDown::clicked, this,
            [this](platform::TUDBtnType b) { platform::Guarded([&] { UpDown1Click(b); }); });
}

void TForm1::runConstructionSteps() {
    TViewState& s = ViewState;
    s.SoundState = -1; // the handlers set off below play nothing
    for (int entry = 9; entry >= 0; --entry)
        s.ClimbPalette[static_cast<std::size_t>(entry)] =
            mapview::kDefaultClimbPalette[static_cast<std::size_t>(entry)];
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
    UpDown1->setEnabled(false);
    Button1->setEnabled(false);
    Information1->setEnabled(false);
    Print1->setEnabled(false);
    SetClientWidth(800);
    SetClientHeight(450);
    s.SoundState = 0;
}

// ---- Client size and layout ----

void TForm1::applyWindowSize() {
    resize(clientWidth_, clientHeight_ + MainMenu1->sizeHint().height());
}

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

void TForm1::ClientResized(int w, int h) {
    if (w == clientWidth_ && h == clientHeight_) return;
    clientWidth_ = w;
    clientHeight_ = h;
    surface_->resizeImage(w, h, platform::ButtonFace());
    FormResize();
}

void TForm1::UserResize(int w, int h) {
    ClientResized(w, h);
    applyWindowSize();
}

void TForm1::layoutControls() {
    const int W = ClientWidth(), H = ClientHeight();
    ScrollBar1->setGeometry(10, H - 30, W - 200, 16);
    ScrollBar2->setGeometry(W - 180, 10, 16, H - 50);
    ScrollBar3->move(W - 40, ScrollBar3->y());
    Label5->move(W - 45, Label5->y());
    Label6->move(W - 45, Label6->y());
    for (QLabel* l : {Label4, Label1, Label2})
        l->move(W - 150, l->y());
    for (QWidget* g : {static_cast<QWidget*>(RadioGroup1), static_cast<QWidget*>(RadioGroup2),
                       static_cast<QWidget*>(RadioGroup3)})
        g->move(W - 150, g->y());
    UpDown1->move(W - 150, UpDown1->y());
    Label3->move(W - 100, Label3->y());
    for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3})
        c->move(W - 142, c->y());
    Button1->move(W - 150, Button1->y());
}

void TForm1::setScrollRanges() {
    // Each change that moves a position runs that bar's handler at once.
    ScrollBar1->setMinimum(ViewState.VisibleCols / 2);
    ScrollBar1->setMaximum(mapfile::kGridSize - ViewState.VisibleCols / 2);
    ScrollBar2->setMinimum(ViewState.VisibleRows / 2);
    ScrollBar2->setMaximum(mapfile::kGridSize - ViewState.VisibleRows / 2);
}

void TForm1::FormResize() {
    if (ClientWidth() < kMinClientWidth) SetClientWidth(kMinClientWidth);
    if (ClientHeight() < kMinClientHeight) SetClientHeight(kMinClientHeight);
    if (ClientWidth() > kMaxClientWidth) SetClientWidth(kMaxClientWidth);
    if (ClientHeight() > kMaxClientHeight) SetClientHeight(kMaxClientHeight);
    platform::Canvas& canvas = Canvas();
    canvas.setBrushColor(platform::ButtonFace());
    canvas.fillRect(0, 0, ClientWidth(), ClientHeight());
    drawnView_.reset();
    layoutControls();
    ViewState.VisibleCols = mapview::VisibleColsFor(ClientWidth(), ViewState.Zoom);
    ViewState.VisibleRows = mapview::VisibleRowsFor(ClientHeight(), ViewState.Zoom);
    setScrollRanges();
    if (ViewState.mapLoaded()) DrawMap();
}

void TForm1::FormPaint() {
    ClearMapArea();
    if (ViewState.mapLoaded()) DrawMap();
}

void TForm1::systemPaint() {
    // The window manager gives the window its frame once it is on screen; centre it again
    // by the real frame, once.
    if (!centredByFrame_ && isVisible() && frameGeometry().size() != geometry().size()) {
        centredByFrame_ = true;
        CentreOnScreen();
    }
    FormPaint();
}

void TForm1::CentreOnScreen() {
    const QScreen* where = screen();
    if (!where) return;
    // For a window, move() places the frame.
    move(CentredFramePosition(where->availableGeometry(), frameGeometry().size()));
}

// ---- Shared operations ----

mapview::DisplayOptions TForm1::CurrentOptions() const {
    mapview::DisplayOptions o;
    o.colorMap = RadioGroup1->itemIndex();
    o.background = RadioGroup2->itemIndex();
    o.axis = RadioGroup3->itemIndex();
    o.offset = ScrollBar3->value();
    o.useTimeInfo = CheckBox1->isChecked();
    o.markAirports = CheckBox2->isChecked();
    return o;
}

void TForm1::ClearMapArea() {
    mapview::ClearMapArea(Canvas(), RadioGroup2->itemIndex());
    drawnView_.reset();
}

bool TForm1::batchRedraws(const std::function<void()>& body) {
    const bool outer = !batchingRedraws_;
    batchingRedraws_ = true;
    try {
        body();
    } catch (...) {
        if (outer) batchingRedraws_ = redrawPending_ = false;
        throw;
    }
    if (!outer) return false;
    batchingRedraws_ = false;
    return std::exchange(redrawPending_, false);
}

void TForm1::DrawMap() {
    if (batchingRedraws_) {
        redrawPending_ = true;
        return;
    }
    if (OnDrawMap) OnDrawMap();
    platform::SetScreenCursor(platform::Cursor::HourGlass);
    std::string error;
    bool drawn = false;
    const mapview::DisplayOptions options = CurrentOptions();
    drawnView_.reset();
    try {
        drawn = renderer_.DrawMap(Canvas(), ViewState, options, error);
    } catch (...) {
        platform::SetScreenCursor(platform::Cursor::Arrow);
        throw;
    }
    platform::SetScreenCursor(platform::Cursor::Arrow);
    if (drawn) {
        unreadableReported_ = false;
        drawnView_ =
            mapview::DrawnView{ViewState.CentreCol,   ViewState.CentreRow,   ViewState.Zoom,
                               ViewState.VisibleCols, ViewState.VisibleRows, options};
    } else {
        reportUnreadableMap(error);
    }
}

// ---- The mouse over the map ----

QString TForm1::CellTipAt(QPoint pos) {
    if (!drawnView_ || !ViewState.mapLoaded()) return {};
    const std::optional<std::int64_t> offset = mapview::CellOffsetAt(*drawnView_, pos.x(), pos.y());
    if (!offset) return {};
    // One byte from the file, as a redraw would read it.
    const std::optional<std::uint8_t> byte = mapview::ReadCell(ViewState.MapFileName, *offset);
    if (!byte) return {};
    return QString::fromStdString(mapview::DescribeCell(ViewState, *drawnView_, *offset, *byte));
}

void TForm1::MapMouseMove(QPoint pos, Qt::MouseButtons buttons) {
    if (drag_ && (buttons & Qt::LeftButton)) {
        // The map follows the hand: dragging right brings western cells into view. The scroll
        // bars' handlers keep their redraw rule; the picture follows in any case, once.
        const int zoom = std::max(1, ViewState.Zoom);
        const bool asked = batchRedraws([&] {
            ScrollBar1->setValue(drag_->col - (pos.x() - drag_->start.x()) / zoom);
            ScrollBar2->setValue(drag_->row - (pos.y() - drag_->start.y()) / zoom);
        });
        const bool stale = !drawnView_ || drawnView_->centreCol != ViewState.CentreCol ||
                           drawnView_->centreRow != ViewState.CentreRow;
        if (ViewState.mapLoaded() && (asked || stale)) DrawMap();
        return;
    }
    const QString tip = CellTipAt(pos);
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(surface_->mapToGlobal(pos), tip, surface_);
}

void TForm1::MapMousePress(QPoint pos, Qt::MouseButton button) {
    const bool inMap = mapview::MapArea(ClientWidth(), ClientHeight()).contains(pos.x(), pos.y());
    if (button != Qt::LeftButton || !inMap) return;
    drag_ = Drag{pos, ScrollBar1->value(), ScrollBar2->value()};
    QToolTip::hideText();
    surface_->setCursor(Qt::ClosedHandCursor);
}

void TForm1::MapMouseRelease(QPoint, Qt::MouseButton button) {
    if (button != Qt::LeftButton || !drag_) return;
    drag_.reset();
    surface_->unsetCursor();
}

void TForm1::MapWheel(QPoint pos, int notches) {
    if (!UpDown1->isEnabled()) return; // as the zoom control: only once a map is open
    // The cell under the pointer, in the picture the user sees, stays under the pointer.
    const TViewState& s = ViewState;
    const mapview::DrawnView seen =
        drawnView_ ? *drawnView_
                   : mapview::DrawnView{s.CentreCol,   s.CentreRow,   s.Zoom,
                                        s.VisibleCols, s.VisibleRows, CurrentOptions()};
    const int dx = pos.x() - mapview::kMapLeft, dy = pos.y() - mapview::kMapTop;
    const bool onCells = dx >= 0 && dy >= 0 && seen.zoom > 0 && dx / seen.zoom < seen.visibleCols &&
                         dy / seen.zoom < seen.visibleRows;
    const int col = seen.centreCol - seen.visibleCols / 2 + (onCells ? dx / seen.zoom : 0);
    const int row = seen.centreRow - seen.visibleRows / 2 + (onCells ? dy / seen.zoom : 0);
    const int zoomBefore = s.Zoom;
    const bool asked = batchRedraws([&] {
        for (int i = 0; i < std::abs(notches); ++i)
            UpDown1Click(notches > 0 ? platform::btNext : platform::btPrev);
        if (onCells && s.Zoom != zoomBefore) {
            ScrollBar1->setValue(col - dx / s.Zoom + s.VisibleCols / 2);
            ScrollBar2->setValue(row - dy / s.Zoom + s.VisibleRows / 2);
        }
    });
    if (asked) DrawMap();
}

void TForm1::reportUnreadableMap(const std::string& error) {
    // Paint events redraw often; say it once until the map can be drawn again. The box is
    // shown after the handler that drew has returned, never from inside it.
    if (unreadableReported_) return;
    unreadableReported_ = true;
    const QString text = QStringLiteral("The map can no longer be read.\n\n%1")
                             .arg(QString::fromLocal8Bit(error.c_str()));
    QTimer::singleShot(0, this, [text] { platform::ShowMessage(text); });
}

void TForm1::UpdateCentreReadout() {
    TViewState& s = ViewState;
    SetCaption(Label4, QStringLiteral("Map Center Point"));
    const mapview::CentreReadout r =
        mapview::ComputeCentreReadout(s.Header, s.CentreRow, s.CentreCol);
    if (r.latValid) {
        s.CentreLatDeg = r.lat.deg;
        s.CentreLatMin = r.lat.min;
        s.CentreLatSec = r.lat.sec;
    }
    SetCaption(Label1, QString::fromStdString(mapview::FormatLatitude(r)));
    if (r.lonValid) {
        s.CentreLonDeg = r.lon.deg;
        s.CentreLonMin = r.lon.min;
        s.CentreLonSec = r.lon.sec;
    }
    SetCaption(Label2, QString::fromStdString(mapview::FormatLongitude(r)));
}

void TForm1::PlayCue(const std::string& name) {
    TViewState& s = ViewState;
    if (s.SoundState < 0) return;
    // The folder the viewer was started in: opening a map elsewhere does not move the cues.
    const std::string path = soundFolder_.empty()
                                 ? std::string()
                                 : (std::filesystem::path(soundFolder_) / name).string();
    if (name != s.LastCue) s.SoundState = 1;
    if (s.SoundState < 2) {
        try {
            if (!MediaPlayer1 || path.empty()) throw platform::MediaDeviceError("no sound");
            MediaPlayer1->open(path);
            s.LastCue = name;
            s.SoundState = 2;
        } catch (const std::exception&) {
            s.SoundState = -1; // sound is an ornament: silent for good, never reported
            return;
        }
    }
    try {
        MediaPlayer1->play();
    } catch (const std::exception&) {
        // A failed playback is the player's business, not the user's.
    }
}

void TForm1::applyRedrawRule() {
    if (ViewState.mapLoaded() && CheckBox3->isChecked()) DrawMap();
}

// ---- Handlers ----

void TForm1::ScrollBar1Change() {
    ViewState.CentreCol = ScrollBar1->value();
    if (!ViewState.mapLoaded()) return;
    UpdateCentreReadout();
    if (CheckBox3->isChecked()) DrawMap();
}

void TForm1::ScrollBar2Change() {
    ViewState.CentreRow = ScrollBar2->value();
    if (!ViewState.mapLoaded()) return;
    UpdateCentreReadout();
    if (CheckBox3->isChecked()) DrawMap();
}

void TForm1::ScrollBar3Change() {
    PlayCue(kClick);
    // Adding 0.0 turns the -0.0 of position 0 into 0.0, which prints without a sign.
    SetCaption(Label6, QString::asprintf("%3.1f m/s", -0.5 * ScrollBar3->value() + 0.0));
    applyRedrawRule();
}

void TForm1::UpDown1Click(platform::TUDBtnType button) {
    TViewState& s = ViewState;
    if (button == platform::btNext) {
        if (s.Zoom < 4) {
            PlayCue(kClick);
            ++s.Zoom;
        }
    } else if (s.Zoom > 1) {
        PlayCue(kClick);
        --s.Zoom;
    }
    SetCaption(Label3, QString::asprintf("Zoom %d", s.Zoom));
    CheckBox1->setEnabled(s.Zoom != 1);
    s.VisibleCols = mapview::VisibleColsFor(ClientWidth(), s.Zoom);
    s.VisibleRows = mapview::VisibleRowsFor(ClientHeight(), s.Zoom);
    setScrollRanges();
    Canvas().setPenWidth(1);
    Canvas().setBrushColor(0xFF000000u);
    applyRedrawRule();
}

void TForm1::CheckBox1Click() {
    PlayCue(kClick);
    applyRedrawRule();
}

void TForm1::CheckBox2Click() {
    PlayCue(kClick);
    applyRedrawRule();
}

void TForm1::CheckBox3Click() {
    PlayCue(kClick);
    Button1->setEnabled(!CheckBox3->isChecked());
}

void TForm1::RadioGroup1Click() {
    PlayCue(kClick);
    applyRedrawRule();
}

void TForm1::RadioGroup2Click() {
    PlayCue(kClick);
    applyRedrawRule();
}

void TForm1::RadioGroup3Click() {
    PlayCue(kClick);
    applyRedrawRule();
}

void TForm1::Button1Click() {
    PlayCue(kClick);
    DrawMap();
}

void TForm1::Open1Click() {
    OpenDialog1.filter = QStringLiteral("Corvalind files (*.vyl)|*.VYL|Any file (*.*)|*.*");
    ExecuteOpenDialog(OpenDialog1);
    // After a cancel the dialog still holds the file chosen last, which is read again.
    if (OpenMapFile(QFile::encodeName(OpenDialog1.fileName).toStdString()))
        SaveLastFolder(QFileInfo(OpenDialog1.fileName).absolutePath());
}

bool TForm1::OpenFromCommandLine(const std::string& path) {
    // As the dialog would have returned it: a full path, which the title shows.
    OpenDialog1.fileName = QFileInfo(QFile::decodeName(path.c_str())).absoluteFilePath();
    OpenDialog1.directory = QFileInfo(OpenDialog1.fileName).absolutePath();
    const bool opened = OpenMapFile(QFile::encodeName(OpenDialog1.fileName).toStdString());
    if (opened) SaveLastFolder(OpenDialog1.directory);
    return opened;
}

bool TForm1::OpenMapFile(const std::string& path) {
    if (path.empty()) return false; // no file was ever chosen
    std::string error;
    std::optional<mapfile::MapText> text = mapfile::LoadMapText(path, ViewState.Header, error);
    if (!text) {
        platform::ShowMessage(QString::fromLocal8Bit(error.c_str()));
        return false;
    }
    // Any file opens as text, and a few numbers stand at the start of many: without all seven
    // header numbers the previous map's would stand in for the missing ones.
    if (text->headerFields < mapfile::kHeaderFields) {
        platform::ShowMessage(
            QStringLiteral("%1 is not a map: its header holds %2 of the %3 numbers a map starts "
                           "with.")
                .arg(Quoted(path), text->headerFields == 0 ? QStringLiteral("none")
                                                           : QString::number(text->headerFields))
                .arg(mapfile::kHeaderFields));
        return false;
    }
    std::error_code sizeError;
    const auto fileSize = static_cast<std::int64_t>(std::filesystem::file_size(path, sizeError));
    TViewState& s = ViewState;
    s.MapFileName = path;
    s.Header = text->header;
    s.InfoText = std::move(text->infoText);
    unreadableReported_ = false;
    setWindowTitle(QStringLiteral(" Corvalind  ( ") + MapPathText(path) + QStringLiteral(" )"));
    UpdateCentreReadout();
    RadioGroup1->setEnabled(true);
    RadioGroup2->setEnabled(true);
    RadioGroup3->setEnabled(true);
    if (s.Header.AirportFlag != 0) {
        CheckBox2->setEnabled(true);
    } else {
        CheckBox2->setChecked(false);
        CheckBox2->setEnabled(false);
    }
    CheckBox3->setEnabled(true);
    UpDown1->setEnabled(true);
    Information1->setEnabled(true);
    Print1->setEnabled(true);
    Button1->setEnabled(!CheckBox3->isChecked());
    ClearMapArea();
    DrawMap();
    // What the user should know about the map just shown, in one box.
    QStringList notes;
    if (!sizeError && fileSize < mapfile::kCompleteFileSize) {
        const std::int64_t rows =
            std::max<std::int64_t>(0, fileSize - mapfile::kGridOffset) / mapfile::kGridSize;
        notes << QStringLiteral("%1 holds only part of a map: %2 of its %3 grid rows (the file "
                                "has %4 bytes, a whole map %5). The cells past its end show as "
                                "no data.")
                     .arg(Quoted(path), rows == 0 ? QStringLiteral("none") : QString::number(rows))
                     .arg(mapfile::kGridSize)
                     .arg(fileSize)
                     .arg(mapfile::kCompleteFileSize);
    }
    const QString scale = badScaleNote(path);
    if (!scale.isEmpty()) notes << scale;
    if (!notes.isEmpty()) platform::ShowMessage(notes.join(QStringLiteral("\n\n")));
    return true;
}

QString TForm1::badScaleNote(const std::string& path) const {
    const mapview::CentreReadout r =
        mapview::ComputeCentreReadout(ViewState.Header, ViewState.CentreRow, ViewState.CentreCol);
    QStringList bad;
    auto check = [&](bool valid, const char* what, float value) {
        if (!valid)
            bad << QStringLiteral("%1 metres per minute of %2")
                       .arg(QString::number(double(value), 'g', 7), QLatin1String(what));
    };
    check(r.latValid, "latitude", ViewState.Header.LatMetresPerMin);
    check(r.lonValid, "longitude", ViewState.Header.LonMetresPerMin);
    if (bad.isEmpty()) return {};
    return QStringLiteral("The header of %1 gives %2, so the map center point cannot be shown.")
        .arg(MapPathText(path), bad.join(QStringLiteral(" and ")));
}

void TForm1::Information1Click() {
    PlayCue(kInfoCue);
    platform::ShowMessage(InfoTextForDisplay(ViewState.InfoText));
    if (ViewState.mapLoaded()) DrawMap();
}

QString TForm1::AboutText() {
    return QStringLiteral("Corvalind") + QString(45, QLatin1Char(' ')) +
           QStringLiteral("Version 2.0.0.6\n\n\n\n\n\n\n") +
           QStringLiteral("Copyright \u00A9 the VYL developers.\n"
                          "All rights reserved. Thermal maps are read, never changed.");
}

void TForm1::AboutVYL2Click() {
    PlayCue(kAboutCue);
    platform::ShowMessage(AboutText());
    ClearMapArea();
    if (ViewState.mapLoaded()) DrawMap();
}

void TForm1::Print1Click() {
    if (!ViewState.mapLoaded()) return;
    if (!ExecutePrintDialog(PrintDialog1)) return;
    // The page shows the client area as a fresh paint draws it, at its size on the screen.
    printPage(PaintOffScreen());
}

void TForm1::RenderClientArea(QPainter& painter) {
    surface_->renderAsShown(painter, QRect(0, 0, ClientWidth(), ClientHeight()));
}

QImage TForm1::PaintOffScreen() {
    const std::optional<mapview::DrawnView> shown = drawnView_;
    QImage page(ClientWidth(), ClientHeight(), QImage::Format_RGB32);
    {
        const platform::Surface::OffScreen offScreen(*surface_);
        FormPaint();
        QPainter painter(&page);
        RenderClientArea(painter);
    }
    drawnView_ = shown; // the screen still shows what it showed
    return page;
}

void TForm1::printPage(const QImage& page) {
    QPrinter& printer = PrintDialog1;
    const QString name = printer.outputFileName().isEmpty()
                             ? QStringLiteral("the printer \"%1\"").arg(printer.printerName())
                             : QStringLiteral("\"%1\"").arg(printer.outputFileName());
    QPainter painter;
    if (!painter.begin(&printer)) {
        // Qt gives no reason of its own; for a file, the file system has one.
        QString reason = QStringLiteral("the printer refused the job");
        if (!printer.outputFileName().isEmpty()) {
            QFile probe(printer.outputFileName());
            if (!probe.open(QIODevice::WriteOnly | QIODevice::Append)) reason = probe.errorString();
        } else if (printer.printerName().isEmpty()) {
            reason = QStringLiteral("no printer is set up");
        }
        throw std::runtime_error(
            QStringLiteral("Cannot print on %1: %2.").arg(name, reason).toStdString());
    }
    // At its size on the screen in inches.
    const double scale = double(printer.resolution()) / double(surface_->logicalDpiX());
    painter.scale(scale, scale);
    painter.drawImage(0, 0, page);
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw std::runtime_error(QStringLiteral("Printing on %1 failed: the job was not completed.")
                                     .arg(name)
                                     .toStdString());
}

void TForm1::Exit1Click() {
    TerminateProcess(0);
}

void TForm1::ShowColorMapsutVYL1Click() {
    ClearMapArea(); // the map is gone from the screen: no cell readout over the legend
    mapview::DrawLegend(Canvas(), ViewState, RadioGroup2->itemIndex());
    if (ViewState.mapLoaded()) Button1->setEnabled(true);
}
