// The wind from a track alone, on flights flown here: an aircraft at constant airspeed along a
// given course of headings in a given wind, logged every 1 s or 4 s with GPS noise.
#include "flightlog/Wind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace flightlog {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegrees = kPi / 180.0;

struct Vec {
    double east = 0.0, north = 0.0;
};
using WindField = std::function<Vec(double alt)>;

// A stretch of flight: how the air heading goes over `seconds`.
struct Leg {
    double seconds = 0.0;
    double rate = 0.0;        // rad/s of turn, signed
    double uneven = 0.0;      // the turn rate x (1 + uneven x sin heading): a lopsided circle
    double weave = 0.0;       // rad: S-turns, the heading swinging this far either side
    double weavePeriod = 0.0; // s
    double climb = 0.0;       // m/s
    bool circling = false;
    double heading = NAN; // rad from north: set at the leg's start, else carried on
};

struct Setup {
    double airspeed = 12.0; // m/s
    double interval = 1.0;  // s between logged points
    double noise = 1.0;     // m, standard deviation of each logged coordinate
    double alt = 1000.0;    // m at the start
};

struct SimFlight {
    std::vector<double> t, x, y, alt, heading;
    std::vector<unsigned char> circling;
    std::vector<WindCircle> circles;

    WindTrack Track() const {
        return {t.data(),       x.data(),        y.data(), alt.data(),
                heading.data(), circling.data(), 0,        t.size()};
    }
};

// Headings as the analysis takes them: chord bearings, unwrapped, kept while creeping.
void Headings(SimFlight& f) {
    f.heading.assign(f.t.size(), 0.0);
    bool known = false;
    double last = 0.0;
    for (std::size_t i = 1; i < f.t.size(); ++i) {
        const double dx = f.x[i] - f.x[i - 1], dy = f.y[i] - f.y[i - 1];
        const double dt = f.t[i] - f.t[i - 1];
        f.heading[i] = f.heading[i - 1];
        if (dx * dx + dy * dy < 4.0 * dt * dt) continue;
        const double bearing = std::atan2(dx, dy);
        if (known) f.heading[i] += std::remainder(bearing - last, 2.0 * kPi);
        known = true;
        last = bearing;
    }
}

// Full circles in each circling stretch, as the analysis finds them: each time the track's
// heading has turned by 2 pi, the drift since the last.
void Circles(SimFlight& f) {
    const std::size_t n = f.t.size();
    std::size_t a = 0;
    while (a < n) {
        if (!f.circling[a]) {
            ++a;
            continue;
        }
        std::size_t b = a;
        while (b + 1 < n && f.circling[b + 1])
            ++b;
        double t0 = f.t[a], x0 = f.x[a], y0 = f.y[a], h0 = f.heading[a], alt0 = f.alt[a];
        for (std::size_t i = a + 1; i <= b; ++i) {
            const double turned = f.heading[i] - h0;
            if (std::abs(turned) < 2.0 * kPi) continue;
            const double target = h0 + std::copysign(2.0 * kPi, turned);
            const double k = (target - f.heading[i - 1]) / (f.heading[i] - f.heading[i - 1]);
            const double t1 = f.t[i - 1] + k * (f.t[i] - f.t[i - 1]);
            const double x1 = f.x[i - 1] + k * (f.x[i] - f.x[i - 1]);
            const double y1 = f.y[i - 1] + k * (f.y[i] - f.y[i - 1]);
            const double alt1 = f.alt[i - 1] + k * (f.alt[i] - f.alt[i - 1]);
            f.circles.push_back(
                {t0, t1, (x1 - x0) / (t1 - t0), (y1 - y0) / (t1 - t0), 0.5 * (alt0 + alt1)});
            t0 = t1;
            x0 = x1;
            y0 = y1;
            h0 = target;
            alt0 = alt1;
        }
        a = b + 1;
    }
}

SimFlight Fly(const Setup& s, const std::vector<Leg>& legs, const WindField& wind,
              unsigned seed = 1) {
    constexpr double dt = 0.05; // s, the integration step
    const long every = std::lround(s.interval / dt);
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, s.noise);
    SimFlight f;
    double x = 0.0, y = 0.0, alt = s.alt, heading = 0.0;
    long step = 0;
    for (const Leg& leg : legs) {
        if (!std::isnan(leg.heading)) heading = leg.heading;
        const double base = heading;
        const long steps = std::lround(leg.seconds / dt);
        for (long k = 0; k < steps; ++k, ++step) {
            if (step % every == 0) {
                f.t.push_back(static_cast<double>(step) * dt);
                f.x.push_back(x + noise(random));
                f.y.push_back(y + noise(random));
                f.alt.push_back(alt);
                f.circling.push_back(leg.circling ? 1 : 0);
            }
            if (leg.weave > 0.0)
                heading = base + leg.weave * std::sin(2.0 * kPi * static_cast<double>(k + 1) * dt /
                                                      leg.weavePeriod);
            else
                heading += leg.rate * (1.0 + leg.uneven * std::sin(heading)) * dt;
            const Vec w = wind(alt);
            x += (s.airspeed * std::sin(heading) + w.east) * dt;
            y += (s.airspeed * std::cos(heading) + w.north) * dt;
            alt += leg.climb * dt;
        }
    }
    Headings(f);
    Circles(f);
    return f;
}

WindField Steady(double east, double north) {
    return [=](double) { return Vec{east, north}; };
}

std::vector<WindMeasurement> Measure(const SimFlight& f, const WindSettings& s) {
    std::vector<WindMeasurement> m;
    CircleMeasurements(f.Track(), f.circles, s, m);
    StraightMeasurements(f.Track(), s, m);
    return m;
}

struct Outcome {
    std::size_t points = 0, known = 0;
    double worst = 0.0; // m/s, largest error where known
};

// The wind along the flight against the wind that blew, over the points `where` picks.
Outcome Compare(const SimFlight& f, const std::vector<WindMeasurement>& m, const WindField& wind,
                const std::function<bool(std::size_t)>& where = nullptr) {
    std::vector<double> east, north;
    std::vector<unsigned char> known;
    WindAlong(f.Track(), m, WindSettings{}, east, north, known);
    Outcome o;
    for (std::size_t i = 0; i < f.t.size(); ++i) {
        if (where && !where(i)) continue;
        ++o.points;
        if (!known[i]) continue;
        ++o.known;
        const Vec w = wind(f.alt[i]);
        o.worst = std::max(o.worst, std::hypot(east[i] - w.east, north[i] - w.north));
    }
    return o;
}

std::vector<Leg> Repeat(const std::vector<Leg>& legs, int times) {
    std::vector<Leg> out;
    for (int n = 0; n < times; ++n)
        out.insert(out.end(), legs.begin(), legs.end());
    return out;
}

// A circle of `seconds` in a thermal.
Leg Circle(double seconds, int turns, double climb = 1.0) {
    Leg l;
    l.seconds = seconds * turns;
    l.rate = 2.0 * kPi / seconds;
    l.climb = climb;
    l.circling = true;
    return l;
}

Leg Straight(double seconds, double heading, double climb = 0.0) {
    Leg l;
    l.seconds = seconds;
    l.heading = heading;
    l.climb = climb;
    return l;
}

Leg Turn(double degrees, double degreesPerSecond) {
    Leg l;
    l.seconds = std::abs(degrees) / degreesPerSecond;
    l.rate = std::copysign(degreesPerSecond * kDegrees, degrees);
    return l;
}

// Flights the wind must be read from, each within its tolerance at every point.
struct Case {
    std::string name;
    Setup setup;
    std::vector<Leg> legs;
    WindField wind;
    double tolerance; // m/s
};

TEST(Wind, ReadFromCirclesAndTurnsWithinTolerance) {
    // Ridge beats along an east-west ridge in a 6 m/s wind from the north: crabbed 53 degrees
    // into wind to track along it, turning into wind (106 degrees of heading) at each end.
    const double crab = std::acos(6.0 / 10.0);
    const std::vector<Leg> beat = {Straight(45.0, crab), Turn(-2.0 * crab / kDegrees, 15.0),
                                   Straight(45.0, -crab), Turn(2.0 * crab / kDegrees, 15.0)};
    Leg weave = Straight(900.0, 10.0 * kDegrees, -1.0);
    weave.weave = 60.0 * kDegrees;
    weave.weavePeriod = 40.0;
    const std::vector<Case> cases = {
        {"paraglider circling in 8 m/s",
         {11.0, 1.0, 1.0, 1000.0},
         {Straight(60.0, 0.0), Circle(22.0, 10)},
         Steady(5.66, 5.66),
         0.3},
        {"glider circling in 8 m/s, 4 s log",
         {25.0, 4.0, 1.5, 1000.0},
         {Straight(60.0, 0.0), Circle(28.0, 10)},
         Steady(-4.0, 6.93),
         0.5},
        {"ridge beats in 6 m/s crosswind",
         {10.0, 1.0, 1.0, 600.0},
         Repeat(beat, 8),
         Steady(0.0, -6.0),
         0.8},
        {"ridge beats in 6 m/s crosswind, 4 s log",
         {10.0, 4.0, 1.0, 600.0},
         Repeat(beat, 8),
         Steady(0.0, -6.0),
         0.8},
        {"S-turns in cruise in 10 m/s", {30.0, 1.0, 1.5, 2000.0}, {weave}, Steady(10.0, 0.0), 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SimFlight f = Fly(c.setup, c.legs, c.wind);
        const std::vector<WindMeasurement> m = Measure(f, WindSettings{});
        ASSERT_FALSE(m.empty());
        const Outcome o = Compare(f, m, c.wind);
        EXPECT_EQ(o.known, o.points);
        EXPECT_LE(o.worst, c.tolerance);
    }
}

TEST(Wind, StraightGlideLeavesTheWindUnknown) {
    // No turn: every ground velocity is the same point, any wind fits it.
    for (double interval : {1.0, 4.0}) {
        SCOPED_TRACE(interval);
        const SimFlight f = Fly({10.0, interval, 2.0, 1500.0},
                                {Straight(1200.0, 30.0 * kDegrees, -1.0)}, Steady(4.0, 3.0));
        const std::vector<WindMeasurement> m = Measure(f, WindSettings{});
        EXPECT_TRUE(m.empty());
        const Outcome o = Compare(f, m, Steady(4.0, 3.0));
        EXPECT_EQ(o.known, 0u);
    }
}

TEST(Wind, UnevenCirclesDoNotBiasTheWind) {
    // The turn rate a quarter faster on the east side than the west: the glider slides
    // sideways in the air at each turn, and its circles drift by more than the wind.
    Leg lopsided = Circle(22.0, 12);
    lopsided.uneven = 0.25;
    const WindField wind = Steady(3.0, -5.0);
    const SimFlight f = Fly({11.0, 1.0, 1.0, 1000.0}, {Straight(60.0, 0.0), lopsided}, wind);
    ASSERT_GE(f.circles.size(), 10u);
    double driftE = 0.0, driftN = 0.0;
    for (const WindCircle& c : f.circles) {
        driftE += c.driftEast / static_cast<double>(f.circles.size());
        driftN += c.driftNorth / static_cast<double>(f.circles.size());
    }
    // The fault is there: the mean drift is off by more than a metre per second.
    EXPECT_GT(std::hypot(driftE - 3.0, driftN + 5.0), 0.9);
    std::vector<WindMeasurement> m;
    CircleMeasurements(f.Track(), f.circles, WindSettings{}, m);
    ASSERT_FALSE(m.empty());
    for (const WindMeasurement& w : m)
        EXPECT_LT(w.weight, 1.0); // each seen as uneven
    EXPECT_LE(Compare(f, m, wind).worst, 0.4);
}

TEST(Wind, AirspeedThatWandersGivesNoMeasurement) {
    // Circles flown at two thirds of their speed over the ground every other 5 s: no one
    // wind and airspeed give those velocities, and the circles say nothing.
    const WindField wind = Steady(3.0, 3.0);
    const SimFlight f = Fly({12.0, 1.0, 1.0, 1000.0}, {Straight(60.0, 0.0), Circle(22.0, 6)}, wind);
    SimFlight g = f;
    double shift = 0.0;
    for (std::size_t i = 1; i < f.t.size(); ++i) {
        const double dt = f.t[i] - f.t[i - 1];
        shift += static_cast<long>(f.t[i] / 5.0) % 2 == 0 ? 0.5 * dt : 0.0;
        g.t[i] = f.t[i] + shift;
    }
    g.circles.clear();
    Circles(g);
    ASSERT_GE(g.circles.size(), 4u);
    std::vector<WindMeasurement> m;
    CircleMeasurements(g.Track(), g.circles, WindSettings{}, m);
    EXPECT_TRUE(m.empty());
}

TEST(Wind, FollowsAWindThatGrowsWithHeight) {
    // 2 m/s at 500 m to 12 m/s at 2,000 m, from the west. Circled at the bottom and at the
    // top, read on the long straight glide down between them.
    const WindField wind = [](double alt) {
        return Vec{2.0 + 10.0 * std::clamp((alt - 500.0) / 1500.0, 0.0, 1.0), 0.0};
    };
    const std::vector<Leg> legs = {Circle(25.0, 4, 0.0), Straight(500.0, 0.0, 3.0),
                                   Circle(25.0, 4, 0.0), Straight(1000.0, 0.0, -1.5)};
    const SimFlight f = Fly({25.0, 1.0, 1.0, 500.0}, legs, wind);
    const std::vector<WindMeasurement> m = Measure(f, WindSettings{});
    const double descent = 25.0 * 8 + 500.0;
    for (auto [lo, hi] : {std::pair{1600.0, 2000.0}, {1100.0, 1400.0}, {500.0, 900.0}}) {
        SCOPED_TRACE(lo);
        const Outcome o = Compare(f, m, wind, [&](std::size_t i) {
            return f.t[i] > descent && f.alt[i] >= lo && f.alt[i] <= hi;
        });
        ASSERT_GT(o.points, 100u);
        EXPECT_EQ(o.known, o.points);
        EXPECT_LE(o.worst, 1.5);
    }
}

TEST(Wind, KnownNearAMeasurementOrBetweenTwo) {
    const WindSettings s;
    // A measurement at 1,000 m, and a second at 0 m and one at 1,400 m: the wind where each
    // point holds it, 0 where none does.
    const std::vector<WindMeasurement> one = {{1000.0, 1000.0, 3.0, -4.0, 1.0}};
    const std::vector<WindMeasurement> two = {{1000.0, 0.0, 3.0, -4.0, 1.0},
                                              {1000.0, 1400.0, 5.0, -4.0, 1.0}};
    struct Point {
        const std::vector<WindMeasurement>* measurements;
        double t, alt;
        bool known;
        double east;
    };
    for (const Point& p : {
             Point{&one, 1000.0, 1000.0, true, 3.0},
             {&one, 1000.0, 1490.0, true, 3.0}, // within 500 m
             {&one, 1000.0, 510.0, true, 3.0},
             {&one, 1000.0, 1510.0, false, 0.0}, // above everything measured, too far
             {&one, 1000.0, 490.0, false, 0.0},
             {&one, 4590.0, 1000.0, true, 3.0}, // within the hour, before or after
             {&one, -2590.0, 1000.0, true, 3.0},
             {&one, 4610.0, 1000.0, false, 0.0},
             {&two, 1000.0, 700.0, true, 4.0}, // 700 m from each: between them, halfway
             {&two, 1000.0, 1600.0, true, 5.0},
             {&two, 1000.0, 2000.0, false, 0.0},
             {&two, 5000.0, 700.0, false, 0.0},
         }) {
        SCOPED_TRACE(std::to_string(p.t) + " s " + std::to_string(p.alt) + " m");
        const double zero = 0.0;
        const WindTrack track{&p.t, &zero, &zero, &p.alt, &zero, nullptr, 0, 1};
        std::vector<double> east, north;
        std::vector<unsigned char> known;
        WindAlong(track, *p.measurements, s, east, north, known);
        ASSERT_EQ(known.size(), 1u);
        EXPECT_EQ(known[0] != 0, p.known);
        EXPECT_NEAR(east[0], p.east, 1e-9);
        EXPECT_NEAR(north[0], p.known ? -4.0 : 0.0, 1e-9);
        WindAlong(track, {}, s, east, north, known);
        EXPECT_EQ(known[0], 0);
    }
}

} // namespace
} // namespace flightlog
