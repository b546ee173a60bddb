// The program as a user runs it: options, exit codes, messages, and what lands on disk.
#include "export/PngExport.h"
#include "tests/export/ExportFixture.h"

#include <QImage>

#include <filesystem>

using exporttest::Quote;

namespace {

const std::string kTool = VYL_EXPORT_EXE;

class VylExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(exporttest::RandomMap("0  47  30  11  15 1852.0 1253.7", 7).write(map));
    }
    exporttest::CommandResult Export(const std::string& args) {
        return exporttest::Run(Quote(kTool) + " " + args);
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    testsupport::TempDir dir;
    std::string map = dir.file("m.vyl");
};

TEST_F(VylExportTest, WritesEveryOutputInOneRunAndNothingElse) {
    const auto r = Export(Quote(map) + " --geotiff " + Quote(dir.file("m.tif")) + " --hotspots " +
                          Quote(dir.file("m.cup")) + " --png " + Quote(dir.file("m.png")));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Files(), (std::vector<std::string>{"m.cup", "m.pgw", "m.png", "m.tif", "m.vyl"}));
}

TEST_F(VylExportTest, OffsetInMetresPerSecondAsTheWindowShowsIt) {
    // The window shows -0.5 m/s per step of its bar, so +1.0 m/s is the bar at -2.
    const auto r =
        Export(Quote(map) + " --png " + Quote(dir.file("m.png")) + " --colors 3 --offset 1.0");
    ASSERT_EQ(r.status, 0) << r.output;
    std::string error;
    const auto grid = vylexport::LoadMapGrid(map, error);
    ASSERT_TRUE(grid) << error;
    mapview::DisplayOptions options;
    options.colorMap = mapview::kThreeColors;
    options.offset = -2;
    EXPECT_EQ(
        QImage(QString::fromStdString(dir.file("m.png"))).convertToFormat(QImage::Format_ARGB32),
        vylexport::GridImage(*grid, options));
}

TEST_F(VylExportTest, HotspotOptionsReachTheFile) {
    // --min-weight is the old name of --min-time-info, still accepted.
    for (const char* minTimeInfo : {"--min-time-info", "--min-weight"}) {
        SCOPED_TRACE(minTimeInfo);
        const std::string cup = dir.file("m.cup");
        const auto r = Export(Quote(map) + " --hotspots " + Quote(cup) + " --min-climb 3.5 " +
                              minTimeInfo + " 14 --max 7");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("(7 spots)"), std::string::npos) << r.output;
        const auto lines = exporttest::Run("grep -c '^\"T' " + Quote(cup));
        EXPECT_EQ(lines.output, "7\n");
        EXPECT_EQ(exporttest::Run(
                      "grep -c '^\"T4.0 m/s 001\",\"T001\",,.*,0m,1,,,,\"Climb 4.0 to 4.5 m/s, "
                      "time information 1[45] of 15' " +
                      Quote(cup))
                      .output,
                  "1\n");
    }
}

TEST_F(VylExportTest, UsageErrorsExitTwoAndNameTheProblem) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "no map given"},
        {Quote(map), "nothing to export"},
        {Quote(map) + " --png x.png --offset 0.3", "multiple of 0.5"},
        {Quote(map) + " --png x.png --offset 3", "-2.5 to 2.5"},
        {Quote(map) + " --png x.png --colors 7", "unknown colour map \"7\""},
        {Quote(map) + " --hotspots x.cup --min-time-info 0", "--min-time-info"},
        {Quote(map) + " --hotspots x.cup --min-weight 16", "--min-weight"},
        {Quote(map) + " --hotspots x.cup --max 1.5", "whole number"},
        {Quote(map) + " --hotspots", "--hotspots needs a value"},
        {Quote(map) + " --frobnicate", "unknown option --frobnicate"},
        {Quote(map) + " other.vyl --png x.png", "only one map"},
    };
    for (const auto& [args, message] : cases) {
        const auto r = Export(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.output.find(message), std::string::npos) << args << "\n" << r.output;
        EXPECT_NE(r.output.find("usage: vyl-export"), std::string::npos) << args;
    }
    const auto help = Export("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--geotiff OUT.tif"), std::string::npos) << help.output;
    EXPECT_EQ(Files(), std::vector<std::string>{"m.vyl"});
}

TEST_F(VylExportTest, FailuresExitOneNameTheFileAndKeepThePreviousOutput) {
    mapfile::MapBuilder flat;
    flat.header = "0 47 30 11 15 1852.0 0";
    ASSERT_TRUE(flat.write(dir.file("flat.vyl")));
    auto r = Export(Quote(dir.file("flat.vyl")) + " --png " + Quote(dir.file("m.png")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(dir.file("flat.vyl") + ": the header cannot place the map"),
              std::string::npos)
        << r.output;

    r = Export(Quote(dir.file("gone.vyl")) + " --png " + Quote(dir.file("m.png")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(dir.file("gone.vyl")), std::string::npos) << r.output;

    // One output fails, the others are still written; the exit code says so.
    const std::string blocked = dir.file("missing-folder/m.cup");
    r = Export(Quote(map) + " --hotspots " + Quote(blocked) + " --png " + Quote(dir.file("m.png")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(blocked + ": cannot create"), std::string::npos) << r.output;
    EXPECT_TRUE(std::filesystem::exists(dir.file("m.png")));

    // A failed write leaves the earlier file as it was and no temporary file.
    std::filesystem::create_directories(dir.file("taken.cup/x"));
    r = Export(Quote(map) + " --hotspots " + Quote(dir.file("taken.cup")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(dir.file("taken.cup") + ": cannot replace it"), std::string::npos)
        << r.output;
    EXPECT_EQ(Files(),
              (std::vector<std::string>{"flat.vyl", "m.pgw", "m.png", "m.vyl", "taken.cup"}));
}

TEST_F(VylExportTest, AShortMapIsExportedWithTheMissingCellsAsNoData) {
    mapfile::MapBuilder b = exporttest::RandomMap("0 47 30 11 15 1852.0 1253.7", 3);
    b.length = mapfile::CellOffset(10, 0);
    ASSERT_TRUE(b.write(map));
    const auto r = Export(Quote(map) + " --png " + Quote(dir.file("m.png")));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("the grid ends after 12000 of 1440000 cells"), std::string::npos)
        << r.output;
    const QImage image(QString::fromStdString(dir.file("m.png")));
    EXPECT_EQ(qAlpha(image.pixel(5, 10)), 0);
}

} // namespace
