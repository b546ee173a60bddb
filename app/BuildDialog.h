#pragma once
// The windows of a build from flight logs: the dialog where the user chooses what to build, the
// progress window with Cancel while it runs, and the summary box when it ends.

#include "app/BuildChoices.h"
#include "app/BuildJob.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

class BuildDialog : public QDialog {
public:
    explicit BuildDialog(QWidget* parent = nullptr);

    void setChoices(const BuildChoices& choices);
    BuildChoices choices() const;
    // Adds files and folders to the list, each once.
    void addLogs(const QStringList& paths);

    // Asked when "Build" is pressed; the dialog closes when it returns true.
    std::function<bool(const BuildChoices&)> onBuild;

    // Its controls, for tests that drive it.
    QListWidget* logList;
    QPushButton* addFiles;
    QPushButton* addFolder;
    QPushButton* removeLogs;
    QLineEdit* airports;
    QPushButton* browseAirports;
    QRadioButton* polarByType;
    QRadioButton* polarFromTable;
    QComboBox* polarName;
    QRadioButton* polarFromPoints;
    QLineEdit* polarPoints;
    QRadioButton* placeAutomatically;
    QRadioButton* placeAtCentre;
    QLineEdit* centre;
    QLineEdit* months;
    QLineEdit* dates;
    QLineEdit* hoursAfterSunrise;
    QLineEdit* terrain;
    QPushButton* browseTerrain;
    QCheckBox* triggerPoints;
    QLineEdit* output;
    QPushButton* browseOutput;
    QPushButton* buildButton;
    QPushButton* cancelButton;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The dialog's parts, top to bottom.
    QGroupBox* logsBox();
    QGroupBox* airportsBox();
    QGroupBox* polarBox();
    QGroupBox* placementBox();
    QGroupBox* timeBox();
    QGroupBox* terrainBox();
    QGroupBox* outputBox();
    QBoxLayout* buttonRow();
    void connectBrowsing();
    void build();
    void updateEnabled();
};

// Where a build stands: a bar, logs done of all, megabytes and fixes a second, and Cancel. Not
// modal: the map area goes on answering while the map grows in it.
class BuildProgressWindow : public QDialog {
public:
    BuildProgressWindow(const QString& output, QWidget* parent = nullptr);
    void showStatus(const BuildStatus& status);
    // Cancel pressed, or the window closed.
    std::function<void()> onCancel;

    QProgressBar* bar;
    QLabel* status;
    QPushButton* cancelButton;

protected:
    void reject() override;
};

// The build's summary, as vyl-build prints it, in a box that scrolls and whose text can be
// selected and copied.
class BuildSummaryBox : public QDialog {
public:
    BuildSummaryBox(const QString& headline, const QStringList& lines, QWidget* parent = nullptr);
    QLabel* headline;
    QPlainTextEdit* text;
    QPushButton* copyButton;
    QPushButton* closeButton;
};
