// What a user brings to the window besides its controls: files dropped on it (a map opens,
// flight logs open the build dialog), and the wheel, which redraws at once whatever "Auto
// Redraw" says while the zoom arrows keep their rule.
#include "tests/support/FormFixture.h"

#include "app/BuildDialog.h"
#include "app/OpenDialog.h"
#include "platform/Surface.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

using testsupport::FormFixture;
using testsupport::PixelIs;
using testsupport::UniformMap;

namespace {

// Drags urls over the window to pos (client coordinates) and drops them there, through the
// window as the window system delivers a drag. Returns whether the window took the drag.
bool DropOn(TForm1& form, const QList<QUrl>& urls, QPoint pos) {
    QMimeData data;
    data.setUrls(urls);
    QWindow* window = form.windowHandle();
    const QPointF at = form.surface()->mapTo(&form, pos);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}

void Wheel(QWidget* w, QPoint pos, int delta) {
    QWheelEvent e(QPointF(pos), QPointF(w->mapToGlobal(pos)), QPoint(), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// The lengths of the runs of one colour along row y from x0 to x1, less the two that the ends
// may cut.
std::set<int> InnerRuns(const QImage& image, int y, int x0, int x1) {
    std::vector<int> runs{1};
    for (int x = x0 + 1; x < x1; ++x) {
        if (image.pixel(x, y) == image.pixel(x - 1, y))
            ++runs.back();
        else
            runs.push_back(1);
    }
    if (runs.size() < 3) return {};
    return std::set<int>(runs.begin() + 1, runs.end() - 1);
}

QUrl Local(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
}

} // namespace

TEST_F(FormFixture, AMapDroppedOnTheWindowOpensAsFileOpenDoes) {
    form->show();
    QApplication::processEvents();
    const std::string first = WriteMap(UniformMap(0x8F), "first.vyl");
    std::filesystem::create_directory(dir.file("other"));
    const std::string second = WriteMap(UniformMap(0xBF), "other/SECOND.VYL");

    ASSERT_TRUE(DropOn(*form, {Local(first)}, {300, 200})) << "over the map";
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(form->windowTitle().contains(QString::fromStdString(first)));
    EXPECT_TRUE(PixelIs(form->Canvas(), 300, 200, mapview::kDefaultClimbPalette[5]));
    EXPECT_TRUE(form->Print1->isEnabled());

    // Over a control, a map in another folder: the dialog starts there next time, also after
    // a restart.
    ASSERT_TRUE(DropOn(*form, {Local(second)}, form->Label5->geometry().center()));
    const QString folder = QString::fromStdString(dir.file("other"));
    EXPECT_TRUE(form->windowTitle().contains(QString::fromStdString(second)));
    EXPECT_TRUE(PixelIs(form->Canvas(), 300, 200, mapview::kDefaultClimbPalette[8]));
    EXPECT_EQ(QDir(form->OpenDialog1.directory), QDir(folder));
    EXPECT_EQ(QDir(LoadLastFolder()), QDir(folder));
    ClearLogs();
    form->Open1Click(); // the dialog cancelled: the file chosen last is read again
    EXPECT_TRUE(form->windowTitle().contains(QString::fromStdString(second)));
    EXPECT_TRUE(cues.empty()) << "opening plays no cue";
}

TEST_F(FormFixture, WhatIsNoSingleMapIsAnsweredWithANote) {
    form->show();
    QApplication::processEvents();
    const std::string map = WriteMap(UniformMap(0x8F));
    form->OpenMapFile(map);
    std::ofstream(dir.file("notes.txt")) << "AXXX\n";
    struct Case {
        const char* name;
        QList<QUrl> urls;
        QString message; // empty: the file is tried as a map
    };
    const Case cases[] = {
        {"two maps", {Local(map), Local(map)}, "Drop one map at a time: 2 files were dropped."},
        {"a file that is no map", {Local(dir.file("notes.txt"))}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLogs();
        ASSERT_TRUE(DropOn(*form, c.urls, {300, 200}));
        ASSERT_EQ(messages.size(), 1u);
        if (c.message.isEmpty())
            EXPECT_TRUE(messages[0].contains("is not a map")) << messages[0].toStdString();
        else
            EXPECT_EQ(messages[0], c.message);
        EXPECT_TRUE(form->windowTitle().contains(QString::fromStdString(map)))
            << "the map shown stays";
        EXPECT_EQ(draws, 0);
    }
    // Only local files are taken.
    EXPECT_FALSE(DropOn(*form, {QUrl("https://example.org/map.vyl")}, {300, 200}));
    EXPECT_FALSE(DropOn(*form, {}, {300, 200}));
}

TEST_F(FormFixture, FlightLogsDroppedOpenTheBuildDialogWithThemListed) {
    form->show();
    QApplication::processEvents();
    const std::string map = WriteMap(UniformMap(0x8F));
    form->OpenMapFile(map);
    for (const char* name : {"flight.igc", "FLIGHT2.IGC"})
        std::ofstream(dir.file(name)) << "AXXX\n";
    std::filesystem::create_directory(dir.file("season"));
    // A map dropped among logs is no log, and is left out.
    const QStringList logs = {QString::fromStdString(dir.file("flight.igc")),
                              QString::fromStdString(dir.file("FLIGHT2.IGC")),
                              QString::fromStdString(dir.file("season"))};
    ASSERT_TRUE(DropOn(*form,
                       {QUrl::fromLocalFile(logs[0]), QUrl::fromLocalFile(logs[1]), Local(map),
                        QUrl::fromLocalFile(logs[2])},
                       {300, 200}));
    BuildDialog* dialog = form->buildDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->choices().logs, logs);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(form->windowTitle().contains(QString::fromStdString(map))) << "the map stays";
    // Dropped on the dialog's list, more are added, each once.
    const QString more = QString::fromStdString(dir.file("more.igc"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(more), QUrl::fromLocalFile(logs[0])});
    QWidget* list = dialog->logList->viewport();
    const QPoint at = list->mapTo(dialog, list->rect().center());
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog->windowHandle(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog->windowHandle(), &drop);
    EXPECT_EQ(dialog->choices().logs, logs + QStringList{more});
    dialog->reject();
}

TEST_F(FormFixture, TheWheelRedrawsAtOnceTheZoomArrowsKeepTheirRule) {
    mapfile::MapBuilder stripes; // columns of two colours by turns: zoom z draws runs of z
    stripes.cell = [](int, int col) { return static_cast<std::uint8_t>(col % 2 ? 0x8F : 0xBF); };
    form->OpenMapFile(WriteMap(stripes));
    ASSERT_FALSE(form->CheckBox3->isChecked());
    auto runs = [&] { return InnerRuns(form->Canvas().image(), 300, 20, 590); };
    QWidget* s = form->surface();
    ClearLogs();
    Wheel(s, {300, 200}, 3 * 120);
    EXPECT_EQ(form->ViewState.Zoom, 4);
    EXPECT_EQ(draws, 1) << "three notches in one turn, one redraw";
    EXPECT_EQ(runs(), std::set<int>{4});

    // The arrows still wait for "Redraw Map"; the next notch catches up with them.
    ClearLogs();
    form->UpDown1Click(platform::btPrev);
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(runs(), std::set<int>{4}) << "the picture waits";
    Wheel(s, {300, 200}, -120);
    EXPECT_EQ(form->ViewState.Zoom, 2);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(runs(), std::set<int>{2});

    // Over the legend, as dragging does: the map comes back.
    form->ShowColorMapsutVYL1Click();
    ClearLogs();
    Wheel(s, {300, 200}, -120);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(runs(), std::set<int>{1});

    // At the limit with the picture current, nothing changes and nothing is drawn.
    ClearLogs();
    Wheel(s, {300, 200}, -120);
    EXPECT_EQ(form->ViewState.Zoom, 1);
    EXPECT_EQ(draws, 0);
}
