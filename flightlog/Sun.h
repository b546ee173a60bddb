#pragma once
// Sunrise for any date and place, for maps of the hours after it. Standard C++ only.

#include "flightlog/Flight.h"

namespace flightlog {

// The days of a place: a sunrise, sun all day (polar day) or none (polar night).
enum class DayKind { Sunrise, PolarDay, PolarNight };

struct SunriseResult {
    DayKind kind = DayKind::Sunrise;
    // With a sunrise: its time, UTC. In a polar day the time of the sun's lowest point
    // (local solar midnight), from which the hours of that day are counted.
    UtcSeconds time = 0;
};

// Sunrise (the sun's upper limb on the horizon, with refraction: a zenith of 90.833 degrees)
// on the local solar day that holds the UTC time `at` at latitude and longitude in degrees.
// Accurate to about a minute between the polar circles and for dates of this century.
SunriseResult SunriseOfDay(UtcSeconds at, double lat, double lon);

} // namespace flightlog
