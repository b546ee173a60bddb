#pragma once
// What the scenarios share: the setting of one (where it lies, its ground, its air), its row in
// the table of scenarios, and the scripts flown by the SimPilot. Not a public interface.
// Standard C++ only.

#include "tools/sim/Scenarios.h"
#include "tools/sim/SimPilot.h"

#include <cmath>
#include <cstdint>

namespace sim::scenario {

// One scenario's setting: where it lies, its ground, its air and the random numbers of both.
struct Setting {
    Random rnd;
    Point origin;
    Ground ground;
    Air air;
    Setting(const Sky& s, std::uint32_t seed, int index, Point o)
        : rnd((static_cast<std::uint64_t>(seed) << 32) ^
              (static_cast<std::uint64_t>(index + 1) * 0x9e3779b97f4a7c15ull) ^ 0x5ce7a110u),
          origin(o), air(rnd, ground) {
        ground.base = std::round(s.elevation(o.first, o.second));
    }
};

// One row of the table: the scenario's name, where it lies, its aircraft and log, when it
// starts (seconds after midnight, plus up to startSpread more at random), how its setting is
// shaped and what its pilot flies.
struct Row {
    const char* name;
    Point area;
    const char* type;
    const char* registration;
    const char* recorder;
    const char* competitionClass;
    Extensions extensions;
    Aircraft aircraft;
    int startSecond;
    int startSpread;
    void (*shape)(Setting&);
    void (*fly)(SimPilot&, Setting&);
};

// The rows after the first ten: aircraft that the logs name only by type, in air whose
// density, shear and wave matter, logged sparsely or with gaps, under power, and in manoeuvres.
extern const Row kAircraftRows[12];

// Start of the scenario's log: a summer day, late morning.
inline std::int64_t DayStart(std::uint32_t seed, int index) {
    return (20230 + static_cast<std::int64_t>(index) * 7 + seed % 50) * 86400;
}

inline ThermalCore& AddThermal(Air& air, double x, double y, double t, double strength,
                               double radius, double life) {
    air.thermals.push_back({x, y, t, strength, radius, t + life});
    return air.thermals.back();
}

// Circles in the thermal, centring on its core as it drifts.
inline void CircleIn(SimPilot& p, const Air& air, const ThermalCore& th, double kmh, double bankDeg,
                     double topAgl, int maxSeconds) {
    p.circle([&](double t, double z) { return air.core(th, t, z); }, th.end, kmh, bankDeg, topAgl,
             maxSeconds);
}

// Glides to a thermal (its core drifts meanwhile), slowing to circling speed on the way in,
// and circles in it up to topAgl.
inline void TakeThermal(SimPilot& p, const Air& air, const ThermalCore& th, double glideKmh,
                        double circleKmh, double bank, double topAgl) {
    p.glide([&] { return air.core(th, p.t(), p.z()); }, 60.0,
            [&](double) {
                const auto [cx, cy] = air.core(th, p.t(), p.z());
                return std::hypot(cx - p.x(), cy - p.y()) < 500.0 ? circleKmh : glideKmh;
            });
    CircleIn(p, air, th, circleKmh, bank, topAgl, 1800);
}

} // namespace sim::scenario
