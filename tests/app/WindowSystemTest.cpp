// What the desktop brings to the window: paints it asks for, message boxes showing text as it
// is, the open dialog's filter and folder, keyboard shortcuts and the place on the screen.
#include "tests/support/FormFixture.h"

#include "app/OpenDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QExposeEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QWindow>

#include <fstream>

using testsupport::FormFixture;
using testsupport::PixelIs;
using testsupport::UniformMap;

namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;

// The window system asks for the window to be painted, as when it is uncovered.
void Expose(QWidget& window) {
    QExposeEvent e(QRegion(QRect(QPoint(), window.size())));
    QApplication::sendEvent(window.windowHandle(), &e);
}

} // namespace

TEST_F(FormFixture, EveryPaintTheWindowSystemAsksForRunsThePaintHandler) {
    form->show();
    QApplication::processEvents();
    // Before any map: a resize leaves button face, and the paint that follows frames the
    // map area at the new size.
    form->UserResize(900, 500);
    EXPECT_TRUE(PixelIs(form->Canvas(), 8, 8, platform::ButtonFace()));
    QApplication::processEvents();
    EXPECT_TRUE(PixelIs(form->Canvas(), 8, 8, kBlack));
    EXPECT_TRUE(PixelIs(form->Canvas(), 709, 459, kWhite));

    form->OpenMapFile(WriteMap(UniformMap(0x8F)));
    form->ShowColorMapsutVYL1Click();
    QApplication::processEvents();
    ASSERT_TRUE(PixelIs(form->Canvas(), 65, 110, mapview::kDefaultClimbPalette[8]));
    ClearLogs();
    Expose(*form);
    QApplication::processEvents();
    EXPECT_EQ(draws, 1) << "one paint handler, one redraw";
    EXPECT_TRUE(PixelIs(form->Canvas(), 65, 110, mapview::kDefaultClimbPalette[5]))
        << "the map replaced the legend";
}

TEST_F(FormFixture, MessageBoxesShowTheirTextAsItIs) {
    // The real boxes, read instead of shown.
    platform::SetMessageBoxHandler({});
    platform::SetExceptionBoxHandler({});
    struct Shown {
        QString text;
        Qt::TextFormat format;
        QString label;
        QMessageBox::Icon icon;
    };
    std::vector<Shown> shown;
    const platform::BoxExecFn previous = platform::SetBoxExecutor([&](QMessageBox& box) {
        const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        shown.push_back(
            {box.text(), box.textFormat(), label ? label->text() : QString(), box.icon()});
    });
    const QString texts[] = {"<b>Alpine</b> foothills", "north<br>south", "5 &lt; 6", "a & b"};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        shown.clear();
        mapfile::MapBuilder b;
        b.info = text.toStdString();
        form->OpenMapFile(WriteMap(b));
        form->Information1Click();
        platform::ShowException(std::runtime_error(text.toStdString()));
        ASSERT_EQ(shown.size(), 2u);
        for (const Shown& s : shown) {
            EXPECT_EQ(s.text, text);
            EXPECT_EQ(s.format, Qt::PlainText);
            EXPECT_EQ(s.label, text);
        }
        EXPECT_EQ(shown[0].icon, QMessageBox::NoIcon);
        EXPECT_EQ(shown[1].icon, QMessageBox::Critical);
    }
    // A file name with markup in an error box.
    shown.clear();
    const std::string odd = dir.file("<b>bold<br>.vyl");
    form->OpenMapFile(odd);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].label.contains(QString::fromStdString(odd)))
        << shown[0].label.toStdString();
    EXPECT_EQ(shown[0].format, Qt::PlainText);
    platform::SetBoxExecutor(previous);
}

TEST(OpenDialogTest, AnyFileListsEveryFileThoseWithoutADotToo) {
    EXPECT_EQ(QtNameFilters("Corvalind files (*.vyl)|*.VYL|Any file (*.*)|*.*"),
              QStringList({"Corvalind files (*.vyl) (*.VYL)", "Any file (*.*) (*)"}));
    testsupport::TempDir folder;
    for (const char* name : {"MAP", "a.vyl", "b.VYL", "notes.txt"})
        std::ofstream(folder.file(name)) << "x";

    // The files the dialog lists under each filter, once its model has read the folder.
    auto listed = [&](int filterIndex) {
        OpenDialogState state;
        state.filter = "Corvalind files (*.vyl)|*.VYL|Any file (*.*)|*.*";
        state.filterIndex = filterIndex;
        state.directory = QString::fromStdString(folder.path().string());
        const std::unique_ptr<QFileDialog> dialog = MakeOpenDialog(nullptr, state);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        auto* model = dialog->findChild<QFileSystemModel*>();
        EXPECT_NE(model, nullptr);
        if (!model) return QStringList();
        bool loaded = false;
        QObject::connect(model, &QFileSystemModel::directoryLoaded,
                         [&](const QString& path) { loaded = loaded || path == state.directory; });
        const QModelIndex root = model->index(state.directory);
        // The folder is read in another thread; the guard only ends a hang.
        EXPECT_TRUE(QTest::qWaitFor([&] { return loaded; }, 60000)) << "the folder was not read";
        QStringList names;
        for (int i = 0; i < model->rowCount(root); ++i) {
            const QModelIndex index = model->index(i, 0, root);
            // Qt keeps files that do not match, disabled or hidden by its proxy.
            if (model->flags(index) & Qt::ItemIsEnabled) names << model->fileName(index);
        }
        names.sort();
        EXPECT_EQ(NameFilterIndex(state.filter, dialog->selectedNameFilter()), filterIndex)
            << dialog->selectedNameFilter().toStdString();
        return names;
    };
    EXPECT_EQ(listed(1), QStringList({"MAP", "a.vyl", "b.VYL", "notes.txt"}));
    EXPECT_EQ(listed(0), QStringList({"a.vyl", "b.VYL"}));
}

TEST_F(FormFixture, TheOpenDialogStartsInTheFolderUsedLastAcrossRuns) {
    testsupport::TempDir maps;
    const std::string path = (maps.path() / "map.vyl").string();
    ASSERT_TRUE(UniformMap(0x8F).write(path));
    OpenThroughDialog(path);
    ASSERT_EQ(form->ViewState.MapFileName, path);
    MakeForm(); // the next run of the program
    EXPECT_EQ(form->OpenDialog1.directory, QString::fromStdString(maps.path().string()));
    EXPECT_TRUE(form->OpenDialog1.fileName.isEmpty());
    OpenDialogState state = form->OpenDialog1;
    state.filter = "Any file (*.*)|*.*";
    EXPECT_EQ(MakeOpenDialog(nullptr, state)->directory().absolutePath(),
              QString::fromStdString(maps.path().string()));
    // A file that cannot be opened changes nothing.
    OpenThroughDialog(dir.file("gone.vyl"));
    MakeForm();
    EXPECT_EQ(form->OpenDialog1.directory, QString::fromStdString(maps.path().string()));
}

TEST_F(FormFixture, StandardShortcutsLeaveTheCaptionsAlone) {
    struct Case {
        QAction* TForm1::*action;
        const char* caption;
        const char* keys;
    } cases[] = {{&TForm1::Open1, "Open...", "Ctrl+O"},
                 {&TForm1::Build1, "Build Map from Flight Logs...", "Ctrl+B"},
                 {&TForm1::Export1, "Export...", "Ctrl+E"},
                 {&TForm1::Information1, "Information...", "Ctrl+I"},
                 {&TForm1::Print1, "Print...", "Ctrl+P"},
                 {&TForm1::Exit1, "Exit", "Ctrl+Q"}};
    for (const Case& c : cases) {
        QAction* a = (*form).*c.action;
        EXPECT_EQ(a->text(), c.caption);
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(c.keys)));
    }
    // Ctrl+O goes through File > Open... itself.
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    bool asked = false;
    form->ExecuteOpenDialog = [&](OpenDialogState&) { asked = true; };
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(asked);
    EXPECT_EQ(form->OpenDialog1.filter, "Corvalind files (*.vyl)|*.VYL|Any file (*.*)|*.*");
}

TEST_F(FormFixture, TheWindowIsCentredByItsFrame) {
    form->CentreOnScreen();
    const QRect screen = form->screen()->availableGeometry();
    const QRect frame = form->frameGeometry();
    EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 1);
}
