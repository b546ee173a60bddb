// Hotspots from circled thermals: thermals scattered around known places among lone climbs and
// flights that never circled, through the database; their ranking, names, elevation and words;
// and their CUP file read back by the CUP reader.
#include "thermaldb/ThermalHotspots.h"

#include "cup/Cup.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <set>

namespace {

using thermaldb::FlightRecord;
using thermaldb::StoredThermal;
using thermaldb::ThermalHotspot;
using thermaldb::ThermalRecord;

struct Known {
    double lat, lon;
    int flights;  // flights that climbed there, one thermal each
    double climb; // the climb every thermal there gives, m/s
};

// Known places a few kilometres apart, visited by 12, 8, 5 and 3 flights; a fifth place where one
// flight climbed twice, which is no hotspot.
const Known kKnown[] = {{47.000, 11.000, 12, 1.6},
                        {47.030, 11.050, 8, 2.4},
                        {46.980, 11.100, 5, 1.1},
                        {47.060, 10.950, 3, 3.0}};
const Known kOneFlight = {46.950, 10.900, 1, 2.0};

// About north (dy) and east (dx) in metres from a place.
void Move(double& lat, double& lon, double dx, double dy) {
    lat += dy / 111195.0;
    lon += dx / (111195.0 * std::cos(lat * std::numbers::pi / 180.0));
}

struct Scene {
    // Trigger points of the thermals: where given, each thermal's air rose from within 100 m of
    // its known place and its circles drifted 1.5 km north-east of it.
    enum Triggers { None, All, AllButOne } triggers = None;
};

// The flights: each known place's thermals within 200 m of it; 30 flights with one lone climb
// each, at least 2 km from every known place and from each other; 10 flights that never
// circled. Through the database, as the window and the tools will take them.
std::vector<StoredThermal> Thermals(const Scene& scene) {
    std::mt19937_64 random(2024);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<FlightRecord> flights(60);
    for (std::size_t f = 0; f < flights.size(); ++f) {
        flights[f].fingerprint = 1000 + f * 7919;
        flights[f].log = "f" + std::to_string(f) + ".igc";
        flights[f].takeoffTime =
            1656662400 + static_cast<std::int64_t>(f) * 86400; // from 2022-07-01
    }
    const auto add = [&](std::size_t f, const Known& k, double scatter) {
        const double angle = unit(random) * 2 * std::numbers::pi;
        const double r = scatter * std::sqrt(unit(random));
        ThermalRecord t;
        t.start = flights[f].takeoffTime + 3600 + static_cast<std::int64_t>(unit(random) * 3600);
        t.duration = 300;
        t.climb = k.climb;
        t.airRise = k.climb + 0.9;
        t.base = 1000.0;
        t.top = 1000.0 + k.climb * 300.0;
        if (scene.triggers == Scene::None) {
            t.lat = k.lat;
            t.lon = k.lon;
            Move(t.lat, t.lon, r * std::cos(angle), r * std::sin(angle));
        } else {
            thermaldb::TriggerPoint p{k.lat, k.lon, 500.0 + static_cast<double>(f)};
            Move(p.lat, p.lon, r / 2 * std::cos(angle), r / 2 * std::sin(angle));
            t.lat = p.lat;
            t.lon = p.lon;
            Move(t.lat, t.lon, 1060.0 + r * std::sin(angle), 1060.0 + r * std::cos(angle));
            t.trigger = p;
        }
        flights[f].thermals.push_back(t);
    };
    for (const Known& k : kKnown)
        for (int f = 0; f < k.flights; ++f)
            add(static_cast<std::size_t>(f), k, 200.0);
    add(0, kOneFlight, 200.0);
    add(0, kOneFlight, 200.0);
    std::vector<Known> taken(std::begin(kKnown), std::end(kKnown));
    taken.push_back(kOneFlight);
    for (std::size_t f = 20; f < 50; ++f) {
        Known lone{};
        bool apart = false;
        while (!apart) {
            lone = {46.8 + 0.4 * unit(random), 10.6 + 0.8 * unit(random), 1,
                    0.5 + 3 * unit(random)};
            apart = true;
            for (const Known& k : taken)
                apart = apart && thermaldb::DistanceMetres(lone.lat, lone.lon, k.lat, k.lon) > 2000;
        }
        taken.push_back(lone);
        add(f, lone, 0.0);
    }
    if (scene.triggers == Scene::AllButOne) flights[3].thermals.front().trigger.reset();

    testsupport::TempDir dir;
    fileio::Error error;
    EXPECT_TRUE(thermaldb::WriteThermalDb(dir.file("m.vyldb"), flights, {}, error))
        << error.message();
    const auto db = thermaldb::ThermalDb::Open(dir.file("m.vyldb"), error);
    EXPECT_TRUE(db) << error.message();
    return db ? db->thermals() : std::vector<StoredThermal>{};
}

// The hotspots are the known places, best first, each within 500 m, and nothing else.
void ExpectKnownPlaces(const std::vector<ThermalHotspot>& hotspots, double shiftMetres) {
    ASSERT_EQ(hotspots.size(), std::size(kKnown));
    std::set<std::string> names;
    for (std::size_t i = 0; i < hotspots.size(); ++i) {
        SCOPED_TRACE(i);
        double lat = kKnown[i].lat, lon = kKnown[i].lon;
        Move(lat, lon, shiftMetres, shiftMetres);
        const ThermalHotspot& h = hotspots[i];
        EXPECT_LT(thermaldb::DistanceMetres(h.lat, h.lon, lat, lon), 500.0);
        EXPECT_EQ(h.flights, kKnown[i].flights);
        EXPECT_EQ(h.climbs, kKnown[i].flights);
        EXPECT_DOUBLE_EQ(h.climb, kKnown[i].climb);
        EXPECT_LE(h.name.size(), 10u);
        names.insert(h.name);
    }
    EXPECT_EQ(names.size(), hotspots.size()) << "names are unique";
}

TEST(ThermalHotspots, KnownPlacesAmongNoise) {
    const std::vector<StoredThermal> thermals = Thermals({});
    ASSERT_EQ(thermals.size(), 12u + 8 + 5 + 3 + 2 + 30);
    const auto hotspots = thermaldb::FindThermalHotspots(thermals);
    ExpectKnownPlaces(hotspots, 0.0);
    for (const ThermalHotspot& h : hotspots) {
        EXPECT_FALSE(h.atTriggerPoints);
        EXPECT_FALSE(h.elevation) << h.name << ": no ground known, no elevation";
    }
    EXPECT_EQ(hotspots[0].name, "H001 1.6");
    EXPECT_EQ(hotspots[3].name, "H004 3.0");

    thermaldb::HotspotOptions options;
    options.max = 2;
    options.minFlights = 1; // now the lone climbs count too, but only the two best are kept
    const auto best = thermaldb::FindThermalHotspots(thermals, options);
    ASSERT_EQ(best.size(), 2u);
    EXPECT_EQ(best[1].flights, 8);
}

// With a trigger point for every thermal, the hotspots stand on them, at the ground's height
// there; one thermal without takes them all back to the circles' centres.
TEST(ThermalHotspots, AtTriggerPointsWhenEveryThermalHasOne) {
    const auto atTriggers = thermaldb::FindThermalHotspots(Thermals({Scene::All}));
    ExpectKnownPlaces(atTriggers, 0.0);
    ASSERT_FALSE(atTriggers.empty());
    EXPECT_TRUE(atTriggers[0].atTriggerPoints);
    ASSERT_TRUE(atTriggers[0].elevation);
    EXPECT_DOUBLE_EQ(*atTriggers[0].elevation, 505.5); // the median of 500 + flights 0 to 11

    thermaldb::HotspotOptions options;
    options.ground = [](double, double lon) -> std::optional<double> {
        if (lon < 11.0) return std::nullopt; // off the terrain model
        return 412.4;
    };
    const auto atCentres = thermaldb::FindThermalHotspots(Thermals({Scene::AllButOne}), options);
    ExpectKnownPlaces(atCentres, 1060.0);
    for (const ThermalHotspot& h : atCentres) {
        SCOPED_TRACE(h.name);
        EXPECT_FALSE(h.atTriggerPoints);
        if (h.lon < 11.0) {
            EXPECT_FALSE(h.elevation);
        } else {
            ASSERT_TRUE(h.elevation);
            EXPECT_DOUBLE_EQ(*h.elevation, 412.4);
        }
    }
}

StoredThermal Climb(std::uint64_t flight, std::int64_t utcMiddle, double climb, double air,
                    double base, double top) {
    StoredThermal t;
    t.flight = flight;
    t.thermal.duration = 600;
    t.thermal.start = utcMiddle - 300;
    t.thermal.lat = 46.5;
    t.thermal.lon = 15.0; // solar time one hour ahead of UTC
    t.thermal.climb = climb;
    t.thermal.airRise = air;
    t.thermal.base = base;
    t.thermal.top = top;
    return t;
}

TEST(ThermalHotspots, DescribedInAPilotsWords) {
    const std::vector<StoredThermal> thermals = {
        Climb(1, 1623493800, 1.2, 2.0, 800, 2000),  // 2021-06-12 10:30 UTC
        Climb(1, 1623501900, 2.4, 3.2, 1000, 2300), // 2021-06-12 12:45
        Climb(2, 1683119400, 2.0, 2.8, 900, 2100),  // 2023-05-03 13:10
    };
    const auto hotspots = thermaldb::FindThermalHotspots(thermals);
    ASSERT_EQ(hotspots.size(), 1u);
    const ThermalHotspot& h = hotspots[0];
    EXPECT_EQ(h.firstYear, 2021);
    EXPECT_EQ(h.lastYear, 2023);
    EXPECT_EQ(h.firstHour, 11);
    EXPECT_EQ(h.lastHour, 15);
    EXPECT_EQ(h.name, "H001 2.0");
    EXPECT_EQ(h.description, "Expect 2.0 m/s (air rising 2.8 m/s). 3 climbs by 2 flights, "
                             "2021-2023, 11-15h solar time. Base 900 m, top 2100 m");

    struct Case {
        std::int64_t utc;
        double lon, hour;
    } const cases[] = {
        {1609459200 + 11 * 3600, 15.0, 12.0}, // an hour ahead, 15 degrees east
        {1609459200 + 3 * 3600, -90.0, 21.0}, // six hours behind: the evening before
        {1609459200 + 23 * 3600, 30.0, 1.0},  // two hours ahead: past midnight
        {1609459200 + 12 * 3600 + 1800, 0.0, 12.5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(thermaldb::SolarHour(c.utc, c.lon), c.hour) << c.utc << " " << c.lon;
}

TEST(ThermalHotspots, CupReadBack) {
    thermaldb::HotspotOptions options;
    options.ground = [](double, double lon) -> std::optional<double> {
        if (lon < 11.0) return std::nullopt;
        return 412.4;
    };
    const auto hotspots = thermaldb::FindThermalHotspots(Thermals({}), options);
    ASSERT_EQ(hotspots.size(), 4u);
    testsupport::TempDir dir;
    const std::string path = dir.file("hotspots.cup");
    fileio::Error error;
    ASSERT_TRUE(thermaldb::WriteHotspotsCup(hotspots, path, error)) << error.message();
    const auto text = fileio::ReadFile(path, error);
    ASSERT_TRUE(text) << error.message();
    const cup::CupFile cup = cup::ReadCup(*text);
    EXPECT_TRUE(cup.problems.empty()) << cup.problems.front();
    ASSERT_EQ(cup.waypoints.size(), hotspots.size());
    for (std::size_t i = 0; i < hotspots.size(); ++i) {
        const cup::Waypoint& w = cup.waypoints[i];
        const ThermalHotspot& h = hotspots[i];
        SCOPED_TRACE(h.name);
        EXPECT_EQ(w.name, h.name);
        EXPECT_EQ(w.description, h.description);
        EXPECT_EQ(w.style, cup::kPlainWaypoint);
        // Three decimals of a minute: within a metre or two.
        EXPECT_LT(thermaldb::DistanceMetres(w.lat, w.lon, h.lat, h.lon), 2.0);
        EXPECT_EQ(w.elevation, h.lon < 11.0 ? "" : "412m");
    }

    // Written whole or not at all: a folder in the way leaves it.
    std::filesystem::create_directory(dir.file("in-the-way.cup"));
    EXPECT_FALSE(thermaldb::WriteHotspotsCup(hotspots, dir.file("in-the-way.cup"), error));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("in-the-way.cup")));
}

} // namespace
