#include "tools/sim/SimPilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace sim {

// Rests on the ground until the time since the log began is a whole number of fix
// intervals, so that the last second of the truth has its fix.
void SimPilot::restToInterval() {
    phase_ = Phase::Ground;
    while ((static_cast<std::int64_t>(t_) - recorder_.epoch()) % recorder_.interval() != 0)
        roll(0.0, 0.0);
}

void SimPilot::rest(int seconds) {
    phase_ = Phase::Ground;
    for (int i = 0; i < seconds; ++i)
        roll(0.0, 0.0);
}

// Pushed, towed by a car or walked to (tx, ty): speeds up at accel, slows down to stop
// there.
void SimPilot::drive(double tx, double ty, double speed, double accel) {
    phase_ = engine_ == Engine::Off ? Phase::Ground : Phase::Engine;
    double v = 0.0;
    for (int guard = 0; guard < 3600; ++guard) {
        const double d = std::hypot(tx - x_, ty - y_);
        if (d < 0.5) break;
        v = std::min({speed, v + accel, std::sqrt(2.0 * accel * d)});
        const double want = std::atan2(tx - x_, ty - y_);
        heading_ += std::clamp(WrapAngle(want - heading_), -20.0 * kDeg, 20.0 * kDeg);
        const double step = std::min(v, d);
        roll(step * std::sin(heading_), step * std::cos(heading_));
    }
}

// The take-off run along the heading until the airspeed reaches liftoff (km/h).
void SimPilot::takeoffRun(double liftoffKmh, double accel) {
    double gs = 0.0;
    for (int guard = 0; guard < 120; ++guard) {
        double wx = 0, wy = 0;
        world_.wind(t_, x_, y_, z_, wx, wy);
        const double headwind = -(wx * std::sin(heading_) + wy * std::cos(heading_));
        if (gs + headwind >= liftoffKmh / 3.6) {
            v_ = gs + headwind;
            return;
        }
        gs += accel;
        roll(gs * std::sin(heading_), gs * std::cos(heading_));
    }
}

// Aerotow behind a tug at kmh climbing `climb` m/s through the air, round the waypoints
// (gentle turns), released `releaseAgl` above the field.
void SimPilot::aerotow(const std::vector<Point>& waypoints, double kmh, double climb,
                       double releaseAgl) {
    phase_ = Phase::Launch;
    towNoise_ = true;
    takeoffRun(65.0, 1.6);
    std::size_t w = 0;
    for (int guard = 0; guard < 3600 && aboveBase() < releaseAgl; ++guard) {
        if (std::hypot(waypoints[w].first - x_, waypoints[w].second - y_) < 200.0)
            w = (w + 1) % waypoints.size();
        powered_ = climb * std::min(1.0, (guard + 1) / 8.0);
        glideStep(headingTo(waypoints[w].first, waypoints[w].second), kmh, 15.0);
    }
    release();
}

// Aerotow climbing straight for `straight` seconds, then in wide circles of the radius
// given, drifting with the wind, up to releaseAgl.
void SimPilot::aerotowCircling(double straight, double radius, double kmh, double climb,
                               double releaseAgl) {
    phase_ = Phase::Launch;
    towNoise_ = true;
    takeoffRun(65.0, 1.6);
    for (int i = 0; i < static_cast<int>(straight); ++i) {
        powered_ = climb * std::min(1.0, (i + 1) / 8.0);
        glideStep(heading_, kmh, 15.0);
    }
    powered_ = climb;
    circleClimb(radius, kmh, climb, releaseAgl, 3600, nullptr, 0.0);
    release();
}

// A winch launch into the heading: a short run, then a climb of up to 16 m/s that
// flattens out at topAgl, where the cable is released.
void SimPilot::winch(double topAgl) {
    phase_ = Phase::Launch;
    takeoffRun(70.0, 7.0);
    double vz = 0.0;
    const double speed = 30.0; // m/s along the path
    for (int guard = 0; guard < 300 && agl() < topAgl - 1.0; ++guard) {
        const double left = topAgl - agl();
        vz = std::min({vz + 3.0, 16.0, std::max(1.0, left * 0.25)});
        const double horizontal = std::sqrt(speed * speed - vz * vz);
        double wx = 0, wy = 0;
        world_.wind(t_ + 0.5, x_, y_, z_, wx, wy);
        v_ = speed;
        fly(horizontal * std::sin(heading_) + wx, horizontal * std::cos(heading_) + wy, vz);
    }
    v_ = 25.0; // the push-over after the release costs speed
    phase_ = Phase::Free;
}

// Glides towards the moving point target() until within stop metres or until until()
// holds; speed(s) is the airspeed wanted (km/h) after s metres on this leg.
void SimPilot::glide(const std::function<Point()>& target, double stop,
                     const std::function<double(double)>& speed, int maxSeconds, double maxBank,
                     const std::function<bool()>& until) {
    const double sx = x_, sy = y_;
    for (int seconds = 0; seconds < maxSeconds; ++seconds) {
        const auto [tx, ty] = target();
        if (std::hypot(tx - x_, ty - y_) < stop || (until && until())) break;
        glideStep(headingTo(tx, ty), speed(std::hypot(x_ - sx, y_ - sy)), maxBank);
    }
}
void SimPilot::glideTo(double tx, double ty, double stop, double kmh) {
    glide([=] { return Point{tx, ty}; }, stop, [=](double) { return kmh; });
}

// Laps of a racetrack: from a to b, then back from b + offset to a + offset, and again;
// speed(s) is the airspeed wanted s metres along each leg.
void SimPilot::racetrack(Point a, Point b, Point offset, int laps,
                         const std::function<double(double)>& speed) {
    const Point a2{a.first + offset.first, a.second + offset.second};
    const Point b2{b.first + offset.first, b.second + offset.second};
    glideTo(a.first, a.second, 80.0, speed(0.0));
    for (int lap = 0; lap < laps; ++lap)
        for (int leg = 0; leg < 2; ++leg) {
            const Point from = leg == 0 ? a : b2, to = leg == 0 ? b : a2;
            const double len = std::hypot(to.first - from.first, to.second - from.second);
            const double ux = (to.first - from.first) / len, uy = (to.second - from.second) / len;
            for (int guard = 0; guard < 1200; ++guard) {
                const double along = (x_ - from.first) * ux + (y_ - from.second) * uy;
                if (along >= len) break;
                // Aim at a point ahead on the leg, so that the track comes back onto it.
                const double aim = std::clamp(along + 400.0, 0.0, len + 100.0);
                glideStep(headingTo(from.first + aim * ux, from.second + aim * uy),
                          speed(std::max(0.0, along)), 45.0);
            }
        }
}

// Circles in a thermal, centring on its core, until topAgl above the field, until the
// thermal dies, or for at most maxSeconds.
void SimPilot::circle(const std::function<Point(double, double)>& core, double end, double kmh,
                      double bankDeg, double topAgl, int maxSeconds) {
    const double n = 1.0 / std::cos(bankDeg * kDeg);
    const double tas = kmh * tasFactor();
    const double v = tas / 3.6;
    v_ = v;
    const double own = -sinkTas(tas / std::sqrt(n)) * std::pow(n, 1.5);
    const double radius = v * v / (kG * std::tan(bankDeg * kDeg));
    circleClimb(radius, tas, own, topAgl, maxSeconds, &core, end);
}

// Extends and starts the engine, climbs `climb` m/s through the air towards target() for
// `seconds`, stops and stows it.
void SimPilot::engineRun(const std::function<Point()>& target, int seconds, double climb,
                         double kmh) {
    phase_ = Phase::Engine;
    for (int i = 0; i < 10; ++i) { // extending: more drag, no thrust yet
        const auto [tx, ty] = target();
        glideStep(headingTo(tx, ty), kmh, 30.0, 1.0);
    }
    engine_ = Engine::Cruise;
    for (int i = 0; i < seconds; ++i) {
        powered_ = climb * std::min(1.0, (i + 1) / 5.0);
        const auto [tx, ty] = target();
        glideStep(headingTo(tx, ty), kmh, 30.0);
    }
    stopEngine(kmh);
}

// Engine started at rest, full power on the take-off run, a straight climb, then circles
// of the radius given up to topAgl, where the engine is stopped and stowed.
void SimPilot::selfLaunch(double radius, double kmh, double climb, double topAgl) {
    phase_ = Phase::Engine;
    engine_ = Engine::Idle;
    for (int i = 0; i < 40; ++i) // warming up on the spot
        roll(0.0, 0.0);
    engine_ = Engine::Full;
    takeoffRun(75.0, 1.8);
    for (int i = 0; i < 45; ++i) {
        powered_ = 0.8 * climb * std::min(1.0, (i + 1) / 6.0);
        glideStep(heading_, kmh, 30.0);
    }
    powered_ = climb;
    circleClimb(radius, kmh, climb, topAgl, 3600, nullptr, 0.0);
    engine_ = Engine::Cruise;
    stopEngine(kmh);
}

// Flies to the field at (fx, fy) and lands there: straight in once the height and the
// distance suit the glide path, flying legs away from the field and back while too high.
// With airbrakes (brakes > 0: m/s of sink beyond the polar, held within brakes +- 0.5) the
// final is steep and starts at most 300 m up; without, it is a long flat glide whose speed
// makes the path, from at most 250 m. A paraglider lands into the wind from where it is.
// Rolls out and rests.
SimPilot::SimPilot(const Sky& sky, Point origin, const World& world, double fieldLevel,
                   Aircraft aircraft, IgcRecorder recorder, double start,
                   std::optional<Wobble> engineNoise, bool truth)
    : sky_(sky), origin_(origin), world_(world), base_(fieldLevel), aircraft_(aircraft),
      recorder_(std::move(recorder)), enlW_(engineNoise), truthOn_(truth),
      truth_(truth ? std::string(kTruthHeader) + "\n" : std::string()), t_(start) {}

double SimPilot::distanceTo(double tx, double ty) const {
    return std::hypot(tx - x_, ty - y_);
}

double SimPilot::turnSink(double kmh, double bank) const {
    const double n = 1.0 / std::cos(bank);
    return sinkAt(kmh / std::sqrt(n)) * std::pow(n, 1.5);
}

void SimPilot::place(double x, double y, double heading) {
    setPosition(x, y, heading);
    record();
}

void SimPilot::setPosition(double x, double y, double heading) {
    x_ = x;
    y_ = y;
    z_ = world_.ground(x, y);
    heading_ = heading;
}

// Flies to the field at (fx, fy) and lands there: straight in once the height and the
// distance suit the glide path, flying legs away from the field and back while too high.
// With airbrakes (brakes > 0: m/s of sink beyond the polar, held within brakes +- 0.5) the
// final is steep and starts at most 300 m up; without, it is a long flat glide whose speed
// makes the path, from at most 250 m. A paraglider lands into the wind from where it is.
// Rolls out and rests.
void SimPilot::land(double fx, double fy, double brakes, int restSeconds) {
    if (aircraft_.craft == Craft::Paraglider)
        landParaglider();
    else
        circuit(fx, fy, brakes);
    flareAndRoll(restSeconds);
}

void SimPilot::landParaglider() {
    phase_ = Phase::Approach;
    for (int guard = 0; guard < 600 && agl() >= 3.0; ++guard) {
        double wx = 0, wy = 0;
        world_.wind(t_, x_, y_, z_, wx, wy);
        glideStep(std::atan2(-wx, -wy), 37.0, 20.0);
    }
}

void SimPilot::circuit(double fx, double fy, double brakes) {
    const double cruise = 100.0;
    const double top = brakes > 0.0 ? 300.0 : 250.0;
    bool outbound = false, final = false;
    for (int guard = 0; guard < 3 * 3600; ++guard) {
        const double d = std::max(1.0, std::hypot(fx - x_, fy - y_));
        const double h = agl();
        if (h < 6.0) break;
        // The glide path over the ground that the final can follow in this wind, with
        // room to spare for sinking air when it is flown by speed alone.
        double wx = 0, wy = 0;
        world_.wind(t_, x_, y_, z_, wx, wy);
        const double tail = (wx * (fx - x_) + wy * (fy - y_)) / d;
        const double gsIn = std::max(5.0, cruise / 3.6 + tail);
        const double ratio =
            brakes > 0.0 ? (sinkAt(cruise) + brakes) / gsIn : 1.2 * (sinkAt(cruise) + 0.3) / gsIn;
        const double legEnd = std::max(3000.0, 1.05 * top / ratio);
        const double r = h / d;
        if (!final && !outbound) {
            if (r >= 0.9 * ratio && r <= 1.15 * ratio && h <= top)
                final = true;
            else if (d < 1500.0 && (r > 1.15 * ratio || h > top))
                outbound = true;
        } else if (outbound && d > 800.0 && (d > legEnd || r <= ratio)) {
            outbound = false;
        }
        if (final) {
            finalStep(fx, fy, brakes, cruise, d, h, tail, {wx, wy});
            continue;
        }
        phase_ = Phase::Free;
        const double away = std::atan2(x_ - fx, y_ - fy);
        glideStep(outbound ? away : headingTo(fx, fy), cruise, 30.0);
    }
}

// One second of the final, d metres from the field and h above the ground.
void SimPilot::finalStep(double fx, double fy, double brakes, double cruise, double d, double h,
                         double tail, Point wind) {
    const double gs =
        std::max(5.0, v_ + wind.first * std::sin(heading_) + wind.second * std::cos(heading_));
    const double need = h * gs / d; // m/s of descent that makes the field
    if (brakes > 0.0) {
        phase_ = Phase::Approach;
        const double extra = std::clamp(need - sinkAt(cruise), brakes - 0.5, brakes + 0.5);
        glideStep(headingTo(fx, fy), cruise, 30.0, extra);
        return;
    }
    if (h < 150.0) phase_ = Phase::Approach;
    // The speed whose glide over the ground follows the path.
    const double r = h / d;
    double best = cruise, bestErr = 1e9;
    for (double k = 85.0; k <= 165.0; k += 1.0) {
        const double err = std::abs(sinkAt(k) / std::max(5.0, k / 3.6 + tail) - r);
        if (err < bestErr) {
            bestErr = err;
            best = k;
        }
    }
    glideStep(headingTo(fx, fy), best, 30.0);
}

void SimPilot::flareAndRoll(int restSeconds) {
    phase_ = Phase::Approach;
    // The flare: the descent rounds out and the aircraft floats just above the ground
    // until the speed has bled off to a touch-down speed.
    const double touchdown = aircraft_.craft == Craft::Paraglider ? 8.0 : 21.0;
    for (int guard = 0; guard < 200 && agl() > 0.3; ++guard) {
        double wx = 0, wy = 0;
        world_.wind(t_ + 0.5, x_, y_, z_, wx, wy);
        v_ = std::max(touchdown - 2.0, v_ - 1.0);
        const double vz =
            v_ > touchdown ? -0.4 * std::max(0.0, agl() - 0.5) : -std::max(0.3, 0.45 * agl());
        const double w = world_.vertical(x_, y_, z_, t_ + 0.5);
        fly(v_ * std::sin(heading_) + wx, v_ * std::cos(heading_) + wy, std::max(vz, -agl()) - w);
    }
    // The roll-out along the track.
    phase_ = Phase::Ground;
    double wx = 0, wy = 0;
    world_.wind(t_, x_, y_, z_, wx, wy);
    double gs = std::max(0.0, v_ + wx * std::sin(heading_) + wy * std::cos(heading_));
    const double decel = aircraft_.craft == Craft::Paraglider ? 1.5 : 1.4;
    while (gs > 0.0) {
        gs = std::max(0.0, gs - decel);
        roll(gs * std::sin(heading_), gs * std::cos(heading_));
    }
    rest(restSeconds);
}

// Holds station near x = xTarget, beating along y between yLow and yHigh at up to
// `along` m/s over the ground, the speed bar and the brakes keeping the wind's push
// off; the pilot answers gusts a few seconds late. Stops when done() says so.
void SimPilot::hover(double xTarget, double yLow, double yHigh, double along,
                     const std::function<bool()>& done, int maxSeconds) {
    phase_ = Phase::Free;
    for (int i = 0; i < maxSeconds && !done(); ++i) {
        if (y_ > yHigh) beat_ = -1;
        if (y_ < yLow) beat_ = 1;
        double wx = 0, wy = 0;
        world_.wind(t_ - 4.0, x_, y_, z_, wx, wy);
        const double gx = std::clamp(0.02 * (xTarget - x_), -1.5, 1.5);
        const double ax = gx - wx, ay = beat_ * along - wy;
        // The speed: enough to hold against the wind, within the wing's range.
        const double vmin = 30.0 / 3.6, vmax = 50.0 / 3.6;
        double speed = std::clamp(std::hypot(ax, ay), vmin, vmax);
        // At the least speed the wing crabs: what is not needed into the wind goes along.
        double into = std::min(std::abs(ax), speed);
        double side = std::sqrt(std::max(0.0, speed * speed - into * into));
        if (side > along + 1.0) {
            side = along + 1.0;
            speed = std::clamp(std::hypot(into, side), vmin, vmax);
            into = std::sqrt(std::max(0.0, speed * speed - side * side));
        }
        const double want = std::atan2(ax < 0.0 ? -into : into, beat_ * side);
        glideStep(want, speed * 3.6, 30.0);
    }
}

void SimPilot::launchOnFoot() {
    phase_ = Phase::Launch;
    for (int i = 0; i < 5; ++i) // the wing comes up over the pilot
        roll(0.0, 0.0);
    for (int i = 0; i < 5; ++i) // a few steps down the slope
        roll(1.5 * std::sin(heading_), 1.5 * std::cos(heading_));
    double wx = 0, wy = 0;
    world_.wind(t_, x_, y_, z_, wx, wy);
    v_ = std::max(9.0, 1.5 - (wx * std::sin(heading_) + wy * std::cos(heading_)));
    glideStep(heading_, v_ * 3.6, 20.0);
    phase_ = Phase::Free;
}

// Walks (on the ground) to (tx, ty) at a walker's pace.

// Glides towards (tx, ty) swinging the heading by swingDeg either side in S-turns of the
// period given (s), until within stop metres.
void SimPilot::weave(double tx, double ty, double stop, double kmh, double swingDeg,
                     double period) {
    for (int guard = 0; guard < 4 * 3600 && std::hypot(tx - x_, ty - y_) >= stop; ++guard)
        glideStep(headingTo(tx, ty) + swingDeg * kDeg * std::sin(2 * kPi * t_ / period), kmh, 40.0);
}

// A powered wing's run on foot into the heading with the engine on, up to lift-off.
void SimPilot::poweredFootLaunch(double liftoffKmh) {
    phase_ = Phase::Launch;
    for (int i = 0; i < 6; ++i) // the wing comes up over the pilot, the throttle opens
        roll(0.0, 0.0);
    takeoffRun(liftoffKmh, 1.0);
    phase_ = Phase::Engine;
}

// Flies under power towards target() at kmh, climbing climb() m/s through the air, until
// done() or for maxSeconds.
void SimPilot::poweredLeg(const std::function<Point()>& target, double kmh,
                          const std::function<double()>& climb, const std::function<bool()>& done,
                          int maxSeconds) {
    phase_ = Phase::Engine;
    for (int i = 0; i < maxSeconds && !done(); ++i) {
        powered_ = climb();
        const auto [tx, ty] = target();
        glideStep(headingTo(tx, ty), kmh, 25.0);
    }
    powered_.reset();
}

// A wing towed up by a winch on the ground into the heading, climbing `climb` m/s through
// the air, released topAgl above the field.
void SimPilot::towUp(double liftoffKmh, double kmh, double climb, double topAgl) {
    phase_ = Phase::Launch;
    for (int i = 0; i < 5; ++i)
        roll(0.0, 0.0);
    takeoffRun(liftoffKmh, 1.2);
    const double heading = heading_;
    for (int i = 0; i < 900 && aboveBase() < topAgl; ++i) {
        powered_ = climb * std::min(1.0, (i + 1) / 6.0);
        glideStep(heading, kmh, 15.0);
    }
    release();
}

// A paraglider's spiral dive of `seconds` at full bank, rolled in and out over 8 s each.
// Its sink follows from the power the wing spends: n V / E at load factor n and speed V
// along the path, E the wing's glide ratio, falling from trim to 4 at the full bank.
void SimPilot::spiral(double bankDeg, int seconds) {
    phase_ = Phase::Manoeuvre;
    const double trimKmh = 38.0;
    const double trimRatio = trimKmh / 3.6 / sinkAt(trimKmh);
    const int total = seconds + 16;
    for (int i = 0; i < total; ++i) {
        const double share = std::clamp(std::min(i + 1.0, total - i - 0.0) / 8.0, 0.0, 1.0);
        const double bank = share * bankDeg * kDeg;
        const double n = 1.0 / std::cos(bank);
        const double vh = (trimKmh / 3.6 + share * 7.0) * tasFactor();
        const double ratio = trimRatio + (4.0 - trimRatio) * share;
        double sink = 1.0;
        for (int k = 0; k < 6; ++k) // V depends on the sink, the sink on V
            sink = n * std::hypot(vh, sink) / ratio;
        heading_ = WrapAngle(heading_ + turn_ * kG * std::tan(bank) / vh);
        double wx = 0, wy = 0;
        world_.wind(t_ + 0.5, x_, y_, z_, wx, wy);
        v_ = vh;
        fly(vh * std::sin(heading_) + wx, vh * std::cos(heading_) + wy, -sink);
    }
    phase_ = Phase::Free;
}

// Big ears: the outer cells folded in, straight ahead at kmh with `extra` m/s of sink beyond
// the polar for the span lost, for `seconds`.
void SimPilot::bigEars(double heading, double kmh, double extra, int seconds) {
    phase_ = Phase::Manoeuvre;
    for (int i = 0; i < seconds; ++i)
        glideStep(heading, kmh, 10.0, extra * std::min(1.0, (i + 1) / 4.0));
    phase_ = Phase::Free;
}

double SimPilot::sinkAt(double kmh) const {
    if (aircraft_.polar) return aircraft_.polar->sink(kmh);
    if (aircraft_.craft == Craft::Paraglider) return ParagliderSink(kmh);
    return PolarSink(kmh);
}

// True over indicated airspeed where the aircraft is: 1 for the first ten scenarios, which
// fly their polar as it stands.
double SimPilot::tasFactor() const {
    return aircraft_.polar ? 1.0 / std::sqrt(DensityRatio(z_)) : 1.0;
}
double SimPilot::sinkTas(double kmhTrue) const {
    if (!aircraft_.polar) return sinkAt(kmhTrue);
    const double f = tasFactor();
    return aircraft_.polar->sink(kmhTrue / f) * f;
}

// The heading that makes the track over ground point at (tx, ty) against the wind.
double SimPilot::headingTo(double tx, double ty, double airspeed) const {
    double wx = 0, wy = 0;
    world_.wind(t_, x_, y_, z_, wx, wy);
    const double track = std::atan2(tx - x_, ty - y_);
    // Wind across the track, positive from left to right, is met by heading left.
    const double cross = wx * std::cos(track) - wy * std::sin(track);
    return track - std::asin(std::clamp(cross / airspeed, -0.9, 0.9));
}

void SimPilot::turnTowards(double want, double maxRate) {
    const double d = WrapAngle(want - heading_);
    heading_ += std::clamp(d, -maxRate, maxRate);
}

// One second of flight towards a heading at a wanted airspeed: turns at no more than the
// bank given allows, speeds up or slows down at a pull-up's or a dive's rate. The height
// follows the energy: the polar's sink (more in a turn), what a change of speed gives or
// takes (V^2 / 2g), any extra sink (airbrakes, an engine out), the thrust of a tug or an
// engine, and the air.
void SimPilot::glideStep(double want, double kmh, double maxBankDeg, double extraSink) {
    const double v0 = v_;
    const double dv = std::clamp(kmh / 3.6 * tasFactor() - v0, -2.5, 1.8);
    const double v1 = v0 + dv, vm = 0.5 * (v0 + v1);
    const double maxRate = kG * std::tan(maxBankDeg * kDeg) / std::max(vm, 5.0);
    const double turn = std::clamp(WrapAngle(want - heading_), -maxRate, maxRate);
    const double h = heading_ + 0.5 * turn;
    heading_ = WrapAngle(heading_ + turn);
    const double n = std::sqrt(1.0 + (vm * turn / kG) * (vm * turn / kG));
    const double kinetic = (v1 * v1 - v0 * v0) / (2.0 * kG);
    // Under tow or engine the thrust pays for any change of speed.
    const double own =
        powered_ ? *powered_
                 : -sinkTas(3.6 * vm / std::sqrt(n)) * std::pow(n, 1.5) - kinetic - extraSink;
    double wx = 0, wy = 0;
    world_.wind(t_ + 0.5, x_, y_, z_, wx, wy);
    v_ = v1;
    fly(vm * std::sin(h) + wx, vm * std::cos(h) + wy, own);
}

// Circles of the radius given at kmh, the centre drifting with the air, sinking or climbing
// `own` m/s through it, until topAgl above the field or maxSeconds; with a thermal, the
// pilot shifts the circle towards its core by a few metres a second.
void SimPilot::circleClimb(double radius, double kmh, double own, double topAgl, int maxSeconds,
                           const std::function<Point(double, double)>* core, double end) {
    const double v = kmh / 3.6;
    v_ = v;
    double cx = x_ + radius * std::sin(heading_ + turn_ * kPi / 2);
    double cy = y_ + radius * std::cos(heading_ + turn_ * kPi / 2);
    double bearing = heading_ - turn_ * kPi / 2;
    for (int i = 0; i < maxSeconds && aboveBase() < topAgl; ++i) {
        if (core && t_ > end) break;
        double wx = 0, wy = 0;
        world_.wind(t_ + 0.5, x_, y_, z_, wx, wy);
        cx += wx;
        cy += wy;
        if (core) {
            const auto [kx, ky] = (*core)(t_ + 1.0, z_);
            const double d = std::hypot(kx - cx, ky - cy);
            if (d > 0.0) {
                const double shift = std::min(d, 3.0);
                cx += shift * (kx - cx) / d;
                cy += shift * (ky - cy) / d;
            }
        }
        bearing += turn_ * v / radius;
        heading_ = WrapAngle(bearing + turn_ * kPi / 2);
        fly(cx + radius * std::sin(bearing) - x_, cy + radius * std::cos(bearing) - y_,
            powered_ ? *powered_ : own);
    }
    powered_.reset();
}

void SimPilot::release() {
    powered_.reset();
    towNoise_ = false;
    phase_ = Phase::Free;
}

void SimPilot::stopEngine(double kmh) {
    engine_ = Engine::Off;
    powered_.reset();
    for (int i = 0; i < 12; ++i) // stowing: drag without thrust
        glideStep(heading_, kmh, 30.0, 1.0);
    phase_ = Phase::Free;
}

// One second in the air: over the ground by (gx, gy), and vertically by own m/s through
// the air plus the air's own vertical speed in the middle of the second.
void SimPilot::fly(double gx, double gy, double own) {
    const double mx = x_ + 0.5 * gx, my = y_ + 0.5 * gy;
    const double w = world_.vertical(mx, my, z_ + 0.5 * own, t_ + 0.5);
    const double vz = own + w;
    if (truthOn_) addTruth(mx, my, z_ + 0.5 * vz, w);
    x_ += gx;
    y_ += gy;
    z_ = std::max(z_ + vz, world_.ground(x_, y_));
    t_ += 1.0;
    record();
}

// One second on the ground.
void SimPilot::roll(double gx, double gy) {
    const double mx = x_ + 0.5 * gx, my = y_ + 0.5 * gy;
    const double zm = world_.ground(mx, my);
    if (truthOn_) addTruth(mx, my, zm, world_.vertical(mx, my, zm, t_ + 0.5));
    x_ += gx;
    y_ += gy;
    z_ = world_.ground(x_, y_);
    t_ += 1.0;
    v_ = 0.0;
    record();
}

void SimPilot::addTruth(double x, double y, double z, double w) {
    double lat = 0, lon = 0;
    sky_.toLatLon(origin_.first + x, origin_.second + y, lat, lon);
    char line[160];
    // Rounded as written, and without a minus sign on a zero.
    const double air = std::round(w * 1000.0) / 1000.0 + 0.0;
    std::snprintf(line, sizeof line, "%lld,%.7f,%.7f,%.1f,%.3f,%s\n", static_cast<long long>(t_),
                  lat, lon, z, air, PhaseName(phase_));
    truth_ += line;
}

// The noise level: wind noise grows with speed; an engine fills the scale.
double SimPilot::engineNoise() const {
    const double wobble = enlW_->at(t_);
    switch (engine_) {
    case Engine::Off:
        return phase_ == Phase::Ground && v_ == 0.0 ? 14.0 + 6.0 * wobble
               : towNoise_                          ? 120.0 + 25.0 * wobble
                                                    : 28.0 + 0.35 * v_ * 3.6 + 12.0 * wobble;
    case Engine::Idle:
        return 775.0 + 20.0 * wobble;
    case Engine::Cruise:
        return 860.0 + 60.0 * wobble;
    case Engine::Full:
        return 955.0 + 30.0 * wobble;
    }
    return 0.0;
}

void SimPilot::record() {
    int enl = 0, mop = 0;
    if (enlW_) {
        const double wobble = enlW_->at(t_);
        double e = engineNoise();
        // An electric engine hums: ENL stays low, the motor's own channel shows the run.
        double m = 4.0 + 4.0 * wobble;
        if (electric_ && engine_ != Engine::Off) {
            e = 250.0 + 70.0 * wobble;
            m = engine_ == Engine::Idle ? 150.0 + 20.0 * wobble : 880.0 + 60.0 * wobble;
        }
        enl = std::clamp(static_cast<int>(std::lround(e)), 0, 999);
        mop = std::clamp(static_cast<int>(std::lround(m)), 0, 999);
    }
    recorder_.record(t_, origin_.first + x_, origin_.second + y_, z_, enl, mop);
}

} // namespace sim
