// Building a map from flight logs in the window, off-screen: the choices checked before any log
// is read and remembered for the next run, the map written as vyl-build writes it for the same
// choices and opened, Cancel and failed builds leaving no file and the map shown before, one
// build at a time; and File > Export... writing what vyl-export writes.
#include "tests/support/Files.h"
#include "tests/support/FormFixture.h"

#include "app/BuildDialog.h"
#include "app/BuildJob.h"
#include "app/ExportDialog.h"
#include "app/OpenDialog.h"
#include "terrain/Terrain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using testsupport::FormFixture;
using testsupport::PixelIs;
using testsupport::UniformMap;

namespace {

using testsupport::Slurp;

constexpr int kGuardMs = 120000; // only ends a hang

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Runs a tool; true when it exits with 0.
::testing::AssertionResult RunTool(const char* program, const QStringList& args) {
    // `p` is local, so a tool still running when the wait times out is killed as the function
    // returns.
    QProcess p;
    p.start(QString::fromLatin1(program), args);
    // waitForFinished() is also false for a program that could not be started. A crash is tested
    // for before the exit code, because exitCode() means something only after a normal exit.
    if (!p.waitForFinished(kGuardMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return ::testing::AssertionFailure() << program << " " << args.join(' ').toStdString()
                                             << ": " << p.readAllStandardError().toStdString();
    return ::testing::AssertionSuccess();
}

// Two airfields near the logs' flights in Italy and a plain waypoint.
const char* const kAirports = "name,code,country,lat,lon,elev,style\n"
                              "\"Aquino\",AQU,IT,4129.000N,01344.000E,56.0m,5\n"
                              "\"Sezze\",SEZ,IT,4130.000N,01305.000E,20.0m,4\n"
                              "\"Summit\",SUM,IT,4140.000N,01310.000E,900.0m,1\n";

// A shown form whose builds can be counted. A build reports its end through OnBuildEnded while the
// event loop runs, so the tests start one, wait with QTest::qWaitFor until `builds` has grown, and
// only then look at files and widgets.
class BuildWindow : public FormFixture {
protected:
    void SetUp() override {
        ViewerSettings()->remove(QStringLiteral("build")); // a fresh user's
        FormFixture::SetUp();
        form->show();
        // The hook sits on the form. A test that calls MakeForm() and then waits for a build has
        // to set it again, as the cancel test does; otherwise the count stands still and the wait
        // runs to its limit.
        form->OnBuildEnded = [this] { ++builds; };
    }

    // Choices that build from the real logs into the test's folder.
    BuildChoices Choices() const {
        // Only the logs and the output differ from a default BuildChoices. Each test case changes
        // its own copy, so one case's choices don't carry over into the next.
        BuildChoices c;
        c.logs = {QStringLiteral(VYL_IGC_DIR)};
        c.output = Q(dir.file("built.vyl"));
        return c;
    }

    // Starts a build and waits for its end.
    ::testing::AssertionResult BuildAndWait(const BuildChoices& c) {
        // The wait compares with the count from before the start, so a test can run several builds
        // in turn: with two ended already, it waits for the third. Success means only that the
        // build started and ended. A build that produced no map counts too, and the caller checks
        // the outcome.
        const int before = builds;
        // A refused start never raises the count, so it is reported at once with the last message
        // shown instead of waiting for the guard time.
        if (!form->StartBuild(c))
            return ::testing::AssertionFailure()
                   << "not started: " << (messages.empty() ? "" : messages.back().toStdString());
        if (!QTest::qWaitFor([&] { return builds > before; }, kGuardMs))
            return ::testing::AssertionFailure() << "the build never ended";
        return ::testing::AssertionSuccess();
    }

    // A build slowed down until the window shows the map built so far.
    void StartSlowBuildAndWatchItGrow(const BuildChoices& c) {
        // The pacing stays on the form after this helper returns. Both tests that use the helper
        // cancel the build instead of waiting for a slowed one to finish.
        form->BuildPacing = [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); };
        // ASSERT_ macros return from the function they stand in, which is why this helper is void.
        // A failure here ends the helper and marks the test as failed, but does not leave the
        // calling test.
        ASSERT_TRUE(form->StartBuild(c));
        ASSERT_TRUE(form->Building());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return form->windowTitle().contains(QStringLiteral("building")); }, kGuardMs))
            << "no map shown while building";
    }

    // Builds ended since the fixture was made, whether they wrote a map, failed or were cancelled.
    // Refused starts are not counted.
    int builds = 0;
};

// Each case takes choices that would build and spoils one thing. The spoilt choices go first to
// ParseBuildChoices() and then to StartBuild(), and both must refuse them with the same words.
TEST_F(BuildWindow, ChoicesAreCheckedBeforeAnyLogIsRead) {
    std::filesystem::create_directory(dir.file("empty"));
    // A readable file with a header and one row that gives no waypoint. The last case uses it
    // again as a file standing where a folder is needed.
    std::ofstream(dir.file("garbage.cup")) << "name,code\nnot,a,waypoint,at,all\n";
    struct Case {
        const char* name;
        std::function<void(BuildChoices&)> change;
        QString error; // a part of the message
    };
    const Case cases[] = {
        {"no logs", [](BuildChoices& c) { c.logs.clear(); }, "Add the flight logs"},
        {"a folder without logs", [&](BuildChoices& c) { c.logs = {Q(dir.file("empty"))}; },
         "No flight logs (*.igc, *.gpx) in " + Q(dir.file("empty"))},
        {"a polar the table lacks",
         [](BuildChoices& c) {
             c.polarFrom = BuildChoices::PolarFrom::Table;
             c.polarName = "Nimbus 99";
         },
         "The polar \"Nimbus 99\" cannot be used: no polar of that name in the table"},
        {"two points of a polar",
         [](BuildChoices& c) {
             // Four numbers where six are expected; the test after this one builds from a full
             // set, "90,0.7,130,1.1,170,2.0".
             c.polarFrom = BuildChoices::PolarFrom::Points;
             c.polarPoints = "90,0.7,130,1.1";
         },
         "The polar \"90,0.7,130,1.1\" cannot be used: polar: expected six numbers"},
        {"a centre without longitude",
         [](BuildChoices& c) {
             c.automaticPlacement = false;
             c.centre = "46.2";
         },
         "The centre \"46.2\" must look like LAT,LON"},
        {"a centre in the south",
         [](BuildChoices& c) {
             // Only the latitude is out of range here: -33.9 is below 0, while 151.2 lies within 0
             // to 180.
             c.automaticPlacement = false;
             c.centre = "-33.9, 151.2";
         },
         "northern latitudes (0 to 90) and eastern longitudes (0 to 180) only"},
        {"a missing airport file", [&](BuildChoices& c) { c.airports = Q(dir.file("none.cup")); },
         Q(dir.file("none.cup")) + ": cannot read (No such file or directory)"},
        {"an airport file without a waypoint",
         [&](BuildChoices& c) { c.airports = Q(dir.file("garbage.cup")); },
         "Airport file " + Q(dir.file("garbage.cup")) + ": no waypoint could be read"},
        {"months past December", [](BuildChoices& c) { c.months = "13-2"; },
         "The filter \"13-2\" cannot be used: months: expected FROM-TO with months 1 to 12"},
        {"dates the wrong way round", [](BuildChoices& c) { c.dates = "2019-09-01..2019-03-01"; },
         "The filter \"2019-09-01..2019-03-01\" cannot be used: dates:"},
        {"hours after sunrise backwards", [](BuildChoices& c) { c.hoursAfterSunrise = "6-2"; },
         "The filter \"6-2\" cannot be used: hours after sunrise:"},
        {"trigger points without a terrain model", [](BuildChoices& c) { c.triggerPoints = true; },
         "trigger points with a terrain model: choose one"},
        {"a missing terrain model", [&](BuildChoices& c) { c.terrain = Q(dir.file("none.tif")); },
         Q(dir.file("none.tif")) + ": cannot be used as a terrain model: No such file"},
        {"no map file", [](BuildChoices& c) { c.output = " "; }, "Choose the map file to write."},
        {"a map in a missing folder",
         [&](BuildChoices& c) { c.output = Q(dir.file("nowhere/map.vyl")); },
         "the folder " + Q(dir.file("nowhere")) + " does not exist"},
        {"a map that is a folder", [&](BuildChoices& c) { c.output = Q(dir.file("empty")); },
         "The map " + Q(dir.file("empty")) + " cannot be written: it is a folder."},
        {"a map under a file",
         [&](BuildChoices& c) { c.output = Q(dir.file("garbage.cup/sub/map.vyl")); },
         Q(dir.file("garbage.cup")) + " is a file, not a folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildChoices choices = Choices();
        c.change(choices);
        QString error;
        EXPECT_FALSE(ParseBuildChoices(choices, error));
        // The table holds just the telling part of each message. The window's message is compared
        // below with the whole of `error`.
        EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        // Through the window: the box says it, and nothing starts.
        ClearLogs();
        EXPECT_FALSE(form->StartBuild(choices));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], error);
        EXPECT_FALSE(form->Building());
    }
    // SetUp() removed the stored choices, so getting the defaults back shows that none of the
    // refused starts stored anything.
    EXPECT_EQ(LoadBuildChoices(), BuildChoices()) << "refused choices are not remembered";
}

// The same choices given to vyl-build give the same bytes; each opens as File > Open... would.
TEST_F(BuildWindow, TheMapIsWhatVylBuildWritesForTheSameChoices) {
    std::ofstream(dir.file("airports.cup")) << kAirports;
    // Ground under the Italian flights: a plane rising to the north-east, 2 m a pixel.
    terrain::DemRaster ground;
    ground.width = ground.height = 600;
    // 600 pixels of 0.0025 degrees make 1.5 degrees each way: longitude 12.5 to 14.0 and latitude
    // 42.2 down to 40.7. The last step is negative because rows run from north to south. The
    // raster keeps DemRaster's default EPSG 4326, so these are degrees.
    ground.geoTransform = {12.5, 0.0025, 0.0, 42.2, 0.0, -0.0025};
    // Rows outside, columns inside gives the row-by-row order that `heights` needs. The lowest
    // pixel is the south-west one (row 599, column 0) with 50 + 0 + 2 = 52 m, the highest the
    // north-east one (row 0, column 599) with 50 + 1198 + 1200 = 2448 m.
    for (int row = 0; row < ground.height; ++row)
        for (int col = 0; col < ground.width; ++col)
            ground.heights.push_back(static_cast<float>(50 + 2 * col + 2 * (ground.height - row)));
    std::string demError;
    ASSERT_TRUE(terrain::WriteDem(dir.file("ground.tif"), ground, demError)) << demError;
    struct Case {
        const char* name;
        std::function<void(BuildChoices&)> change;
        QStringList arguments;
    };
    const Case cases[] = {
        {"glider types, placed automatically", [](BuildChoices&) {}, {}},
        {"a polar of the table, a centre, airports",
         [&](BuildChoices& c) {
             c.polarFrom = BuildChoices::PolarFrom::Table;
             c.polarName = "LS 8";
             c.automaticPlacement = false;
             // The window's text has a blank after the comma and the tool's argument has none;
             // both must place the map alike.
             c.centre = "41.6, 13.1";
             c.airports = Q(dir.file("airports.cup"));
         },
         {"--polar", "LS 8", "--origin", "41.6,13.1", "--airports", Q(dir.file("airports.cup"))}},
        {"three points",
         [](BuildChoices& c) {
             c.polarFrom = BuildChoices::PolarFrom::Points;
             c.polarPoints = "90,0.7,130,1.1,170,2.0";
         },
         {"--polar", "90,0.7,130,1.1,170,2.0"}},
        {"a season, hours after sunrise, trigger points on a terrain model",
         [&](BuildChoices& c) {
             c.months = "2-4";
             c.hoursAfterSunrise = "2-9";
             // Trigger points need this model: without one the choices are refused, as the test of
             // refused choices shows.
             c.terrain = Q(dir.file("ground.tif"));
             c.triggerPoints = true;
         },
         {"--months", "2-4", "--hours-after-sunrise", "2-9", "--terrain", Q(dir.file("ground.tif")),
          "--trigger-points"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes to the same built.vyl. From the second case on that file exists and is
        // the map open in the window, so the build has to write over a map on show.
        BuildChoices choices = Choices();
        c.change(choices);
        ClearLogs();
        ASSERT_TRUE(BuildAndWait(choices));
        // The streamed text is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
        const std::string expected = dir.file("expected.vyl");
        ASSERT_TRUE(RunTool(VYL_BUILD_EXE,
                            QStringList{QStringLiteral(VYL_IGC_DIR), "-o", Q(expected), "--quiet"} +
                                c.arguments));
        // Comparing inside EXPECT_TRUE keeps the contents of two binary maps out of the failure
        // message, which EXPECT_EQ would print.
        EXPECT_TRUE(Slurp(dir.file("built.vyl")) == Slurp(expected)) << "the bytes differ";
        EXPECT_EQ(form->ViewState.MapFileName, dir.file("built.vyl"));
        EXPECT_EQ(form->OpenDialog1.fileName, Q(dir.file("built.vyl")));
        // Compared as QDir, so that two spellings of one folder, such as with and without a
        // closing slash, count as equal.
        EXPECT_EQ(QDir(LoadLastFolder()), QDir(Q(dir.path().string())));
        EXPECT_TRUE(form->Export1->isEnabled());

        // The summary: what was read and counted, and each log skipped with its reason.
        ASSERT_NE(form->buildSummary(), nullptr);
        const QString summary = form->buildSummary()->text->toPlainText();
        EXPECT_TRUE(form->buildSummary()->isVisible());
        EXPECT_TRUE(form->buildSummary()->headline->text().contains("is built and open"));
        // The count is the same in all the cases: a log that the season filter leaves out has
        // still been read.
        EXPECT_TRUE(summary.startsWith("6 logs read")) << summary.toStdString();
        // The southern flight is named, unless the season leaves it out.
        EXPECT_EQ(summary.contains("new_zealand.igc"), !c.arguments.contains("--months"));
        EXPECT_TRUE(summary.contains("map written: " + Q(dir.file("built.vyl"))));
        // Three waypoints go in and two are written: Aquino and Sezze count as airports, the plain
        // waypoint Summit does not.
        EXPECT_EQ(summary.contains("airports: 2 written"), c.arguments.contains("--airports"))
            << summary.toStdString();
        // The map says what it keeps of the logs.
        EXPECT_EQ(summary.contains("Feb-Apr, 2-9 h after sunrise, trigger points (ground.tif)"),
                  c.arguments.contains("--trigger-points"))
            << summary.toStdString();
    }
}

TEST_F(BuildWindow, TheDialogRemembersTheLastChoices) {
    // The call returns with the dialog open instead of waiting for it to close, which lets the
    // test fill in the dialog's widgets and press its button.
    form->Build1Click();
    BuildDialog* dialog = form->buildDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // Nothing chosen before.
    EXPECT_EQ(dialog->logList->count(), 0);
    EXPECT_TRUE(dialog->polarByType->isChecked());
    EXPECT_TRUE(dialog->placeAutomatically->isChecked());
    EXPECT_TRUE(dialog->output->text().isEmpty());
    dialog->addLogs({QStringLiteral(VYL_IGC_DIR)});
    dialog->polarFromTable->setChecked(true);
    dialog->polarName->setCurrentText("Discus 2b");
    dialog->placeAtCentre->setChecked(true);
    dialog->centre->setText("41.6, 13.1");
    dialog->months->setText("1-12");
    dialog->hoursAfterSunrise->setText("0-24");
    dialog->triggerPoints->setChecked(true);
    EXPECT_FALSE(dialog->triggerPoints->isEnabled()) << "trigger points wait for a terrain model";
    // The box is ticked but disabled, and choices() reports it as off. Passing the tick on would
    // get the build refused, since trigger points without a terrain model are an error.
    EXPECT_FALSE(dialog->choices().triggerPoints);
    dialog->output->setText(Q(dir.file("built.vyl")));
    EXPECT_FALSE(dialog->polarPoints->isEnabled()) << "only the polar chosen takes input";
    // Taken before the click, since the test does not touch this dialog again once the build has
    // started. The copy is what the second window's dialog must show.
    const BuildChoices chosen = dialog->choices();
    dialog->buildButton->click();
    ASSERT_TRUE(form->Building());
    ASSERT_TRUE(QTest::qWaitFor([&] { return builds == 1; }, kGuardMs));
    EXPECT_TRUE(std::filesystem::exists(dir.file("built.vyl")));

    // The next run's window opens the dialog with the same choices.
    MakeForm();
    form->Build1Click();
    ASSERT_NE(form->buildDialog(), nullptr);
    // Equality covers the whole of BuildChoices; the lines after it check that the widgets show
    // those values too.
    EXPECT_EQ(form->buildDialog()->choices(), chosen);
    EXPECT_TRUE(form->buildDialog()->polarName->isEnabled());
    EXPECT_EQ(form->buildDialog()->polarName->currentText(), "Discus 2b");
    EXPECT_EQ(form->buildDialog()->months->text(), "1-12");
}

TEST_F(BuildWindow, CancelLeavesNoFileAndTheMapShownBefore) {
    // Every cell holds 0x8F, which the window draws in entry 5 of the climb palette. The pixel
    // check at the end looks for that colour to tell that this map is back.
    const std::string first = WriteMap(UniformMap(0x8F), "first.vyl");
    struct Case {
        const char* name;
        std::string shown; // empty: no map before
    };
    for (const Case& c : {Case{"a map shown", first}, Case{"no map shown", ""}}) {
        SCOPED_TRACE(c.name);
        // A new form for each case, so the second one really starts without a map and without the
        // pacing set by the first.
        MakeForm();
        form->show();
        form->OnBuildEnded = [this] { ++builds; };
        if (!c.shown.empty()) OpenThroughDialog(c.shown);
        const QString title = form->windowTitle();
        BuildChoices choices = Choices();
        choices.automaticPlacement = false;
        choices.centre = "41.6, 13.1";
        StartSlowBuildAndWatchItGrow(choices);
        EXPECT_NE(form->ViewState.MapFileName, c.shown) << "the map area shows the growing map";
        EXPECT_EQ(form->OpenDialog1.fileName, c.shown.empty() ? QString() : Q(c.shown))
            << "the growing map is not the file chosen last";
        // The growing map is a file of its own, apart from the output. Its name is kept here
        // because MapFileName changes back after the cancel, and the file's removal is checked
        // then.
        const std::string growing = form->ViewState.MapFileName;
        EXPECT_TRUE(std::filesystem::exists(growing));
        EXPECT_FALSE(form->Open1->isEnabled());
        EXPECT_FALSE(form->Build1->isEnabled());
        EXPECT_FALSE(form->Export1->isEnabled());

        // The count runs on across both cases, so the wait below is for one more than now and not
        // for a fixed number.
        const int ended = builds;
        ASSERT_NE(form->buildProgress(), nullptr);
        form->buildProgress()->cancelButton->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return builds > ended; }, kGuardMs));
        EXPECT_FALSE(std::filesystem::exists(dir.file("built.vyl"))) << "no map written";
        EXPECT_FALSE(std::filesystem::exists(growing)) << "the growing map removed";
        EXPECT_EQ(form->buildSummary(), nullptr) << "no summary after a cancel";
        EXPECT_EQ(form->buildProgress(), nullptr);
        EXPECT_EQ(form->windowTitle(), title);
        EXPECT_EQ(form->ViewState.MapFileName, c.shown);
        EXPECT_TRUE(form->Open1->isEnabled());
        EXPECT_TRUE(form->Build1->isEnabled());
        // Open and Build come back in either case, while Print and Export depend on a map being
        // shown.
        EXPECT_EQ(form->Print1->isEnabled(), !c.shown.empty());
        EXPECT_EQ(form->Export1->isEnabled(), !c.shown.empty());
        // With no map before, the canvas must be plain white again, with nothing left of the
        // growing map.
        EXPECT_TRUE(PixelIs(form->Canvas(), 300, 200,
                            c.shown.empty() ? 0xFFFFFFFFu : mapview::kDefaultClimbPalette[5]));
    }
}

TEST_F(BuildWindow, ABuildWithoutAMapSaysWhyAndLeavesTheMapShown) {
    const std::string first = WriteMap(UniformMap(0x8F), "first.vyl");
    std::filesystem::create_directory(dir.file("south"));
    // The folder holds this one flight, so the choices pass the check before the start and the
    // build fails only once the log has been read.
    std::filesystem::copy_file(std::string(VYL_IGC_DIR) + "/new_zealand.igc",
                               dir.file("south/new_zealand.igc"));
    struct Case {
        const char* name;
        std::function<void(BuildChoices&)> change;
        QString why;
    };
    const Case cases[] = {
        {"only a southern flight", [&](BuildChoices& c) { c.logs = {Q(dir.file("south"))}; },
         "no flight with time in the air north of the equator"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenThroughDialog(first);
        BuildChoices choices = Choices();
        c.change(choices);
        ClearLogs();
        // This succeeds although no map comes of it: the build did start and end, which is all
        // BuildAndWait() looks at.
        ASSERT_TRUE(BuildAndWait(choices));
        ASSERT_NE(form->buildSummary(), nullptr);
        const QString headline = form->buildSummary()->headline->text();
        EXPECT_TRUE(headline.startsWith("No map was built: ")) << headline.toStdString();
        EXPECT_TRUE(headline.contains(c.why)) << headline.toStdString();
        // Cutting the prefix off the headline leaves the bare reason, and the summary's text must
        // end with that same reason.
        EXPECT_TRUE(form->buildSummary()->text->toPlainText().endsWith(
            headline.mid(QStringLiteral("No map was built: ").size())));
        EXPECT_FALSE(std::filesystem::exists(dir.file("built.vyl")));
        EXPECT_EQ(form->ViewState.MapFileName, first);
        EXPECT_TRUE(PixelIs(form->Canvas(), 300, 200, mapview::kDefaultClimbPalette[5]));
        form->buildSummary()->close();
    }
}

// While one build runs, a second start, the menu item, a dropped log and a dropped map are tried.
// The four calls leave three messages between them, and none of them opens the build dialog.
TEST_F(BuildWindow, OneBuildAtATime) {
    StartSlowBuildAndWatchItGrow(Choices());
    ClearLogs();
    EXPECT_FALSE(form->StartBuild(Choices()));
    form->Build1Click();
    form->FilesDropped({Q(std::string(VYL_IGC_DIR) + "/napret.igc")});
    form->FilesDropped({Q(WriteMap(UniformMap(0x8F)))});
    EXPECT_EQ(form->buildDialog(), nullptr);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_TRUE(messages[0].startsWith("A map is being built.")) << messages[0].toStdString();
    EXPECT_TRUE(messages[2].startsWith("A map is being built.")) << messages[2].toStdString();
    // The window goes on answering meanwhile: a zoom redraws the growing map.
    ClearLogs();
    form->CheckBox3->setChecked(true);
    form->UpDown1Click(platform::btNext);
    // The test does not wait for events between the click and this check, so the redraw has to
    // happen within the calls themselves.
    EXPECT_EQ(draws, 1);
    form->CancelBuild();
    // Exactly one end is expected: the refused attempts above started nothing that could end
    // later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return builds == 1; }, kGuardMs));
}

// A map with strong and weak cells, so that hotspots and colours have something to show.
mapfile::MapBuilder VariedMap() {
    mapfile::MapBuilder b;
    b.cell = [](int row, int col) {
        // The class goes in the upper four bits and the weight in the lower four. At row 100,
        // column 200 the class is (2 + 5) % 16 = 7 and the weight 1 + (14 + 18) % 15 = 3, giving
        // 0x73. The weight is never 0, so only every ninth row, such as row 99, holds 0.
        const int cls = (row / 40 + col / 40) % 16;
        const int weight = 1 + (row / 7 + col / 11) % 15;
        return static_cast<std::uint8_t>(row % 9 == 0 ? 0 : cls << 4 | weight);
    };
    return b;
}

TEST_F(BuildWindow, ExportWritesWhatVylExportWrites) {
    const std::string map = WriteMap(VariedMap(), "varied.vyl");
    // Ground rising to the east under the map's northern half, so that some spots lie off it.
    terrain::DemRaster ground;
    ground.width = 200;
    ground.height = 100;
    // 200 columns of 0.02 degrees reach from longitude 12 to 16, and 100 rows of 0.01 degrees from
    // latitude 56.6 down to 55.6. Heights depend on the column alone, from 100 m in the west to
    // 100 + 7 * 199 = 1493 m in the east.
    ground.geoTransform = {12.0, 0.02, 0.0, 56.6, 0.0, -0.01};
    for (int row = 0; row < ground.height; ++row)
        for (int col = 0; col < ground.width; ++col)
            ground.heights.push_back(static_cast<float>(100 + 7 * col));
    std::string error;
    ASSERT_TRUE(terrain::WriteDem(dir.file("ground.tif"), ground, error)) << error;
    EXPECT_FALSE(form->Export1->isEnabled()) << "no map, nothing to export";
    OpenThroughDialog(map);
    // As with the builds, `set` and `arguments` say the same thing to the dialog and to vyl-export
    // and must be changed together.
    struct Case {
        const char* name;
        std::function<void(ExportDialog&)> set;
        QStringList arguments;
    };
    const Case cases[] = {
        {"vyl-export's defaults", [](ExportDialog&) {}, {}},
        {"other options",
         [&](ExportDialog& d) {
             d.colours->setCurrentIndex(mapview::kThreeColors);
             d.offset->setValue(1.0);
             d.minClimb->setValue(2.0);
             d.minTimeInformation->setValue(2);
             d.maxSpots->setValue(500);
             d.terrain->setText(Q(dir.file("ground.tif")));
         },
         {"--colors", "3", "--offset", "1.0", "--min-climb", "2.0", "--min-time-info", "2", "--max",
          "500", "--terrain", Q(dir.file("ground.tif"))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->Export1Click();
        ExportDialog* d = form->exportDialog();
        ASSERT_NE(d, nullptr);
        // The suggested name comes from the map's: varied.vyl gives varied-hotspots.cup in the
        // same folder.
        EXPECT_EQ(d->hotspots->text(), Q(dir.file("varied-hotspots.cup"))) << "beside the map";
        d->geotiffBox->setChecked(true);
        d->pngBox->setChecked(true);
        d->hotspotsBox->setChecked(true);
        c.set(*d);
        ClearLogs();
        d->exportButton->click();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].startsWith("Exported:")) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains("spots)"));
        EXPECT_EQ(messages[0].contains("lie off the terrain model"),
                  c.arguments.contains("--terrain"))
            << messages[0].toStdString();
        // The pattern finds a whole number of metres that does not start with 0, standing alone
        // between commas: ",800m," matches, ",0m," does not. Spots may carry such a height only
        // when a terrain model was given.
        EXPECT_EQ(QString::fromStdString(Slurp(dir.file("varied-hotspots.cup")))
                      .contains(QRegularExpression(",[1-9][0-9]*m,")),
                  c.arguments.contains("--terrain"))
            << "spots on the ground's height";
        // The dialog goes away only while events are processed, and `d` must not be used after
        // this.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->exportDialog() == nullptr; }, kGuardMs));

        const QString tool = Q(dir.file("tool"));
        ASSERT_TRUE(
            RunTool(VYL_EXPORT_EXE, QStringList{Q(map), "--geotiff", tool + ".tif", "--png",
                                                tool + ".png", "--hotspots", tool + ".cup"} +
                                        c.arguments));
        // Decoding the picture shows that it is a valid PNG, which equal bytes alone would not.
        const QImage picture(Q(dir.file("varied.png")));
        ASSERT_FALSE(picture.isNull());
        // The .pgw files have no argument of their own: both the window and the tool write one
        // along with the PNG.
        for (const auto& [window, byTool] :
             {std::pair{"varied.tif", "tool.tif"}, std::pair{"varied.png", "tool.png"},
              std::pair{"varied.pgw", "tool.pgw"}, std::pair{"varied-hotspots.cup", "tool.cup"}}) {
            SCOPED_TRACE(window);
            const std::string bytes = Slurp(dir.file(window));
            // Two empty results would compare equal, so the window's file must have something in
            // it first.
            EXPECT_FALSE(bytes.empty());
            EXPECT_TRUE(bytes == Slurp(dir.file(byTool))) << "the bytes differ";
        }
    }

    // An output that cannot be written is named with the reason, and the dialog stays.
    form->Export1Click();
    ExportDialog* d = form->exportDialog();
    ASSERT_NE(d, nullptr);
    d->geotiffBox->setChecked(true);
    d->geotiff->setText(Q(dir.file("missing/out.tif")));
    // The PNG box is left as the new dialog has it. The last check, where nothing is chosen,
    // relies on that box starting unticked.
    d->hotspotsBox->setChecked(false);
    ClearLogs();
    d->exportButton->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith("Not exported:\n\n" + Q(dir.file("missing/out.tif"))))
        << messages[0].toStdString();
    // The same dialog must still be there, which also keeps `d` usable for the next attempt.
    EXPECT_EQ(form->exportDialog(), d);
    // Nothing chosen: said so.
    d->geotiffBox->setChecked(false);
    ClearLogs();
    d->exportButton->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Choose at least one export.");
    // Neither refusal closed the dialog, so the test closes it itself.
    d->reject();
}

} // namespace
