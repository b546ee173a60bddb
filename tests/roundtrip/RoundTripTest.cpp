// The round trip through the real programs: vyl-sample flies gliders through its synthetic
// landscape and writes their IGC logs with the climbs they flew; vyl-build turns the logs into
// a map; the map must show strong climb where the gliders circled and weak air where they
// glided, and the thermals vyl-build lists must be the climbs that were flown.
#include "mapfile/Geo.h"
#include "mapfile/MapFile.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "tools/sim/FlightSim.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::RunCommand;
using testsupport::Slurp;

namespace fs = std::filesystem;

constexpr std::uint32_t kSeed = 5;
constexpr int kFlights = 12;

struct Climb {
    std::string file;
    std::int64_t start = 0; // seconds of the day, enough to pair rows of one log
    int duration = 0;
    double lat = 0, lon = 0, climb = 0;
};

// Reads the thermal lists of both programs (same columns); the file column is reduced to the
// log's name.
std::vector<Climb> ReadClimbs(const fs::path& path) {
    std::vector<Climb> out;
    std::istringstream in(Slurp(path));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "file,flight,start_utc,duration_s,lat,lon,climb_ms,gain_m") << path;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ls(line);
        for (std::string part; std::getline(ls, part, ',');)
            f.push_back(part);
        if (f.size() != 8 || f[2].size() < 19) {
            ADD_FAILURE() << path << ": bad line " << line;
            continue;
        }
        Climb c;
        c.file = fs::path(f[0]).filename().string();
        c.start = std::stoll(f[2].substr(11, 2)) * 3600 + std::stoll(f[2].substr(14, 2)) * 60 +
                  std::stoll(f[2].substr(17, 2));
        c.duration = std::stoi(f[3]);
        c.lat = std::stod(f[4]);
        c.lon = std::stod(f[5]);
        c.climb = std::stod(f[6]);
        out.push_back(c);
    }
    return out;
}

double DistanceMetres(double lat1, double lon1, double lat2, double lon2) {
    const double k = 111195.0;
    return std::hypot((lat2 - lat1) * k, (lon2 - lon1) * k * std::cos(lat1 * 3.14159265 / 180));
}

class RoundTrip : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        const fs::path d = dir_->path();
        sampleStatus_ = RunCommand(std::string(VYL_SAMPLE) + " --seed " + std::to_string(kSeed) +
                                       " --flights " + std::to_string(kFlights) + " --dir " +
                                       d.string() + " --igc-dir " + (d / "flights").string(),
                                   (d / "sample.log").string());
        buildStatus_ = RunCommand(
            std::string(VYL_BUILD) + " " + (d / "flights").string() + " --origin " +
                std::to_string(Sky().centreLat()) + "," + std::to_string(Sky().centreLon()) +
                " -o " + (d / "sim.vyl").string() + " --thermals " + (d / "found.csv").string() +
                " --airports " + (d / "flights" / "airfields.cup").string() + " --quiet",
            (d / "build.log").string());
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static const sim::Sky& Sky() {
        static const sim::Sky sky(kSeed, sim::DemoSpecs().front());
        return sky;
    }
    static fs::path Dir() { return dir_->path(); }

    static testsupport::TempDir* dir_;
    static int sampleStatus_;
    static int buildStatus_;
};

testsupport::TempDir* RoundTrip::dir_ = nullptr;
int RoundTrip::sampleStatus_ = -1;
int RoundTrip::buildStatus_ = -1;

TEST_F(RoundTrip, LogsAreWellFormedIgc) {
    ASSERT_EQ(sampleStatus_, 0) << Slurp(Dir() / "sample.log");
    int withExtensions = 0, newDateForm = 0;
    for (int k = 1; k <= kFlights; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "flight-%03d.igc", k);
        const std::string log = Slurp(Dir() / "flights" / name);
        SCOPED_TRACE(name);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0], 'A');
        EXPECT_NE(log.find("\r\nHFDTE"), std::string::npos);
        newDateForm += log.find("\r\nHFDTEDATE:") != std::string::npos;
        const bool extensions = log.find("\r\nI023638FXA3940SIU\r\n") != std::string::npos;
        withExtensions += extensions;
        // Every line ends in CR LF; B records are complete, in time order, 1 to 4 s apart.
        std::size_t pos = 0;
        int fixes = 0, previous = -1, gaps[5] = {};
        while (pos < log.size()) {
            const std::size_t end = log.find("\r\n", pos);
            ASSERT_NE(end, std::string::npos) << "line without CR LF at byte " << pos;
            ASSERT_EQ(log.find('\n', pos), end + 1);
            const std::string line = log.substr(pos, end - pos);
            pos = end + 2;
            if (line[0] != 'B') continue;
            ASSERT_EQ(line.size(), extensions ? 40u : 35u) << line;
            ASSERT_EQ(line[24], 'A') << line;
            ASSERT_TRUE(line[14] == 'N' && line[23] == 'E') << line;
            const int t = std::stoi(line.substr(1, 2)) * 3600 + std::stoi(line.substr(3, 2)) * 60 +
                          std::stoi(line.substr(5, 2));
            if (previous >= 0) {
                ASSERT_GE(t - previous, 1) << line;
                ASSERT_LE(t - previous, 4) << line;
                ++gaps[t - previous];
            }
            previous = t;
            ++fixes;
        }
        EXPECT_GT(fixes, 1000);
        // One recording interval per log.
        EXPECT_EQ((gaps[1] > 0) + (gaps[2] > 0) + (gaps[4] > 0) + (gaps[3] > 0), 1);
    }
    EXPECT_GT(withExtensions, 0);
    EXPECT_LT(withExtensions, kFlights);
    EXPECT_GT(newDateForm, 0);
    EXPECT_LT(newDateForm, kFlights);
}

TEST_F(RoundTrip, FlightsDoNotChangeTheDemoMaps) {
    ASSERT_EQ(sampleStatus_, 0);
    const fs::path plain = Dir() / "plain";
    ASSERT_EQ(RunCommand(std::string(VYL_SAMPLE) + " --seed " + std::to_string(kSeed) + " --dir " +
                             plain.string(),
                         (Dir() / "plain.log").string()),
              0);
    for (const auto& demo : sim::DemoSpecs())
        EXPECT_TRUE(Slurp(plain / demo.fileName) == Slurp(Dir() / demo.fileName)) << demo.fileName;
}

TEST_F(RoundTrip, MapShowsClimbWhereTheGlidersCircled) {
    ASSERT_EQ(sampleStatus_, 0);
    ASSERT_EQ(buildStatus_, 0) << Slurp(Dir() / "build.log");
    const std::string map = Slurp(Dir() / "sim.vyl");
    ASSERT_EQ(map.size(), static_cast<std::size_t>(mapfile::kCompleteFileSize));
    std::string error;
    const auto text = mapfile::LoadMapText((Dir() / "sim.vyl").string(), {}, error);
    ASSERT_TRUE(text) << error;
    const mapfile::TMapHeader& h = text->header;
    ASSERT_TRUE(mapfile::IsGeoreferenced(h));
    auto byteAt = [&](int r, int c) -> int {
        if (r < 0 || c < 0 || r >= mapfile::kGridSize || c >= mapfile::kGridSize) return 0;
        return static_cast<unsigned char>(map[static_cast<std::size_t>(mapfile::CellOffset(r, c))]);
    };

    const auto flown = ReadClimbs(Dir() / "flights" / "simulated-thermals.csv");
    ASSERT_GT(flown.size(), 100u);
    // Where a glider circled, the strongest observed cell within one cell of the circles'
    // mean centre holds about the climb flown (the circles drift, the cell edges cut them).
    int strong = 0;
    double thermalClassSum = 0;
    for (const Climb& c : flown) {
        const int r = static_cast<int>(std::lround(mapfile::LatitudeRow(h, c.lat)));
        const int col = static_cast<int>(std::lround(mapfile::LongitudeCol(h, c.lon)));
        int best = -1;
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc) {
                const int b = byteAt(r + dr, col + dc);
                if (b & 15) best = std::max(best, b >> 4);
            }
        const int expected = 7 + static_cast<int>(std::floor(c.climb / 0.5));
        strong += best >= 9 && best >= expected - 1;
        thermalClassSum += best;
    }
    std::printf("climbs flown: %zu, shown on the map: %d\n", flown.size(), strong);
    EXPECT_GE(strong, static_cast<int>(0.9 * static_cast<double>(flown.size())))
        << strong << " of " << flown.size() << " climbs show on the map";

    // Away from the climbs the gliders only glided through gently sinking air: those cells
    // lie at or below class 7 (0.0-0.5 m/s). That holds around the airfields too, where every
    // glider climbed on tow: the launch is no climb of the air.
    std::vector<std::pair<double, double>> airfields;
    for (const auto& a : Sky().airports())
        airfields.emplace_back(Sky().rowLatitude(a.row), Sky().colLongitude(a.col));
    int glideCells = 0, weak = 0, fieldCells = 0, weakField = 0;
    double glideClassSum = 0;
    for (int r = 0; r < mapfile::kGridSize; ++r)
        for (int col = 0; col < mapfile::kGridSize; ++col) {
            const int b = byteAt(r, col);
            if (!(b & 15)) continue;
            const double lat = mapfile::RowLatitude(h, r), lon = mapfile::ColLongitude(h, col);
            bool nearClimb = false;
            for (std::size_t i = 0; i < flown.size() && !nearClimb; ++i)
                nearClimb = DistanceMetres(lat, lon, flown[i].lat, flown[i].lon) < 1000.0;
            if (nearClimb) continue;
            ++glideCells;
            weak += (b >> 4) <= 7;
            glideClassSum += b >> 4;
            bool nearField = false;
            for (const auto& [alat, alon] : airfields)
                nearField = nearField || DistanceMetres(lat, lon, alat, alon) < 8000.0;
            fieldCells += nearField;
            weakField += nearField && (b >> 4) <= 7;
        }
    std::printf("glide cells: %d, at class 7 or below: %d; within 8 km of an airfield: %d, "
                "at class 7 or below: %d; mean class %.2f in climbs, %.2f in glides\n",
                glideCells, weak, fieldCells, weakField,
                thermalClassSum / static_cast<double>(flown.size()), glideClassSum / glideCells);
    ASSERT_GT(glideCells, 2000);
    EXPECT_GE(weak, static_cast<int>(0.85 * glideCells)) << weak << " of " << glideCells;
    ASSERT_GT(fieldCells, 200);
    EXPECT_GE(weakField, static_cast<int>(0.85 * fieldCells)) << weakField << " of " << fieldCells;
    EXPECT_GE(thermalClassSum / static_cast<double>(flown.size()) - glideClassSum / glideCells,
              3.0);
}

// The landscape's airfields, written by vyl-sample as CUP and read by vyl-build, are marked
// where they lie.
TEST_F(RoundTrip, AirfieldsAreMarkedWhereTheyLie) {
    ASSERT_EQ(buildStatus_, 0) << Slurp(Dir() / "build.log");
    const std::string path = (Dir() / "sim.vyl").string();
    std::string error;
    const auto text = mapfile::LoadMapText(path, {}, error);
    ASSERT_TRUE(text) << error;
    EXPECT_EQ(text->header.AirportFlag, 1);
    std::vector<mapfile::AirportLine> marked;
    ASSERT_TRUE(
        mapfile::ReadAirports(path, [&](const mapfile::AirportLine& a) { marked.push_back(a); }));
    ASSERT_EQ(marked.size(), Sky().airports().size());
    for (const auto& a : Sky().airports()) {
        const double row = mapfile::LatitudeRow(text->header, Sky().rowLatitude(a.row));
        const double col = mapfile::LongitudeCol(text->header, Sky().colLongitude(a.col));
        bool found = false;
        for (const auto& m : marked)
            found = found || (std::abs(m.row - row) <= 1.0 && std::abs(m.col - col) <= 1.0);
        EXPECT_TRUE(found) << "airfield at row " << row << ", column " << col;
    }
}

TEST_F(RoundTrip, ThermalsListedAreTheClimbsFlown) {
    ASSERT_EQ(buildStatus_, 0) << Slurp(Dir() / "build.log");
    const auto flown = ReadClimbs(Dir() / "flights" / "simulated-thermals.csv");
    const auto found = ReadClimbs(Dir() / "found.csv");
    int matched = 0;
    for (const Climb& c : flown) {
        for (const Climb& f : found) {
            if (f.file != c.file || std::abs(f.start - c.start) > 60 ||
                std::abs(f.duration - c.duration) > 90)
                continue;
            if (DistanceMetres(c.lat, c.lon, f.lat, f.lon) < 600.0 &&
                std::abs(f.climb - c.climb) < 0.5) {
                ++matched;
                break;
            }
        }
    }
    std::printf("climbs flown: %zu, thermals listed: %zu, matching: %d\n", flown.size(),
                found.size(), matched);
    EXPECT_GE(matched, static_cast<int>(0.85 * static_cast<double>(flown.size())))
        << matched << " of " << flown.size() << " climbs found";
    // Nothing much beyond them: S-turns and the landing are no thermals.
    EXPECT_LE(found.size(), flown.size() + flown.size() / 10);
}

// The air is the glider's climb plus its sink, so a polar with half a metre per second more
// sink at every speed puts every sample at least that much higher, and more where the glider
// banked (the sink grows in a turn): every observed cell one class stronger, some two, none
// weaker, and the time behind each cell the same. A builder that ignored --polar would leave
// the map as it was.
TEST_F(RoundTrip, APolarWithMoreSinkShowsStrongerAir) {
    ASSERT_EQ(buildStatus_, 0) << Slurp(Dir() / "build.log");
    const fs::path sinking = Dir() / "sinking.vyl";
    ASSERT_EQ(RunCommand(std::string(VYL_BUILD) + " " + (Dir() / "flights").string() +
                             " --origin " + std::to_string(Sky().centreLat()) + "," +
                             std::to_string(Sky().centreLon()) +
                             " --polar 80,1.13,120,1.5,160,2.3 --quiet -o " + sinking.string(),
                         (Dir() / "sinking.log").string()),
              0)
        << Slurp(Dir() / "sinking.log");
    const std::string usual = Slurp(Dir() / "sim.vyl"), more = Slurp(sinking);
    ASSERT_EQ(more.size(), usual.size());
    int shifts[5] = {}, otherShift = 0, otherTime = 0;
    for (int r = 0; r < mapfile::kGridSize; ++r)
        for (int c = 0; c < mapfile::kGridSize; ++c) {
            const auto at = static_cast<std::size_t>(mapfile::CellOffset(r, c));
            const int a = static_cast<unsigned char>(usual[at]);
            const int b = static_cast<unsigned char>(more[at]);
            otherTime += (a & 15) != (b & 15);
            // Unobserved, or at a class that holds all air below or above it.
            if (!(a & 15) || (a >> 4) == 0 || (a >> 4) > 12) continue;
            const int shift = (b >> 4) - (a >> 4);
            if (shift >= 0 && shift < 5)
                ++shifts[shift];
            else
                ++otherShift;
        }
    const int cells = shifts[0] + shifts[1] + shifts[2] + shifts[3] + shifts[4] + otherShift;
    std::printf("cells: %d; one class stronger: %d, two: %d, three: %d, none: %d, other: %d\n",
                cells, shifts[1], shifts[2], shifts[3], shifts[0], shifts[4] + otherShift);
    EXPECT_EQ(otherTime, 0) << "the polar changed where or how long the gliders flew";
    ASSERT_GT(cells, 2000);
    EXPECT_EQ(shifts[0] + otherShift, 0) << "cells not stronger with more sink";
    EXPECT_GE(shifts[1] + shifts[2], static_cast<int>(0.99 * cells));
    EXPECT_GT(shifts[1], cells / 2) << "most cells are glides: exactly the added sink";
    EXPECT_GT(shifts[2], 0) << "circling adds more";
}

// A log with broken lines still gives its flight (the map is written); the summary names the
// log and its lines.
TEST_F(RoundTrip, TheSummaryNamesALogsProblemsByLine) {
    ASSERT_EQ(sampleStatus_, 0);
    std::istringstream in(Slurp(Dir() / "flights" / "flight-001.igc"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The 100th and 200th fixes: one cut short, one at a time that no day has.
    std::vector<int> fixes;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i][0] == 'B') fixes.push_back(static_cast<int>(i));
    ASSERT_GT(fixes.size(), 200u);
    const int shortLine = fixes[99] + 1, timeLine = fixes[199] + 1; // counted from 1
    lines[fixes[99]] = lines[fixes[99]].substr(0, 20) + "\r";
    lines[fixes[199]].replace(1, 2, "25");
    const fs::path folder = Dir() / "broken";
    fs::create_directories(folder);
    {
        std::ofstream out(folder / "flight-001.igc", std::ios::binary);
        for (const std::string& line : lines)
            out << line << '\n';
    }
    const fs::path log = Dir() / "broken.log";
    ASSERT_EQ(RunCommand(std::string(VYL_BUILD) + " " + folder.string() + " --quiet -o " +
                             (Dir() / "broken.vyl").string(),
                         log.string()),
              0)
        << Slurp(log);
    const std::string summary = Slurp(log);
    const std::string expected = "  " + (folder / "flight-001.igc").string() +
                                 ": 2 problems: line " + std::to_string(shortLine) +
                                 " B record too short (35 characters needed); line " +
                                 std::to_string(timeLine) + " B record: the time is out of range";
    EXPECT_NE(summary.find(expected), std::string::npos) << summary;
}

// A folder that cannot be made: the message names the file and the reason.
TEST(VylSample, CannotWriteNamesTheFileAndTheReason) {
    testsupport::TempDir dir;
    const fs::path blocker = dir.path() / "plain-file";
    std::ofstream(blocker) << "not a folder";
    const fs::path log = dir.path() / "out.log";
    EXPECT_EQ(
        RunCommand(std::string(VYL_SAMPLE) + " --dir " + (blocker / "maps").string(), log.string()),
        1);
    const std::string out = Slurp(log);
    EXPECT_NE(out.find((blocker / "maps" / "demo-ridges.vyl").string()), std::string::npos) << out;
    EXPECT_NE(out.find("Not a directory"), std::string::npos) << out;
    EXPECT_EQ(RunCommand(std::string(VYL_SAMPLE) + " --flights 2 --dir " + dir.path().string() +
                             " --igc-dir " + (blocker / "logs").string(),
                         log.string()),
              1);
    EXPECT_NE(Slurp(log).find((blocker / "logs").string()), std::string::npos) << Slurp(log);
}

} // namespace
