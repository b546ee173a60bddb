#include "tools/sim/Scenarios.h"

#include "tools/sim/ScenarioFlight.h"

#include <cmath>
#include <cstdio>
#include <functional>

namespace sim {

using namespace scenario;

const char* PhaseName(Phase p) {
    switch (p) {
    case Phase::Ground:
        return "ground";
    case Phase::Launch:
        return "launch";
    case Phase::Engine:
        return "engine";
    case Phase::Approach:
        return "approach";
    case Phase::Free:
        return "free";
    case Phase::Manoeuvre:
        return "manoeuvre";
    }
    return "free";
}

double ParagliderSink(double kmh) {
    static const double v[3] = {30.0, 38.0, 50.0}, s[3] = {1.05, 1.15, 1.90};
    return Parabola3(v, s, kmh);
}

std::vector<ScenarioLog> SimulateScenarios(const Sky& sky, std::uint32_t seed) {
    std::vector<ScenarioLog> out;
    // The areas: two rows of five, 40 km apart, well inside the landscape.
    auto area = [](int k) {
        return Point{-80000.0 + 40000.0 * (k % 5), k < 5 ? 45000.0 : -45000.0};
    };
    auto finish = [&](int k, const char* name, Pilot& p, const char* type, const char* reg,
                      std::int64_t day) {
        char a[64];
        std::snprintf(a, sizeof a, "AXVYS%02d vyl-sample scenario %s", k + 1, name);
        out.push_back({name, p.igc(a, type, reg, day, k % 2 == 1), p.truth()});
    };
    const char* const glider = "Standard class 15 m";

    // The steady racetrack and the one with pull-ups share everything but the speeds.
    auto racetrackFlight = [&](int k, const char* name, bool pullUps) {
        Setting s(sky, seed, k, area(k));
        s.air.windX = 0.0;
        s.air.windY = -2.0;
        s.air.windGust = 0.3;
        s.air.mean = pullUps ? 0.25 : 0.1;
        s.air.amplitude = 0.6;
        s.air.wavelength = 3200.0;
        const std::int64_t day = DayStart(seed, k);
        Pilot p(sky, s.origin, s.ground, s.air, Craft::Glider, s.rnd,
                day + 10 * 3600 + static_cast<std::int64_t>(s.rnd.uniform(0.0, 1800.0)));
        p.place(0.0, 0.0, 0.0);
        p.rest(150 + s.rnd.below(120));
        p.aerotow({{0.0, 2500.0}, {2500.0, 2500.0}, {2500.0, 5000.0}, {0.0, 5000.0}}, 120.0, 3.0,
                  pullUps ? 1550.0 : 1300.0);
        // Legs of 3 km running east and west, 4 km south of the field.
        std::function<double(double)> speed = [](double) { return 110.0; };
        if (pullUps)
            // 150 km/h, pulled up to 90 and pushed over to 150 again, twice a leg.
            speed = [](double along) {
                const double m = std::fmod(along, 1400.0);
                return m >= 300.0 && m < 1000.0 ? 90.0 : 150.0;
            };
        p.racetrack({-1500.0, -4000.0}, {1500.0, -4000.0}, {0.0, -400.0}, pullUps ? 5 : 4, speed);
        p.land(0.0, 0.0, 0.0, 180);
        finish(k, name, p, glider, pullUps ? "D-KS02" : "D-KS01", day);
    };
    racetrackFlight(0, "01-steady-glide", false);
    racetrackFlight(1, "02-pull-ups", true);

    { // Circling in a strong west wind: a downwind glide to the thermal, drift, glide back.
        const int k = 2;
        Setting s(sky, seed, k, area(k));
        s.air.windX = 11.0;
        s.air.windY = 0.0;
        s.air.windGust = 0.8;
        s.air.mean = -0.3;
        s.air.amplitude = 0.25;
        const std::int64_t day = DayStart(seed, k);
        Pilot p(sky, s.origin, s.ground, s.air, Craft::Glider, s.rnd, day + 11 * 3600);
        p.setTurn(-1);
        p.place(0.0, 0.0, -kPi / 2);
        p.rest(200);
        p.aerotow({{-3000.0, 0.0}, {-3000.0, 4000.0}, {0.0, 4000.0}, {0.0, 1000.0}}, 120.0, 3.2,
                  1000.0);
        const ThermalCore& th =
            AddThermal(s.air, p.x() + 11000.0, 4000.0, p.t(), 3.6, 170.0, 1800.0);
        TakeThermal(p, th, 120.0, 90.0, 42.0, 1750.0);
        p.land(0.0, 0.0, 0.0, 180);
        finish(k, "03-strong-wind", p, glider, "D-KS03", day);
    }

    { // A thermal, then the final approach with airbrakes through near-still air.
        const int k = 3;
        Setting s(sky, seed, k, area(k));
        s.air.windX = 1.5;
        s.air.windY = 1.0;
        s.air.mean = 0.0;
        s.air.amplitude = 0.15;
        s.air.gust = 0.05;
        const std::int64_t day = DayStart(seed, k);
        Pilot p(sky, s.origin, s.ground, s.air, Craft::Glider, s.rnd, day + 12 * 3600);
        p.place(0.0, 0.0, kPi);
        p.rest(180);
        p.aerotow({{0.0, -2500.0}, {-2500.0, -2500.0}, {-2500.0, 0.0}, {0.0, 0.0}}, 120.0, 3.0,
                  700.0);
        const ThermalCore& th = AddThermal(s.air, 3500.0, 3000.0, p.t(), 3.2, 160.0, 1500.0);
        TakeThermal(p, th, 110.0, 90.0, 40.0, 1000.0);
        p.glideTo(-1500.0, -1000.0, 150.0, 110.0);
        p.land(0.0, 0.0, 3.5, 240);
        finish(k, "04-airbrake-landing", p, glider, "D-KS04", day);
    }

    // Pushed out of the hangar, towed by a car for minutes, a stop, then the launch.
    auto towOut = [](Pilot& p) {
        p.rest(120);
        p.walk(-200.0, 40.0);
        p.drive(-2600.0, 40.0, 12.0, 1.0);
        p.drive(-2700.0, 0.0, 4.0, 1.0);
        p.drive(-2650.0, 0.0, 2.0, 0.5);
        p.rest(240);
    };
    for (const bool winch : {true, false}) {
        const int k = winch ? 4 : 5;
        Setting s(sky, seed, k, area(k));
        s.air.windX = -3.0;
        s.air.windY = 0.0;
        s.air.windGust = 0.4;
        s.air.mean = -0.2;
        s.air.amplitude = 0.3;
        const std::int64_t day = DayStart(seed, k);
        Pilot p(sky, s.origin, s.ground, s.air, Craft::Glider, s.rnd, day + 11 * 3600 + 1200);
        p.place(-200.0, 150.0, kPi);
        towOut(p);
        if (winch)
            p.winch(400.0);
        else
            p.aerotow({{1000.0, 0.0}, {3000.0, 2000.0}, {0.0, 3000.0}}, 120.0, 3.0, 600.0);
        const ThermalCore& th =
            AddThermal(s.air, p.x() + 2500.0, 2500.0, p.t(), 3.4, 160.0, 1800.0);
        TakeThermal(p, th, 100.0, 88.0, 42.0, 1100.0);
        p.land(-2650.0, 0.0, 0.0, 300);
        finish(k, winch ? "05-car-tow-winch" : "06-car-tow-aerotow", p, glider,
               winch ? "D-KS05" : "D-KS06", day);
    }

    { // The tug circles wide while it climbs through sinking air.
        const int k = 6;
        Setting s(sky, seed, k, area(k));
        s.air.windX = 2.0;
        s.air.windY = -1.5;
        s.air.windGust = 0.3;
        s.air.mean = -0.2;
        s.air.amplitude = 0.2;
        s.air.sinks.push_back({2000.0, 1500.0, 2000.0, 0.5});
        const std::int64_t day = DayStart(seed, k);
        Pilot p(sky, s.origin, s.ground, s.air, Craft::Glider, s.rnd, day + 12 * 3600 + 600);
        p.place(0.0, 0.0, std::atan2(-2.0, 1.5));
        p.rest(200);
        const double radius = s.rnd.uniform(220.0, 280.0), kmh = s.rnd.uniform(112.0, 128.0);
        p.aerotowCircling(60.0, radius, kmh, 3.4, 700.0);
        const ThermalCore& th =
            AddThermal(s.air, p.x() - 3500.0, p.y() + 2000.0, p.t(), 3.4, 160.0, 1800.0);
        TakeThermal(p, th, 110.0, 90.0, 42.0, 1200.0);
        p.land(0.0, 0.0, 0.0, 200);
        finish(k, "07-tug-circling", p, glider, "D-KS07", day);
    }

    { // A motor glider low in a wide area of sink: the engine climbs it out.
        const int k = 7;
        Setting s(sky, seed, k, area(k));
        s.air.windX = 3.0;
        s.air.windY = 2.0;
        s.air.windGust = 0.3;
        s.air.mean = -0.25;
        s.air.amplitude = 0.25;
        s.air.sinks.push_back({11000.0, 5000.0, 5000.0, 1.5});
        const std::int64_t day = DayStart(seed, k);
        Pilot p(sky, s.origin, s.ground, s.air, Craft::MotorGlider, s.rnd, day + 11 * 3600 + 300);
        p.place(0.0, 0.0, std::atan2(-3.0, -2.0));
        p.rest(180);
        p.aerotow({{-2000.0, -1500.0}, {-3500.0, 1000.0}, {-1000.0, 2500.0}}, 120.0, 3.0, 800.0);
        const ThermalCore& t1 = AddThermal(s.air, -3000.0, 3500.0, p.t(), 3.3, 160.0, 1800.0);
        TakeThermal(p, t1, 110.0, 90.0, 42.0, 1250.0);
        // Into the sink, until low; the engine takes it on across.
        p.glide(
            [] {
                return Point{40000.0, 5000.0};
            },
            100.0, [](double) { return 110.0; }, 3600, 45.0, [&] { return p.aboveBase() < 600.0; });
        p.engineRun([] { return Point{40000.0, 5000.0}; }, 240, 4.0, 95.0);
        // Out of the sink to the north, up again, and home round it.
        const ThermalCore& t2 =
            AddThermal(s.air, p.x() - 2000.0, p.y() + 7000.0, p.t(), 3.3, 160.0, 1800.0);
        TakeThermal(p, t2, 110.0, 90.0, 42.0, 1800.0);
        p.glideTo(4000.0, 12000.0, 500.0, 110.0);
        p.land(0.0, 0.0, 0.0, 200);
        finish(k, "08-engine-in-sink", p, glider, "D-KS08", day);
    }

    { // A motor glider launches itself, climbing in circles on the engine.
        const int k = 8;
        Setting s(sky, seed, k, area(k));
        s.air.windX = 2.0;
        s.air.windY = 0.5;
        s.air.windGust = 0.3;
        s.air.mean = -0.3;
        s.air.amplitude = 0.2;
        const std::int64_t day = DayStart(seed, k);
        Pilot p(sky, s.origin, s.ground, s.air, Craft::MotorGlider, s.rnd, day + 12 * 3600);
        p.place(0.0, 0.0, std::atan2(-2.0, -0.5));
        p.rest(150);
        p.selfLaunch(s.rnd.uniform(130.0, 170.0), 95.0, 3.0, 700.0);
        const ThermalCore& th =
            AddThermal(s.air, p.x() + 2500.0, p.y() - 2000.0, p.t(), 3.3, 160.0, 1800.0);
        TakeThermal(p, th, 110.0, 90.0, 42.0, 1200.0);
        p.land(0.0, 0.0, 0.0, 200);
        finish(k, "09-self-launch", p, glider, "D-KS09", day);
    }

    { // A paraglider on a ridge in a strong west wind: a foot launch into the ridge's lift,
      // slow soaring along it, a thermal that drifts it over the crest, a landing behind.
        const int k = 9;
        Setting s(sky, seed, k, area(k));
        s.ground.ridgeHeight = 300.0;
        s.ground.crestX = 0.0;
        s.ground.crestY = 0.0;
        s.ground.halfWidth = 600.0;
        s.ground.halfLength = 3000.0;
        s.air.windX = 8.5;
        s.air.windY = 0.0;
        s.air.windGust = 1.3;
        s.air.mean = -0.1;
        s.air.amplitude = 0.15;
        s.air.ridgeDecay = 150.0;
        const std::int64_t day = DayStart(seed, k);
        Pilot p(sky, s.origin, s.ground, s.air, Craft::Paraglider, s.rnd, day + 11 * 3600 + 900);
        p.place(-300.0, 0.0, -kPi / 2);
        p.rest(300);
        p.launchOnFoot();
        p.hover(
            -420.0, -900.0, 900.0, 1.3, [] { return false; }, 1200);
        // A thermal drifts in from the west; the pilot goes out to meet it.
        const ThermalCore& th = AddThermal(s.air, -2600.0, p.y(), p.t(), 3.2, 140.0, 1500.0);
        p.hover(
            -420.0, -900.0, 900.0, 1.3,
            [&] { return p.air().core(th, p.t(), p.z()).first > -1400.0; }, 900);
        p.glide([&] { return p.air().core(th, p.t(), p.z()); }, 40.0, [](double) { return 45.0; },
                600);
        p.circle(th, 33.0, 32.0, 1000.0, 600);
        p.glideTo(3150.0, 0.0, 100.0, 38.0);
        p.hover(
            3150.0, -300.0, 300.0, 1.0, [&] { return p.agl() < 60.0; }, 3600);
        p.land(3000.0, 0.0, 0.0, 240);
        p.walk(3050.0, 150.0);
        p.rest(120);
        finish(k, "10-paraglider", p, "Paraglider EN-B", "PG-10", day);
    }
    SimulateAircraftScenarios(sky, seed, out);
    return out;
}

} // namespace sim
