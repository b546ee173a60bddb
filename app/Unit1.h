#pragma once
// The main window: its controls under their designer names, its event handlers named after
// control and event, and the operations the handlers share.

#include "app/OpenDialog.h"
#include "mapview/CellInfo.h"
#include "mapview/DisplayOptions.h"
#include "mapview/GridRenderer.h"
#include "mapview/ViewState.h"
#include "platform/MediaPlayer.h"
#include "platform/UpDown.h"

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QPrinter>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class BuildDialog;
class BuildJob;
class BuildProgressWindow;
class BuildSummaryBox;
struct BuildChoices;
struct BuildStatus;
class ExportDialog;
class QAction;
class QCheckBox;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QPainter;
class QPushButton;
class QScrollBar;

namespace platform {
class Canvas;
class RadioGroup;
class Surface;
} // namespace platform

using mapview::TViewState;

// The values of TViewState::SoundState.
enum SoundStateValue : std::int32_t {
    kSoundSilenced = -1, // while the window is built, and for good after a cue failed to load
    kSoundIdle = 0,      // no cue loaded yet
    kSoundToLoad = 1,    // inside PlayCue: the cue asked for is not the one loaded
    kSoundLoaded = 2,    // the cue named by LastCue is open in the player
};

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // player plays the sound cues; without one the cues stay silent.
    explicit TForm1(std::unique_ptr<platform::MediaPlayer> player = platform::CreateAudioPlayer(),
                    QWidget* owner = nullptr);
    ~TForm1() override;

    // Controls, under their designer names.
    QScrollBar* ScrollBar1;
    QScrollBar* ScrollBar2;
    QScrollBar* ScrollBar3;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    platform::RadioGroup* RadioGroup1;
    platform::RadioGroup* RadioGroup2;
    platform::RadioGroup* RadioGroup3;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QCheckBox* CheckBox3;
    platform::UpDown* UpDown1;
    QPushButton* Button1;
    QWidget* HeaderControl1;
    QMenuBar* MainMenu1;
    QMenu* File1;
    QAction* Open1;
    QAction* Build1;
    QAction* Export1;
    QAction* Information1;
    QAction* Print1;
    QAction* Exit1;
    QMenu* Help1;
    QAction* ShowColorMapsutVYL1;
    QAction* AboutVYL2;
    std::unique_ptr<platform::MediaPlayer> MediaPlayer1;
    OpenDialogState OpenDialog1;
    QPrinter PrintDialog1; // the printer the print dialog sets up

    TViewState ViewState;

    // Event handlers.
    void FormResize();
    void FormPaint();
    void ScrollBar1Change();
    void ScrollBar2Change();
    void ScrollBar3Change();
    void UpDown1Click(platform::TUDBtnType button);
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void RadioGroup1Click();
    void RadioGroup2Click();
    void RadioGroup3Click();
    void Button1Click();
    void Open1Click();
    void Build1Click();
    void Export1Click();
    void Information1Click();
    void Print1Click();
    void Exit1Click();
    void AboutVYL2Click();
    void ShowColorMapsutVYL1Click();

    // What several handlers call: clearing and drawing the map area, the readout, the cues.
    void ClearMapArea();
    void DrawMap();
    void UpdateCentreReadout();
    void PlayCue(const std::string& name);

    // File > Open... after the dialog: loads the map at path. On a file that cannot be read,
    // or that is no map, tells the user and leaves everything as it was; returns whether the
    // map was loaded. A map cut short or without a usable scale is loaded, and the user told.
    bool OpenMapFile(const std::string& path);
    // File > Open...'s steps after the dialog, with path as the chosen file: the dialog
    // remembers it and its folder, also for the next run. Returns whether the map was loaded.
    bool OpenAsChosen(const std::string& path);
    // "vyl MAP": opens MAP as chosen in the dialog.
    bool OpenFromCommandLine(const std::string& path) { return OpenAsChosen(path); }
    // Files dropped on the window (local paths): one map opens as chosen in File > Open...;
    // flight logs and folders open the build dialog with them listed.
    void FilesDropped(const QStringList& paths);

    // Building a map from flight logs in the window. The dialog opens with the choices of the
    // last build, or with logs listed in their place; it does not wait (the window stays
    // responsive). StartBuild checks the choices (a box says what is wrong) and starts the
    // build in the background; the map area shows the map built so far, and when the build
    // ends the map is opened as File > Open... would and the summary shown. One build at a time.
    void OpenBuildDialog(const std::optional<QStringList>& logs = std::nullopt);
    bool StartBuild(const BuildChoices& choices);
    // Stops the build: no map file is written, and the map shown before comes back.
    void CancelBuild();
    bool Building() const { return build_ != nullptr; }
    // The build's windows while they are shown, else null.
    BuildDialog* buildDialog() const;
    BuildProgressWindow* buildProgress() const;
    BuildSummaryBox* buildSummary() const;
    ExportDialog* exportDialog() const;
    // Runs on the build's threads before each log: tests slow a build down to watch it.
    std::function<void()> BuildPacing;
    // Runs when a build has ended and the window shows its outcome.
    std::function<void()> OnBuildEnded;

    // Places the window, frame and title bar included, in the middle of its screen.
    void CentreOnScreen();

    // Draws the client area as it now stands, with its controls, at the painter's origin.
    void RenderClientArea(QPainter& painter);
    // The client area as a fresh paint draws it, made off-screen: the screen keeps its picture.
    QImage PaintOffScreen();

    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }
    // Setting the client size from code; a change runs FormResize at once.
    void SetClientWidth(int w);
    void SetClientHeight(int h);
    // The window system gave the client area this size (the user resized the window).
    void ClientResized(int w, int h);
    // Resizes the window as a user's drag would, then lets the window follow the result.
    void UserResize(int w, int h);

    // The mouse over the map area: a tooltip with the cell's readout, dragging moves the view
    // through the scroll bars, the wheel zooms through the up-down handler.
    QString CellTipAt(QPoint pos);
    void MapMouseMove(QPoint pos, Qt::MouseButtons buttons);
    void MapMousePress(QPoint pos, Qt::MouseButton button);
    void MapMouseRelease(QPoint pos, Qt::MouseButton button);
    void MapWheel(QPoint pos, int notches);

    platform::Canvas& Canvas();
    platform::Surface* surface() const { return surface_; }
    mapview::DisplayOptions CurrentOptions() const;
    static QString AboutText();

    // Seams: tests and tools replace the modal steps and the process exit.
    std::function<void(OpenDialogState&)> ExecuteOpenDialog;
    std::function<bool(QPrinter&)> ExecutePrintDialog;
    std::function<void(int status)> TerminateProcess;
    std::function<void()> OnDrawMap; // runs at the start of every DrawMap

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildControls();
    void createControls();
    void createMenu();
    void setFocusOrder();
    void connectHandlers();
    void runConstructionSteps();
    void layoutControls();
    void applyRedrawRule();
    void applyWindowSize();
    void setScrollRanges();
    void reportUnreadableMap(const std::string& error);
    QString badScaleNote(const std::string& path) const;
    void printPage(const QImage& page);
    void buildProgressed(const BuildStatus& status);
    void showLiveMap();
    void buildFinished();
    void restoreShownMap();
    void unloadMap();
    void setBuildCommandsEnabled(bool enabled);
    void systemPaint();
    // Whether the map area shows the map at the view's zoom and centre (not the legend, nor a
    // view that waits for "Redraw Map").
    bool showsCurrentView() const;

    // Runs body; the redraws that handlers ask for meanwhile wait, and one redraw at the end
    // stands for them all (the mouse moves two scroll bars and the zoom at once). Returns
    // whether that redraw was asked for.
    bool batchRedraws(const std::function<void()>& body);

    platform::Surface* surface_;
    mapview::GridRenderer renderer_;
    int clientWidth_;
    int clientHeight_;
    bool unreadableReported_ = false;
    bool batchingRedraws_ = false;
    bool redrawPending_ = false;
    bool centredByFrame_ = false;
    // Sound cues are looked up where the viewer was started, whatever happens later.
    std::string soundFolder_;
    // The view of the map now on screen, if the map area shows one.
    std::optional<mapview::DrawnView> drawnView_;
    struct Drag {
        QPoint start;
        int col;
        int row;
    };
    std::optional<Drag> drag_;

    // The build under way, its windows, and what the map area showed before it.
    std::unique_ptr<BuildJob> build_;
    QPointer<BuildDialog> buildDialog_;
    QPointer<BuildProgressWindow> buildProgress_;
    QPointer<BuildSummaryBox> buildSummary_;
    QPointer<ExportDialog> exportDialog_;
    struct ShownMap {
        std::string path; // empty: no map was loaded
        QString title;
        int col = 0;
        int row = 0;
    };
    ShownMap beforeBuild_;
    bool liveMapShown_ = false;
};

// The one main window; set before its constructor runs its steps.
extern TForm1* Form1;

// Sets a label's text and sizes the label to it, 13 pixels high.
void SetCaption(QLabel* label, const QString& text);
