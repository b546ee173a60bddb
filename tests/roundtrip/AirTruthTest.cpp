// The air round trip: vyl-sample flies scenarios whose air is known (pull-ups, circling in
// strong wind, airbrakes, car tows, winch, a tug circling, an engine in sinking air, a
// self-launch, a paraglider on a ridge, and a plain glide; then aircraft named only by type,
// flying polars of their own in air of the standard atmosphere's density: a paraglider, a hang
// glider, a paramotor, ridge beats and downwind glides in 6 m/s of wind, wind shear, a 4 s log,
// a log with gaps, wave at 5,000 m, an electric motor marked by MOP, a car drive after the
// landing, a spiral dive and big ears) and writes for each its log and its truth: for every
// second, where the aircraft was, the vertical speed of the air there and what it was doing.
// vyl-build makes one map of all the logs, naming no polar. Per scenario, each cell with 20 s
// or more of free flight must show the class of the true air there, give or take one, in at
// least 9 of 10 such cells; and a cell where the aircraft was only on the ground, on the
// launch, under engine, on the approach or in a manoeuvre may show nothing, or the true air.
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
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::RunCommand;
using testsupport::Slurp;

namespace fs = std::filesystem;

constexpr std::uint32_t kSeed = 5;

// What each scenario's log is: its I record (empty: none), the seconds between fixes, whether
// the recorder drops fixes for minutes, and whether the aircraft ever flies free.
struct Case {
    const char* name;
    const char* iRecord;
    int interval = 1;
    bool gaps = false;
    bool free = true;
};
// Named in the test's output.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

const char* const kFxaSiu = "I023638FXA3940SIU";
const char* const kEnl = "I033638FXA3940SIU4143ENL";
const char* const kEnlMop = "I043638FXA3940SIU4143ENL4446MOP";
const Case kCases[] = {
    {"01-steady-glide", kFxaSiu},
    {"02-pull-ups", kFxaSiu},
    {"03-strong-wind", kFxaSiu},
    {"04-airbrake-landing", kFxaSiu},
    {"05-car-tow-winch", kFxaSiu},
    {"06-car-tow-aerotow", kFxaSiu},
    {"07-tug-circling", kFxaSiu},
    {"08-engine-in-sink", kEnl},
    {"09-self-launch", kEnl},
    {"10-paraglider", kFxaSiu},
    {"11-paraglider-by-model", ""},
    {"12-hang-glider-by-model", ""},
    {"13-paramotor", "", 1, false, false},
    {"14-ridge-beats", ""},
    {"15-downwind-glides", ""},
    {"16-wind-shear", kFxaSiu},
    {"17-four-second-log", kFxaSiu, 4},
    {"18-gaps", kFxaSiu, 1, true},
    {"19-wave", kFxaSiu},
    {"20-electric-mop", kEnlMop},
    {"21-car-drive", kFxaSiu},
    {"22-spiral-and-big-ears", ""},
};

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

class AirTruth : public ::testing::TestWithParam<Case> {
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
    const Case& c = GetParam();
    const std::string name = c.name;
    const std::string log = Slurp(Dir() / "scenarios" / (name + ".igc"));
    const auto truth = ReadTruth(Dir() / "scenarios" / (name + ".truth.csv"));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], 'A');
    const std::string iRecord = c.iRecord;
    if (iRecord.empty())
        EXPECT_EQ(log.find("\r\nI"), std::string::npos);
    else
        EXPECT_NE(log.find("\r\n" + iRecord + "\r\n"), std::string::npos);
    // The B record's length: 35 bytes, and the extensions' last byte if any.
    const std::size_t length =
        iRecord.empty() ? 35u : std::stoul(iRecord.substr(iRecord.size() - 5, 2));
    const bool enl = iRecord.find("ENL") != std::string::npos;
    const bool mop = iRecord.find("MOP") != std::string::npos;
    const auto fixes = BRecords(log);
    ASSERT_GE(fixes.size(), 2u);
    auto secondOfDay = [](const std::string& b) {
        return std::stoi(b.substr(1, 2)) * 3600 + std::stoi(b.substr(3, 2)) * 60 +
               std::stoi(b.substr(5, 2));
    };
    const int first = secondOfDay(fixes.front());
    ASSERT_EQ(truth.size(), static_cast<std::size_t>(secondOfDay(fixes.back()) - first))
        << "one truth line per second from the first fix to the last";
    for (std::size_t i = 0; i < truth.size(); ++i)
        ASSERT_EQ(truth[i].utc % 86400, first + static_cast<int>(i)) << "line " << i + 2;
    double offsetMin = 1e9, offsetMax = -1e9, worstMetres = 0;
    int engineLoud = 0, gaps = 0, altitudes = 0;
    for (std::size_t j = 0; j < fixes.size(); ++j) {
        const std::string& b = fixes[j];
        ASSERT_EQ(b.size(), length) << b;
        ASSERT_EQ(b[24], 'A') << b;
        const int at = secondOfDay(b) - first;
        if (j > 0) {
            const int step = at - (secondOfDay(fixes[j - 1]) - first);
            if (c.gaps && step >= 120 && step <= 242)
                ++gaps;
            else
                ASSERT_EQ(step, c.interval) << b;
        }
        if (at == 0 || static_cast<std::size_t>(at) == truth.size()) continue;
        // The fix lies between the middles of the seconds before and after it, within the
        // receiver's noise.
        const Second& s0 = truth[static_cast<std::size_t>(at) - 1];
        const Second& s1 = truth[static_cast<std::size_t>(at)];
        const double metres =
            std::hypot((RecordDegrees(b, 7, 2) - 0.5 * (s0.lat + s1.lat)) * 111195.0,
                       (RecordDegrees(b, 15, 3) - 0.5 * (s0.lon + s1.lon)) * 111195.0 *
                           std::cos(s1.lat * 3.14159265 / 180.0));
        worstMetres = std::max(worstMetres, metres);
        // The pressure altitude is the true one plus a fixed offset, to the metre: the mean
        // of two fixes a second apart is the truth's altitude in the middle of that second; a
        // fix of a sparser log lies between the truth's altitudes around it, where the height
        // changes steadily (in free flight, its rate not jumping).
        double offset = 0.0;
        bool compared = false;
        if (c.interval == 1 && j + 1 < fixes.size() &&
            secondOfDay(fixes[j + 1]) - first == at + 1) {
            offset =
                0.5 * (std::stoi(b.substr(25, 5)) + std::stoi(fixes[j + 1].substr(25, 5))) - s1.alt;
            compared = true;
        } else if (c.interval > 1 && at >= 2 && s0.phase == "free" && s1.phase == "free" &&
                   std::abs(s1.alt - 2 * s0.alt + truth[static_cast<std::size_t>(at) - 2].alt) <
                       0.3) {
            offset = std::stoi(b.substr(25, 5)) - 0.5 * (s0.alt + s1.alt);
            compared = true;
        }
        if (compared) {
            offsetMin = std::min(offsetMin, offset);
            offsetMax = std::max(offsetMax, offset);
            ++altitudes;
        }
        const int noise = enl ? std::stoi(b.substr(40, 3)) : 0;
        if (mop) {
            // An electric motor: its run shows in MOP, while ENL stays as quiet as wind noise.
            const int motor = std::stoi(b.substr(43, 3));
            if (motor >= 500) {
                EXPECT_EQ(s1.phase, "engine") << "motor on at " << b;
                EXPECT_TRUE(noise >= 150 && noise <= 350) << noise << " at " << b;
                ++engineLoud;
            } else if (s1.phase == "free") {
                EXPECT_LT(motor, 50) << b;
                EXPECT_TRUE(noise >= 20 && noise <= 150) << noise << " at " << b;
            }
        } else if (enl) {
            if (noise >= 500) {
                EXPECT_EQ(s1.phase, "engine") << "loud engine at " << b;
                engineLoud += noise >= 750;
            } else if (s1.phase == "free") {
                EXPECT_TRUE(noise >= 20 && noise <= 150) << noise << " at " << b;
            }
        }
    }
    EXPECT_LT(worstMetres, 8.0);
    EXPECT_GT(altitudes, 300);
    EXPECT_LT(offsetMax - offsetMin, 1.5);
    if (enl) {
        EXPECT_GT(engineLoud, 200);
    }
    if (c.gaps) {
        EXPECT_EQ(gaps, 4);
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
    const Case& flown = GetParam();
    const std::string name = flown.name;
    const std::string map = Slurp(Dir() / "air.vyl");
    ASSERT_EQ(map.size(), static_cast<std::size_t>(mapfile::kCompleteFileSize));
    std::string error;
    const auto text = mapfile::LoadMapText((Dir() / "air.vyl").string(), {}, error);
    ASSERT_TRUE(text) << error;
    const mapfile::TMapHeader& h = text->header;
    ASSERT_TRUE(mapfile::IsGeoreferenced(h));

    // The cell of each second, reckoned as the builder does. Seconds the log holds nothing
    // of (the recorder's gaps: no fix within 4 s) cannot be known, nor judged.
    auto cellsOf = [&](const std::string& scenario) {
        std::vector<long> logged; // seconds of the day with a fix, rising
        for (const std::string& b : BRecords(Slurp(Dir() / "scenarios" / (scenario + ".igc"))))
            logged.push_back(std::stol(b.substr(1, 2)) * 3600 + std::stol(b.substr(3, 2)) * 60 +
                             std::stol(b.substr(5, 2)));
        auto inLog = [&](std::int64_t utc) {
            const long day = static_cast<long>(utc % 86400);
            const auto at = std::lower_bound(logged.begin(), logged.end(), day - 4);
            return at != logged.end() && *at <= day + 4;
        };
        std::map<std::pair<int, int>, CellTruth> cells;
        for (const Second& s : ReadTruth(Dir() / "scenarios" / (scenario + ".truth.csv"))) {
            if (!inLog(s.utc)) continue;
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
    for (const Case& other : kCases) {
        if (other.name == name) continue;
        for (const auto& [rc, t] : cellsOf(other.name))
            for (int dr = -2; dr <= 2; ++dr)
                for (int dc = -2; dc <= 2; ++dc)
                    ASSERT_EQ(cells.count({rc.first + dr, rc.second + dc}), 0u)
                        << other.name << " overlaps " << name;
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
    auto show = [&](const Row& row) {
        char line[240];
        const std::string by =
            row.mapClass < 0 ? std::string("no data") : "off by " + std::to_string(miss(row));
        std::snprintf(line, sizeof line,
                      "      cell %d,%d: %.0f s (%s), true %+.2f m/s class %d, map %s: %s\n", row.r,
                      row.c, row.seconds, row.phases.c_str(), row.air, row.trueClass,
                      row.mapClass < 0 ? "no data" : std::to_string(row.mapClass).c_str(),
                      by.c_str());
        return std::string(line);
    };
    // The cells that break the rule, worst first, at most ten.
    auto list = [&](const std::vector<Row>& rows, bool freeFlight) {
        std::string out;
        int shown = 0;
        for (const Row& row : rows)
            if ((freeFlight || row.mapClass >= 0) && miss(row) > 1 && shown++ < 10)
                out += show(row);
        return out;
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
    // One line a scenario for whoever changes the analysis: where each stands.
    const std::string worst = free.empty() ? "-"
                              : free.front().mapClass < 0
                                  ? "no data"
                                  : "off by " + std::to_string(miss(free.front()));
    char summary[320];
    std::snprintf(summary, sizeof summary,
                  "%s: free-flight cells %zu, within one class %td (%.0f%%), worst %s; without "
                  "free flight %zu, with data %td, off by more than one %td\n",
                  name.c_str(), free.size(), within,
                  free.empty()
                      ? 100.0
                      : 100.0 * static_cast<double>(within) / static_cast<double>(free.size()),
                  worst.c_str(), other.size(), withData, off);
    std::fputs(summary, stdout);

    // Enough cells to judge by: free flight where the aircraft flew free, cells anyway.
    if (flown.free)
        ASSERT_GE(free.size(), 8u) << name << ": too few cells with 20 s of free flight";
    else
        ASSERT_GE(other.size(), 8u) << name << ": too few cells";
    EXPECT_GE(within * 10, static_cast<std::ptrdiff_t>(free.size()) * 9)
        << name << ": " << within << " of " << free.size()
        << " free-flight cells within one class; outside it:\n"
        << list(free, true);
    EXPECT_EQ(off, 0) << name << ": " << off
                      << " cells without free flight show air they did not have:\n"
                      << list(other, false);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, AirTruth, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             std::string n = param.param.name;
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
    for (const Case& c : kCases)
        for (const char* ext : {".igc", ".truth.csv"}) {
            const std::string file = std::string(c.name) + ext;
            const std::string first = Slurp(a.path() / "s" / file);
            EXPECT_FALSE(first.empty()) << file;
            EXPECT_TRUE(first == Slurp(b.path() / "s" / file)) << file;
        }
}

} // namespace
