#include "flightlog/Sun.h"

#include "mapfile/Geo.h"

#include <cmath>
#include <numbers>

namespace flightlog {
namespace {

constexpr double kDeg = mapfile::kRadiansPerDegree;

struct SolarPosition {
    double declination = 0.0;    // radians
    double equationOfTime = 0.0; // minutes: apparent less mean solar time
};

// The sun's declination and the equation of time at a moment, by the low-precision solar
// coordinates of Meeus' "Astronomical Algorithms" (ch. 25 and 28), as NOAA's solar
// calculator uses them: good to well under a minute of time this century.
SolarPosition SunAt(double utcSeconds) {
    const double julianDay = utcSeconds / 86400.0 + 2440587.5;
    const double t = (julianDay - 2451545.0) / 36525.0; // Julian centuries since J2000.0
    const double meanLongitude = std::fmod(280.46646 + t * (36000.76983 + t * 0.0003032), 360.0);
    const double meanAnomaly = 357.52911 + t * (35999.05029 - 0.0001537 * t);
    const double eccentricity = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
    const double m = meanAnomaly * kDeg;
    const double centre = std::sin(m) * (1.914602 - t * (0.004817 + 0.000014 * t)) +
                          std::sin(2 * m) * (0.019993 - 0.000101 * t) + std::sin(3 * m) * 0.000289;
    const double omega = (125.04 - 1934.136 * t) * kDeg;
    const double apparentLongitude = (meanLongitude + centre - 0.00569 - 0.00478 * std::sin(omega));
    const double meanObliquity =
        23.0 + (26.0 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60.0) / 60.0;
    const double obliquity = (meanObliquity + 0.00256 * std::cos(omega)) * kDeg;
    SolarPosition p;
    p.declination = std::asin(std::sin(obliquity) * std::sin(apparentLongitude * kDeg));
    const double y = std::pow(std::tan(obliquity / 2.0), 2.0);
    const double l0 = meanLongitude * kDeg;
    const double e = eccentricity;
    p.equationOfTime =
        4.0 / kDeg *
        (y * std::sin(2 * l0) - 2 * e * std::sin(m) + 4 * e * y * std::sin(m) * std::cos(2 * l0) -
         0.5 * y * y * std::sin(4 * l0) - 1.25 * e * e * std::sin(2 * m));
    return p;
}

} // namespace

SunriseResult SunriseOfDay(UtcSeconds at, double lat, double lon) {
    // The local solar day: from mean solar midnight at this longitude.
    const double offset = lon / 360.0 * 86400.0;
    const double day = std::floor((static_cast<double>(at) + offset) / 86400.0);
    const double midnight = day * 86400.0 - offset;
    const double zenith = 90.833 * kDeg; // refraction and the sun's radius
    const double phi = lat * kDeg;
    SunriseResult out;
    double estimate = midnight + 6.0 * 3600.0;
    // The sun moves a little between the guess and the sunrise found: twice is enough.
    for (int pass = 0; pass < 3; ++pass) {
        const SolarPosition sun = SunAt(estimate);
        const double noon = midnight + 43200.0 - sun.equationOfTime * 60.0;
        const double cosHour = std::cos(zenith) / (std::cos(phi) * std::cos(sun.declination)) -
                               std::tan(phi) * std::tan(sun.declination);
        if (cosHour > 1.0) {
            out.kind = DayKind::PolarNight;
            out.time = static_cast<UtcSeconds>(std::llround(noon));
            return out;
        }
        if (cosHour < -1.0) {
            out.kind = DayKind::PolarDay;
            out.time = static_cast<UtcSeconds>(std::llround(noon - 43200.0));
            return out;
        }
        const double hourAngle = std::acos(cosHour) / kDeg; // degrees, 4 minutes each
        estimate = noon - hourAngle * 240.0;
    }
    out.time = static_cast<UtcSeconds>(std::llround(estimate));
    return out;
}

} // namespace flightlog
