// The programs as a user starts them: the viewer's command line (nothing or one map; anything
// else, Qt's own options too, is refused with exit code 2) and vyl-render's options, each against
// the window with the same control set, and its errors.
#include "app/CommandLine.h"
#include "tests/support/FormFixture.h"

#include "platform/RadioGroup.h"
#include "platform/UpDown.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>

#include <fstream>
#include <functional>

using testsupport::FormFixture;

namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome Start(const char* program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QString::fromLocal8Bit(program), args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

} // namespace

TEST(CommandLineTest, TakesNothingOrOneMapAndRefusesEverythingElse) {
    using A = CommandLine::Action;
    struct Case {
        std::vector<std::string> args;
        A action;
        std::optional<std::string> map;
    } cases[] = {
        {{}, A::Run, std::nullopt},
        {{"map.vyl"}, A::Run, "map.vyl"},
        {{"--", "-odd.vyl"}, A::Run, "-odd.vyl"},
        {{"--help"}, A::Help, std::nullopt},
        {{"-reverse"}, A::Refuse, std::nullopt},
        {{"-style", "fusion"}, A::Refuse, std::nullopt},
        {{"-geometry", "200x200+0+0"}, A::Refuse, std::nullopt},
        {{"map.vyl", "-platform", "xcb"}, A::Refuse, std::nullopt},
        {{"a.vyl", "b.vyl"}, A::Refuse, std::nullopt},
        {{""}, A::Refuse, std::nullopt},
    };
    for (const Case& c : cases) {
        const CommandLine got = ParseCommandLine(c.args);
        std::string where;
        for (const std::string& a : c.args)
            where += "[" + a + "]";
        EXPECT_EQ(got.action, c.action) << where;
        EXPECT_EQ(got.map, c.map) << where;
        EXPECT_EQ(got.error.empty(), c.action != A::Refuse) << where;
    }
}

TEST(CommandLineTest, TheViewerRefusesOptionsWithUsageAndExitCodeTwo) {
    for (const QStringList& args : {QStringList{"-reverse"}, QStringList{"-style", "windows"},
                                    QStringList{"-geometry", "300x300"}, QStringList{"a", "b"}}) {
        const Outcome r = Start(VYL_VIEWER_EXE, args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("usage: vyl [MAP.vyl]")) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    const Outcome help = Start(VYL_VIEWER_EXE, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("usage: vyl [MAP.vyl]"));
}

class RenderTool : public FormFixture {
protected:
    std::string UniformMap() {
        return WriteMap(testsupport::UniformMap(0x8F)); // class 8, 0.5 to 1.0 m/s
    }
};

// Clicks the button of a group by its caption, as a user picks it.
void Choose(platform::RadioGroup* group, const char* caption) {
    for (int i = 0; i < group->count(); ++i)
        if (group->button(i)->text() == QLatin1String(caption)) return group->button(i)->click();
    ADD_FAILURE() << "no button \"" << caption << "\"";
}

// Each option of vyl-render against the window with that control set by hand: the picture and
// the printed readout must be the window's, and differ from what the defaults give, so that an
// option taken for another or dropped shows.
TEST_F(RenderTool, EachOptionDrawsWhatTheWindowShowsWithThatControl) {
    // Climb classes in bands, time information varying cell by cell, some cells without data,
    // and airports near the centre.
    mapfile::MapBuilder b;
    b.cell = [](int r, int c) -> std::uint8_t {
        if ((r + c) % 23 == 0) return 0;
        return static_cast<std::uint8_t>((r / 9 + c / 13) % 16 << 4 | (1 + (r + 2 * c) % 15));
    };
    b.airports = "650 580\n560 640\n0 0\n";
    const std::string map = WriteMap(b, "varied.vyl");
    const QString png = QString::fromStdString(dir.file("out.png"));

    struct Case {
        const char* name;
        QStringList args;
        std::function<void(TForm1&)> set; // the controls, before "Redraw Map"
        bool legend;                      // Help > Color Map after the redraw
        const char* readout;              // the printed readout when known beforehand
    } cases[] = {
        {"defaults", {}, [](TForm1&) {}, false, nullptr},
        {"--size",
         {"--size", "1000x600"},
         [](TForm1& f) { f.UserResize(1000, 600); },
         false,
         nullptr},
        {"--zoom",
         {"--zoom", "3"},
         [](TForm1& f) {
             f.UpDown1->press(platform::btNext);
             f.UpDown1->press(platform::btNext);
         },
         false,
         nullptr},
        {"--centre",
         {"--centre", "511,463"},
         [](TForm1& f) {
             f.ScrollBar1->setValue(511);
             f.ScrollBar2->setValue(463);
         },
         false,
         "Map Center Point\nLat     55  27  31  N\nLong  14  19  59  E\n"},
        {"--colors 3",
         {"--colors", "3"},
         [](TForm1& f) { Choose(f.RadioGroup1, "3 Colors"); },
         false,
         nullptr},
        {"--colors thermals",
         {"--colors", "thermals"},
         [](TForm1& f) { Choose(f.RadioGroup1, "Only Thermals"); },
         false,
         nullptr},
        {"--background",
         {"--background", "black"},
         [](TForm1& f) { Choose(f.RadioGroup2, "Black"); },
         false,
         nullptr},
        {"--axis km",
         {"--axis", "km"},
         [](TForm1& f) { Choose(f.RadioGroup3, "Km (CenterPoint)"); },
         false,
         nullptr},
        {"--axis latlon",
         {"--axis", "latlon"},
         [](TForm1& f) { Choose(f.RadioGroup3, "Latitude Longitude"); },
         false,
         nullptr},
        {"--airports", {"--airports"}, [](TForm1& f) { f.CheckBox2->click(); }, false, nullptr},
        {"--no-time-info",
         {"--zoom", "2", "--no-time-info"},
         [](TForm1& f) {
             f.UpDown1->press(platform::btNext);
             f.CheckBox1->click();
         },
         false,
         nullptr},
        {"--legend", {"--legend"}, [](TForm1&) {}, true, nullptr},
    };
    QImage defaults;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r =
            Start(VYL_RENDER_EXE, QStringList{QString::fromStdString(map), "-o", png} + c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QImage rendered = QImage(png).convertToFormat(QImage::Format_RGB32);

        MakeForm();
        form->show();
        QApplication::processEvents();
        ASSERT_TRUE(form->OpenMapFile(map));
        c.set(*form);
        QApplication::processEvents();
        form->Button1->click();
        if (c.legend) form->ShowColorMapsutVYL1Click();
        QImage window(form->ClientWidth(), form->ClientHeight(), QImage::Format_RGB32);
        window.fill(Qt::black);
        {
            QPainter painter(&window);
            form->RenderClientArea(painter);
        }
        EXPECT_TRUE(testsupport::SameImage(rendered, window));
        const QString readout =
            form->Label4->text() + "\n" + form->Label1->text() + "\n" + form->Label2->text() + "\n";
        EXPECT_EQ(r.out, readout);
        if (c.readout) {
            EXPECT_EQ(r.out, c.readout);
        }
        if (defaults.isNull()) {
            defaults = rendered;
        } else {
            EXPECT_FALSE(testsupport::SameImage(rendered, defaults))
                << "the option changed nothing";
        }
    }
}

TEST_F(RenderTool, OffsetIsTakenInMetresPerSecondAsTheWindowShowsIt) {
    const std::string map = UniformMap();
    const std::string png = dir.file("out.png");
    // A positive offset in m/s shows weaker air as stronger: class 8 plus the offset's steps.
    struct Case {
        const char* offset;
        int entry;
    } cases[] = {{"0", 5}, {"1", 7}, {"1.0", 7}, {"-1.5", 2}, {"+0.5", 6}, {"2.5", 9}, {"-2.5", 0}};
    for (const Case& c : cases) {
        const Outcome r =
            Start(VYL_RENDER_EXE, {QString::fromStdString(map), "-o", QString::fromStdString(png),
                                   "--offset", c.offset});
        ASSERT_EQ(r.exitCode, 0) << c.offset << ": " << r.err.toStdString();
        const QImage shot(QString::fromStdString(png));
        EXPECT_EQ(shot.pixel(300, 200) | 0xFF000000u,
                  mapview::kDefaultClimbPalette[static_cast<std::size_t>(c.entry)])
            << "--offset " << c.offset;
    }
    for (const char* bad : {"0.3", "3", "-3.0", "abc", "", "nan"}) {
        const Outcome r = Start(VYL_RENDER_EXE, {QString::fromStdString(map), "-o",
                                                 QString::fromStdString(png), "--offset", bad});
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_TRUE(r.err.contains("--offset must be a climb-rate offset in m/s from -2.5 to 2.5"))
            << r.err.toStdString();
    }
}

TEST_F(RenderTool, ErrorsNameTheFileAndTheReason) {
    const std::string map = UniformMap();
    const std::string unwritable = dir.file("missing/out.png");
    Outcome r = Start(VYL_RENDER_EXE,
                      {QString::fromStdString(map), "-o", QString::fromStdString(unwritable)});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QString("cannot write \"%1\": No such file or directory")
                                   .arg(QString::fromStdString(unwritable))))
        << r.err.toStdString();

    const std::string text = dir.file("notes.txt");
    std::ofstream(text) << "root:x:0:0:root:/root:/bin/bash\n";
    r = Start(VYL_RENDER_EXE,
              {QString::fromStdString(text), "-o", QString::fromStdString(dir.file("t.png"))});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QString("\"%1\" is not a map").arg(QString::fromStdString(text))))
        << r.err.toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir.file("t.png")));
}
