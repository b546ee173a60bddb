#include "flightlog/Analysis.h"

#include "flightlog/Igc.h"
#include "flightlog/PolarTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace flightlog {
namespace {

constexpr double kMetresPerDegree = 111195.0; // on the mean Earth radius
constexpr double kMovingSpeed = 4.0;
constexpr double kMinGroundSeconds = 60.0;
constexpr double kMinFlightSeconds = 60.0;
constexpr double kCirclingRate = 6.0;
constexpr double kMinThermalSeconds = 45.0;
constexpr double kLaunchClimb = 1.0;
constexpr double kReleaseClimb = 0.2;
constexpr double kLaunchStartSeconds = 60.0;
constexpr double kMaxLaunchSeconds = 900.0;
constexpr double kRadians = std::numbers::pi / 180.0;
constexpr double kFullCircle = 2.0 * std::numbers::pi;

// Smoothing windows, half widths in seconds.
constexpr double kSpeedHalfWindow = 5.0;       // ground speed and climb for take-off and landing
constexpr double kTurnHalfWindow = 10.0;       // rate of turn: about half a circle either side
constexpr double kClimbHalfWindow = 5.0;       // climb in straight flight
constexpr double kLaunchHalfWindow = 12.5;     // climb on the launch
constexpr double kVelocityHalfWindow = 3.0;    // ground velocity for the airspeed
constexpr double kGroundClimb = 1.0;           // m/s: on the ground the altitude stays put
constexpr double kMaxStraightInThermal = 15.0; // s of straight flight that do not end a thermal
constexpr double kDefaultCircleSeconds = 25.0;
constexpr double kWindWeight = 0.3; // of each new circle in the running wind estimate

// A full circle flown in a thermal: over it the air carried the glider by wind x duration.
struct Circle {
    double end = 0.0; // time the circle closed, seconds from the log's first fix
    double duration = 0.0;
    double windX = 0.0; // m/s east
    double windY = 0.0; // m/s north
};

struct Phase {
    std::size_t first = 0; // fix indices, inclusive
    std::size_t last = 0;
    std::size_t firstCircle = 0; // range in the circle list
    std::size_t endCircle = 0;
};

// The per-fix arrays of one log, kept per thread so that they are grown once.
struct Scratch {
    Track track;
    std::vector<double> t, x, y, alt, path, heading, air;
    std::vector<unsigned char> moving, grounded;
    std::vector<Circle> circles;
    std::vector<Phase> phases;
};

// The fixes within a half width of time either side of fix i, restricted to [lo, hi), for
// i rising; at least one neighbour on each side where there is one.
class Window {
public:
    Window(const std::vector<double>& t, std::size_t lo, std::size_t hi)
        : t_(t), lo_(lo), hi_(hi), a_(lo), b_(lo) {}

    void at(std::size_t i, double half, std::size_t& a, std::size_t& b) {
        while (t_[a_] < t_[i] - half)
            ++a_;
        if (b_ < i) b_ = i;
        while (b_ + 1 < hi_ && t_[b_ + 1] <= t_[i] + half)
            ++b_;
        a = a_ == i && i > lo_ ? i - 1 : a_;
        b = b_ == i && i + 1 < hi_ ? i + 1 : b_;
    }

private:
    const std::vector<double>& t_;
    std::size_t lo_, hi_, a_, b_;
};

// atan2 to about 1e-5 rad, several times faster than the library's: the heading needs no
// more, and it is taken at every fix.
double FastAtan2(double y, double x) {
    const double ax = std::abs(x), ay = std::abs(y);
    const double big = std::max(ax, ay);
    if (big == 0.0) return 0.0;
    const double z = std::min(ax, ay) / big;
    const double z2 = z * z;
    double r =
        ((((-0.0117212 * z2 + 0.05265332) * z2 - 0.11643287) * z2 + 0.19354346) * z2 - 0.33262347) *
            z2 +
        0.99997726;
    r *= z;
    if (ay > ax) r = std::numbers::pi / 2 - r;
    if (x < 0.0) r = std::numbers::pi - r;
    return y < 0.0 ? -r : r;
}

std::uint64_t Mix(std::uint64_t z) {
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::uint64_t Bits(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

class Analyser {
public:
    Analyser(Scratch& s, const Polar& polar) : s_(s), polar_(polar) {}

    void run(LogAnalysis& out) {
        prepare();
        const std::size_t n = s_.track.points.size();
        std::size_t begin = 0;
        while (begin < n) {
            std::size_t end = begin + 1;
            while (end < n && !s_.track.points[end].newSegment)
                ++end;
            segment(begin, end, out);
            begin = end;
        }
    }

    bool everMoved() const { return everMoved_; }

private:
    void prepare() {
        const std::vector<TrackPoint>& fixes = s_.track.points;
        const std::size_t n = fixes.size();
        for (auto* v : {&s_.t, &s_.x, &s_.y, &s_.alt, &s_.path, &s_.heading, &s_.air})
            v->resize(n);
        s_.moving.resize(n);
        s_.grounded.resize(n);
        const UtcSeconds t0 = fixes.empty() ? 0 : fixes[0].time;
        double cosLat = 1.0, cosLatAt = 1000.0;
        for (std::size_t i = 0; i < n; ++i) {
            const TrackPoint& f = fixes[i];
            s_.t[i] = static_cast<double>(f.time - t0);
            s_.alt[i] = f.alt;
            s_.y[i] = f.lat * kMetresPerDegree;
            if (std::abs(f.lat - cosLatAt) > 0.01) {
                cosLatAt = f.lat;
                cosLat = std::cos(f.lat * kRadians);
            }
            if (i == 0) {
                s_.x[i] = 0.0;
                s_.path[i] = 0.0;
                continue;
            }
            double dLon = f.lon - fixes[i - 1].lon;
            if (dLon > 180.0) dLon -= 360.0;
            if (dLon < -180.0) dLon += 360.0;
            const double dx = dLon * kMetresPerDegree * cosLat;
            const double dy = s_.y[i] - s_.y[i - 1];
            s_.x[i] = s_.x[i - 1] + dx;
            s_.path[i] = s_.path[i - 1] + std::sqrt(dx * dx + dy * dy);
        }
    }

    // A stretch of track without gaps: the flights in it lie between stops on the ground.
    void segment(std::size_t lo, std::size_t hi, LogAnalysis& out) {
        const std::vector<double>& t = s_.t;
        Window w(t, lo, hi);
        for (std::size_t i = lo; i < hi; ++i) {
            std::size_t a, b;
            w.at(i, kSpeedHalfWindow, a, b);
            const double dt = t[b] - t[a];
            const double speed = dt > 0.0 ? (s_.path[b] - s_.path[a]) / dt : 0.0;
            const double climb = dt > 0.0 ? (s_.alt[b] - s_.alt[a]) / dt : 0.0;
            s_.moving[i] = speed > kMovingSpeed;
            s_.grounded[i] = !s_.moving[i] && std::abs(climb) < kGroundClimb;
            everMoved_ = everMoved_ || s_.moving[i];
        }
        // Stops on the ground of at least a minute separate flights; what lies between them
        // is a flight from its first moving fix to its last.
        std::size_t from = lo;
        std::size_t i = lo;
        while (i < hi) {
            if (!s_.grounded[i]) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < hi && s_.grounded[j])
                ++j;
            if (t[j - 1] - t[i] >= kMinGroundSeconds) {
                between(from, i, out);
                from = j;
            }
            i = j;
        }
        between(from, hi, out);
    }

    void between(std::size_t lo, std::size_t hi, LogAnalysis& out) {
        std::size_t first = lo;
        while (first < hi && !s_.moving[first])
            ++first;
        if (first >= hi) return;
        std::size_t last = hi - 1;
        while (last > first && !s_.moving[last])
            --last;
        if (s_.t[last] - s_.t[first] < kMinFlightSeconds) return;
        Flight flight;
        analyseFlight(first, last + 1, flight);
        out.flights.push_back(std::move(flight));
    }

    void analyseFlight(std::size_t lo, std::size_t hi, Flight& flight) {
        const std::vector<TrackPoint>& fixes = s_.track.points;
        flight.takeoff = fixes[lo].time;
        flight.landing = fixes[hi - 1].time;
        headings(lo, hi);
        findThermals(lo, hi, flight);
        const std::size_t launched = launchEnd(lo, hi);
        flight.launchEnd = fixes[launched].time;
        airSpeeds(lo, hi, flight);
        samples(launched, hi, flight);

        // One multiply in the chain per fix; the products of the fields run side by side.
        std::uint64_t h = Mix(hi - lo);
        for (std::size_t i = lo; i < hi; ++i) {
            const TrackPoint& f = fixes[i];
            const std::uint64_t alts = Bits(f.alt);
            const std::uint64_t w = static_cast<std::uint64_t>(f.time) * 0x9e3779b97f4a7c15ULL ^
                                    Bits(f.lat) * 0xc2b2ae3d27d4eb4fULL ^
                                    Bits(f.lon) * 0x165667b19e3779f9ULL ^
                                    alts * 0xd6e8feb86659fd93ULL;
            h = ((h << 23 | h >> 41) ^ w) * 0xff51afd7ed558ccdULL;
        }
        h = Mix(h);
        flight.fingerprint = h;
    }

    // The direction of the track, unwrapped so that circling adds up 2 pi per turn. Standing
    // still (or creeping, where the heading is noise) keeps the last heading.
    void headings(std::size_t lo, std::size_t hi) {
        std::vector<double>& h = s_.heading;
        h[lo] = 0.0;
        bool known = false;
        double last = 0.0;
        for (std::size_t i = lo + 1; i < hi; ++i) {
            const double dx = s_.x[i] - s_.x[i - 1];
            const double dy = s_.y[i] - s_.y[i - 1];
            const double dt = s_.t[i] - s_.t[i - 1];
            h[i] = h[i - 1];
            if (dx * dx + dy * dy < 4.0 * dt * dt) continue; // under 2 m/s
            const double bearing = FastAtan2(dx, dy);
            if (known) {
                double d = bearing - last;
                if (d > std::numbers::pi) d -= kFullCircle;
                if (d < -std::numbers::pi) d += kFullCircle;
                h[i] += d;
            }
            known = true;
            last = bearing;
        }
    }

    void findThermals(std::size_t lo, std::size_t hi, Flight& flight) {
        const std::vector<double>& t = s_.t;
        const std::vector<double>& h = s_.heading;
        s_.circles.clear();
        s_.phases.clear();
        Window w(t, lo, hi);
        const double threshold = kCirclingRate * kRadians;
        bool open = false;
        std::size_t first = 0, last = 0;
        // A thermal turns through at least one full circle: the heading spans 2 pi (in
        // either direction, or both when the pilot reverses); S-turns and weaving never do.
        auto close = [&] {
            // The smoothing widens the phase by a few seconds either way; its ends are where
            // the track itself turns.
            auto turning = [&](std::size_t i) {
                const std::size_t a = i > lo ? i - 1 : i, b = i + 1 < hi ? i + 1 : i;
                return t[b] > t[a] && std::abs(h[b] - h[a]) >= threshold * (t[b] - t[a]);
            };
            while (first < last && !turning(first))
                ++first;
            while (last > first && !turning(last))
                --last;
            if (t[last] - t[first] < kMinThermalSeconds) return;
            const auto [lowest, highest] =
                std::minmax_element(h.begin() + static_cast<std::ptrdiff_t>(first),
                                    h.begin() + static_cast<std::ptrdiff_t>(last) + 1);
            if (*highest - *lowest >= kFullCircle) s_.phases.push_back({first, last, 0, 0});
        };
        for (std::size_t i = lo; i < hi; ++i) {
            std::size_t a, b;
            w.at(i, kTurnHalfWindow, a, b);
            const double dt = t[b] - t[a];
            const bool circling = dt > 0.0 && std::abs(h[b] - h[a]) >= threshold * dt;
            if (!circling) continue;
            if (open && t[i] - t[last] <= kMaxStraightInThermal) {
                last = i;
                continue;
            }
            if (open) close();
            open = true;
            first = last = i;
        }
        if (open) close();

        const std::vector<TrackPoint>& fixes = s_.track.points;
        for (Phase& p : s_.phases) {
            p.firstCircle = s_.circles.size();
            findCircles(p);
            p.endCircle = s_.circles.size();
            Thermal th;
            th.start = fixes[p.first].time;
            th.end = fixes[p.last].time;
            th.gain = s_.alt[p.last] - s_.alt[p.first];
            th.climb = th.gain / (t[p.last] - t[p.first]);
            // The centre over whole circles, so that a part circle at either end does not pull
            // it aside; over the whole phase where no circle closed.
            std::size_t c0 = p.first, c1 = p.last;
            if (p.endCircle > p.firstCircle) {
                const double tStart =
                    s_.circles[p.firstCircle].end - s_.circles[p.firstCircle].duration;
                const double tEnd = s_.circles[p.endCircle - 1].end;
                while (c0 < p.last && t[c0] < tStart)
                    ++c0;
                while (c1 > c0 && t[c1] > tEnd)
                    --c1;
            }
            double lat = 0.0, lon = 0.0;
            for (std::size_t i = c0; i <= c1; ++i) {
                lat += fixes[i].lat;
                lon += fixes[i].lon - fixes[c0].lon;
            }
            const double count = static_cast<double>(c1 - c0 + 1);
            th.lat = lat / count;
            th.lon = fixes[c0].lon + lon / count;
            if (th.lon > 180.0) th.lon -= 360.0;
            if (th.lon < -180.0) th.lon += 360.0;
            flight.thermals.push_back(th);
        }
        double wx = 0.0, wy = 0.0;
        for (const Circle& c : s_.circles) {
            wx += c.windX;
            wy += c.windY;
        }
        flight.windCircles = static_cast<int>(s_.circles.size());
        if (!s_.circles.empty()) {
            flight.windEast = wx / static_cast<double>(s_.circles.size());
            flight.windNorth = wy / static_cast<double>(s_.circles.size());
        }
    }

    // Full circles in a circling phase: where the heading has turned by 2 pi the air velocity
    // of the glider is what it was, so the ground track has moved by the wind alone.
    void findCircles(const Phase& p) {
        const std::vector<double>& t = s_.t;
        const std::vector<double>& h = s_.heading;
        double startT = t[p.first], startX = s_.x[p.first], startY = s_.y[p.first];
        double startH = h[p.first];
        double direction = 0.0; // not known until the heading has turned a little
        for (std::size_t i = p.first + 1; i <= p.last; ++i) {
            const double turned = h[i] - startH;
            if (direction == 0.0) {
                if (std::abs(turned) > 0.5) direction = turned > 0.0 ? 1.0 : -1.0;
                continue;
            }
            if (turned * direction < 0.0) {
                // The pilot reversed: what was flown is no closed circle; start again here.
                startT = t[i];
                startX = s_.x[i];
                startY = s_.y[i];
                startH = h[i];
                direction = 0.0;
                continue;
            }
            if (turned * direction < kFullCircle) continue;
            // Between fix i - 1 and fix i the heading passed a full turn: interpolate.
            const double target = startH + direction * kFullCircle;
            const double span = h[i] - h[i - 1];
            const double f = span != 0.0 ? std::clamp((target - h[i - 1]) / span, 0.0, 1.0) : 1.0;
            const double endT = t[i - 1] + f * (t[i] - t[i - 1]);
            const double endX = s_.x[i - 1] + f * (s_.x[i] - s_.x[i - 1]);
            const double endY = s_.y[i - 1] + f * (s_.y[i] - s_.y[i - 1]);
            const double duration = endT - startT;
            if (duration >= 8.0 && duration <= 90.0) {
                const double wx = (endX - startX) / duration, wy = (endY - startY) / duration;
                if (wx * wx + wy * wy < 30.0 * 30.0) s_.circles.push_back({endT, duration, wx, wy});
            }
            startT = endT;
            startX = endX;
            startY = endY;
            startH = target;
        }
    }

    // The fix where the launch ends, lo when there was none. A tow, a winch or an engine lifts
    // the glider straight up from the take-off: taken as air, that climb would read as a
    // strong thermal along every tow path. The launch ends at the first circling (a launch
    // never circles; thermals are never looked for inside it), or once the climb, having
    // been strong, falls away: released, or the top of the winch. A glider that does not
    // climb soon after take-off glided away from a hill: no launch. Circling right after
    // take-off is a thermal, not a launch.
    std::size_t launchEnd(std::size_t lo, std::size_t hi) {
        const std::vector<double>& t = s_.t;
        const std::size_t circling = s_.phases.empty() ? hi - 1 : s_.phases.front().first;
        Window w(t, lo, hi);
        bool climbed = false;
        for (std::size_t i = lo; i < circling; ++i) {
            std::size_t a, b;
            w.at(i, kLaunchHalfWindow, a, b);
            const double dt = t[b] - t[a];
            const double climb = dt > 0.0 ? (s_.alt[b] - s_.alt[a]) / dt : 0.0;
            if (climbed) {
                if (climb >= kReleaseClimb && t[i] - t[lo] < kMaxLaunchSeconds) continue;
                // The climb of the air is smoothed over a few seconds: none of them may
                // reach back into the launch.
                const double after = t[i] + kClimbHalfWindow;
                while (i < circling && t[i] < after)
                    ++i;
                return i;
            } else if (climb >= kLaunchClimb) {
                climbed = true;
            } else if (t[i] - t[lo] > kLaunchStartSeconds) {
                return lo;
            }
        }
        return climbed ? circling : lo;
    }

    // The vertical speed of the air at each fix: in straight flight the climb plus the sink
    // at the airspeed, in a thermal the climb over about one circle.
    void airSpeeds(std::size_t lo, std::size_t hi, Flight& flight) {
        (void)flight;
        const std::vector<double>& t = s_.t;
        std::vector<double>& air = s_.air;
        Window w(t, lo, hi);
        Window v(t, lo, hi);
        // The polar held in locals: the stores into `air` could otherwise alias it.
        const double pa = polar_.a, pb = polar_.b, pc = polar_.c;
        const double lowest = std::max(polar_.minSinkSpeed(), 0.0), highest = 1.5 * polar_.speed[2];
        std::size_t nextCircle = 0;
        bool windKnown = false;
        double windX = 0.0, windY = 0.0;
        for (std::size_t i = lo; i < hi; ++i) {
            while (nextCircle < s_.circles.size() && s_.circles[nextCircle].end <= t[i]) {
                const Circle& c = s_.circles[nextCircle++];
                if (windKnown) {
                    windX += kWindWeight * (c.windX - windX);
                    windY += kWindWeight * (c.windY - windY);
                } else {
                    windX = c.windX;
                    windY = c.windY;
                    windKnown = true;
                }
            }
            std::size_t a, b;
            w.at(i, kClimbHalfWindow, a, b);
            double dt = t[b] - t[a];
            const double climb = dt > 0.0 ? (s_.alt[b] - s_.alt[a]) / dt : 0.0;
            v.at(i, kVelocityHalfWindow, a, b);
            dt = t[b] - t[a];
            double vx = dt > 0.0 ? (s_.x[b] - s_.x[a]) / dt : 0.0;
            double vy = dt > 0.0 ? (s_.y[b] - s_.y[a]) / dt : 0.0;
            vx -= windX;
            vy -= windY;
            // As Polar::sinkAt does.
            const double kmh = std::clamp(3.6 * std::sqrt(vx * vx + vy * vy), lowest, highest);
            air[i] = climb + (pa * kmh + pb) * kmh + pc;
        }
        for (const Phase& p : s_.phases) {
            double period = kDefaultCircleSeconds;
            if (p.endCircle > p.firstCircle) {
                double sum = 0.0;
                for (std::size_t c = p.firstCircle; c < p.endCircle; ++c)
                    sum += s_.circles[c].duration;
                period =
                    std::clamp(sum / static_cast<double>(p.endCircle - p.firstCircle), 10.0, 60.0);
            }
            Window tw(t, p.first, p.last + 1);
            for (std::size_t i = p.first; i <= p.last; ++i) {
                std::size_t a, b;
                tw.at(i, period / 2.0, a, b);
                const double dt = t[b] - t[a];
                air[i] = dt > 0.0 ? (s_.alt[b] - s_.alt[a]) / dt : 0.0;
            }
        }
    }

    // One sample per fix interval, at its middle, with the mean of the two ends.
    void samples(std::size_t lo, std::size_t hi, Flight& flight) {
        const std::vector<TrackPoint>& fixes = s_.track.points;
        flight.air.reserve(hi - lo);
        for (std::size_t i = lo + 1; i < hi; ++i) {
            const TrackPoint& p = fixes[i - 1];
            const TrackPoint& f = fixes[i];
            AirSample& sample = flight.air.emplace_back(); // filled in place, as fixes are
            sample.lat = 0.5 * (p.lat + f.lat);
            sample.lon = std::abs(f.lon - p.lon) > 180.0 ? f.lon : 0.5 * (p.lon + f.lon);
            sample.seconds = s_.t[i] - s_.t[i - 1];
            sample.airVz = 0.5 * (s_.air[i - 1] + s_.air[i]);
        }
    }

    Scratch& s_;
    const Polar& polar_;
    bool everMoved_ = false;
};

} // namespace

LogAnalysis AnalyseLog(std::string_view bytes, const AnalysisOptions& options) {
    thread_local Scratch scratch;
    LogAnalysis out;
    ReadIgc(bytes, scratch.track);
    out.fixes = scratch.track.records;
    out.problems = scratch.track.problems;
    out.aircraftType = scratch.track.aircraftType;
    if (options.polar) {
        out.polar = *options.polar;
    } else if (const PolarEntry* e = FindPolarEntry(out.aircraftType)) {
        out.polar = PolarOf(*e);
        out.polarName = e->name;
    } else {
        out.polar = DefaultPolar();
        out.defaultPolar = true;
    }
    if (!scratch.track.skipped.empty()) {
        out.skipped = scratch.track.skipped;
        return out;
    }
    Analyser analyser(scratch, out.polar);
    analyser.run(out);
    if (out.flights.empty()) {
        out.skipped = analyser.everMoved() ? "no flight: no stretch of movement lasts a minute"
                                           : "no flight: the fixes never move";
    }
    return out;
}

} // namespace flightlog
