// The air round trip: vyl-sample flies scenarios whose air is known (pull-ups, circling in
// strong wind, airbrakes, car tows, winch, a tug circling, an engine in sinking air, a
// self-launch, a paraglider on a ridge, and a plain glide) and writes for each its log and its
// truth: for every second, where the aircraft was, the vertical speed of the air there and
// what it was doing. vyl-build makes one map of all the logs. Per scenario, each cell with 20 s
// or more of free flight must show the class of the true air there, give or take one, in at
// least 9 of 10 such cells; and a cell where the aircraft was only on the ground, on the
// launch, under engine or on the approach may show nothing, or the true air there.
#include "mapfile/Geo.h"
#include "mapfile/MapFile.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "tools/sim/FlightSim.h"
#include "tools/sim/Scenarios.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::RunCommand;
using testsupport::Slurp;

namespace fs = std::filesystem;

constexpr std::uint32_t kSeed = 5;

const char* const kScenarios[] = {
    "01-steady-glide",  "02-pull-ups",        "03-strong-wind",  "04-airbrake-landing",
    "05-car-tow-winch", "06-car-tow-aerotow", "07-tug-circling", "08-engine-in-sink",
    "09-self-launch",   "10-paraglider",
};
const std::set<std::string> kMotorGliders = {"08-engine-in-sink", "09-self-launch"};

struct Second {
    std::int64_t utc = 0;
    double lat = 0, lon = 0, alt = 0, air = 0;
    std::string phase;
};

std::vector<Second> ReadTruth(const fs::path& path) {
    std::vector<Second> out;
    std::istringstream in(Slurp(path));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, sim::kTruthHeader) << path;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ls(line);
        for (std::string part; std::getline(ls, part, ',');)
            f.push_back(part);
        if (f.size() != 6) {
            ADD_FAILURE() << path << ": bad line " << line;
            continue;
        }
        out.push_back({std::stoll(f[0]), std::stod(f[1]), std::stod(f[2]), std::stod(f[3]),
                       std::stod(f[4]), f[5]});
    }
    return out;
}

// The B records of a log, each line without its CR LF.
std::vector<std::string> BRecords(const std::string& log) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < log.size()) {
        const std::size_t end = log.find("\r\n", pos);
        if (end == std::string::npos) {
            ADD_FAILURE() << "line without CR LF at byte " << pos;
            break;
        }
        if (log[pos] == 'B') out.push_back(log.substr(pos, end - pos));
        pos = end + 2;
    }
    return out;
}

double RecordDegrees(const std::string& b, std::size_t at, int degreeDigits) {
    const auto d = static_cast<std::size_t>(degreeDigits);
    return std::stoi(b.substr(at, d)) + std::stoi(b.substr(at + d, 5)) / 60000.0;
}

int ClassOf(double v) {
    return std::clamp(7 + static_cast<int>(std::floor(v / 0.5)), 0, 15);
}

class AirTruth : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        const fs::path d = dir_->path();
        sampleStatus_ =
            RunCommand(std::string(VYL_SAMPLE) + " --seed " + std::to_string(kSeed) + " --dir " +
                           d.string() + " --scenarios " + (d / "scenarios").string(),
                       (d / "sample.log").string());
        const sim::Sky sky(kSeed, sim::DemoSpecs().front());
        buildStatus_ =
            RunCommand(std::string(VYL_BUILD) + " " + (d / "scenarios").string() + " --origin " +
                           std::to_string(sky.centreLat()) + "," + std::to_string(sky.centreLon()) +
                           " -o " + (d / "air.vyl").string() + " --quiet",
                       (d / "build.log").string());
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static fs::path Dir() { return dir_->path(); }

    static testsupport::TempDir* dir_;
    static int sampleStatus_;
    static int buildStatus_;
};

testsupport::TempDir* AirTruth::dir_ = nullptr;
int AirTruth::sampleStatus_ = -1;
int AirTruth::buildStatus_ = -1;

// The log is what a recorder writes, and the truth speaks of the same seconds and places.
TEST_P(AirTruth, LogAndTruthAgree) {
    ASSERT_EQ(sampleStatus_, 0) << Slurp(Dir() / "sample.log");
    const std::string name = GetParam();
    const std::string log = Slurp(Dir() / "scenarios" / (name + ".igc"));
    const auto truth = ReadTruth(Dir() / "scenarios" / (name + ".truth.csv"));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], 'A');
    const bool enl = kMotorGliders.count(name) != 0;
    EXPECT_NE(log.find(enl ? "\r\nI033638FXA3940SIU4143ENL\r\n" : "\r\nI023638FXA3940SIU\r\n"),
              std::string::npos);
    const auto fixes = BRecords(log);
    ASSERT_EQ(truth.size() + 1, fixes.size()) << "one truth line per second between the fixes";
    double offsetMin = 1e9, offsetMax = -1e9, worstMetres = 0;
    int engineLoud = 0;
    auto secondOfDay = [](const std::string& b) {
        return std::stoi(b.substr(1, 2)) * 3600 + std::stoi(b.substr(3, 2)) * 60 +
               std::stoi(b.substr(5, 2));
    };
    for (std::size_t i = 0; i < truth.size(); ++i) {
        const std::string& a = fixes[i];
        const std::string& b = fixes[i + 1];
        ASSERT_EQ(b.size(), enl ? 43u : 40u) << b;
        ASSERT_EQ(b[24], 'A') << b;
        ASSERT_EQ(secondOfDay(b) - secondOfDay(a), 1) << b;
        ASSERT_EQ(truth[i].utc % 86400, secondOfDay(a)) << "line " << i + 2;
        // The middle of the second between the two fixes, within the receiver's noise.
        const double lat = 0.5 * (RecordDegrees(a, 7, 2) + RecordDegrees(b, 7, 2));
        const double lon = 0.5 * (RecordDegrees(a, 15, 3) + RecordDegrees(b, 15, 3));
        const double metres = std::hypot((lat - truth[i].lat) * 111195.0,
                                         (lon - truth[i].lon) * 111195.0 *
                                             std::cos(truth[i].lat * 3.14159265 / 180.0));
        worstMetres = std::max(worstMetres, metres);
        // The pressure altitude is the true one plus a fixed offset, to the metre.
        const double offset =
            0.5 * (std::stoi(a.substr(25, 5)) + std::stoi(b.substr(25, 5))) - truth[i].alt;
        offsetMin = std::min(offsetMin, offset);
        offsetMax = std::max(offsetMax, offset);
        if (enl) {
            const int noise = std::stoi(b.substr(40, 3));
            if (noise >= 500) {
                EXPECT_EQ(truth[i].phase, "engine") << "loud engine at line " << i + 2;
                engineLoud += noise >= 750;
            } else if (truth[i].phase == "free") {
                EXPECT_TRUE(noise >= 20 && noise <= 150) << noise << " at line " << i + 2;
            }
        }
    }
    EXPECT_LT(worstMetres, 8.0);
    EXPECT_LT(offsetMax - offsetMin, 1.5);
    if (enl) {
        EXPECT_GT(engineLoud, 200);
    }
}

// Per cell of the map, the true air: time-weighted over the seconds of free flight there, and
// over the other seconds.
struct CellTruth {
    double freeSeconds = 0, freeAir = 0;
    double otherSeconds = 0, otherAir = 0;
    std::map<std::string, int> phases;
};

TEST_P(AirTruth, MapShowsTheTrueAir) {
    ASSERT_EQ(sampleStatus_, 0) << Slurp(Dir() / "sample.log");
    ASSERT_EQ(buildStatus_, 0) << Slurp(Dir() / "build.log");
    const std::string name = GetParam();
    const std::string map = Slurp(Dir() / "air.vyl");
    ASSERT_EQ(map.size(), static_cast<std::size_t>(mapfile::kCompleteFileSize));
    std::string error;
    const auto text = mapfile::LoadMapText((Dir() / "air.vyl").string(), {}, error);
    ASSERT_TRUE(text) << error;
    const mapfile::TMapHeader& h = text->header;
    ASSERT_TRUE(mapfile::IsGeoreferenced(h));

    // The cell of each second, reckoned as the builder does.
    auto cellsOf = [&](const std::string& scenario) {
        std::map<std::pair<int, int>, CellTruth> cells;
        for (const Second& s : ReadTruth(Dir() / "scenarios" / (scenario + ".truth.csv"))) {
            const int r = static_cast<int>(std::lround(mapfile::LatitudeRow(h, s.lat)));
            const int c = static_cast<int>(std::lround(mapfile::LongitudeCol(h, s.lon)));
            CellTruth& t = cells[{r, c}];
            if (s.phase == "free") {
                t.freeSeconds += 1.0;
                t.freeAir += s.air;
            } else {
                t.otherSeconds += 1.0;
                t.otherAir += s.air;
            }
            ++t.phases[s.phase];
        }
        return cells;
    };
    const auto cells = cellsOf(name);
    ASSERT_FALSE(cells.empty());
    // The scenarios lie apart: no other one comes within two cells of this one's.
    for (const char* other : kScenarios) {
        if (other == name) continue;
        for (const auto& [rc, t] : cellsOf(other))
            for (int dr = -2; dr <= 2; ++dr)
                for (int dc = -2; dc <= 2; ++dc)
                    ASSERT_EQ(cells.count({rc.first + dr, rc.second + dc}), 0u)
                        << other << " overlaps " << name;
    }

    struct Row {
        int r, c;
        double seconds, air;
        int trueClass, mapClass; // mapClass -1: no data
        std::string phases;
    };
    auto mapClassAt = [&](int r, int c) {
        if (r < 0 || c < 0 || r >= mapfile::kGridSize || c >= mapfile::kGridSize) return -1;
        const auto b =
            static_cast<unsigned char>(map[static_cast<std::size_t>(mapfile::CellOffset(r, c))]);
        return (b & 15) ? b >> 4 : -1;
    };
    // Classes apart; a true air within 0.05 m/s of a class boundary may take either class, so
    // that the verdict does not flip on the rounding of the sums.
    auto miss = [](const Row& row) {
        if (row.mapClass < 0) return 99;
        return std::min(std::abs(row.mapClass - ClassOf(row.air - 0.05)),
                        std::abs(row.mapClass - ClassOf(row.air + 0.05)));
    };
    std::vector<Row> free, other;
    for (const auto& [rc, t] : cells) {
        std::string phases;
        for (const auto& [p, n] : t.phases)
            phases += (phases.empty() ? "" : " ") + p + " " + std::to_string(n);
        if (t.freeSeconds >= 20.0) {
            const double air = t.freeAir / t.freeSeconds;
            free.push_back({rc.first, rc.second, t.freeSeconds, air, ClassOf(air),
                            mapClassAt(rc.first, rc.second), phases});
        } else if (t.freeSeconds == 0.0) {
            const double air = t.otherAir / t.otherSeconds;
            other.push_back({rc.first, rc.second, t.otherSeconds, air, ClassOf(air),
                             mapClassAt(rc.first, rc.second), phases});
        }
    }
    auto worstFirst = [&](std::vector<Row>& rows) {
        std::stable_sort(rows.begin(), rows.end(),
                         [&](const Row& a, const Row& b) { return miss(a) > miss(b); });
    };
    auto show = [](const Row& row) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "      cell %d,%d: %.0f s (%s), true %+.2f m/s class %d, map %s\n", row.r,
                      row.c, row.seconds, row.phases.c_str(), row.air, row.trueClass,
                      row.mapClass < 0 ? "no data" : std::to_string(row.mapClass).c_str());
        return std::string(line);
    };
    worstFirst(free);
    // Without free flight, no data is right.
    std::stable_sort(other.begin(), other.end(), [&](const Row& a, const Row& b) {
        return (a.mapClass < 0 ? -1 : miss(a)) > (b.mapClass < 0 ? -1 : miss(b));
    });
    const auto within =
        std::count_if(free.begin(), free.end(), [&](const Row& row) { return miss(row) <= 1; });
    const auto withData =
        std::count_if(other.begin(), other.end(), [](const Row& row) { return row.mapClass >= 0; });
    const auto off = std::count_if(other.begin(), other.end(), [&](const Row& row) {
        return row.mapClass >= 0 && miss(row) > 1;
    });
    std::string report = name + ": free-flight cells compared " + std::to_string(free.size()) +
                         ", within one class " + std::to_string(within) + "\n";
    for (std::size_t i = 0; i < free.size() && i < 3 && miss(free[i]) > 1; ++i)
        report += show(free[i]);
    report += "    cells without free flight " + std::to_string(other.size()) + ", with data " +
              std::to_string(withData) + ", off by more than one " + std::to_string(off) + "\n";
    for (std::size_t i = 0;
         i < other.size() && i < 3 && other[i].mapClass >= 0 && miss(other[i]) > 1; ++i)
        report += show(other[i]);
    std::fputs(report.c_str(), stdout);

    // Enough cells to judge by.
    ASSERT_GE(free.size(), 8u);
    EXPECT_GE(within * 10, static_cast<std::ptrdiff_t>(free.size()) * 9)
        << within << " of " << free.size() << " free-flight cells within one class";
    EXPECT_EQ(off, 0) << off << " cells without free flight show air they did not have";
}

INSTANTIATE_TEST_SUITE_P(Scenarios, AirTruth, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             std::string n = param.param;
                             for (char& ch : n)
                                 if (ch == '-') ch = '_';
                             return "S" + n;
                         });

// The same seed gives the same logs and truths, byte for byte.
TEST(AirTruthScenarios, SameSeedSameBytes) {
    testsupport::TempDir a, b;
    for (const auto* d : {&a, &b})
        ASSERT_EQ(RunCommand(std::string(VYL_SAMPLE) + " --seed 9 --dir " + d->path().string() +
                                 " --scenarios " + (d->path() / "s").string(),
                             (d->path() / "log").string()),
                  0);
    for (const char* name : kScenarios)
        for (const char* ext : {".igc", ".truth.csv"}) {
            const std::string file = std::string(name) + ext;
            const std::string first = Slurp(a.path() / "s" / file);
            EXPECT_FALSE(first.empty()) << file;
            EXPECT_TRUE(first == Slurp(b.path() / "s" / file)) << file;
        }
}

} // namespace
