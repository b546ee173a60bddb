#pragma once
// File > Export...: the map shown, for other programs, as vyl-export writes it: a GeoTIFF for GIS
// programs, a PNG in the viewer's colours with a world file, the strongest thermals as CUP
// waypoints for a flight computer. The options and their defaults are vyl-export's.

#include "export/Hotspots.h"
#include "mapview/DisplayOptions.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

struct ExportChoices {
    QString geotiff; // each empty when it is not to be written
    QString png;
    QString hotspots;
    QString terrain; // a terrain model for the spots' elevation; empty for none
    vylexport::HotspotOptions spots;
    mapview::DisplayOptions colours; // the colour map and the offset
};

struct ExportReport {
    QStringList written; // "wrote OUT.tif", as vyl-export says it
    QStringList notes;   // what was written with something missing
    QStringList errors;  // each names the file and the reason
};

// Reads the map and writes each output chosen.
ExportReport RunExport(const std::string& map, const ExportChoices& choices);

class ExportDialog : public QDialog {
public:
    // map: the file exported, whose name the outputs are proposed beside.
    explicit ExportDialog(const QString& map, QWidget* parent = nullptr);
    ExportChoices choices() const;

    // Asked when "Export" is pressed; the dialog closes when it returns true.
    std::function<bool(const ExportChoices&)> onExport;

    QGroupBox* geotiffBox;
    QLineEdit* geotiff;
    QGroupBox* pngBox;
    QLineEdit* png;
    QComboBox* colours;
    QDoubleSpinBox* offset;
    QGroupBox* hotspotsBox;
    QLineEdit* hotspots;
    QLineEdit* terrain;
    QDoubleSpinBox* minClimb;
    QSpinBox* minTimeInformation;
    QSpinBox* maxSpots;
    QPushButton* exportButton;
    QPushButton* cancelButton;
};
