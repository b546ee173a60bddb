#pragma once
// What the scenarios are flown with: their ground, their air (wind, lift and sink, thermals,
// ridge lift, and for some a wind that grows with height and a wave), and the pilot who flies
// an aircraft second by second through it, writing its log and its truth. Shared by the files
// of scenarios; not a public interface. Standard C++ only.

#include "tools/sim/Scenarios.h"
#include "tools/sim/SimSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

namespace sim::scenario {

using Point = std::pair<double, double>;

// A paraglider here stands for any foot-launched wing: it lands into the wind from where it is.
enum class Craft { Glider, MotorGlider, Paraglider };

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

// What a log carries beyond position and altitudes: as the first ten scenarios have it (the
// fix accuracy and satellites, plus ENL for a motor glider), nothing, or the named set.
enum class Extensions { AsCraft, None, FxaSiu, FxaSiuEnlMop };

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
class Air {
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
        wind(t, wx, wy);
        if (shearHeight <= 0.0) return;
        const double f = windFactor(z);
        wx *= f;
        wy *= f;
    }

    void wind(double t, double& wx, double& wy) const {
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

    double vertical(double x, double y, double z, double t) const {
        const double agl = z - ground_.at(x, y);
        const double k = 2 * kPi / wavelength;
        double convective = mean + amplitude * std::sin(k * x + px_) * std::cos(0.8 * k * y + py_) +
                            gust * gustW_.at(t);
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
            wind(t, wx, wy);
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

struct Fix {
    std::int64_t utc;
    double lat, lon, pressureAlt, gnssAlt;
    int accuracy, satellites, enl, mop;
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

// One aircraft flown second by second through a scenario's air, with its log and its truth.
class Pilot {
public:
    Pilot(const Sky& sky, Point origin, const Ground& ground, Air& air, Craft craft, Random& rnd,
          std::int64_t start)
        : sky_(sky), origin_(origin), ground_(ground), air_(air), craft_(craft), gps_(rnd, 30.0),
          enlW_(rnd, 3.0), t_(static_cast<double>(start)),
          pressureOffset_(rnd.uniform(-60.0, 60.0)), gnssOffset_(rnd.uniform(-10.0, 10.0)),
          truth_(std::string(kTruthHeader) + "\n") {}

    // Where the aircraft stands when the log begins.
    void place(double x, double y, double heading) {
        x_ = x;
        y_ = y;
        z_ = ground_.at(x, y);
        heading_ = heading;
        record();
    }

    double x() const { return x_; }
    double y() const { return y_; }
    double t() const { return t_; }
    double agl() const { return z_ - ground_.at(x_, y_); }
    double aboveBase() const { return z_ - ground_.base; }
    double z() const { return z_; }
    Air& air() { return air_; }
    // The direction of the circles: 1 to the right, -1 to the left.
    void setTurn(int turn) { turn_ = turn; }

    // The aircraft's own polar, read at indicated airspeed in air of the ISA's density; the
    // speeds asked of the pilot are then indicated ones too.
    void setPolar(const OwnPolar* polar) { polar_ = polar; }
    // The recorder as the log names it ("maker,model"), the competition class (none if empty)
    // and what each fix carries.
    void setRecorder(std::string recorder, std::string competitionClass, Extensions ext) {
        recorder_ = std::move(recorder);
        class_ = std::move(competitionClass);
        ext_ = ext;
    }
    // Fixes every `seconds` only, counted from the first.
    void setLogInterval(int seconds) { interval_ = seconds; }
    // The recorder writes no fix from `from` to before `to` (seconds since 1970).
    void addGap(std::int64_t from, std::int64_t to) { gaps_.push_back({from, to}); }
    // An electric engine: quiet in ENL, its run marked by MOP.
    void setElectric() { electric_ = true; }
    // Rests on the ground until the time since the log began is a whole number of fix
    // intervals, so that the last second of the truth has its fix.
    void restToInterval() {
        phase_ = Phase::Ground;
        while ((static_cast<std::int64_t>(t_) - fixes_.front().utc) % interval_ != 0)
            roll(0.0, 0.0);
    }

    // --- On the ground -------------------------------------------------------------------

    void rest(int seconds) {
        phase_ = Phase::Ground;
        for (int i = 0; i < seconds; ++i)
            roll(0.0, 0.0);
    }

    // Pushed, towed by a car or walked to (tx, ty): speeds up at accel, slows down to stop
    // there.
    void drive(double tx, double ty, double speed, double accel) {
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
    void takeoffRun(double liftoffKmh, double accel) {
        double gs = 0.0;
        for (int guard = 0; guard < 120; ++guard) {
            double wx = 0, wy = 0;
            air_.windAt(t_, z_, wx, wy);
            const double headwind = -(wx * std::sin(heading_) + wy * std::cos(heading_));
            if (gs + headwind >= liftoffKmh / 3.6) {
                v_ = gs + headwind;
                return;
            }
            gs += accel;
            roll(gs * std::sin(heading_), gs * std::cos(heading_));
        }
    }

    // --- Launches ------------------------------------------------------------------------

    // Aerotow behind a tug at kmh climbing `climb` m/s through the air, round the waypoints
    // (gentle turns), released `releaseAgl` above the field.
    void aerotow(const std::vector<Point>& waypoints, double kmh, double climb, double releaseAgl) {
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
    void aerotowCircling(double straight, double radius, double kmh, double climb,
                         double releaseAgl) {
        phase_ = Phase::Launch;
        towNoise_ = true;
        takeoffRun(65.0, 1.6);
        for (int i = 0; i < static_cast<int>(straight); ++i) {
            powered_ = climb * std::min(1.0, (i + 1) / 8.0);
            glideStep(heading_, kmh, 15.0);
        }
        powered_ = climb;
        circleClimb(radius, kmh, climb, releaseAgl, 3600, nullptr);
        release();
    }

    // A winch launch into the heading: a short run, then a climb of up to 16 m/s that
    // flattens out at topAgl, where the cable is released.
    void winch(double topAgl) {
        phase_ = Phase::Launch;
        takeoffRun(70.0, 7.0);
        double vz = 0.0;
        const double speed = 30.0; // m/s along the path
        for (int guard = 0; guard < 300 && agl() < topAgl - 1.0; ++guard) {
            const double left = topAgl - agl();
            vz = std::min({vz + 3.0, 16.0, std::max(1.0, left * 0.25)});
            const double horizontal = std::sqrt(speed * speed - vz * vz);
            double wx = 0, wy = 0;
            air_.windAt(t_ + 0.5, z_, wx, wy);
            v_ = speed;
            fly(horizontal * std::sin(heading_) + wx, horizontal * std::cos(heading_) + wy, vz);
        }
        v_ = 25.0; // the push-over after the release costs speed
        phase_ = Phase::Free;
    }

    // --- Gliding -------------------------------------------------------------------------

    // Glides towards the moving point target() until within stop metres or until until()
    // holds; speed(s) is the airspeed wanted (km/h) after s metres on this leg.
    void glide(const std::function<Point()>& target, double stop,
               const std::function<double(double)>& speed, int maxSeconds = 4 * 3600,
               double maxBank = 45.0, const std::function<bool()>& until = {}) {
        const double sx = x_, sy = y_;
        for (int seconds = 0; seconds < maxSeconds; ++seconds) {
            const auto [tx, ty] = target();
            if (std::hypot(tx - x_, ty - y_) < stop || (until && until())) break;
            glideStep(headingTo(tx, ty), speed(std::hypot(x_ - sx, y_ - sy)), maxBank);
        }
    }
    void glideTo(double tx, double ty, double stop, double kmh) {
        glide([=] { return Point{tx, ty}; }, stop, [=](double) { return kmh; });
    }

    // Laps of a racetrack: from a to b, then back from b + offset to a + offset, and again;
    // speed(s) is the airspeed wanted s metres along each leg.
    void racetrack(Point a, Point b, Point offset, int laps,
                   const std::function<double(double)>& speed) {
        const Point a2{a.first + offset.first, a.second + offset.second};
        const Point b2{b.first + offset.first, b.second + offset.second};
        glideTo(a.first, a.second, 80.0, speed(0.0));
        for (int lap = 0; lap < laps; ++lap)
            for (int leg = 0; leg < 2; ++leg) {
                const Point from = leg == 0 ? a : b2, to = leg == 0 ? b : a2;
                const double len = std::hypot(to.first - from.first, to.second - from.second);
                const double ux = (to.first - from.first) / len,
                             uy = (to.second - from.second) / len;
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
    void circle(const ThermalCore& th, double kmh, double bankDeg, double topAgl, int maxSeconds) {
        const double n = 1.0 / std::cos(bankDeg * kDeg);
        const double tas = kmh * tasFactor();
        const double v = tas / 3.6;
        v_ = v;
        const double own = -sinkTas(tas / std::sqrt(n)) * std::pow(n, 1.5);
        const double radius = v * v / (kG * std::tan(bankDeg * kDeg));
        circleClimb(radius, tas, own, topAgl, maxSeconds, &th);
    }

    // --- Engine --------------------------------------------------------------------------

    // Extends and starts the engine, climbs `climb` m/s through the air towards target() for
    // `seconds`, stops and stows it.
    void engineRun(const std::function<Point()>& target, int seconds, double climb, double kmh) {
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
    void selfLaunch(double radius, double kmh, double climb, double topAgl) {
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
        circleClimb(radius, kmh, climb, topAgl, 3600, nullptr);
        engine_ = Engine::Cruise;
        stopEngine(kmh);
    }

    // --- Landing -------------------------------------------------------------------------

    // Flies to the field at (fx, fy) and lands there: straight in once the height and the
    // distance suit the glide path, flying legs away from the field and back while too high.
    // With airbrakes (brakes > 0: m/s of sink beyond the polar, held within brakes +- 0.5) the
    // final is steep and starts at most 300 m up; without, it is a long flat glide whose speed
    // makes the path, from at most 250 m. A paraglider lands into the wind from where it is.
    // Rolls out and rests.
    void land(double fx, double fy, double brakes, int restSeconds) {
        if (craft_ == Craft::Paraglider) {
            phase_ = Phase::Approach;
            for (int guard = 0; guard < 600 && agl() >= 3.0; ++guard) {
                double wx = 0, wy = 0;
                air_.windAt(t_, z_, wx, wy);
                glideStep(std::atan2(-wx, -wy), 37.0, 20.0);
            }
        } else {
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
                air_.windAt(t_, z_, wx, wy);
                const double tail = (wx * (fx - x_) + wy * (fy - y_)) / d;
                const double gsIn = std::max(5.0, cruise / 3.6 + tail);
                const double ratio = brakes > 0.0 ? (sinkAt(cruise) + brakes) / gsIn
                                                  : 1.2 * (sinkAt(cruise) + 0.3) / gsIn;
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
                if (!final) {
                    phase_ = Phase::Free;
                    const double away = std::atan2(x_ - fx, y_ - fy);
                    glideStep(outbound ? away : headingTo(fx, fy), cruise, 30.0);
                    continue;
                }
                const double gs =
                    std::max(5.0, v_ + wx * std::sin(heading_) + wy * std::cos(heading_));
                const double need = h * gs / d; // m/s of descent that makes the field
                if (brakes > 0.0) {
                    phase_ = Phase::Approach;
                    const double extra =
                        std::clamp(need - sinkAt(cruise), brakes - 0.5, brakes + 0.5);
                    glideStep(headingTo(fx, fy), cruise, 30.0, extra);
                } else {
                    if (h < 150.0) phase_ = Phase::Approach;
                    // The speed whose glide over the ground follows the path.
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
            }
        }
        phase_ = Phase::Approach;
        // The flare: the descent rounds out and the aircraft floats just above the ground
        // until the speed has bled off to a touch-down speed.
        const double touchdown = craft_ == Craft::Paraglider ? 8.0 : 21.0;
        for (int guard = 0; guard < 200 && agl() > 0.3; ++guard) {
            double wx = 0, wy = 0;
            air_.windAt(t_ + 0.5, z_, wx, wy);
            v_ = std::max(touchdown - 2.0, v_ - 1.0);
            const double vz =
                v_ > touchdown ? -0.4 * std::max(0.0, agl() - 0.5) : -std::max(0.3, 0.45 * agl());
            const double w = air_.vertical(x_, y_, z_, t_ + 0.5);
            fly(v_ * std::sin(heading_) + wx, v_ * std::cos(heading_) + wy,
                std::max(vz, -agl()) - w);
        }
        // The roll-out along the track.
        phase_ = Phase::Ground;
        double wx = 0, wy = 0;
        air_.windAt(t_, z_, wx, wy);
        double gs = std::max(0.0, v_ + wx * std::sin(heading_) + wy * std::cos(heading_));
        const double decel = craft_ == Craft::Paraglider ? 1.5 : 1.4;
        while (gs > 0.0) {
            gs = std::max(0.0, gs - decel);
            roll(gs * std::sin(heading_), gs * std::cos(heading_));
        }
        rest(restSeconds);
    }

    // --- Paraglider ----------------------------------------------------------------------

    // Holds station near x = xTarget, beating along y between yLow and yHigh at up to
    // `along` m/s over the ground, the speed bar and the brakes keeping the wind's push
    // off; the pilot answers gusts a few seconds late. Stops when done() says so.
    void hover(double xTarget, double yLow, double yHigh, double along,
               const std::function<bool()>& done, int maxSeconds) {
        phase_ = Phase::Free;
        for (int i = 0; i < maxSeconds && !done(); ++i) {
            if (y_ > yHigh) beat_ = -1;
            if (y_ < yLow) beat_ = 1;
            double wx = 0, wy = 0;
            air_.windAt(t_ - 4.0, z_, wx, wy);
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

    void launchOnFoot() {
        phase_ = Phase::Launch;
        for (int i = 0; i < 5; ++i) // the wing comes up over the pilot
            roll(0.0, 0.0);
        for (int i = 0; i < 5; ++i) // a few steps down the slope
            roll(1.5 * std::sin(heading_), 1.5 * std::cos(heading_));
        double wx = 0, wy = 0;
        air_.windAt(t_, z_, wx, wy);
        v_ = std::max(9.0, 1.5 - (wx * std::sin(heading_) + wy * std::cos(heading_)));
        glideStep(heading_, v_ * 3.6, 20.0);
        phase_ = Phase::Free;
    }

    // Walks (on the ground) to (tx, ty) at a walker's pace.
    void walk(double tx, double ty) { drive(tx, ty, 1.2, 0.5); }

    // --- Later scenarios -------------------------------------------------------------------

    // Glides towards (tx, ty) swinging the heading by swingDeg either side in S-turns of the
    // period given (s), until within stop metres.
    void weave(double tx, double ty, double stop, double kmh, double swingDeg, double period) {
        for (int guard = 0; guard < 4 * 3600 && std::hypot(tx - x_, ty - y_) >= stop; ++guard)
            glideStep(headingTo(tx, ty) + swingDeg * kDeg * std::sin(2 * kPi * t_ / period), kmh,
                      40.0);
    }

    // A powered wing's run on foot into the heading with the engine on, up to lift-off.
    void poweredFootLaunch(double liftoffKmh) {
        phase_ = Phase::Launch;
        for (int i = 0; i < 6; ++i) // the wing comes up over the pilot, the throttle opens
            roll(0.0, 0.0);
        takeoffRun(liftoffKmh, 1.0);
        phase_ = Phase::Engine;
    }

    // Flies under power towards target() at kmh, climbing climb() m/s through the air, until
    // done() or for maxSeconds.
    void poweredLeg(const std::function<Point()>& target, double kmh,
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
    void towUp(double liftoffKmh, double kmh, double climb, double topAgl) {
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
    void spiral(double bankDeg, int seconds) {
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
            air_.windAt(t_ + 0.5, z_, wx, wy);
            v_ = vh;
            fly(vh * std::sin(heading_) + wx, vh * std::cos(heading_) + wy, -sink);
        }
        phase_ = Phase::Free;
    }

    // Big ears: the outer cells folded in, straight ahead at kmh with `extra` m/s of sink beyond
    // the polar for the span lost, for `seconds`.
    void bigEars(double heading, double kmh, double extra, int seconds) {
        phase_ = Phase::Manoeuvre;
        for (int i = 0; i < seconds; ++i)
            glideStep(heading, kmh, 10.0, extra * std::min(1.0, (i + 1) / 4.0));
        phase_ = Phase::Free;
    }

    void setPhase(Phase p) { phase_ = p; }

    // --- Output --------------------------------------------------------------------------

    std::string igc(const char* aRecord, const char* type, const char* registration,
                    std::int64_t dayStart, bool newDateForm) const {
        int year = 0, month = 0, dom = 0;
        CivilFromDays(dayStart / 86400, year, month, dom);
        std::string s;
        char line[160];
        auto put = [&](const std::string& text) {
            s += text;
            s += "\r\n";
        };
        put(aRecord);
        if (newDateForm)
            std::snprintf(line, sizeof line, "HFDTEDATE:%02d%02d%02d,01", dom, month, year % 100);
        else
            std::snprintf(line, sizeof line, "HFDTE%02d%02d%02d", dom, month, year % 100);
        put(line);
        put("HFFXA035");
        put("HFPLTPILOTINCHARGE:Scenario Pilot");
        put(std::string("HFGTYGLIDERTYPE:") + type);
        put(std::string("HFGIDGLIDERID:") + registration);
        put("HFDTMGPSDATUM:WGS84");
        if (!class_.empty()) put("HFCCLCOMPETITIONCLASS:" + class_);
        put("HFFTYFRTYPE:" + recorder_);
        const Extensions ext = ext_ != Extensions::AsCraft ? ext_ : Extensions::FxaSiu;
        const bool enl = ext_ == Extensions::AsCraft ? craft_ == Craft::MotorGlider
                                                     : ext == Extensions::FxaSiuEnlMop;
        const bool mop = ext == Extensions::FxaSiuEnlMop;
        if (ext != Extensions::None)
            put(mop   ? "I043638FXA3940SIU4143ENL4446MOP"
                : enl ? "I033638FXA3940SIU4143ENL"
                      : "I023638FXA3940SIU");
        for (const Fix& f : fixes_) {
            if ((f.utc - fixes_.front().utc) % interval_ != 0) continue;
            if (std::any_of(gaps_.begin(), gaps_.end(),
                            [&](const auto& g) { return f.utc >= g.first && f.utc < g.second; }))
                continue;
            std::string b = BRecord(f.utc - dayStart, f.lat, f.lon, f.pressureAlt, f.gnssAlt);
            if (ext != Extensions::None) {
                std::snprintf(line, sizeof line, "%03d%02d", f.accuracy, f.satellites);
                b += line;
            }
            if (enl) {
                std::snprintf(line, sizeof line, "%03d", f.enl);
                b += line;
            }
            if (mop) {
                std::snprintf(line, sizeof line, "%03d", f.mop);
                b += line;
            }
            put(b);
        }
        return s;
    }

    const std::string& truth() const { return truth_; }

private:
    enum class Engine { Off, Idle, Cruise, Full };

    double sinkAt(double kmh) const {
        if (polar_) return polar_->sink(kmh);
        if (craft_ == Craft::Paraglider) return ParagliderSink(kmh);
        return PolarSink(kmh);
    }

    // True over indicated airspeed where the aircraft is: 1 for the first ten scenarios, which
    // fly their polar as it stands.
    double tasFactor() const { return polar_ ? 1.0 / std::sqrt(DensityRatio(z_)) : 1.0; }
    double sinkTas(double kmhTrue) const {
        if (!polar_) return sinkAt(kmhTrue);
        const double f = tasFactor();
        return polar_->sink(kmhTrue / f) * f;
    }

    // The heading that makes the track over ground point at (tx, ty) against the wind.
    double headingTo(double tx, double ty) const {
        double wx = 0, wy = 0;
        air_.windAt(t_, z_, wx, wy);
        const double track = std::atan2(tx - x_, ty - y_);
        const double cross = wx * std::cos(track) - wy * std::sin(track);
        return track - std::asin(std::clamp(cross / std::max(v_, 5.0), -0.9, 0.9));
    }

    // One second of flight towards a heading at a wanted airspeed: turns at no more than the
    // bank given allows, speeds up or slows down at a pull-up's or a dive's rate. The height
    // follows the energy: the polar's sink (more in a turn), what a change of speed gives or
    // takes (V^2 / 2g), any extra sink (airbrakes, an engine out), the thrust of a tug or an
    // engine, and the air.
    void glideStep(double want, double kmh, double maxBankDeg, double extraSink = 0.0) {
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
        air_.windAt(t_ + 0.5, z_, wx, wy);
        v_ = v1;
        fly(vm * std::sin(h) + wx, vm * std::cos(h) + wy, own);
    }

    // Circles of the radius given at kmh, the centre drifting with the air, sinking or climbing
    // `own` m/s through it, until topAgl above the field or maxSeconds; with a thermal, the
    // pilot shifts the circle towards its core by a few metres a second.
    void circleClimb(double radius, double kmh, double own, double topAgl, int maxSeconds,
                     const ThermalCore* th) {
        const double v = kmh / 3.6;
        v_ = v;
        double cx = x_ + radius * std::sin(heading_ + turn_ * kPi / 2);
        double cy = y_ + radius * std::cos(heading_ + turn_ * kPi / 2);
        double bearing = heading_ - turn_ * kPi / 2;
        for (int i = 0; i < maxSeconds && aboveBase() < topAgl; ++i) {
            if (th && t_ > th->end) break;
            double wx = 0, wy = 0;
            air_.windAt(t_ + 0.5, z_, wx, wy);
            cx += wx;
            cy += wy;
            if (th) {
                const auto [kx, ky] = air_.core(*th, t_ + 1.0, z_);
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

    void release() {
        powered_.reset();
        towNoise_ = false;
        phase_ = Phase::Free;
    }

    void stopEngine(double kmh) {
        engine_ = Engine::Off;
        powered_.reset();
        for (int i = 0; i < 12; ++i) // stowing: drag without thrust
            glideStep(heading_, kmh, 30.0, 1.0);
        phase_ = Phase::Free;
    }

    // One second in the air: over the ground by (gx, gy), and vertically by own m/s through
    // the air plus the air's own vertical speed in the middle of the second.
    void fly(double gx, double gy, double own) {
        const double mx = x_ + 0.5 * gx, my = y_ + 0.5 * gy;
        const double w = air_.vertical(mx, my, z_ + 0.5 * own, t_ + 0.5);
        const double vz = own + w;
        addTruth(mx, my, z_ + 0.5 * vz, w);
        x_ += gx;
        y_ += gy;
        z_ = std::max(z_ + vz, ground_.at(x_, y_));
        t_ += 1.0;
        record();
    }

    // One second on the ground.
    void roll(double gx, double gy) {
        const double mx = x_ + 0.5 * gx, my = y_ + 0.5 * gy;
        const double zm = ground_.at(mx, my);
        addTruth(mx, my, zm, air_.vertical(mx, my, zm, t_ + 0.5));
        x_ += gx;
        y_ += gy;
        z_ = ground_.at(x_, y_);
        t_ += 1.0;
        v_ = 0.0;
        record();
    }

    void addTruth(double x, double y, double z, double w) {
        double lat = 0, lon = 0;
        sky_.toLatLon(origin_.first + x, origin_.second + y, lat, lon);
        char line[160];
        // Rounded as written, and without a minus sign on a zero.
        const double air = std::round(w * 1000.0) / 1000.0 + 0.0;
        std::snprintf(line, sizeof line, "%lld,%.7f,%.7f,%.1f,%.3f,%s\n",
                      static_cast<long long>(t_), lat, lon, z, air, PhaseName(phase_));
        truth_ += line;
    }

    void record() {
        double lat = 0, lon = 0;
        sky_.toLatLon(origin_.first + x_ + 1.5 * gps_.at(t_),
                      origin_.second + y_ + 1.5 * gps_.at(t_ + 77.0), lat, lon);
        Fix f;
        f.utc = static_cast<std::int64_t>(t_);
        f.lat = lat;
        f.lon = lon;
        f.pressureAlt = z_ + pressureOffset_;
        f.gnssAlt = z_ + gnssOffset_ + 3.0 * gps_.at(t_ * 1.3);
        f.accuracy = 5 + static_cast<int>(3 * (1 + gps_.at(t_ * 0.5)));
        f.satellites = 8 + static_cast<int>(3 * (1 + gps_.at(t_ * 0.2)));
        // The noise level: wind noise grows with speed; an engine fills the scale.
        const double wobble = enlW_.at(t_);
        double enl = 0.0;
        switch (engine_) {
        case Engine::Off:
            enl = phase_ == Phase::Ground && v_ == 0.0 ? 14.0 + 6.0 * wobble
                  : towNoise_                          ? 120.0 + 25.0 * wobble
                                                       : 28.0 + 0.35 * v_ * 3.6 + 12.0 * wobble;
            break;
        case Engine::Idle:
            enl = 775.0 + 20.0 * wobble;
            break;
        case Engine::Cruise:
            enl = 860.0 + 60.0 * wobble;
            break;
        case Engine::Full:
            enl = 955.0 + 30.0 * wobble;
            break;
        }
        // An electric engine hums: ENL stays low, the motor's own channel shows the run.
        double mop = 4.0 + 4.0 * wobble;
        if (electric_ && engine_ != Engine::Off) {
            enl = 250.0 + 70.0 * wobble;
            mop = engine_ == Engine::Idle ? 150.0 + 20.0 * wobble : 880.0 + 60.0 * wobble;
        }
        f.enl = std::clamp(static_cast<int>(std::lround(enl)), 0, 999);
        f.mop = std::clamp(static_cast<int>(std::lround(mop)), 0, 999);
        fixes_.push_back(f);
    }

    const Sky& sky_;
    Point origin_;
    const Ground& ground_;
    Air& air_;
    Craft craft_;
    Wobble gps_, enlW_;
    double t_;
    double pressureOffset_, gnssOffset_;
    double x_ = 0, y_ = 0, z_ = 0, heading_ = 0, v_ = 0;
    Phase phase_ = Phase::Ground;
    Engine engine_ = Engine::Off;
    bool towNoise_ = false;
    std::optional<double> powered_; // climb through the air given by a tug or an engine
    int turn_ = 1;
    int beat_ = 1;
    const OwnPolar* polar_ = nullptr;
    std::string recorder_ = "vyl-sample,simulator", class_;
    Extensions ext_ = Extensions::AsCraft;
    int interval_ = 1;
    std::vector<std::pair<std::int64_t, std::int64_t>> gaps_;
    bool electric_ = false;
    std::vector<Fix> fixes_;
    std::string truth_;
};

// One scenario's setting: where it lies, its ground, its air and its aircraft.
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

// Start of the scenario's log: a summer day, late morning.
inline std::int64_t DayStart(std::uint32_t seed, int index) {
    return (20230 + static_cast<std::int64_t>(index) * 7 + seed % 50) * 86400;
}

inline ThermalCore& AddThermal(Air& air, double x, double y, double t, double strength,
                               double radius, double life) {
    air.thermals.push_back({x, y, t, strength, radius, t + life});
    return air.thermals.back();
}

// Glides to a thermal (its core drifts meanwhile), slowing to circling speed on the way in,
// and circles in it up to topAgl.
inline void TakeThermal(Pilot& p, const ThermalCore& th, double glideKmh, double circleKmh,
                        double bank, double topAgl) {
    p.glide([&] { return p.air().core(th, p.t(), p.z()); }, 60.0,
            [&](double) {
                const auto [cx, cy] = p.air().core(th, p.t(), p.z());
                return std::hypot(cx - p.x(), cy - p.y()) < 500.0 ? circleKmh : glideKmh;
            });
    p.circle(th, circleKmh, bank, topAgl, 1800);
}

// The scenarios after the first ten: aircraft that the logs name only by type, in air whose
// density, shear and wave matter, logged sparsely or with gaps, under power, and in
// manoeuvres. Appended to out in a fixed order.
void SimulateAircraftScenarios(const Sky& sky, std::uint32_t seed, std::vector<ScenarioLog>& out);

} // namespace sim::scenario
