// Building a map in the viewer on a real X screen, driven through the X server as a user drives
// it (xdotool): a folder of flight logs dragged from another program onto the window opens the
// build dialog with it listed; the build's progress bar moves and the map grows on the screen;
// Cancel leaves no file and the map shown before; File > Build Map from Flight Logs... opens the
// dialog with the last choices, and that build opens a map whose bytes are vyl-build's for the
// same choices. Runs under xvfb-run (tests/app/real-window.sh); without an X server or xdotool
// it skips. Screenshots go to VYL_SCREENSHOT_DIR.
#include "tests/support/Files.h"
#include "tests/support/FormFixture.h"
#include "tests/support/XInput.h"
#include "tools/sim/MovedLog.h"

#include "app/BuildDialog.h"
#include "app/OpenDialog.h"
#include "platform/Surface.h"

#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

using testsupport::FormFixture;
using testsupport::UniformMap;

namespace {

using testsupport::ClickAt;
using testsupport::PointerTo;
using testsupport::Xdotool;

using testsupport::Slurp;

constexpr int kGuardMs = 60000; // only ends a hang

QRgb Entry(int e) {
    return mapview::kDefaultClimbPalette[static_cast<std::size_t>(e)] & 0xFFFFFFu;
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

void Click(const QWidget* w) {
    ClickAt(w, w->rect().center());
}

// Replaces the text of a line edit as a user does: click, select all, type.
void TypeInto(QLineEdit* field, const QString& text) {
    Click(field);
    Xdotool({"key", "ctrl+a"});
    Xdotool({"type", "--delay", "5", text});
}

bool Eventually(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, kGuardMs);
}

QImage ScreenArea(const QRect& global) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, global.x(), global.y(), global.width(), global.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Pictures for a person to look at go to VYL_SCREENSHOT_DIR, when it is set.
void SaveScreenshot(const QRect& global, const QString& name) {
    const QString folder = qEnvironmentVariable("VYL_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    ScreenArea(global.adjusted(-10, -10, 10, 10)).save(folder + QLatin1Char('/') + name);
}

class BuildScreen : public FormFixture {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs a real X server (run through real-window.sh)";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs xdotool";
        ViewerSettings()->remove(QStringLiteral("build"));
        PointerTo({1550, 1250});
        FormFixture::SetUp();
        form->move(20, 20);
        form->show();
        form->UserResize(900, 560);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), kGuardMs));
        form->OnBuildEnded = [this] { ++builds; };
    }

    QRect MapArea() const {
        return QRect(form->surface()->mapToGlobal(QPoint(10, 10)),
                     QSize(form->ClientWidth() - 200, form->ClientHeight() - 50));
    }
    QRgb OnScreen(QPoint client) const {
        return ScreenArea(QRect(form->surface()->mapToGlobal(client), QSize(1, 1))).pixel(0, 0) &
               0xFFFFFFu;
    }

    // Copies of the real logs, each set moved north by a little more, so that the map changes
    // as they come in.
    std::string WriteLogCopies(int copies) {
        const std::filesystem::path folder = dir.path() / "season";
        std::filesystem::create_directory(folder);
        for (const auto& entry : std::filesystem::directory_iterator(VYL_IGC_DIR)) {
            if (entry.path().extension() != ".igc") continue;
            const std::string log = Slurp(entry.path().string());
            for (int k = 0; k < copies; ++k)
                std::ofstream(
                    folder / ("copy" + std::to_string(k) + "-" + entry.path().filename().string()),
                    std::ios::binary)
                    << sim::MovedLog(log, 700 * k);
        }
        return folder.string();
    }

    // Drags paths from another program's window onto the map area and lets go there. The other
    // program stays until the test ends.
    void DragOntoTheWindow(const QStringList& paths) {
        source.start(QStringLiteral(VYL_DRAG_EXE), QStringList{"1400", "1100"} + paths);
        const QRgb sourceGreen = 0x206020u;
        ASSERT_TRUE(Eventually([&] {
            return (ScreenArea(QRect(1430, 1130, 1, 1)).pixel(0, 0) & 0xFFFFFFu) == sourceGreen;
        })) << "the other program's window";
        Xdotool({"mousemove", "1430", "1130", "mousedown", "1"});
        const QPoint to = MapArea().center();
        for (int step = 1; step <= 10; ++step) {
            const QPoint at = QPoint(1430, 1130) + (to - QPoint(1430, 1130)) * step / 10;
            Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
            QTest::qWait(30);
        }
        Xdotool({"mouseup", "1"});
        ASSERT_TRUE(Eventually([&] { return source.canReadLine(); }));
        EXPECT_EQ(source.readLine().trimmed(), "copied") << "the drop was taken";
    }

    void TearDown() override {
        FormFixture::TearDown();
        source.kill();
        source.waitForFinished(kGuardMs);
    }

    QProcess source;
    int builds = 0;
};

TEST_F(BuildScreen, LogsDroppedOnTheWindowBuildAMapThatGrowsOnTheScreen) {
    const std::string logs = WriteLogCopies(10);
    const std::string output = dir.file("season.vyl");
    OpenThroughDialog(WriteMap(UniformMap(0x8F), "before.vyl")); // palette entry 5
    ASSERT_TRUE(Eventually([&] { return OnScreen({300, 200}) == Entry(5); }));
    const QString titleBefore = form->windowTitle();
    // Zoom 3, chosen before the build: the growing map is drawn at it.
    for (int notch = 0; notch < 2; ++notch)
        ClickAt(form->UpDown1, {form->UpDown1->width() / 2, form->UpDown1->height() / 4});
    ASSERT_TRUE(Eventually([&] { return form->ViewState.Zoom == 3; }));

    // The drop opens the dialog with the folder listed.
    DragOntoTheWindow({Q(logs)});
    ASSERT_TRUE(
        Eventually([&] { return form->buildDialog() && form->buildDialog()->isVisible(); }));
    BuildDialog* dialog = form->buildDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, kGuardMs));
    EXPECT_EQ(dialog->choices().logs, QStringList{Q(logs)});
    Click(dialog->placeAtCentre);
    TypeInto(dialog->centre, QStringLiteral("41.6, 13.1"));
    TypeInto(dialog->output, Q(output));
    ASSERT_TRUE(Eventually([&] {
        return dialog->placeAtCentre->isChecked() && dialog->centre->text() == "41.6, 13.1" &&
               dialog->output->text() == Q(output);
    }));
    QTest::qWait(300); // the typed text on the screen, for the picture
    SaveScreenshot(dialog->frameGeometry(), QStringLiteral("build-dialog.png"));

    // Slow enough to watch: the bar moves and the map area changes, on the screen.
    form->BuildPacing = [] { std::this_thread::sleep_for(std::chrono::milliseconds(120)); };
    Click(dialog->buildButton);
    ASSERT_TRUE(Eventually([&] { return form->Building() && form->buildProgress(); }));
    std::set<int> barValues;
    std::vector<QImage> pictures;
    ASSERT_TRUE(Eventually([&] {
        if (!form->Building()) return true;
        barValues.insert(form->buildProgress()->bar->value());
        const QImage map = ScreenArea(MapArea());
        if (OnScreen({300, 200}) != Entry(5) && (pictures.empty() || pictures.back() != map))
            pictures.push_back(map);
        return barValues.size() >= 3 && pictures.size() >= 3 && *barValues.rbegin() >= 400;
    }));
    ASSERT_TRUE(form->Building()) << "the build ended before it could be watched";
    EXPECT_GT(*barValues.rbegin(), *barValues.begin());
    EXPECT_GE(pictures.size(), 3u) << "the map area changed as the map grew";
    SaveScreenshot(form->frameGeometry() | form->buildProgress()->frameGeometry(),
                   QStringLiteral("build-growing.png"));
    const QString growingTitle = form->windowTitle();
    EXPECT_TRUE(growingTitle.contains("building " + Q(output))) << growingTitle.toStdString();

    // Cancel: no file, and the map shown before is back on the screen.
    Click(form->buildProgress()->cancelButton);
    ASSERT_TRUE(Eventually([&] { return builds == 1; }));
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_TRUE(Eventually([&] { return OnScreen({300, 200}) == Entry(5); }));
    EXPECT_EQ(form->windowTitle(), titleBefore);
    EXPECT_EQ(form->buildSummary(), nullptr);

    // Again through the menu: the dialog has the last choices; placed automatically now.
    form->BuildPacing = [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); };
    ClickAt(form->MainMenu1, form->MainMenu1->actionGeometry(form->File1->menuAction()).center());
    ASSERT_TRUE(Eventually([&] { return form->File1->isVisible(); }));
    ClickAt(form->File1, form->File1->actionGeometry(form->Build1).center());
    ASSERT_TRUE(
        Eventually([&] { return form->buildDialog() && form->buildDialog()->isVisible(); }));
    dialog = form->buildDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, kGuardMs));
    EXPECT_EQ(dialog->choices().logs, QStringList{Q(logs)});
    EXPECT_EQ(dialog->output->text(), Q(output));
    EXPECT_EQ(dialog->centre->text(), "41.6, 13.1");
    Click(dialog->placeAutomatically);
    Click(dialog->polarFromTable);
    ASSERT_TRUE(Eventually([&] {
        return dialog->placeAutomatically->isChecked() && dialog->polarFromTable->isChecked();
    }));
    const QString polar = dialog->polarName->currentText();
    Click(dialog->buildButton);
    ASSERT_TRUE(Eventually([&] { return builds == 2; }));
    ASSERT_NE(form->buildSummary(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->buildSummary(), kGuardMs));
    EXPECT_TRUE(form->buildSummary()->text->toPlainText().contains("map written: " + Q(output)));
    EXPECT_TRUE(form->windowTitle().contains(Q(output)));
    EXPECT_EQ(form->OpenDialog1.fileName, Q(output));
    EXPECT_TRUE(Eventually([&] { return ScreenArea(MapArea()) != pictures.back(); }));
    SaveScreenshot(form->frameGeometry() | form->buildSummary()->frameGeometry(),
                   QStringLiteral("build-summary.png"));

    const std::string expected = dir.file("by-vyl-build.vyl");
    QProcess tool;
    tool.start(QStringLiteral(VYL_BUILD_EXE),
               {Q(logs), "-o", Q(expected), "--polar", polar, "--quiet"});
    ASSERT_TRUE(tool.waitForFinished(kGuardMs));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_TRUE(Slurp(output) == Slurp(expected)) << "the bytes differ from vyl-build's";

    Click(form->buildSummary()->closeButton);
    EXPECT_TRUE(Eventually([&] { return form->buildSummary() == nullptr; }));
}

} // namespace
