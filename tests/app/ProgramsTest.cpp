// The programs as a user starts them: the viewer's command line (nothing or one map; anything
// else, Qt's own options too, is refused with exit code 2) and vyl-render's options and errors.
#include "app/CommandLine.h"
#include "tests/support/FormFixture.h"

#include <QImage>
#include <QProcess>

#include <fstream>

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
