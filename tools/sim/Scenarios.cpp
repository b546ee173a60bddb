#include "tools/sim/Scenarios.h"

#include "tools/sim/ScenarioFlight.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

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

namespace {

// The steady racetrack and the one with pull-ups share everything but the speeds.
void RacetrackAir(Setting& s, bool pullUps) {
    s.air.windX = 0.0;
    s.air.windY = -2.0;
    s.air.windGust = 0.3;
    s.air.mean = pullUps ? 0.25 : 0.1;
    s.air.amplitude = 0.6;
    s.air.wavelength = 3200.0;
}

void Racetrack(SimPilot& p, Setting& s, bool pullUps) {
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
}

// Circling in a strong west wind: a downwind glide to the thermal, drift, glide back.
void StrongWindAir(Setting& s) {
    s.air.windX = 11.0;
    s.air.windY = 0.0;
    s.air.windGust = 0.8;
    s.air.mean = -0.3;
    s.air.amplitude = 0.25;
}

void StrongWind(SimPilot& p, Setting& s) {
    p.setTurn(-1);
    p.place(0.0, 0.0, -kPi / 2);
    p.rest(200);
    p.aerotow({{-3000.0, 0.0}, {-3000.0, 4000.0}, {0.0, 4000.0}, {0.0, 1000.0}}, 120.0, 3.2,
              1000.0);
    const ThermalCore& th = AddThermal(s.air, p.x() + 11000.0, 4000.0, p.t(), 3.6, 170.0, 1800.0);
    TakeThermal(p, s.air, th, 120.0, 90.0, 42.0, 1750.0);
    p.land(0.0, 0.0, 0.0, 180);
}

// A thermal, then the final approach with airbrakes through near-still air.
void AirbrakeLandingAir(Setting& s) {
    s.air.windX = 1.5;
    s.air.windY = 1.0;
    s.air.mean = 0.0;
    s.air.amplitude = 0.15;
    s.air.gust = 0.05;
}

void AirbrakeLanding(SimPilot& p, Setting& s) {
    p.place(0.0, 0.0, kPi);
    p.rest(180);
    p.aerotow({{0.0, -2500.0}, {-2500.0, -2500.0}, {-2500.0, 0.0}, {0.0, 0.0}}, 120.0, 3.0, 700.0);
    const ThermalCore& th = AddThermal(s.air, 3500.0, 3000.0, p.t(), 3.2, 160.0, 1500.0);
    TakeThermal(p, s.air, th, 110.0, 90.0, 40.0, 1000.0);
    p.glideTo(-1500.0, -1000.0, 150.0, 110.0);
    p.land(0.0, 0.0, 3.5, 240);
}

// Pushed out of the hangar, towed by a car for minutes, a stop, then the launch.
void CarTowAir(Setting& s) {
    s.air.windX = -3.0;
    s.air.windY = 0.0;
    s.air.windGust = 0.4;
    s.air.mean = -0.2;
    s.air.amplitude = 0.3;
}

void CarTow(SimPilot& p, Setting& s, bool winch) {
    p.place(-200.0, 150.0, kPi);
    p.rest(120);
    p.walk(-200.0, 40.0);
    p.drive(-2600.0, 40.0, 12.0, 1.0);
    p.drive(-2700.0, 0.0, 4.0, 1.0);
    p.drive(-2650.0, 0.0, 2.0, 0.5);
    p.rest(240);
    if (winch)
        p.winch(400.0);
    else
        p.aerotow({{1000.0, 0.0}, {3000.0, 2000.0}, {0.0, 3000.0}}, 120.0, 3.0, 600.0);
    const ThermalCore& th = AddThermal(s.air, p.x() + 2500.0, 2500.0, p.t(), 3.4, 160.0, 1800.0);
    TakeThermal(p, s.air, th, 100.0, 88.0, 42.0, 1100.0);
    p.land(-2650.0, 0.0, 0.0, 300);
}

// The tug circles wide while it climbs through sinking air.
void TugCirclingAir(Setting& s) {
    s.air.windX = 2.0;
    s.air.windY = -1.5;
    s.air.windGust = 0.3;
    s.air.mean = -0.2;
    s.air.amplitude = 0.2;
    s.air.sinks.push_back({2000.0, 1500.0, 2000.0, 0.5});
}

void TugCircling(SimPilot& p, Setting& s) {
    p.place(0.0, 0.0, std::atan2(-2.0, 1.5));
    p.rest(200);
    const double radius = s.rnd.uniform(220.0, 280.0), kmh = s.rnd.uniform(112.0, 128.0);
    p.aerotowCircling(60.0, radius, kmh, 3.4, 700.0);
    const ThermalCore& th =
        AddThermal(s.air, p.x() - 3500.0, p.y() + 2000.0, p.t(), 3.4, 160.0, 1800.0);
    TakeThermal(p, s.air, th, 110.0, 90.0, 42.0, 1200.0);
    p.land(0.0, 0.0, 0.0, 200);
}

// A motor glider low in a wide area of sink: the engine climbs it out.
void EngineInSinkAir(Setting& s) {
    s.air.windX = 3.0;
    s.air.windY = 2.0;
    s.air.windGust = 0.3;
    s.air.mean = -0.25;
    s.air.amplitude = 0.25;
    s.air.sinks.push_back({11000.0, 5000.0, 5000.0, 1.5});
}

void EngineInSink(SimPilot& p, Setting& s) {
    p.place(0.0, 0.0, std::atan2(-3.0, -2.0));
    p.rest(180);
    p.aerotow({{-2000.0, -1500.0}, {-3500.0, 1000.0}, {-1000.0, 2500.0}}, 120.0, 3.0, 800.0);
    const ThermalCore& t1 = AddThermal(s.air, -3000.0, 3500.0, p.t(), 3.3, 160.0, 1800.0);
    TakeThermal(p, s.air, t1, 110.0, 90.0, 42.0, 1250.0);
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
    TakeThermal(p, s.air, t2, 110.0, 90.0, 42.0, 1800.0);
    p.glideTo(4000.0, 12000.0, 500.0, 110.0);
    p.land(0.0, 0.0, 0.0, 200);
}

// A motor glider launches itself, climbing in circles on the engine.
void SelfLaunchAir(Setting& s) {
    s.air.windX = 2.0;
    s.air.windY = 0.5;
    s.air.windGust = 0.3;
    s.air.mean = -0.3;
    s.air.amplitude = 0.2;
}

void SelfLaunch(SimPilot& p, Setting& s) {
    p.place(0.0, 0.0, std::atan2(-2.0, -0.5));
    p.rest(150);
    p.selfLaunch(s.rnd.uniform(130.0, 170.0), 95.0, 3.0, 700.0);
    const ThermalCore& th =
        AddThermal(s.air, p.x() + 2500.0, p.y() - 2000.0, p.t(), 3.3, 160.0, 1800.0);
    TakeThermal(p, s.air, th, 110.0, 90.0, 42.0, 1200.0);
    p.land(0.0, 0.0, 0.0, 200);
}

// A paraglider on a ridge in a strong west wind: a foot launch into the ridge's lift, slow
// soaring along it, a thermal that drifts it over the crest, a landing behind.
void RidgeAir(Setting& s) {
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
}

void RidgeParaglider(SimPilot& p, Setting& s) {
    p.place(-300.0, 0.0, -kPi / 2);
    p.rest(300);
    p.launchOnFoot();
    p.hover(
        -420.0, -900.0, 900.0, 1.3, [] { return false; }, 1200);
    // A thermal drifts in from the west; the pilot goes out to meet it.
    const ThermalCore& th = AddThermal(s.air, -2600.0, p.y(), p.t(), 3.2, 140.0, 1500.0);
    p.hover(
        -420.0, -900.0, 900.0, 1.3, [&] { return s.air.core(th, p.t(), p.z()).first > -1400.0; },
        900);
    p.glide([&] { return s.air.core(th, p.t(), p.z()); }, 40.0, [](double) { return 45.0; }, 600);
    CircleIn(p, s.air, th, 33.0, 32.0, 1000.0, 600);
    p.glideTo(3150.0, 0.0, 100.0, 38.0);
    p.hover(
        3150.0, -300.0, 300.0, 1.0, [&] { return p.agl() < 60.0; }, 3600);
    p.land(3000.0, 0.0, 0.0, 240);
    p.walk(3050.0, 150.0);
    p.rest(120);
}

constexpr const char* kGlider = "Standard class 15 m";
constexpr const char* kSimulator = "vyl-sample,simulator";
constexpr Aircraft kSailplane{Craft::Glider, nullptr};
constexpr Aircraft kMotorGlider{Craft::MotorGlider, nullptr};

// The first ten, in two rows of five areas 40 km apart, well inside the landscape.
const Row kFirstRows[] = {
    {"01-steady-glide",
     {-80000.0, 45000.0},
     kGlider,
     "D-KS01",
     kSimulator,
     "",
     Extensions::FxaSiu,
     kSailplane,
     10 * 3600,
     1800,
     [](Setting& s) { RacetrackAir(s, false); },
     [](SimPilot& p, Setting& s) { Racetrack(p, s, false); }},
    {"02-pull-ups",
     {-40000.0, 45000.0},
     kGlider,
     "D-KS02",
     kSimulator,
     "",
     Extensions::FxaSiu,
     kSailplane,
     10 * 3600,
     1800,
     [](Setting& s) { RacetrackAir(s, true); },
     [](SimPilot& p, Setting& s) { Racetrack(p, s, true); }},
    {"03-strong-wind",
     {0.0, 45000.0},
     kGlider,
     "D-KS03",
     kSimulator,
     "",
     Extensions::FxaSiu,
     kSailplane,
     11 * 3600,
     0,
     StrongWindAir,
     StrongWind},
    {"04-airbrake-landing",
     {40000.0, 45000.0},
     kGlider,
     "D-KS04",
     kSimulator,
     "",
     Extensions::FxaSiu,
     kSailplane,
     12 * 3600,
     0,
     AirbrakeLandingAir,
     AirbrakeLanding},
    {"05-car-tow-winch",
     {80000.0, 45000.0},
     kGlider,
     "D-KS05",
     kSimulator,
     "",
     Extensions::FxaSiu,
     kSailplane,
     11 * 3600 + 1200,
     0,
     CarTowAir,
     [](SimPilot& p, Setting& s) { CarTow(p, s, true); }},
    {"06-car-tow-aerotow",
     {-80000.0, -45000.0},
     kGlider,
     "D-KS06",
     kSimulator,
     "",
     Extensions::FxaSiu,
     kSailplane,
     11 * 3600 + 1200,
     0,
     CarTowAir,
     [](SimPilot& p, Setting& s) { CarTow(p, s, false); }},
    {"07-tug-circling",
     {-40000.0, -45000.0},
     kGlider,
     "D-KS07",
     kSimulator,
     "",
     Extensions::FxaSiu,
     kSailplane,
     12 * 3600 + 600,
     0,
     TugCirclingAir,
     TugCircling},
    {"08-engine-in-sink",
     {0.0, -45000.0},
     kGlider,
     "D-KS08",
     kSimulator,
     "",
     Extensions::FxaSiuEnl,
     kMotorGlider,
     11 * 3600 + 300,
     0,
     EngineInSinkAir,
     EngineInSink},
    {"09-self-launch",
     {40000.0, -45000.0},
     kGlider,
     "D-KS09",
     kSimulator,
     "",
     Extensions::FxaSiuEnl,
     kMotorGlider,
     12 * 3600,
     0,
     SelfLaunchAir,
     SelfLaunch},
    {"10-paraglider",
     {80000.0, -45000.0},
     "Paraglider EN-B",
     "PG-10",
     kSimulator,
     "",
     Extensions::FxaSiu,
     Aircraft{Craft::Paraglider, nullptr},
     11 * 3600 + 900,
     0,
     RidgeAir,
     RidgeParaglider},
};

// Scenario k of the table flown from its row: the setting shaped, the pilot and its recorder
// made (in the order the random numbers have always been drawn), the script flown, the log
// and the truth written.
ScenarioLog Fly(const Sky& sky, std::uint32_t seed, int k, const Row& row) {
    Setting s(sky, seed, k, row.area);
    row.shape(s);
    const std::int64_t day = DayStart(seed, k);
    std::int64_t start = day + row.startSecond;
    if (row.startSpread > 0)
        start += static_cast<std::int64_t>(s.rnd.uniform(0.0, row.startSpread));
    const Wobble gps(s.rnd, 30.0);
    const Wobble engineNoise(s.rnd, 3.0);
    const double pressureOffset = s.rnd.uniform(-60.0, 60.0);
    const double gnssOffset = s.rnd.uniform(-10.0, 10.0);
    const IgcRecorder recorder(sky, gps, pressureOffset, gnssOffset, start);
    SimPilot p(sky, s.origin, s.air, s.ground.base, row.aircraft, recorder,
               static_cast<double>(start), engineNoise, true);
    row.fly(p, s);
    p.restToInterval();
    char a[64];
    std::snprintf(a, sizeof a, "AXVYS%02d vyl-sample scenario %s", k + 1, row.name);
    IgcHeader header;
    header.aRecord = a;
    header.newDateForm = k % 2 == 1;
    header.pilot = "Scenario Pilot";
    header.gliderType = row.type;
    header.gliderId = row.registration;
    header.competitionClass = row.competitionClass;
    header.recorder = row.recorder;
    header.extensions = row.extensions;
    return {row.name, p.recorder().write(header, day), p.truth()};
}

} // namespace

std::vector<ScenarioLog> SimulateScenarios(const Sky& sky, std::uint32_t seed) {
    std::vector<const Row*> table;
    for (const Row& row : kFirstRows)
        table.push_back(&row);
    for (const Row& row : kAircraftRows)
        table.push_back(&row);
    std::vector<ScenarioLog> out;
    for (std::size_t k = 0; k < table.size(); ++k)
        out.push_back(Fly(sky, seed, static_cast<int>(k), *table[k]));
    return out;
}

} // namespace sim
