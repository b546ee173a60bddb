// The build from real logs: flights counted once however often a log is given, partials of
// any split merging to the whole, flights outside the format's quarter of the globe skipped.
#include "mapbuild/Build.h"
#include "mapbuild/Partial.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kLogs = VYL_IGC_DIR;
const std::pair<double, double> kItaly{46.2, 12.8};

mapbuild::BuildResult Build(const std::vector<std::string>& logs, bool keepCells = false,
                            unsigned jobs = 2,
                            std::optional<std::pair<double, double>> centre = kItaly) {
    mapbuild::BuildOptions o;
    o.logs = logs;
    o.centre = centre;
    o.jobs = jobs;
    o.keepCells = keepCells;
    return mapbuild::BuildFromLogs(o);
}

std::string Log(const char* name) {
    return kLogs + "/" + name;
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
    ASSERT_GE(whole.acc.flights().size(), 2u);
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
                "p", mapbuild::SerialisePartial({header, "polar"}, r.acc), info, read, error))
                << error;
            merged.merge(read);
        }
        EXPECT_EQ(merged.flights(), whole.acc.flights()) << "trial " << trial;
        EXPECT_TRUE(merged.gridBytes() == whole.acc.gridBytes()) << "trial " << trial;
    }
}

TEST(Build, UnreadableAndForeignFilesAreReportedNotFatal) {
    testsupport::TempDir dir;
    const auto r = Build({dir.file("missing.igc"), kLogs + "/LICENSE", Log("new_date_format.igc")});
    ASSERT_EQ(r.logs.size(), 3u);
    EXPECT_NE(r.logs[0].skipped.find("cannot be read"), std::string::npos) << r.logs[0].skipped;
    EXPECT_FALSE(r.logs[1].skipped.empty());
    EXPECT_EQ(r.logs[1].flights, 0);
    EXPECT_EQ(r.acc.flights().size(), 1u);
}

} // namespace
