#pragma once
// The simulated pilot: one aircraft flown second by second through a world's air, its state
// (position, height, airspeed, heading, time), its polar and physics, and its recorder. The
// manoeuvres are its methods; the season flights and the scenarios are scripts of them.
//
// Two ways of flying a second live here. The season flights move by the speeds the manoeuvre
// gives, the air read where the second starts (cruiseTo, towTo, circleUp, landAhead). The
// scenarios fly by the aircraft's energy through air read in the middle of the second, kept
// above the ground, and write the truth of every second. Standard C++ only.

#include "tools/sim/IgcRecorder.h"
#include "tools/sim/Scenarios.h"
#include "tools/sim/SimWorld.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// A paraglider here stands for any foot-launched wing: it lands into the wind from where it is.
enum class Craft { Glider, MotorGlider, Paraglider };

// The aircraft flown: its kind, and its own polar read at indicated airspeed in air of the
// ISA's density (the speeds asked of the pilot are then indicated ones too); without one, the
// kind's parabola as it stands (PolarSink, ParagliderSink).
struct Aircraft {
    Craft craft = Craft::Glider;
    const OwnPolar* polar = nullptr;
};

// One season flight's climb as flown by circleUp.
struct CircledClimb {
    std::int64_t start = 0;
    int seconds = 0;
    double startZ = 0.0;
    double sumX = 0.0, sumY = 0.0; // of the circles' centres, one a second
};

class SimPilot {
public:
    // Flies over the sky's frame moved by origin through the world, from `start` (seconds
    // since 1970); fieldLevel is the home field's height. engineNoise makes the ENL and MOP
    // readings (none: they read 0); with truth, every second is written to the truth file.
    SimPilot(const Sky& sky, Point origin, const World& world, double fieldLevel, Aircraft aircraft,
             IgcRecorder recorder, double start, std::optional<Wobble> engineNoise, bool truth);

    double x() const { return x_; }
    double y() const { return y_; }
    double z() const { return z_; }
    double t() const { return t_; }
    double heading() const { return heading_; }
    double agl() const { return z_ - world_.ground(x_, y_); }
    double aboveBase() const { return z_ - base_; }
    double distanceTo(double tx, double ty) const;
    IgcRecorder& recorder() { return recorder_; }
    const IgcRecorder& recorder() const { return recorder_; }
    const std::string& truth() const { return truth_; }

    // The direction of the circles: 1 to the right, -1 to the left.
    void setTurn(int turn) { turn_ = turn; }
    // An electric engine: quiet in ENL, its run marked by MOP.
    void setElectric() { electric_ = true; }
    void setPhase(Phase p) { phase_ = p; }
    // The sink (m/s) at an airspeed (km/h) in a turn at the bank given (radians): the polar at
    // the speed of the same lift coefficient, scaled by the load factor.
    double turnSink(double kmh, double bank) const;

    // --- On the ground -------------------------------------------------------------------

    // Where the aircraft stands when the log begins, recorded.
    void place(double x, double y, double heading);
    // The same, not recorded: the log begins with the next second.
    void setPosition(double x, double y, double heading);
    // Stands where it is, at the ground's height, the truth's phase ground.
    void rest(int seconds);
    // Rests until the time since the epoch is a whole number of fix intervals, so that the
    // last second of the truth has its fix.
    void restToInterval();
    // Pushed, towed by a car or walked to (tx, ty): speeds up at accel, slows down to stop.
    void drive(double tx, double ty, double speed, double accel);
    void walk(double tx, double ty) { drive(tx, ty, 1.2, 0.5); }
    // The take-off run along the heading until the airspeed reaches liftoff (km/h).
    void takeoffRun(double liftoffKmh, double accel);

    // --- Launches ------------------------------------------------------------------------

    void aerotow(const std::vector<Point>& waypoints, double kmh, double climb, double releaseAgl);
    void aerotowCircling(double straight, double radius, double kmh, double climb,
                         double releaseAgl);
    void winch(double topAgl);
    void launchOnFoot();
    void poweredFootLaunch(double liftoffKmh);
    void towUp(double liftoffKmh, double kmh, double climb, double topAgl);
    void selfLaunch(double radius, double kmh, double climb, double topAgl);

    // --- Gliding and circling ------------------------------------------------------------

    void glide(const std::function<Point()>& target, double stop,
               const std::function<double(double)>& speed, int maxSeconds = 4 * 3600,
               double maxBank = 45.0, const std::function<bool()>& until = {});
    void glideTo(double tx, double ty, double stop, double kmh);
    void racetrack(Point a, Point b, Point offset, int laps,
                   const std::function<double(double)>& speed);
    void weave(double tx, double ty, double stop, double kmh, double swingDeg, double period);
    // Circles in a thermal whose core is at core(t, z), centring on it, until topAgl above
    // the field, until the thermal dies at `end`, or for at most maxSeconds.
    void circle(const std::function<Point(double, double)>& core, double end, double kmh,
                double bankDeg, double topAgl, int maxSeconds);
    void hover(double xTarget, double yLow, double yHigh, double along,
               const std::function<bool()>& done, int maxSeconds);

    // --- Engine and manoeuvres -----------------------------------------------------------

    void engineRun(const std::function<Point()>& target, int seconds, double climb, double kmh);
    void poweredLeg(const std::function<Point()>& target, double kmh,
                    const std::function<double()>& climb, const std::function<bool()>& done,
                    int maxSeconds);
    void spiral(double bankDeg, int seconds);
    void bigEars(double heading, double kmh, double extra, int seconds);

    // --- Landing -------------------------------------------------------------------------

    void land(double fx, double fy, double brakes, int restSeconds);

    // --- The season flights' manoeuvres ----------------------------------------------------

    // The ground run behind a tug, into the heading, up to lift-off.
    void groundRun();
    // Towed at 120 km/h towards (tx, ty), climbing to `release`: released there when within
    // 300 m of it, or at the height anywhere with releaseAtHeight, or 450 m above the field
    // when it is reached lower.
    void towTo(double tx, double ty, double release, double fieldLevel, bool releaseAtHeight);
    // Glides to (tx, ty) at kmh until within stopAt; false when it had to land on the way.
    bool cruiseTo(double tx, double ty, double kmh, double stopAt);
    // Circles at kmh and the bank given (radians) in a thermal of strength m/s, until leaveAt
    // or until the climb dies away, the thermal weakening below cloudBase. Without column the
    // circles drift with the wind; with it the pilot centres the column's position at a
    // height over the first circle and stays in it.
    CircledClimb circleUp(double strength, double kmh, double bank, double leaveAt,
                          double cloudBase, const std::function<Point(double)>& column);
    // An approach with airbrakes towards (tx, ty), steep enough to touch down there, the roll.
    void landAhead(double tx, double ty);

private:
    enum class Engine { Off, Idle, Cruise, Full };

    double sinkAt(double kmh) const;
    double tasFactor() const;
    double sinkTas(double kmhTrue) const;
    double headingTo(double tx, double ty, double airspeed) const;
    double headingTo(double tx, double ty) const { return headingTo(tx, ty, std::max(v_, 5.0)); }
    void turnTowards(double want, double maxRate);
    void glideStep(double want, double kmh, double maxBankDeg, double extraSink = 0.0);
    void circleClimb(double radius, double kmh, double own, double topAgl, int maxSeconds,
                     const std::function<Point(double, double)>* core, double end);
    void release();
    void stopEngine(double kmh);
    void landParaglider();
    void circuit(double fx, double fy, double brakes);
    void finalStep(double fx, double fy, double brakes, double cruise, double d, double h,
                   double tail, Point wind);
    void flareAndRoll(int restSeconds);
    void fly(double gx, double gy, double own);
    void roll(double gx, double gy);
    void move(double gx, double gy, double vz);
    void addTruth(double x, double y, double z, double w);
    double engineNoise() const;
    void record();

    const Sky& sky_;
    Point origin_;
    const World& world_;
    double base_;
    Aircraft aircraft_;
    IgcRecorder recorder_;
    std::optional<Wobble> enlW_;
    bool truthOn_;
    std::string truth_;
    double t_;
    double x_ = 0, y_ = 0, z_ = 0, heading_ = 0, v_ = 0;
    Phase phase_ = Phase::Ground;
    Engine engine_ = Engine::Off;
    bool towNoise_ = false;
    std::optional<double> powered_; // climb through the air given by a tug or an engine
    int turn_ = 1;
    int beat_ = 1;
    bool electric_ = false;
};

} // namespace sim
