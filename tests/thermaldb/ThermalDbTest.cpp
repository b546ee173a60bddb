// The thermal database: written whole or not at all, read back by its reader and by the sqlite3
// program, the same rows however the flights were split, and the thermals near a place against
// the distance to every thermal.
#include "thermaldb/ThermalDb.h"

#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

using thermaldb::FlightRecord;
using thermaldb::StoredThermal;
using thermaldb::ThermalDb;
using thermaldb::ThermalRecord;

namespace fs = std::filesystem;

ThermalRecord Thermal(std::int64_t start, double lat, double lon, double climb, bool trigger) {
    ThermalRecord t;
    t.start = start;
    t.duration = 240;
    t.lat = lat;
    t.lon = lon;
    t.climb = climb;
    t.airRise = climb + 0.8;
    t.base = 900.0;
    t.top = 900.0 + climb * 240.0;
    if (trigger) t.trigger = thermaldb::TriggerPoint{lat - 0.003, lon - 0.004, 612.5};
    return t;
}

// Flights over the Alps' foreland in 2021 and 2023, a few thermals each, some with trigger
// points; fingerprints deliberately not in log order, one above 2^63.
std::vector<FlightRecord> Flights() {
    std::vector<FlightRecord> flights;
    const std::uint64_t fingerprints[] = {0xF00D000000000001ull, 0x0000000000000042ull,
                                          0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull,
                                          0x1234567890ABCDEFull};
    for (int i = 0; i < 5; ++i) {
        FlightRecord f;
        f.fingerprint = fingerprints[i];
        f.log = "logs/flight" + std::to_string(i) + ".igc";
        f.gliderType = i % 2 ? "LS 4" : "Advance Sigma 10";
        f.pilot = "Pilot " + std::to_string(i);
        f.aircraftKind = i % 2 ? "glider" : "paraglider";
        f.polar = i % 2 ? "LS-4" : "EN-C paraglider";
        f.takeoffTime = (i < 3 ? 1625130000 : 1688200000) + i * 3600; // 2021-07-01, 2023-07-01
        f.landingTime = f.takeoffTime + 4 * 3600;
        f.takeoff = {47.1 + i * 0.01, 11.2};
        f.landing = {47.2, 11.3 - i * 0.01};
        for (int k = 0; k < 3; ++k)
            f.thermals.push_back(Thermal(f.takeoffTime + 600 + k * 900, 47.15 + 0.01 * k,
                                         11.25 + 0.002 * i, 1.0 + 0.3 * k, i % 2 == 0));
        // Out of order within the flight: written by start.
        std::reverse(f.thermals.begin(), f.thermals.end());
        flights.push_back(std::move(f));
    }
    return flights;
}

FlightRecord WithoutThermals(FlightRecord f) {
    f.thermals.clear();
    return f;
}

std::unique_ptr<ThermalDb> Open(const std::string& path) {
    fileio::Error error;
    auto db = ThermalDb::Open(path, error);
    EXPECT_TRUE(db) << error.message();
    return db;
}

std::string Write(const testsupport::TempDir& dir, const std::string& name,
                  std::vector<FlightRecord> flights, bool pilotNames = true) {
    const std::string path = dir.file(name);
    fileio::Error error;
    EXPECT_TRUE(
        thermaldb::WriteThermalDb(path, std::move(flights), {pilotNames, "vyl-test 1.0"}, error))
        << error.message();
    return path;
}

TEST(ThermalDb, WrittenAndReadBack) {
    testsupport::TempDir dir;
    const std::vector<FlightRecord> flights = Flights();
    const auto db = Open(Write(dir, "map.vyldb", flights));
    ASSERT_TRUE(db);
    EXPECT_EQ(db->layoutVersion(), thermaldb::kLayoutVersion);
    EXPECT_EQ(db->builtBy(), "vyl-test 1.0");

    std::vector<FlightRecord> expected = flights;
    std::sort(expected.begin(), expected.end(), [](const FlightRecord& a, const FlightRecord& b) {
        return a.fingerprint < b.fingerprint;
    });
    const std::vector<FlightRecord> read = db->flights();
    ASSERT_EQ(read.size(), expected.size());
    for (std::size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i], WithoutThermals(expected[i])) << "flight " << i;

    // Thermals by flight in fingerprint order, then by start, with their flight's identity.
    const std::vector<StoredThermal> thermals = db->thermals();
    ASSERT_EQ(thermals.size(), 15u);
    std::size_t n = 0;
    for (std::size_t f = 0; f < expected.size(); ++f) {
        std::vector<ThermalRecord> byStart = expected[f].thermals;
        std::sort(byStart.begin(), byStart.end(),
                  [](const ThermalRecord& a, const ThermalRecord& b) { return a.start < b.start; });
        for (const ThermalRecord& t : byStart) {
            SCOPED_TRACE(n);
            EXPECT_EQ(thermals[n].id, static_cast<std::int64_t>(n + 1));
            EXPECT_EQ(thermals[n].flightId, static_cast<std::int64_t>(f + 1));
            EXPECT_EQ(thermals[n].flight, expected[f].fingerprint);
            EXPECT_EQ(thermals[n].thermal, t);
            ++n;
        }
    }
}

TEST(ThermalDb, PilotsNamedOnlyWhenAsked) {
    testsupport::TempDir dir;
    const auto db = Open(Write(dir, "map.vyldb", Flights(), false));
    ASSERT_TRUE(db);
    for (const FlightRecord& f : db->flights())
        EXPECT_FALSE(f.pilot) << f.log;
}

// Every way of gathering the same flights (other orders, shares with flights in common, copies
// of a log under another name) gives the same database.
TEST(ThermalDb, SameRowsFromAnySplit) {
    testsupport::TempDir dir;
    std::vector<FlightRecord> all = Flights();
    const std::string one = Write(dir, "one.vyldb", all);

    std::vector<FlightRecord> split(all.rbegin(), all.rend());
    split.push_back(all[1]); // a flight in two shares
    split.push_back(all[3]);
    FlightRecord copy = all[2];
    copy.log = "zz/later-copy.igc"; // sorts after the original's path: the original stays
    split.insert(split.begin(), copy);
    const std::string two = Write(dir, "two.vyldb", split);

    const auto a = Open(one), b = Open(two);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->flights(), b->flights());
    ASSERT_EQ(b->flights().size(), all.size());
    const auto ta = a->thermals(), tb = b->thermals();
    ASSERT_EQ(ta.size(), tb.size());
    for (std::size_t i = 0; i < ta.size(); ++i) {
        EXPECT_EQ(ta[i].id, tb[i].id);
        EXPECT_EQ(ta[i].flight, tb[i].flight);
        EXPECT_EQ(ta[i].thermal, tb[i].thermal);
    }
    const auto na = a->thermalsNear(47.16, 11.254, 1500.0),
               nb = b->thermalsNear(47.16, 11.254, 1500.0);
    ASSERT_FALSE(na.empty());
    ASSERT_EQ(na.size(), nb.size());
    for (std::size_t i = 0; i < na.size(); ++i)
        EXPECT_EQ(na[i].id, nb[i].id);

    // And byte for byte the same rows, as the sqlite3 program dumps them.
    if (std::system("command -v sqlite3 >/dev/null 2>&1") == 0) {
        ASSERT_EQ(
            testsupport::RunCommand("sqlite3 -readonly " + one + " .dump", dir.file("one.sql")), 0);
        ASSERT_EQ(
            testsupport::RunCommand("sqlite3 -readonly " + two + " .dump", dir.file("two.sql")), 0);
        const std::string dumped = testsupport::Slurp(dir.file("one.sql"));
        EXPECT_NE(dumped.find("CREATE VIRTUAL TABLE thermal_positions USING rtree"),
                  std::string::npos);
        EXPECT_EQ(dumped, testsupport::Slurp(dir.file("two.sql")));
    }
}

// The sqlite3 program, as a user or a script would look: the file is sound, the tables hold
// what was written and the R*Tree answers a box.
TEST(ThermalDb, ReadBySqliteProgram) {
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs the sqlite3 program (package sqlite3)";
    testsupport::TempDir dir;
    const std::string path = Write(dir, "map.vyldb", Flights(), false);
    // The program's output and errors, for comparing with what is expected.
    const auto query = [&](const std::string& sql) {
        const std::string out = dir.file("out.txt");
        EXPECT_EQ(testsupport::RunCommand("sqlite3 -readonly " + path + " \"" + sql + "\"", out), 0)
            << testsupport::Slurp(out);
        return testsupport::Slurp(out);
    };
    EXPECT_EQ(query("PRAGMA integrity_check"), "ok\n");
    EXPECT_EQ(query("SELECT value FROM meta WHERE key = 'layout'"), "1\n");
    EXPECT_EQ(query("SELECT count(*), count(pilot) FROM flights"), "5|0\n");
    EXPECT_EQ(query("SELECT id, fingerprint, log, date, aircraft_kind FROM flights ORDER BY id"),
              "1|0000000000000042|logs/flight1.igc|2021-07-01|glider\n"
              "2|1234567890abcdef|logs/flight4.igc|2023-07-01|paraglider\n"
              "3|7fffffffffffffff|logs/flight2.igc|2021-07-01|paraglider\n"
              "4|8000000000000000|logs/flight3.igc|2023-07-01|glider\n"
              "5|f00d000000000001|logs/flight0.igc|2021-07-01|paraglider\n");
    // Trigger points only where they were found (flights 0, 2 and 4, three thermals each).
    EXPECT_EQ(query("SELECT count(*), count(trigger_lat), count(trigger_ground) FROM thermals"),
              "15|9|9\n");
    EXPECT_EQ(query("SELECT count(*) FROM thermal_positions"), "15\n");
    // The box around the first row of thermals (latitude 47.15) holds the five flights' ones.
    EXPECT_EQ(query("SELECT count(*) FROM thermal_positions WHERE min_lat <= 47.155 AND "
                    "max_lat >= 47.145 AND min_lon <= 11.3 AND max_lon >= 11.2"),
              "5\n");
}

// The circle asked about against the distance to every thermal, anywhere: the R*Tree's box must
// never lose one, also across the antimeridian and near a pole.
TEST(ThermalDb, NearAgreesWithEveryDistance) {
    testsupport::TempDir dir;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> offset(-0.05, 0.05);
    struct Centre {
        double lat, lon;
    };
    const Centre centres[] = {{47.0, 11.0},    {-33.9, 18.4}, {65.0, 179.99},
                              {65.0, -179.99}, {89.98, 40.0}, {0.0, 0.0}};
    std::vector<FlightRecord> flights;
    std::uint64_t fingerprint = 1;
    for (const Centre& c : centres)
        for (int f = 0; f < 20; ++f) {
            FlightRecord flight;
            flight.fingerprint = fingerprint++;
            flight.log = std::to_string(flight.fingerprint) + ".igc";
            for (int k = 0; k < 25; ++k) {
                double lon = c.lon + offset(random) * 2;
                if (lon > 180.0) lon -= 360.0;
                if (lon < -180.0) lon += 360.0;
                flight.thermals.push_back(
                    Thermal(k, std::min(90.0, c.lat + offset(random)), lon, 1.0, false));
            }
            flights.push_back(std::move(flight));
        }
    const auto db = Open(Write(dir, "map.vyldb", flights));
    ASSERT_TRUE(db);
    const std::vector<StoredThermal> all = db->thermals();
    ASSERT_EQ(all.size(), std::size(centres) * 20 * 25);
    for (const Centre& c : centres)
        for (const double radius : {0.0, 300.0, 2000.0, 6000.0}) {
            SCOPED_TRACE(std::to_string(c.lat) + " " + std::to_string(c.lon) + " r " +
                         std::to_string(radius));
            std::vector<std::int64_t> expected;
            for (const StoredThermal& t : all)
                if (thermaldb::DistanceMetres(c.lat, c.lon, t.thermal.lat, t.thermal.lon) <= radius)
                    expected.push_back(t.id);
            const std::vector<StoredThermal> found = db->thermalsNear(c.lat, c.lon, radius);
            std::vector<std::int64_t> ids;
            for (std::size_t i = 0; i < found.size(); ++i) {
                ids.push_back(found[i].id);
                if (i > 0) {
                    EXPECT_LE(found[i - 1].metres, found[i].metres) << "nearest first";
                }
            }
            std::sort(ids.begin(), ids.end());
            EXPECT_EQ(ids, expected);
            if (radius >= 2000.0) {
                EXPECT_FALSE(expected.empty()) << "the case tests nothing";
            }
        }
}

TEST(ThermalDb, DistanceOnTheSphere) {
    // One minute of arc along a meridian is 1853.25 m on the 6371 km sphere.
    EXPECT_NEAR(thermaldb::DistanceMetres(47.0, 11.0, 47.0 + 1.0 / 60.0, 11.0), 1853.25, 0.01);
    EXPECT_NEAR(thermaldb::DistanceMetres(0.0, 179.99, 0.0, -179.99), 2223.9, 0.1);
    EXPECT_EQ(thermaldb::UtcDate(0), "1970-01-01");
    EXPECT_EQ(thermaldb::UtcDate(951782400), "2000-02-29");
    EXPECT_EQ(thermaldb::UtcDate(-1), "1969-12-31");
}

// A failed write leaves nothing under the final name and no temporary file beside it; a
// successful one replaces the old database whole.
TEST(ThermalDb, AtomicWrite) {
    testsupport::TempDir dir;
    fileio::Error error;

    // A file where the target's folder should be.
    std::ofstream(dir.file("plain")) << "not a folder";
    const std::string underFile = dir.file("plain") + "/map.vyldb";
    EXPECT_FALSE(thermaldb::WriteThermalDb(underFile, Flights(), {}, error));
    EXPECT_EQ(error.path, underFile);
    EXPECT_FALSE(fs::exists(underFile));

    // A folder in the way of the target.
    const fs::path blocked = dir.path() / "blocked.vyldb";
    fs::create_directory(blocked);
    error = {};
    EXPECT_FALSE(thermaldb::WriteThermalDb(blocked.string(), Flights(), {}, error));
    EXPECT_NE(error.message().find("blocked.vyldb"), std::string::npos) << error.message();
    EXPECT_TRUE(fs::is_directory(blocked));
    EXPECT_TRUE(fs::is_empty(blocked));

    // Over an older database: the new one whole, and nothing else left in the folder.
    std::vector<FlightRecord> first = Flights();
    first.resize(2);
    const std::string path = Write(dir, "map.vyldb", first);
    Write(dir, "map.vyldb", Flights());
    const auto db = Open(path);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->flights().size(), 5u);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"blocked.vyldb", "map.vyldb", "plain"}));
}

TEST(ThermalDb, OpenRefusesWhatIsNoThermalDatabase) {
    testsupport::TempDir dir;
    std::ofstream(dir.file("text.vyldb")) << "name,code\r\n";
    struct Case {
        const char* name;
        std::string path;
    } const cases[] = {
        {"missing", dir.file("missing.vyldb")},
        {"a text file", dir.file("text.vyldb")},
        {"an empty file", dir.file("empty.vyldb")},
    };
    std::ofstream(dir.file("empty.vyldb")).flush();
    for (const Case& c : cases) {
        fileio::Error error;
        EXPECT_FALSE(ThermalDb::Open(c.path, error)) << c.name;
        EXPECT_EQ(error.path, c.path) << c.name;
        EXPECT_FALSE(error.reason.empty()) << c.name;
    }
    EXPECT_FALSE(fs::exists(dir.file("missing.vyldb"))) << "opened read-only, nothing created";
}

} // namespace
