// TForm1: painting, the operations the handlers share, and the handlers of the controls and
// of the commands other than printing. Construction and layout are in Unit1Layout.cpp, the
// mouse over the map in Unit1Mouse.cpp, printing in Unit1Print.cpp.
#include "app/Unit1.h"

#include "app/BuildJob.h"
#include "mapfile/MapFile.h"
#include "mapview/ColorMaps.h"
#include "mapview/MapArea.h"
#include "mapview/Overlays.h"
#include "mapview/Readout.h"
#include "platform/Canvas.h"
#include "platform/Platform.h"
#include "platform/RadioGroup.h"
#include "platform/Surface.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

TForm1* Form1 = nullptr;

namespace {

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

QString Quoted(const std::string& path) {
    return QLatin1Char('"') + MapPathText(path) + QLatin1Char('"');
}

} // namespace

void SetCaption(QLabel* label, const QString& text) {
    label->setText(text);
    label->resize(label->sizeHint().width(), 13);
}

platform::Canvas& TForm1::Canvas() {
    return surface_->canvas();
}

// ---- Painting ----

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

// ---- What several handlers call ----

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
    std::string error;
    bool drawn = false;
    const mapview::DisplayOptions options = CurrentOptions();
    drawnView_.reset();
    {
        const platform::HourGlassCursor busy;
        drawn = renderer_.DrawMap(Canvas(), ViewState, options, error);
    }
    if (drawn) {
        unreadableReported_ = false;
        drawnView_ =
            mapview::DrawnView{ViewState.CentreCol,   ViewState.CentreRow,   ViewState.Zoom,
                               ViewState.VisibleCols, ViewState.VisibleRows, options};
    } else {
        reportUnreadableMap(error);
    }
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
    if (s.SoundState == kSoundSilenced) return;
    // The folder the viewer was started in: opening a map elsewhere does not move the cues.
    const std::string path = soundFolder_.empty()
                                 ? std::string()
                                 : (std::filesystem::path(soundFolder_) / name).string();
    if (name != s.LastCue) s.SoundState = kSoundToLoad;
    if (s.SoundState != kSoundLoaded) {
        try {
            if (!MediaPlayer1 || path.empty()) throw platform::MediaDeviceError("no sound");
            MediaPlayer1->open(path);
            s.LastCue = name;
            s.SoundState = kSoundLoaded;
        } catch (const std::exception&) {
            s.SoundState = kSoundSilenced; // an ornament: silent for good, never reported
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

bool TForm1::OpenAsChosen(const std::string& path) {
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
    Export1->setEnabled(!Building());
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

void TForm1::Exit1Click() {
    // A build under way stops first, so that its temporary files go with it.
    build_.reset();
    TerminateProcess(0);
}

void TForm1::ShowColorMapsutVYL1Click() {
    ClearMapArea(); // the map is gone from the screen: no cell readout over the legend
    mapview::DrawLegend(Canvas(), ViewState, RadioGroup2->itemIndex());
    if (ViewState.mapLoaded()) Button1->setEnabled(true);
}
