// TForm1: building a map from flight logs in the background while the map area shows it grow,
// and File > Export... of the map shown.
#include "app/Unit1.h"

#include "app/BuildDialog.h"
#include "app/BuildJob.h"
#include "app/ExportDialog.h"
#include "mapfile/MapFormat.h"
#include "platform/Platform.h"
#include "platform/RadioGroup.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

namespace {

const char* const kNoFileTitle = " Corvalind  ( No file loaded )";

QString Shown(const std::string& path) {
    return QFile::decodeName(path.c_str());
}

// Below the main window where the screen has room, so that it hides none of the map; else over
// the window's lower edge.
void PlaceBelow(const QWidget& main, QWidget& window) {
    const QRect frame = main.frameGeometry();
    const QSize size = window.frameGeometry().size();
    QPoint at(frame.left() + (frame.width() - size.width()) / 2, frame.bottom() + 8);
    const QScreen* screen = main.screen();
    if (screen && at.y() + size.height() > screen->availableGeometry().bottom())
        at.setY(frame.bottom() - size.height() - 40);
    window.move(at);
}

} // namespace

BuildDialog* TForm1::buildDialog() const {
    return buildDialog_;
}
BuildProgressWindow* TForm1::buildProgress() const {
    return buildProgress_;
}
BuildSummaryBox* TForm1::buildSummary() const {
    return buildSummary_;
}
ExportDialog* TForm1::exportDialog() const {
    return exportDialog_;
}

void TForm1::Build1Click() {
    OpenBuildDialog();
}

void TForm1::OpenBuildDialog(const std::optional<QStringList>& logs) {
    if (Building()) {
        platform::ShowMessage(QStringLiteral("A map is being built. Let it finish, or cancel it, "
                                             "before starting another."));
        return;
    }
    if (buildDialog_) {
        if (logs) buildDialog_->addLogs(*logs);
        buildDialog_->raise();
        buildDialog_->activateWindow();
        return;
    }
    auto* dialog = new BuildDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    BuildChoices choices = LoadBuildChoices();
    if (logs) choices.logs = *logs;
    dialog->setChoices(choices);
    dialog->onBuild = [this](const BuildChoices& c) { return StartBuild(c); };
    buildDialog_ = dialog;
    // Not exec(): the window's own loop goes on, and the build starts from the dialog's button.
    dialog->open();
}

bool TForm1::StartBuild(const BuildChoices& choices) {
    if (Building()) return false;
    QString error;
    std::optional<BuildRequest> request = ParseBuildChoices(choices, error);
    if (!request) {
        platform::ShowMessage(error);
        return false;
    }
    SaveBuildChoices(choices);
    if (buildSummary_) buildSummary_->close();
    beforeBuild_ = {ViewState.MapFileName, windowTitle(), ViewState.CentreCol, ViewState.CentreRow};
    liveMapShown_ = false;

    build_ = std::make_unique<BuildJob>(std::move(*request));
    build_->pacing = BuildPacing;
    build_->onProgress = [this](const BuildStatus& s) {
        platform::Guarded([&] { buildProgressed(s); });
    };
    build_->onLiveMap = [this] { platform::Guarded([this] { showLiveMap(); }); };
    build_->onFinished = [this] { platform::Guarded([this] { buildFinished(); }); };
    setBuildCommandsEnabled(false);

    buildProgress_ = new BuildProgressWindow(Shown(build_->request().request.output), this);
    buildProgress_->onCancel = [this] { CancelBuild(); };
    buildProgress_->adjustSize();
    PlaceBelow(*this, *buildProgress_);
    buildProgress_->show();
    build_->start();
    return true;
}

void TForm1::CancelBuild() {
    // Too late once the map is being written: the build then ends as usual.
    if (!build_ || !build_->cancel()) return;
    if (buildProgress_) {
        buildProgress_->status->setText(QStringLiteral("Cancelling..."));
        buildProgress_->cancelButton->setEnabled(false);
    }
}

void TForm1::setBuildCommandsEnabled(bool enabled) {
    Open1->setEnabled(enabled);
    Build1->setEnabled(enabled);
    Export1->setEnabled(enabled && ViewState.mapLoaded());
}

void TForm1::buildProgressed(const BuildStatus& status) {
    if (buildProgress_) buildProgress_->showStatus(status);
}

void TForm1::showLiveMap() {
    if (!build_) return;
    if (!liveMapShown_) {
        // The map is placed: the view goes to its middle, where the chosen centre lies.
        batchRedraws([this] {
            ScrollBar1->setValue(mapfile::kGridSize / 2);
            ScrollBar2->setValue(mapfile::kGridSize / 2);
        });
    }
    // Opened as a map of its own, so File > Open... keeps the file chosen last.
    if (!OpenMapFile(QFile::encodeName(build_->liveMapPath()).toStdString())) return;
    liveMapShown_ = true;
    setWindowTitle(QStringLiteral(" Corvalind  ( building ") +
                   Shown(build_->request().request.output) + QStringLiteral(" )"));
}

void TForm1::buildFinished() {
    // The job goes last: its temporary map stays until the window shows another.
    const std::unique_ptr<BuildJob> job = std::move(build_);
    if (buildProgress_) {
        buildProgress_->onCancel = nullptr;
        buildProgress_->hide();
        buildProgress_->deleteLater();
        buildProgress_ = nullptr;
    }
    setBuildCommandsEnabled(true);
    const BuildOutcome& out = job->outcome();
    const std::string& output = job->request().request.output;
    if (out.written) {
        if (!liveMapShown_)
            batchRedraws([this] {
                ScrollBar1->setValue(mapfile::kGridSize / 2);
                ScrollBar2->setValue(mapfile::kGridSize / 2);
            });
        liveMapShown_ = true; // whatever happens below, the map shown before is gone
        if (!OpenAsChosen(output)) restoreShownMap();
    } else {
        restoreShownMap();
    }
    if (out.cancelled) {
        if (OnBuildEnded) OnBuildEnded();
        return;
    }
    const QString headline =
        out.written ? QStringLiteral("The map %1 is built and open.").arg(Shown(output))
                    : QStringLiteral("No map was built: %1").arg(out.error);
    // The box comes after the map is on the screen, not in the same breath: what the user does
    // meanwhile is answered in between.
    QTimer::singleShot(0, this, [this, headline, lines = out.summary] {
        platform::Guarded([&] {
            auto* box = new BuildSummaryBox(headline, lines, this);
            buildSummary_ = box;
            PlaceBelow(*this, *box);
            box->show();
            if (OnBuildEnded) OnBuildEnded();
        });
    });
}

void TForm1::restoreShownMap() {
    if (!liveMapShown_) return; // the map area never left the map shown before
    liveMapShown_ = false;
    batchRedraws([this] {
        ScrollBar1->setValue(beforeBuild_.col);
        ScrollBar2->setValue(beforeBuild_.row);
    });
    if (beforeBuild_.path.empty() || !OpenMapFile(beforeBuild_.path)) {
        unloadMap();
        return;
    }
    setWindowTitle(beforeBuild_.title);
}

void TForm1::unloadMap() {
    TViewState& s = ViewState;
    s.MapFileName.clear();
    s.InfoText.clear();
    s.Header = {};
    setWindowTitle(QString::fromLatin1(kNoFileTitle));
    SetCaption(Label4, QString());
    SetCaption(Label1, QString());
    SetCaption(Label2, QString());
    RadioGroup1->setEnabled(false);
    RadioGroup2->setEnabled(false);
    RadioGroup3->setEnabled(false);
    CheckBox2->setEnabled(false);
    CheckBox3->setEnabled(false);
    UpDown1->setEnabled(false);
    Button1->setEnabled(false);
    Information1->setEnabled(false);
    Print1->setEnabled(false);
    Export1->setEnabled(false);
    ClearMapArea();
}

void TForm1::Export1Click() {
    if (!ViewState.mapLoaded() || Building() || exportDialog_) return;
    const std::string map = ViewState.MapFileName;
    auto* dialog = new ExportDialog(Shown(map), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->onExport = [](const vylexport::ExportRequest& request) {
        ExportReport report;
        {
            const platform::HourGlassCursor busy;
            report = RunWindowExport(request);
        }
        QStringList text;
        if (!report.written.isEmpty())
            text << QStringLiteral("Exported:") << report.written.join(QLatin1Char('\n'));
        if (!report.notes.isEmpty()) text << report.notes.join(QLatin1Char('\n'));
        if (!report.errors.isEmpty())
            text << QStringLiteral("Not exported:") << report.errors.join(QLatin1Char('\n'));
        platform::ShowMessage(text.join(QStringLiteral("\n\n")));
        // A failed export leaves the dialog open to choose another file.
        return report.errors.isEmpty();
    };
    exportDialog_ = dialog;
    dialog->open();
}
