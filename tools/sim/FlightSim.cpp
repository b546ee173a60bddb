#include "tools/sim/FlightSim.h"

#include "mapfile/Geo.h"
#include "tools/sim/SimPilot.h"
#include "tools/sim/SimSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <optional>
#include <string>

namespace sim {

namespace {

// The air of a season flight over the landscape: mostly gentle sink between the thermals,
// gusts, and a wind the same everywhere or, leaning, sheared with the height above the ground.
class LandscapeAir : public World {
public:
    LandscapeAir(const Sky& sky, Random& rnd) : sky_(sky), sinkAir_(rnd, 1100.0), gust_(rnd, 4.0) {}

    double windX = 0, windY = 0;
    bool leaning = false;
    ShearedWind shear;

    double ground(double x, double y) const override { return sky_.elevation(x, y); }
    void wind(double, double x, double y, double z, double& wx, double& wy) const override {
        if (!leaning) {
            wx = windX;
            wy = windY;
            return;
        }
        const double f = shear.factor(z - sky_.elevation(x, y));
        wx = shear.east * f;
        wy = shear.north * f;
    }
    double vertical(double x, double y, double, double t) const override {
        return -0.45 + 0.3 * sinkAir_.at(x * 0.7 + y * 0.4) + 0.1 * gust_.at(t);
    }
    double turbulence(double t) const override { return gust_.at(t); }

private:
    const Sky& sky_;
    Wobble sinkAir_, gust_;
};

// One season flight as its pilot plans it: where to take off, which thermals to fly to and
// where to land; the SimPilot flies it.
class Flight {
public:
    Flight(const Sky& sky, std::uint32_t seed, int index, bool leaning = false)
        : sky_(sky), rnd_((static_cast<std::uint64_t>(seed) << 32) ^
                          (static_cast<std::uint64_t>(index) * 0x2545f4914f6cdd1dull) ^ 0x5eedu),
          air_(sky, rnd_), gps_(rnd_, 30.0) {
        const double windSpeed = rnd_.uniform(0.0, 4.0); // m/s, up to about 15 km/h
        const double windFrom = rnd_.uniform(0.0, 2 * kPi);
        air_.windX = -windSpeed * std::sin(windFrom);
        air_.windY = -windSpeed * std::cos(windFrom);
        const int intervals[] = {1, 1, 2, 4};
        interval_ = intervals[rnd_.below(4)];
        circleKmh_ = rnd_.uniform(82.0, 98.0);
        bank_ = rnd_.uniform(38.0, 46.0) * kDeg;
        turn_ = rnd_.below(2) ? 1 : -1;
        cloudBase_ = rnd_.uniform(2300.0, 2900.0);
        pressureOffset_ = rnd_.uniform(-70.0, 70.0);
        gnssOffset_ = rnd_.uniform(-12.0, 12.0);
        if (leaning) {
            air_.leaning = true;
            const double speed = rnd_.uniform(3.0, 7.0), from = rnd_.uniform(0.0, 2 * kPi);
            air_.shear.east = -speed * std::sin(from);
            air_.shear.north = -speed * std::cos(from);
        }
    }

    const ShearedWind& shear() const { return air_.shear; }

    // One climb up a leaning column, and home.
    SimulatedFlight flyTrigger(int index, std::uint32_t seed) {
        SimulatedFlight out;
        takeOff(index, seed, 10.5, air_.shear.east, air_.shear.north, out);
        SimPilot& p = *pilot_;
        const LandscapeThermal* th = aerotow();
        if (th) {
            const auto [cx, cy] = column(*th, p.z());
            if (p.cruiseTo(cx, cy, 100.0, 60.0)) circle(*th, out);
        }
        const double groundHome = sky_.elevation(homeX_, homeY_);
        if (p.distanceTo(homeX_, homeY_) < reach(groundHome, 350.0)) {
            landedOut_ = !p.cruiseTo(homeX_, homeY_, 110.0, 1500.0);
            p.landAhead(homeX_, homeY_);
        } else {
            landedOut_ = true;
            const double h = p.heading();
            p.cruiseTo(p.x() + 5000.0 * std::sin(h), p.y() + 5000.0 * std::cos(h), 110.0, 300.0);
            landAhead();
        }
        landed(index, out);
        return out;
    }

    SimulatedFlight fly(int index, std::uint32_t seed) {
        SimulatedFlight out;
        takeOff(index, seed, 9.5, air_.windX, air_.windY, out);
        const LandscapeThermal* releasedIn = aerotow();
        if (releasedIn) {
            const auto [tx, ty] = thermalLocal(*releasedIn);
            visited_.push_back(releasedIn);
            if (pilot_->cruiseTo(tx, ty, 100.0, 60.0)) circle(*releasedIn, out);
        }
        flyTask(out);
        landed(index, out);
        return out;
    }

private:
    // A summer's day and a time of take-off from `hour` (local, about) to two hours later, from
    // one of the landscape's airports, into the wind blowing towards (east, north): the ground
    // run done, ready for the tow.
    void takeOff(int index, std::uint32_t seed, double hour, double windEast, double windNorth,
                 SimulatedFlight& out) {
        out.interval = interval_;
        const std::int64_t day = 20198 + (static_cast<std::int64_t>(index) * 11 + seed) % 140;
        dayStart_ = day * 86400;
        const double start =
            std::floor(static_cast<double>(dayStart_) + hour * 3600 + rnd_.uniform(0.0, 7200.0));
        startT_ = start;
        const auto& airports = sky_.airports();
        const AirportCell home =
            airports[static_cast<std::size_t>(rnd_.below(static_cast<int>(airports.size())))];
        sky_.toLocal(sky_.rowLatitude(home.row), sky_.colLongitude(home.col), homeX_, homeY_);
        IgcRecorder recorder(sky_, gps_, pressureOffset_, gnssOffset_,
                             static_cast<std::int64_t>(start));
        recorder.setInterval(interval_);
        pilot_.emplace(sky_, Point{0.0, 0.0}, air_, sky_.elevation(homeX_, homeY_), Aircraft{},
                       recorder, start, std::nullopt, false);
        pilot_->setTurn(turn_);
        const double heading = std::atan2(-windEast, -windNorth) + rnd_.uniform(-0.3, 0.3);
        pilot_->setPosition(homeX_, homeY_, heading);
        pilot_->rest(static_cast<int>(rnd_.uniform(120.0, 300.0)));
        out.takeoff = static_cast<std::int64_t>(pilot_->t());
    }

    // The landing roll and the log written.
    void landed(int index, SimulatedFlight& out) {
        out.landing = static_cast<std::int64_t>(pilot_->t());
        pilot_->rest(static_cast<int>(rnd_.uniform(90.0, 240.0)));
        char line[64];
        IgcHeader header;
        std::snprintf(line, sizeof line, "AXVY%03d vyl-sample simulated flight", index % 1000);
        header.aRecord = line;
        header.newDateForm = index % 2 != 0;
        header.pilot = "Simulated Pilot " + std::to_string(index + 1);
        header.gliderType = "Standard class 15 m";
        std::snprintf(line, sizeof line, "D-S%03d", index % 1000);
        header.gliderId = line;
        header.recorder = "vyl-sample,simulator";
        header.extensions = index % 3 != 2 ? Extensions::FxaSiu : Extensions::None;
        out.igc = pilot_->recorder().write(header, dayStart_);
        out.fixes = pilot_->recorder().fixes();
        out.landedOut = landedOut_;
    }

    // Ground run and tow behind a tow plane to the nearest good thermal, released over it
    // 450 to 700 m above the airfield (the tow levels off if the thermal is far).
    const LandscapeThermal* aerotow() {
        SimPilot& p = *pilot_;
        const double fieldElevation = p.z();
        p.groundRun();
        const LandscapeThermal* target = nearestThermal(1500.0, 40000.0);
        Point to{p.x() + 4000 * std::sin(p.heading()), p.y() + 4000 * std::cos(p.heading())};
        if (target) to = thermalLocal(*target);
        const double release = std::max(fieldElevation, sky_.elevation(to.first, to.second)) +
                               rnd_.uniform(550.0, 700.0);
        // A leaning column stands downwind of its trigger point at the release height.
        if (air_.leaning && target) to = column(*target, release);
        // No level tow to a leaning column, whose level end would read as a long line of
        // lift: released at the height, the glider glides there.
        p.towTo(to.first, to.second, release, fieldElevation, !target || air_.leaning);
        return target;
    }

    Point thermalLocal(const LandscapeThermal& th) const {
        Point at;
        sky_.toLocal(sky_.rowLatitude(th.row), sky_.colLongitude(th.col), at.first, at.second);
        return at;
    }

    const LandscapeThermal* nearestThermal(double minDist, double maxDist) const {
        const LandscapeThermal* best = nullptr;
        double bestD = maxDist;
        for (const auto& th : sky_.thermals()) {
            const auto [tx, ty] = thermalLocal(th);
            const double d = pilot_->distanceTo(tx, ty);
            if (d >= minDist && d < bestD) {
                bestD = d;
                best = &th;
            }
        }
        return best;
    }

    // Metres the glider can cover from its height down to `arrival` above the ground there.
    double reach(double groundThere, double arrival) const {
        return std::max(0.0, (pilot_->z() - groundThere - arrival) * 15.0);
    }

    bool visited(const LandscapeThermal& th) const {
        return std::find(visited_.begin(), visited_.end(), &th) != visited_.end();
    }

    // Chooses the next thermal: the one that brings the glider nearest to the goal among those
    // it can reach, favouring strong ones.
    const LandscapeThermal* nextThermal(double gx, double gy) const {
        const LandscapeThermal* best = nullptr;
        double bestScore = -1e18;
        const double goalDist = pilot_->distanceTo(gx, gy);
        for (const auto& th : sky_.thermals()) {
            if (visited(th)) continue;
            const auto [tx, ty] = thermalLocal(th);
            const double d = pilot_->distanceTo(tx, ty);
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
            if (visited(th)) continue;
            const auto [tx, ty] = thermalLocal(th);
            const double d = pilot_->distanceTo(tx, ty);
            if (d < 500.0 || d > reach(sky_.elevation(tx, ty), 300.0)) continue;
            const double toGoal = std::hypot(gx - tx, gy - ty);
            if (toGoal < bestD) {
                bestD = toGoal;
                best = &th;
            }
        }
        return best;
    }

    // Circles in the thermal until near the cloud base or until the climb dies away; a climb
    // of 45 s or more is kept.
    void circle(const LandscapeThermal& th, SimulatedFlight& out) {
        SimPilot& p = *pilot_;
        const double leaveAt = cloudBase_ - rnd_.uniform(80.0, 250.0);
        std::function<Point(double)> columnAt;
        if (air_.leaning) columnAt = [&](double z) { return column(th, z); };
        const CircledClimb flown =
            p.circleUp(th.air, circleKmh_, bank_, leaveAt, cloudBase_, columnAt);
        const int seconds = flown.seconds;
        if (seconds < 45) return;
        FlownClimb c;
        c.start = flown.start;
        c.duration = seconds;
        sky_.toLatLon(flown.sumX / seconds, flown.sumY / seconds, c.lat, c.lon);
        c.gain = p.z() - flown.startZ;
        c.climb = c.gain / seconds;
        c.air = th.air;
        if (air_.leaning) {
            const auto [tx, ty] = thermalLocal(th);
            sky_.toLatLon(tx, ty, c.triggerLat, c.triggerLon);
            c.triggerGround = sky_.elevation(tx, ty);
            c.base = flown.startZ;
            c.top = p.z();
        }
        out.climbs.push_back(c);
    }

    // A landing 2 km straight ahead.
    void landAhead() {
        const double h = pilot_->heading();
        pilot_->landAhead(pilot_->x() + 2000.0 * std::sin(h), pilot_->y() + 2000.0 * std::cos(h));
    }

    // A triangle from home over two turn points, legs of 25 to 70 km, inside the map.
    void planTask(double tpx[3], double tpy[3]) {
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
    }

    // Lands at an airfield in reach, if there is one.
    bool landAtAirfieldInReach() {
        for (const AirportCell& a : sky_.airports()) {
            double ax = 0, ay = 0;
            sky_.toLocal(sky_.rowLatitude(a.row), sky_.colLongitude(a.col), ax, ay);
            if (pilot_->distanceTo(ax, ay) < reach(sky_.elevation(ax, ay), 350.0)) {
                landedOut_ = !pilot_->cruiseTo(ax, ay, 110.0, 1500.0);
                pilot_->landAhead(ax, ay);
                return true;
            }
        }
        return false;
    }

    // Glides to the thermal and circles in it unless still high; false when the glide failed.
    bool hopTo(const LandscapeThermal& th, SimulatedFlight& out) {
        SimPilot& p = *pilot_;
        const auto [tx, ty] = thermalLocal(th);
        // Faster towards strong thermals, slower when low.
        double kmh =
            std::clamp(95.0 + 20.0 * (th.air - p.turnSink(circleKmh_, bank_)), 95.0, 160.0);
        if (p.agl() < 900.0) kmh = std::min(kmh, 105.0);
        if (!p.cruiseTo(tx, ty, kmh, 60.0)) return false;
        visited_.push_back(&th);
        // Still high: the pilot glides on rather than stopping to circle.
        if (p.z() < cloudBase_ - 450.0) circle(th, out);
        return true;
    }

    void flyTask(SimulatedFlight& out) {
        SimPilot& p = *pilot_;
        double tpx[3], tpy[3];
        planTask(tpx, tpy);
        int goal = 0;
        const double homeBy = startT_ + 6.0 * 3600, giveUp = startT_ + 8.0 * 3600;
        for (int hop = 0; hop < 400 && p.t() < giveUp; ++hop) {
            if (p.t() > homeBy) goal = 2;
            while (goal < 2 && p.distanceTo(tpx[goal], tpy[goal]) < 2500.0)
                ++goal;
            // Final glide home once it can be made with height to spare.
            if (goal == 2 &&
                p.distanceTo(homeX_, homeY_) < reach(sky_.elevation(homeX_, homeY_), 350.0)) {
                landedOut_ = !p.cruiseTo(homeX_, homeY_, 140.0, 1500.0);
                p.landAhead(homeX_, homeY_);
                return;
            }
            // A turn point in reach with height to spare is flown to directly.
            if (goal < 2 && p.distanceTo(tpx[goal], tpy[goal]) <
                                reach(sky_.elevation(tpx[goal], tpy[goal]), 600.0)) {
                if (!p.cruiseTo(tpx[goal], tpy[goal], 120.0, 1000.0)) break;
                ++goal;
                continue;
            }
            const LandscapeThermal* th = nextThermal(tpx[goal], tpy[goal]);
            // No way on towards a turn point: the pilot gives it up for the next one.
            if (!th && goal < 2) {
                ++goal;
                continue;
            }
            // No way on home: land at an airfield in reach, else the thermal in reach nearest
            // home, else the nearest.
            if (!th && landAtAirfieldInReach()) return;
            if (!th) th = nearestToGoalInReach(tpx[goal], tpy[goal]);
            if (!th) th = nearestThermal(500.0, 1e9);
            if (!th || !hopTo(*th, out)) break;
        }
        landedOut_ = true;
        landAhead();
    }

    // Where the column of a thermal stands at altitude z: its air rose from the thermal's cell
    // at the thermal's climb and drifted with the wind meanwhile.
    Point column(const LandscapeThermal& th, double z) const {
        auto [x, y] = thermalLocal(th);
        double dx = 0, dy = 0;
        air_.shear.drift(z - sky_.elevation(x, y), th.air, dx, dy);
        return {x + dx, y + dy};
    }

    const Sky& sky_;
    Random rnd_;
    LandscapeAir air_;
    Wobble gps_;
    int interval_ = 1;
    double circleKmh_ = 90, bank_ = 0.75;
    int turn_ = 1;
    double cloudBase_ = 2500, pressureOffset_ = 0, gnssOffset_ = 0;
    std::int64_t dayStart_ = 0;
    double startT_ = 0;
    double homeX_ = 0, homeY_ = 0;
    std::vector<const LandscapeThermal*> visited_;
    bool landedOut_ = false;
    std::optional<SimPilot> pilot_;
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
