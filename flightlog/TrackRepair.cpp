#include "flightlog/TrackRepair.h"

#include "mapfile/Geo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace flightlog {
namespace {

constexpr char kTimeBack[] = "time goes backwards; fix dropped";
constexpr char kTimeAhead[] = "time jumps ahead of the fixes around; fix dropped";
constexpr char kTimeRestart[] = "time goes back by hours and carries on: the fixes from here are "
                                "taken to be on the next day";
constexpr char kAltitudeJump[] = "absurd climb or sink from a broken altitude; fix dropped";
constexpr char kPositionJump[] = "position jumps at an absurd speed; fix dropped";
constexpr char kTrackRestart[] =
    "track broken by a jump in altitude or position; a new stretch starts here";
constexpr char kPressureStuck[] = "pressure altitude stuck at ";
constexpr char kPressureStuckAfter[] = " m while the GNSS altitude moves: GNSS altitude used";
// Never met unless a repair above fails: the track's promise is kept regardless.
constexpr char kOutOfOrder[] = "fix out of time order after the repair; fix dropped";

// Putting the times in order: a step back by more than kMidnightStep is the next day; by more
// than kRestartStep, followed by a rising run of kRestartFixes, a recorder restarted on the
// next day; runs of up to kShortRun fixes with wrong times are dropped.
constexpr std::size_t kShortRun = 5;
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kMidnightStep = 12 * 3600;
constexpr std::int64_t kRestartStep = 2 * 3600;
constexpr std::size_t kRestartFixes = 10;

void DropFixes(const std::vector<RawFix>& fixes, std::size_t from, std::size_t to, const char* why,
               ProblemList& problems) {
    for (std::size_t j = from; j < to; ++j)
        problems.add(why, fixes[j].line);
}

// The run behind a step back in time: the fixes rising from i, on the same date, while still
// behind last; returns where it ends, runLast the time of its last fix.
std::size_t RunBehind(const std::vector<RawFix>& fixes, std::size_t i, std::size_t dateEnd,
                      std::int64_t base, std::int64_t last, std::int64_t& runLast) {
    std::size_t end = i + 1;
    while (end < dateEnd && base + fixes[end].time < last && base + fixes[end].time > runLast)
        runLast = base + fixes[end++].time;
    return end;
}

// The first of the fixes kept ahead of time t, searched back from kept while they are few or
// span minutes that end at last.
std::size_t RunAhead(const std::vector<RawFix>& fixes, std::size_t kept, std::int64_t t,
                     std::int64_t last) {
    std::size_t first = kept, ahead = 0;
    while (first > 0 && fixes[first - 1].time > t &&
           (ahead <= kShortRun || last - fixes[first - 1].time <= kMaxGapSeconds)) {
        --first;
        ++ahead;
    }
    return first;
}

// Gives each fix its time from its date and second of the day, keeping the time strictly
// rising. Where the time steps back, the fixes on either side of the step decide what is out
// of line:
//  - a short run of fixes behind the step, after which the time carries on from before it,
//    is dropped (a lone fix behind);
//  - a short run of fixes before the step, ahead of the fixes after it, is dropped (a lone
//    fix ahead: otherwise every fix after it would be behind it), and so is a run of a few
//    minutes that the fixes on both sides of it follow closely;
//  - a step back of over 12 h is midnight: the day goes on;
//  - a step back of hours after which the time carries on rising is a restart on a later
//    day without a new date: the fixes from there go on the next day;
//  - any other step back drops the fixes behind it until the time has caught up.
void ResolveTimes(RawTrack& log, ProblemList& problems) {
    std::vector<RawFix>& fixes = log.fixes;
    const std::vector<DateChange>& dates = log.dates;
    const std::size_t n = fixes.size();
    std::size_t kept = 0, date = 0;
    std::size_t dateEnd = dates.size() > 1 ? dates[1].firstFix : n;
    std::int64_t base = dates[0].day * kDay; // the start of the day the fixes are on
    problems.breakRun();
    const auto drop = [&](std::size_t from, std::size_t to, const char* why) {
        DropFixes(fixes, from, to, why, problems);
    };
    for (std::size_t i = 0; i < n; ++i) {
        while (i >= dateEnd) {
            ++date;
            base = dates[date].day * kDay;
            dateEnd = date + 1 < dates.size() ? dates[date + 1].firstFix : n;
        }
        // Fixes before `kept` hold their times; from i on they still hold the second of day.
        RawFix& f = fixes[i];
        std::int64_t t = base + f.time;
        for (;;) {
            if (kept == 0 || t > fixes[kept - 1].time) {
                f.time = t;
                if (kept != i) fixes[kept] = f;
                ++kept;
                break;
            }
            const std::int64_t last = fixes[kept - 1].time;
            if (t == last) {
                problems.add(kTimeSame, f.line);
                break;
            }
            const std::int64_t step = last - t;
            std::int64_t runLast = t;
            const std::size_t end = RunBehind(fixes, i, dateEnd, base, last, runLast);
            const std::size_t run = end - i;
            const std::int64_t after = end < dateEnd ? base + fixes[end].time : -1;
            // The time carries on just after `last`: the run was out of line (a long run only
            // when the time jumps back to where it was, not when it rises to there).
            if (after > last && after - last <= kMaxGapSeconds &&
                (run <= kShortRun || after - runLast > kMaxGapSeconds)) {
                drop(i, end, kTimeBack);
                i = end - 1;
                break;
            }
            // The fixes kept ahead of this one are out of line if few, or if they span a few
            // minutes that fit between the fix before them and this one (a run logged with a
            // wrong time). A run longer than that is searched no further.
            const std::size_t first = RunAhead(fixes, kept, t, last);
            const std::size_t ahead = kept - first;
            const bool fitsBefore = first > 0 && fixes[first - 1].time <= t;
            const bool shortRun = ahead <= kShortRun && (first > 0 || run > ahead);
            // The run must fit between the fixes around it: as long as it lasts, and not over
            // the time they repeat (a recorder that logs again what it logged before).
            const bool shortSpan = fitsBefore && last - fixes[first].time <= kMaxGapSeconds &&
                                   t - fixes[first - 1].time <= kMaxGapSeconds &&
                                   t - fixes[first - 1].time > last - fixes[first].time;
            if ((shortRun && (first > 0 || step <= kMidnightStep)) || shortSpan) {
                drop(first, kept, kTimeAhead);
                kept = first;
                continue;
            }
            if (step > kMidnightStep && t + kDay > last) {
                base += kDay;
                t += kDay;
                continue;
            }
            if (step >= kRestartStep && run >= kRestartFixes && t + kDay > last) {
                problems.add(kTimeRestart, f.line);
                base += kDay;
                t += kDay;
                continue;
            }
            drop(i, end, kTimeBack);
            i = end - 1;
            break;
        }
    }
    fixes.resize(kept);
}

// The altitude a fix's height is taken from, the same source all log.
struct AltitudeSource {
    bool gnss = false;
    double offset = 0.0; // GNSS less pressure altitude, usually, in this log

    // A single pressure altitude of 0 is a gap in it: the GNSS altitude stands in.
    double of(const RawFix& f) const {
        if (gnss) return f.gnssAlt;
        return f.pressureAlt != 0 ? f.pressureAlt : f.gnssAlt - offset;
    }
};

// Whether the GNSS altitude over a run of fixes spreads over tens of metres, as in flight,
// rather than wandering a few metres, as on the ground.
bool GnssMoves(const RawFix* fixes, std::size_t n, std::vector<int>& altitudes) {
    constexpr int kMinSpread = 30; // m, between the 10th and the 90th percentile
    altitudes.clear();
    for (std::size_t i = 0; i < n; ++i)
        if (fixes[i].valid) altitudes.push_back(fixes[i].gnssAlt);
    if (altitudes.size() < 10) return false;
    const auto low = altitudes.begin() + static_cast<std::ptrdiff_t>(altitudes.size() / 10);
    const auto high = altitudes.begin() + static_cast<std::ptrdiff_t>(altitudes.size() * 9 / 10);
    std::nth_element(altitudes.begin(), low, altitudes.end());
    const int lowValue = *low;
    std::nth_element(altitudes.begin(), high, altitudes.end());
    return *high - lowValue >= kMinSpread;
}

// The longest run of fixes with one pressure altitude, if it spans a third of the log or
// more: such a run holds one of the fixes at every sixth of the log, so only the runs through
// those are measured, which in flight are a few fixes long. Gives its first fix and length.
std::size_t LongPressureRun(const std::vector<RawFix>& fixes, std::size_t& first) {
    const std::size_t n = fixes.size();
    std::size_t best = 0;
    for (std::size_t k = 1; k <= 5; ++k) {
        const std::size_t at = n * k / 6;
        if (at >= first && at < first + best) continue; // in the run found before
        const int value = fixes[at].pressureAlt;
        std::size_t from = at, to = at + 1;
        while (from > 0 && fixes[from - 1].pressureAlt == value)
            --from;
        while (to < n && fixes[to].pressureAlt == value)
            ++to;
        if (to - from > best) {
            best = to - from;
            first = from;
        }
    }
    return best * 3 >= n ? best : 0;
}

// Chooses where the altitude comes from: pressure altitude, unless the log has none (all or
// most fixes at 0), or it is stuck: one value over a third of the log or more while the GNSS
// altitude moves (a failed sensor; on the ground both stay flat). Then GNSS.
AltitudeSource ChooseAltitude(RawTrack& log, ProblemList& problems) {
    constexpr std::size_t kMinStuckFixes = 20;
    const std::vector<RawFix>& fixes = log.fixes;
    std::size_t zeroPressure = 0, both = 0;
    double difference = 0.0;
    for (const RawFix& f : fixes) {
        if (f.pressureAlt == 0) {
            ++zeroPressure;
        } else if (f.gnssAlt != 0 && f.valid) {
            ++both;
            difference += f.gnssAlt - f.pressureAlt;
        }
    }
    AltitudeSource source;
    source.gnss = zeroPressure * 2 > fixes.size();
    source.offset = both > 0 ? difference / static_cast<double>(both) : 0.0;
    if (source.gnss) return source;
    std::size_t stuck = 0;
    const std::size_t length = LongPressureRun(fixes, stuck);
    if (length >= kMinStuckFixes && fixes[stuck].pressureAlt != 0 &&
        GnssMoves(&fixes[stuck], length, log.scratch)) {
        problems.breakRun();
        problems.add(kPressureStuck, fixes[stuck].line, fixes[stuck].pressureAlt,
                     kPressureStuckAfter);
        source.gnss = true;
    }
    return source;
}

// Makes the track of the fixes: drops those whose altitude or position jumps at a speed no
// glider reaches, and marks where the track starts anew: at the first fix, after a long gap,
// and where a jump persists. `start` is added to the fixes' times.
void MakeTrack(const std::vector<RawFix>& fixes, std::int64_t start, const AltitudeSource& altitude,
               ProblemList& problems, std::vector<TrackPoint>& points) {
    constexpr double kMaxVerticalSpeed = 50.0; // m/s
    constexpr double kMaxGroundSpeed = 150.0;  // m/s
    constexpr int kMaxDroppedInARow = 5;
    int droppedInARow = 0;
    mapfile::EastMetres east;
    problems.breakRun();
    points.resize(fixes.size()); // and cut to the points kept
    std::size_t kept = 0;
    for (const RawFix& f : fixes) {
        const double alt = altitude.of(f);
        bool newSegment = kept == 0;
        if (!newSegment) {
            const TrackPoint& prev = points[kept - 1];
            if (f.time + start <= prev.time) {
                problems.add(kOutOfOrder, f.line);
                continue;
            }
            const double dt = static_cast<double>(f.time + start - prev.time);
            newSegment = dt > kMaxGapSeconds;
            if (!newSegment) {
                const double dy = (f.lat - prev.lat) * mapfile::kMetresPerDegree;
                east.at(f.lat);
                const double dx = east.of(f.lon - prev.lon);
                const bool altitudeJump = std::abs(alt - prev.alt) > kMaxVerticalSpeed * dt + 5.0;
                const bool positionJump = dx * dx + dy * dy > (kMaxGroundSpeed * dt + 20.0) *
                                                                  (kMaxGroundSpeed * dt + 20.0);
                if (altitudeJump || positionJump) {
                    if (droppedInARow < kMaxDroppedInARow) {
                        ++droppedInARow;
                        problems.add(altitudeJump ? kAltitudeJump : kPositionJump, f.line);
                        continue;
                    }
                    // The jump persists: it is the fixes before it that may be wrong, so the
                    // track goes on from here unconnected to them.
                    problems.add(kTrackRestart, f.line);
                    newSegment = true;
                }
            }
        }
        droppedInARow = 0;
        TrackPoint& q = points[kept++];
        q.time = f.time + start;
        q.lat = f.lat;
        q.lon = f.lon;
        q.alt = alt;
        q.engineNoise = f.engineNoise;
        q.enginePower = f.enginePower;
        q.line = f.line;
        q.newSegment = newSegment;
    }
    points.resize(kept);
}

// Satellite altitude, unlike pressure altitude, scatters by metres from fix to fix and now and
// then jumps by tens of metres for one or two fixes, within any limit of climb: to the analysis
// such a spike is a pull-up. A point further from the median of the five about it (in its
// stretch of track) than kGnssSpike plus kGnssRate per second to the farther of them is
// taken at that median: the noise stays, the spikes go.
void SmoothGnssSpikes(std::vector<TrackPoint>& points, std::vector<int>& scratch) {
    constexpr double kGnssSpike = 6.0; // m
    constexpr double kGnssRate = 3.0;  // m/s
    const std::size_t n = points.size();
    scratch.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        scratch[i] = static_cast<int>(std::lround(points[i].alt));
    std::size_t segment = 0; // first point of the current stretch
    for (std::size_t i = 0; i < n; ++i) {
        if (points[i].newSegment) segment = i;
        std::size_t end = i + 1;
        while (end < n && end < i + 3 && !points[end].newSegment)
            ++end;
        const std::size_t from = std::max(segment, i >= 2 ? i - 2 : 0);
        if (end - from < 5) continue;
        int window[5];
        std::copy(scratch.begin() + static_cast<std::ptrdiff_t>(from),
                  scratch.begin() + static_cast<std::ptrdiff_t>(end), window);
        std::nth_element(window, window + 2, window + 5);
        const double span = static_cast<double>(
            std::max(points[end - 1].time - points[i].time, points[i].time - points[from].time));
        if (std::abs(scratch[i] - window[2]) > kGnssSpike + kGnssRate * span)
            points[i].alt = window[2];
    }
}

} // namespace

void RepairTrack(RawTrack& raw, Track& track) {
    // Times rising on one date need no more than that date added.
    std::int64_t start = 0;
    if (raw.stepsBack || raw.dates.size() > 1)
        ResolveTimes(raw, raw.problems);
    else
        start = raw.dates[0].day * 86400;
    const AltitudeSource altitude = ChooseAltitude(raw, raw.problems);
    MakeTrack(raw.fixes, start, altitude, raw.problems, track.points);
    if (altitude.gnss) SmoothGnssSpikes(track.points, raw.scratch);
    track.gnssAltitude = altitude.gnss;
    track.heightOffset = altitude.gnss ? 0.0 : altitude.offset;
    track.engineSensor = false;
    if (raw.sensorsDeclared)
        for (const TrackPoint& q : track.points)
            track.engineSensor |= q.engineNoise >= 0 || q.enginePower >= 0;
}

} // namespace flightlog
