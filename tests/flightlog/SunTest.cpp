// Sunrise against published tables, and the time filter of a map of a season or of the hours
// after sunrise.
#include "flightlog/Sun.h"
#include "flightlog/TimeFilter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace flightlog {
namespace {

using namespace std::chrono;

UtcSeconds Utc(int y, unsigned m, unsigned d, int h = 0, int min = 0) {
    return sys_days{year{y} / month{m} / day{d}}.time_since_epoch().count() * 86400LL + h * 3600 +
           min * 60;
}

// Sunrise times as almanacs publish them, to the minute, in UTC (local clock time less its
// offset). A published minute stands for a time up to 30 s either side of it, and the
// computation is good to about a minute: 90 s in all.
TEST(Sun, SunriseMatchesPublishedTables) {
    struct Row {
        const char* place;
        double lat, lon;
        UtcSeconds noon;      // a moment of that local day
        UtcSeconds published; // sunrise, UTC
    } rows[] = {
        // London, midsummer and midwinter: 04:43 BST and 08:04 GMT.
        {"London June", 51.5074, -0.1278, Utc(2021, 6, 21, 12), Utc(2021, 6, 21, 3, 43)},
        {"London December", 51.5074, -0.1278, Utc(2021, 12, 21, 12), Utc(2021, 12, 21, 8, 4)},
        // New York at midsummer: 05:25 EDT.
        {"New York June", 40.7128, -74.0060, Utc(2021, 6, 21, 17), Utc(2021, 6, 21, 9, 25)},
        // Sydney at its midsummer: 05:41 AEDT, the evening before in UTC.
        {"Sydney December", -33.8688, 151.2093, Utc(2021, 12, 21, 1), Utc(2021, 12, 20, 18, 41)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.place);
        const SunriseResult s = SunriseOfDay(r.noon, r.lat, r.lon);
        ASSERT_EQ(s.kind, DayKind::Sunrise);
        EXPECT_NEAR(static_cast<double>(s.time), static_cast<double>(r.published), 90.0);
    }
    // North of the polar circle: no sunrise at midwinter, no sunset at midsummer.
    EXPECT_EQ(SunriseOfDay(Utc(2021, 12, 21, 11), 69.65, 18.96).kind, DayKind::PolarNight);
    const SunriseResult midsummer = SunriseOfDay(Utc(2021, 6, 21, 11), 69.65, 18.96);
    EXPECT_EQ(midsummer.kind, DayKind::PolarDay);
    // Its hours count from the sun's lowest point, about local midnight (18.96 E: 22:44 UTC
    // the evening before, give or take the equation of time).
    EXPECT_NEAR(static_cast<double>(midsummer.time), static_cast<double>(Utc(2021, 6, 20, 22, 44)),
                5 * 60.0);
}

TEST(TimeFilter, MonthsWrapThroughTheNewYear) {
    struct Row {
        const char* text;
        const char* described;
        int keptMonth, droppedMonth;
    } rows[] = {
        {"5-7", "May-Jul", 6, 8},
        {"11-2", "Nov-Feb", 1, 3},
        {"12-1", "Dec-Jan", 12, 11},
        {"6", "Jun", 6, 7},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        TimeFilter f;
        std::string error;
        ASSERT_TRUE(ParseMonths(r.text, f, error)) << error;
        EXPECT_EQ(f.describe(), r.described);
        SunCache cache;
        EXPECT_TRUE(f.keep(static_cast<double>(Utc(2024, r.keptMonth, 15, 12)), 46, 12, cache));
        EXPECT_FALSE(f.keep(static_cast<double>(Utc(2024, r.droppedMonth, 15, 12)), 46, 12, cache));
    }
    // The month is the local one: 23:30 UTC on 30 April is already May east of 7.5 E.
    TimeFilter may;
    std::string error;
    ASSERT_TRUE(ParseMonths("5", may, error));
    SunCache cache;
    EXPECT_TRUE(may.keep(static_cast<double>(Utc(2024, 4, 30, 23, 30)), 46, 12, cache));
    EXPECT_FALSE(may.keep(static_cast<double>(Utc(2024, 4, 30, 23, 30)), 46, 6, cache));
}

TEST(TimeFilter, HoursAfterSunriseAndDates) {
    TimeFilter f;
    std::string error;
    ASSERT_TRUE(ParseHoursAfterSunrise("2-6", f, error)) << error;
    ASSERT_TRUE(ParseDates("2021-06-01..2021-06-30", f, error)) << error;
    EXPECT_EQ(f.describe(), "2-6 h after sunrise, 2021-06-01 to 2021-06-30");
    SunCache cache;
    // London, 21 June 2021: sunrise 03:43 UTC, so 05:43 to 09:43 are kept.
    auto keep = [&](UtcSeconds t, double lat = 51.5074, double lon = -0.1278) {
        return f.keep(static_cast<double>(t), lat, lon, cache);
    };
    EXPECT_FALSE(keep(Utc(2021, 6, 21, 5, 40)));
    EXPECT_TRUE(keep(Utc(2021, 6, 21, 5, 46)));
    EXPECT_TRUE(keep(Utc(2021, 6, 21, 9, 40)));
    EXPECT_FALSE(keep(Utc(2021, 6, 21, 9, 46)));
    EXPECT_FALSE(keep(Utc(2021, 7, 1, 7, 0)));  // after the last date
    EXPECT_FALSE(keep(Utc(2021, 5, 31, 7, 0))); // before the first
    // A polar night has no hours after sunrise; a polar day counts from its lowest sun.
    EXPECT_FALSE(keep(Utc(2021, 6, 21, 4, 0), -80.0, 0.0));
    EXPECT_TRUE(keep(Utc(2021, 6, 21, 4, 0), 80.0, 0.0));
    EXPECT_FALSE(keep(Utc(2021, 6, 21, 12, 0), 80.0, 0.0));

    struct Bad {
        bool (*parse)(std::string_view, TimeFilter&, std::string&);
        const char* text;
    } bad[] = {{ParseMonths, "0-3"},
               {ParseMonths, "5-13"},
               {ParseMonths, "may"},
               {ParseMonths, "5.5"},
               {ParseHoursAfterSunrise, "6-2"},
               {ParseHoursAfterSunrise, "2"},
               {ParseHoursAfterSunrise, "0-25"},
               {ParseDates, "2021-06-31..2021-07-01"},
               {ParseDates, "2021-07-01..2021-06-01"},
               {ParseDates, "2021-06-01"}};
    for (const Bad& b : bad) {
        TimeFilter g;
        error.clear();
        EXPECT_FALSE(b.parse(b.text, g, error)) << b.text;
        EXPECT_FALSE(error.empty()) << b.text;
        EXPECT_TRUE(g.keepsAll()) << b.text;
    }
}

} // namespace
} // namespace flightlog
