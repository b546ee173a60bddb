/*
 * Shows the three windows of a build: the form that gathers its choices, the progress display and
 * the closing summary. The form's constructor creates the controls, then connects them, then loads
 * default choices, because the handlers touch controls from several boxes. setChoices() and
 * choices() convert between the controls and BuildChoices, while updateEnabled() greys what the
 * present choices leave unused. The windows do no building themselves: they pass the choices, or
 * the wish to cancel, to callbacks set by their owner.
 */
#include "app/BuildDialog.h"

#include "flightlog/LogReader.h"
#include "flightlog/PolarTable.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// "*.igc *.IGC *.gpx *.GPX": the file dialog's filter, in either case.
QString LogPatterns() {
    QStringList patterns;
    for (const std::string& p : flightlog::FlightLogPatterns())
        patterns << QString::fromStdString(p) << QString::fromStdString(p).toUpper();
    return patterns.join(' ');
}

// Keeps the local files and folders of a drop and skips other links, such as a web address dragged
// from a browser. Extensions are not checked here. Missing data or data without links gives an
// empty list, which both drag handlers take as nothing to add.
QStringList DroppedPaths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

// A row of a group box: the radio button, then what it takes.
QHBoxLayout* Row(QWidget* first, QWidget* second = nullptr) {
    auto* row = new QHBoxLayout;
    row->addWidget(first);
    if (second) row->addWidget(second, 1);
    return row;
}

// For "/maps/alps.vyl" this gives "/maps", so browsing starts beside the file already named. An
// empty path gives an empty string, which leaves the starting folder to the file dialog.
QString StartFolder(const QString& path) {
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

} // namespace

// ---- The dialog ----

BuildDialog::BuildDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Build Map from Flight Logs"));
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    // The stretch factor gives the log list the extra height when the dialog is enlarged; the
    // other boxes keep theirs.
    layout->addWidget(logsBox(), 1);
    layout->addWidget(airportsBox());
    layout->addWidget(polarBox());
    layout->addWidget(placementBox());
    layout->addWidget(timeBox());
    layout->addWidget(terrainBox());
    layout->addWidget(outputBox());
    layout->addLayout(buttonRow());
    resize(560, minimumSizeHint().height());
    // The control pointers have no value until the box functions above have run, so nothing may be
    // connected before them.
    connectBrowsing();
    for (QRadioButton* b :
         {polarByType, polarFromTable, polarFromPoints, placeAutomatically, placeAtCentre})
        connect(b, &QRadioButton::toggled, this, [this] { updateEnabled(); });
    connect(buildButton, &QPushButton::clicked, this, [this] { build(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Must stay last: checking a radio button here already fires toggled and so updateEnabled(),
    // which reads controls of the log, polar, placement and terrain boxes. It also gives each
    // radio group its first checked button.
    setChoices({});
}

QGroupBox* BuildDialog::logsBox() {
    auto* box = new QGroupBox(QStringLiteral("Flight logs (IGC files and folders; drop them "
                                             "here)"));
    // Controls are created without a parent; the box's layout hands them to the box, which then
    // deletes them with the dialog. The same holds in the box functions below.
    logList = new QListWidget;
    logList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    logList->setMinimumHeight(90);
    addFiles = new QPushButton(QStringLiteral("Add Files..."));
    addFolder = new QPushButton(QStringLiteral("Add Folder..."));
    removeLogs = new QPushButton(QStringLiteral("Remove"));
    auto* logButtons = new QVBoxLayout;
    logButtons->addWidget(addFiles);
    logButtons->addWidget(addFolder);
    logButtons->addWidget(removeLogs);
    logButtons->addStretch();
    auto* logsLayout = new QHBoxLayout(box);
    logsLayout->addWidget(logList, 1);
    logsLayout->addLayout(logButtons);

    return box;
}

QGroupBox* BuildDialog::airportsBox() {
    auto* box = new QGroupBox(QStringLiteral("Airports (a CUP waypoint file; optional)"));
    airports = new QLineEdit;
    browseAirports = new QPushButton(QStringLiteral("Browse..."));
    auto* airportsLayout = new QHBoxLayout(box);
    airportsLayout->addWidget(airports, 1);
    airportsLayout->addWidget(browseAirports);

    return box;
}

QGroupBox* BuildDialog::polarBox() {
    auto* box = new QGroupBox(QStringLiteral("Polar"));
    polarByType =
        new QRadioButton(QStringLiteral("From each log's aircraft (its type or its flight)"));
    polarFromTable = new QRadioButton(QStringLiteral("From the table:"));
    polarName = new QComboBox;
    // The entry's name is the item's text, and that text, not its index, is what choices()
    // returns. Saved choices therefore survive a reordering of the table.
    for (const flightlog::PolarEntry& e : flightlog::PolarTable())
        polarName->addItem(QString::fromUtf8(e.name));
    polarFromPoints = new QRadioButton(QStringLiteral("Three points (km/h, m/s):"));
    polarPoints = new QLineEdit;
    polarPoints->setPlaceholderText(QStringLiteral("90,0.7,130,1.1,170,2.0"));
    // The group makes the three buttons exclude one another, which setChoices() relies on. It
    // draws nothing and belongs to the dialog, not to the box.
    auto* polarGroup = new QButtonGroup(this);
    polarGroup->addButton(polarByType);
    polarGroup->addButton(polarFromTable);
    polarGroup->addButton(polarFromPoints);
    auto* polarLayout = new QVBoxLayout(box);
    polarLayout->addLayout(Row(polarByType));
    polarLayout->addLayout(Row(polarFromTable, polarName));
    polarLayout->addLayout(Row(polarFromPoints, polarPoints));

    return box;
}

QGroupBox* BuildDialog::placementBox() {
    auto* box = new QGroupBox(QStringLiteral("Placement"));
    placeAutomatically =
        new QRadioButton(QStringLiteral("Automatic: the 300 x 300 km square with the most time"));
    placeAtCentre = new QRadioButton(QStringLiteral("Centre (decimal degrees, north, east):"));
    centre = new QLineEdit;
    centre->setPlaceholderText(QStringLiteral("46.2, 12.8"));
    auto* placeGroup = new QButtonGroup(this);
    placeGroup->addButton(placeAutomatically);
    placeGroup->addButton(placeAtCentre);
    auto* placeLayout = new QVBoxLayout(box);
    placeLayout->addLayout(Row(placeAutomatically));
    placeLayout->addLayout(Row(placeAtCentre, centre));

    return box;
}

QGroupBox* BuildDialog::timeBox() {
    auto* box = new QGroupBox(QStringLiteral("Season and time of day (optional)"));
    months = new QLineEdit;
    months->setPlaceholderText(QStringLiteral("all; e.g. 5-7, or 11-2 through the new year"));
    dates = new QLineEdit;
    dates->setPlaceholderText(QStringLiteral("all; e.g. 2025-05-01..2025-07-31"));
    hoursAfterSunrise = new QLineEdit;
    hoursAfterSunrise->setPlaceholderText(QStringLiteral("all; e.g. 2-6"));
    auto* timeLayout = new QFormLayout(box);
    timeLayout->addRow(QStringLiteral("Months:"), months);
    timeLayout->addRow(QStringLiteral("Dates:"), dates);
    timeLayout->addRow(QStringLiteral("Hours after sunrise:"), hoursAfterSunrise);

    return box;
}

QGroupBox* BuildDialog::terrainBox() {
    auto* box = new QGroupBox(
        QStringLiteral("Terrain model (optional: GeoTIFF, VRT or any raster GDAL reads)"));
    terrain = new QLineEdit;
    browseTerrain = new QPushButton(QStringLiteral("Browse..."));
    triggerPoints = new QCheckBox(
        QStringLiteral("Place thermals where their air left the ground (trigger points)"));
    auto* terrainRow = new QHBoxLayout;
    terrainRow->addWidget(terrain, 1);
    terrainRow->addWidget(browseTerrain);
    auto* terrainLayout = new QVBoxLayout(box);
    terrainLayout->addLayout(terrainRow);
    terrainLayout->addWidget(triggerPoints);

    return box;
}

QGroupBox* BuildDialog::outputBox() {
    auto* box = new QGroupBox(QStringLiteral("Map file to write"));
    output = new QLineEdit;
    browseOutput = new QPushButton(QStringLiteral("Browse..."));
    auto* outputLayout = new QHBoxLayout(box);
    outputLayout->addWidget(output, 1);
    outputLayout->addWidget(browseOutput);

    return box;
}

QBoxLayout* BuildDialog::buttonRow() {
    buildButton = new QPushButton(QStringLiteral("Build"));
    buildButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(buildButton);
    buttons->addWidget(cancelButton);

    return buttons;
}

// The buttons that add and remove logs and browse for files.
void BuildDialog::connectBrowsing() {
    connect(addFiles, &QPushButton::clicked, this, [this] {
        // A cancelled dialog returns an empty list, and addLogs() then adds nothing.
        addLogs(QFileDialog::getOpenFileNames(
            this, QStringLiteral("Add Flight Logs"), QString(),
            QStringLiteral("Flight logs (%1);;Any file (*)").arg(LogPatterns())));
    });
    connect(addFolder, &QPushButton::clicked, this, [this] {
        const QString folder =
            QFileDialog::getExistingDirectory(this, QStringLiteral("Add a Folder of Flight Logs"));
        if (!folder.isEmpty()) addLogs({folder});
    });
    connect(removeLogs, &QPushButton::clicked, this, [this] {
        // Deleting a list item also takes it out of the list. selectedItems() returns a list of
        // its own, so the deletions do not disturb the loop over it. The Remove button is then
        // refreshed for whatever selection is left.
        qDeleteAll(logList->selectedItems());
        updateEnabled();
    });
    connect(logList, &QListWidget::itemSelectionChanged, this, [this] { updateEnabled(); });
    connect(browseAirports, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(
            this, QStringLiteral("Airport File"), StartFolder(airports->text()),
            QStringLiteral("CUP waypoint files (*.cup *.CUP);;Any file (*)"));
        // An empty name means the dialog was cancelled; the path already in the field is kept.
        if (!file.isEmpty()) airports->setText(file);
    });
    connect(browseTerrain, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(
            this, QStringLiteral("Terrain Model"), StartFolder(terrain->text()),
            QStringLiteral("Terrain models (*.tif *.tiff *.vrt *.hgt *.dem *.asc *.TIF);;Any file "
                           "(*)"));
        if (!file.isEmpty()) terrain->setText(file);
    });
    // setText() emits textChanged too, so a model chosen with Browse, typed by hand or loaded by
    // setChoices() enables the trigger point box by this one connection.
    connect(terrain, &QLineEdit::textChanged, this, [this] { updateEnabled(); });
    connect(browseOutput, &QPushButton::clicked, this, [this] {
        // A dialog object is used instead of the static getSaveFileName() because only the object
        // takes a default suffix: typing "alps" gives "alps.vyl".
        QFileDialog dialog(this, QStringLiteral("Map File to Write"), StartFolder(output->text()),
                           QStringLiteral("Corvalind files (*.vyl)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("vyl"));
        if (!output->text().isEmpty()) dialog.selectFile(output->text());
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            output->setText(dialog.selectedFiles().first());
    });
}

// Replaces all that the dialog shows, the log list included. Choices that contradict one another
// are shown as they are; nothing is checked until the build is asked for.
void BuildDialog::setChoices(const BuildChoices& c) {
    logList->clear();
    addLogs(c.logs);
    airports->setText(c.airports);
    // In an exclusive group Qt ignores unchecking the checked button; it gives way only when
    // another is checked. Going from GliderType to Points, the first call does nothing, the second
    // changes nothing, and the third checks polarFromPoints and so clears polarByType. The order
    // of the three calls therefore does not matter.
    polarByType->setChecked(c.polarFrom == BuildChoices::PolarFrom::GliderType);
    polarFromTable->setChecked(c.polarFrom == BuildChoices::PolarFrom::Table);
    polarFromPoints->setChecked(c.polarFrom == BuildChoices::PolarFrom::Points);
    // findText() returns -1 for a name the table does not hold, or for none saved yet; the first
    // entry is then shown.
    const int entry = polarName->findText(c.polarName);
    polarName->setCurrentIndex(entry >= 0 ? entry : 0);
    polarPoints->setText(c.polarPoints);
    placeAutomatically->setChecked(c.automaticPlacement);
    placeAtCentre->setChecked(!c.automaticPlacement);
    centre->setText(c.centre);
    months->setText(c.months);
    dates->setText(c.dates);
    hoursAfterSunrise->setText(c.hoursAfterSunrise);
    terrain->setText(c.terrain);
    triggerPoints->setChecked(c.triggerPoints);
    output->setText(c.output);
    // Setters that change nothing send no signal, so the enabled states are brought up to date
    // once more here.
    updateEnabled();
}

// Reads the controls as they stand, greyed ones included: the points typed earlier are returned
// even when the polar comes from the table, so they can be saved and shown again. The parser of
// the choices looks only at the source selected.
BuildChoices BuildDialog::choices() const {
    BuildChoices c;
    for (int i = 0; i < logList->count(); ++i)
        c.logs << logList->item(i)->text();
    c.airports = airports->text().trimmed();
    c.polarFrom = polarFromTable->isChecked()    ? BuildChoices::PolarFrom::Table
                  : polarFromPoints->isChecked() ? BuildChoices::PolarFrom::Points
                                                 : BuildChoices::PolarFrom::GliderType;
    c.polarName = polarName->currentText();
    c.polarPoints = polarPoints->text().trimmed();
    c.automaticPlacement = !placeAtCentre->isChecked();
    c.centre = centre->text().trimmed();
    c.months = months->text().trimmed();
    c.dates = dates->text().trimmed();
    c.hoursAfterSunrise = hoursAfterSunrise->text().trimmed();
    c.terrain = terrain->text().trimmed();
    // A tick left in the greyed box does not count: without a terrain model this is false, so the
    // dialog does not ask for trigger points that lack the ground they need.
    c.triggerPoints = triggerPoints->isChecked() && !c.terrain.isEmpty();
    c.output = output->text().trimmed();
    return c;
}

// Paths are compared as text, against the list as it grows, so one given twice in the same call is
// also added once. A file inside a listed folder is a different text and gets its own entry.
void BuildDialog::addLogs(const QStringList& paths) {
    for (const QString& path : paths)
        if (!path.isEmpty() && logList->findItems(path, Qt::MatchExactly).isEmpty())
            logList->addItem(path);
    updateEnabled();
}

// Derives each state afresh from the controls, so it may be called at any time and any number of
// times once they exist. Disabling a field keeps its content. A new rule here also needs a signal
// that leads to this method.
void BuildDialog::updateEnabled() {
    removeLogs->setEnabled(!logList->selectedItems().isEmpty());
    polarName->setEnabled(polarFromTable->isChecked());
    polarPoints->setEnabled(polarFromPoints->isChecked());
    centre->setEnabled(placeAtCentre->isChecked());
    // Trigger points need the ground: without a model the box keeps its tick for when one
    // is given, but greyed.
    triggerPoints->setEnabled(!terrain->text().trimmed().isEmpty());
}

void BuildDialog::build() {
    platform::Guarded([this] {
        // When onBuild is unset or returns false the dialog stays open with its entries, so the
        // user can correct them and press Build again.
        if (onBuild && onBuild(choices())) accept();
    });
}

// Qt delivers the drop only if the drag was accepted here. One local path is enough; dropEvent()
// filters the same data again and adds just the local ones.
void BuildDialog::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedPaths(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void BuildDialog::dropEvent(QDropEvent* event) {
    const QStringList paths = DroppedPaths(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    addLogs(paths);
}

// ---- Progress ----

BuildProgressWindow::BuildProgressWindow(const QString& output, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Building %1").arg(QFileInfo(output).fileName()));
    setModal(false);
    // The path is shown as plain text because a label left to itself guesses the format, and a
    // file name that looks like markup would be rendered as such.
    auto* what = new QLabel(QStringLiteral("Building %1").arg(output));
    what->setTextFormat(Qt::PlainText);
    bar = new QProgressBar;
    // A thousand steps let the bar move by tenths of a percent.
    bar->setRange(0, 1000);
    bar->setValue(0);
    status = new QLabel(QStringLiteral("Starting..."));
    status->setTextFormat(Qt::PlainText);
    cancelButton = new QPushButton(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(what);
    layout->addWidget(bar);
    layout->addWidget(status);
    layout->addLayout(buttons);
    setMinimumWidth(420);
    // Goes through the virtual reject(), so the button acts just as Escape and closing the window
    // do.
    connect(cancelButton, &QPushButton::clicked, this, [this] { reject(); });
}

void BuildProgressWindow::showStatus(const BuildStatus& s) {
    // Adding 0.5 before the cast rounds to the nearest step: 0.4567 gives 456.7, then 457.2, and
    // the bar shows 457.
    bar->setValue(static_cast<int>(s.fraction * 1000.0 + 0.5));
    // The floor of a millisecond keeps the rates below from dividing by zero in a report made
    // right at the start.
    const double seconds = std::max(s.seconds, 1e-3);
    const double megabytes = static_cast<double>(s.bytesRead) / 1e6;
    // Each arg() fills the lowest marker left, so their order must follow the numbers. With
    // 25,000,000 bytes after 2 seconds the text reads "25.0 MB read: 12.5 MB/s"; a megabyte is a
    // million bytes here.
    QString text = QStringLiteral("%1 of %2 logs, %3 MB read: %4 MB/s")
                       .arg(s.logsDone)
                       .arg(s.logsTotal)
                       .arg(megabytes, 0, 'f', 1)
                       .arg(megabytes / seconds, 0, 'f', 1);
    // The rate is left out until fixes have been counted, rather than shown as zero. The cast
    // drops the fraction: 1001 fixes in 2 seconds read as 500.
    if (s.fixes > 0)
        text += QStringLiteral(", %1 fixes/s")
                    .arg(static_cast<qlonglong>(static_cast<double>(s.fixes) / seconds));
    status->setText(text);
}

// Escape and the window's close button arrive here as well. QDialog::reject() is deliberately not
// called, so the window stays visible, Qt ignores the close, and the owner has to remove the
// window when the build ends.
void BuildProgressWindow::reject() {
    // The window goes with the build, not before: Cancel asks the build to stop.
    if (onCancel) platform::Guarded([this] { onCancel(); });
}

// ---- Summary ----

BuildSummaryBox::BuildSummaryBox(const QString& title, const QStringList& lines, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("VYL"));
    // The box deletes itself when closed, so it must be created with new, and a pointer to it must
    // not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    headline = new QLabel(title);
    headline->setTextFormat(Qt::PlainText);
    text = new QPlainTextEdit;
    text->setReadOnly(true);
    // Unwrapped lines in a fixed-width font keep the columns of the summary aligned; long lines
    // scroll sideways instead.
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setPlainText(lines.join(QLatin1Char('\n')));
    copyButton = new QPushButton(QStringLiteral("Copy"));
    closeButton = new QPushButton(QStringLiteral("Close"));
    closeButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(copyButton);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headline);
    layout->addWidget(text, 1);
    layout->addLayout(buttons);
    resize(760, 320);
    // Copies the whole text, whatever part of it is selected.
    connect(copyButton, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(text->toPlainText()); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
}
