#include "flightlog/Analysis.h"

#include "flightlog/FastMath.h"
#include "flightlog/LogReader.h"

#include "flightlog/PolarTable.h"
#include "flightlog/Wind.h"
#include "mapfile/Geo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <unordered_map>

namespace flightlog {
namespace {

using mapfile::kMetresPerDegree;
constexpr double kFullCircle = 2.0 * std::numbers::pi;
constexpr double kG = 9.80665; // standard gravity, m/s²

// ---------------------------------------------------------------------------------------
// Values handed from step to step. Index ranges are [first, end) into the track's points.

// The track in a local frame: metres east and north, seconds from the first point.
struct Kinematics {
    std::vector<double> t, x, y, alt, path;
};

// Metres between two points over the ground. (Far from overflow: sqrt is several times
// faster than hypot, and this runs for every point.)
double Distance(const Kinematics& k, std::size_t a, std::size_t b) {
    const double dx = k.x[b] - k.x[a], dy = k.y[b] - k.y[a];
    return std::sqrt(dx * dx + dy * dy);
}

struct Span {
    std::size_t first = 0, end = 0;
};

// A flight between lift-off and touch-down; `landed` when it ends on the ground (a stop, or
// a slowing to a standstill), not where the log simply stops.
struct FlightSpan {
    std::size_t first = 0, end = 0;
    bool landed = false;
};

// A full circle: over it the air carried the glider by wind x duration.
struct Circle {
    double end = 0.0; // time the circle closed
    double duration = 0.0;
    double windX = 0.0; // m/s east
    double windY = 0.0; // m/s north
    double speed = 0.0; // mean speed along the track round it, m/s: about the airspeed
    double alt = 0.0;   // mean of its start and end altitude, m
};

// A stretch of circling, with the circles closed in it.
struct Phase {
    std::size_t first = 0, last = 0; // inclusive
    std::size_t firstCircle = 0, endCircle = 0;
    bool traced = true; // false: found from a sparse log's slowness, no circle followed
};

struct Circling {
    std::vector<Phase> phases;
    std::vector<Circle> circles;
};

// Which points of a flight give air samples, and why the others do not.
struct FreeFlight {
    std::size_t launchEnd = 0;         // first point after the launch
    std::size_t approachStart = 0;     // where the final approach starts
    std::vector<unsigned char> engine; // per point of the flight: the engine ran (or just had)
};

// The aircraft a flight is read as: its kind, its polar and the airspeeds it can fly
// (indicated, km/h), and how that was decided.
struct Aircraft {
    AircraftKind kind = AircraftKind::Glider;
    Polar polar;
    std::string polarName; // the table's entry; empty for a given polar or a kind's own
    bool slow = false;     // launched on foot: no tow or winch, a low approach
    double topSpeed = 0.0; // faster: no air
    double lowSpeed = 0.0; // slower in straight flight: no air
    KindBasis basis = KindBasis::Type;
};

// The per-point buffers of one log, kept per thread so that they are grown once.
struct Scratch {
    Kinematics kin;
    std::vector<double> heading, air, windX, windY, velocityX, velocityY;
    std::vector<unsigned char> moving, rest;
    std::vector<unsigned char> inCircling;            // per point of the flight
    std::vector<unsigned char> circlingAt, windKnown; // per point of the track
    std::vector<WindCircle> windCircles;
    std::vector<WindMeasurement> measurements;
    // Per point: the air there is known (no gap, manoeuvre or impossible airspeed spoils it).
    std::vector<unsigned char> valid;
    std::vector<std::uint32_t> gapsUpTo; // gaps between the flight's first point and each point
    Circling circling;
    FreeFlight free;
    std::vector<int> thermalOfPhase; // index into the flight's thermals, -1: no thermal
};

// The points within a half width of time either side of point i, restricted to [lo, hi),
// for i rising; at least one neighbour on each side where there is one.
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

// The square root of the air's density relative to sea level at a pressure altitude (m), in
// the ICAO standard atmosphere (288.15 K, 6.5 K/km to 11 km, then isothermal at 216.65 K):
// sigma = (1 - 2.25577e-5 h)^4.25588 below 11,000 m. Read from a table every 250 m, as a root
// per point would cost more than the rest of the sample.
double RootDensity(double altitude) {
    constexpr double kStep = 250.0, kLow = -1000.0;
    constexpr int kCount = 81; // -1,000 to 19,000 m
    static const auto table = [] {
        std::array<double, kCount> t{};
        for (int i = 0; i < kCount; ++i) {
            const double h = kLow + kStep * i;
            const double sigma = h <= 11000.0 ? std::pow(1.0 - 2.25577e-5 * h, 4.25588)
                                              : 0.297076 * std::exp(-(h - 11000.0) / 6341.62);
            t[static_cast<std::size_t>(i)] = std::sqrt(sigma);
        }
        return t;
    }();
    const double x = std::clamp((altitude - kLow) / kStep, 0.0, kCount - 1.000001);
    if (!(x >= 0.0)) return 1.0; // NaN
    const auto i = static_cast<std::size_t>(x);
    const double f = x - static_cast<double>(i);
    return table[i] + f * (table[i + 1] - table[i]);
}

// The aircraft's sink in m/s at a true airspeed (m/s), banked (tan of the bank) where the air's
// density is rootSigma^2 of sea level's. The polar holds for straight flight at sea level,
// speeds as the airspeed indicator reads them: at altitude the same wing flies at the same
// indicated speed, its true speed and sink both 1 / rootSigma as large; banked at load factor
// n = 1 / cos(bank) it needs the lift coefficient of straight flight at speed / sqrt(n), and
// sinks n^1.5 times as fast as there.
double SinkAt(const Polar& polar, double trueSpeed, double tanBank, double rootSigma) {
    const double n = std::sqrt(1.0 + tanBank * tanBank);
    const double rootN = std::sqrt(n);
    return polar.sinkAt(3.6 * trueSpeed * rootSigma / rootN) * n * rootN / rootSigma;
}

// Paragliders and hang gliders: launched on foot, approach low. Their least sink lies far
// below a glider's (about 30 km/h against 70 or more).
bool SlowPolar(const Polar& polar, const AnalysisSettings& s) {
    return polar.minSinkSpeed() < s.slowAircraftSpeed;
}

bool FootLaunched(AircraftKind kind) {
    return kind == AircraftKind::Paraglider || kind == AircraftKind::HangGlider;
}

// The airspeeds an aircraft of the kind can fly with the polar. A paraglider's fastest
// published point is its speed bar pushed full; a hang glider's lies a little below its
// fastest; a glider's is a cruise, well under its never-exceed speed (VNE 200 to 280 km/h).
void SpeedRange(Aircraft& a, const AnalysisSettings& s) {
    const double fastest = a.polar.speed[2];
    switch (a.kind) {
    case AircraftKind::Paraglider:
        a.topSpeed = s.paragliderTopFactor * fastest;
        break;
    case AircraftKind::HangGlider:
        a.topSpeed = s.hangGliderTopFactor * fastest;
        break;
    default:
        a.topSpeed = std::min(s.gliderTopFactor * fastest, s.gliderTopSpeed);
        break;
    }
    a.lowSpeed = s.lowSpeedFraction * a.polar.speed[0];
}

// ---------------------------------------------------------------------------------------
// The kind of aircraft: what the log's header names, checked against what was flown.

// What the header says: the aircraft type's entry in the polar table, or a given polar.
struct Named {
    std::optional<Polar> given;
    const PolarEntry* entry = nullptr;
    std::optional<AircraftKind> competitionClass;
    RecorderHint recorder = RecorderHint::Unknown;
};

// What a flight shows of its aircraft: the speed round its circles (about its airspeed,
// whatever the wind) and its speed over the ground in straight flight.
struct Flown {
    int circles = 0;
    double circleSpeed = 0.0;   // km/h, median
    double straightSpeed = 0.0; // km/h, median; 0 when too little straight flight
};

double Median(std::vector<double>& v) {
    if (v.empty()) return 0.0;
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

Flown Observe(const Kinematics& k, FlightSpan f, const std::vector<unsigned char>& circling,
              const Circling& c, const AnalysisSettings& s) {
    Flown out;
    std::vector<double> v;
    for (const Circle& circle : c.circles)
        v.push_back(3.6 * circle.speed);
    out.circles = static_cast<int>(v.size());
    out.circleSpeed = Median(v);
    // Straight flight in steps of speedStep seconds, each step wholly outside the circling.
    v.clear();
    std::size_t a = f.first;
    for (std::size_t b = f.first + 1; b < f.end; ++b) {
        if (circling[b - f.first]) {
            a = b;
            continue;
        }
        if (k.t[b] - k.t[a] < s.kindSpeedStep) continue;
        v.push_back(3.6 * (k.path[b] - k.path[a]) / (k.t[b] - k.t[a]));
        a = b;
    }
    if (static_cast<double>(v.size()) * s.kindSpeedStep >= s.kindStraightSeconds)
        out.straightSpeed = Median(v);
    return out;
}

// Slow (1), fast (-1) or not known (0) from the flight: circles flown below a glider's least
// sink speed, or straight flight slower over the ground than any glider cruises (faster than
// any paraglider can, whatever the wind).
int Slowness(const Flown& flown, const AnalysisSettings& s) {
    if (flown.circles >= s.kindCircles) {
        if (flown.circleSpeed < s.slowCircleSpeed) return 1;
        if (flown.circleSpeed > s.fastCircleSpeed) return -1;
    }
    if (flown.straightSpeed > 0.0) {
        if (flown.straightSpeed < s.slowStraightSpeed) return 1;
        if (flown.straightSpeed > s.fastStraightSpeed) return -1;
    }
    return 0;
}

Aircraft OfEntry(const PolarEntry& e, KindBasis basis) {
    Aircraft a;
    a.kind = e.kind;
    a.polar = PolarOf(e);
    a.polarName = e.name;
    a.basis = basis;
    return a;
}

// The kind's own polar where the flight tells the kind but no entry names the aircraft.
Aircraft OfKind(AircraftKind kind, KindBasis basis) {
    Aircraft a;
    // The middle of the kind's classes: paragliders between EN-B and EN-C, flex wings.
    const char* name = kind == AircraftKind::Paraglider   ? "Paraglider"
                       : kind == AircraftKind::HangGlider ? "Hang glider"
                       : kind == AircraftKind::Powered    ? "Paramotor"
                                                          : nullptr;
    if (const PolarEntry* e = name ? PolarEntryByName(name) : nullptr) {
        a = OfEntry(*e, basis);
    } else {
        // A glider: recorders log engine noise in gliders without engines too, so only a
        // name makes a motor glider; its engine runs are found all the same.
        a.polar = DefaultPolar();
        a.kind = kind == AircraftKind::MotorGlider ? kind : AircraftKind::Glider;
        a.basis = basis;
    }
    return a;
}

// Whether a kind flies as the flight did: slow (1), fast (-1), not known (0). Powered
// aircraft fly at any speed.
bool Agrees(AircraftKind kind, int slowness) {
    return slowness == 0 || kind == AircraftKind::Powered || (slowness > 0) == FootLaunched(kind);
}

// The aircraft of a flight: what the header names, first its type, then its competition
// class, where what was flown agrees with it (or says nothing); the flight's own kind where
// they say nothing or contradict it, a hang glider where the header says so, else a
// paraglider (by far the more common); where the flight says nothing either, the recorder's
// kind; the default glider last.
Aircraft Decide(const Named& named, const Flown& flown, const AnalysisSettings& s) {
    Aircraft a;
    const int slowness = Slowness(flown, s);
    const bool headerHang = (named.entry && named.entry->kind == AircraftKind::HangGlider) ||
                            named.competitionClass == AircraftKind::HangGlider;
    if (named.given) {
        a.polar = *named.given;
        a.slow = SlowPolar(a.polar, s);
        a.kind = a.slow ? AircraftKind::Paraglider : AircraftKind::Glider;
        a.basis = KindBasis::Given;
    } else if (named.entry && Agrees(named.entry->kind, slowness)) {
        a = OfEntry(*named.entry, KindBasis::Type);
    } else if (named.competitionClass && Agrees(*named.competitionClass, slowness)) {
        a = OfKind(*named.competitionClass, KindBasis::Class);
    } else if (slowness > 0) {
        a = OfKind(headerHang ? AircraftKind::HangGlider : AircraftKind::Paraglider,
                   KindBasis::Flight);
    } else if (slowness < 0) {
        a = OfKind(AircraftKind::Glider, KindBasis::Flight);
    } else if (named.recorder != RecorderHint::Unknown) {
        a = OfKind(named.recorder == RecorderHint::FootLaunched ? AircraftKind::Paraglider
                                                                : AircraftKind::Glider,
                   KindBasis::Recorder);
    } else {
        a = OfKind(AircraftKind::Glider, KindBasis::Default);
    }
    if (!named.given) a.slow = FootLaunched(a.kind) || (a.kind == AircraftKind::Powered);
    SpeedRange(a, s);
    return a;
}

// ---------------------------------------------------------------------------------------
// The steps, in the order AnalyseTrack runs them.

void Prepare(const Track& track, Kinematics& k) {
    const std::vector<TrackPoint>& points = track.points;
    const std::size_t n = points.size();
    for (auto* v : {&k.t, &k.x, &k.y, &k.alt, &k.path})
        v->resize(n);
    const UtcSeconds t0 = points.empty() ? 0 : points[0].time;
    mapfile::EastMetres east;
    for (std::size_t i = 0; i < n; ++i) {
        const TrackPoint& p = points[i];
        k.t[i] = static_cast<double>(p.time - t0);
        k.alt[i] = p.alt;
        k.y[i] = p.lat * kMetresPerDegree;
        east.at(p.lat);
        if (i == 0) {
            k.x[i] = 0.0;
            k.path[i] = 0.0;
            continue;
        }
        const double dx = east.of(p.lon - points[i - 1].lon);
        const double dy = k.y[i] - k.y[i - 1];
        k.x[i] = k.x[i - 1] + dx;
        k.path[i] = k.path[i - 1] + std::sqrt(dx * dx + dy * dy);
    }
}

// Stretches of track without gaps.
std::vector<Span> Segments(const Track& track) {
    std::vector<Span> out;
    const std::size_t n = track.points.size();
    std::size_t begin = 0;
    while (begin < n) {
        std::size_t end = begin + 1;
        while (end < n && !track.points[end].newSegment)
            ++end;
        out.push_back({begin, end});
        begin = end;
    }
    return out;
}

// A car (a trailer behind it, the recorder still on) rather than a flight: it never rises
// well above where it started and ends about as high, where every launch, tow or soaring
// flight climbs away and every glide down from a hill ends far below; and it moves at road
// speed, faster than a paraglider soars along a slope.
bool Drive(const Kinematics& k, std::size_t first, std::size_t last, const AnalysisSettings& s) {
    const double duration = k.t[last] - k.t[first];
    if (k.path[last] - k.path[first] < s.driveSpeed * duration) return false;
    const double top = *std::max_element(k.alt.begin() + static_cast<std::ptrdiff_t>(first),
                                         k.alt.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    return top - k.alt[first] < s.driveRise && std::abs(k.alt[last] - k.alt[first]) < s.driveRise;
}

// The flights of a segment. The aircraft is on the ground where it rests (hardly moving, its
// altitude steady, for a minute or more) and where it rolls at the height of its last rest:
// taxiing, a car tow, a stop, the take-off and landing runs. A flight runs from the last point
// at that height before the altitude leaves it to the first point back at the height of the
// next rest. Slow flight is flight: a paraglider hovering into the wind is not at rest, its
// altitude does not stay put.
// Rests long enough, their altitude steady over their first minute. A rest of hours may
// drift with the weather: the ground's height is taken where it ends for the take-off
// after it, where it begins for the landing before it.
struct Rest {
    std::size_t first, end;
    double startAlt, endAlt;
};

std::vector<Rest> FindRests(const Kinematics& k, Span seg, const AnalysisSettings& s,
                            const std::vector<unsigned char>& rest) {
    const std::vector<double>& t = k.t;
    auto meanAlt = [&](std::size_t from, std::size_t to) {
        double sum = 0.0;
        for (std::size_t i = from; i < to; ++i)
            sum += k.alt[i];
        return sum / static_cast<double>(to - from);
    };
    std::vector<Rest> rests;
    for (std::size_t i = seg.first; i < seg.end;) {
        if (!rest[i]) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < seg.end && rest[j])
            ++j;
        if (t[j - 1] - t[i] >= s.minStopSeconds) {
            std::size_t head = i, tail = j;
            double lo = k.alt[i], hi = k.alt[i];
            while (head < j && t[head] - t[i] <= s.minStopSeconds) {
                lo = std::min(lo, k.alt[head]);
                hi = std::max(hi, k.alt[head]);
                ++head;
            }
            while (tail > i && t[j - 1] - t[tail - 1] <= s.minStopSeconds)
                --tail;
            if (hi - lo <= s.restSpread)
                rests.push_back({i, j, meanAlt(i, head), meanAlt(tail, j)});
        }
        i = j;
    }
    return rests;
}

std::vector<FlightSpan> FindFlights(const Kinematics& k, Span seg, const AnalysisSettings& s,
                                    std::vector<unsigned char>& moving,
                                    std::vector<unsigned char>& rest, bool& everMoved) {
    const std::vector<double>& t = k.t;
    moving.resize(t.size());
    rest.resize(t.size());
    Window speedWindow(t, seg.first, seg.end), restWindow(t, seg.first, seg.end);
    for (std::size_t i = seg.first; i < seg.end; ++i) {
        std::size_t a, b;
        speedWindow.at(i, s.speedHalfWindow, a, b);
        double dt = t[b] - t[a];
        moving[i] = dt > 0.0 && (k.path[b] - k.path[a]) / dt > s.movingSpeed;
        everMoved = everMoved || moving[i];
        restWindow.at(i, s.restHalfWindow, a, b);
        dt = t[b] - t[a];
        const double dx = k.x[b] - k.x[a], dy = k.y[b] - k.y[a];
        rest[i] = dt > 0.0 && dx * dx + dy * dy < (s.restSpeed * dt) * (s.restSpeed * dt) &&
                  std::abs(k.alt[b] - k.alt[a]) < s.restClimb * dt;
    }
    const std::vector<Rest> rests = FindRests(k, seg, s, rest);

    // Off the ground, near its height: away from it, or with an altitude that moves, as it
    // does not on a take-off or landing run.
    auto airborne = [&](std::size_t i, double ground) {
        if (std::abs(k.alt[i] - ground) > s.liftOffBand) return true;
        std::size_t a = i, b = i;
        while (a > seg.first && t[a - 1] >= t[i] - s.liftOffHalfWindow)
            --a;
        while (b + 1 < seg.end && t[b + 1] <= t[i] + s.liftOffHalfWindow)
            ++b;
        return b > a && std::abs(k.alt[b] - k.alt[a]) >= s.liftOffClimb * (t[b] - t[a]);
    };
    std::vector<FlightSpan> out;
    auto flightBetween = [&](const Rest* before, const Rest* after, std::size_t lo,
                             std::size_t hi) {
        if (lo >= hi) return;
        std::size_t first = lo, last = hi - 1;
        if (before) {
            std::size_t exit = lo;
            while (exit < hi && std::abs(k.alt[exit] - before->endAlt) <= s.groundBand)
                ++exit;
            if (exit == hi) return; // it never left the ground
            first = exit;
            while (first > lo && airborne(first, before->endAlt))
                --first;
        } else {
            while (first < hi && !moving[first])
                ++first;
            if (first >= hi) return;
        }
        bool landed = after != nullptr;
        if (after) {
            std::size_t exit = hi - 1;
            while (exit > first && std::abs(k.alt[exit] - after->startAlt) <= s.groundBand)
                --exit;
            if (exit == first) return;
            last = exit;
            while (last + 1 < hi && airborne(last, after->startAlt))
                ++last;
        } else {
            while (last > first && !moving[last])
                --last;
            landed = last + 1 < hi; // it came to a standstill before the log ended
        }
        if (last <= first || t[last] - t[first] < s.minFlightSeconds) return;
        if (Drive(k, first, last, s)) return;
        out.push_back({first, last + 1, landed});
    };
    const Rest* previous = nullptr;
    std::size_t from = seg.first;
    for (const Rest& r : rests) {
        flightBetween(previous, &r, from, r.first);
        previous = &r;
        from = r.end;
    }
    flightBetween(previous, nullptr, from, seg.end);
    return out;
}

// The direction of the track, unwrapped so that circling adds up 2 pi per turn. Standing
// still (or creeping, where the heading is noise) keeps the last heading.
void Headings(const Kinematics& k, FlightSpan f, const AnalysisSettings& s,
              std::vector<double>& h) {
    h.resize(k.t.size());
    h[f.first] = 0.0;
    bool known = false;
    double last = 0.0;
    for (std::size_t i = f.first + 1; i < f.end; ++i) {
        const double dx = k.x[i] - k.x[i - 1];
        const double dy = k.y[i] - k.y[i - 1];
        const double dt = k.t[i] - k.t[i - 1];
        h[i] = h[i - 1];
        if (dx * dx + dy * dy < s.headingSpeed * s.headingSpeed * dt * dt) continue;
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

// Typical time between points of a flight: the median of the intervals.
double TypicalInterval(const Kinematics& k, FlightSpan f) {
    std::vector<double> d;
    d.reserve(std::min<std::size_t>(f.end - f.first, 4096));
    const std::size_t stride = std::max<std::size_t>(1, (f.end - f.first) / 4096);
    for (std::size_t i = f.first + 1; i < f.end; i += stride)
        d.push_back(k.t[i] - k.t[i - 1]);
    if (d.empty()) return 1.0;
    std::nth_element(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(d.size() / 2), d.end());
    return d[d.size() / 2];
}

// Full circles in a circling phase: where the heading has turned by 2 pi the air velocity
// of the glider is what it was, so the ground track has moved by the wind alone.
void FindCircles(const Kinematics& k, const std::vector<double>& h, const Phase& p,
                 const AnalysisSettings& s, std::vector<Circle>& circles) {
    const std::vector<double>& t = k.t;
    double startT = t[p.first], startX = k.x[p.first], startY = k.y[p.first];
    double startP = k.path[p.first];
    double startA = k.alt[p.first];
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
            startX = k.x[i];
            startY = k.y[i];
            startP = k.path[i];
            startA = k.alt[i];
            startH = h[i];
            direction = 0.0;
            continue;
        }
        if (turned * direction < kFullCircle) continue;
        // Between point i - 1 and point i the heading passed a full turn: interpolate.
        const double target = startH + direction * kFullCircle;
        const double span = h[i] - h[i - 1];
        const double f = span != 0.0 ? std::clamp((target - h[i - 1]) / span, 0.0, 1.0) : 1.0;
        const double endT = t[i - 1] + f * (t[i] - t[i - 1]);
        const double endX = k.x[i - 1] + f * (k.x[i] - k.x[i - 1]);
        const double endY = k.y[i - 1] + f * (k.y[i] - k.y[i - 1]);
        const double endP = k.path[i - 1] + f * (k.path[i] - k.path[i - 1]);
        const double endA = k.alt[i - 1] + f * (k.alt[i] - k.alt[i - 1]);
        const double duration = endT - startT;
        if (duration >= s.minCircleSeconds && duration <= s.maxCircleSeconds) {
            const double wx = (endX - startX) / duration, wy = (endY - startY) / duration;
            if (wx * wx + wy * wy < s.maxWind * s.maxWind)
                circles.push_back(
                    {endT, duration, wx, wy, (endP - startP) / duration, 0.5 * (startA + endA)});
        }
        startT = endT;
        startX = endX;
        startY = endY;
        startP = endP;
        startA = endA;
        startH = target;
    }
}

// Circling: where the heading turns steadily for at least one full circle. S-turns and
// weaving never add up to a circle. In a log whose points lie too far apart to follow a
// circle, circling shows only as a crawl over the ground far below any flying speed.
void FindCircling(const Kinematics& k, const std::vector<double>& h, FlightSpan f,
                  const Polar& polar, const AnalysisSettings& s, Circling& out) {
    const std::vector<double>& t = k.t;
    out.phases.clear();
    out.circles.clear();
    const std::size_t lo = f.first, hi = f.end;
    const double interval = TypicalInterval(k, f);
    const bool sparse = interval > s.sparseInterval;
    // A pause in the turning that does not end a thermal; between sparse points, one
    // interval with a point that does not look like circling neither.
    const double pause = std::max(s.maxStraightInThermal, sparse ? 2.0 * interval : 0.0);
    const double threshold = s.circlingRate * mapfile::kRadiansPerDegree;
    const double crawl = s.sparseCrawlFraction * polar.minSinkSpeed() / 3.6;
    auto turning = [&](std::size_t i) {
        const std::size_t a = i > lo ? i - 1 : i, b = i + 1 < hi ? i + 1 : i;
        if (!(t[b] > t[a])) return false;
        // Between sparse points a circle's heading aliases, but still turns, or the track
        // crawls.
        return std::abs(h[b] - h[a]) >= threshold * (t[b] - t[a]) ||
               (sparse && Distance(k, a, b) < crawl * (t[b] - t[a]));
    };
    bool open = false;
    std::size_t first = 0, last = 0;
    auto close = [&] {
        // The smoothing widens the phase by a few seconds either way; its ends are where the
        // track itself turns.
        while (first < last && !turning(first))
            ++first;
        while (last > first && !turning(last))
            --last;
        if (t[last] - t[first] < s.minThermalSeconds) return;
        if (sparse) {
            out.phases.push_back({first, last, 0, 0, false});
            return;
        }
        const auto [lowest, highest] =
            std::minmax_element(h.begin() + static_cast<std::ptrdiff_t>(first),
                                h.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        if (*highest - *lowest >= kFullCircle) out.phases.push_back({first, last, 0, 0, true});
    };
    Window w(t, lo, hi);
    for (std::size_t i = lo; i < hi; ++i) {
        bool circling;
        if (sparse) {
            circling = turning(i);
        } else {
            std::size_t a, b;
            w.at(i, s.turnHalfWindow, a, b);
            const double dt = t[b] - t[a];
            circling = dt > 0.0 && std::abs(h[b] - h[a]) >= threshold * dt;
        }
        if (!circling) continue;
        if (open && t[i] - t[last] <= pause) {
            last = i;
            continue;
        }
        if (open) close();
        open = true;
        first = last = i;
    }
    if (open) close();
    for (Phase& p : out.phases) {
        p.firstCircle = out.circles.size();
        if (p.traced) FindCircles(k, h, p, s, out.circles);
        p.endCircle = out.circles.size();
    }
}

// Mean circle period of a phase, or the default where none closed.
double Period(const Circling& c, const Phase& p, const AnalysisSettings& s) {
    if (p.endCircle == p.firstCircle) return s.defaultCircleSeconds;
    double sum = 0.0;
    for (std::size_t i = p.firstCircle; i < p.endCircle; ++i)
        sum += c.circles[i].duration;
    return std::clamp(sum / static_cast<double>(p.endCircle - p.firstCircle), s.minCircleSeconds,
                      s.maxCircleSeconds);
}

// A paraglider or hang glider launches on foot from a hill, gliding away or soaring in turns,
// or on flat land behind a winch: a straight climb from lift-off, at launchClimb or more, for
// towSeconds and towGain at least, that ends where the climb falls away (released) or the
// track leaves its line. f.first when there was no tow.
std::size_t TowEnd(const Kinematics& k, FlightSpan f, const AnalysisSettings& s) {
    const std::vector<double>& t = k.t;
    Window w(t, f.first, f.end);
    bool climbed = false;
    for (std::size_t i = f.first; i < f.end; ++i) {
        std::size_t a, b;
        w.at(i, s.launchHalfWindow, a, b);
        const double dt = t[b] - t[a];
        const double climb = dt > 0.0 ? (k.alt[b] - k.alt[a]) / dt : 0.0;
        const double path = k.path[i] - k.path[f.first];
        const bool straight = Distance(k, f.first, i) >= s.towStraightness * path;
        if (!climbed) {
            if (climb >= s.launchClimb) {
                climbed = true;
            } else if (t[i] - t[f.first] > s.launchStartSeconds) {
                return f.first;
            }
            continue;
        }
        if (climb >= s.releaseClimb && straight && t[i] - t[f.first] < s.maxLaunchSeconds) continue;
        if (t[i] - t[f.first] < s.towSeconds || k.alt[i] - k.alt[f.first] < s.towGain)
            return f.first;
        const double after = t[i] + s.straightHalfWindow + s.velocityHalfWindow;
        while (i + 1 < f.end && t[i] < after)
            ++i;
        return i;
    }
    return f.first;
}

// The first point after the launch; f.first when there was none. A tow, a winch or an
// engine lifts a glider from its take-off run: taken as air, that climb would read as a
// strong thermal along every tow path. A launch starts with a climb soon after lift-off
// and ends once that climb falls away (released, the top of the winch, the engine off) or
// at the first tight circles: a thermal. The wide circles of a tug are still the tow.
// Paragliders and hang gliders launch on foot from hills: a climb after their take-off is
// ridge or thermal lift, and no launch is looked for.
std::size_t LaunchEnd(const Kinematics& k, FlightSpan f, const Circling& c, const Aircraft& craft,
                      const AnalysisSettings& s) {
    if (craft.slow) return TowEnd(k, f, s);
    const std::vector<double>& t = k.t;
    std::size_t circling = f.end - 1;
    for (const Phase& p : c.phases) {
        if (p.traced && Period(c, p, s) > s.launchTurnPeriod) continue; // a tug's turns
        circling = p.first;
        break;
    }
    Window w(t, f.first, f.end);
    bool climbed = false;
    for (std::size_t i = f.first; i < circling; ++i) {
        std::size_t a, b;
        w.at(i, s.launchHalfWindow, a, b);
        const double dt = t[b] - t[a];
        const double climb = dt > 0.0 ? (k.alt[b] - k.alt[a]) / dt : 0.0;
        if (climbed) {
            if (climb >= s.releaseClimb && t[i] - t[f.first] < s.maxLaunchSeconds) continue;
            // The air is taken over a few seconds, the airspeed over a few more: none of them
            // may reach back into the launch.
            const double after = t[i] + s.straightHalfWindow + s.velocityHalfWindow;
            while (i < circling && t[i] < after)
                ++i;
            return i;
        } else if (climb >= s.launchClimb) {
            climbed = true;
        } else if (t[i] - t[f.first] > s.launchStartSeconds) {
            return f.first;
        }
    }
    return climbed ? circling : f.first;
}

// Where the engine ran: its sensor above both a fixed level and the quiet level of the
// flight (the tenth percentile: gliding is most of any flight). The run, the half minute
// before it while the engine is raised (its drag sinks the glider like bad air) and the half
// minute after it, while the propeller stops and folds, give no air.
void EngineRuns(const Track& track, const Kinematics& k, FlightSpan f, const AnalysisSettings& s,
                FreeFlight& out) {
    out.engine.assign(f.end - f.first, 0);
    if (!track.engineSensor) return;
    const std::vector<TrackPoint>& pts = track.points;
    auto quiet = [&](auto field) {
        std::vector<int> v;
        for (std::size_t i = f.first; i < f.end; ++i)
            if (pts[i].*field >= 0) v.push_back(pts[i].*field);
        if (v.empty()) return -1;
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 10),
                         v.end());
        return v[v.size() / 10];
    };
    const int quietNoise = quiet(&TrackPoint::engineNoise);
    const int quietPower = quiet(&TrackPoint::enginePower);
    auto running = [&](const TrackPoint& p) {
        return (quietNoise >= 0 &&
                p.engineNoise >= std::max(s.engineNoise, quietNoise + s.engineRise)) ||
               (quietPower >= 0 &&
                p.enginePower >= std::max(s.engineNoise, quietPower + s.engineRise));
    };
    const std::vector<double>& t = k.t;
    std::size_t i = f.first;
    while (i < f.end) {
        if (!running(pts[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < f.end && running(pts[j]))
            ++j;
        std::size_t a = i, b = j;
        while (a > f.first && t[a - 1] >= t[i] - s.engineBeforeSeconds)
            --a;
        while (b < f.end && t[b] <= t[j - 1] + s.engineAfterSeconds)
            ++b;
        for (std::size_t m = a; m < b; ++m)
            out.engine[m - f.first] = 1;
        i = j;
    }
}

// The point where the final approach starts: from the last time the aircraft was at approach
// height above the place it landed, whatever the pilot flew from there (a circuit, the
// airbrakes, a slow final) is no measure of the air; at most the last few minutes, so that a
// flight that never rose that high keeps the rest. A log that ends in the air has none.
std::size_t ApproachStart(const Kinematics& k, FlightSpan f, const Aircraft& craft,
                          const AnalysisSettings& s) {
    if (!f.landed) return f.end - 1;
    const double height = craft.slow ? s.slowApproachHeight : s.approachHeight;
    const double ground = k.alt[f.end - 1];
    const double earliest = k.t[f.end - 1] - s.maxApproachSeconds;
    std::size_t i = f.end - 1;
    while (i > f.first && k.alt[i] < ground + height && k.t[i - 1] >= earliest)
        --i;
    return i;
}

// The wind at each point, from the circles flown steadily and from straight flight's turns,
// near in height and time (see Wind.h); windKnown cleared where none is near enough. The
// flight's wind is the mean drift of its circles, as before.
void WindAlongTrack(const Kinematics& k, const std::vector<double>& h, FlightSpan f,
                    const Circling& c, const AnalysisSettings& s, Flight& flight, Scratch& sc) {
    double meanX = 0.0, meanY = 0.0;
    for (const Circle& circle : c.circles) {
        meanX += circle.windX;
        meanY += circle.windY;
    }
    flight.windCircles = static_cast<int>(c.circles.size());
    if (!c.circles.empty()) {
        meanX /= static_cast<double>(c.circles.size());
        meanY /= static_cast<double>(c.circles.size());
    }
    flight.windEast = meanX;
    flight.windNorth = meanY;
    // The wind step indexes like the track.
    sc.circlingAt.assign(k.t.size(), 0);
    std::copy(sc.inCircling.begin(), sc.inCircling.end(),
              sc.circlingAt.begin() + static_cast<std::ptrdiff_t>(f.first));
    const WindTrack track{k.t.data(), k.x.data(),           k.y.data(), k.alt.data(),
                          h.data(),   sc.circlingAt.data(), f.first,    f.end};
    sc.windCircles.clear();
    for (const Circle& circle : c.circles)
        sc.windCircles.push_back(
            {circle.end - circle.duration, circle.end, circle.windX, circle.windY, circle.alt});
    sc.measurements.clear();
    CircleMeasurements(track, sc.windCircles, s.wind, sc.measurements);
    StraightMeasurements(track, s.wind, sc.measurements);
    flight.windMeasurements = static_cast<int>(sc.measurements.size());
    WindAlong(track, sc.measurements, s.wind, sc.windX, sc.windY, sc.windKnown);
}

// Gaps: intervals much longer than the log's usual one, over which the track and so the air
// is not known (a recorder that lost its fix, or saved power). gapsUpTo[i] counts them from the
// flight's first point to point i, so that a window spanning one is found at once.
void Gaps(const Kinematics& k, FlightSpan f, double interval, const AnalysisSettings& s,
          std::vector<std::uint32_t>& gapsUpTo) {
    gapsUpTo.resize(k.t.size());
    const double longest = std::max(s.gapIntervals * interval, s.minGapSeconds);
    std::uint32_t n = 0;
    gapsUpTo[f.first] = 0;
    for (std::size_t i = f.first + 1; i < f.end; ++i) {
        if (k.t[i] - k.t[i - 1] > longest) ++n;
        gapsUpTo[i] = n;
    }
}

// Big ears: a paraglider folding its tips sinks two to three times its polar's sink, flying
// straight on, as steadily as the wing flies. Air sinking that hard comes and goes within
// seconds; so steady a sink for bigEarsSeconds is the wing's.
bool BigEars(const std::vector<double>& t, const std::vector<double>& air, FlightSpan f,
             std::size_t i, const AnalysisSettings& s) {
    if (!(air[i] < -s.bigEarsAir)) return false;
    double lo = air[i], hi = air[i];
    std::size_t a = i, b = i;
    while (a > f.first && t[i] - t[a - 1] <= 0.5 * s.bigEarsSeconds)
        lo = std::min(lo, air[--a]), hi = std::max(hi, air[a]);
    while (b + 1 < f.end && t[b + 1] - t[i] <= 0.5 * s.bigEarsSeconds)
        lo = std::min(lo, air[++b]), hi = std::max(hi, air[b]);
    return t[b] - t[a] >= 0.8 * s.bigEarsSeconds && hi - lo < s.bigEarsSpread &&
           hi < -0.5 * s.bigEarsAir;
}

// Spiral dives, airbrakes, wingovers: sinking far faster than the polar allows at the bank
// flown, which the air does not do (its downdraughts rarely pass a few m/s), or spiralling and
// sinking hard. No air from a while before to a while after, while the speed settles.
void Manoeuvres(const Kinematics& k, const std::vector<double>& h, FlightSpan f, bool slow,
                const AnalysisSettings& s, Scratch& sc) {
    const std::vector<double>& t = k.t;
    const double spiral = s.spiralRate * mapfile::kRadiansPerDegree;
    std::vector<unsigned char>& flag = sc.rest; // free again once the flights are found
    flag.assign(t.size(), 0);
    bool any = false;
    Window w(t, f.first, f.end);
    for (std::size_t i = f.first; i < f.end; ++i) {
        std::size_t a, b;
        w.at(i, s.velocityHalfWindow, a, b);
        const double dt = t[b] - t[a];
        const double rate = dt > 0.0 ? std::abs(h[b] - h[a]) / dt : 0.0;
        flag[i] = sc.air[i] < -(slow ? s.slowManoeuvreSink : s.manoeuvreSink) ||
                  (rate > spiral && sc.air[i] < -s.spiralSink) ||
                  (slow && rate < s.bigEarsRate * mapfile::kRadiansPerDegree &&
                   BigEars(t, sc.air, f, i, s));
        any = any || flag[i];
    }
    if (!any) return;
    double last = -1e300;
    for (std::size_t i = f.first; i < f.end; ++i) {
        if (flag[i]) last = t[i];
        if (t[i] - last <= s.manoeuvreHalfWindow) sc.valid[i] = 0;
    }
    double next = 1e300;
    for (std::size_t i = f.end; i-- > f.first;) {
        if (flag[i]) next = t[i];
        if (next - t[i] <= s.manoeuvreHalfWindow) sc.valid[i] = 0;
    }
}

// The vertical speed of the air at each point: the rise of the glider's total-energy height
// h + V²/2g (V its airspeed: the ground velocity less the wind) plus its sink at that
// airspeed and bank. A pull-up trades speed for height and the air did nothing; in a turn the
// glider sinks faster, the more the steeper it banks (tan bank = V x rate of turn / g). In
// straight flight both are taken over a few seconds, in circling over a whole circle, so that
// a wind estimate a little off averages out around it. The air is not known (valid = 0) where
// the window spans a gap, or where the airspeed is one the aircraft cannot fly: a wind or a
// track gone wrong, never to be read off the polar far past its end.
// The velocity over the ground at each point of the flight, from the points about it.
void GroundVelocity(const Kinematics& k, FlightSpan f, double interval, const AnalysisSettings& s,
                    std::vector<double>& vx, std::vector<double>& vy) {
    const std::vector<double>& t = k.t;
    vx.resize(t.size());
    vy.resize(t.size());
    // Between fixes seconds apart the chord cuts every turn short: the speed is taken along the
    // path, in the chord's direction. Between fixes a second apart the path would add up the
    // receiver's noise instead.
    const bool alongPath = interval >= s.pathSpeedInterval;
    Window v(t, f.first, f.end);
    for (std::size_t i = f.first; i < f.end; ++i) {
        std::size_t a, b;
        v.at(i, s.velocityHalfWindow, a, b);
        const double dt = t[b] - t[a];
        double ex = k.x[b] - k.x[a], ey = k.y[b] - k.y[a];
        if (alongPath) {
            const double chord = std::sqrt(ex * ex + ey * ey);
            if (chord > 0.0) {
                const double stretch = (k.path[b] - k.path[a]) / chord;
                ex *= stretch;
                ey *= stretch;
            }
        }
        vx[i] = dt > 0.0 ? ex / dt : 0.0;
        vy[i] = dt > 0.0 ? ey / dt : 0.0;
    }
}

void AirAlongTrack(const Kinematics& k, const std::vector<double>& h, FlightSpan f,
                   const Circling& c, const std::vector<double>& wx, const std::vector<double>& wy,
                   const Aircraft& craft, double interval, const AnalysisSettings& s, Scratch& sc) {
    const Polar& polar = craft.polar;
    const std::vector<double>& t = k.t;
    sc.air.resize(t.size());
    sc.valid.assign(t.size(), 1);
    Gaps(k, f, interval, s, sc.gapsUpTo);
    const std::vector<std::uint32_t>& gaps = sc.gapsUpTo;
    std::vector<double>& vx = sc.velocityX; // over the ground
    std::vector<double>& vy = sc.velocityY;
    GroundVelocity(k, f, interval, s, vx, vy);
    const double maxTan = std::tan(s.maxBankDegrees * mapfile::kRadiansPerDegree);
    const double top = craft.topSpeed / 3.6, low = craft.lowSpeed / 3.6;
    // Air at point i from the points a and b about it; valid cleared where it is not known.
    auto air = [&](std::size_t i, std::size_t a, std::size_t b, bool straight) {
        const double dt = t[b] - t[a];
        // Over a whole circle the rise of energy holds across a gap: only its ends count. A
        // straight window across one would put minutes of air on one point.
        if (!(dt > 0.0) || (straight && gaps[b] != gaps[a])) {
            sc.valid[i] = 0;
            return 0.0;
        }
        const double ax = vx[a] - wx[i], ay = vy[a] - wy[i];
        const double bx = vx[b] - wx[i], by = vy[b] - wy[i];
        const double va2 = ax * ax + ay * ay, vb2 = bx * bx + by * by;
        const double energy = (k.alt[b] - k.alt[a]) + (vb2 - va2) / (2.0 * kG);
        const double vMean = 0.5 * (std::sqrt(va2) + std::sqrt(vb2));
        const double rootSigma = RootDensity(0.5 * (k.alt[a] + k.alt[b]));
        const double indicated = vMean * rootSigma;
        if (indicated > top ||
            (straight && (indicated < low || (s.straightNeedsWind && !sc.windKnown[i]))))
            sc.valid[i] = 0;
        const double rate = std::abs(h[b] - h[a]) / dt;
        const double tanBank = std::min(vMean * rate / kG, maxTan);
        return energy / dt + SinkAt(polar, vMean, tanBank, rootSigma);
    };
    // Straight flight; the points of circling phases take their circle's air below.
    Window w(t, f.first, f.end);
    std::size_t phase = 0;
    for (std::size_t i = f.first; i < f.end; ++i) {
        while (phase < c.phases.size() && c.phases[phase].last < i)
            ++phase;
        if (phase < c.phases.size() && c.phases[phase].first <= i) {
            i = c.phases[phase].last;
            continue;
        }
        std::size_t a, b;
        w.at(i, s.straightHalfWindow, a, b);
        sc.air[i] = air(i, a, b, true);
    }
    for (const Phase& p : c.phases) {
        const double period = Period(c, p, s);
        Window tw(t, p.first, p.last + 1);
        for (std::size_t i = p.first; i <= p.last; ++i) {
            std::size_t a, b;
            tw.at(i, period / 2.0, a, b);
            sc.valid[i] = 1;
            if (p.traced) {
                sc.air[i] = air(i, a, b, false);
                continue;
            }
            // The speed along a sparse track is no airspeed: least sink, banked as usual.
            const double dt = t[b] - t[a];
            if (!(dt > 0.0)) {
                sc.valid[i] = 0;
                sc.air[i] = 0.0;
                continue;
            }
            const double rootSigma = RootDensity(0.5 * (k.alt[a] + k.alt[b]));
            const double tas = polar.minSinkSpeed() / 3.6 / rootSigma;
            const double tanBank = std::tan(s.sparseBankDegrees * mapfile::kRadiansPerDegree);
            sc.air[i] = (k.alt[b] - k.alt[a]) / dt + SinkAt(polar, tas, tanBank, rootSigma);
        }
    }
    Manoeuvres(k, h, f, craft.slow, s, sc);
}

// Powered flight that no sensor marks. A paramotor or a trike (named so) is powered
// throughout. A paraglider or hang glider that for poweredShare of its time on the move goes
// straight on (over poweredWindow seconds, the net distance poweredStraightness of the path)
// without sinking more than poweredLevel is a paramotor or a trike: gliding, a paraglider
// sinks a metre a second or more between its climbs (real cross-country flights in the Alps
// and the Apennines do so a fifth of the time, in cloud streets and along ridges); a motor
// glider without ENL or MOP is under engine wherever it climbs straight on with the air at
// motorClimbAir or more: no glider does outside wave, and none of its air can be told from its
// engine's. Free flight only: after the launch.
void PoweredWithoutSensor(const Track& track, const Kinematics& k, FlightSpan f,
                          const Aircraft& craft, const AnalysisSettings& s, Scratch& sc,
                          Flight& flight) {
    FreeFlight& free = sc.free;
    if (craft.kind == AircraftKind::Powered) {
        std::fill(free.engine.begin(), free.engine.end(), 1);
        flight.powered = true;
        return;
    }
    const bool motor = craft.kind == AircraftKind::MotorGlider && !track.engineSensor;
    if (!craft.slow && !motor) return;
    const std::vector<double>& t = k.t;
    const std::size_t n = f.end - f.first;
    // Running sums over the flight: the air's time integral, the circling points.
    std::vector<double> air(n, 0.0);
    std::vector<std::uint32_t> circling(n + 1, 0);
    circling[1] = sc.inCircling[0];
    for (std::size_t i = f.first + 1; i < f.end; ++i) {
        const std::size_t j = i - f.first;
        const double dt = t[i] - t[i - 1];
        const bool known = sc.valid[i] && sc.valid[i - 1];
        air[j] = air[j - 1] + (known ? 0.5 * (sc.air[i] + sc.air[i - 1]) * dt : 0.0);
        circling[j + 1] = circling[j] + sc.inCircling[j];
    }
    double moving = 0.0, going = 0.0;
    std::vector<unsigned char> mark(n, 0);
    // When the track first came within each square of poweredSquare metres: a paraglider
    // soaring a ridge comes back along it beat after beat; a paramotor going places does not.
    std::unordered_map<std::int64_t, double> firstVisit;
    auto square = [&](std::size_t i) {
        const auto row = static_cast<std::int64_t>(std::floor(k.y[i] / s.poweredSquare));
        const auto col = static_cast<std::int64_t>(std::floor(k.x[i] / s.poweredSquare));
        return row * 4000037 + col;
    };
    std::size_t a = std::max(f.first, free.launchEnd);
    for (std::size_t b = a + 1; b < f.end; ++b) {
        const double since = t[b] - firstVisit.emplace(square(b), t[b]).first->second;
        while (t[b] - t[a] > s.poweredWindow)
            ++a;
        const double dt = t[b] - t[a];
        if (dt < 0.8 * s.poweredWindow) continue;
        const double path = k.path[b] - k.path[a];
        if (path < s.movingSpeed * dt) continue;
        moving += 1.0;
        const double net = Distance(k, a, b);
        if (net < s.poweredStraightness * path) continue;
        const std::size_t ja = a - f.first, jb = b - f.first;
        if (motor) {
            if (circling[jb + 1] != circling[ja]) continue;
            if ((air[jb] - air[ja]) / dt < s.motorClimbAir) continue;
            std::fill(mark.begin() + static_cast<std::ptrdiff_t>(ja),
                      mark.begin() + static_cast<std::ptrdiff_t>(jb) + 1, 1);
        } else if ((k.alt[b] - k.alt[a]) / dt >= s.poweredLevel && since < s.poweredRevisit) {
            going += 1.0;
        }
    }
    if (motor) {
        for (std::size_t j = 0; j < n; ++j)
            free.engine[j] |= mark[j];
    } else if (moving > 0.0 && going >= s.poweredShare * moving) {
        std::fill(free.engine.begin(), free.engine.end(), 1);
        flight.powered = true;
    }
}

void Thermals(const Track& track, const Kinematics& k, const Circling& c, const FreeFlight& free,
              FlightSpan f, Flight& flight, std::vector<int>& thermalOfPhase) {
    const std::vector<TrackPoint>& pts = track.points;
    const std::vector<double>& t = k.t;
    thermalOfPhase.assign(c.phases.size(), -1);
    for (std::size_t n = 0; n < c.phases.size(); ++n) {
        const Phase& p = c.phases[n];
        // Circles of the launch or under engine are no thermal.
        if (p.first < free.launchEnd || p.first > free.approachStart) continue;
        std::size_t engine = 0;
        for (std::size_t i = p.first; i <= p.last; ++i)
            engine += free.engine[i - f.first];
        if (2 * engine > p.last - p.first + 1) continue;
        thermalOfPhase[n] = static_cast<int>(flight.thermals.size());
        Thermal th;
        th.start = pts[p.first].time;
        th.end = pts[p.last].time;
        th.gain = k.alt[p.last] - k.alt[p.first];
        th.base = k.alt[p.first] + track.heightOffset;
        th.climb = th.gain / (t[p.last] - t[p.first]);
        // The centre over whole circles, so that a part circle at either end does not pull
        // it aside; over the whole phase where no circle closed.
        std::size_t c0 = p.first, c1 = p.last;
        if (p.endCircle > p.firstCircle) {
            const double tStart = c.circles[p.firstCircle].end - c.circles[p.firstCircle].duration;
            const double tEnd = c.circles[p.endCircle - 1].end;
            while (c0 < p.last && t[c0] < tStart)
                ++c0;
            while (c1 > c0 && t[c1] > tEnd)
                --c1;
        }
        double lat = 0.0, lon = 0.0;
        for (std::size_t i = c0; i <= c1; ++i) {
            lat += pts[i].lat;
            lon += pts[i].lon - pts[c0].lon;
        }
        const double count = static_cast<double>(c1 - c0 + 1);
        th.lat = lat / count;
        th.lon = pts[c0].lon + lon / count;
        if (th.lon > 180.0) th.lon -= 360.0;
        if (th.lon < -180.0) th.lon += 360.0;
        flight.thermals.push_back(th);
    }
}

// Where a thermal sample's air came from depends on how far the column leans: in a thermal,
// the drift of the glider's circles and its climb around the sample, over about two circles
// (a pilot centring the column drifts with it, not with the wind); the flight's wind where no
// circle closed there.
class ThermalDrift {
public:
    ThermalDrift(const Kinematics& k, const Circling& c, const std::vector<int>& thermalOfPhase,
                 const std::vector<double>& wx, const std::vector<double>& wy,
                 const AnalysisSettings& s)
        : k_(k), c_(c), thermalOfPhase_(thermalOfPhase), wx_(wx), wy_(wy), s_(s) {}

    // For the interval ending at point i, in rising i.
    void at(std::size_t i, AirSample& sample) {
        while (phase_ < c_.phases.size() && c_.phases[phase_].last < i)
            ++phase_;
        if (phase_ == c_.phases.size() || c_.phases[phase_].first + 1 > i ||
            thermalOfPhase_[phase_] < 0)
            return;
        const Phase& p = c_.phases[phase_];
        if (phase_ != open_) {
            open_ = phase_;
            half_ = Period(c_, p, s_);
            a_ = b_ = p.first;
            circle_ = p.firstCircle;
        }
        const std::vector<double>& t = k_.t;
        const double mid = 0.5 * (t[i - 1] + t[i]);
        while (a_ < p.last && t[a_] < mid - half_)
            ++a_;
        if (b_ < i) b_ = i;
        while (b_ < p.last && t[b_ + 1] <= mid + half_)
            ++b_;
        const std::size_t a = std::min(a_, i - 1);
        sample.thermal = thermalOfPhase_[phase_];
        sample.climb =
            static_cast<float>(t[b_] > t[a] ? (k_.alt[b_] - k_.alt[a]) / (t[b_] - t[a]) : 0.0);
        // The circles overlapping the same span, each by how much of it they cover.
        while (circle_ < p.endCircle && c_.circles[circle_].end <= t[a])
            ++circle_;
        double weight = 0.0, east = 0.0, north = 0.0;
        for (std::size_t n = circle_; n < p.endCircle; ++n) {
            const Circle& cl = c_.circles[n];
            const double from = std::max(cl.end - cl.duration, t[a]), to = std::min(cl.end, t[b_]);
            if (from >= t[b_]) break;
            if (to <= from) continue;
            weight += to - from;
            east += (to - from) * cl.windX;
            north += (to - from) * cl.windY;
        }
        sample.driftEast = static_cast<float>(weight > 0.0 ? east / weight : wx_[i]);
        sample.driftNorth = static_cast<float>(weight > 0.0 ? north / weight : wy_[i]);
    }

private:
    const Kinematics& k_;
    const Circling& c_;
    const std::vector<int>& thermalOfPhase_;
    const std::vector<double>& wx_;
    const std::vector<double>& wy_;
    const AnalysisSettings& s_;
    std::size_t phase_ = 0, open_ = SIZE_MAX, a_ = 0, b_ = 0, circle_ = 0;
    double half_ = 0.0;
};

// One sample per interval of free flight, at its middle, with the mean of the two ends; none
// for a gap, or where the air is not known at an end.
void Samples(const Track& track, const Kinematics& k, const Scratch& sc, const FreeFlight& free,
             FlightSpan f, ThermalDrift& drift, Flight& flight) {
    const std::vector<TrackPoint>& pts = track.points;
    const std::vector<double>& air = sc.air;
    flight.air.reserve(free.approachStart > free.launchEnd ? free.approachStart - free.launchEnd
                                                           : 0);
    for (std::size_t i = free.launchEnd + 1; i <= free.approachStart; ++i) {
        const double seconds = k.t[i] - k.t[i - 1];
        if (free.engine[i - f.first] || free.engine[i - 1 - f.first]) {
            flight.engineSeconds += seconds;
            continue;
        }
        if (!sc.valid[i - 1] || !sc.valid[i] || sc.gapsUpTo[i] != sc.gapsUpTo[i - 1]) {
            flight.noAirSeconds += seconds;
            continue;
        }
        const TrackPoint& p = pts[i - 1];
        const TrackPoint& q = pts[i];
        AirSample& sample = flight.air.emplace_back(); // filled in place, as points are
        sample.lat = 0.5 * (p.lat + q.lat);
        sample.lon = std::abs(q.lon - p.lon) > 180.0 ? q.lon : 0.5 * (p.lon + q.lon);
        sample.seconds = seconds;
        sample.time = static_cast<double>(p.time) + 0.5 * sample.seconds;
        sample.airVz = 0.5 * (air[i - 1] + air[i]);
        sample.height = 0.5 * (k.alt[i - 1] + k.alt[i]) + track.heightOffset;
        drift.at(i, sample);
    }
}

// Identifies the flight whatever the log's file name: one multiply in the chain per point;
// the products of the fields run side by side.
std::uint64_t Fingerprint(const Track& track, FlightSpan f) {
    std::uint64_t h = Mix(f.end - f.first);
    for (std::size_t i = f.first; i < f.end; ++i) {
        const TrackPoint& p = track.points[i];
        const std::uint64_t w = static_cast<std::uint64_t>(p.time) * 0x9e3779b97f4a7c15ULL ^
                                Bits(p.lat) * 0xc2b2ae3d27d4eb4fULL ^
                                Bits(p.lon) * 0x165667b19e3779f9ULL ^
                                Bits(p.alt) * 0xd6e8feb86659fd93ULL;
        h = ((h << 23 | h >> 41) ^ w) * 0xff51afd7ed558ccdULL;
    }
    return Mix(h);
}

// The whole analysis of one track; every step in its order.
// Per point of the flight: within a circling phase.
void CirclingMask(FlightSpan f, const Circling& c, std::vector<unsigned char>& mask) {
    mask.assign(f.end - f.first, 0);
    for (const Phase& p : c.phases)
        std::fill(mask.begin() + static_cast<std::ptrdiff_t>(p.first - f.first),
                  mask.begin() + static_cast<std::ptrdiff_t>(p.last + 1 - f.first), 1);
}

// The whole analysis of one track; every step in its order. `decided` receives the aircraft
// of each flight.
void Analyse(const Track& track, const Named& named, const AnalysisSettings& s, Scratch& sc,
             std::vector<Flight>& flights, std::vector<Aircraft>& decided, bool& everMoved) {
    Prepare(track, sc.kin);
    const Kinematics& k = sc.kin;
    // Before the kind is known, circling in a sparse log is judged by the polar named.
    const Polar first = named.given   ? *named.given
                        : named.entry ? PolarOf(*named.entry)
                                      : DefaultPolar();
    for (const Span seg : Segments(track)) {
        for (const FlightSpan f : FindFlights(k, seg, s, sc.moving, sc.rest, everMoved)) {
            Flight flight;
            flight.takeoff = track.points[f.first].time;
            flight.landing = track.points[f.end - 1].time;
            Headings(k, f, s, sc.heading);
            FindCircling(k, sc.heading, f, first, s, sc.circling);
            CirclingMask(f, sc.circling, sc.inCircling);
            const Aircraft craft = Decide(named, Observe(k, f, sc.inCircling, sc.circling, s), s);
            const double interval = TypicalInterval(k, f);
            sc.free.launchEnd = LaunchEnd(k, f, sc.circling, craft, s);
            EngineRuns(track, k, f, s, sc.free);
            // A launch its engine ran in is a self-launch; runs after it are the sustainer's.
            if (std::find(sc.free.engine.begin(),
                          sc.free.engine.begin() +
                              static_cast<std::ptrdiff_t>(sc.free.launchEnd - f.first),
                          1) !=
                sc.free.engine.begin() + static_cast<std::ptrdiff_t>(sc.free.launchEnd - f.first))
                flight.selfLaunchSeconds = k.t[sc.free.launchEnd] - k.t[f.first];
            sc.free.approachStart = std::max(ApproachStart(k, f, craft, s), sc.free.launchEnd);
            WindAlongTrack(k, sc.heading, f, sc.circling, s, flight, sc);
            AirAlongTrack(k, sc.heading, f, sc.circling, sc.windX, sc.windY, craft, interval, s,
                          sc);
            PoweredWithoutSensor(track, k, f, craft, s, sc, flight);
            Thermals(track, k, sc.circling, sc.free, f, flight, sc.thermalOfPhase);
            ThermalDrift drift(k, sc.circling, sc.thermalOfPhase, sc.windX, sc.windY, s);
            Samples(track, k, sc, sc.free, f, drift, flight);
            flight.launchEnd = track.points[sc.free.launchEnd].time;
            flight.approachStart = track.points[sc.free.approachStart].time;
            flight.fingerprint = Fingerprint(track, f);
            flights.push_back(std::move(flight));
            decided.push_back(craft);
        }
    }
}

} // namespace

std::vector<Flight> AnalyseTrack(const Track& track, const Polar& polar,
                                 const AnalysisSettings& settings) {
    Scratch scratch;
    std::vector<Flight> flights;
    std::vector<Aircraft> decided;
    bool everMoved = false;
    Named named;
    named.given = polar;
    Analyse(track, named, settings, scratch, flights, decided, everMoved);
    return flights;
}

const char* KindBasisName(KindBasis basis) {
    switch (basis) {
    case KindBasis::Given:
        return "given polar";
    case KindBasis::Type:
        return "type";
    case KindBasis::Class:
        return "competition class";
    case KindBasis::Recorder:
        return "recorder";
    case KindBasis::Flight:
        return "flight";
    case KindBasis::Default:
        return "default";
    }
    return "";
}

LogAnalysis AnalyseLog(const Track& track, const AnalysisOptions& options) {
    thread_local Scratch scratch;
    thread_local std::vector<Aircraft> decided;
    LogAnalysis out;
    out.fixes = track.records;
    out.problems = track.problems;
    out.aircraftType = track.aircraftType;
    Named named;
    named.given = options.polar;
    if (!named.given) {
        named.entry = FindPolarEntry(out.aircraftType);
        named.competitionClass = KindOfCompetitionClass(track.competitionClass);
        named.recorder = RecorderKind(track.recorder);
    }
    decided.clear();
    bool everMoved = false;
    if (track.skipped.empty())
        Analyse(track, named, options.settings, scratch, out.flights, decided, everMoved);
    // The log is reported as the aircraft of its longest flight; a log without flights as its
    // header names it.
    const Aircraft* craft = nullptr;
    for (std::size_t i = 0; i < decided.size(); ++i)
        if (!craft || out.flights[i].landing - out.flights[i].takeoff >
                          out.flights[static_cast<std::size_t>(craft - decided.data())].landing -
                              out.flights[static_cast<std::size_t>(craft - decided.data())].takeoff)
            craft = &decided[i];
    const Aircraft header = Decide(named, Flown{}, options.settings);
    if (!craft) craft = &header;
    out.polar = craft->polar;
    out.polarName = craft->polarName;
    out.kind = craft->kind;
    out.kindBasis = craft->basis;
    out.defaultPolar = !named.given && craft->polarName.empty();
    if (!track.skipped.empty()) {
        out.skipped = track.skipped;
    } else if (out.flights.empty()) {
        out.skipped = everMoved ? "no flight: no stretch of movement lasts a minute"
                                : "no flight: the fixes never move";
    }
    return out;
}

namespace {

struct NamedSetting {
    const char* name;
    double value;
};

// Every setting with its name, in the order declared. A setting added to AnalysisSettings or
// WindSettings belongs here too, so that partials built with it set otherwise do not merge
// with others: the sizes below stop the build until the list is looked at.
// The settings of the flights, the kind of aircraft and circling.
std::vector<NamedSetting> FlightSettings(const AnalysisSettings& s) {
    return {
        {"restSpeed", static_cast<double>(s.restSpeed)},
        {"restClimb", static_cast<double>(s.restClimb)},
        {"restHalfWindow", static_cast<double>(s.restHalfWindow)},
        {"restSpread", static_cast<double>(s.restSpread)},
        {"minStopSeconds", static_cast<double>(s.minStopSeconds)},
        {"groundBand", static_cast<double>(s.groundBand)},
        {"liftOffBand", static_cast<double>(s.liftOffBand)},
        {"liftOffClimb", static_cast<double>(s.liftOffClimb)},
        {"liftOffHalfWindow", static_cast<double>(s.liftOffHalfWindow)},
        {"movingSpeed", static_cast<double>(s.movingSpeed)},
        {"speedHalfWindow", static_cast<double>(s.speedHalfWindow)},
        {"minFlightSeconds", static_cast<double>(s.minFlightSeconds)},
        {"driveSpeed", static_cast<double>(s.driveSpeed)},
        {"driveRise", static_cast<double>(s.driveRise)},
        {"circlingRate", static_cast<double>(s.circlingRate)},
        {"turnHalfWindow", static_cast<double>(s.turnHalfWindow)},
        {"headingSpeed", static_cast<double>(s.headingSpeed)},
        {"minCircleSeconds", static_cast<double>(s.minCircleSeconds)},
        {"maxCircleSeconds", static_cast<double>(s.maxCircleSeconds)},
        {"maxWind", static_cast<double>(s.maxWind)},
        {"minThermalSeconds", static_cast<double>(s.minThermalSeconds)},
        {"maxStraightInThermal", static_cast<double>(s.maxStraightInThermal)},
        {"sparseInterval", static_cast<double>(s.sparseInterval)},
        {"sparseCrawlFraction", static_cast<double>(s.sparseCrawlFraction)},
        {"sparseBankDegrees", static_cast<double>(s.sparseBankDegrees)},
        {"launchClimb", static_cast<double>(s.launchClimb)},
        {"launchHalfWindow", static_cast<double>(s.launchHalfWindow)},
        {"releaseClimb", static_cast<double>(s.releaseClimb)},
        {"launchStartSeconds", static_cast<double>(s.launchStartSeconds)},
        {"maxLaunchSeconds", static_cast<double>(s.maxLaunchSeconds)},
        {"launchTurnPeriod", static_cast<double>(s.launchTurnPeriod)},
        {"slowAircraftSpeed", static_cast<double>(s.slowAircraftSpeed)},
        {"towStraightness", static_cast<double>(s.towStraightness)},
        {"towSeconds", static_cast<double>(s.towSeconds)},
        {"towGain", static_cast<double>(s.towGain)},
        {"engineNoise", static_cast<double>(s.engineNoise)},
        {"engineRise", static_cast<double>(s.engineRise)},
        {"engineBeforeSeconds", static_cast<double>(s.engineBeforeSeconds)},
        {"engineAfterSeconds", static_cast<double>(s.engineAfterSeconds)},
        {"poweredWindow", static_cast<double>(s.poweredWindow)},
        {"poweredStraightness", static_cast<double>(s.poweredStraightness)},
        {"poweredLevel", static_cast<double>(s.poweredLevel)},
        {"poweredShare", static_cast<double>(s.poweredShare)},
        {"poweredSquare", static_cast<double>(s.poweredSquare)},
        {"poweredRevisit", static_cast<double>(s.poweredRevisit)},
        {"motorClimbAir", static_cast<double>(s.motorClimbAir)},
        {"approachHeight", static_cast<double>(s.approachHeight)},
        {"slowApproachHeight", static_cast<double>(s.slowApproachHeight)},
        {"maxApproachSeconds", static_cast<double>(s.maxApproachSeconds)},
        {"slowCircleSpeed", static_cast<double>(s.slowCircleSpeed)},
        {"fastCircleSpeed", static_cast<double>(s.fastCircleSpeed)},
        {"kindCircles", static_cast<double>(s.kindCircles)},
        {"slowStraightSpeed", static_cast<double>(s.slowStraightSpeed)},
        {"fastStraightSpeed", static_cast<double>(s.fastStraightSpeed)},
        {"kindStraightSeconds", static_cast<double>(s.kindStraightSeconds)},
        {"kindSpeedStep", static_cast<double>(s.kindSpeedStep)},
        {"paragliderTopFactor", static_cast<double>(s.paragliderTopFactor)},
        {"hangGliderTopFactor", static_cast<double>(s.hangGliderTopFactor)},
        {"gliderTopFactor", static_cast<double>(s.gliderTopFactor)},
        {"gliderTopSpeed", static_cast<double>(s.gliderTopSpeed)},
        {"lowSpeedFraction", static_cast<double>(s.lowSpeedFraction)},
        {"manoeuvreSink", static_cast<double>(s.manoeuvreSink)},
        {"slowManoeuvreSink", static_cast<double>(s.slowManoeuvreSink)},
        {"spiralRate", static_cast<double>(s.spiralRate)},
        {"spiralSink", static_cast<double>(s.spiralSink)},
        {"manoeuvreHalfWindow", static_cast<double>(s.manoeuvreHalfWindow)},
        {"bigEarsRate", static_cast<double>(s.bigEarsRate)},
        {"bigEarsAir", static_cast<double>(s.bigEarsAir)},
        {"bigEarsSpread", static_cast<double>(s.bigEarsSpread)},
        {"bigEarsSeconds", static_cast<double>(s.bigEarsSeconds)},
        {"velocityHalfWindow", static_cast<double>(s.velocityHalfWindow)},
        {"straightHalfWindow", static_cast<double>(s.straightHalfWindow)},
        {"gnssStraightHalfWindow", static_cast<double>(s.gnssStraightHalfWindow)},
        {"defaultCircleSeconds", static_cast<double>(s.defaultCircleSeconds)},
    };
}

// The settings of the wind.
std::vector<NamedSetting> WindSettingList(const AnalysisSettings& s) {
    return {
        {"wind.chordSeconds", static_cast<double>(s.wind.chordSeconds)},
        {"wind.maxChordSeconds", static_cast<double>(s.wind.maxChordSeconds)},
        {"wind.maxChordTurn", static_cast<double>(s.wind.maxChordTurn)},
        {"wind.minAirspeed", static_cast<double>(s.wind.minAirspeed)},
        {"wind.maxAirspeed", static_cast<double>(s.wind.maxAirspeed)},
        {"wind.maxWind", static_cast<double>(s.wind.maxWind)},
        {"wind.maxAirspeedWobble", static_cast<double>(s.wind.maxAirspeedWobble)},
        {"wind.maxTurnWobble", static_cast<double>(s.wind.maxTurnWobble)},
        {"wind.minCircleSamples", static_cast<double>(s.wind.minCircleSamples)},
        {"wind.unevenCircleWeight", static_cast<double>(s.wind.unevenCircleWeight)},
        {"wind.unjudgedCircleWeight", static_cast<double>(s.wind.unjudgedCircleWeight)},
        {"wind.minWindowSeconds", static_cast<double>(s.wind.minWindowSeconds)},
        {"wind.maxWindowSeconds", static_cast<double>(s.wind.maxWindowSeconds)},
        {"wind.windowStep", static_cast<double>(s.wind.windowStep)},
        {"wind.spreadChordSeconds", static_cast<double>(s.wind.spreadChordSeconds)},
        {"wind.minHeadingSpread", static_cast<double>(s.wind.minHeadingSpread)},
        {"wind.fullSpread", static_cast<double>(s.wind.fullSpread)},
        {"wind.minAirSpread", static_cast<double>(s.wind.minAirSpread)},
        {"wind.straightWeight", static_cast<double>(s.wind.straightWeight)},
        {"wind.heightScale", static_cast<double>(s.wind.heightScale)},
        {"wind.maxHeightGap", static_cast<double>(s.wind.maxHeightGap)},
        {"wind.timeScale", static_cast<double>(s.wind.timeScale)},
        {"wind.maxTimeGap", static_cast<double>(s.wind.maxTimeGap)},
        {"wind.holdHeight", static_cast<double>(s.wind.holdHeight)},
        {"wind.slopeHeight", static_cast<double>(s.wind.slopeHeight)},
        {"wind.evalSeconds", static_cast<double>(s.wind.evalSeconds)},
        {"wind.evalHeight", static_cast<double>(s.wind.evalHeight)},
    };
}

// The settings of the air along the track.
std::vector<NamedSetting> AirSettings(const AnalysisSettings& s) {
    return {
        {"straightNeedsWind", static_cast<double>(s.straightNeedsWind)},
        {"maxBankDegrees", static_cast<double>(s.maxBankDegrees)},
        {"gapIntervals", static_cast<double>(s.gapIntervals)},
        {"minGapSeconds", static_cast<double>(s.minGapSeconds)},
        {"pathSpeedInterval", static_cast<double>(s.pathSpeedInterval)},
    };
}

std::vector<NamedSetting> Settings(const AnalysisSettings& s) {
    std::vector<NamedSetting> all = FlightSettings(s);
    for (auto part : {WindSettingList(s), AirSettings(s)})
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
static_assert(sizeof(AnalysisSettings) == 840 && sizeof(WindSettings) == 216,
              "a setting was added: list it in Settings() and set the sizes");

} // namespace

std::string DescribeAnalysis(const AnalysisSettings& settings) {
    std::string text = "analysis " + std::to_string(kAnalysisVersion);
    const std::vector<NamedSetting> given = Settings(settings);
    const std::vector<NamedSetting> usual = Settings(AnalysisSettings{});
    const char* separator = " with ";
    for (std::size_t i = 0; i < given.size(); ++i) {
        // Bit for bit: a setting is the default or it is not.
        if (std::memcmp(&given[i].value, &usual[i].value, sizeof(double)) == 0) continue;
        char value[32];
        std::snprintf(value, sizeof value, "%.17g", given[i].value);
        text += separator;
        text += given[i].name;
        text += ' ';
        text += value;
        separator = ", ";
    }
    return text;
}

LogAnalysis ReadAndAnalyseLog(std::string_view bytes, const AnalysisOptions& options) {
    thread_local Track track;
    ReadLog(bytes, track);
    return AnalyseLog(track, options);
}

} // namespace flightlog
