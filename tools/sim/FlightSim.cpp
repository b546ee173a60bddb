#include "tools/sim/FlightSim.h"

#include "mapfile/Geo.h"
#include "tools/sim/SimSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace sim {

namespace {

struct Fix {
    std::int64_t utc;
    double lat, lon, pressureAlt, gnssAlt;
    int accuracy, satellites;
};

// One flight as it is flown, second by second.
class Flight {
public:
    Flight(const Sky& sky, std::uint32_t seed, int index, bool leaning = false)
        : leaning_(leaning), sky_(sky),
          rnd_((static_cast<std::uint64_t>(seed) << 32) ^
               (static_cast<std::uint64_t>(index) * 0x2545f4914f6cdd1dull) ^ 0x5eedu),
          sinkAir_(rnd_, 1100.0), gust_(rnd_, 4.0), gps_(rnd_, 30.0) {
        const double windSpeed = rnd_.uniform(0.0, 4.0); // m/s, up to about 15 km/h
        const double windFrom = rnd_.uniform(0.0, 2 * kPi);
        windX_ = -windSpeed * std::sin(windFrom);
        windY_ = -windSpeed * std::cos(windFrom);
        const int intervals[] = {1, 1, 2, 4};
        interval_ = intervals[rnd_.below(4)];
        circleKmh_ = rnd_.uniform(82.0, 98.0);
        bank_ = rnd_.uniform(38.0, 46.0) * kDeg;
        turn_ = rnd_.below(2) ? 1 : -1;
        cloudBase_ = rnd_.uniform(2300.0, 2900.0);
        pressureOffset_ = rnd_.uniform(-70.0, 70.0);
        gnssOffset_ = rnd_.uniform(-12.0, 12.0);
        if (leaning_) {
            const double speed = rnd_.uniform(3.0, 7.0), from = rnd_.uniform(0.0, 2 * kPi);
            shear_.east = -speed * std::sin(from);
            shear_.north = -speed * std::cos(from);
        }
    }

    const ShearedWind& shear() const { return shear_; }

    // One climb up a leaning column, and home.
    SimulatedFlight flyTrigger(int index, std::uint32_t seed) {
        SimulatedFlight out;
        const std::int64_t day = takeOff(index, seed, 10.5, shear_.east, shear_.north, out);
        const LandscapeThermal* th = aerotow();
        if (th) {
            double cx = 0, cy = 0;
            column(*th, z_, cx, cy);
            if (glideTo(cx, cy, 100.0, 60.0)) circle(*th, out);
        }
        const double groundHome = sky_.elevation(homeX_, homeY_);
        if (distanceTo(homeX_, homeY_) < reach(groundHome, 350.0)) {
            landedOut_ = !glideTo(homeX_, homeY_, 110.0, 1500.0);
            land(homeX_, homeY_);
        } else {
            landedOut_ = true;
            glideTo(x_ + 5000.0 * std::sin(heading_), y_ + 5000.0 * std::cos(heading_), 110.0,
                    300.0);
            land(x_ + 2000.0 * std::sin(heading_), y_ + 2000.0 * std::cos(heading_));
        }
        landed(index, day, out);
        return out;
    }

    SimulatedFlight fly(int index, std::uint32_t seed) {
        SimulatedFlight out;
        const std::int64_t day = takeOff(index, seed, 9.5, windX_, windY_, out);
        const LandscapeThermal* releasedIn = aerotow();
        if (releasedIn) {
            double tx = 0, ty = 0;
            thermalLocal(*releasedIn, tx, ty);
            visited_.push_back(releasedIn);
            if (glideTo(tx, ty, 100.0, 60.0)) circle(*releasedIn, out);
        }
        flyTask(out);
        landed(index, day, out);
        return out;
    }

private:
    // A summer's day and a time of take-off from `hour` (local, about) to two hours later, from
    // one of the landscape's airports, into the wind blowing towards (east, north): the ground
    // run done, ready for the tow. Returns the day.
    std::int64_t takeOff(int index, std::uint32_t seed, double hour, double windEast,
                         double windNorth, SimulatedFlight& out) {
        out.interval = interval_;
        const std::int64_t day = 20198 + (static_cast<std::int64_t>(index) * 11 + seed) % 140;
        dayStart_ = day * 86400;
        t_ = std::floor(static_cast<double>(dayStart_) + hour * 3600 + rnd_.uniform(0.0, 7200.0));
        startT_ = t_;
        const auto& airports = sky_.airports();
        const AirportCell home =
            airports[static_cast<std::size_t>(rnd_.below(static_cast<int>(airports.size())))];
        sky_.toLocal(sky_.rowLatitude(home.row), sky_.colLongitude(home.col), homeX_, homeY_);
        x_ = homeX_;
        y_ = homeY_;
        z_ = sky_.elevation(x_, y_);
        heading_ = std::atan2(-windEast, -windNorth) + rnd_.uniform(-0.3, 0.3);
        ground(rnd_.uniform(120.0, 300.0));
        out.takeoff = static_cast<std::int64_t>(t_);
        return day;
    }

    // The landing roll and the log written.
    void landed(int index, std::int64_t day, SimulatedFlight& out) {
        out.landing = static_cast<std::int64_t>(t_);
        ground(rnd_.uniform(90.0, 240.0));
        out.igc = write(index, day);
        out.fixes = static_cast<int>(fixes_.size());
        out.landedOut = landedOut_;
    }

    // The glider's sink in a turn: the polar at the speed of the same lift coefficient,
    // scaled by the load factor.
    double circlingSink() const {
        const double n = 1.0 / std::cos(bank_);
        return PolarSink(circleKmh_ / std::sqrt(n)) * std::pow(n, 1.5);
    }

    // Background vertical speed of the air between thermals: mostly gentle sink.
    double airBetweenThermals() const {
        return -0.45 + 0.3 * sinkAir_.at(x_ * 0.7 + y_ * 0.4) + 0.1 * gust_.at(t_);
    }

    void step(double vx, double vy, double vz) {
        x_ += vx;
        y_ += vy;
        z_ += vz;
        t_ += 1.0;
        record();
    }

    void record() {
        const auto s = static_cast<std::int64_t>(t_ - startT_);
        if (s % interval_ != 0) return;
        double lat = 0, lon = 0;
        // A little noise of the receiver: a few metres, wandering slowly.
        sky_.toLatLon(x_ + 1.5 * gps_.at(t_), y_ + 1.5 * gps_.at(t_ + 77.0), lat, lon);
        Fix f;
        f.utc = static_cast<std::int64_t>(t_);
        f.lat = lat;
        f.lon = lon;
        f.pressureAlt = z_ + pressureOffset_;
        f.gnssAlt = z_ + gnssOffset_ + 3.0 * gps_.at(t_ * 1.3);
        f.accuracy = 5 + static_cast<int>(3 * (1 + gps_.at(t_ * 0.5)));
        f.satellites = 8 + static_cast<int>(3 * (1 + gps_.at(t_ * 0.2)));
        fixes_.push_back(f);
    }

    void ground(double seconds) {
        z_ = sky_.elevation(x_, y_);
        for (int i = 0; i < static_cast<int>(seconds); ++i)
            step(0, 0, 0);
    }

    // Turns the heading towards want at no more than maxRate radians a second.
    void turnTowards(double want, double maxRate) {
        const double d = WrapAngle(want - heading_);
        heading_ += std::clamp(d, -maxRate, maxRate);
    }

    // The heading that makes the track over ground point at (tx, ty) against the wind.
    double headingTo(double tx, double ty, double airspeed) const {
        const double track = std::atan2(tx - x_, ty - y_);
        // Wind across the track, positive from left to right, is met by heading left.
        double wx = 0, wy = 0;
        windHere(wx, wy);
        const double cross = wx * std::cos(track) - wy * std::sin(track);
        return track - std::asin(std::clamp(cross / airspeed, -0.9, 0.9));
    }

    double distanceTo(double tx, double ty) const { return std::hypot(tx - x_, ty - y_); }

    // Ground run and tow behind a tow plane towards the nearest good thermal, released about
    // 600 m above the airfield.
    // Ground run and tow behind a tow plane to the nearest good thermal, released over it
    // 450 to 700 m above the airfield (the tow levels off if the thermal is far).
    const LandscapeThermal* aerotow() {
        const double fieldElevation = z_;
        for (int i = 0; i < 18; ++i) { // ground run
            const double v = 30.0 * (i + 1) / 18.0;
            step(v * std::sin(heading_), v * std::cos(heading_), i > 14 ? 1.0 : 0.0);
        }
        const LandscapeThermal* target = nearestThermal(1500.0, 40000.0);
        double tx = x_ + 4000 * std::sin(heading_), ty = y_ + 4000 * std::cos(heading_);
        if (target) thermalLocal(*target, tx, ty);
        const double release =
            std::max(fieldElevation, sky_.elevation(tx, ty)) + rnd_.uniform(550.0, 700.0);
        // A leaning column stands downwind of its trigger point at the release height.
        if (leaning_ && target) column(*target, release, tx, ty);
        int straight = 40; // climb out straight before turning towards the thermal
        for (int guard = 0; guard < 3600; ++guard) {
            const double d = distanceTo(tx, ty);
            if (z_ >= release && (!target || d < 300.0)) break;
            // No level tow to a leaning column, whose level end would read as a long line of
            // lift: released at the height, the glider glides there.
            if (leaning_ && z_ >= release) break;
            if (z_ > fieldElevation + 450.0 && d < 300.0) break;
            const double v = 33.0; // 120 km/h
            if (straight-- <= 0) turnTowards(headingTo(tx, ty, v), 6.0 * kDeg);
            double wx = 0, wy = 0;
            windHere(wx, wy);
            step(v * std::sin(heading_) + wx, v * std::cos(heading_) + wy,
                 z_ < release ? 2.6 + 0.3 * gust_.at(t_) : 0.0);
        }
        return target;
    }

    void thermalLocal(const LandscapeThermal& th, double& tx, double& ty) const {
        sky_.toLocal(sky_.rowLatitude(th.row), sky_.colLongitude(th.col), tx, ty);
    }

    const LandscapeThermal* nearestThermal(double minDist, double maxDist) const {
        const LandscapeThermal* best = nullptr;
        double bestD = maxDist;
        for (const auto& th : sky_.thermals()) {
            double tx = 0, ty = 0;
            thermalLocal(th, tx, ty);
            const double d = distanceTo(tx, ty);
            if (d >= minDist && d < bestD) {
                bestD = d;
                best = &th;
            }
        }
        return best;
    }

    // Metres the glider can cover from its height down to `arrival` above the ground there.
    double reach(double groundThere, double arrival) const {
        return std::max(0.0, (z_ - groundThere - arrival) * 15.0);
    }

    // Chooses the next thermal: the one that brings the glider nearest to the goal among those
    // it can reach, favouring strong ones.
    const LandscapeThermal* nextThermal(double gx, double gy) const {
        const LandscapeThermal* best = nullptr;
        double bestScore = -1e18;
        const double goalDist = distanceTo(gx, gy);
        for (const auto& th : sky_.thermals()) {
            if (std::find(visited_.begin(), visited_.end(), &th) != visited_.end()) continue;
            double tx = 0, ty = 0;
            thermalLocal(th, tx, ty);
            const double d = distanceTo(tx, ty);
            if (d < 2000.0 || d > 25000.0) continue;
            if (d > reach(sky_.elevation(tx, ty), 350.0)) continue;
            const double progress = goalDist - std::hypot(gx - tx, gy - ty);
            if (progress < 0.3 * d) continue; // no zigzag back and forth
            const double score = progress + 1200.0 * th.air - 0.1 * d;
            if (score > bestScore) {
                bestScore = score;
                best = &th;
            }
        }
        return best;
    }

    // The thermal in reach that lies nearest to the goal, whatever the progress.
    const LandscapeThermal* nearestToGoalInReach(double gx, double gy) const {
        const LandscapeThermal* best = nullptr;
        double bestD = 1e18;
        for (const auto& th : sky_.thermals()) {
            if (std::find(visited_.begin(), visited_.end(), &th) != visited_.end()) continue;
            double tx = 0, ty = 0;
            thermalLocal(th, tx, ty);
            const double d = distanceTo(tx, ty);
            if (d < 500.0 || d > reach(sky_.elevation(tx, ty), 300.0)) continue;
            const double toGoal = std::hypot(gx - tx, gy - ty);
            if (toGoal < bestD) {
                bestD = toGoal;
                best = &th;
            }
        }
        return best;
    }

    // Glides to (tx, ty); false when the glider had to land on the way.
    bool glideTo(double tx, double ty, double kmh, double stopAt) {
        const double v = kmh / 3.6;
        for (int guard = 0; guard < 4 * 3600; ++guard) {
            if (distanceTo(tx, ty) < stopAt) return true;
            if (z_ - sky_.elevation(x_, y_) < 180.0) return false;
            turnTowards(headingTo(tx, ty, v), 12.0 * kDeg);
            double wx = 0, wy = 0;
            windHere(wx, wy);
            step(v * std::sin(heading_) + wx, v * std::cos(heading_) + wy,
                 airBetweenThermals() - PolarSink(kmh));
        }
        return false;
    }

    // Circles in the thermal until near the cloud base or until the climb dies away.
    void circle(const LandscapeThermal& th, SimulatedFlight& out) {
        const double v = circleKmh_ / 3.6;
        const double radius = v * v / (kG * std::tan(bank_));
        const double rate = v / radius; // radians a second
        // The circle starts tangent to the track; its centre drifts with the wind.
        double cx = x_ + radius * std::sin(heading_ + turn_ * kPi / 2);
        double cy = y_ + radius * std::cos(heading_ + turn_ * kPi / 2);
        double bearing = heading_ - turn_ * kPi / 2; // of the glider seen from the centre
        const double sink = circlingSink();
        const double startZ = z_;
        const auto startT = static_cast<std::int64_t>(t_);
        double sumX = 0, sumY = 0;
        int seconds = 0;
        const double leaveAt = cloudBase_ - rnd_.uniform(80.0, 250.0);
        double meanClimb = th.air - sink;
        // A leaning column: the pilot centres it over the first circle, then stays in it.
        double offX = 0, offY = 0;
        if (leaning_) {
            double colX = 0, colY = 0;
            column(th, z_, colX, colY);
            offX = cx - colX;
            offY = cy - colY;
        }
        for (; seconds < 1800; ++seconds) {
            // Centring takes the first circle; the thermal weakens below the cloud base.
            const double centring = std::min(1.0, 0.45 + seconds / 36.0);
            const double nearBase = std::clamp((cloudBase_ - z_) / 300.0, 0.5, 1.0);
            const double air = th.air * centring * nearBase + 0.35 * gust_.at(t_);
            const double climb = air - sink;
            // The pilot judges the climb over about a circle, not by one gust.
            meanClimb += (climb - meanClimb) / 20.0;
            if (z_ >= leaveAt || (seconds > 60 && meanClimb < 0.3)) break;
            if (leaning_) {
                const double centred = std::max(0.0, 1.0 - seconds / 36.0);
                column(th, z_ + climb, cx, cy);
                cx += offX * centred;
                cy += offY * centred;
            } else {
                cx += windX_;
                cy += windY_;
            }
            bearing += turn_ * rate;
            const double nx = cx + radius * std::sin(bearing), ny = cy + radius * std::cos(bearing);
            heading_ = bearing + turn_ * kPi / 2;
            step(nx - x_, ny - y_, climb);
            sumX += cx;
            sumY += cy;
        }
        if (seconds >= 45) {
            FlownClimb c;
            c.start = startT;
            c.duration = seconds;
            sky_.toLatLon(sumX / seconds, sumY / seconds, c.lat, c.lon);
            c.gain = z_ - startZ;
            c.climb = c.gain / seconds;
            c.air = th.air;
            if (leaning_) {
                double tx = 0, ty = 0;
                thermalLocal(th, tx, ty);
                sky_.toLatLon(tx, ty, c.triggerLat, c.triggerLon);
                c.triggerGround = sky_.elevation(tx, ty);
                c.base = startZ;
                c.top = z_;
            }
            out.climbs.push_back(c);
        }
        heading_ = WrapAngle(heading_);
    }

    // An approach with airbrakes towards (tx, ty), steep enough to touch down there, and the
    // landing roll.
    void land(double tx, double ty) {
        const double v = 95.0 / 3.6;
        for (int guard = 0; guard < 1200; ++guard) {
            const double above = z_ - sky_.elevation(x_, y_);
            if (above <= 0.5) break;
            const double d = distanceTo(tx, ty);
            double descent = 3.5;
            if (d > 150.0) {
                turnTowards(headingTo(tx, ty, v), 6.0 * kDeg);
                descent = std::clamp(above * v / d, 0.8, 3.5);
            }
            double wx = 0, wy = 0;
            windHere(wx, wy);
            step(v * std::sin(heading_) + wx, v * std::cos(heading_) + wy,
                 -std::min(above, descent));
        }
        for (int i = 0; i < 20; ++i) {
            const double s = v * (1.0 - (i + 1) / 20.0);
            step(s * std::sin(heading_), s * std::cos(heading_), 0);
        }
        z_ = sky_.elevation(x_, y_);
    }

    void flyTask(SimulatedFlight& out) {
        // A triangle from home over two turn points, legs of 25 to 70 km, inside the map.
        double tpx[3], tpy[3];
        const double first = rnd_.uniform(0.0, 2 * kPi);
        const double side = rnd_.below(2) ? 1.0 : -1.0;
        double px = homeX_, py = homeY_;
        for (int k = 0; k < 2; ++k) {
            const double leg = rnd_.uniform(25000.0, 70000.0);
            const double dir = first + side * k * 2.0 * kPi / 3.0;
            px = std::clamp(px + leg * std::sin(dir), -125000.0, 125000.0);
            py = std::clamp(py + leg * std::cos(dir), -125000.0, 125000.0);
            tpx[k] = px;
            tpy[k] = py;
        }
        tpx[2] = homeX_;
        tpy[2] = homeY_;
        int goal = 0;
        const double homeBy = startT_ + 6.0 * 3600, giveUp = startT_ + 8.0 * 3600;
        for (int hop = 0; hop < 400 && t_ < giveUp; ++hop) {
            if (t_ > homeBy) goal = 2;
            while (goal < 2 && distanceTo(tpx[goal], tpy[goal]) < 2500.0)
                ++goal;
            // Final glide home once it can be made with height to spare.
            if (goal == 2 &&
                distanceTo(homeX_, homeY_) < reach(sky_.elevation(homeX_, homeY_), 350.0)) {
                const bool made = glideTo(homeX_, homeY_, 140.0, 1500.0);
                landedOut_ = !made;
                land(homeX_, homeY_);
                return;
            }
            // A turn point in reach with height to spare is flown to directly.
            if (goal < 2 && distanceTo(tpx[goal], tpy[goal]) <
                                reach(sky_.elevation(tpx[goal], tpy[goal]), 600.0)) {
                if (!glideTo(tpx[goal], tpy[goal], 120.0, 1000.0)) break;
                ++goal;
                continue;
            }
            const LandscapeThermal* th = nextThermal(tpx[goal], tpy[goal]);
            // No way on towards a turn point: the pilot gives it up for the next one.
            if (!th && goal < 2) {
                ++goal;
                continue;
            }
            // No way on home: land at an airfield in reach, if there is one.
            if (!th) {
                for (const AirportCell& a : sky_.airports()) {
                    double ax = 0, ay = 0;
                    sky_.toLocal(sky_.rowLatitude(a.row), sky_.colLongitude(a.col), ax, ay);
                    if (distanceTo(ax, ay) < reach(sky_.elevation(ax, ay), 350.0)) {
                        landedOut_ = !glideTo(ax, ay, 110.0, 1500.0);
                        land(ax, ay);
                        return;
                    }
                }
            }
            // Else the thermal in reach nearest home, else the nearest.
            if (!th) th = nearestToGoalInReach(tpx[goal], tpy[goal]);
            if (!th) th = nearestThermal(500.0, 1e9);
            if (!th) break;
            double tx = 0, ty = 0;
            thermalLocal(*th, tx, ty);
            // Faster towards strong thermals, slower when low.
            double kmh = std::clamp(95.0 + 20.0 * (th->air - circlingSink()), 95.0, 160.0);
            if (z_ - sky_.elevation(x_, y_) < 900.0) kmh = std::min(kmh, 105.0);
            if (!glideTo(tx, ty, kmh, 60.0)) break;
            visited_.push_back(th);
            // Still high: the pilot glides on rather than stopping to circle.
            if (z_ < cloudBase_ - 450.0) circle(*th, out);
        }
        landedOut_ = true;
        land(x_ + 2000.0 * std::sin(heading_), y_ + 2000.0 * std::cos(heading_));
    }

    std::string write(int index, std::int64_t day) const {
        int year = 0, month = 0, dom = 0;
        CivilFromDays(day, year, month, dom);
        std::string s;
        char line[160];
        auto put = [&](const char* text) {
            s += text;
            s += "\r\n";
        };
        std::snprintf(line, sizeof line, "AXVY%03d vyl-sample simulated flight", index % 1000);
        put(line);
        // Both forms of the date that recorders write.
        if (index % 2 == 0)
            std::snprintf(line, sizeof line, "HFDTE%02d%02d%02d", dom, month, year % 100);
        else
            std::snprintf(line, sizeof line, "HFDTEDATE:%02d%02d%02d,01", dom, month, year % 100);
        put(line);
        put("HFFXA035");
        std::snprintf(line, sizeof line, "HFPLTPILOTINCHARGE:Simulated Pilot %d", index + 1);
        put(line);
        put("HFGTYGLIDERTYPE:Standard class 15 m");
        std::snprintf(line, sizeof line, "HFGIDGLIDERID:D-S%03d", index % 1000);
        put(line);
        put("HFDTMGPSDATUM:WGS84");
        put("HFFTYFRTYPE:vyl-sample,simulator");
        const bool extensions = index % 3 != 2;
        if (extensions) put("I023638FXA3940SIU");
        for (const Fix& f : fixes_) {
            std::string b = BRecord(f.utc - dayStart_, f.lat, f.lon, f.pressureAlt, f.gnssAlt);
            if (extensions) {
                std::snprintf(line, sizeof line, "%03d%02d", f.accuracy, f.satellites);
                b += line;
            }
            s += b;
            s += "\r\n";
        }
        return s;
    }

    // The wind where the glider is: the same everywhere, or sheared with its height above the
    // ground below it.
    void windHere(double& wx, double& wy) const {
        if (!leaning_) {
            wx = windX_;
            wy = windY_;
            return;
        }
        const double f = shear_.factor(z_ - sky_.elevation(x_, y_));
        wx = shear_.east * f;
        wy = shear_.north * f;
    }

    // Where the column of a thermal stands at altitude z: its air rose from the thermal's cell
    // at the thermal's climb and drifted with the wind meanwhile.
    void column(const LandscapeThermal& th, double z, double& x, double& y) const {
        thermalLocal(th, x, y);
        double dx = 0, dy = 0;
        shear_.drift(z - sky_.elevation(x, y), th.air, dx, dy);
        x += dx;
        y += dy;
    }

    const bool leaning_;
    ShearedWind shear_;
    const Sky& sky_;
    Random rnd_;
    Wobble sinkAir_, gust_, gps_;
    double windX_ = 0, windY_ = 0;
    int interval_ = 1;
    double circleKmh_ = 90, bank_ = 0.75;
    int turn_ = 1;
    double cloudBase_ = 2500, pressureOffset_ = 0, gnssOffset_ = 0;
    std::int64_t dayStart_ = 0;
    double t_ = 0, startT_ = 0;
    double x_ = 0, y_ = 0, z_ = 0, heading_ = 0;
    double homeX_ = 0, homeY_ = 0;
    std::vector<const LandscapeThermal*> visited_;
    bool landedOut_ = false;
    std::vector<Fix> fixes_;
};

} // namespace

double PolarSink(double kmh) {
    // The parabola through (80, 0.63), (120, 1.0), (160, 1.8).
    const double a = 0.43 / 3200.0;
    const double b = (1.8 - 0.63) / 80.0 - 2.0 * a * 120.0;
    const double c = 1.0 - a * 120.0 * 120.0 - b * 120.0;
    return a * kmh * kmh + b * kmh + c;
}

Sky::Sky(std::uint32_t seed, const DemoSpec& demo)
    : header_(DemoHeader(demo)), terrain_(seed, demo.ridges), thermals_(FindThermals(terrain_)),
      airports_(DemoAirports(terrain_)) {
    // The ellipsoid's radii of curvature at the centre, so that speeds in the logs are true.
    metresPerDegLat_ = mapfile::MeridionalRadius(centreLat()) * kDeg;
    metresPerDegLon_ =
        mapfile::PrimeVerticalRadius(centreLat()) * std::cos(centreLat() * kDeg) * kDeg;
}

double Sky::rowLatitude(double row) const {
    return mapfile::RowLatitude(header_, row);
}

double Sky::colLongitude(double col) const {
    return mapfile::ColLongitude(header_, col);
}

void Sky::toLocal(double lat, double lon, double& x, double& y) const {
    x = (lon - centreLon()) * metresPerDegLon_;
    y = (lat - centreLat()) * metresPerDegLat_;
}

void Sky::toLatLon(double x, double y, double& lat, double& lon) const {
    lat = centreLat() + y / metresPerDegLat_;
    lon = centreLon() + x / metresPerDegLon_;
}

double Sky::elevation(double x, double y) const {
    double lat = 0, lon = 0;
    toLatLon(x, y, lat, lon);
    return GroundElevation(terrain_,
                           static_cast<int>(std::lround(mapfile::LatitudeRow(header_, lat))),
                           static_cast<int>(std::lround(mapfile::LongitudeCol(header_, lon))));
}

SimulatedFlight SimulateFlight(const Sky& sky, std::uint32_t seed, int index) {
    Flight flight(sky, seed, index);
    return flight.fly(index, seed);
}

SimulatedFlight SimulateTriggerFlight(const Sky& sky, std::uint32_t seed, int index,
                                      ShearedWind& wind) {
    Flight flight(sky, seed ^ 0x7219u, index, true);
    wind = flight.shear();
    return flight.flyTrigger(index, seed);
}

} // namespace sim
