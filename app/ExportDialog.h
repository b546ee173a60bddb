#pragma once
// File > Export...: the map shown, for other programs, as vyl-export writes it. The dialog only
// fills the export library's request: its outputs are the library's table of them (each one the
// window offers gets a box), its options and their ranges are vyl-export's.

#include "export/ExportRequest.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <string>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

struct ExportReport {
    QStringList written; // "wrote OUT.tif", as vyl-export says it
    QStringList notes;   // what was written with something missing
    QStringList errors;  // each names the file and the reason
};

// Runs the request and words its report for a message box: the notes as sentences.
ExportReport RunWindowExport(const vylexport::ExportRequest& request);

class ExportDialog : public QDialog {
public:
    // map: the file exported, whose name the outputs are proposed beside.
    explicit ExportDialog(const QString& map, QWidget* parent = nullptr);
    // What the controls ask for.
    vylexport::ExportRequest request() const;

    // Asked when "Export" is pressed with a request CheckExport accepts; the dialog closes
    // when it returns true.
    std::function<bool(const vylexport::ExportRequest&)> onExport;

    // The box of an output by its key in the library's table, and its file's field; nullptr
    // for one the window does not offer.
    QGroupBox* box(const std::string& key) const;
    QLineEdit* file(const std::string& key) const;

    QGroupBox* geotiffBox;
    QLineEdit* geotiff;
    QGroupBox* pngBox;
    QLineEdit* png;
    QGroupBox* hotspotsBox;
    QLineEdit* hotspots;
    QComboBox* colours;
    QDoubleSpinBox* offset;
    QLineEdit* terrain;
    QDoubleSpinBox* minClimb;
    QSpinBox* minTimeInformation;
    QSpinBox* maxSpots;
    QPushButton* exportButton;
    QPushButton* cancelButton;

private:
    void addOutputs(QVBoxLayout* layout, const QString& base);
    QGroupBox* colourOptions();
    QGroupBox* spotOptions();
    void addButtons(QVBoxLayout* layout);
    // The option groups are usable while an output that reads them is chosen.
    void enableOptions();
    void exportPressed();

    QString map_;
    std::map<std::string, std::pair<QGroupBox*, QLineEdit*>> outputs_;
    QGroupBox* colourBox_ = nullptr;
    QGroupBox* spotBox_ = nullptr;
};
