#pragma once
// The glider's sink against its airspeed, from three points as flight computers take it.
// Standard C++ only.

#include <optional>
#include <string>
#include <string_view>

namespace flightlog {

struct Polar {
    // The three points: airspeed in km/h (rising), sink in m/s (positive down).
    double speed[3] = {0.0, 0.0, 0.0};
    double sink[3] = {0.0, 0.0, 0.0};
    // The parabola through them: sink = a v^2 + b v + c, v in km/h.
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;

    // Sink in m/s (positive down) at an airspeed in km/h. Outside the speeds the parabola was
    // fitted for it is read at the nearest sensible speed: below the speed of least sink the
    // glider is taken to fly at that speed, above 1.5 x the fastest point at that speed.
    double sinkAt(double airspeedKmh) const;
    // Speed of least sink, km/h.
    double minSinkSpeed() const;
};

// A 15 m standard-class glider at a usual wing loading.
Polar DefaultPolar();

// Reads "80,0.63,120,1.0,160,1.8": three pairs of speed (km/h) and sink (m/s). Sinks may be
// written negative as some flight computers do, if all three are. On failure returns nothing
// and says why in `error`.
std::optional<Polar> ParsePolar(std::string_view text, std::string& error);

// The polar from three points already read; fails as ParsePolar does.
std::optional<Polar> MakePolar(const double speed[3], const double sink[3], std::string& error);

// A polar as the information text, partials and the summary write it:
// "80 km/h 0.63 m/s, 120 km/h 1.00 m/s, 160 km/h 1.80 m/s".
std::string DescribePolar(const Polar& polar);

// The polar setting of a build, as the information text and partials record it: the polar
// given for every log, or "by aircraft type or flight (default 80 km/h 0.63 m/s, ...)": each
// log read as the aircraft its header names or its flight shows.
std::string PolarSetting(const std::optional<Polar>& given);

} // namespace flightlog
