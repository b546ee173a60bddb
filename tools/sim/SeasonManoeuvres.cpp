// The season flights' manoeuvres: the aircraft moves by the speeds the manoeuvre gives, the
// air read where each second starts.
#include "tools/sim/SimPilot.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace sim {

void SimPilot::move(double gx, double gy, double vz) {
    x_ += gx;
    y_ += gy;
    z_ += vz;
    t_ += 1.0;
    record();
}

void SimPilot::groundRun() {
    for (int i = 0; i < 18; ++i) {
        const double v = 30.0 * (i + 1) / 18.0;
        move(v * std::sin(heading_), v * std::cos(heading_), i > 14 ? 1.0 : 0.0);
    }
}

void SimPilot::towTo(double tx, double ty, double release, double fieldLevel,
                     bool releaseAtHeight) {
    int straight = 40; // climb out straight before turning towards the target
    for (int guard = 0; guard < 3600; ++guard) {
        const double d = distanceTo(tx, ty);
        if (z_ >= release && (releaseAtHeight || d < 300.0)) break;
        if (z_ > fieldLevel + 450.0 && d < 300.0) break;
        const double v = 33.0; // 120 km/h
        if (straight-- <= 0) turnTowards(headingTo(tx, ty, v), 6.0 * kDeg);
        double wx = 0, wy = 0;
        world_.wind(t_, x_, y_, z_, wx, wy);
        move(v * std::sin(heading_) + wx, v * std::cos(heading_) + wy,
             z_ < release ? 2.6 + 0.3 * world_.turbulence(t_) : 0.0);
    }
}

bool SimPilot::cruiseTo(double tx, double ty, double kmh, double stopAt) {
    const double v = kmh / 3.6;
    for (int guard = 0; guard < 4 * 3600; ++guard) {
        if (distanceTo(tx, ty) < stopAt) return true;
        if (z_ - world_.ground(x_, y_) < 180.0) return false;
        turnTowards(headingTo(tx, ty, v), 12.0 * kDeg);
        double wx = 0, wy = 0;
        world_.wind(t_, x_, y_, z_, wx, wy);
        move(v * std::sin(heading_) + wx, v * std::cos(heading_) + wy,
             world_.vertical(x_, y_, z_, t_) - sinkAt(kmh));
    }
    return false;
}

CircledClimb SimPilot::circleUp(double strength, double kmh, double bank, double leaveAt,
                                double cloudBase, const std::function<Point(double)>& column) {
    const double v = kmh / 3.6;
    const double radius = v * v / (kG * std::tan(bank));
    const double rate = v / radius; // radians a second
    // The circle starts tangent to the track; its centre drifts with the air.
    double cx = x_ + radius * std::sin(heading_ + turn_ * kPi / 2);
    double cy = y_ + radius * std::cos(heading_ + turn_ * kPi / 2);
    double bearing = heading_ - turn_ * kPi / 2; // of the glider seen from the centre
    const double sink = turnSink(kmh, bank);
    CircledClimb out;
    out.startZ = z_;
    out.start = static_cast<std::int64_t>(t_);
    double meanClimb = strength - sink;
    // Centring a column takes the first circle; the offset is what is left to centre.
    Point off{0.0, 0.0};
    if (column) {
        const auto [colX, colY] = column(z_);
        off = {cx - colX, cy - colY};
    }
    for (; out.seconds < 1800; ++out.seconds) {
        const int seconds = out.seconds;
        // Centring takes the first circle; the thermal weakens below the cloud base.
        const double centring = std::min(1.0, 0.45 + seconds / 36.0);
        const double nearBase = std::clamp((cloudBase - z_) / 300.0, 0.5, 1.0);
        const double air = strength * centring * nearBase + 0.35 * world_.turbulence(t_);
        const double climb = air - sink;
        // The pilot judges the climb over about a circle, not by one gust.
        meanClimb += (climb - meanClimb) / 20.0;
        if (z_ >= leaveAt || (seconds > 60 && meanClimb < 0.3)) break;
        if (column) {
            const double centred = std::max(0.0, 1.0 - seconds / 36.0);
            std::tie(cx, cy) = column(z_ + climb);
            cx += off.first * centred;
            cy += off.second * centred;
        } else {
            double wx = 0, wy = 0;
            world_.wind(t_, x_, y_, z_, wx, wy);
            cx += wx;
            cy += wy;
        }
        bearing += turn_ * rate;
        const double nx = cx + radius * std::sin(bearing), ny = cy + radius * std::cos(bearing);
        heading_ = bearing + turn_ * kPi / 2;
        move(nx - x_, ny - y_, climb);
        out.sumX += cx;
        out.sumY += cy;
    }
    heading_ = WrapAngle(heading_);
    return out;
}

void SimPilot::landAhead(double tx, double ty) {
    const double v = 95.0 / 3.6;
    for (int guard = 0; guard < 1200; ++guard) {
        const double above = z_ - world_.ground(x_, y_);
        if (above <= 0.5) break;
        const double d = distanceTo(tx, ty);
        double descent = 3.5;
        if (d > 150.0) {
            turnTowards(headingTo(tx, ty, v), 6.0 * kDeg);
            descent = std::clamp(above * v / d, 0.8, 3.5);
        }
        double wx = 0, wy = 0;
        world_.wind(t_, x_, y_, z_, wx, wy);
        move(v * std::sin(heading_) + wx, v * std::cos(heading_) + wy, -std::min(above, descent));
    }
    for (int i = 0; i < 20; ++i) {
        const double s = v * (1.0 - (i + 1) / 20.0);
        move(s * std::sin(heading_), s * std::cos(heading_), 0);
    }
    z_ = world_.ground(x_, y_);
}

} // namespace sim
