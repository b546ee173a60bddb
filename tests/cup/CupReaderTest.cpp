// Reading CUP waypoint files: angles in every form, quoted fields, the header, the task
// section and every line that cannot be read.
#include "cup/Cup.h"

#include <gtest/gtest.h>

#include <string>

using cup::ParseCupLatitude;
using cup::ParseCupLongitude;
using cup::ReadCup;

namespace {

TEST(CupReader, AnglesInEveryFormAndEveryBadOne) {
    struct Case {
        const char* text;
        bool latitude;
        bool ok;
        double degrees;
    };
    const Case cases[] = {
        {"4612.345N", true, true, 46.0 + 12.345 / 60.0},
        {"4612.345S", true, true, -(46.0 + 12.345 / 60.0)},
        {"4612N", true, true, 46.2},
        {"0000.000N", true, true, 0.0},
        {"9000.000N", true, true, 90.0},
        {"01234.500E", false, true, 12.0 + 34.5 / 60.0},
        {"01234.500W", false, true, -(12.0 + 34.5 / 60.0)},
        {"18000.000E", false, true, 180.0},
        {" 4612.345N ", true, true, 46.0 + 12.345 / 60.0},
        {"4660.000N", true, false, 0}, // minutes of 60
        {"9100.000N", true, false, 0}, // beyond the pole
        {"9000.001N", true, false, 0},
        {"18000.001E", false, false, 0},
        {"4612.345", true, false, 0},  // no hemisphere
        {"4612.345E", true, false, 0}, // the other axis's letter
        {"46l2.345N", true, false, 0}, // letter in the number
        {"4612,345N", true, false, 0},
        {"612.345N", true, false, 0},   // one degree digit short
        {"1234.500E", false, false, 0}, // longitude needs three degree digits
        {"", true, false, 0},
        {"N", true, false, 0},
    };
    for (const Case& c : cases) {
        double v = 1234.0;
        const bool ok = c.latitude ? ParseCupLatitude(c.text, v) : ParseCupLongitude(c.text, v);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (ok && c.ok) {
            EXPECT_NEAR(v, c.degrees, 1e-12) << c.text;
        }
    }
}

TEST(CupReader, QuotedFieldsHeaderEndOfWaypointsAndProblems) {
    const std::string text =
        "\xEF\xBB\xBFname,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n"
        "\"Field, North\",\"FN\",IT,4612.000N,01248.000E,300.0m,2,90,800m,123.500,"
        "\"grass, \"\"short\"\"\"\r\n"
        "\r\n"
        "Summit,SUM,IT,4630.500N,01300.000E,2500m,7,,,,\n"
        "Broken,BRK,IT,46x0.500N,01300.000E,2500m,2,,,,\n"
        "BadLon,BL,IT,4600.000N,1300.000E,2500m,2,,,,\n"
        "Odd style,OS,IT,4600.000N,01300.000E,100m,two,,,,\n"
        "short,line\n"
        "-----Related Tasks-----\n"
        "Options,NoStart=,\"Task,with,commas\",4600.000N,01300.000E,1m,5\n";
    const auto file = ReadCup(text);
    ASSERT_EQ(file.waypoints.size(), 3u);
    const auto& w = file.waypoints[0];
    EXPECT_EQ(w.name, "Field, North");
    EXPECT_EQ(w.code, "FN");
    EXPECT_EQ(w.country, "IT");
    EXPECT_NEAR(w.lat, 46.2, 1e-12);
    EXPECT_NEAR(w.lon, 12.8, 1e-12);
    EXPECT_EQ(w.elevation, "300.0m");
    EXPECT_EQ(w.style, 2);
    EXPECT_EQ(w.description, "grass, \"short\"");
    EXPECT_EQ(w.line, 2);
    EXPECT_EQ(file.waypoints[1].name, "Summit");
    EXPECT_EQ(file.waypoints[1].style, 7);
    EXPECT_EQ(file.waypoints[1].line, 4);
    EXPECT_EQ(file.waypoints[2].name, "Odd style");
    EXPECT_EQ(file.waypoints[2].style, 0);
    // The task section's line is never read as a waypoint.
    ASSERT_EQ(file.problems.size(), 4u);
    EXPECT_EQ(file.problems[0].rfind("line 5: latitude", 0), 0u) << file.problems[0];
    EXPECT_EQ(file.problems[1].rfind("line 6: longitude", 0), 0u) << file.problems[1];
    EXPECT_EQ(file.problems[2].rfind("line 7: style", 0), 0u) << file.problems[2];
    EXPECT_EQ(file.problems[3].rfind("line 8: fewer than five fields", 0), 0u) << file.problems[3];
}

TEST(CupReader, FileWithoutHeaderLineAndEmptyFile) {
    const auto file = ReadCup("A,,,4600.000N,01300.000E,1m,4\nB,,,4601.000N,01301.000E,1m,5");
    ASSERT_EQ(file.waypoints.size(), 2u);
    EXPECT_EQ(file.waypoints[1].name, "B");
    EXPECT_EQ(file.waypoints[1].line, 2);
    EXPECT_TRUE(ReadCup("").waypoints.empty());
    EXPECT_TRUE(ReadCup("").problems.empty());
}

} // namespace
