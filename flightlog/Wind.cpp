#include "flightlog/Wind.h"

#include "flightlog/FastMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace flightlog {
namespace {

constexpr double kPi = std::numbers::pi;

// The angle (rad) plus whole turns that lies within half a turn of `near`. The track's
// direction unwrapped over a long thermal lies hundreds of turns from any atan2: the turns
// are added at once, and the loops only settle the boundary.
double Unwrapped(double angle, double near) {
    angle += 2.0 * kPi * std::nearbyint((near - angle) / (2.0 * kPi));
    while (angle - near > kPi)
        angle -= 2.0 * kPi;
    while (angle - near < -kPi)
        angle += 2.0 * kPi;
    return angle;
}

// A ground velocity, m/s, at the middle of its chord.
struct Sample {
    double t, east, north;
};

// Direction of the track at point i: the mean of the chords either side of it.
double Tangent(const WindTrack& tr, std::size_t i) {
    const std::size_t next = i + 1 < tr.end ? i + 1 : i;
    return 0.5 * (tr.heading[i] + tr.heading[next]);
}

// Ground velocities over chords in [a, b). A chord cuts the arc it spans: in a steady turn
// through angle d it is shorter than the arc by sin(d/2) / (d/2), as much at 4 s in a circle
// as a 4 % slower airspeed, and along the chord's own direction, so it is restored.
void Velocities(const WindTrack& tr, std::size_t a, std::size_t b, const WindSettings& s,
                std::vector<Sample>& out) {
    out.clear();
    std::size_t j = a;
    for (std::size_t i = a; i < b; ++i) {
        if (j <= i) j = i + 1;
        while (j < b && tr.t[j] - tr.t[i] < s.chordSeconds)
            ++j;
        if (j >= b) break;
        const double dt = tr.t[j] - tr.t[i];
        if (dt > s.maxChordSeconds) continue;
        const double turn = Tangent(tr, j) - Tangent(tr, i);
        if (std::abs(turn) > s.maxChordTurn) continue;
        // x / sin x by its series, within 3e-5 up to the largest half turn (1 rad): a sine per
        // velocity was a tenth of the wind's cost.
        const double h2 = 0.25 * turn * turn;
        const double arc =
            1.0 +
            h2 * (1.0 / 6.0 + h2 * (7.0 / 360.0 + h2 * (31.0 / 15120.0 + h2 * 127.0 / 604800.0)));
        out.push_back({0.5 * (tr.t[i] + tr.t[j]), arc * (tr.x[j] - tr.x[i]) / dt,
                       arc * (tr.y[j] - tr.y[i]) / dt});
    }
}

// The circle the ground velocities lie on: its centre is the wind, its radius the airspeed.
struct Hodograph {
    bool ok = false;
    double east = 0.0, north = 0.0, airspeed = 0.0;
    double rms = 0.0;    // m/s: RMS distance of the velocities from the circle
    double spread = 0.0; // rad of air heading covered, at most 2 pi
    double wobble = 0.0; // rad RMS of the air heading about a steady turn in time
};

// Sum of squared distances of the velocities from the circle. (Velocities are far from
// overflow: sqrt is several times faster than hypot, and this runs for every window.)
double Cost(const std::vector<Sample>& p, double ce, double cn, double r) {
    double sum = 0.0;
    for (const Sample& q : p) {
        const double du = q.east - ce, dv = q.north - cn;
        const double d = std::sqrt(du * du + dv * dv) - r;
        sum += d * d;
    }
    return sum;
}

// Solves the 3 x 3 system m x = v in place of v; false when it is singular.
bool Solve3(double m[3][3], double v[3]) {
    for (int c = 0; c < 3; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 3; ++r)
            if (std::abs(m[r][c]) > std::abs(m[pivot][c])) pivot = r;
        if (!(std::abs(m[pivot][c]) > 1e-12)) return false;
        std::swap(m[c], m[pivot]);
        std::swap(v[c], v[pivot]);
        for (int r = c + 1; r < 3; ++r) {
            const double k = m[r][c] / m[c][c];
            for (int j = c; j < 3; ++j)
                m[r][j] -= k * m[c][j];
            v[r] -= k * v[c];
        }
    }
    for (int c = 2; c >= 0; --c) {
        for (int j = c + 1; j < 3; ++j)
            v[c] -= m[c][j] * v[j];
        v[c] /= m[c][c];
    }
    return true;
}

// Cost() and, in the same pass, the Gauss-Newton equations m x = v for the step from there:
// each step is one pass over the velocities, whose equations serve the next.
double Equations(const std::vector<Sample>& p, double ce, double cn, double r, double m[3][3],
                 double v[3]) {
    for (int a = 0; a < 3; ++a) {
        v[a] = 0.0;
        for (int b = 0; b < 3; ++b)
            m[a][b] = 0.0;
    }
    double sum = 0.0;
    for (const Sample& q : p) {
        const double du = q.east - ce, dv = q.north - cn;
        const double d = std::sqrt(du * du + dv * dv);
        const double off = d - r;
        sum += off * off;
        if (!(d > 0.0)) continue;
        const double inverse = 1.0 / d;
        const double j[3] = {-du * inverse, -dv * inverse, -1.0};
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b)
                m[a][b] += j[a] * j[b];
            v[a] -= j[a] * off;
        }
    }
    return sum;
}

// The algebraic fit draws the circle smaller than it is where the velocities cover only part
// of it (a ridge beat's two legs and the turn between): a few Gauss-Newton steps on the
// distances themselves take it to the geometric fit.
void Refine(const std::vector<Sample>& p, Hodograph& h) {
    double m[3][3], v[3], next[3][3], nextV[3];
    double cost = Equations(p, h.east, h.north, h.airspeed, m, v);
    for (int iteration = 0; iteration < 10; ++iteration) {
        if (!Solve3(m, v)) return;
        // The whole step; halved while it does not lower the cost.
        double step = 1.0;
        double trial = Equations(p, h.east + v[0], h.north + v[1], h.airspeed + v[2], next, nextV);
        bool whole = true;
        while (!(trial < cost)) {
            step *= 0.5;
            if (!(step > 1e-3)) return;
            trial = Cost(p, h.east + step * v[0], h.north + step * v[1], h.airspeed + step * v[2]);
            whole = false;
        }
        cost = trial;
        h.east += step * v[0];
        h.north += step * v[1];
        h.airspeed += step * v[2];
        // A millimetre a second of wind is far below what any of it is known to.
        if (std::abs(step * v[0]) + std::abs(step * v[1]) < 1e-3) return;
        if (whole) {
            std::copy(&next[0][0], &next[0][0] + 9, &m[0][0]);
            std::copy(nextV, nextV + 3, v);
        } else {
            Equations(p, h.east, h.north, h.airspeed, m, v);
        }
    }
}

Hodograph Fit(const std::vector<Sample>& p) {
    Hodograph h;
    const std::size_t n = p.size();
    if (n < 3) return h;
    double me = 0.0, mn = 0.0;
    for (const Sample& q : p) {
        me += q.east;
        mn += q.north;
    }
    me /= static_cast<double>(n);
    mn /= static_cast<double>(n);
    // The algebraic fit: least squares of u² + v² + D u + E v + F over the velocities about
    // their mean, where it is one 2 x 2 system (the sums of u and v vanish). With residuals
    // small against the radius it is the geometric fit.
    double suu = 0.0, suv = 0.0, svv = 0.0, suz = 0.0, svz = 0.0, sz = 0.0;
    for (const Sample& q : p) {
        const double u = q.east - me, v = q.north - mn, z = u * u + v * v;
        suu += u * u;
        suv += u * v;
        svv += v * v;
        suz += u * z;
        svz += v * z;
        sz += z;
    }
    const double det = suu * svv - suv * suv;
    // Velocities along a line (no turn) leave the centre anywhere on its normal.
    if (!(det > 1e-6 * (suu + svv) * (suu + svv)) || !(suu + svv > 0.0)) return h;
    const double d = -(svv * suz - suv * svz) / det;
    const double e = -(suu * svz - suv * suz) / det;
    const double f = -sz / static_cast<double>(n);
    const double cu = -0.5 * d, cv = -0.5 * e;
    const double r2 = cu * cu + cv * cv - f;
    if (!(r2 > 0.0)) return h;
    h.east = me + cu;
    h.north = mn + cv;
    h.airspeed = std::sqrt(r2);
    Refine(p, h);
    // Air headings in the order flown, unwrapped; the wobble about a straight line in time.
    double sq = 0.0, lo = 0.0, hi = 0.0, last = 0.0;
    double st = 0.0, sa = 0.0, stt = 0.0, sta = 0.0, saa = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const double u = p[k].east - h.east, v = p[k].north - h.north;
        const double dist = std::sqrt(u * u + v * v);
        sq += (dist - h.airspeed) * (dist - h.airspeed);
        double angle = FastAtan2(u, v);
        if (k > 0) angle = Unwrapped(angle, last);
        last = angle;
        lo = k == 0 ? angle : std::min(lo, angle);
        hi = k == 0 ? angle : std::max(hi, angle);
        const double t = p[k].t - p[0].t;
        st += t;
        sa += angle;
        stt += t * t;
        sta += t * angle;
        saa += angle * angle;
    }
    const double dn = static_cast<double>(n);
    h.rms = std::sqrt(sq / dn);
    h.spread = std::min(hi - lo, 2.0 * kPi);
    const double vt = stt - st * st / dn, va = saa - sa * sa / dn, cta = sta - st * sa / dn;
    const double residual = vt > 0.0 ? va - cta * cta / vt : va;
    h.wobble = std::sqrt(std::max(0.0, residual) / dn);
    h.ok = true;
    return h;
}

bool Plausible(const Hodograph& h, const WindSettings& s) {
    return h.ok && h.airspeed >= s.minAirspeed && h.airspeed <= s.maxAirspeed &&
           std::hypot(h.east, h.north) < s.maxWind && h.rms <= s.maxAirspeedWobble;
}

double MeanAlt(const WindTrack& tr, std::size_t a, std::size_t b) {
    double sum = 0.0;
    for (std::size_t i = a; i < b; ++i)
        sum += tr.alt[i];
    return b > a ? sum / static_cast<double>(b - a) : tr.alt[a];
}

// A weight that falls as 1 / (1 + (d / scale)²) and tapers to 0 at the gap, so that the wind
// does not jump as a measurement comes into reach: the taper and the denominator apart, as
// the weight of a measurement in height and time is one division. Given 1 / scale and 1 / gap.
struct Reach {
    double taper = 0.0, denominator = 1.0;
    Reach(double d, double inverseScale, double inverseGap) {
        const double q = d * inverseGap;
        if (!(q * q < 1.0)) return;
        taper = (1.0 - q * q) * (1.0 - q * q);
        const double r = d * inverseScale;
        denominator = 1.0 + r * r;
    }
};

} // namespace

void CircleMeasurements(const WindTrack& tr, const std::vector<WindCircle>& circles,
                        const WindSettings& s, std::vector<WindMeasurement>& out) {
    std::vector<Sample> samples;
    const double* begin = tr.t + tr.first;
    const double* end = tr.t + tr.end;
    for (const WindCircle& c : circles) {
        if (!(c.end > c.start)) continue;
        const std::size_t a =
            static_cast<std::size_t>(std::lower_bound(begin, end, c.start) - tr.t);
        const std::size_t b = static_cast<std::size_t>(std::upper_bound(begin, end, c.end) - tr.t);
        if (b <= a) continue;
        const double time = 0.5 * (c.start + c.end);
        const bool drift = std::hypot(c.driftEast, c.driftNorth) < s.maxWind;
        Velocities(tr, a, b, s, samples);
        if (samples.size() < s.minCircleSamples) {
            if (drift)
                out.push_back({time, c.alt, c.driftEast, c.driftNorth, s.unjudgedCircleWeight});
            continue;
        }
        const Hodograph h = Fit(samples);
        if (!Plausible(h, s)) continue;
        if (h.wobble <= s.maxTurnWobble && drift) {
            out.push_back(
                {time, c.alt, 0.5 * (c.driftEast + h.east), 0.5 * (c.driftNorth + h.north), 1.0});
        } else {
            out.push_back({time, c.alt, h.east, h.north, s.unevenCircleWeight});
        }
    }
}

void StraightMeasurements(const WindTrack& tr, const WindSettings& s,
                          std::vector<WindMeasurement>& out) {
    std::vector<Sample> samples;
    auto circling = [&](std::size_t i) { return tr.circling != nullptr && tr.circling[i] != 0; };
    // The direction of the chord of spreadChordSeconds ending at each point, taken once: the
    // windows overlap a dozen times. NaN where there is none.
    // Unwrapped along the whole track, as the windows would unwrap it: neighbouring chords
    // turn by far less than half a turn.
    std::vector<double> chordAngle(tr.end - tr.first, std::numeric_limits<double>::quiet_NaN());
    double previous = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t e = tr.first + 1, chord = tr.first; e < tr.end; ++e) {
        while (chord + 1 < e && tr.t[e] - tr.t[chord + 1] >= s.spreadChordSeconds)
            ++chord;
        if (tr.t[e] - tr.t[chord] < s.spreadChordSeconds) continue;
        const double dx = tr.x[e] - tr.x[chord], dy = tr.y[e] - tr.y[chord];
        if (dx == 0.0 && dy == 0.0) continue;
        double angle = FastAtan2(dx, dy);
        if (!std::isnan(previous)) angle = Unwrapped(angle, previous);
        chordAngle[e - tr.first] = previous = angle;
    }
    std::size_t start = tr.first;
    while (start < tr.end) {
        if (circling(start)) {
            ++start;
            continue;
        }
        // Grow the window until the track has turned far enough, or the window ends.
        const double t0 = tr.t[start];
        double lo = 0.0, hi = 0.0;
        bool any = false, enough = false;
        std::size_t stop = start + 1;
        for (std::size_t e = start + 1; e < tr.end; ++e) {
            if (circling(e) || tr.t[e] - t0 > s.maxWindowSeconds) break;
            stop = e + 1;
            // Chords that begin inside the window only.
            if (tr.t[e] - t0 < s.spreadChordSeconds) continue;
            const double angle = chordAngle[e - tr.first];
            if (std::isnan(angle)) continue;
            lo = any ? std::min(lo, angle) : angle;
            hi = any ? std::max(hi, angle) : angle;
            any = true;
            if (tr.t[e] - t0 >= s.minWindowSeconds && hi - lo >= s.minHeadingSpread) enough = true;
            if (enough && hi - lo >= s.fullSpread) break;
        }
        if (enough) {
            Velocities(tr, start, stop, s, samples);
            const Hodograph h = Fit(samples);
            if (Plausible(h, s) && h.spread >= s.minAirSpread) {
                // A velocity circle known over half a turn or more is as good as a circle's;
                // over a quarter turn about a third of that.
                const double cover = 1.0 - std::cos(0.5 * std::min(h.spread, kPi));
                const double fit =
                    1.0 / (1.0 + (h.rms / s.maxAirspeedWobble) * (h.rms / s.maxAirspeedWobble));
                const double mid = 0.5 * (tr.t[start] + tr.t[stop - 1]);
                out.push_back({mid, MeanAlt(tr, start, stop), h.east, h.north,
                               s.straightWeight * cover * fit});
            }
        }
        std::size_t next = start + 1;
        while (next < tr.end && tr.t[next] < t0 + s.windowStep)
            ++next;
        start = next;
    }
}

namespace {

// The wind at a point of the track: a weighted least-squares line of the measurements near it
// in time and height, wind = a + b (alt - alt_i), a the wind at the point. The points are asked
// for in time order, so the window of measurements only moves forward.
struct WindEstimate {
    double east = 0.0, north = 0.0;
    bool known = false;
};

class WindFit {
public:
    WindFit(const std::vector<WindMeasurement>& measurements, const WindSettings& settings)
        : m(measurements), s(settings), inverseHeightScale(1.0 / settings.heightScale),
          inverseHeightGap(1.0 / settings.maxHeightGap), inverseTimeScale(1.0 / settings.timeScale),
          inverseTimeGap(1.0 / settings.maxTimeGap) {}

    WindEstimate at(double t, double alt) {
        while (lo < m.size() && m[lo].time < t - s.maxTimeGap)
            ++lo;
        if (hi < lo) hi = lo;
        while (hi < m.size() && m[hi].time <= t + s.maxTimeGap)
            ++hi;
        // Weighted least squares of wind = a + b (alt - alt_i); a is the wind at the point.
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, se = 0.0, sn = 0.0, sde = 0.0, sdn = 0.0;
        double minE = 0.0, maxE = 0.0, minN = 0.0, maxN = 0.0;
        bool near = false, above = false, below = false;
        for (std::size_t k = lo; k < hi; ++k) {
            const WindMeasurement& w = m[k];
            const double dh = w.alt - alt;
            const Reach height(dh, inverseHeightScale, inverseHeightGap);
            if (!(height.taper > 0.0)) continue;
            const Reach time(w.time - t, inverseTimeScale, inverseTimeGap);
            const double weight =
                w.weight * height.taper * time.taper / (height.denominator * time.denominator);
            if (!(weight > 0.0)) continue;
            near = near || std::abs(dh) <= s.holdHeight;
            above = above || dh >= 0.0;
            below = below || dh <= 0.0;
            minE = s0 > 0.0 ? std::min(minE, w.east) : w.east;
            maxE = s0 > 0.0 ? std::max(maxE, w.east) : w.east;
            minN = s0 > 0.0 ? std::min(minN, w.north) : w.north;
            maxN = s0 > 0.0 ? std::max(maxN, w.north) : w.north;
            s0 += weight;
            s1 += weight * dh;
            s2 += weight * dh * dh;
            se += weight * w.east;
            sn += weight * w.north;
            sde += weight * dh * w.east;
            sdn += weight * dh * w.north;
        }
        WindEstimate out;
        if (!(s0 > 0.0) || !(near || (above && below))) return out;
        const double s2r = s2 + s0 * s.slopeHeight * s.slopeHeight;
        const double det = s0 * s2r - s1 * s1;
        // Beyond the measurements the line would guess: hold it within what was measured.
        out.east = std::clamp((s2r * se - s1 * sde) / det, minE, maxE);
        out.north = std::clamp((s2r * sn - s1 * sdn) / det, minN, maxN);
        out.known = true;
        return out;
    }

private:
    const std::vector<WindMeasurement>& m;
    const WindSettings& s;
    const double inverseHeightScale, inverseHeightGap;
    const double inverseTimeScale, inverseTimeGap;
    // The measurements within the time gap of the point.
    std::size_t lo = 0, hi = 0;
};

} // namespace

void WindAlong(const WindTrack& tr, const std::vector<WindMeasurement>& measurements,
               const WindSettings& s, std::vector<double>& east, std::vector<double>& north,
               std::vector<unsigned char>& known) {
    if (east.size() < tr.end) east.resize(tr.end);
    if (north.size() < tr.end) north.resize(tr.end);
    if (known.size() < tr.end) known.resize(tr.end);
    if (tr.first >= tr.end) return;
    std::vector<WindMeasurement> m;
    m.reserve(measurements.size());
    for (const WindMeasurement& w : measurements)
        if (w.weight > 0.0 && std::isfinite(w.time + w.alt + w.east + w.north + w.weight))
            m.push_back(w);
    std::sort(m.begin(), m.end(),
              [](const WindMeasurement& p, const WindMeasurement& q) { return p.time < q.time; });

    WindFit fit(m, s);
    auto estimate = [&](std::size_t i) { return fit.at(tr.t[i], tr.alt[i]); };
    auto put = [&](std::size_t i, const WindEstimate& e) {
        east[i] = e.known ? e.east : 0.0;
        north[i] = e.known ? e.north : 0.0;
        known[i] = e.known ? 1 : 0;
    };
    std::size_t p = tr.first;
    WindEstimate ep = estimate(p);
    put(p, ep);
    while (p + 1 < tr.end) {
        std::size_t q = p + 1;
        while (q + 1 < tr.end && tr.t[q] - tr.t[p] < s.evalSeconds &&
               std::abs(tr.alt[q] - tr.alt[p]) < s.evalHeight)
            ++q;
        const WindEstimate eq = estimate(q);
        const double span = tr.t[q] - tr.t[p];
        for (std::size_t i = p + 1; i < q; ++i) {
            const double f = span > 0.0 ? (tr.t[i] - tr.t[p]) / span : 1.0;
            if (ep.known && eq.known) {
                put(i, {ep.east + f * (eq.east - ep.east), ep.north + f * (eq.north - ep.north),
                        true});
            } else {
                put(i, f < 0.5 ? ep : eq);
            }
        }
        put(q, eq);
        p = q;
        ep = eq;
    }
}

} // namespace flightlog
