// Writing CUP waypoint files: the exact text flight computers get, and every field read back by
// the reader.
#include "cup/Cup.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

cup::Waypoint Point(std::string name, std::string code, std::string country, double lat, double lon,
                    std::string elevation, int style, std::string description) {
    cup::Waypoint w;
    w.name = std::move(name);
    w.code = std::move(code);
    w.country = std::move(country);
    w.lat = lat;
    w.lon = lon;
    w.elevation = std::move(elevation);
    w.style = style;
    w.description = std::move(description);
    return w;
}

const std::vector<cup::Waypoint> kPoints = {
    Point("T2.5 m/s 001", "T001", "", 47.5, 11.25, "0m", cup::kPlainWaypoint,
          "Climb 2.5 to 3.0 m/s"),
    Point("Sim Field 2", "SIM2", "XX", 48.0 + 12.3456 / 60, 10.0 + 59.99996 / 60, "512m",
          cup::kGrassAirfield, ""),
    Point("Say \"hi\", twice", "A,B", "D,E", -33.0 - 0.5 / 60, -70.67, "1654ft", 4, "a \"b\""),
};

TEST(CupWriter, QuotesNamesCodesAndDescriptionsAndKeepsTheRestBare) {
    const std::string header = "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n";
    EXPECT_EQ(cup::FormatCup(kPoints),
              header + "\"T2.5 m/s 001\",\"T001\",,4730.000N,01115.000E,0m,1,,,,\"Climb 2.5 to 3.0 "
                       "m/s\"\r\n"
                       "\"Sim Field 2\",\"SIM2\",XX,4812.346N,01100.000E,512m,2,,,,\r\n"
                       "\"Say \"\"hi\"\", twice\",\"A,B\",\"D,E\",3300.500S,07040.200W,1654ft,4,,,,"
                       "\"a \"\"b\"\"\"\r\n");
    cup::WriteOptions bare;
    bare.quoteCodes = false;
    EXPECT_EQ(cup::FormatCup({kPoints[1], kPoints[2]}, bare),
              header + "\"Sim Field 2\",SIM2,XX,4812.346N,01100.000E,512m,2,,,,\r\n"
                       "\"Say \"\"hi\"\", twice\",\"A,B\",\"D,E\",3300.500S,07040.200W,1654ft,4,,,,"
                       "\"a \"\"b\"\"\"\r\n");
    EXPECT_EQ(cup::FormatCup({}), header);
}

TEST(CupWriter, TheReaderReadsEveryFieldBack) {
    for (const bool quoteCodes : {true, false}) {
        SCOPED_TRACE(quoteCodes);
        cup::WriteOptions options;
        options.quoteCodes = quoteCodes;
        const cup::CupFile read = cup::ReadCup(cup::FormatCup(kPoints, options));
        EXPECT_TRUE(read.problems.empty());
        ASSERT_EQ(read.waypoints.size(), kPoints.size());
        for (std::size_t i = 0; i < kPoints.size(); ++i) {
            const cup::Waypoint& w = kPoints[i];
            const cup::Waypoint& r = read.waypoints[i];
            SCOPED_TRACE(w.name);
            EXPECT_EQ(r.name, w.name);
            EXPECT_EQ(r.code, w.code);
            EXPECT_EQ(r.country, w.country);
            EXPECT_EQ(r.elevation, w.elevation);
            EXPECT_EQ(r.style, w.style);
            EXPECT_EQ(r.description, w.description);
            EXPECT_EQ(r.line, static_cast<int>(i) + 2);
            // Minutes with three decimals: within half a thousandth of a minute.
            EXPECT_NEAR(r.lat, w.lat, 0.5 / 60000 + 1e-12);
            EXPECT_NEAR(r.lon, w.lon, 0.5 / 60000 + 1e-12);
        }
    }
}

} // namespace
