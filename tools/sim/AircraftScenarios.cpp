// The scenarios after the first ten: aircraft that their logs name only by type (no polar is
// given to the builder for them), each flying a polar of its own at indicated airspeed in air
// of the standard atmosphere's density, in winds with gusts and most with shear; powered wings
// and motors, sparse and gappy logs, a wave, a car drive and a paraglider's manoeuvres.
#include "tools/sim/ScenarioFlight.h"

#include <cmath>
#include <cstdio>
#include <functional>

namespace sim::scenario {

namespace {

// The polars flown. Our own figures for a wing or glider of the type's class and performance,
// indicated airspeed (km/h) to sink (m/s) at sea level and the type's usual flying mass; they
// are not the builder's table, and their shape (straight lines between five to nine points)
// is not its parabola on purpose.

// A mid EN-B paraglider, size M at about 95 kg: least sink 1.0 m/s at 30 km/h, trim 38 km/h
// at 1.15 m/s (glide 9.2), full speed bar 53 km/h at 2.25 m/s.
const OwnPolar kEnB{{{22, 1.60},
                     {26, 1.12},
                     {30, 1.00},
                     {34, 1.04},
                     {38, 1.15},
                     {44, 1.48},
                     {53, 2.25},
                     {58, 2.80}}};
// A topless flex hang glider of 13.4 m^2 at about 115 kg: least sink 0.9 m/s at 36 km/h, best
// glide about 12.5 at 45 km/h, 2.2 m/s at 70 km/h.
const OwnPolar kFlex{{{28, 1.25},
                      {32, 0.95},
                      {36, 0.90},
                      {45, 1.00},
                      {55, 1.32},
                      {70, 2.20},
                      {90, 3.90},
                      {110, 6.20}}};
// A reflex paramotor wing of 24 m^2 at about 120 kg, gliding with the engine off: least sink
// 1.3 m/s at 33 km/h, trim 40 km/h at 1.4 m/s, trimmers open 55 km/h at 2.3 m/s.
const OwnPolar kParamotor{
    {{25, 1.85}, {29, 1.40}, {33, 1.30}, {40, 1.40}, {48, 1.75}, {55, 2.30}, {62, 3.00}}};
// An 18 m flapped racing glider at 450 kg: least sink 0.50 m/s at 80-90 km/h, best glide
// about 50 at 100 km/h, 1.3 m/s at 160 km/h.
const OwnPolar kRacing18{{{70, 0.62},
                          {80, 0.50},
                          {90, 0.50},
                          {100, 0.55},
                          {120, 0.72},
                          {140, 0.96},
                          {160, 1.30},
                          {180, 1.75},
                          {200, 2.30}}};
// A 15 m standard-class glider at 350 kg: least sink 0.60 m/s at 80-90 km/h, best glide about
// 42 at 100 km/h, 1.55 m/s at 160 km/h.
const OwnPolar kStandard15{{{70, 0.70},
                            {80, 0.60},
                            {90, 0.60},
                            {100, 0.66},
                            {120, 0.86},
                            {140, 1.16},
                            {160, 1.55},
                            {180, 2.05},
                            {200, 2.70}}};
// A 20 m two-seater at 650 kg: least sink 0.55 m/s at 85-95 km/h, best glide about 45 at
// 105 km/h, 1.35 m/s at 160 km/h.
const OwnPolar kTwoSeater20{{{75, 0.68},
                             {85, 0.56},
                             {95, 0.56},
                             {105, 0.65},
                             {120, 0.80},
                             {140, 1.04},
                             {160, 1.35},
                             {180, 1.78},
                             {200, 2.35}}};
// A 20 m electric self-launcher at 600 kg: least sink 0.46 m/s at 90 km/h, best glide about
// 55 at 105 km/h, 1.12 m/s at 160 km/h.
const OwnPolar kElectric20{{{75, 0.58},
                            {90, 0.46},
                            {100, 0.49},
                            {120, 0.62},
                            {140, 0.84},
                            {160, 1.12},
                            {180, 1.52},
                            {200, 2.05}}};
// An older 15 m standard-class glider at 330 kg: least sink 0.62 m/s at 80 km/h, best glide
// about 40 at 95 km/h, 1.95 m/s at 160 km/h.
const OwnPolar kClub15{{{65, 0.80},
                        {75, 0.63},
                        {85, 0.64},
                        {95, 0.70},
                        {120, 1.02},
                        {140, 1.44},
                        {160, 1.95},
                        {180, 2.65}}};

// Convection of a fair day: gentle lift and sink, gusts, a wind that grows with height.
void FairDay(Setting& s, double windX, double windY) {
    s.air.windX = windX;
    s.air.windY = windY;
    s.air.windGust = 0.15 * std::hypot(windX, windY);
    s.air.shearGround = 0.6;
    s.air.shearHeight = 1200.0;
    s.air.mean = -0.15;
    s.air.amplitude = 0.35;
    s.air.wavelength = 2800.0;
}

// 11: a paraglider named by its model and logged by a phone app: a winch tow in the flat
// land, two thermals and the glides between them.

void ParagliderByModelAir(Setting& s) {
    FairDay(s, 2.5, 1.0);
}

void ParagliderByModel(SimPilot& p, Setting& s) {
    p.place(0.0, 0.0, std::atan2(-2.5, -1.0));
    p.rest(240);
    p.towUp(24.0, 36.0, 1.8, 450.0);
    const ThermalCore& t1 =
        AddThermal(s.air, p.x() + 900.0, p.y() + 600.0, p.t(), 3.0, 130.0, 1500.0);
    TakeThermal(p, s.air, t1, 40.0, 33.0, 32.0, 1500.0);
    const ThermalCore& t2 =
        AddThermal(s.air, p.x() + 4500.0, p.y() - 2500.0, p.t(), 2.8, 130.0, 1800.0);
    TakeThermal(p, s.air, t2, 44.0, 33.0, 32.0, 1700.0);
    p.glide(
        [] {
            return Point{30000.0, -20000.0};
        },
        100.0, [](double) { return 42.0; }, 3600, 30.0, [&] { return p.aboveBase() < 80.0; });
    p.land(0.0, 0.0, 0.0, 180);
}

// 12: a hang glider named by its model, with a hang-gliding instrument as recorder.

void HangGliderByModelAir(Setting& s) {
    FairDay(s, -2.0, 2.5);
}

void HangGliderByModel(SimPilot& p, Setting& s) {
    p.place(0.0, 0.0, std::atan2(2.0, -2.5));
    p.rest(200);
    p.towUp(34.0, 50.0, 2.4, 550.0);
    const ThermalCore& t1 =
        AddThermal(s.air, p.x() - 1500.0, p.y() - 800.0, p.t(), 3.2, 150.0, 1500.0);
    TakeThermal(p, s.air, t1, 60.0, 42.0, 36.0, 1600.0);
    const ThermalCore& t2 =
        AddThermal(s.air, p.x() - 6000.0, p.y() + 1500.0, p.t(), 3.0, 150.0, 1800.0);
    TakeThermal(p, s.air, t2, 65.0, 42.0, 36.0, 1800.0);
    p.glide(
        [] {
            return Point{-40000.0, 20000.0};
        },
        100.0, [](double) { return 55.0; }, 3600, 30.0, [&] { return p.aboveBase() < 80.0; });
    p.land(0.0, 0.0, 0.0, 180);
}

// 13: a paramotor, no engine sensor in the log: a foot launch with power from a flat
// field, a straight climb, level cruise with turns, the engine off for the landing.

void ParamotorAir(Setting& s) {
    FairDay(s, 2.0, -2.0);
}

void Paramotor(SimPilot& p, Setting&) {
    p.place(0.0, 0.0, std::atan2(-2.0, 2.0));
    p.rest(300);
    p.poweredFootLaunch(28.0);
    const double ahead = std::atan2(-2.0, 2.0);
    const Point climbTo{12000.0 * std::sin(ahead), 12000.0 * std::cos(ahead)};
    p.poweredLeg([=] { return climbTo; }, 38.0, [] { return 1.8; },
                 [&] { return p.aboveBase() >= 350.0; }, 900);
    // Level at 350 m: the throttle holds the height against the air's lift and sink.
    const auto level = [&] { return std::clamp(0.08 * (350.0 - p.aboveBase()), -1.5, 1.5); };
    const Point legs[] = {{-4000.0, 2500.0}, {-1000.0, 6000.0},  {3500.0, 4000.0},
                          {2000.0, -1500.0}, {-2500.0, -1000.0}, {0.0, 0.0}};
    for (const Point& w : legs)
        p.poweredLeg([=] { return w; }, 45.0, level,
                     [&] { return std::hypot(w.first - p.x(), w.second - p.y()) < 150.0; }, 1800);
    // Down on low power to 150 m, then the engine off and the landing.
    p.poweredLeg(
        [] {
            return Point{-1500.0, 1500.0};
        },
        40.0, [] { return -1.0; }, [&] { return p.aboveBase() < 150.0; }, 600);
    p.land(0.0, 0.0, 0.0, 240);
}

// 14: a paraglider soaring a ridge in 6 m/s of wind, beating along it without a circle.

void RidgeBeatsAir(Setting& s) {
    s.ground.ridgeHeight = 350.0;
    s.ground.halfWidth = 450.0;
    s.ground.halfLength = 3500.0;
    s.air.windX = 6.0;
    s.air.windY = 0.0;
    s.air.windGust = 0.9;
    s.air.shearGround = 0.75;
    s.air.shearHeight = 600.0;
    s.air.mean = -0.1;
    s.air.amplitude = 0.2;
    s.air.ridgeDecay = 170.0;
}

void RidgeBeats(SimPilot& p, Setting&) {
    p.place(-250.0, 0.0, -kPi / 2);
    p.rest(300);
    p.launchOnFoot();
    p.hover(
        -330.0, -1400.0, 1400.0, 7.0, [] { return false; }, 2400);
    // Out into the valley in front, into the wind, and down.
    p.glide(
        [] {
            return Point{-4000.0, 0.0};
        },
        100.0, [](double) { return 38.0; }, 1800, 30.0, [&] { return p.agl() < 60.0; });
    p.land(0.0, 0.0, 0.0, 180);
}

// 15: a paraglider towed up three times in 6 m/s of wind, each time gliding straight
// downwind to a landing and driven back along a road beside the line.

void DownwindGlidesAir(Setting& s) {
    s.air.windX = 6.0;
    s.air.windY = 0.0;
    s.air.windGust = 0.9;
    s.air.shearGround = 0.7;
    s.air.shearHeight = 300.0;
    s.air.mean = 0.0;
    s.air.amplitude = 0.45;
    s.air.wavelength = 3000.0;
}

void DownwindGlides(SimPilot& p, Setting&) {
    p.place(0.0, 0.0, -kPi / 2);
    for (int tow = 0; tow < 3; ++tow) {
        p.rest(240);
        p.towUp(24.0, 36.0, 1.6, 600.0);
        p.glide(
            [] {
                return Point{12000.0, 0.0};
            },
            100.0, [](double) { return 38.0; }, 1800, 30.0, [&] { return p.agl() < 60.0; });
        p.land(p.x(), 0.0, 0.0, 120);
        p.walk(p.x(), -150.0);
        p.drive(p.x(), -700.0, 8.0, 1.0);
        p.drive(0.0, -700.0, 15.0, 1.5);
        p.drive(0.0, 0.0, 6.0, 1.0);
    }
    p.rest(120);
}

// 16: a glider circling up to 2,500 m in a wind from 2 m/s at the ground to 12 m/s
// aloft, then gliding down through it on legs of different headings.

void WindShearAir(Setting& s) {
    s.air.windX = 11.0;
    s.air.windY = 5.0;
    s.air.windGust = 1.2;
    s.air.shearGround = 2.0 / 12.0;
    s.air.shearHeight = 2500.0;
    s.air.mean = -0.1;
    s.air.amplitude = 0.35;
    s.air.wavelength = 3200.0;
}

void WindShear(SimPilot& p, Setting& s) {
    p.place(0.0, 0.0, std::atan2(-11.0, -5.0));
    p.rest(200);
    p.aerotow({{-2500.0, -1000.0}, {-2500.0, 1500.0}, {0.0, 1500.0}}, 120.0, 3.0, 650.0);
    const ThermalCore& th =
        AddThermal(s.air, p.x() - 2000.0, p.y() + 1000.0, p.t(), 3.6, 180.0, 2400.0);
    TakeThermal(p, s.air, th, 110.0, 95.0, 42.0, 2500.0);
    const double headings[] = {0.0, 100.0, 215.0, 300.0, 45.0, 160.0, 260.0};
    for (int leg = 0; leg < 14 && p.aboveBase() > 800.0; ++leg) {
        const double h = headings[leg % 7] * kDeg;
        const Point to{p.x() + 4000.0 * std::sin(h), p.y() + 4000.0 * std::cos(h)};
        p.glide([=] { return to; }, 150.0, [](double) { return 115.0; }, 600, 40.0,
                [&] { return p.aboveBase() < 800.0; });
    }
    p.land(0.0, 0.0, 0.0, 180);
}

// 17: a glider logged every 4 s, S-turning in cruise.

void FourSecondLogAir(Setting& s) {
    FairDay(s, -1.5, -3.0);
}

void FourSecondLog(SimPilot& p, Setting& s) {
    p.recorder().setInterval(4);
    p.place(0.0, 0.0, std::atan2(1.5, 3.0));
    p.rest(180);
    p.aerotow({{1500.0, 2500.0}, {-1000.0, 3000.0}, {-1000.0, 500.0}}, 120.0, 3.0, 700.0);
    const ThermalCore& th =
        AddThermal(s.air, p.x() + 2500.0, p.y() + 2000.0, p.t(), 3.3, 170.0, 1800.0);
    TakeThermal(p, s.air, th, 110.0, 92.0, 42.0, 1500.0);
    p.weave(9000.0, 4000.0, 200.0, 120.0, 30.0, 24.0);
    p.weave(9000.0, -2000.0, 200.0, 130.0, 35.0, 20.0);
    p.weave(1000.0, -2000.0, 300.0, 120.0, 30.0, 24.0);
    p.land(0.0, 0.0, 0.0, 180);
}

// 18: a glider whose recorder drops its fixes for 2 to 4 minutes at a time.

void GapsAir(Setting& s) {
    FairDay(s, 3.0, 1.0);
}

void Gaps(SimPilot& p, Setting& s) {
    p.place(0.0, 0.0, std::atan2(-3.0, -1.0));
    p.rest(200);
    p.aerotow({{-2000.0, 0.0}, {-2000.0, 2500.0}, {0.0, 2500.0}}, 120.0, 3.0, 700.0);
    const std::int64_t released = static_cast<std::int64_t>(p.t());
    const ThermalCore& t1 =
        AddThermal(s.air, p.x() - 3000.0, p.y() + 1500.0, p.t(), 3.4, 170.0, 1800.0);
    TakeThermal(p, s.air, t1, 110.0, 92.0, 42.0, 1400.0);
    p.glideTo(-9000.0, 6000.0, 200.0, 120.0);
    const ThermalCore& t2 =
        AddThermal(s.air, p.x() - 1000.0, p.y() - 1500.0, p.t(), 3.2, 170.0, 1800.0);
    TakeThermal(p, s.air, t2, 110.0, 92.0, 42.0, 1500.0);
    p.glideTo(-2000.0, -3000.0, 300.0, 125.0);
    const std::int64_t home = static_cast<std::int64_t>(p.t());
    p.land(0.0, 0.0, 0.0, 180);
    // Four gaps spread over the free flight, each of 2 to 4 minutes.
    for (int g = 1; g <= 4; ++g) {
        const std::int64_t from = released + g * (home - released) / 5;
        p.recorder().addGap(from, from + 120 + s.rnd.below(121));
    }
}

// 19: a two-seater in wave at 5,000 m: smooth lift of 1 to 3 m/s in bands across the
// wind, climbed and flown in long straight beats along the band at high true airspeed,
// then down at speed in the sinking air of the band upwind.

void WaveAir(Setting& s) {
    s.air.windX = 16.0;
    s.air.windY = 2.0;
    s.air.windGust = 1.0;
    s.air.shearGround = 0.4;
    s.air.shearHeight = 3000.0;
    s.air.mean = 0.0;
    s.air.amplitude = 0.1;
    s.air.gust = 0.05;
    const double base = s.ground.base;
    // Bands 8 km apart, lift at x = 6 km from the field; strongest 1 to 3 m/s along the
    // band, growing in from 800 m to 2,000 m above the ground.
    s.air.wave = [base](double x, double y, double z, double) {
        const double along = 2.0 + std::sin(2 * kPi * y / 9000.0);
        const double up = std::clamp((z - base - 800.0) / 1200.0, 0.0, 1.0);
        return along * up * std::cos(2 * kPi * (x - 6000.0) / 8000.0);
    };
}

void Wave(SimPilot& p, Setting&) {
    p.place(0.0, 0.0, -kPi / 2);
    p.rest(240);
    p.aerotow({{3000.0, 2000.0}, {6000.0, 2000.0}, {6000.0, -2000.0}}, 130.0, 3.0, 1500.0);
    // Beats along the band, crabbing into the wind to stay on its crest.
    int beat = 1;
    auto beats = [&](double kmh, const std::function<bool()>& done, int count) {
        for (int i = 0; i < count && !done(); ++i, beat = -beat) {
            const Point to{6000.0, beat * 7000.0};
            p.glide([=] { return to; }, 300.0, [=](double) { return kmh; }, 1800, 35.0, done);
        }
    };
    beats(
        95.0, [&] { return p.z() >= 5000.0; }, 30);
    beats(
        150.0, [] { return false; }, 6);
    // Down fast in the sinking air of the band upwind, beating along it.
    for (int i = 0; i < 8 && p.aboveBase() >= 1500.0; ++i, beat = -beat) {
        const Point to{2000.0, beat * 7000.0};
        p.glide([=] { return to; }, 300.0, [](double) { return 170.0; }, 1800, 35.0,
                [&] { return p.aboveBase() < 1500.0; });
    }
    p.land(0.0, 0.0, 0.0, 180);
}

// 20: an electric self-launcher whose log marks the motor with MOP; its ENL is too quiet
// to show the run.

void ElectricMopAir(Setting& s) {
    FairDay(s, 2.5, 0.5);
}

void ElectricMop(SimPilot& p, Setting& s) {
    p.setElectric();
    p.place(0.0, 0.0, std::atan2(-2.5, -0.5));
    p.rest(150);
    p.selfLaunch(160.0, 100.0, 3.5, 700.0);
    const ThermalCore& th =
        AddThermal(s.air, p.x() - 3000.0, p.y() - 2000.0, p.t(), 3.4, 170.0, 1800.0);
    TakeThermal(p, s.air, th, 115.0, 95.0, 42.0, 1500.0);
    p.glideTo(-9000.0, 3000.0, 300.0, 120.0);
    p.land(0.0, 0.0, 0.0, 180);
}

// 21: a glider lands; the recorder stays on while it is de-rigged and driven home on its
// trailer along a road over a hill, at 60 to 90 km/h with stops.

void CarDriveAir(Setting& s) {
    FairDay(s, -2.0, 1.5);
    s.ground.ridgeHeight = 70.0;
    s.ground.crestX = 9000.0;
    s.ground.halfWidth = 900.0;
    s.ground.halfLength = 6000.0;
}

void CarDrive(SimPilot& p, Setting& s) {
    p.place(0.0, 0.0, std::atan2(2.0, -1.5));
    p.rest(200);
    p.aerotow({{2000.0, -1000.0}, {2000.0, -3000.0}, {0.0, -3000.0}}, 120.0, 3.0, 700.0);
    const ThermalCore& th =
        AddThermal(s.air, p.x() - 3000.0, p.y() + 1000.0, p.t(), 3.3, 170.0, 1800.0);
    TakeThermal(p, s.air, th, 110.0, 92.0, 42.0, 1300.0);
    p.glideTo(-7000.0, 5000.0, 300.0, 115.0);
    p.land(0.0, 0.0, 0.0, 900);
    p.drive(0.0, -400.0, 5.0, 1.0);
    const Point road[] = {
        {4000.0, -400.0}, {12000.0, -400.0}, {16000.0, -3000.0}, {16000.0, -9000.0}};
    const double speeds[] = {19.0, 25.0, 21.0, 24.0};
    for (int i = 0; i < 4; ++i) {
        p.drive(road[i].first, road[i].second, speeds[i], 1.8);
        p.rest(20 + s.rnd.below(40)); // lights, a junction, the last a car park
    }
}

// 22: a paraglider's spiral dive and big ears in otherwise calm air, between thermals and
// glides.

void SpiralAndBigEarsAir(Setting& s) {
    s.air.windX = 0.8;
    s.air.windY = 0.6;
    s.air.windGust = 0.2;
    s.air.mean = -0.05;
    s.air.amplitude = 0.15;
}

void SpiralAndBigEars(SimPilot& p, Setting& s) {
    p.place(0.0, 0.0, std::atan2(-0.8, -0.6));
    p.rest(240);
    p.towUp(24.0, 36.0, 1.8, 500.0);
    const ThermalCore& th =
        AddThermal(s.air, p.x() + 1200.0, p.y() + 800.0, p.t(), 3.2, 140.0, 1800.0);
    TakeThermal(p, s.air, th, 40.0, 33.0, 32.0, 2000.0);
    p.glideTo(p.x() + 2500.0, p.y() - 1500.0, 80.0, 40.0);
    p.spiral(65.0, 45);
    p.glideTo(p.x() - 2000.0, p.y() - 2000.0, 80.0, 40.0);
    p.bigEars(std::atan2(-1.0, 0.0), 32.0, 1.6, 90);
    p.glideTo(p.x() - 2500.0, p.y() + 1000.0, 80.0, 40.0);
    p.glide(
        [] {
            return Point{0.0, 0.0};
        },
        150.0, [](double) { return 38.0; }, 1800, 30.0, [&] { return p.agl() < 60.0; });
    p.land(p.x(), p.y(), 0.0, 180);
}

} // namespace

// The areas: a row of six through the middle of the landscape and one of six to its north,
// 40 km and more from the first ten's.
const Row kAircraftRows[12] = {
    {"11-paraglider-by-model",
     {-100000.0, 0.0},
     "Ozone Rush 6",
     "PG-11",
     "XCTrack,Android 13",
     "",
     Extensions::None,
     Aircraft{Craft::Paraglider, &kEnB},
     41400,
     0,
     ParagliderByModelAir,
     ParagliderByModel},
    {"12-hang-glider-by-model",
     {-60000.0, 0.0},
     "Wills Wing T2C 144",
     "HG-12",
     "Flymaster,GpsSD",
     "",
     Extensions::None,
     Aircraft{Craft::Paraglider, &kFlex},
     43200,
     0,
     HangGliderByModelAir,
     HangGliderByModel},
    {"13-paramotor",
     {-20000.0, 0.0},
     "Dudek Hadron 3 24",
     "PM-13",
     "FlySkyHy,iPhone 12",
     "",
     Extensions::None,
     Aircraft{Craft::Paraglider, &kParamotor},
     28800,
     0,
     ParamotorAir,
     Paramotor},
    {"14-ridge-beats",
     {20000.0, 0.0},
     "Advance Iota 2",
     "PG-14",
     "XCTrack,Android 12",
     "",
     Extensions::None,
     Aircraft{Craft::Paraglider, &kEnB},
     46800,
     0,
     RidgeBeatsAir,
     RidgeBeats},
    {"15-downwind-glides",
     {60000.0, 0.0},
     "Niviuk Hook 6",
     "PG-15",
     "XCTrack,Android 13",
     "",
     Extensions::None,
     Aircraft{Craft::Paraglider, &kEnB},
     39600,
     0,
     DownwindGlidesAir,
     DownwindGlides},
    {"16-wind-shear",
     {100000.0, 0.0},
     "ASG 29-18",
     "D-KS16",
     "LXNAV,LX9000",
     "18 Meter",
     Extensions::FxaSiu,
     Aircraft{Craft::Glider, &kRacing18},
     45000,
     0,
     WindShearAir,
     WindShear},
    {"17-four-second-log",
     {-100000.0, 100000.0},
     "Discus 2b",
     "D-KS17",
     "GARRECHT,VOLKSLOGGER 1.0",
     "Standard",
     Extensions::FxaSiu,
     Aircraft{Craft::Glider, &kStandard15},
     39600,
     0,
     FourSecondLogAir,
     FourSecondLog},
    {"18-gaps",
     {-60000.0, 100000.0},
     "ASW 28",
     "D-KS18",
     "FLARM,PowerFLARM Core",
     "Standard",
     Extensions::FxaSiu,
     Aircraft{Craft::Glider, &kStandard15},
     41400,
     0,
     GapsAir,
     Gaps},
    {"19-wave",
     {-20000.0, 100000.0},
     "Duo Discus",
     "D-KS19",
     "LXNAV,LX9070",
     "Two Seater",
     Extensions::FxaSiu,
     Aircraft{Craft::Glider, &kTwoSeater20},
     37800,
     0,
     WaveAir,
     Wave},
    {"20-electric-mop",
     {20000.0, 100000.0},
     "Antares 20E",
     "D-KS20",
     "LXNAV,LX9000",
     "Open",
     Extensions::FxaSiuEnlMop,
     Aircraft{Craft::MotorGlider, &kElectric20},
     43200,
     0,
     ElectricMopAir,
     ElectricMop},
    {"21-car-drive",
     {60000.0, 100000.0},
     "LS 4",
     "D-KS21",
     "Naviter,Oudie IGC",
     "Club",
     Extensions::FxaSiu,
     Aircraft{Craft::Glider, &kClub15},
     39600,
     0,
     CarDriveAir,
     CarDrive},
    {"22-spiral-and-big-ears",
     {100000.0, 100000.0},
     "Nova Ion 6",
     "PG-22",
     "XCTrack,Android 14",
     "",
     Extensions::None,
     Aircraft{Craft::Paraglider, &kEnB},
     43200,
     0,
     SpiralAndBigEarsAir,
     SpiralAndBigEars},
};

} // namespace sim::scenario
