#pragma once
// The wind along one flight, from its track alone: the drift of full circles, and the ground
// velocities of straight flight wherever it changes heading at a steady airspeed (ridge beats,
// S-turns, the turns between glides), each measurement held by height and time. Pure
// functions of values; time and memory linear in the number of points. Standard C++.

#include <cstddef>
#include <numbers>
#include <vector>

namespace flightlog {

// Every threshold of the wind, each once. The defaults are what the builder uses.
struct WindSettings {
    // Ground velocity: the displacement over a chord of at least chordSeconds (shorter chords
    // of a 1 s log are mostly position noise), its arc restored from the turn along it. A
    // longer chord spans a gap in the log; one turning more than maxChordTurn cannot follow
    // the curve (a sparse log in a tight circle).
    double chordSeconds = 2.0;
    double maxChordSeconds = 12.0;
    double maxChordTurn = 2.0; // rad

    // What any measurement must look like: an airspeed between a paraglider's slowest flight
    // and a glider's fastest, a wind below a gale nobody flies in.
    double minAirspeed = 6.0;  // m/s, about 22 km/h
    double maxAirspeed = 80.0; // m/s, about 290 km/h
    double maxWind = 30.0;     // m/s

    // Steady airspeed: the ground velocities lie on a circle about the wind whose radius is
    // the airspeed; their RMS distance from it may be this much (noise, small speed changes).
    double maxAirspeedWobble = 1.0; // m/s

    // Circles. A turn flown unevenly carries the glider sideways in the air, so its drift is
    // not the wind: a turn rate 20 % off its mean drifts by about a tenth of the airspeed.
    // The air heading (ground velocity less the wind) of a steady circle turns linearly with
    // time; about it, an even turn wobbles by GPS noise only (a few hundredths of a radian),
    // a turn 20 % uneven by a seventh of a radian.
    double maxTurnWobble = 0.08;       // rad RMS
    std::size_t minCircleSamples = 5;  // fewer ground velocities cannot judge a circle
    double unevenCircleWeight = 0.5;   // an uneven circle: its velocity circle, trusted less
    double unjudgedCircleWeight = 0.5; // too few points to judge: its drift, trusted less

    // Straight flight: a window of minWindowSeconds to maxWindowSeconds over which the ground
    // track turns by at least minHeadingSpread (directions of chords of spreadChordSeconds,
    // long enough that GPS noise does not fake a turn). Once there, the window grows until
    // the track has turned by fullSpread or reaches its longest. A window starts every
    // windowStep: the cost is linear in the points, about maxWindowSeconds / windowStep per
    // point. The wind changes over many minutes; a measurement every half minute follows it,
    // and a fit every few seconds would cost more than the rest of the analysis.
    double minWindowSeconds = 30.0;
    double maxWindowSeconds = 120.0;
    double windowStep = 30.0;
    double spreadChordSeconds = 5.0;
    double minHeadingSpread = std::numbers::pi / 2.0; // 90 degrees
    double fullSpread = std::numbers::pi;             // 180 degrees
    // Over less than this of air heading a velocity circle is no better than a guess: its
    // centre slides along the arc's axis with any change of airspeed.
    double minAirSpread = std::numbers::pi / 3.0; // 60 degrees
    double straightWeight = 0.5; // of a window over half a turn, against a steady circle's 1

    // Along the track: a measurement counts by 1 / (1 + (d / scale)²), tapered to nothing at
    // the largest gap, in height and in time alike. The wind shears with height far more than
    // it changes over an hour, so height weighs first.
    double heightScale = 300.0;   // m
    double maxHeightGap = 1500.0; // m
    double timeScale = 1800.0;    // s
    double maxTimeGap = 3600.0;   // s
    // The wind is known at a point with a measurement within holdHeight of it (and the time
    // gap), or with measurements both above and below it within the gaps, between which it is
    // interpolated. Further above or below everything measured it is unknown: the shear is.
    double holdHeight = 500.0; // m
    // The wind is fitted as a straight line in height about each point, so that between a
    // thermal low down and one high up it follows the shear whatever their number of circles.
    // The slope is held back as if every measurement lay this far from the point as well:
    // measurements spread over less height than that cannot tilt the line much.
    double slopeHeight = 150.0; // m
    // The wind is worked out at points this far apart in time or height and interpolated
    // between them: it changes more slowly than that.
    double evalSeconds = 30.0;
    double evalHeight = 50.0; // m
};

// One measurement of the wind: when and at what altitude it held, how much to trust it.
struct WindMeasurement {
    double time = 0.0;  // s, as the track's times
    double alt = 0.0;   // m
    double east = 0.0;  // m/s the air moves east
    double north = 0.0; // m/s the air moves north
    double weight = 0.0;
};

// The track of one flight, points [first, end) of arrays indexed like the track's points,
// their times rising.
struct WindTrack {
    const double* t = nullptr;   // s
    const double* x = nullptr;   // m east
    const double* y = nullptr;   // m north
    const double* alt = nullptr; // m
    // Unwrapped direction of the track, radians, of the chord from the point before, from any
    // starting value (as the analysis's headings): circling adds 2 pi per turn. Only its
    // changes are used.
    const double* heading = nullptr;
    const unsigned char* circling = nullptr; // per point: in a circling phase (may be null)
    std::size_t first = 0, end = 0;
};

// A full circle found by the analysis: over [start, end] the heading turned by 2 pi, and the
// track moved by drift x (end - start).
struct WindCircle {
    double start = 0.0, end = 0.0;            // s
    double driftEast = 0.0, driftNorth = 0.0; // m/s
    double alt = 0.0;                         // m, its mean altitude
};

// Appends a measurement for every circle that can be trusted. A steady circle gives the mean
// of its drift and the centre of its ground velocities (both the wind); an uneven one only
// the centre, which does not depend on the turn rate, at unevenCircleWeight; a circle whose
// airspeed wandered or whose figures are implausible gives none.
void CircleMeasurements(const WindTrack& track, const std::vector<WindCircle>& circles,
                        const WindSettings& settings, std::vector<WindMeasurement>& out);

// Appends measurements from the flight outside circling: wherever the ground velocity turns
// through minHeadingSpread at a steady airspeed, the ground velocities lie on a circle around
// the wind whose radius is the airspeed. Weighted by how much of that circle they cover and
// how closely they lie on it.
void StraightMeasurements(const WindTrack& track, const WindSettings& settings,
                          std::vector<WindMeasurement>& out);

// The wind at each point of [first, end), from the measurements in any order: near ones count
// more, by height and time, fitted as a line in height about the point and held within the
// winds measured. known[i] = 0 where no measurement lies within holdHeight and maxTimeGap and
// none lie both above and below within maxHeightGap; there east and north are 0. The vectors grow
// to at least `end`; other points are left.
void WindAlong(const WindTrack& track, const std::vector<WindMeasurement>& measurements,
               const WindSettings& settings, std::vector<double>& east, std::vector<double>& north,
               std::vector<unsigned char>& known);

} // namespace flightlog
