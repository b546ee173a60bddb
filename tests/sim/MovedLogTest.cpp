/*
 * Runs sim::MovedLog on position records and compares the text it returns, byte for byte. The
 * first test feeds it a table of single records that carry, change hemisphere or reach a limit;
 * the second feeds it a whole log to show which lines move.
 */
#include "tools/sim/MovedLog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* name;
    const char* record; // a B record as recorders write it
    // Thousandths of a minute, negative for south and west: 41 59.999 N moved by 2 becomes 42
    // 00.001 N.
    long north, east;
    const char* moved;
};

TEST(MovedLog, MovesEveryFixThroughEquatorMeridianAndStopsAtThePoles) {
    // Latitude and longitude are handled separately: the record with an X in its latitude keeps
    // that field, yet its longitude still moves by 5.
    const Case cases[] = {
        {"plain", "B1200004130000N01300000EA0050000600", 5, 7,
         "B1200004130005N01300007EA0050000600"},
        {"minutes carry into degrees", "B1200004159999N01359999EA0050000600", 2, 3,
         "B1200004200001N01400002EA0050000600"},
        {"south across the equator", "B1200000000500N00000200EA0050000600", -800, 0,
         "B1200000000300S00000200EA0050000600"},
        {"west across the meridian", "B1200000000500S00000200EA0050000600", 100, -500,
         "B1200000000400S00000300WA0050000600"},
        {"stops at the pole", "B1200008959000N01300000EA0050000600", 5000, 0,
         "B1200008959999N01300000EA0050000600"},
        {"stops at the date line", "B1200004130000N17959000WA0050000600", 0, -5000,
         "B1200004130000N17959999WA0050000600"},
        {"no position, left alone", "B120000413X000N01300000EA0050000600", 5, 5,
         "B120000413X000N01300005EA0050000600"},
        {"too short, left alone", "B1200004130000N0130", 5, 5, "B1200004130000N0130"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sim::MovedLog(c.record, c.north, c.east), c.moved) << c.name;
}

TEST(MovedLog, LeavesOtherLinesAsTheyStand) {
    // The last record has no line end, and none may be added.
    const std::string log = "AXXX001\r\nHFDTEDATE:150726\r\nB1200004130000N01300000EA0050000600\r\n"
                            "LXXXB1200004130000N01300000E\r\nB1200014130010N01300010EA0050000600";
    EXPECT_EQ(sim::MovedLog(log, 1, 2),
              "AXXX001\r\nHFDTEDATE:150726\r\nB1200004130001N01300002EA0050000600\r\n"
              "LXXXB1200004130000N01300000E\r\nB1200014130011N01300012EA0050000600");
}

} // namespace
