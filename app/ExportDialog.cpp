#include "app/ExportDialog.h"

#include "export/GeoTiff.h"
#include "export/MapGrid.h"
#include "export/PngExport.h"
#include "fileio/Files.h"
#include "mapview/ColorMaps.h"
#include "platform/Platform.h"
#include "terrain/Terrain.h"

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

#include <memory>
#include <optional>
#include <utility>

namespace {

std::string Local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString Text(const std::string& s) {
    return QString::fromLocal8Bit(s.c_str());
}

// A file name field with its Browse... button: a file to write (the file dialog asks before
// replacing one), or one to read.
QHBoxLayout* FileRow(QWidget* dialog, QLineEdit* field, const QString& filter,
                     bool toRead = false) {
    auto* browse = new QPushButton(QStringLiteral("Browse..."));
    QObject::connect(browse, &QPushButton::clicked, dialog, [dialog, field, filter, toRead] {
        const QString file =
            toRead ? QFileDialog::getOpenFileName(dialog, QStringLiteral("Terrain Model"),
                                                  field->text(), filter)
                   : QFileDialog::getSaveFileName(dialog, QStringLiteral("Export To"),
                                                  field->text(), filter);
        if (!file.isEmpty()) field->setText(file);
    });
    auto* row = new QHBoxLayout;
    row->addWidget(field, 1);
    row->addWidget(browse);
    return row;
}

} // namespace

ExportReport RunExport(const std::string& map, const ExportChoices& c) {
    ExportReport report;
    std::string error;
    const std::optional<vylexport::MapGrid> grid = vylexport::LoadMapGrid(map, error);
    if (!grid) {
        report.errors << Text(error);
        return report;
    }
    auto done = [&](bool ok, const std::string& what) {
        if (ok)
            report.written << Text(what);
        else
            report.errors << Text(error);
    };
    if (!c.geotiff.isEmpty()) {
        const std::string out = Local(c.geotiff);
        done(vylexport::WriteGeoTiff(*grid, out, error), "wrote " + out);
    }
    if (!c.hotspots.isEmpty()) {
        const std::string out = Local(c.hotspots);
        auto spots = vylexport::FindHotspots(*grid, c.spots);
        if (!c.terrain.isEmpty()) {
            const std::shared_ptr<const terrain::Terrain> dem =
                terrain::Terrain::Open(Local(c.terrain), error);
            if (!dem) {
                report.errors << Text(error);
                return report;
            }
            if (const int off = vylexport::SetElevations(spots, *dem); off > 0)
                report.notes << QStringLiteral("%1 of the spots lie off the terrain model %2: "
                                               "their elevation is written as 0m.")
                                    .arg(off)
                                    .arg(c.terrain);
        }
        done(vylexport::WriteHotspots(spots, out, error),
             "wrote " + out + " (" + std::to_string(spots.size()) + " spots)");
    }
    if (!c.png.isEmpty()) {
        const std::string out = Local(c.png);
        done(vylexport::WritePng(*grid, c.colours, out, error),
             "wrote " + out + " and " + vylexport::WorldFilePath(out));
    }
    return report;
}

ExportDialog::ExportDialog(const QString& map, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Export"));
    const QFileInfo info(map);
    const QString base = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
    const vylexport::HotspotOptions spotDefaults;

    geotiffBox = new QGroupBox(QStringLiteral("GeoTIFF for GIS programs (climb and time "
                                              "information, WGS 84)"));
    geotiffBox->setCheckable(true);
    geotiffBox->setChecked(false);
    geotiff = new QLineEdit(base + QStringLiteral(".tif"));
    auto* geotiffLayout = new QVBoxLayout(geotiffBox);
    geotiffLayout->addLayout(FileRow(this, geotiff, QStringLiteral("GeoTIFF (*.tif *.tiff)")));

    pngBox = new QGroupBox(QStringLiteral("PNG in the viewer's colours, with a world file"));
    pngBox->setCheckable(true);
    pngBox->setChecked(false);
    png = new QLineEdit(base + QStringLiteral(".png"));
    colours = new QComboBox;
    colours->addItems(mapview::ColorMapItems());
    colours->setCurrentIndex(mapview::kTenColors);
    offset = new QDoubleSpinBox;
    offset->setRange(-2.5, 2.5);
    offset->setSingleStep(0.5);
    offset->setDecimals(1);
    offset->setSuffix(QStringLiteral(" m/s"));
    offset->setValue(0.0);
    auto* pngLayout = new QFormLayout(pngBox);
    pngLayout->addRow(FileRow(this, png, QStringLiteral("PNG (*.png)")));
    pngLayout->addRow(QStringLiteral("Color map:"), colours);
    pngLayout->addRow(QStringLiteral("Offset:"), offset);

    hotspotsBox =
        new QGroupBox(QStringLiteral("Thermal hotspots as CUP waypoints for a flight computer"));
    hotspotsBox->setCheckable(true);
    hotspotsBox->setChecked(true);
    hotspots = new QLineEdit(base + QStringLiteral("-hotspots.cup"));
    terrain = new QLineEdit;
    terrain->setPlaceholderText(QStringLiteral("without one every spot says 0m"));
    minClimb = new QDoubleSpinBox;
    minClimb->setRange(-3.5, 4.0);
    minClimb->setSingleStep(0.5);
    minClimb->setDecimals(1);
    minClimb->setSuffix(QStringLiteral(" m/s"));
    minClimb->setValue(spotDefaults.minClimb);
    minTimeInformation = new QSpinBox;
    minTimeInformation->setRange(1, 15);
    minTimeInformation->setValue(spotDefaults.minTimeInformation);
    maxSpots = new QSpinBox;
    maxSpots->setRange(1, 1000000);
    maxSpots->setValue(spotDefaults.max);
    auto* spotsLayout = new QFormLayout(hotspotsBox);
    spotsLayout->addRow(FileRow(this, hotspots, QStringLiteral("CUP waypoint files (*.cup)")));
    spotsLayout->addRow(QStringLiteral("Least climb (lower bound of the band):"), minClimb);
    spotsLayout->addRow(QStringLiteral("Least time information (1-15):"), minTimeInformation);
    spotsLayout->addRow(QStringLiteral("Spots at most (closer than 1 km merged):"), maxSpots);
    spotsLayout->addRow(QStringLiteral("Terrain model for their elevation:"),
                        FileRow(this, terrain,
                                QStringLiteral("Terrain models (*.tif *.tiff *.vrt *.hgt);;Any "
                                               "file (*)"),
                                true));

    exportButton = new QPushButton(QStringLiteral("Export"));
    exportButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(exportButton);
    buttons->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(geotiffBox);
    layout->addWidget(pngBox);
    layout->addWidget(hotspotsBox);
    layout->addLayout(buttons);
    resize(560, sizeHint().height());

    connect(exportButton, &QPushButton::clicked, this, [this] {
        platform::Guarded([this] {
            const std::pair<QGroupBox*, QLineEdit*> outputs[] = {
                {geotiffBox, geotiff}, {pngBox, png}, {hotspotsBox, hotspots}};
            bool any = false;
            for (const auto& [box, file] : outputs) {
                if (!box->isChecked()) continue;
                any = true;
                if (file->text().trimmed().isEmpty()) {
                    platform::ShowMessage(
                        QStringLiteral("Give the file to write for \"%1\".").arg(box->title()));
                    return;
                }
            }
            if (!any) {
                platform::ShowMessage(QStringLiteral("Choose at least one export."));
                return;
            }
            if (onExport && onExport(choices())) accept();
        });
    });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

ExportChoices ExportDialog::choices() const {
    ExportChoices c;
    if (geotiffBox->isChecked()) c.geotiff = geotiff->text().trimmed();
    if (pngBox->isChecked()) c.png = png->text().trimmed();
    if (hotspotsBox->isChecked()) {
        c.hotspots = hotspots->text().trimmed();
        c.terrain = terrain->text().trimmed();
    }
    c.colours.colorMap = colours->currentIndex();
    c.colours.offset = mapview::OffsetStepsForMetres(offset->value()).value_or(0);
    c.spots.minClimb = minClimb->value();
    c.spots.minTimeInformation = minTimeInformation->value();
    c.spots.max = maxSpots->value();
    return c;
}
