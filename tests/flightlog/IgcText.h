#pragma once
// Writes IGC text for the tests: single B records, and whole synthetic flights flown through
// the air (straight, circling, with wind) so that what the analysis finds can be checked
// against what was flown.

#include "mapfile/Geo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

namespace flightlog::test {

using mapfile::kMetresPerDegree;

// A B record for a time of day in seconds (wrapped to the day), signed degrees and altitudes.
inline std::string BRecord(long secondsOfDay, double lat, double lon, int pressureAlt, int gnssAlt,
                           char validity = 'A') {
    const long s = ((secondsOfDay % 86400) + 86400) % 86400;
    const long latThousandths = std::lround(std::abs(lat) * 60000.0);
    const long lonThousandths = std::lround(std::abs(lon) * 60000.0);
    char buf[96];
    auto alt = [](int v, char* out) {
        v = v < -9999 ? -9999 : v > 99999 ? 99999 : v;
        if (v < 0)
            std::snprintf(out, 16, "-%04d", -v);
        else
            std::snprintf(out, 16, "%05d", v);
    };
    char p[16], g[16];
    alt(pressureAlt, p);
    alt(gnssAlt, g);
    std::snprintf(buf, sizeof buf, "B%02ld%02ld%02ld%02ld%05ld%c%03ld%05ld%c%c%s%s", s / 3600,
                  s / 60 % 60, s % 60, latThousandths / 60000, latThousandths % 60000,
                  lat < 0 ? 'S' : 'N', lonThousandths / 60000, lonThousandths % 60000,
                  lon < 0 ? 'W' : 'E', validity, p, g);
    return buf;
}

// A glider flown second by second. Positions are metres east (x) and north (y) of the
// origin; the heading is from north, clockwise; the wind moves the glider over the ground.
class Flyer {
public:
    Flyer(double lat0, double lon0, long startSecondOfDay, double alt)
        : lat0_(lat0), lon0_(lon0), t_(startSecondOfDay), alt_(alt) {
        text_ = "AXXXTEST\r\nHFDTE150719\r\n";
    }

    void setWind(double east, double north) {
        windX_ = east;
        windY_ = north;
    }
    void setHeading(double degrees) { heading_ = degrees * std::numbers::pi / 180.0; }
    // Header lines, before the first fix: the aircraft type, and an engine-noise column.
    void setType(const std::string& type) { text_ += "HFGTYGLIDERTYPE:" + type + "\r\n"; }
    void recordEngineNoise() {
        text_ += "I013638ENL\r\n";
        engineNoise_ = 0;
    }
    void setEngineNoise(int level) { engineNoise_ = level; }
    // A fix every `seconds` only, as a recorder set to log sparsely writes them.
    void setInterval(int seconds) { interval_ = seconds; }
    // Straight, the airspeed changing evenly from `from` to `to` m/s through air rising at
    // `air` m/s; `sink` is the polar's sink at an airspeed in m/s.
    template <class Sink>
    void changeSpeed(int seconds, double from, double to, double air, Sink sink) {
        for (int i = 0; i < seconds; ++i) {
            const double v = from + (to - from) * (i + 1) / seconds;
            step(v, 0.0, air - sink(v), true);
        }
    }
    // On the ground: no wind drift, no climb.
    void stay(int seconds) {
        for (int i = 0; i < seconds; ++i)
            step(0.0, 0.0, 0.0, false);
    }
    // Rolling on the ground at a speed (m/s): taxiing, a car tow, a take-off or landing run.
    void roll(int seconds, double speed) {
        for (int i = 0; i < seconds; ++i)
            step(speed, 0.0, 0.0, false);
    }
    // Straight at an airspeed (m/s) with a vertical speed (m/s, up positive).
    void straight(int seconds, double airspeed, double vz) {
        for (int i = 0; i < seconds; ++i)
            step(airspeed, 0.0, vz, true);
    }
    // The recorder writes nothing for a while, the glider flies on straight.
    void silence(int seconds, double airspeed) {
        x_ += airspeed * std::sin(heading_) * seconds;
        y_ += airspeed * std::cos(heading_) * seconds;
        t_ += seconds;
    }
    // Turning at a constant rate: one full turn per `period` seconds, right if period > 0.
    void turn(int seconds, double airspeed, double period, double vz) {
        const double rate = 2.0 * std::numbers::pi / period;
        for (int i = 0; i < seconds; ++i)
            step(airspeed, rate, vz, true);
    }
    // Where the centre of a turn begun now lies, in degrees, in the air mass (it drifts).
    void turnCentre(double airspeed, double period, double& lat, double& lon) const {
        const double radius = airspeed * std::abs(period) / (2.0 * std::numbers::pi);
        const double side = period > 0 ? 1.0 : -1.0;
        const double cx = x_ + side * radius * std::cos(heading_);
        const double cy = y_ - side * radius * std::sin(heading_);
        lat = Lat(cy);
        lon = Lon(cx);
    }

    long time() const { return t_; }
    double alt() const { return alt_; }
    double lat() const { return Lat(y_); }
    double lon() const { return Lon(x_); }
    const std::string& text() const { return text_; }

private:
    double Lat(double y) const { return lat0_ + y / kMetresPerDegree; }
    double Lon(double x) const {
        return lon0_ + x / (kMetresPerDegree * std::cos(lat0_ * std::numbers::pi / 180.0));
    }

    // One second: the motion over it, then the fix at its end (the first fix is written at
    // the start). In the air, what the airspeed gives up goes into height and back, as
    // V^2 / 2g: a glider that slows to circle zooms up.
    void step(double airspeed, double rate, double vz, bool inAir) {
        if (inAir) {
            // No glider changes its speed at once: at most 3 m/s in a second, from the speed
            // it had on the ground too.
            airspeed = std::clamp(airspeed, lastAirspeed_ - 3.0, lastAirspeed_ + 3.0);
            alt_ += (lastAirspeed_ * lastAirspeed_ - airspeed * airspeed) / (2.0 * 9.80665);
        }
        lastAirspeed_ = airspeed;
        if (!started_) {
            emit();
            started_ = true;
        }
        const int sub = 10; // integrate the turn finely so circles close
        for (int k = 0; k < sub; ++k) {
            heading_ += rate / sub;
            x_ += (airspeed * std::sin(heading_) + (inAir ? windX_ : 0.0)) / sub;
            y_ += (airspeed * std::cos(heading_) + (inAir ? windY_ : 0.0)) / sub;
        }
        alt_ += vz;
        ++t_;
        emit();
    }

    void emit() {
        if (first_ < 0) first_ = t_;
        if ((t_ - first_) % interval_ != 0) return;
        const int a = static_cast<int>(std::lround(alt_));
        text_ += BRecord(t_, Lat(y_), Lon(x_), a, a + 50);
        if (engineNoise_ >= 0) {
            char enl[16];
            std::snprintf(enl, sizeof enl, "%03d", engineNoise_ < 999 ? engineNoise_ : 999);
            text_ += enl;
        }
        text_ += "\r\n";
    }

    double lat0_, lon0_;
    long t_;
    double alt_;
    double x_ = 0.0, y_ = 0.0, heading_ = 0.0;
    double windX_ = 0.0, windY_ = 0.0;
    bool started_ = false;
    double lastAirspeed_ = 0.0; // m/s
    int engineNoise_ = -1;      // -1: no engine-noise column
    int interval_ = 1;
    long first_ = -1;
    std::string text_;
};

} // namespace flightlog::test
