// The polar from three points: good and bad forms, the fitted parabola and its limits.
#include "flightlog/Polar.h"

#include <gtest/gtest.h>

#include <string>

namespace flightlog {
namespace {

TEST(Polar, ThreePointsGiveTheParabolaThroughThem) {
    std::string error;
    for (const char* text : {"80,0.63,120,1.0,160,1.8", " 80 , 0.63,120 ,1.0, 160,1.8 ",
                             "80,-0.63,120,-1.0,160,-1.8", "+80,.63,120,1,160,1.8e0"}) {
        SCOPED_TRACE(text);
        const auto polar = ParsePolar(text, error);
        ASSERT_TRUE(polar) << error;
        EXPECT_NEAR(polar->sinkAt(80.0), 0.63, 1e-12);
        EXPECT_NEAR(polar->sinkAt(120.0), 1.0, 1e-12);
        EXPECT_NEAR(polar->sinkAt(160.0), 1.8, 1e-12);
        // Between the points the parabola through them, worked out by hand (Lagrange's
        // weights at 100 km/h are 3/8, 3/4 and -1/8, at 140 km/h the same reversed); its least
        // sink, 0.602 m/s at 65.58 km/h, lies below the slowest point.
        EXPECT_NEAR(polar->sinkAt(100.0), 0.76125, 1e-9);
        EXPECT_NEAR(polar->sinkAt(140.0), 1.34625, 1e-9);
        EXPECT_NEAR(polar->minSinkSpeed(), 65.58140, 1e-5);
        EXPECT_NEAR(polar->sinkAt(polar->minSinkSpeed()), 0.602064, 1e-6);
    }
}

TEST(Polar, SpeedsOutsideTheFlownRangeAreHeldToIt) {
    const Polar p = DefaultPolar();
    const double least = p.sinkAt(p.minSinkSpeed());
    EXPECT_GT(least, 0.4);
    EXPECT_LT(least, 0.8);
    // Ground speed near zero (a hover into wind) must not read as a steep sink.
    EXPECT_DOUBLE_EQ(p.sinkAt(0.0), least);
    EXPECT_DOUBLE_EQ(p.sinkAt(-5.0), least);
    EXPECT_DOUBLE_EQ(p.sinkAt(20.0), least);
    EXPECT_DOUBLE_EQ(p.sinkAt(1000.0), p.sinkAt(1.5 * p.speed[2]));
    EXPECT_LT(p.sinkAt(1000.0), 10.0);
}

TEST(Polar, BadFormsSayWhy) {
    struct Case {
        const char* text;
        const char* words;
    } cases[] = {
        {"", "six numbers"},
        {"80,0.63,120,1.0,160", "six numbers"},
        {"80,0.63,120,1.0,160,1.8,200", "after the sixth"},
        {"80;0.63;120;1.0;160;1.8", "six numbers"},
        {"80,0.63,120,x,160,1.8", "value 4 is not a number"},
        {"80,0.63,120,1.0,160,", "value 6"},
        {"80,nan,120,1.0,160,1.8", "finite"},
        {"80,0.63,120,1.0,160,inf", "finite"},
        {"160,1.8,120,1.0,80,0.63", "rise"},
        {"80,0.63,80,1.0,160,1.8", "rise"},
        {"0,0.63,120,1.0,160,1.8", "between 0 and 400"},
        {"80,0.63,120,1.0,900,1.8", "between 0 and 400"},
        {"80,0.63,120,-1.0,160,1.8", "all above 0"},
        {"80,0.63,120,1.0,160,25", "under 20"},
        {"80,0.63,120,1.0,160,1.2", "curve upwards"},
        {"80,1.0,120,1.0,160,1.0", "curve upwards"},
        {"80,2.0,120,0.1,160,0.1", "lift at its least sink"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(ParsePolar(c.text, error));
        EXPECT_NE(error.find(c.words), std::string::npos) << error;
        EXPECT_EQ(error.rfind("polar: ", 0), 0u) << error;
    }
}

} // namespace
} // namespace flightlog
