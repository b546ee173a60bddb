#include "tools/sim/Scenarios.h"

#include "tools/sim/SimSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

namespace sim {

namespace {

using Point = std::pair<double, double>;

enum class Craft { Glider, MotorGlider, Paraglider };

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

    void wind(double t, double& wx, double& wy) const {
        const double speed = std::hypot(windX, windY);
        const double f = speed > 0.0 ? 1.0 + windGust * windW_.at(t) / speed : 1.0;
        wx = windX * f;
        wy = windY * f;
    }

    Point core(const ThermalCore& th, double t) const {
        return {th.x + windX * (t - th.t0), th.y + windY * (t - th.t0)};
    }

    double vertical(double x, double y, double z, double t) const {
        const double agl = z - ground_.at(x, y);
        const double k = 2 * kPi / wavelength;
        double convective = mean + amplitude * std::sin(k * x + px_) * std::cos(0.8 * k * y + py_) +
                            gust * gustW_.at(t);
        for (const ThermalCore& th : thermals) {
            const auto [cx, cy] = core(th, t);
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
    int accuracy, satellites, enl;
};

double Parabola3(const double v[3], const double s[3], double x) {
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
    Air& air() { return air_; }
    // The direction of the circles: 1 to the right, -1 to the left.
    void setTurn(int turn) { turn_ = turn; }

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
            air_.wind(t_, wx, wy);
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
            air_.wind(t_ + 0.5, wx, wy);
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
        const double v = kmh / 3.6;
        v_ = v;
        const double own = -sinkAt(kmh / std::sqrt(n)) * std::pow(n, 1.5);
        const double radius = v * v / (kG * std::tan(bankDeg * kDeg));
        circleClimb(radius, kmh, own, topAgl, maxSeconds, &th);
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
                air_.wind(t_, wx, wy);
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
                air_.wind(t_, wx, wy);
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
            air_.wind(t_ + 0.5, wx, wy);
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
        air_.wind(t_, wx, wy);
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
            air_.wind(t_ - 4.0, wx, wy);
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
        air_.wind(t_, wx, wy);
        v_ = std::max(9.0, 1.5 - (wx * std::sin(heading_) + wy * std::cos(heading_)));
        glideStep(heading_, v_ * 3.6, 20.0);
        phase_ = Phase::Free;
    }

    // Walks (on the ground) to (tx, ty) at a walker's pace.
    void walk(double tx, double ty) { drive(tx, ty, 1.2, 0.5); }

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
        put("HFFTYFRTYPE:vyl-sample,simulator");
        const bool enl = craft_ == Craft::MotorGlider;
        put(enl ? "I033638FXA3940SIU4143ENL" : "I023638FXA3940SIU");
        for (const Fix& f : fixes_) {
            std::string b = BRecord(f.utc - dayStart, f.lat, f.lon, f.pressureAlt, f.gnssAlt);
            std::snprintf(line, sizeof line, "%03d%02d", f.accuracy, f.satellites);
            b += line;
            if (enl) {
                std::snprintf(line, sizeof line, "%03d", f.enl);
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
        if (craft_ == Craft::Paraglider) return ParagliderSink(kmh);
        return PolarSink(kmh);
    }

    // The heading that makes the track over ground point at (tx, ty) against the wind.
    double headingTo(double tx, double ty) const {
        double wx = 0, wy = 0;
        air_.wind(t_, wx, wy);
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
        const double dv = std::clamp(kmh / 3.6 - v0, -2.5, 1.8);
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
                     : -sinkAt(3.6 * vm / std::sqrt(n)) * std::pow(n, 1.5) - kinetic - extraSink;
        double wx = 0, wy = 0;
        air_.wind(t_ + 0.5, wx, wy);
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
            air_.wind(t_ + 0.5, wx, wy);
            cx += wx;
            cy += wy;
            if (th) {
                const auto [kx, ky] = air_.core(*th, t_ + 1.0);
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
        f.enl = std::clamp(static_cast<int>(std::lround(enl)), 0, 999);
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
std::int64_t DayStart(std::uint32_t seed, int index) {
    return (20230 + static_cast<std::int64_t>(index) * 7 + seed % 50) * 86400;
}

ThermalCore& AddThermal(Air& air, double x, double y, double t, double strength, double radius,
                        double life) {
    air.thermals.push_back({x, y, t, strength, radius, t + life});
    return air.thermals.back();
}

// Glides to a thermal (its core drifts meanwhile), slowing to circling speed on the way in,
// and circles in it up to topAgl.
void TakeThermal(Pilot& p, const ThermalCore& th, double glideKmh, double circleKmh, double bank,
                 double topAgl) {
    p.glide([&] { return p.air().core(th, p.t()); }, 60.0,
            [&](double) {
                const auto [cx, cy] = p.air().core(th, p.t());
                return std::hypot(cx - p.x(), cy - p.y()) < 500.0 ? circleKmh : glideKmh;
            });
    p.circle(th, circleKmh, bank, topAgl, 1800);
}

} // namespace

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
            -420.0, -900.0, 900.0, 1.3, [&] { return p.air().core(th, p.t()).first > -1400.0; },
            900);
        p.glide([&] { return p.air().core(th, p.t()); }, 40.0, [](double) { return 45.0; }, 600);
        p.circle(th, 33.0, 32.0, 1000.0, 600);
        p.glideTo(3150.0, 0.0, 100.0, 38.0);
        p.hover(
            3150.0, -300.0, 300.0, 1.0, [&] { return p.agl() < 60.0; }, 3600);
        p.land(3000.0, 0.0, 0.0, 240);
        p.walk(3050.0, 150.0);
        p.rest(120);
        finish(k, "10-paraglider", p, "Paraglider EN-B", "PG-10", day);
    }
    return out;
}

} // namespace sim
