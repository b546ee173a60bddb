#pragma once
// The world a simulated aircraft flies in, seen from the pilot: the ground below it and the
// air's motion. The scenarios' own ground and air are here too: wind with gusts and shear,
// gentle lift and sink, drifting thermals, sinking zones, ridge lift and wave. The simulator's
// own physics, apart from the map builder's on purpose. Standard C++ only.

#include "tools/sim/SimSupport.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace sim {

using Point = std::pair<double, double>;

// Positions are metres east (x) and north (y) in the pilot's own frame, heights metres above
// sea level, times seconds since 1970.
class World {
public:
    virtual ~World() = default;
    virtual double ground(double x, double y) const = 0;
    // The horizontal wind (m/s towards east and north) at time t and place.
    virtual void wind(double t, double x, double y, double z, double& wx, double& wy) const = 0;
    // The air's vertical speed (m/s, up positive).
    virtual double vertical(double x, double y, double z, double t) const = 0;
    // How gusty the moment is, in [-1, 1]; it changes over a few seconds.
    virtual double turbulence(double t) const = 0;
};

// The density of the ISA below 11 km as a share of its sea-level value, at z m above sea
// level: (T / T0)^(g / (R L) - 1), T = T0 - L z, T0 288.15 K, L 6.5 K/km, R 287.053 J/(kg K)
// for dry air (ICAO Doc 7488, the standard atmosphere; 1013.25 hPa at sea level).
inline double DensityRatio(double z) {
    const double t = 288.15 - 0.0065 * z;
    return std::pow(t / 288.15, kG / (287.053 * 0.0065) - 1.0);
}

// An aircraft's own polar for the later scenarios: its sink (m/s) at indicated airspeeds
// (km/h), rising, joined by straight lines and continued beyond the ends along the end
// segments. At altitude the true airspeed is the indicated one times sqrt(rho0 / rho), and the
// sink at that true airspeed is the sea-level sink times the same factor.
struct OwnPolar {
    std::vector<std::pair<double, double>> points;
    double sink(double kmh) const {
        std::size_t i = 1;
        while (i + 1 < points.size() && kmh > points[i].first)
            ++i;
        const auto [v0, s0] = points[i - 1];
        const auto [v1, s1] = points[i];
        return s0 + (s1 - s0) * (kmh - v0) / (v1 - v0);
    }
};

// The ground of a scenario: its airfield's level, and for the paraglider a ridge running north
// to south. The landscape's own relief does not enter: the flights stay well clear of it.
struct Ground {
    double base = 0.0; // m above sea level
    double ridgeHeight = 0.0, crestX = 0.0, crestY = 0.0, halfWidth = 600.0, halfLength = 3000.0;

    double at(double x, double y) const {
        if (ridgeHeight <= 0.0) return base;
        const double u = (x - crestX) / halfWidth, v = (y - crestY) / halfLength;
        return base + ridgeHeight * std::exp(-u * u - v * v * v * v);
    }
    void slope(double x, double y, double& sx, double& sy) const {
        sx = 0.5 * (at(x + 1.0, y) - at(x - 1.0, y));
        sy = 0.5 * (at(x, y + 1.0) - at(x, y - 1.0));
    }
};

// A thermal: its core lies at (x, y) at time t0 and drifts with the mean wind; the air rises
// by strength * exp(-(r / radius)^2) at a distance r from the core, until it dies at `end`.
struct ThermalCore {
    double x, y, t0, strength, radius, end;
};

// Air that sinks by depth within radius of (x, y), fading out over 500 m beyond.
struct SinkZone {
    double x, y, radius, depth;
};

// The air of one scenario: wind, gentle lift and sink in cells of about half a wavelength,
// gusts, thermals, sinking zones and, over a ridge, the wind forced up its slope.
class Air : public World {
public:
    Air(Random& rnd, const Ground& ground)
        : ground_(ground), gustW_(rnd, 5.0), windW_(rnd, 12.0), px_(rnd.uniform(0.0, 2 * kPi)),
          py_(rnd.uniform(0.0, 2 * kPi)) {}

    double mean = 0.0, amplitude = 0.0, wavelength = 3000.0, gust = 0.08; // m/s, m
    double windX = 0.0, windY = 0.0, windGust = 0.0;                      // m/s
    double ridgeDecay = 0.0; // m: the ridge's lift falls off with height as exp(-h / decay)
    std::deque<ThermalCore> thermals; // a deque: the pilots hold on to thermals added earlier
    std::vector<SinkZone> sinks;
    // A wind that grows with height: windX and windY blow from shearHeight above the field up;
    // at the ground shearGround of it, linear between. No growth while shearHeight is 0.
    double shearGround = 1.0, shearHeight = 0.0;
    // Further vertical motion of the air at (x, y, z, t), e.g. a wave; none if empty.
    std::function<double(double, double, double, double)> wave;

    double windFactor(double z) const {
        if (shearHeight <= 0.0) return 1.0;
        const double above = std::clamp((z - ground_.base) / shearHeight, 0.0, 1.0);
        return shearGround + (1.0 - shearGround) * above;
    }
    // The wind at height z (m above sea level).
    void windAt(double t, double z, double& wx, double& wy) const {
        baseWind(t, wx, wy);
        if (shearHeight <= 0.0) return;
        const double f = windFactor(z);
        wx *= f;
        wy *= f;
    }

    void baseWind(double t, double& wx, double& wy) const {
        const double speed = std::hypot(windX, windY);
        const double f = speed > 0.0 ? 1.0 + windGust * windW_.at(t) / speed : 1.0;
        wx = windX * f;
        wy = windY * f;
    }

    // Where a thermal's core is at height z: each level of it drifts with the wind there.
    Point core(const ThermalCore& th, double t, double z) const {
        const double f = windFactor(z);
        if (shearHeight <= 0.0) return {th.x + windX * (t - th.t0), th.y + windY * (t - th.t0)};
        return {th.x + f * windX * (t - th.t0), th.y + f * windY * (t - th.t0)};
    }

    double ground(double x, double y) const override { return ground_.at(x, y); }
    void wind(double t, double, double, double z, double& wx, double& wy) const override {
        windAt(t, z, wx, wy);
    }
    double turbulence(double t) const override { return gustW_.at(t); }

    double vertical(double x, double y, double z, double t) const override {
        const double agl = z - ground_.at(x, y);
        const double k = 2 * kPi / wavelength;
        double convective = mean + amplitude * std::sin(k * x + px_) * std::cos(0.8 * k * y + py_) +
                            gust * turbulence(t);
        for (const ThermalCore& th : thermals) {
            const auto [cx, cy] = core(th, t, z);
            const double r2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (th.radius * th.radius);
            convective += th.strength * std::exp(-r2) * std::clamp((th.end - t) / 60.0, 0.0, 1.0);
        }
        for (const SinkZone& s : sinks) {
            const double d = std::hypot(x - s.x, y - s.y);
            const double out = std::max(0.0, d - s.radius) / 500.0;
            convective -= s.depth * std::exp(-out * out);
        }
        // The ground stops the air's vertical motion: convection fades out in the lowest 100 m.
        convective *= std::clamp(agl / 100.0, 0.0, 1.0);
        double ridge = 0.0;
        if (ridgeDecay > 0.0) {
            double wx = 0, wy = 0, sx = 0, sy = 0;
            baseWind(t, wx, wy);
            ground_.slope(x, y, sx, sy);
            // At the surface the air follows the slope; above it the lift dies away.
            ridge = (wx * sx + wy * sy) * std::exp(-std::max(agl, 0.0) / ridgeDecay);
        }
        if (wave) return convective + ridge + wave(x, y, z, t);
        return convective + ridge;
    }

private:
    const Ground& ground_;
    Wobble gustW_, windW_;
    double px_, py_;
};

inline double Parabola3(const double v[3], const double s[3], double x) {
    // Lagrange form of the parabola through the three points.
    double out = 0.0;
    for (int i = 0; i < 3; ++i) {
        double term = s[i];
        for (int j = 0; j < 3; ++j)
            if (j != i) term *= (x - v[j]) / (v[i] - v[j]);
        out += term;
    }
    return out;
}

} // namespace sim
