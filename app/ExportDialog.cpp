/*
 * Lets the user choose output files and options for one map and turns the controls into an export
 * request. The constructor builds a checkable box with a file field for each titled format of the
 * library's table, then the option groups and the buttons, and last enables the groups that the
 * ticked outputs read. outputs_ ties a format's key to its two controls; enabling, lookup and
 * request() all go through it. Pressing Export builds a request, has it checked and hands it to
 * onExport, while RunWindowExport runs a request and turns the resulting messages into Qt text.
 */
#include "app/ExportDialog.h"

#include "mapview/ColorMaps.h"
#include "platform/Platform.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The export library takes paths as byte strings, so the name is encoded as Qt encodes file names
// for the system.
std::string Local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString Text(const std::string& s) {
    return QString::fromLocal8Bit(s.c_str());
}

// end is appended to every line, which lets one helper serve both finished sentences and lines
// that still need their full stop.
QStringList Texts(const std::vector<std::string>& lines, const char* end = "") {
    QStringList out;
    for (const std::string& line : lines)
        out << Text(line) + QLatin1String(end);
    return out;
}

// A file name field with its Browse... button: a file to write (the file dialog asks before
// replacing one), or one to read.
QHBoxLayout* FileRow(QWidget* dialog, QLineEdit* field, const QString& filter,
                     bool toRead = false) {
    // The button and the row start without a parent; they get their owner when the caller puts the
    // returned row into a layout of the dialog.
    auto* browse = new QPushButton(QStringLiteral("Browse..."));
    QObject::connect(browse, &QPushButton::clicked, dialog, [dialog, field, filter, toRead] {
        const QString file =
            toRead ? QFileDialog::getOpenFileName(dialog, QStringLiteral("Terrain Model"),
                                                  field->text(), filter)
                   : QFileDialog::getSaveFileName(dialog, QStringLiteral("Export To"),
                                                  field->text(), filter);
        // A cancelled file dialog returns an empty name, and the field then keeps what it had.
        if (!file.isEmpty()) field->setText(file);
    });
    auto* row = new QHBoxLayout;
    row->addWidget(field, 1);
    row->addWidget(browse);
    return row;
}

QDoubleSpinBox* MetresPerSecond(vylexport::NumberLimits limits, double value) {
    auto* box = new QDoubleSpinBox;
    // The range goes in before the value: a new spin box spans 0 to 99.99 and setValue clamps to
    // the range in force, so a negative start value would become 0.
    box->setRange(limits.lo, limits.hi);
    box->setSingleStep(0.5);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" m/s"));
    box->setValue(value);
    return box;
}

QSpinBox* Whole(vylexport::WholeLimits limits, int value) {
    auto* box = new QSpinBox;
    box->setRange(limits.lo, limits.hi);
    box->setValue(value);
    return box;
}

// Which options the chosen outputs read.
bool Reads(const std::string& key, bool vylexport::ExportFormat::*uses) {
    // uses points to one of the format's bool members, so the same lookup answers for colours,
    // spots and terrain. A key missing from the table counts as not reading the option.
    const vylexport::ExportFormat* f = vylexport::FindExportFormat(key);
    return f && f->*uses;
}

} // namespace

ExportReport RunWindowExport(const vylexport::ExportRequest& request) {
    const vylexport::ExportReport r = vylexport::RunExport(request);
    return {Texts(r.written), Texts(r.notes, "."), Texts(r.errors)};
}

ExportDialog::ExportDialog(const QString& map, QWidget* parent) : QDialog(parent), map_(map) {
    setWindowTitle(QStringLiteral("Export"));
    // The proposed names drop just the last suffix and stand in the map's own folder: for
    // /maps/day.one.vyl the base is /maps/day.one, to which each format adds its suffix.
    const QFileInfo info(map);
    auto* layout = new QVBoxLayout(this);
    addOutputs(layout, info.absolutePath() + QLatin1Char('/') + info.completeBaseName());
    layout->addWidget(colourBox_ = colourOptions());
    layout->addWidget(spotBox_ = spotOptions());
    addButtons(layout);
    resize(560, sizeHint().height());
    // Comes last because it uses both option groups and the ticks set in addOutputs.
    enableOptions();
}

void ExportDialog::addOutputs(QVBoxLayout* layout, const QString& base) {
    for (const vylexport::ExportFormat& f : vylexport::ExportFormats()) {
        // A format without a title gets no box and no entry in outputs_, so box() and file()
        // return nullptr for it.
        if (!f.title) continue;
        auto* box = new QGroupBox(QString::fromUtf8(f.title));
        box->setCheckable(true);
        // The spots are what a pilot most often takes away.
        box->setChecked(std::string_view(f.key) == "hotspots");
        auto* field = new QLineEdit(base + QString::fromUtf8(f.suffix));
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->addLayout(FileRow(this, field, QString::fromUtf8(f.filter)));
        // Connected after the initial tick is set: toggled would otherwise call enableOptions
        // while colourBox_ and spotBox_ are still null.
        connect(box, &QGroupBox::toggled, this, [this] { enableOptions(); });
        outputs_[f.key] = {box, field};
        layout->addWidget(box);
    }
    // Outside the loop, box is the lookup method again, not the loop's local group box. These
    // members are shortcuts into outputs_ and do not own the controls.
    geotiffBox = box("geotiff");
    geotiff = file("geotiff");
    pngBox = box("png");
    png = file("png");
    hotspotsBox = box("hotspots");
    hotspots = file("hotspots");
}

QGroupBox* ExportDialog::colourOptions() {
    auto* group = new QGroupBox(QStringLiteral("Colours of the pictures"));
    colours = new QComboBox;
    colours->addItems(mapview::ColorMapItems());
    // Needs the items in place first, since an empty combo box has no such index to select.
    colours->setCurrentIndex(mapview::kTenColors);
    offset = MetresPerSecond(vylexport::kOffsetLimits, 0.0);
    // Replaces the 0.5 step that MetresPerSecond sets for its boxes.
    offset->setSingleStep(vylexport::kOffsetStep);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Color map:"), colours);
    form->addRow(QStringLiteral("Offset:"), offset);
    return group;
}

QGroupBox* ExportDialog::spotOptions() {
    // The start values come from the library's default options, so a changed default shows up here
    // without an edit.
    const vylexport::HotspotOptions defaults;
    auto* group = new QGroupBox(QStringLiteral("Hotspots"));
    terrain = new QLineEdit;
    // A placeholder is not part of text(), so an untouched field still yields an empty terrain
    // path.
    terrain->setPlaceholderText(QStringLiteral("without one every spot says 0m"));
    minClimb = MetresPerSecond(vylexport::kMinClimbLimits, defaults.minClimb);
    minTimeInformation = Whole(vylexport::kMinTimeInformationLimits, defaults.minTimeInformation);
    maxSpots = Whole(vylexport::kMaxSpotsLimits, defaults.max);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Least climb (lower bound of the band):"), minClimb);
    form->addRow(QStringLiteral("Least time information (1-15):"), minTimeInformation);
    form->addRow(QStringLiteral("Spots at most (closer than 1 km merged):"), maxSpots);
    form->addRow(QStringLiteral("Terrain model for their elevation (CUP):"),
                 FileRow(this, terrain,
                         QStringLiteral("Terrain models (*.tif *.tiff *.vrt *.hgt);;Any file (*)"),
                         true));
    return group;
}

void ExportDialog::addButtons(QVBoxLayout* layout) {
    exportButton = new QPushButton(QStringLiteral("Export"));
    // Makes Enter in the dialog press Export.
    exportButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(exportButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    connect(exportButton, &QPushButton::clicked, this,
            [this] { platform::Guarded([this] { exportPressed(); }); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QGroupBox* ExportDialog::box(const std::string& key) const {
    const auto it = outputs_.find(key);
    return it == outputs_.end() ? nullptr : it->second.first;
}

QLineEdit* ExportDialog::file(const std::string& key) const {
    const auto it = outputs_.find(key);
    return it == outputs_.end() ? nullptr : it->second.second;
}

// Runs at construction and after every tick change. One ticked output that reads a group is enough
// to enable it; with nothing ticked both are disabled, though their controls keep their values.
void ExportDialog::enableOptions() {
    bool colour = false, spots = false;
    for (const auto& [key, output] : outputs_) {
        if (!output.first->isChecked()) continue;
        colour = colour || Reads(key, &vylexport::ExportFormat::usesColours);
        spots = spots || Reads(key, &vylexport::ExportFormat::usesSpots);
    }
    colourBox_->setEnabled(colour);
    spotBox_->setEnabled(spots);
}

void ExportDialog::exportPressed() {
    // Built once, so that the request checked is the very one handed to onExport.
    const vylexport::ExportRequest r = request();
    if (const std::string why = CheckExport(r, vylexport::ExportWording::Window); !why.empty()) {
        platform::ShowMessage(Text(why));
        return;
    }
    // With no onExport set, or when it returns false, the dialog stays open with its entries, and
    // the user can change them and press again.
    if (onExport && onExport(r)) accept();
}

vylexport::ExportRequest ExportDialog::request() const {
    vylexport::ExportRequest r;
    r.maps = {Local(map_)};
    bool elevations = false;
    for (const auto& [key, output] : outputs_) {
        if (!output.first->isChecked()) continue;
        // A ticked output with a blank name still gets its entry, holding an empty path; an
        // unticked one gets none.
        r.outputs[key] = Local(output.second->text().trimmed());
        elevations = elevations || Reads(key, &vylexport::ExportFormat::takesTerrain);
    }
    // The terrain model is asked for only by the outputs that write elevations.
    if (elevations) r.terrain = Local(terrain->text().trimmed());
    // The position in the list is itself the colour map's number, so the order of ColorMapItems
    // matters here.
    r.colours.colorMap = colours->currentIndex();
    // The box holds metres per second while the request wants offset steps; a value that yields no
    // step count is sent as 0.
    r.colours.offset = mapview::OffsetStepsForMetres(offset->value()).value_or(0);
    // The option values are filled in even when their group is disabled; which outputs are ticked
    // makes no difference here, unlike for the terrain path.
    r.spots.minClimb = minClimb->value();
    r.spots.minTimeInformation = minTimeInformation->value();
    r.spots.max = maxSpots->value();
    return r;
}
