/*
 * Builds a glider's sink curve from three speed and sink points and evaluates it. Text goes
 * through ParsePolar into MakePolar, which checks the points, fits a parabola and returns a polar
 * only if the curve is usable; the built-in default takes the same route. Failures come back as an
 * empty optional with the reason in the error string, which success clears.
 */
#include "flightlog/Polar.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace flightlog {

// The vertex of the parabola, where its slope 2av + b is zero. The default polar has a =
// 0.000134375 and b = -0.017625, giving about 65.6 km/h. Without an upward curve there is no such
// minimum, so the slowest point stands in.
double Polar::minSinkSpeed() const {
    return a > 0.0 ? -b / (2.0 * a) : speed[0];
}

double Polar::sinkAt(double airspeedKmh) const {
    // Below least sink the parabola would climb again; a glider flies no slower than that
    // with purpose, so ground-speed noise at low speed must not invent heavy sink.
    const double low = std::max(minSinkSpeed(), 0.0);
    // For the default polar this is 240 km/h, where the sink reads about 4.69 m/s; faster speeds
    // give the same value.
    const double high = 1.5 * speed[2];
    double v = airspeedKmh;
    if (!(v >= low)) v = low; // also NaN
    if (v > high) v = high;
    return (a * v + b) * v + c;
}

Polar DefaultPolar() {
    const double speed[3] = {80.0, 120.0, 160.0};
    const double sink[3] = {0.63, 1.0, 1.8};
    std::string error;
    // Dereferenced unchecked because these constants pass every test in MakePolar; changed points
    // must still do so.
    return *MakePolar(speed, sink, error);
}

std::optional<Polar> MakePolar(const double speed[3], const double sink[3], std::string& error) {
    for (int i = 0; i < 3; ++i) {
        // Tested first because NaN compares false with everything and would slip through the range
        // checks below.
        if (!std::isfinite(speed[i]) || !std::isfinite(sink[i])) {
            error = "polar: a value is not a finite number";
            return std::nullopt;
        }
        if (speed[i] <= 0.0 || speed[i] > 400.0) {
            error = "polar: speeds must lie between 0 and 400 km/h";
            return std::nullopt;
        }
    }
    // Strict rise also keeps the divisors of the differences below from being zero.
    if (!(speed[0] < speed[1] && speed[1] < speed[2])) {
        error = "polar: the three speeds must rise";
        return std::nullopt;
    }
    double w[3] = {sink[0], sink[1], sink[2]};
    // Flips the signs only when no sink is positive. Mixed signs stay as they are and fail the
    // range check, as does a zero, which negation leaves at zero.
    if (w[0] <= 0.0 && w[1] <= 0.0 && w[2] <= 0.0) {
        for (double& x : w)
            x = -x;
    }
    for (double x : w) {
        if (x <= 0.0 || x > 20.0) {
            error = "polar: sinks must be all above 0 (or all below 0) and under 20 m/s";
            return std::nullopt;
        }
    }
    // Divided differences give the parabola through the three points.
    const double d01 = (w[1] - w[0]) / (speed[1] - speed[0]);
    const double d12 = (w[2] - w[1]) / (speed[2] - speed[1]);
    Polar p;
    p.a = (d12 - d01) / (speed[2] - speed[0]);
    p.b = d01 - p.a * (speed[0] + speed[1]);
    p.c = w[0] - (p.a * speed[0] + p.b) * speed[0];
    // Equal slopes give a = 0, a straight line with no least sink, and are refused along with
    // downward curves.
    if (!(p.a > 0.0)) {
        error = "polar: the points do not curve upwards as a glider's polar does";
        return std::nullopt;
    }
    for (int i = 0; i < 3; ++i) {
        p.speed[i] = speed[i];
        p.sink[i] = w[i];
    }
    // Least sink must be a real sink, not lift.
    const double vMin = p.minSinkSpeed();
    // Three positive sinks can still dip below zero between the points: 0.1, 0.2 and 2.0 m/s at
    // 80, 120 and 160 km/h reach about -0.07 near 98 km/h.
    if ((p.a * vMin + p.b) * vMin + p.c <= 0.0) {
        error = "polar: the parabola through the points gives lift at its least sink";
        return std::nullopt;
    }
    error.clear();
    return p;
}

std::optional<Polar> ParsePolar(std::string_view text, std::string& error) {
    static const char* const kForm = "polar: expected six numbers separated by commas: "
                                     "speed,sink,speed,sink,speed,sink (km/h, m/s)";
    double values[6] = {};
    std::size_t pos = 0;
    // Blank text gets the expected form as its message, rather than a complaint about value 1.
    if (text.find_first_not_of(" \t") == std::string_view::npos) {
        error = kForm;
        return std::nullopt;
    }
    auto skipSpaces = [&] {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
    };
    for (int i = 0; i < 6; ++i) {
        skipSpaces();
        if (i > 0) {
            if (pos >= text.size() || text[pos] != ',') {
                error = kForm;
                return std::nullopt;
            }
            ++pos;
            skipSpaces();
        }
        const char* first = text.data() + pos;
        const char* last = text.data() + text.size();
        // std::from_chars takes a minus sign but not a leading plus, so the plus is stepped over
        // here.
        if (first != last && *first == '+') ++first;
        const auto [ptr, ec] = std::from_chars(first, last, values[i]);
        if (ec != std::errc() || ptr == first) {
            error = "polar: value " + std::to_string(i + 1) + " is not a number";
            return std::nullopt;
        }
        pos = static_cast<std::size_t>(ptr - text.data());
    }
    skipSpaces();
    if (pos != text.size()) {
        error = "polar: unexpected text after the sixth number";
        return std::nullopt;
    }
    // Speeds sit at the even indexes and sinks at the odd ones; ranges and order are left to
    // MakePolar.
    const double speed[3] = {values[0], values[2], values[4]};
    const double sink[3] = {values[1], values[3], values[5]};
    return MakePolar(speed, sink, error);
}

std::string DescribePolar(const Polar& p) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%g km/h %.2f m/s, %g km/h %.2f m/s, %g km/h %.2f m/s",
                  p.speed[0], p.sink[0], p.speed[1], p.sink[1], p.speed[2], p.sink[2]);
    return buf;
}

std::string PolarSetting(const std::optional<Polar>& given) {
    if (given) return DescribePolar(*given);
    return "by aircraft type or flight (default " + DescribePolar(DefaultPolar()) + ")";
}

} // namespace flightlog
