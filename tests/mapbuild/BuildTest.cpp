// The build from real logs: flights counted once however often a log is given, partials of
// any split merging to the whole, flights outside the format's quarter of the globe skipped.
#include "mapbuild/Build.h"
#include "flightlog/PolarTable.h"
#include "flightlog/TimeFilter.h"
#include "mapbuild/LogFiles.h"
#include "mapbuild/Partial.h"
#include "mapbuild/Report.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kLogs = VYL_IGC_DIR;
const std::pair<double, double> kItaly{46.2, 12.8};
const std::pair<double, double> kPoland{53.8, 20.5}; // olsztyn.igc, a glider's log

mapbuild::BuildResult Build(const std::vector<std::string>& logs, bool keepCells = false,
                            unsigned jobs = 2,
                            std::optional<std::pair<double, double>> centre = kItaly,
                            std::optional<flightlog::Polar> polar = std::nullopt) {
    mapbuild::BuildOptions o;
    o.logs = logs;
    o.centre = centre;
    o.jobs = jobs;
    o.keepCells = keepCells;
    o.polar = polar;
    return mapbuild::BuildFromLogs(o);
}

std::string Log(const char* name) {
    return kLogs + "/" + name;
}

flightlog::Polar TablePolar(const char* name) {
    const flightlog::PolarEntry* e = flightlog::PolarEntryByName(name);
    EXPECT_NE(e, nullptr) << name;
    return e ? flightlog::PolarOf(*e) : flightlog::DefaultPolar();
}

// A copy of a log whose glider type line names another type.
std::string WithType(const testsupport::TempDir& dir, const char* log, const std::string& type) {
    std::ifstream in(Log(log), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string bytes = text.str();
    const auto at = bytes.find("HFGTYGLIDERTYPE:");
    EXPECT_NE(at, std::string::npos);
    const auto end = bytes.find('\n', at);
    bytes.replace(at, end - at, "HFGTYGLIDERTYPE:" + type + "\r");
    const std::string path = dir.file(type + ".igc");
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

bool AnyNote(const mapbuild::BuildResult& r, const std::string& part) {
    for (const auto& log : r.logs)
        for (const auto& n : log.notes)
            if (n.find(part) != std::string::npos) return true;
    return false;
}

TEST(Build, TheSameLogTwiceOrRenamedCountsOnce) {
    testsupport::TempDir dir;
    const std::string copy = dir.file("renamed-copy.IGC");
    fs::copy_file(Log("napret.igc"), copy);
    const auto once = Build({Log("napret.igc")});
    ASSERT_EQ(once.acc.flights().size(), 1u);
    ASSERT_GT(once.acc.observedCells(), 100);
    const auto thrice = Build({Log("napret.igc"), copy, Log("napret.igc")});
    EXPECT_EQ(thrice.flightsFound, 3);
    EXPECT_EQ(thrice.duplicates, 2);
    EXPECT_EQ(thrice.acc.flights(), once.acc.flights());
    EXPECT_TRUE(thrice.acc.gridBytes() == once.acc.gridBytes());
    EXPECT_EQ(thrice.thermals.size(), once.thermals.size());
    EXPECT_TRUE(AnyNote(thrice, "again: counted once"));
    // A folder given as a log is searched for *.igc in any case.
    const auto folder = mapbuild::ExpandLogArguments({dir.path().string()});
    ASSERT_EQ(folder.size(), 1u);
    EXPECT_EQ(folder[0], copy);
}

TEST(Build, SouthernFlightIsSkippedWithItsReason) {
    const auto r = Build({Log("new_zealand.igc")}, false, 1, std::nullopt);
    ASSERT_EQ(r.logs.size(), 1u);
    EXPECT_GE(r.flightsFound, 1);
    EXPECT_EQ(r.skippedFlights, r.flightsFound);
    EXPECT_TRUE(r.acc.flights().empty());
    EXPECT_FALSE(r.placement);
    EXPECT_NE(r.error.find("north of the equator"), std::string::npos) << r.error;
    ASSERT_FALSE(r.logs[0].notes.empty());
    EXPECT_NE(r.logs[0].notes[0].find("south of the equator"), std::string::npos)
        << r.logs[0].notes[0];
    EXPECT_NE(r.logs[0].notes[0].find("S"), std::string::npos);
}

TEST(Build, WholeEqualsTheMergeOfPartialsOfAnySplit) {
    const std::vector<std::string> logs = {Log("napret.igc"), Log("new_date_format.igc"),
                                           Log("flight_with_middle_landing.igc"),
                                           Log("new_zealand.igc")};
    const auto whole = Build(logs, false, 2);
    const auto single = Build(logs, false, 1);
    // napret's flight; new_date_format's short straight glide shows no wind and gives no air.
    ASSERT_GE(whole.acc.flights().size(), 1u);
    EXPECT_TRUE(single.acc.gridBytes() == whole.acc.gridBytes());
    // Far from Italy's centre: the middle-landing flights lie off the map.
    EXPECT_GE(whole.offMapFlights, 1);

    std::mt19937_64 rng(2);
    for (int trial = 0; trial < 3; ++trial) {
        const std::size_t parts = 2 + static_cast<std::size_t>(trial);
        std::vector<std::vector<std::string>> split(parts);
        for (const auto& l : logs) {
            split[rng() % parts].push_back(l);
            if (rng() % 3 == 0) split[rng() % parts].push_back(l); // in two partials
        }
        mapbuild::Accumulator merged;
        for (const auto& part : split) {
            const auto r = Build(part, true, 1 + static_cast<unsigned>(rng() % 2));
            const auto header =
                r.placement ? mapbuild::HeaderText(*r.placement, 0) : std::string("none");
            mapbuild::PartialInfo info;
            mapbuild::Accumulator read(true);
            std::string error;
            ASSERT_TRUE(mapbuild::ReadPartial(
                "p", mapbuild::SerialisePartial({header, "polar", {}, {}, "analysis 5"}, r.acc),
                info, read, error))
                << error;
            merged.merge(read);
        }
        EXPECT_EQ(merged.flights(), whole.acc.flights()) << "trial " << trial;
        EXPECT_TRUE(merged.gridBytes() == whole.acc.gridBytes()) << "trial " << trial;
    }
}

// Without a centre each log is read once and its samples kept until the square is found; logs
// beyond the memory allowed for that are read again. Either way, and on any number of threads,
// the build is the one with the square's centre given.
TEST(Build, WithoutACentreTheSamplesKeptOrReadAgainPlaceAsTheCentreGiven) {
    testsupport::TempDir dir;
    const std::string copy = dir.file("copy.igc");
    fs::copy_file(Log("flight_with_middle_landing.igc"), copy);
    const std::vector<std::string> logs = {Log("napret.igc"), Log("flight_with_middle_landing.igc"),
                                           Log("new_zealand.igc"), Log("new_date_format.igc"),
                                           copy};
    const auto build = [&](std::size_t budget, unsigned jobs, bool listThermals = true) {
        mapbuild::BuildOptions o;
        o.logs = logs;
        o.jobs = jobs;
        o.keptSampleBytes = budget;
        o.listThermals = listThermals;
        mapbuild::BuildProgress last;
        o.progress = [&](const mapbuild::BuildProgress& p) { last = p; };
        auto r = mapbuild::BuildFromLogs(o);
        // The progress counts each log once, read again or not.
        EXPECT_EQ(last.fixesRead, r.fixes) << "budget " << budget;
        std::int64_t bytes = 0;
        for (const auto& log : r.logs)
            bytes += log.bytes;
        EXPECT_EQ(last.bytesRead, bytes) << "budget " << budget;
        return r;
    };
    const auto kept = build(std::size_t{1} << 30, 1);
    ASSERT_TRUE(kept.placement) << kept.error;
    const auto given = Build(logs, false, 1, kept.centre);
    ASSERT_GE(given.acc.flights().size(), 2u);
    ASSERT_GE(given.offMapFlights, 1);
    ASSERT_GE(given.duplicates, 1);
    const auto same = [&](const mapbuild::BuildResult& r, const std::string& how) {
        EXPECT_EQ(r.centre, kept.centre) << how;
        EXPECT_EQ(r.acc.flights(), given.acc.flights()) << how;
        EXPECT_TRUE(r.acc.gridBytes() == given.acc.gridBytes()) << how;
        EXPECT_EQ(r.fixes, given.fixes) << how;
        EXPECT_EQ(r.flightsFound, given.flightsFound) << how;
        EXPECT_EQ(r.skippedFlights, given.skippedFlights) << how;
        EXPECT_EQ(r.offMapFlights, given.offMapFlights) << how;
        EXPECT_EQ(r.offMapMs, given.offMapMs) << how;
        EXPECT_EQ(r.duplicates, given.duplicates) << how;
        EXPECT_EQ(r.thermalCount, static_cast<std::int64_t>(given.thermals.size())) << how;
        for (std::size_t i = 0; i < logs.size(); ++i) {
            EXPECT_EQ(r.logs[i].notes, given.logs[i].notes) << how << ", " << logs[i];
            EXPECT_EQ(r.logs[i].bytes, given.logs[i].bytes) << how << ", " << logs[i];
            EXPECT_EQ(r.logs[i].fixes, given.logs[i].fixes) << how << ", " << logs[i];
        }
    };
    same(kept, "kept");
    // Room for the samples of the short logs, not for those of the long one and its copy.
    same(build(400'000, 1), "some kept, 1 thread");
    same(build(0, 1), "all read again, 1 thread");
    same(build(0, 2), "all read again, 2 threads");
    same(build(std::size_t{1} << 30, 3), "kept, 3 threads");
    // The thermals counted, each flight once, also when they are not listed.
    ASSERT_GT(given.thermals.size(), 0u);
    EXPECT_EQ(kept.thermals.size(), given.thermals.size());
    const auto unlisted = build(std::size_t{1} << 30, 2, false);
    same(unlisted, "thermals not listed");
    EXPECT_TRUE(unlisted.thermals.empty());
}

TEST(Build, EachLogsGliderTypePicksItsPolarUnlessOneIsGiven) {
    testsupport::TempDir dir;
    const std::string ls8 = WithType(dir, "olsztyn.igc", "LS8-18 neo");
    const auto byType = Build({ls8}, false, 2, kPoland);
    ASSERT_EQ(byType.logs.size(), 1u);
    EXPECT_EQ(byType.logs[0].aircraftType, "LS8-18 neo");
    EXPECT_EQ(byType.logs[0].polarName, "LS 8-18");
    EXPECT_EQ(byType.logs[0].kind, flightlog::AircraftKind::Glider);
    EXPECT_EQ(byType.logs[0].kindBasis, flightlog::KindBasis::Type);
    EXPECT_FALSE(byType.logs[0].defaultPolar);
    ASSERT_EQ(byType.acc.flights().size(), 1u);

    // The test log's own type names no entry: a glider by its flight, with the default polar,
    // which gives another map.
    const auto byDefault = Build({Log("olsztyn.igc")}, false, 2, kPoland);
    EXPECT_EQ(byDefault.logs[0].aircraftType, "test_glider_xx");
    EXPECT_TRUE(byDefault.logs[0].polarName.empty());
    EXPECT_TRUE(byDefault.logs[0].defaultPolar);
    EXPECT_EQ(byDefault.logs[0].kindBasis, flightlog::KindBasis::Flight);
    EXPECT_EQ(byDefault.acc.flights(), byType.acc.flights());
    EXPECT_FALSE(byDefault.acc.gridBytes() == byType.acc.gridBytes());

    // The polar the type picked is the one used: given for the log, it builds the same map.
    const auto given = Build({Log("olsztyn.igc")}, false, 1, kPoland, TablePolar("LS 8-18"));
    EXPECT_TRUE(given.acc.gridBytes() == byType.acc.gridBytes());
    EXPECT_TRUE(given.logs[0].polarName.empty());
    EXPECT_FALSE(given.logs[0].defaultPolar);
    // A given polar wins over the type, and another polar makes another map.
    const auto other = Build({ls8}, false, 1, kPoland, TablePolar("ASK 13"));
    EXPECT_TRUE(other.logs[0].polarName.empty());
    EXPECT_FALSE(other.acc.gridBytes() == byType.acc.gridBytes());

    // A paraglider's log naming a glider: what it flew wins, as a paraglider of the middle
    // class; naming its wing, that wing's class.
    const auto named = Build({WithType(dir, "napret.igc", "Discus 2b")});
    EXPECT_EQ(named.logs[0].kind, flightlog::AircraftKind::Paraglider);
    EXPECT_EQ(named.logs[0].kindBasis, flightlog::KindBasis::Flight);
    EXPECT_EQ(named.logs[0].polarName, "Paraglider");
    const auto wing = Build({WithType(dir, "napret.igc", "Ozone Rush 6")});
    EXPECT_EQ(wing.logs[0].kindBasis, flightlog::KindBasis::Type);
    EXPECT_EQ(wing.logs[0].polarName, "Paraglider EN-B");
}

TEST(Build, SummaryNamesThePolarsAndWhatTheAnalysisLeftOut) {
    testsupport::TempDir dir;
    const auto r = Build({Log("napret.igc"), WithType(dir, "olsztyn.igc", "Discus 2b"),
                          WithType(dir, "olsztyn.igc", "Zugvogel IIIb"), Log("olsztyn.igc"),
                          WithType(dir, "napret.igc", "Ozone Rush 6"), kLogs + "/LICENSE"});
    const auto notes = mapbuild::PolarAndAnalysisNotes(r, std::nullopt);
    auto find = [&](const std::string& start) {
        for (const auto& n : notes)
            if (n.rfind(start, 0) == 0) return n;
        return std::string();
    };
    EXPECT_EQ(find("polars:"), "polars: Discus 2b (1 log), Paraglider (1 log), "
                               "Paraglider EN-B (1 log)")
        << ::testing::PrintToString(notes);
    // The log without flights (LICENSE) is not counted, nor napret's "test_glider", read as
    // the paraglider it flew as; each type once.
    EXPECT_NE(find("2 logs name no aircraft of the polar table (\"Zugvogel IIIb\", "
                   "\"test_glider_xx\"): read with the default polar"),
              "")
        << ::testing::PrintToString(notes);
    EXPECT_EQ(find("aircraft:"),
              "aircraft: 3 gliders (1 by type, 2 by flight), 2 paragliders (1 by type, 1 by "
              "flight)");

    // With a polar given, one line says so and none speaks of types.
    const auto given = mapbuild::PolarAndAnalysisNotes(r, TablePolar("LS 8"), "LS 8");
    ASSERT_FALSE(given.empty());
    EXPECT_EQ(given[0], "polar: LS 8, 70 km/h 0.51 m/s, 115 km/h 0.85 m/s, 173 km/h 2.00 m/s, "
                        "given for every log");

    // Wind and engine, each in one line when there is something to say.
    mapbuild::BuildResult counts(false);
    for (std::uint64_t fp : {1, 2, 3})
        counts.acc.add({fp, 0, 3600, 0, {{0, 1000, 0}}});
    counts.flightsCounted = 3;
    counts.flightsWithoutWind = 1;
    counts.engineMs = 754'000;
    counts.engineFlights = 1;
    const auto lines = mapbuild::PolarAndAnalysisNotes(counts, TablePolar("LS 8"));
    ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[1].find("wind: none found in 1 of 3 flights"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "engine: 13 min of engine running in 1 flight left out of the map");
    counts.engineMs = 0;
    counts.flightsWithoutWind = 0;
    EXPECT_EQ(mapbuild::PolarAndAnalysisNotes(counts, TablePolar("LS 8")).size(), 1u);
}

// Reports handed out as logs finish come in the order of the logs, on any number of threads,
// and are those a build keeping them holds: a summary need not hold an archive's reports.
TEST(Build, ReportsComeInLogOrderAsTheyFinish) {
    testsupport::TempDir dir;
    const std::string copy = dir.file("copy.igc");
    fs::copy_file(Log("flight_with_middle_landing.igc"), copy);
    const std::vector<std::string> logs = {Log("napret.igc"),
                                           Log("flight_with_middle_landing.igc"),
                                           dir.file("missing.igc"),
                                           Log("new_zealand.igc"),
                                           copy,
                                           Log("new_date_format.igc")};
    const auto kept = Build(logs, false, 1, std::nullopt);
    ASSERT_TRUE(kept.placement) << kept.error;
    for (const auto& [jobs, centre] :
         std::vector<std::pair<unsigned, std::optional<std::pair<double, double>>>>{
             {1, std::nullopt}, {3, std::nullopt}, {3, kept.centre}}) {
        mapbuild::BuildOptions o;
        o.logs = logs;
        o.jobs = jobs;
        o.centre = centre;
        o.keepLogReports = false;
        std::vector<mapbuild::LogReport> streamed;
        o.logDone = [&](const mapbuild::LogReport& r) { streamed.push_back(r); };
        const auto r = mapbuild::BuildFromLogs(o);
        const std::string how = std::to_string(jobs) + " jobs" + (centre ? ", centre given" : "");
        EXPECT_TRUE(r.logs.empty()) << how;
        ASSERT_EQ(streamed.size(), logs.size()) << how;
        for (std::size_t i = 0; i < logs.size(); ++i) {
            EXPECT_EQ(streamed[i].index, i) << how;
            EXPECT_EQ(streamed[i].path, logs[i]) << how;
            EXPECT_EQ(streamed[i].notes, kept.logs[i].notes) << how << ", " << logs[i];
            EXPECT_EQ(streamed[i].skipped, kept.logs[i].skipped) << how << ", " << logs[i];
            EXPECT_EQ(streamed[i].fixes, kept.logs[i].fixes) << how << ", " << logs[i];
        }
        // The copy is the one named as met again, whichever thread finished first.
        ASSERT_EQ(streamed[4].notes.size(), 2u) << how;
        for (int k : {1, 2})
            EXPECT_EQ(streamed[4].notes[static_cast<std::size_t>(k - 1)],
                      "flight " + std::to_string(k) + " is flight " + std::to_string(k) + " of " +
                          logs[1] + " again: counted once")
                << how;
        EXPECT_EQ(r.bytes, kept.bytes) << how;
        EXPECT_EQ(r.logsWithFlights, 5) << how;
        EXPECT_EQ(mapbuild::SummaryLines(r, std::nullopt),
                  mapbuild::SummaryLines(kept, std::nullopt))
            << how;
        EXPECT_TRUE(r.acc.gridBytes() == kept.acc.gridBytes()) << how;
    }
}

// A build cancelled reads no log after the word and says it was cancelled; while it runs, the
// cells so far are shown now and then, each snapshot holding the flights of the one before.
TEST(Build, CancelStopsReadingAndSnapshotsGrow) {
    std::vector<std::string> logs;
    for (int k = 0; k < 4; ++k)
        for (const char* name :
             {"napret.igc", "new_date_format.igc", "flight_with_middle_landing.igc"})
            logs.push_back(Log(name));
    mapbuild::BuildOptions o;
    o.logs = logs;
    o.centre = kItaly;
    o.jobs = 1;
    o.snapshotInterval = std::chrono::milliseconds(0);
    std::vector<std::size_t> snapshots;
    o.snapshot = [&](const mapbuild::Accumulator& acc, const mapbuild::Placement& p) {
        EXPECT_EQ(p.header.OriginLatDeg, 47) << "the north-west corner of the square around 46.2 N";
        snapshots.push_back(acc.flights().size());
    };
    std::atomic<int> asked{0};
    // Each log waits long enough for the build's ticks to come between them.
    o.cancelled = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(70));
        return ++asked > 5;
    };
    std::vector<std::size_t> reported;
    o.logDone = [&](const mapbuild::LogReport& r) { reported.push_back(r.index); };
    const auto r = mapbuild::BuildFromLogs(o);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(reported, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    ASSERT_FALSE(snapshots.empty());
    EXPECT_TRUE(std::is_sorted(snapshots.begin(), snapshots.end()));
    EXPECT_LE(snapshots.back(), r.acc.flights().size());
    EXPECT_GE(snapshots.back(), 1u);

    o.cancelled = [] { return false; };
    o.snapshot = nullptr;
    EXPECT_FALSE(mapbuild::BuildFromLogs(o).cancelled);
}

// The time filter leaves out the air outside it, and only that: the time on the map and the
// time left out add up to the time of the whole flight; a flight wholly outside is not
// counted, and neither are its thermals.
TEST(Build, TimeFilterLeavesOutTheAirOutsideIt) {
    // Two flights of one day in March, from 6.0 to 9.1 and from 9.1 to 10.2 hours after
    // sunrise.
    const auto build = [](const char* months, const char* hours) {
        mapbuild::BuildOptions o;
        o.logs = {Log("flight_with_middle_landing.igc")};
        o.centre = {41.6, 13.0};
        std::string error;
        if (*months) {
            EXPECT_TRUE(flightlog::ParseMonths(months, o.timeFilter, error)) << error;
        }
        if (*hours) {
            EXPECT_TRUE(flightlog::ParseHoursAfterSunrise(hours, o.timeFilter, error)) << error;
        }
        return mapbuild::BuildFromLogs(o);
    };
    const auto mapMs = [](const mapbuild::BuildResult& r) {
        std::int64_t ms = 0;
        for (int i = 0; i < mapbuild::kCellCount; ++i)
            ms += r.acc.cell(i).ms;
        return ms;
    };
    const auto all = build("", "");
    ASSERT_EQ(all.acc.flights().size(), 2u);
    EXPECT_TRUE(all.timeFilter.empty());
    const auto spring = build("2-4", "");
    EXPECT_EQ(spring.timeFilter, "Feb-Apr");
    EXPECT_TRUE(spring.acc.gridBytes() == all.acc.gridBytes());
    EXPECT_EQ(spring.filteredMs, 0);

    const auto winter = build("11-1", "");
    EXPECT_EQ(winter.timeFilter, "Nov-Jan");
    EXPECT_TRUE(winter.acc.flights().empty());
    EXPECT_EQ(winter.filteredFlights, 2);
    EXPECT_EQ(winter.thermalCount, 0);

    const auto midday = build("", "7-9.5"); // the middle of each flight
    ASSERT_EQ(midday.acc.flights().size(), 2u);
    EXPECT_GT(midday.filteredMs, 0);
    EXPECT_LT(mapMs(midday), mapMs(all));
    // Nothing lost or doubled: what is on the map and what was left out add up to the whole.
    EXPECT_EQ(mapMs(midday) + midday.filteredMs, mapMs(all));
    const auto lines = mapbuild::SummaryLines(midday, std::nullopt);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("time filter (7-9.5 h after sunrise): ", 0) == 0;
    })) << ::testing::PrintToString(lines);
}

TEST(Build, UnreadableAndForeignFilesAreReportedNotFatal) {
    testsupport::TempDir dir;
    const auto r = Build({dir.file("missing.igc"), kLogs + "/LICENSE", Log("napret.igc")});
    ASSERT_EQ(r.logs.size(), 3u);
    EXPECT_NE(r.logs[0].skipped.find("cannot be read"), std::string::npos) << r.logs[0].skipped;
    EXPECT_FALSE(r.logs[1].skipped.empty());
    EXPECT_EQ(r.logs[1].flights, 0);
    EXPECT_EQ(r.acc.flights().size(), 1u);
}

} // namespace
