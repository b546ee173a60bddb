#pragma once
// The map's own reckoning of positions, continuous: row r and column c of the grid lie
// r * 250 / LatMetresPerMin minutes of latitude south and c * 250 / LonMetresPerMin minutes of
// longitude east of the origin. The centre readout truncates this model to whole seconds; the
// builder and the exports use it as it is, so that a fix, a pixel and a waypoint all agree
// with what the viewer shows. Standard C++ only.

#include "mapfile/MapFormat.h"

#include <cmath>
#include <numbers>

namespace mapfile {

inline constexpr double kCellMetres = 250.0;

// Metres per degree of arc on the mean Earth radius (6371 km): distances along a track, where a
// few metres in a thousand do not count.
inline constexpr double kMetresPerDegree = 111195.0;

// Degrees to radians. Two forms, because stored results depend on the last bit of each: the
// map's geometry (scale factors, placement, tiles) reckons degrees * pi / 180 in that order,
// the flight analysis multiplies by the factor. Nothing else may spell the conversion.
inline constexpr double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}
inline constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// The quarter of the globe a map can lie in: northern latitudes and eastern longitudes.
inline constexpr bool InMapQuarter(double latDegrees, double lonDegrees) {
    return latDegrees >= 0.0 && latDegrees <= 90.0 && lonDegrees >= 0.0 && lonDegrees <= 180.0;
}

// East metres of steps in longitude along a track, on the mean sphere: the cosine of the
// latitude changes slowly, so it is worked out again only when the latitude has moved by more
// than 0.01 degrees (1 km) since.
class EastMetres {
public:
    void at(double latDegrees) {
        if (std::abs(latDegrees - lat_) > 0.01) {
            lat_ = latDegrees;
            cos_ = std::cos(latDegrees * kRadiansPerDegree);
        }
    }
    // dLon across the date line taken the short way.
    double of(double dLon) const {
        if (dLon > 180.0) dLon -= 360.0;
        if (dLon < -180.0) dLon += 360.0;
        return dLon * kMetresPerDegree * cos_;
    }

private:
    double lat_ = 1000.0, cos_ = 1.0;
};

// The WGS 84 ellipsoid, on which a map's metres per minute are reckoned.
inline constexpr double kWgs84A = 6378137.0;                  // semi-major axis, m
inline constexpr double kWgs84F = 1.0 / 298.257223563;        // flattening
inline constexpr double kWgs84E2 = kWgs84F * (2.0 - kWgs84F); // first eccentricity squared

// The ellipsoid's radii of curvature at a latitude, in metres: along the meridian, and across
// it (the prime vertical; times the cosine of the latitude, the radius of the parallel). The
// order of the operations is part of the result: a map's scale factors come from these.
inline double MeridionalRadius(double latDegrees) {
    const double s = std::sin(Radians(latDegrees));
    const double w = 1.0 - kWgs84E2 * (s * s);
    return kWgs84A * (1.0 - kWgs84E2) / (w * std::sqrt(w));
}
inline double PrimeVerticalRadius(double latDegrees) {
    const double s = std::sin(Radians(latDegrees));
    return kWgs84A / std::sqrt(1.0 - kWgs84E2 * (s * s));
}

// Degrees (north, east) of the origin, row 0 and column 0.
inline double OriginLatDegrees(const TMapHeader& h) {
    return h.OriginLatDeg + h.OriginLatMin / 60.0;
}
inline double OriginLonDegrees(const TMapHeader& h) {
    return h.OriginLonDeg + h.OriginLonMin / 60.0;
}

// True when both scale factors are finite and positive: only then does the header place the
// grid on the ground.
inline bool IsGeoreferenced(const TMapHeader& h) {
    return std::isfinite(h.LatMetresPerMin) && std::isfinite(h.LonMetresPerMin) &&
           h.LatMetresPerMin > 0.0f && h.LonMetresPerMin > 0.0f;
}

// Degrees of latitude per row and of longitude per column.
inline double RowStepDegrees(const TMapHeader& h) {
    return kCellMetres / static_cast<double>(h.LatMetresPerMin) / 60.0;
}
inline double ColStepDegrees(const TMapHeader& h) {
    return kCellMetres / static_cast<double>(h.LonMetresPerMin) / 60.0;
}

// A header's origin and steps worked out once, for many positions on one map.
struct GridReckoning {
    double originLat, originLon; // degrees
    double rowStep, colStep;     // degrees per row and per column

    explicit GridReckoning(const TMapHeader& h)
        : originLat(OriginLatDegrees(h)), originLon(OriginLonDegrees(h)),
          rowStep(RowStepDegrees(h)), colStep(ColStepDegrees(h)) {}

    // Position of a (fractional) grid row and column.
    double latitude(double row) const { return originLat - row * rowStep; }
    double longitude(double col) const { return originLon + col * colStep; }
    // Fractional grid row and column of a position; the nearest cell is the rounded value.
    double row(double lat) const { return (originLat - lat) / rowStep; }
    double col(double lon) const { return (lon - originLon) / colStep; }
};

inline double RowLatitude(const TMapHeader& h, double row) {
    return GridReckoning(h).latitude(row);
}
inline double ColLongitude(const TMapHeader& h, double col) {
    return GridReckoning(h).longitude(col);
}
inline double LatitudeRow(const TMapHeader& h, double lat) {
    return GridReckoning(h).row(lat);
}
inline double LongitudeCol(const TMapHeader& h, double lon) {
    return GridReckoning(h).col(lon);
}

} // namespace mapfile
