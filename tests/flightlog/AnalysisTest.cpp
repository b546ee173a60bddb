// Flights, thermals, wind and the vertical speed of the air: on synthetic flights whose
// circles, climb and wind are known, and on real logs.
#include "flightlog/Analysis.h"
#include "flightlog/LogReader.h"
#include "tests/flightlog/IgcText.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <string>

namespace flightlog {
namespace {

using test::Flyer;

constexpr UtcSeconds k20190715 = 1563148800;

std::string ReadFile(const std::string& name) {
    std::ifstream in(std::string(VYL_IGC_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double Metres(double lat1, double lon1, double lat2, double lon2) {
    const double dy = (lat2 - lat1) * test::kMetresPerDegree;
    const double dx = (lon2 - lon1) * test::kMetresPerDegree *
                      std::cos(0.5 * (lat1 + lat2) * std::numbers::pi / 180.0);
    return std::hypot(dx, dy);
}

// Most flights here fly straight lines in air without wind, from which no wind can be measured:
// they read their straight flight as if still air were known.
AnalysisSettings AnyWind() {
    AnalysisSettings s;
    s.straightNeedsWind = false;
    return s;
}

double Seconds(const Flight& f) {
    double sum = 0.0;
    for (const AirSample& s : f.air)
        sum += s.seconds;
    return sum;
}

// Mean vertical speed of the air over the samples between two times of the flight.
double MeanAir(const Flight& f, UtcSeconds from, UtcSeconds to) {
    double sum = 0.0, seconds = 0.0;
    for (const AirSample& s : f.air) {
        if (s.time > static_cast<double>(from) && s.time <= static_cast<double>(to)) {
            sum += s.airVz * s.seconds;
            seconds += s.seconds;
        }
    }
    return seconds > 0.0 ? sum / seconds : NAN;
}

UtcSeconds Utc(long secondOfDay) {
    return k20190715 + secondOfDay;
}

// The pressure altitude a log's B record gives at a time, read straight from the text.
double LoggedAltitude(const std::string& igc, UtcSeconds time) {
    const long s = static_cast<long>((time - k20190715) % 86400);
    char key[32];
    std::snprintf(key, sizeof key, "\nB%02ld%02ld%02ld", s / 3600, s / 60 % 60, s % 60);
    const auto at = igc.find(key);
    EXPECT_NE(at, std::string::npos) << "no fix at " << key + 2;
    return at == std::string::npos ? NAN : std::stod(igc.substr(at + 1 + 25, 5));
}

// The sink of the default polar's glider circling at an airspeed (m/s) with one turn per
// period (s): the classical relation of a turn flown at the lift coefficient of straight
// flight at V / sqrt(n), the sink scaled by n^1.5 (n the load factor, 1 / cos bank). The
// analysis works from the sink at the airspeed itself; the two agree within a few cm/s at
// thermalling banks.
// The square root of the air's density at an altitude (m) relative to sea level, in the ICAO
// standard atmosphere (troposphere): (1 - 0.0065 h / 288.15)^(g M / (R L) - 1), halved.
double RootDensity(double altitude) {
    return std::pow(1.0 - 0.0065 * altitude / 288.15, 0.5 * 4.25588);
}

// The default polar's sink (m/s) at a true airspeed (m/s), circling with the period given (s),
// at an altitude (m): the polar holds at sea level for indicated speeds.
double CirclingSink(double airspeed, double period, double altitude = 0.0) {
    const double rate = 2.0 * std::numbers::pi / period;
    const double n = std::sqrt(1.0 + std::pow(airspeed * rate / 9.80665, 2.0));
    const double root = RootDensity(altitude);
    return DefaultPolar().sinkAt(3.6 * airspeed * root / std::sqrt(n)) * std::pow(n, 1.5) / root;
}

TEST(Analysis, SyntheticThermalHasItsCentreClimbAndTimes) {
    Flyer f(46.0, 12.0, 36000, 500.0);
    f.stay(120);
    const long takeoff = f.time();
    f.setHeading(45);
    f.straight(60, 30.0, 3.0); // a tow
    const long released = f.time();
    f.straight(240, 30.0, -1.0);
    double lat, lon;
    f.turnCentre(22.0, 24.0, lat, lon);
    const long circling = f.time();
    f.turn(240, 22.0, 24.0, 2.0); // ten circles of 84 m radius at 2 m/s
    const long straight = f.time();
    f.straight(300, 30.0, -1.0);
    const long landing = f.time();
    f.stay(600);

    const LogAnalysis a = ReadAndAnalyseLog(f.text(), {DefaultPolar(), AnyWind()});
    ASSERT_EQ(a.flights.size(), 1u) << a.skipped;
    const Flight& flight = a.flights[0];
    EXPECT_NEAR(static_cast<double>(flight.takeoff), static_cast<double>(Utc(takeoff)), 6.0);
    EXPECT_NEAR(static_cast<double>(flight.landing), static_cast<double>(Utc(landing)), 6.0);
    // The ground before and after and the tow count for nothing; the air is covered from the
    // release to the landing without a hole.
    EXPECT_GE(flight.launchEnd, Utc(released));
    EXPECT_LE(flight.launchEnd, Utc(released + 12));
    EXPECT_DOUBLE_EQ(Seconds(flight) + flight.noAirSeconds,
                     static_cast<double>(flight.approachStart - flight.launchEnd));
    EXPECT_EQ(a.fixes, 120 + 60 + 240 + 240 + 300 + 600 + 1);

    ASSERT_EQ(flight.thermals.size(), 1u);
    const Thermal& th = flight.thermals[0];
    EXPECT_NEAR(static_cast<double>(th.start), static_cast<double>(Utc(circling)), 12.0);
    EXPECT_NEAR(static_cast<double>(th.end), static_cast<double>(Utc(straight)), 12.0);
    EXPECT_LT(Metres(th.lat, th.lon, lat, lon), 20.0);
    EXPECT_NEAR(th.climb, 2.0, 0.2);
    // The height gained is what the log's altitudes say between the thermal's ends.
    EXPECT_NEAR(th.gain, LoggedAltitude(f.text(), th.end) - LoggedAltitude(f.text(), th.start),
                0.5);
    EXPECT_GT(th.gain, 400.0);

    // In the thermal the air rises with the climb plus the glider's sink in the turn; in the
    // glide it is the climb plus the sink of the glider at 108 km/h.
    EXPECT_NEAR(MeanAir(flight, Utc(circling + 30), Utc(straight - 30)),
                2.0 + CirclingSink(22.0, 24.0), 0.1);
    const double glide = -1.0 + DefaultPolar().sinkAt(108.0);
    EXPECT_NEAR(MeanAir(flight, Utc(straight + 20), Utc(landing - 20)), glide, 0.05);
    EXPECT_NEAR(MeanAir(flight, Utc(released + 20), Utc(circling - 20)), glide, 0.05);
    EXPECT_GE(flight.windCircles, 9); // the first may start before the phase does
    EXPECT_LT(std::hypot(flight.windEast, flight.windNorth), 0.3);
}

// A tow, a winch or an engine lifts the glider: that climb is no air and no thermal. The
// launch is left out up to the release; a glider that glides off a hill loses nothing.
TEST(Analysis, TheLaunchIsLeftOutOfTheAir) {
    struct Launch {
        const char* name;
        int groundRun; // s at 15 m/s on the ground
        int climbing;  // s
        double speed;  // m/s
        double climb;  // m/s
        bool thermal;  // circles after the release
    } launches[] = {
        {"aerotow to 600 m", 18, 240, 33.0, 2.5, true},
        {"winch to 400 m", 3, 40, 25.0, 10.0, true},
        {"self-launch under engine", 25, 400, 25.0, 1.5, false},
        {"from a hill, gliding at once", 0, 0, 30.0, 0.0, true},
    };
    const double glide = -1.0 + DefaultPolar().sinkAt(108.0);
    for (const Launch& l : launches) {
        SCOPED_TRACE(l.name);
        Flyer f(46.0, 12.0, 36000, 500.0);
        f.setHeading(200);
        f.stay(120);
        const long takeoff = f.time();
        f.roll(l.groundRun, 15.0);
        f.straight(l.climbing, l.speed, l.climb);
        const long released = f.time();
        f.straight(120, 30.0, -1.0);
        const long circling = f.time();
        if (l.thermal) f.turn(240, 22.0, 24.0, 2.0);
        const long straight = f.time();
        f.straight(300, 30.0, -1.0);
        f.stay(300);

        const LogAnalysis a = ReadAndAnalyseLog(f.text(), {DefaultPolar(), AnyWind()});
        ASSERT_EQ(a.flights.size(), 1u) << a.skipped;
        const Flight& flight = a.flights[0];
        // Lift-off ends the take-off run.
        EXPECT_NEAR(static_cast<double>(flight.takeoff),
                    static_cast<double>(Utc(takeoff + l.groundRun)), 3.0);
        if (l.climbing == 0) {
            EXPECT_EQ(flight.launchEnd, flight.takeoff);
        } else {
            // Found a little after the release: the climb is smoothed over 25 s, and the air
            // over the next few seconds still reaches back into the launch.
            EXPECT_GE(flight.launchEnd, Utc(released));
            EXPECT_LE(flight.launchEnd, Utc(released + 17));
        }
        // Only the first seconds off the hill, still slow from the ground, give no air.
        EXPECT_DOUBLE_EQ(Seconds(flight) + flight.noAirSeconds,
                         static_cast<double>(flight.approachStart - flight.launchEnd));
        EXPECT_LE(flight.noAirSeconds, 6.0);
        // Nothing of the launch rises in the air before the thermal: the glide reads as the
        // glide (a tow taken as air would be +3.6 m/s, a winch +11 m/s).
        double highest = -10.0;
        for (const AirSample& s : flight.air)
            if (s.time <= static_cast<double>(Utc(circling - 10)))
                highest = std::max(highest, s.airVz);
        EXPECT_LT(highest, glide + 0.7);
        EXPECT_NEAR(MeanAir(flight, Utc(released + 20), Utc(circling - 10)), glide, 0.05);
        ASSERT_EQ(flight.thermals.size(), l.thermal ? 1u : 0u);
        if (l.thermal) {
            const Thermal& th = flight.thermals[0];
            EXPECT_GE(th.start, flight.launchEnd);
            EXPECT_NEAR(static_cast<double>(th.start), static_cast<double>(Utc(circling)), 12.0);
            EXPECT_NEAR(th.climb, 2.0, 0.2);
            EXPECT_NEAR(MeanAir(flight, Utc(circling + 30), Utc(straight - 30)),
                        2.0 + CirclingSink(22.0, 24.0), 0.1);
        }
    }
}

TEST(Analysis, STurnsAndSingleCirclesAreNoThermal) {
    Flyer f(46.0, 12.0, 36000, 500.0);
    f.stay(120);
    f.straight(120, 30.0, -0.8);
    f.turn(12, 25.0, 24.0, -0.8); // a half turn right, a half turn left: one S
    f.turn(12, 25.0, -24.0, -0.8);
    f.straight(120, 30.0, -0.8);
    for (int i = 0; i < 6; ++i) { // weaving for two minutes
        f.turn(10, 25.0, 40.0, -0.8);
        f.turn(10, 25.0, -40.0, -0.8);
    }
    f.straight(120, 30.0, -0.8);
    f.turn(24, 25.0, 24.0, -0.8); // one full circle
    f.straight(120, 30.0, -0.8);
    f.turn(40, 25.0, -20.0, 1.0); // two circles, 40 s
    f.straight(120, 30.0, -0.8);
    f.stay(120);
    const LogAnalysis a = ReadAndAnalyseLog(f.text(), {DefaultPolar(), AnyWind()});
    ASSERT_EQ(a.flights.size(), 1u) << a.skipped;
    for (const Thermal& t : a.flights[0].thermals)
        ADD_FAILURE() << "thermal from " << t.start - k20190715 << " s of the day, "
                      << t.end - t.start << " s";
}

TEST(Analysis, AStraightWobbleOrAReversalDoesNotEndAThermal) {
    Flyer f(46.0, 12.0, 36000, 500.0);
    f.stay(120);
    f.straight(120, 30.0, -0.8);
    const long start = f.time();
    f.turn(100, 22.0, 25.0, 1.5);
    f.straight(8, 22.0, 0.0); // straightens out for a moment
    f.turn(100, 22.0, 25.0, 1.5);
    f.turn(100, 22.0, -25.0, 1.5); // and turns the other way round
    const long end = f.time();
    f.straight(120, 30.0, -0.8);
    f.stay(120);
    const LogAnalysis a = ReadAndAnalyseLog(f.text(), {DefaultPolar(), AnyWind()});
    ASSERT_EQ(a.flights.size(), 1u) << a.skipped;
    ASSERT_EQ(a.flights[0].thermals.size(), 1u);
    EXPECT_NEAR(static_cast<double>(a.flights[0].thermals[0].start),
                static_cast<double>(Utc(start)), 12.0);
    EXPECT_NEAR(static_cast<double>(a.flights[0].thermals[0].end), static_cast<double>(Utc(end)),
                12.0);
}

TEST(Analysis, AGapInTheRecordEndsOneFlightAndStartsAnother) {
    Flyer f(46.0, 12.0, 36000, 1500.0);
    f.stay(60);
    f.straight(400, 30.0, -0.5);
    const long silent = f.time();
    f.silence(kMaxGapSeconds + 1, 30.0);
    const long again = f.time();
    f.straight(400, 30.0, -0.5);
    f.stay(60);
    const LogAnalysis a = ReadAndAnalyseLog(f.text(), {DefaultPolar(), AnyWind()});
    ASSERT_EQ(a.flights.size(), 2u) << a.skipped;
    EXPECT_LE(a.flights[0].landing, Utc(silent));
    EXPECT_GE(a.flights[1].takeoff, Utc(again));
    for (const Flight& flight : a.flights) {
        EXPECT_DOUBLE_EQ(Seconds(flight) + flight.noAirSeconds,
                         static_cast<double>(flight.approachStart - flight.takeoff));
        EXPECT_LE(flight.noAirSeconds, 6.0); // the first seconds, still slow off the ground
        for (const AirSample& s : flight.air)
            EXPECT_LE(s.seconds, 1.0);
    }
}

TEST(Analysis, WindComesFromTheDriftOfTheCirclesAndCorrectsTheAirspeed) {
    const double kWindEast = 4.0, kWindNorth = -3.0;
    const double airspeed = 120.0 / 3.6; // where the default polar sinks 1.0 m/s
    Flyer f(46.0, 12.0, 36000, 1500.0);
    f.stay(120);
    f.setWind(kWindEast, kWindNorth);
    f.setHeading(90);
    const long takeoff = f.time();
    f.straight(300, airspeed, -1.0); // the air neither rises nor sinks
    const long circling = f.time();
    f.turn(200, 24.0, 25.0, 1.8); // eight circles, drifting with the wind
    const long straight = f.time();
    f.setHeading(90);
    f.straight(300, airspeed, -1.0);
    const long landing = f.time();
    f.setWind(0.0, 0.0);
    f.stay(120);

    const LogAnalysis a = ReadAndAnalyseLog(f.text(), {DefaultPolar(), AnyWind()});
    ASSERT_EQ(a.flights.size(), 1u) << a.skipped;
    const Flight& flight = a.flights[0];
    ASSERT_EQ(flight.thermals.size(), 1u);
    EXPECT_GE(flight.windCircles, 6);
    EXPECT_NEAR(flight.windEast, kWindEast, 0.3);
    EXPECT_NEAR(flight.windNorth, kWindNorth, 0.3);

    // Before the first circle the flight's own wind stands in: the glide with the wind at its
    // tail reads as still air (taken as airspeed, its ground speed would read +0.25 m/s), as
    // it does after the thermal.
    EXPECT_NEAR(MeanAir(flight, Utc(takeoff + 20), Utc(circling - 20)), 0.0, 0.05);
    EXPECT_NEAR(MeanAir(flight, Utc(straight + 20), Utc(landing - 20)), 0.0, 0.05);
    EXPECT_NEAR(MeanAir(flight, Utc(circling + 30), Utc(straight - 30)),
                1.8 + CirclingSink(24.0, 25.0), 0.1);
}

TEST(Analysis, ADayOnTheGroundIsNoFlight) {
    std::string text = "AXXX\r\nHFDTE150719\r\n";
    // Six hours at rest with the jitter of a receiver: a step of 1.85 m now and then.
    unsigned noise = 12345;
    for (long s = 8 * 3600; s < 14 * 3600; ++s) {
        noise = noise * 1103515245u + 12345u;
        const int jitter = static_cast<int>((noise >> 16) % 3) - 1;
        text += test::BRecord(s, 46.0 + jitter / 60000.0, 12.0, 400 + jitter, 450) + "\r\n";
    }
    const LogAnalysis a = ReadAndAnalyseLog(text, {DefaultPolar(), {}});
    EXPECT_TRUE(a.flights.empty());
    EXPECT_NE(a.skipped.find("never move"), std::string::npos) << a.skipped;
    EXPECT_EQ(a.fixes, 6 * 3600);
}

TEST(Analysis, ReaderProblemsAndSkipsComeThrough) {
    LogAnalysis a = ReadAndAnalyseLog("", {DefaultPolar(), {}});
    EXPECT_NE(a.skipped.find("empty"), std::string::npos);
    a = ReadAndAnalyseLog(ReadFile("no_time_increment.igc"), {DefaultPolar(), {}});
    EXPECT_EQ(a.fixes, 200);
    ASSERT_EQ(a.problems.size(), 1u);
    EXPECT_EQ(a.problems[0].line, 153);
}

TEST(Analysis, TheLogWithALandingInTheMiddleGivesTwoFlights) {
    constexpr UtcSeconds kDay = 1552089600; // 2019-03-09
    auto at = [](int h, int m, int s) { return kDay + h * 3600 + m * 60 + s; };
    const std::string bytes = ReadFile("flight_with_middle_landing.igc");
    // Its header names no aircraft ("Anonymous"): the circles, flown at paraglider speed, tell.
    const LogAnalysis a = ReadAndAnalyseLog(bytes, {});
    EXPECT_EQ(a.kind, AircraftKind::Paraglider);
    EXPECT_EQ(a.kindBasis, KindBasis::Flight);
    ASSERT_EQ(a.flights.size(), 2u) << a.skipped;
    const Flight& first = a.flights[0];
    const Flight& second = a.flights[1];
    // The log starts at 11:23:18 on the ground and ends at 15:36:32 on the ground; the
    // glider rests on the ground from about 14:22 to 14:27 (seen on a plot of the track).
    EXPECT_GE(first.takeoff, at(11, 23, 30));
    EXPECT_LE(first.takeoff, at(11, 23, 45));
    EXPECT_GE(first.landing, at(14, 22, 50));
    EXPECT_LE(first.landing, at(14, 23, 10)); // the altitude settles at 14:23:04 to 14:23:08
    EXPECT_GE(second.takeoff, at(14, 27, 0));
    EXPECT_LE(second.takeoff, at(14, 28, 30));
    EXPECT_GE(second.landing, at(15, 34, 30));
    EXPECT_LE(second.landing, at(15, 36, 0));
    // Launched on foot: the climb of a minute after the second take-off is the air's.
    EXPECT_EQ(first.launchEnd, first.takeoff);
    EXPECT_EQ(second.launchEnd, second.takeoff);
    // The recorder lost its fix for 143 s at 12:36:42 and for 226 s at 14:00:09: that time
    // goes into no cell, and no sample is longer than the log's one gap under 15 s.
    EXPECT_GE(first.noAirSeconds, 143.0 + 226.0);
    EXPECT_LT(first.noAirSeconds, 143.0 + 226.0 + 60.0);
    for (const Flight* f : {&first, &second}) {
        EXPECT_DOUBLE_EQ(Seconds(*f) + f->noAirSeconds,
                         static_cast<double>(f->approachStart - f->launchEnd));
        for (const AirSample& s : f->air)
            EXPECT_LE(s.seconds, 11.0);
        EXPECT_FALSE(f->thermals.empty());
        for (const Thermal& t : f->thermals) {
            EXPECT_GE(t.start, f->takeoff);
            EXPECT_LE(t.end, f->landing);
            EXPECT_GE(t.end - t.start, 45);
        }
    }
    EXPECT_NE(first.fingerprint, second.fingerprint);
}

TEST(Analysis, TheSameFixesGiveTheSameFingerprint) {
    const std::string bytes = ReadFile("flight_with_middle_landing.igc");
    const LogAnalysis a = ReadAndAnalyseLog(bytes, {DefaultPolar(), {}});
    ASSERT_EQ(a.flights.size(), 2u);

    // Other header lines and other line ends: the same fixes, the same flights.
    std::string other = "AZZZOTHER\nHFPLTPILOT: someone else\n";
    for (char c : bytes.substr(bytes.find("HFDTE")))
        if (c != '\r') other += c;
    const LogAnalysis b = ReadAndAnalyseLog(other, {DefaultPolar(), {}});
    ASSERT_EQ(b.flights.size(), 2u);
    EXPECT_EQ(a.flights[0].fingerprint, b.flights[0].fingerprint);
    EXPECT_EQ(a.flights[1].fingerprint, b.flights[1].fingerprint);

    // One metre of altitude changed in one fix of the second flight: only it changes.
    std::string changed = bytes;
    const std::size_t fix = changed.find("B1500");
    ASSERT_NE(fix, std::string::npos);
    changed[fix + 29] = changed[fix + 29] == '9' ? '8' : static_cast<char>(changed[fix + 29] + 1);
    const LogAnalysis c = ReadAndAnalyseLog(changed, {DefaultPolar(), {}});
    ASSERT_EQ(c.flights.size(), 2u);
    EXPECT_EQ(a.flights[0].fingerprint, c.flights[0].fingerprint);
    EXPECT_NE(a.flights[1].fingerprint, c.flights[1].fingerprint);
}

// The thermals of napret.igc as a plot of its track shows them: circling drawn in red over
// the track, with the altitude against time below. Nine clusters of circles, each with a
// rising altitude; the single loops and the figure of eight in the track are no thermal, and
// the climbs along the ridge flown back and forth without circling are not either.
TEST(Analysis, NapretThermalsAreTheCirclesSeenOnItsPlot) {
    struct Seen {
        int h, m, s; // start, UTC
        int seconds; // duration
        double lat, lon;
    } seen[] = {
        {12, 6, 27, 85, 46.2100, 12.8405},   {12, 14, 52, 56, 46.2255, 12.8081},
        {12, 30, 48, 54, 46.2070, 12.8475},  {12, 36, 36, 72, 46.2096, 12.8345},
        {12, 39, 29, 211, 46.2114, 12.8240}, {12, 43, 35, 245, 46.2187, 12.8172},
        {12, 56, 55, 118, 46.2079, 12.8466}, {13, 10, 39, 216, 46.2225, 12.8122},
        {13, 15, 1, 103, 46.2223, 12.8182},
    };
    const UtcSeconds day = 1459641600; // 2016-04-03
    // A paraglider whose header names a "test_glider": read as what its circles show.
    const LogAnalysis a = ReadAndAnalyseLog(ReadFile("napret.igc"), {});
    EXPECT_EQ(a.kind, AircraftKind::Paraglider);
    ASSERT_EQ(a.flights.size(), 1u) << a.skipped;
    const Flight& flight = a.flights[0];
    ASSERT_EQ(flight.thermals.size(), std::size(seen));
    for (std::size_t i = 0; i < std::size(seen); ++i) {
        SCOPED_TRACE(i);
        const Thermal& t = flight.thermals[i];
        const UtcSeconds start = day + seen[i].h * 3600 + seen[i].m * 60 + seen[i].s;
        EXPECT_NEAR(static_cast<double>(t.start), static_cast<double>(start), 20.0);
        EXPECT_NEAR(static_cast<double>(t.end - t.start), seen[i].seconds, 30.0);
        EXPECT_LT(Metres(t.lat, t.lon, seen[i].lat, seen[i].lon), 150.0);
        EXPECT_GT(t.climb, 0.2);
    }
    // The log starts in the air at 12:00:00, gliding, and ends after the landing: nothing
    // is taken for a launch.
    EXPECT_EQ(flight.takeoff, day + 12 * 3600);
    EXPECT_EQ(flight.launchEnd, flight.takeoff);
    EXPECT_DOUBLE_EQ(Seconds(flight) + flight.noAirSeconds,
                     static_cast<double>(flight.approachStart - flight.takeoff));
    EXPECT_LE(flight.noAirSeconds, 30.0);
}

// The air, not the glider: flights through air whose vertical speed is known, each read back
// over a stretch where the analysis must give that air.
TEST(Analysis, TheAirIsTheAirNotTheGlider) {
    const Polar polar = DefaultPolar();
    // Flown about 2,000 m up, where the air is thinner: faster and sinking more than the polar
    // says at the same true airspeed.
    const double root = RootDensity(2000.0);
    auto sink = [&](double v) { return polar.sinkAt(3.6 * v * root) / root; };
    auto CirclingSink = [](double airspeed, double period) {
        return ::flightlog::CirclingSink(airspeed, period, 2000.0);
    };
    struct Case {
        const char* name;
        double windEast; // m/s
        // Flies after the take-off; returns the stretch to read and sets the air there.
        std::function<void(Flyer&, long& from, long& to, double& air)> fly;
        double tolerance; // of the mean over the stretch
        double worst;     // of any one sample in it
    } cases[] = {
        {"pull-ups and push-overs in still air", 0.0,
         [&](Flyer& f, long& from, long& to, double& air) {
             air = 0.0;
             f.straight(120, 150 / 3.6, -sink(150 / 3.6));
             from = f.time();
             for (int i = 0; i < 6; ++i) {
                 f.changeSpeed(8, 150 / 3.6, 90 / 3.6, 0.0, sink);
                 f.straight(12, 90 / 3.6, -sink(90 / 3.6));
                 f.changeSpeed(8, 90 / 3.6, 150 / 3.6, 0.0, sink);
                 f.straight(12, 150 / 3.6, -sink(150 / 3.6));
             }
             to = f.time();
             f.straight(300, 30.0, -sink(30.0));
         },
         0.1, 1.0},
        {"straight through 3 m/s", 0.0,
         [&](Flyer& f, long& from, long& to, double& air) {
             air = 3.0;
             f.straight(150, 30.0, -sink(30.0));
             from = f.time() + 10;
             f.straight(180, 30.0, 3.0 - sink(30.0));
             to = f.time() - 10;
             f.straight(300, 30.0, -sink(30.0));
         },
         0.1, 0.3},
        {"circling in the same 3 m/s", 0.0,
         [&](Flyer& f, long& from, long& to, double& air) {
             air = 3.0;
             f.straight(150, 30.0, -sink(30.0));
             from = f.time() + 30;
             f.turn(240, 22.0, 24.0, 3.0 - CirclingSink(22.0, 24.0));
             to = f.time() - 30;
             f.straight(300, 30.0, -sink(30.0));
         },
         0.2, 0.5},
        {"circling in 10 m/s of wind", 10.0,
         [&](Flyer& f, long& from, long& to, double& air) {
             air = 2.0;
             f.straight(60, 30.0, -0.5 - sink(30.0));
             from = f.time() + 30;
             f.turn(300, 22.0, -24.0, 2.0 - CirclingSink(22.0, 24.0));
             to = f.time() - 30;
             f.straight(300, 30.0, -0.5 - sink(30.0));
         },
         0.2, 0.6},
        {"gliding downwind before the first circle", 10.0,
         [&](Flyer& f, long& from, long& to, double& air) {
             air = -0.5;
             f.setHeading(90); // with the wind at the tail
             from = f.time() + 10;
             f.straight(300, 30.0, -0.5 - sink(30.0));
             to = f.time() - 10;
             f.turn(300, 22.0, -24.0, 2.0 - CirclingSink(22.0, 24.0));
             f.straight(300, 30.0, -0.5 - sink(30.0));
         },
         0.15, 0.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flyer f(46.0, 12.0, 36000, 2000.0);
        f.stay(120);
        f.setWind(c.windEast, 0.0);
        f.straight(1, 30.0, 0.0); // off a hill, gliding at once
        long from = 0, to = 0;
        double air = 0.0;
        c.fly(f, from, to, air);
        f.setWind(0.0, 0.0);
        f.straight(400, 30.0, -1.0); // down to land
        f.stay(120);
        const LogAnalysis a = ReadAndAnalyseLog(f.text(), {polar, AnyWind()});
        ASSERT_EQ(a.flights.size(), 1u) << a.skipped;
        const Flight& flight = a.flights[0];
        EXPECT_NEAR(MeanAir(flight, Utc(from), Utc(to)), air, c.tolerance);
        double worst = 0.0;
        for (const AirSample& s : flight.air)
            if (s.time > static_cast<double>(Utc(from)) && s.time <= static_cast<double>(Utc(to)))
                worst = std::max(worst, std::abs(s.airVz - air));
        EXPECT_LT(worst, c.worst);
    }
}

// Only free flight gives samples: not the ground, the launch, the engine, nor the approach.
TEST(Analysis, OnlyFreeFlightGivesAir) {
    const Polar polar = DefaultPolar();
    auto sink = [&](double v) { return polar.sinkAt(3.6 * v); };
    // Samples that lie in [from, to) of the day.
    auto secondsIn = [](const Flight& flight, long from, long to) {
        double sum = 0.0;
        for (const AirSample& s : flight.air)
            if (s.time > static_cast<double>(Utc(from)) && s.time <= static_cast<double>(Utc(to)))
                sum += s.seconds;
        return sum;
    };

    {
        SCOPED_TRACE("final approach with airbrakes and a landing roll");
        Flyer f(46.0, 12.0, 36000, 500.0);
        f.stay(120);
        f.setHeading(90);
        f.straight(1, 30.0, 0.0);
        f.straight(600, 30.0, 3.0 - sink(30.0)); // up to about 2000 m in a straight climb
        // Down to 150 m above the field in still air, then the airbrakes: 4 m/s down.
        while (f.alt() > 650.0)
            f.straight(1, 30.0, -sink(30.0));
        const long brakes = f.time();
        while (f.alt() > 500.5)
            f.straight(1, 26.0, -4.0);
        const long touchdown = f.time();
        for (int v = 24; v > 0; v -= 2)
            f.roll(1, v);
        f.stay(180);
        const LogAnalysis a = ReadAndAnalyseLog(f.text(), {polar, AnyWind()});
        ASSERT_EQ(a.flights.size(), 1u) << a.skipped;
        const Flight& flight = a.flights[0];
        EXPECT_NEAR(static_cast<double>(flight.landing), static_cast<double>(Utc(touchdown)), 3.0);
        // The approach starts 200 m above the field, 50 m before the airbrakes come out.
        const double seconds200 = 50.0 / sink(30.0);
        EXPECT_NEAR(static_cast<double>(flight.approachStart),
                    static_cast<double>(Utc(brakes)) - seconds200, 5.0);
        EXPECT_EQ(secondsIn(flight, brakes, touchdown + 100), 0.0);
        for (const AirSample& s : flight.air)
            EXPECT_GT(s.airVz, -0.3);
        // The same track with the approach rule set aside reads the airbrakes as sink: the
        // seam lets a second rule run beside the first.
        Track track;
        ReadLog(f.text(), track);
        AnalysisSettings keepApproach = AnyWind();
        keepApproach.maxApproachSeconds = 0.0;
        const auto other = AnalyseTrack(track, polar, keepApproach);
        ASSERT_EQ(other.size(), 1u);
        EXPECT_LT(MeanAir(other[0], Utc(brakes + 5), Utc(touchdown - 5)), -2.0);
    }
    {
        SCOPED_TRACE("a car tow out, a stop and a winch launch");
        Flyer f(46.0, 12.0, 36000, 500.0);
        f.stay(120);
        f.setHeading(0);
        f.roll(240, 12.0); // towed out behind a car
        f.stay(30);        // a short stop
        f.setHeading(180);
        f.roll(60, 8.0);
        f.stay(300); // waiting at the winch
        f.roll(3, 15.0);
        const long liftoff = f.time();
        f.straight(40, 25.0, 10.0); // to 900 m
        const long top = f.time();
        f.straight(120, 30.0, -sink(30.0));
        f.turn(300, 22.0, 24.0, 2.0 - CirclingSink(22.0, 24.0));
        f.straight(400, 30.0, -sink(30.0));
        f.stay(120);
        const LogAnalysis a = ReadAndAnalyseLog(f.text(), {polar, AnyWind()});
        ASSERT_EQ(a.flights.size(), 1u) << a.skipped;
        const Flight& flight = a.flights[0];
        EXPECT_NEAR(static_cast<double>(flight.takeoff), static_cast<double>(Utc(liftoff)), 3.0);
        EXPECT_GE(flight.launchEnd, Utc(top));
        EXPECT_LE(flight.launchEnd, Utc(top + 17));
        EXPECT_EQ(secondsIn(flight, 0, top), 0.0);
        for (const AirSample& s : flight.air)
            EXPECT_LT(s.airVz, 2.0 + 0.7);
    }
    {
        SCOPED_TRACE("an engine run in sinking air");
        Flyer f(46.0, 12.0, 36000, 1500.0);
        f.recordEngineNoise();
        f.setEngineNoise(60);
        f.stay(120);
        f.straight(1, 30.0, 0.0);
        f.straight(300, 30.0, -1.5 - sink(30.0));
        const long on = f.time();
        f.setEngineNoise(920);
        f.turn(180, 25.0, 30.0, 2.5); // climbing on the engine, in circles
        const long off = f.time();
        f.setEngineNoise(80);
        f.straight(400, 30.0, -1.5 - sink(30.0));
        f.straight(300, 30.0, -sink(30.0));
        f.stay(120);
        const LogAnalysis a = ReadAndAnalyseLog(f.text(), {polar, AnyWind()});
        ASSERT_EQ(a.flights.size(), 1u) << a.skipped;
        const Flight& flight = a.flights[0];
        // The run, the half minute before it while the engine is raised, and the half minute
        // after it while it folds; a sustainer's, not a self-launch.
        EXPECT_NEAR(flight.engineSeconds, 30.0 + 180.0 + 30.0, 3.0);
        EXPECT_EQ(flight.selfLaunchSeconds, 0.0);
        EXPECT_EQ(secondsIn(flight, on, off + 30), 0.0);
        EXPECT_TRUE(flight.thermals.empty());
        EXPECT_NEAR(MeanAir(flight, Utc(off + 40), Utc(off + 390)), -1.5, 0.1);
        // Nothing of the engine's climb rises out of the sinking air around the run.
        for (const AirSample& s : flight.air) {
            if (s.time > static_cast<double>(Utc(on - 280)) &&
                s.time < static_cast<double>(Utc(off + 390))) {
                EXPECT_LT(s.airVz, -1.0);
            }
        }
    }
}

// A phone logs no pressure altitude (00000): the satellites' altitude, scattering by a few
// metres and now and then jumping 25 m for a fix, is all there is. The jumps must not read as
// pull-ups, nor the scatter as gusts.
TEST(Analysis, SatelliteAltitudeAloneReadsTheAirNotItsNoise) {
    const Polar polar = DefaultPolar();
    Flyer f(46.0, 12.0, 36000, 1500.0);
    f.stay(120);
    f.straight(1, 30.0, 0.0);
    const long from = f.time() + 20;
    f.straight(600, 30.0, -1.0); // sinking air of 0.1 m/s, about
    const long to = f.time() - 20;
    f.straight(120, 30.0, -1.0);
    f.stay(120);
    // Pressure altitude gone; the satellites' scattered, with a jump every 100 fixes.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> scatter(-3, 3);
    std::string text;
    std::istringstream in(f.text());
    int fix = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.size() >= 35 && line[0] == 'B') {
            int gnss = std::stoi(line.substr(30, 5)) + scatter(rng);
            if (++fix % 100 == 50) gnss += 25;
            char field[8];
            std::snprintf(field, sizeof field, "%05d", gnss);
            line.replace(25, 5, "00000");
            line.replace(30, 5, field);
        }
        text += line + "\n";
    }
    const LogAnalysis a = ReadAndAnalyseLog(text, {polar, AnyWind()});
    ASSERT_EQ(a.flights.size(), 1u) << a.skipped;
    const double air = polar.sinkAt(108.0) * 1.0 - 1.0; // the polar at sea level, about
    double worst = 0.0;
    for (const AirSample& s : a.flights[0].air)
        if (s.time > static_cast<double>(Utc(from)) && s.time <= static_cast<double>(Utc(to)))
            worst = std::max(worst, std::abs(s.airVz - air));
    EXPECT_LT(worst, 0.6);
}

// A paramotor whose log names nothing of it: off a flat field, a long straight climb, then
// going places level, as no paraglider glides. Its whole flight is powered and gives no air.
TEST(Analysis, AParamotorNamedByNothingIsPoweredThroughout) {
    const Polar polar = PolarOf(*PolarEntryByName("Paraglider"));
    Flyer f(46.0, 12.0, 36000, 200.0);
    f.stay(180);
    f.setHeading(0);
    f.straight(3, 3.0, 0.0);
    f.straight(300, 11.0, 1.5); // climbing on the engine
    for (const double heading : {30.0, 90.0, 60.0, 120.0}) {
        f.setHeading(heading);
        f.straight(300, 11.0, 0.0); // cruising level
    }
    f.straight(200, 11.0, -2.0);
    f.stay(120);
    const LogAnalysis a = ReadAndAnalyseLog(f.text(), {polar, AnyWind()});
    ASSERT_EQ(a.flights.size(), 1u) << a.skipped;
    EXPECT_TRUE(a.flights[0].powered);
    EXPECT_TRUE(a.flights[0].air.empty());
}

// A self-launch: the engine runs from the take-off run through the climb; the launch is
// counted as a self-launch, apart from engine runs in free flight.
TEST(Analysis, ASelfLaunchIsCountedApart) {
    Flyer f(46.0, 12.0, 36000, 500.0);
    f.recordEngineNoise();
    f.setEngineNoise(50);
    f.stay(120);
    f.setEngineNoise(950);
    f.roll(20, 20.0);
    f.straight(300, 25.0, 2.0);
    f.setEngineNoise(60);
    f.straight(600, 30.0, -1.0);
    f.stay(120);
    const LogAnalysis a = ReadAndAnalyseLog(f.text(), {DefaultPolar(), AnyWind()});
    ASSERT_EQ(a.flights.size(), 1u) << a.skipped;
    EXPECT_NEAR(a.flights[0].selfLaunchSeconds, 300.0, 25.0);
}

// The recorder left on after the landing: the glider on its trailer, driven home at road
// speed with stops, is no second flight; a paraglider gliding down from a hill at much the
// same speed, never above its start either, is a flight.
TEST(Analysis, ACarDriveAfterTheLandingIsNoFlight) {
    Flyer f(46.0, 12.0, 36000, 500.0);
    f.stay(120);
    f.roll(3, 15.0);
    f.straight(40, 30.0, 10.0); // a winch launch
    f.turn(300, 22.0, 24.0, 1.0);
    f.straight(300, 30.0, -1.4);
    while (f.alt() > 501.0)
        f.straight(1, 30.0, -1.4);
    f.stay(600);
    for (int leg = 0; leg < 3; ++leg) { // over a hill of 60 m at 80 km/h, a stop at a junction
        f.straight(120, 22.0, 0.5);
        f.straight(120, 22.0, -0.5);
        f.stay(40);
    }
    f.stay(300);
    const LogAnalysis a = ReadAndAnalyseLog(f.text(), {DefaultPolar(), AnyWind()});
    EXPECT_EQ(a.flights.size(), 1u);
    AnalysisSettings noDrives = AnyWind();
    noDrives.driveSpeed = 1e9;
    EXPECT_GT(ReadAndAnalyseLog(f.text(), {DefaultPolar(), noDrives}).flights.size(), 1u);

    Flyer hill(46.0, 12.0, 36000, 1500.0);
    hill.stay(120);
    hill.straight(3, 3.0, 0.0);
    hill.straight(600, 13.0, -1.3);
    hill.stay(120);
    const LogAnalysis down =
        ReadAndAnalyseLog(hill.text(), {PolarOf(*PolarEntryByName("Paraglider")), AnyWind()});
    EXPECT_EQ(down.flights.size(), 1u);
}

// A paraglider gliding downwind in 6 m/s reads the air only where the wind is known: after
// S-turns that show it, the glide's air; without any turn before it, no air at all (taken as
// still air, its ground speed of 68 km/h would be far past its polar).
TEST(Analysis, StraightFlightReadsItsAirOnlyWhereTheWindIsKnown) {
    const Polar polar = PolarOf(*PolarEntryByName("Paraglider EN-B"));
    const double root = RootDensity(1500.0), airspeed = 10.5; // m/s true
    const double sink = polar.sinkAt(3.6 * airspeed * root) / root;
    for (const bool sTurns : {true, false}) {
        SCOPED_TRACE(sTurns ? "after S-turns" : "without a turn");
        Flyer f(46.0, 12.0, 36000, 1600.0);
        f.stay(180);
        f.setWind(6.0, 0.0);
        f.setHeading(sTurns ? 0 : 90);
        f.straight(3, 3.0, 0.0);
        if (sTurns)
            for (int i = 0; i < 3; ++i) { // to east and west of north and back
                f.turn(10, airspeed, 40.0, -sink);
                f.straight(10, airspeed, -sink);
                f.turn(20, airspeed, -40.0, -sink);
                f.straight(10, airspeed, -sink);
                f.turn(10, airspeed, 40.0, -sink);
            }
        f.setHeading(90);
        f.straight(20, airspeed, -sink);
        const long from = f.time();
        f.straight(240, airspeed, -0.5 - sink);
        const long to = f.time();
        f.straight(60, airspeed, -sink);
        f.stay(120);
        const LogAnalysis a = ReadAndAnalyseLog(f.text(), {polar, {}});
        ASSERT_EQ(a.flights.size(), 1u) << a.skipped;
        const Flight& flight = a.flights[0];
        if (sTurns) {
            EXPECT_GT(flight.windMeasurements, 0);
            EXPECT_NEAR(MeanAir(flight, Utc(from), Utc(to)), -0.5, 0.2);
        } else {
            EXPECT_EQ(flight.windMeasurements, 0);
            EXPECT_TRUE(flight.air.empty());
            EXPECT_GE(flight.noAirSeconds, 260.0);
        }
    }
}

// A paraglider soaring a ridge into a strong wind barely moves over the ground, at times
// backwards: it is flying, not landed; its foot launch into the lift is no tow.
TEST(Analysis, AParagliderHoveringIntoTheWindIsFlying) {
    std::string error;
    const double speed[3] = {30.0, 38.0, 50.0}, sinks[3] = {1.05, 1.15, 1.90};
    const auto polar = MakePolar(speed, sinks, error);
    ASSERT_TRUE(polar) << error;
    const double airspeed = 9.0, wind = 8.5;
    const double sink = polar->sinkAt(3.6 * airspeed);
    Flyer f(46.0, 12.0, 36000, 1200.0);
    f.stay(180); // on launch
    f.setWind(0.0, -wind);
    f.setHeading(0); // into the wind from the north
    const long launch = f.time();
    f.straight(3, 3.0, 0.0);
    // Ridge lift of 1.5 m/s, hovering over the slope (ground speed 0.5 to 2 m/s), and now and
    // then crabbing along it 45 degrees either way, which shows the wind.
    long from = f.time() + 20;
    for (int i = 0; i < 10; ++i) {
        f.turn(15, airspeed, 300.0, 1.5 - sink);
        f.turn(15, airspeed, -300.0, 1.5 - sink);
        f.turn(15, airspeed, -300.0, 1.5 - sink);
        f.turn(15, airspeed, 300.0, 1.5 - sink);
        f.turn(10, airspeed, 80.0, 1.5 - sink);
        f.turn(20, airspeed, -80.0, 1.5 - sink);
        f.turn(10, airspeed, 80.0, 1.5 - sink);
    }
    const long to = f.time() - 20;
    f.setWind(0.0, 0.0);
    f.straight(300, airspeed, -sink);
    f.stay(120);
    const LogAnalysis a = ReadAndAnalyseLog(f.text(), {*polar, {}});
    ASSERT_EQ(a.flights.size(), 1u) << a.skipped;
    const Flight& flight = a.flights[0];
    // Off the ground within seconds of the launch run (found a little late: the glider sinks
    // a few metres off the slope and climbs back through the height of the launch slowly),
    // and the ridge lift it climbs in is no tow.
    EXPECT_GE(flight.takeoff, Utc(launch));
    EXPECT_LE(flight.takeoff, Utc(launch + 20));
    EXPECT_EQ(flight.launchEnd, flight.takeoff);
    EXPECT_NEAR(MeanAir(flight, Utc(from), Utc(to)), 1.5, 0.4);
    EXPECT_FALSE(flight.powered) << "soaring a ridge, level to and fro, is no engine";
}

// A recorder logging every 20 s cannot follow a circle, but the crawl over the ground shows
// the circling, and its climb is the air's less the sink in a turn.
TEST(Analysis, ASparseLogStillFindsItsThermals) {
    const Polar polar = DefaultPolar();
    for (const int interval : {10, 16, 20}) {
        SCOPED_TRACE(interval);
        Flyer f(46.0, 12.0, 36000, 1500.0);
        f.setInterval(interval);
        f.stay(240);
        f.straight(1, 30.0, 0.0);
        f.straight(400, 30.0, -0.5 - polar.sinkAt(108.0));
        const long circling = f.time();
        f.turn(400, 22.0, 24.0, 2.5 - CirclingSink(22.0, 24.0));
        const long straight = f.time();
        f.straight(600, 30.0, -0.5 - polar.sinkAt(108.0));
        f.stay(240);
        const LogAnalysis a = ReadAndAnalyseLog(f.text(), {polar, AnyWind()});
        ASSERT_EQ(a.flights.size(), 1u) << a.skipped;
        const Flight& flight = a.flights[0];
        ASSERT_EQ(flight.thermals.size(), 1u);
        EXPECT_NEAR(static_cast<double>(flight.thermals[0].start),
                    static_cast<double>(Utc(circling)), 2.0 * interval);
        EXPECT_NEAR(MeanAir(flight, Utc(circling + 60), Utc(straight - 60)), 2.5, 0.5);
        EXPECT_NEAR(MeanAir(flight, Utc(straight + 60), Utc(straight + 500)), -0.5, 0.3);
    }
}

} // namespace
// Partials record the analysis by this text: the defaults give the generation alone, any
// other setting is named, so that maps of other settings never merge.
TEST(Analysis, TheSettingsAreDescribedByWhatDiffersFromTheDefaults) {
    AnalysisSettings s;
    EXPECT_EQ(DescribeAnalysis(s), "analysis " + std::to_string(kAnalysisVersion));
    s.minFlightSeconds = 30.0;
    s.wind.windowStep = 20.0;
    s.straightNeedsWind = false;
    EXPECT_EQ(DescribeAnalysis(s), "analysis " + std::to_string(kAnalysisVersion) +
                                       " with minFlightSeconds 30, wind.windowStep 20, "
                                       "straightNeedsWind 0");
}

} // namespace flightlog
