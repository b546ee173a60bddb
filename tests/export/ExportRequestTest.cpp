// The export request's rules, each once, as the command line and the window word them; and the
// run stopping before anything is written when what every output needs cannot be read.
#include "export/ExportRequest.h"
#include "tests/export/ExportFixture.h"

#include <filesystem>
#include <functional>
#include <limits>

namespace {

using vylexport::ExportRequest;
using vylexport::ExportWording;

// One map, the spots to one file: a request that runs.
ExportRequest Valid() {
    ExportRequest r;
    r.maps = {"a/m.vyl"};
    r.outputs["hotspots"] = "m.cup";
    return r;
}

TEST(ExportRequest, EveryRuleAndRangeNamesItsReason) {
    struct Case {
        const char* name;
        std::function<void(ExportRequest&)> change;
        ExportWording wording;
        std::string reason; // empty: accepted
    };
    const auto cmd = ExportWording::CommandLine, window = ExportWording::Window;
    const Case cases[] = {
        {"valid", [](ExportRequest&) {}, cmd, ""},
        {"every output of one map at once",
         [](ExportRequest& r) {
             r.outputs = {{"geotiff", "m.tif"},  {"png", "m.png"},     {"kmz", "m.kmz"},
                          {"hotspots", "m.cup"}, {"geotiff-dir", "d"}, {"mosaic", "d/all.vrt"}};
             r.terrain = "dem.tif";
         },
         cmd, ""},
        {"no map", [](ExportRequest& r) { r.maps.clear(); }, cmd, "no map given"},
        {"nothing chosen", [](ExportRequest& r) { r.outputs.clear(); }, cmd,
         "nothing to export: give --geotiff, --geotiff-dir, --hotspots, --png or --kmz"},
        {"nothing chosen, in the window", [](ExportRequest& r) { r.outputs.clear(); }, window,
         "Choose at least one export."},
        {"a chosen output without a file", [](ExportRequest& r) { r.outputs["kmz"] = ""; }, cmd,
         "--kmz needs a file name"},
        {"a chosen output without a file, in the window",
         [](ExportRequest& r) { r.outputs["png"] = ""; }, window,
         "Give the file to write for \"PNG in the viewer's colours, with a world file\"."},
        {"an output nobody knows", [](ExportRequest& r) { r.outputs["svg"] = "m.svg"; }, cmd,
         "no such export: svg"},
        {"terrain without the spot list",
         [](ExportRequest& r) {
             r.outputs = {{"kmz", "m.kmz"}};
             r.terrain = "dem.tif";
         },
         cmd, "--terrain gives the hotspots their elevation: give --hotspots OUT.cup"},
        {"mosaic without the GeoTIFFs it joins",
         [](ExportRequest& r) { r.outputs["mosaic"] = "all.vrt"; }, cmd,
         "--mosaic joins the GeoTIFFs of --geotiff-dir DIR: give that too"},
        {"an output of one map given two",
         [](ExportRequest& r) {
             r.maps.push_back("b.vyl");
             r.outputs["kmz"] = "m.kmz";
         },
         cmd, "--kmz takes only one map (2 given)"},
        {"two maps of one name in one folder",
         [](ExportRequest& r) {
             r.maps.push_back("b/m.vyl");
             r.outputs["geotiff-dir"] = "d";
         },
         cmd, "\"a/m.vyl\" and \"b/m.vyl\" would both be written to d/m.tif"},
        {"least climb above its range", [](ExportRequest& r) { r.spots.minClimb = 4.5; }, cmd,
         "the least climb must be from -3.5 to 4 m/s, not 4.5"},
        {"least climb not a number",
         [](ExportRequest& r) { r.spots.minClimb = std::numeric_limits<double>::quiet_NaN(); }, cmd,
         "the least climb must be from -3.5 to 4 m/s, not nan"},
        {"time information below its range",
         [](ExportRequest& r) { r.spots.minTimeInformation = 0; }, cmd,
         "the least time information must be from 1 to 15, not 0"},
        {"no spots at all", [](ExportRequest& r) { r.spots.max = 0; }, cmd,
         "the number of spots must be from 1 to 1000000, not 0"},
        {"a colour map past the table", [](ExportRequest& r) { r.colours.colorMap = 3; }, cmd,
         "no colour map 3 (0 to 2)"},
        {"an offset past 2.5 m/s", [](ExportRequest& r) { r.colours.offset = -6; }, cmd,
         "the offset must be from -2.5 to 2.5 m/s, not 3"},
        {"the offset's ends", [](ExportRequest& r) { r.colours.offset = 5; }, cmd, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportRequest r = Valid();
        c.change(r);
        EXPECT_EQ(vylexport::CheckExport(r, c.wording), c.reason);
    }
}

TEST(ExportRequest, WhatEveryOutputNeedsIsReadBeforeAnythingIsWritten) {
    testsupport::TempDir dir;
    const std::string map = dir.file("m.vyl");
    ASSERT_TRUE(exporttest::RandomMap("0  47  30  11  15 1852.0 1253.7", 5).write(map));
    struct Case {
        const char* name;
        std::vector<std::string> maps;
        std::string terrain;
        std::string error; // the start of the one error
    };
    const Case cases[] = {
        {"a missing map among several",
         {map, dir.file("gone.vyl")},
         "",
         "Cannot open \"" + dir.file("gone.vyl") + "\""},
        {"a missing terrain model",
         {map},
         dir.file("none.tif"),
         dir.file("none.tif") + ": cannot be used as a terrain model"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportRequest r;
        r.maps = c.maps;
        r.terrain = c.terrain;
        r.outputs = {{"geotiff-dir", dir.file("tifs")}, {"hotspots", dir.file("m.cup")}};
        std::vector<vylexport::ExportEvent> heard;
        const auto report =
            vylexport::RunExport(r, [&](const vylexport::ExportEvent& e) { heard.push_back(e); });
        EXPECT_TRUE(report.stopped);
        ASSERT_EQ(report.errors.size(), 1u);
        EXPECT_EQ(report.errors[0].rfind(c.error, 0), 0u) << report.errors[0];
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].kind, vylexport::ExportEvent::Error);
        EXPECT_FALSE(std::filesystem::exists(dir.file("tifs")));
        EXPECT_FALSE(std::filesystem::exists(dir.file("m.cup")));
    }

    // A run that goes through tells each output as it is written, in the table's order.
    ExportRequest r;
    r.maps = {map};
    r.outputs = {{"png", dir.file("m.png")}, {"hotspots", dir.file("m.cup")}};
    std::vector<std::string> heard;
    const auto report =
        vylexport::RunExport(r, [&](const vylexport::ExportEvent& e) { heard.push_back(e.text); });
    EXPECT_TRUE(report.ok());
    EXPECT_EQ(heard, (std::vector<std::string>{"wrote " + dir.file("m.cup") + " (100 spots)",
                                               "wrote " + dir.file("m.png") + " and " +
                                                   dir.file("m.pgw")}));
    EXPECT_EQ(report.written, heard);
}

} // namespace
