#pragma once
// Which air samples a map of a season, a span of dates or the hours after sunrise keeps.
// Months and dates are those of the local solar day at the sample. Standard C++ only.

#include "flightlog/Sun.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace flightlog {

// Sunrises already found, so that the samples of a flight, one after another, do not each
// work out the sun's position: the same solar day at nearly the same place (within 0.05
// degrees, about 12 s of sunrise) gives the same sunrise.
struct SunCache {
    std::int64_t day = INT64_MIN;
    int latKey = 0, lonKey = 0;
    SunriseResult sunrise;
};

struct TimeFilter {
    unsigned months = 0xFFF; // bit m - 1 for month m
    // Hours after sunrise, from (inclusive) to (exclusive). In a polar day they count from
    // the sun's lowest point; a polar night has no hours after sunrise.
    std::optional<double> hoursFrom, hoursTo;
    // Days since 1970-01-01, both inclusive.
    std::optional<std::int64_t> firstDay, lastDay;

    bool keepsAll() const { return months == 0xFFF && !hoursFrom && !firstDay; }
    bool keep(double utcSeconds, double lat, double lon, SunCache& cache) const;
    // As the map's information text says it: "May-Jul, 2-6 h after sunrise".
    std::string describe() const;
};

// Parse the option values into the filter; on failure false with the reason in error.
// Months: "5-7", "11-2" (through the new year) or "6". Hours: "2-6" or "1.5-4".
// Dates: "2025-05-01..2025-07-31".
bool ParseMonths(std::string_view text, TimeFilter& filter, std::string& error);
bool ParseHoursAfterSunrise(std::string_view text, TimeFilter& filter, std::string& error);
bool ParseDates(std::string_view text, TimeFilter& filter, std::string& error);

} // namespace flightlog
