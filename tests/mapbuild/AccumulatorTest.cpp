#include "mapbuild/Accumulator.h"
#include "mapbuild/Merge.h"
#include "mapbuild/Partial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using mapbuild::Accumulator;
using mapbuild::CellSum;
using mapbuild::FlightCells;

namespace {

CellSum Sum(double seconds, double vz, int flights = 1) {
    std::vector<mapbuild::CellContribution> c;
    mapbuild::AddSample(c, 0, seconds, vz);
    return {c[0].ms, c[0].vzMs, flights};
}

TEST(AccumulatorRules, ClimbClassIsSevenPlusHalfMetreStepsLimited) {
    struct Case {
        double vz;
        int cls;
    };
    const Case cases[] = {{0.0, 7},    {0.499, 7},  {0.5, 8},    {0.999, 8}, {1.0, 9},
                          {-0.001, 6}, {-0.5, 6},   {-0.501, 5}, {-3.5, 0},  {-3.501, 0},
                          {-20.0, 0},  {3.999, 14}, {4.0, 15},   {25.0, 15}};
    for (const Case& c : cases)
        EXPECT_EQ(mapbuild::ClimbClass(Sum(10.0, c.vz)), c.cls) << c.vz;
    // Time-weighted: 30 s at 2 m/s and 10 s at -2 m/s make 1 m/s.
    std::vector<mapbuild::CellContribution> cells;
    mapbuild::AddSample(cells, 5, 30.0, 2.0);
    mapbuild::AddSample(cells, 5, 10.0, -2.0);
    mapbuild::Normalise(cells);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(mapbuild::ClimbClass({cells[0].ms, cells[0].vzMs, 1}), 9);
}

TEST(AccumulatorRules, TimeInformationRisesWithSecondsAndFlights) {
    struct Case {
        double seconds;
        int flights;
        int ti;
    };
    const Case cases[] = {{0.5, 1, 1},    {9.9, 1, 1},     {10.0, 1, 2}, {30.0, 1, 3}, {70.0, 1, 4},
                          {1270.0, 1, 8}, {1e5, 1, 8},     {10.0, 2, 4}, {10.0, 3, 5}, {10.0, 4, 6},
                          {10.0, 12, 9},  {1e5, 1000, 15}, {0.5, 12, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(mapbuild::TimeInformation(Sum(c.seconds, 1.0, c.flights)), c.ti)
            << c.seconds << " s, " << c.flights << " flights";
    EXPECT_EQ(mapbuild::TimeInformation(CellSum{}), 0);
    EXPECT_EQ(mapbuild::CellByte(CellSum{}), 0);
    EXPECT_EQ(mapbuild::CellByte(Sum(10.0, 1.2, 2)), 9 * 16 + 4);
    // Never falls when either grows, and stays within 1..15.
    for (int f = 1; f < 40; ++f)
        for (std::int64_t ms = 1; ms < 4'000'000; ms = ms * 3 / 2 + 1) {
            const int ti = mapbuild::TimeInformation({ms, 0, f});
            EXPECT_GE(ti, 1);
            EXPECT_LE(ti, 15);
            EXPECT_GE(mapbuild::TimeInformation({ms * 3 / 2 + 1, 0, f}), ti);
            EXPECT_GE(mapbuild::TimeInformation({ms, 0, f + 1}), ti);
        }
}

// Random flights over a small patch of cells, so that they overlap.
std::vector<FlightCells> RandomFlights(std::mt19937_64& rng, int count) {
    std::vector<FlightCells> flights;
    std::uniform_int_distribution<int> cell(0, 400);
    std::uniform_real_distribution<double> seconds(0.2, 30.0), vz(-4.0, 6.0);
    for (int i = 0; i < count; ++i) {
        FlightCells f;
        f.fingerprint = rng();
        f.takeoff = 1'300'000'000 + i * 86400;
        f.landing = f.takeoff + 3 * 3600; // longer than its 300 samples of at most 30 s
        f.thermals = i % 5;
        for (int k = 0; k < 300; ++k)
            mapbuild::AddSample(f.cells, cell(rng) * 1200 + cell(rng), seconds(rng), vz(rng));
        flights.push_back(std::move(f));
    }
    return flights;
}

TEST(Accumulator, AnySplitWithRepeatsGivesTheSameGridThroughPartials) {
    std::mt19937_64 rng(7);
    const auto flights = RandomFlights(rng, 24);
    Accumulator whole;
    for (const auto& f : flights)
        whole.add(f);
    const auto expected = whole.gridBytes();
    ASSERT_GT(whole.observedCells(), 1000);
    const mapbuild::PartialInfo info{"1 2 3 4 5 1852.0 1022.0\n", "polar", {}, {}, "analysis 5"};

    for (int trial = 0; trial < 4; ++trial) {
        // Each flight into one or (now and then) two of 1 to 4 partials, in shuffled order.
        const int parts = 1 + trial;
        std::vector<Accumulator> partials;
        partials.reserve(static_cast<std::size_t>(parts));
        for (int p = 0; p < parts; ++p)
            partials.emplace_back(true);
        std::vector<std::size_t> order(flights.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), rng);
        for (std::size_t i : order) {
            partials[rng() % parts].add(flights[i]);
            if (rng() % 4 == 0) partials[rng() % parts].add(flights[i]);
        }
        // Through the file format, merged in another shuffled order, by a chain or by a tree.
        std::vector<Accumulator> read;
        read.reserve(partials.size());
        for (const auto& p : partials) {
            Accumulator a(true);
            mapbuild::PartialInfo back;
            std::string error;
            ASSERT_TRUE(mapbuild::ReadPartial("p.vylp", mapbuild::SerialisePartial(info, p), back,
                                              a, error))
                << error;
            EXPECT_EQ(back.header, info.header);
            EXPECT_EQ(back.polar, info.polar);
            EXPECT_EQ(back.analysis, info.analysis);
            read.push_back(std::move(a));
        }
        std::shuffle(read.begin(), read.end(), rng);
        Accumulator merged(trial % 2 == 0);
        if (trial % 2 == 1) {
            Accumulator left(true), right(true);
            for (std::size_t i = 0; i < read.size(); ++i)
                (i % 2 ? left : right).merge(read[i]);
            merged.merge(right);
            merged.merge(left);
        } else {
            for (const auto& a : read)
                merged.merge(a);
        }
        EXPECT_EQ(merged.flights(), whole.flights()) << "trial " << trial;
        EXPECT_TRUE(merged.gridBytes() == expected) << "trial " << trial;
    }
}

TEST(Accumulator, AFlightAddedTwiceCountsOnce) {
    std::mt19937_64 rng(3);
    const auto flights = RandomFlights(rng, 2);
    Accumulator once, twice;
    once.add(flights[0]);
    once.add(flights[1]);
    EXPECT_TRUE(twice.add(flights[0]));
    EXPECT_FALSE(twice.add(flights[0]));
    EXPECT_TRUE(twice.add(flights[1]));
    EXPECT_EQ(twice.flights().size(), 2u);
    EXPECT_TRUE(twice.gridBytes() == once.gridBytes());
    int differ = 0;
    for (int i = 0; i < mapbuild::kCellCount; ++i)
        differ += twice.cell(i).flights != once.cell(i).flights;
    EXPECT_EQ(differ, 0);
}

// Cells at the grid's corners and edges and on both sides of tile edges, each flight naming
// some more than once: the sums, the bytes and the merges against a plain 1200 x 1200 count.
TEST(Accumulator, CellsAnywhereOnTheGridAgainstAPlainCount) {
    constexpr int kEdge = mapbuild::kCellCount - 1;
    const std::vector<int> spots = {0,
                                    1,
                                    15,
                                    16,
                                    1199,
                                    1200,
                                    1200 * 15 + 15,
                                    1200 * 16 + 16,
                                    600 * 1200 + 600,
                                    kEdge - 1200,
                                    kEdge - 1,
                                    kEdge};
    std::mt19937_64 rng(11);
    std::vector<FlightCells> flights;
    for (int i = 0; i < 12; ++i) {
        FlightCells f;
        f.fingerprint = 1000 + static_cast<std::uint64_t>(i);
        for (int k = 0; k < 40; ++k)
            mapbuild::AddSample(f.cells, spots[rng() % spots.size()],
                                0.5 + static_cast<double>(rng() % 300) / 10.0,
                                static_cast<double>(rng() % 80) / 10.0 - 4.0);
        flights.push_back(std::move(f));
    }
    std::vector<CellSum> plain(static_cast<std::size_t>(mapbuild::kCellCount));
    for (const auto& f : flights) {
        std::vector<bool> counted(plain.size());
        for (const auto& c : f.cells) {
            auto& s = plain[static_cast<std::size_t>(c.cell)];
            s.ms += c.ms;
            s.vzMs += c.vzMs;
            if (!counted[static_cast<std::size_t>(c.cell)]) ++s.flights;
            counted[static_cast<std::size_t>(c.cell)] = true;
        }
    }
    std::vector<std::uint8_t> plainBytes(plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
        plainBytes[i] = mapbuild::CellByte(plain[i]);

    const auto check = [&](const Accumulator& acc, const char* how) {
        EXPECT_EQ(acc.flights().size(), flights.size()) << how;
        EXPECT_EQ(acc.observedCells(), static_cast<std::int64_t>(spots.size())) << how;
        EXPECT_TRUE(acc.gridBytes() == plainBytes) << how;
        for (int cell : spots) {
            const CellSum s = acc.cell(cell);
            const CellSum& p = plain[static_cast<std::size_t>(cell)];
            EXPECT_TRUE(s.ms == p.ms && s.vzMs == p.vzMs && s.flights == p.flights)
                << how << ", cell " << cell;
        }
    };
    for (const bool keep : {false, true}) {
        Accumulator whole(keep);
        for (const auto& f : flights)
            whole.add(f);
        check(whole, keep ? "cells kept" : "cells not kept");
    }
    // Split three ways, one flight in two parts; merged by copy and by taking the parts over.
    std::vector<Accumulator> parts;
    for (int p = 0; p < 3; ++p)
        parts.emplace_back(true);
    for (std::size_t i = 0; i < flights.size(); ++i)
        parts[i % 3].add(flights[i]);
    parts[0].add(flights[1]);
    Accumulator copied, taken;
    for (const auto& p : parts)
        copied.merge(p);
    check(copied, "merged by copy");
    for (auto& p : parts)
        taken.merge(std::move(p));
    check(taken, "merged by taking the parts");
    // A flight added after a merge that took its tiles over counts once in each cell, like the
    // flights it found there.
    const auto one = [](std::uint64_t fp) {
        FlightCells f;
        f.fingerprint = fp;
        mapbuild::AddSample(f.cells, 5, 1.0, 0.0);
        mapbuild::AddSample(f.cells, 5, 1.0, 0.0);
        return f;
    };
    Accumulator first, second;
    first.add(one(1));
    second.merge(std::move(first));
    second.add(one(2));
    EXPECT_EQ(second.cell(5).flights, 2);
    EXPECT_EQ(second.cell(5).ms, 4000);
}

// A partial written field by field, as the format lays it out, so that a test can write what
// the builder never would.
struct RawFlight {
    std::uint64_t fingerprint = 1;
    std::int64_t takeoff = 1'600'000'000;
    std::int64_t landing = 1'600'003'600;
    std::int32_t thermals = 2;
    std::vector<mapbuild::CellContribution> cells = {{5, 1000, 500'000}, {1201, 3000, -300'000}};
};

struct RawPartial {
    std::uint32_t version = mapbuild::kSettingsPartialVersion;
    std::string header = "0 46 12 12 48 1852.0 1288.6\n";
    std::string polar = "80 km/h 0.63 m/s, 120 km/h 1.00 m/s, 160 km/h 1.80 m/s";
    std::string analysis = "analysis 5";
    std::vector<RawFlight> flights = {RawFlight{}};
    std::vector<std::string> logs; // written whole, each sharing nothing with the one before

    // What follows the header: the polar alone in the oldest layout, every setting a line now.
    std::string settings() const {
        if (version == mapbuild::kPartialVersion) return polar;
        return "polar: " + polar + "\nanalysis: " + analysis + "\n";
    }

    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out;
        auto put = [&](std::uint64_t v, int n) {
            for (int i = 0; i < n; ++i)
                out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        auto text = [&](const std::string& t) {
            put(t.size(), 4);
            out.insert(out.end(), t.begin(), t.end());
        };
        out.insert(out.end(), {'V', 'Y', 'L', 'P', 'A', 'R', 'T', '\0'});
        put(version, 4);
        text(header);
        text(settings());
        put(flights.size(), 8);
        for (const RawFlight& f : flights) {
            put(f.fingerprint, 8);
            put(static_cast<std::uint64_t>(f.takeoff), 8);
            put(static_cast<std::uint64_t>(f.landing), 8);
            put(static_cast<std::uint32_t>(f.thermals), 4);
            put(f.cells.size(), 4);
            for (const auto& c : f.cells) {
                put(static_cast<std::uint32_t>(c.cell), 4);
                put(static_cast<std::uint64_t>(c.ms), 8);
                put(static_cast<std::uint64_t>(c.vzMs), 8);
            }
        }
        if (version == mapbuild::kSettingsPartialVersion) {
            put(logs.size(), 4);
            for (const std::string& name : logs) {
                put(0, 2);
                put(name.size(), 2);
                out.insert(out.end(), name.begin(), name.end());
            }
        }
        out.insert(out.end(), {'V', 'Y', 'L', 'P', 'E', 'N', 'D', '\0'});
        return out;
    }
};

// An accumulator holding one flight, and a way to see that nothing in it changed.
struct Filled {
    Accumulator acc{true};
    std::vector<std::uint8_t> grid;
    Filled() {
        FlightCells f;
        f.fingerprint = 99;
        f.takeoff = 1'500'000'000;
        f.landing = f.takeoff + 600;
        mapbuild::AddSample(f.cells, 5, 100.0, 2.0);
        acc.add(f);
        grid = acc.gridBytes();
    }
    bool unchanged() const {
        return acc.flights().size() == 1 && acc.contains(99) && acc.gridBytes() == grid &&
               acc.cell(5).ms == 100'000 && acc.cell(5).flights == 1;
    }
};

TEST(Partial, TheTestsWriterWritesWhatTheSerialiserDoes) {
    const RawPartial raw;
    Accumulator acc(true);
    FlightCells f;
    f.fingerprint = raw.flights[0].fingerprint;
    f.takeoff = raw.flights[0].takeoff;
    f.landing = raw.flights[0].landing;
    f.thermals = raw.flights[0].thermals;
    f.cells = raw.flights[0].cells;
    acc.add(f);
    EXPECT_TRUE(mapbuild::SerialisePartial({raw.header, raw.polar, {}, {}, raw.analysis}, acc) ==
                raw.bytes());
}

TEST(Partial, WhatTheBuilderNeverWritesIsRefusedWithTheFileAndTheFault) {
    using Edit = void (*)(RawPartial&);
    struct Case {
        const char* what;
        Edit edit;
        const char* words; // nullptr: accepted
    };
    constexpr std::int64_t kHour = 3'600'000; // ms of the flight
    const Case cases[] = {
        // At the builder's bounds: accepted.
        {"as written", [](RawPartial&) {}, nullptr},
        {"the whole flight in one cell",
         [](RawPartial& p) {
             p.flights[0].cells = {{7, kHour, 0}};
         },
         nullptr},
        {"the clamp's climb and sink",
         [](RawPartial& p) {
             p.flights[0].cells = {{7, 1000, 100'000'000}, {8, 1000, -100'000'000}};
         },
         nullptr},
        {"a thermal every ten seconds", [](RawPartial& p) { p.flights[0].thermals = 361; },
         nullptr},
        // The file itself.
        {"another version", [](RawPartial& p) { p.version = 9; }, "version 9"},
        {"control characters in the polar", [](RawPartial& p) { p.polar = "80\x1b[2J"; },
         "control characters"},
        // Flights.
        {"take-off after landing",
         [](RawPartial& p) { p.flights[0].takeoff = p.flights[0].landing + 1; },
         "lands before it takes off"},
        {"no time aloft", [](RawPartial& p) { p.flights[0].takeoff = p.flights[0].landing; },
         "lands before it takes off"},
        {"take-off before 1970", [](RawPartial& p) { p.flights[0].takeoff = -1; },
         "impossible time"},
        {"take-off in the year 2200",
         [](RawPartial& p) {
             p.flights[0].takeoff = 7'258'118'400;
             p.flights[0].landing = p.flights[0].takeoff + 3600;
         },
         "impossible time"},
        {"eight days aloft",
         [](RawPartial& p) { p.flights[0].landing = p.flights[0].takeoff + 8 * 86400; },
         "longer than any glider flight"},
        {"negative thermals", [](RawPartial& p) { p.flights[0].thermals = -1; }, "-1 thermals"},
        {"too many thermals", [](RawPartial& p) { p.flights[0].thermals = 362; }, "362 thermals"},
        {"no cells", [](RawPartial& p) { p.flights[0].cells.clear(); }, "observes no cell"},
        {"the same flight twice", [](RawPartial& p) { p.flights.push_back(p.flights[0]); },
         "out of order or repeated"},
        {"flights out of order",
         [](RawPartial& p) {
             p.flights.push_back(p.flights[0]);
             p.flights[0].fingerprint = 7;
             p.flights[1].fingerprint = 3;
         },
         "flight 2 is out of order"},
        // Cells.
        {"cell past the grid", [](RawPartial& p) { p.flights[0].cells[1].cell = 1440000; },
         "outside the grid (index 1440000)"},
        {"negative cell", [](RawPartial& p) { p.flights[0].cells[0].cell = -1; },
         "outside the grid (index -1)"},
        {"cells out of order", [](RawPartial& p) { p.flights[0].cells[1].cell = 4; },
         "cells out of order"},
        {"a cell twice", [](RawPartial& p) { p.flights[0].cells[1].cell = 5; },
         "cells out of order"},
        {"no time in a cell", [](RawPartial& p) { p.flights[0].cells[0].ms = 0; },
         "0 ms in the cell at row 0, column 5"},
        {"negative time", [](RawPartial& p) { p.flights[0].cells[1].ms = -5; },
         "-5 ms in the cell at row 1, column 1"},
        {"more time in a cell than aloft",
         [](RawPartial& p) { p.flights[0].cells[0].ms = kHour + 1; }, "not within its 3600 s"},
        {"more time in all cells than aloft",
         [](RawPartial& p) {
             p.flights[0].cells = {{7, kHour, 0}, {8, kHour / 10, 0}};
         },
         "observes 3960 s, more than its 3600 s"},
        {"climb beyond the clamp", [](RawPartial& p) { p.flights[0].cells[0].vzMs = 100'000'001; },
         "beyond 100 m/s"},
        {"sink beyond the clamp", [](RawPartial& p) { p.flights[0].cells[1].vzMs = -300'000'001; },
         "beyond 100 m/s"},
        {"the largest numbers",
         [](RawPartial& p) {
             p.flights[0].cells[0].ms = INT64_MAX;
             p.flights[0].cells[0].vzMs = INT64_MIN;
         },
         "not within"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawPartial raw;
        c.edit(raw);
        Filled into;
        mapbuild::PartialInfo info;
        std::string error;
        const bool ok = mapbuild::ReadPartial("x.vylp", raw.bytes(), info, into.acc, error);
        if (c.words == nullptr) {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(into.acc.flights().size(), 1 + raw.flights.size());
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(error.rfind("x.vylp: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.words), std::string::npos) << error;
        EXPECT_TRUE(into.unchanged());
    }
}

TEST(Partial, DamagedOrForeignFilesAreRefusedWithTheirName) {
    const auto good = RawPartial().bytes();
    auto cut = good;
    cut.resize(good.size() - 30);
    auto stray = good;
    stray.push_back(0);
    auto count = good;
    // The flight count, after the mark, the version and the two texts.
    const RawPartial raw;
    count[8 + 4 + 4 + raw.header.size() + 4 + raw.settings().size() + 7] = 0x10;
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"empty", {}, "not a partial map"},
        {"a map", std::vector<std::uint8_t>(100, '1'), "not a partial map"},
        {"cut", cut, "cut short"},
        {"stray", stray, "stray bytes"},
        {"a count beyond the file", count, "does not fit its size"},
    };
    for (const auto& c : cases) {
        Filled into;
        mapbuild::PartialInfo info;
        std::string error;
        EXPECT_FALSE(mapbuild::ReadPartial("x.vylp", c.bytes, info, into.acc, error)) << c.what;
        EXPECT_EQ(error.rfind("x.vylp: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(into.unchanged()) << c.what;
    }
}

TEST(Partial, SumsThatWouldOverflowAreRefused) {
    // A cell near the end of 64 bits, as no build ever fills it: the partial's second there does
    // not fit.
    Accumulator nearlyFull(true);
    FlightCells huge;
    huge.fingerprint = 50;
    huge.cells = {{5, INT64_MAX - 999, 0}};
    nearlyFull.add(huge);
    const auto before = nearlyFull.cell(5);
    mapbuild::PartialInfo info;
    std::string error;
    EXPECT_FALSE(mapbuild::ReadPartial("x.vylp", RawPartial().bytes(), info, nearlyFull, error));
    EXPECT_NE(error.find("x.vylp: its flights would overflow the sums of the cell at row 0, "
                         "column 5"),
              std::string::npos)
        << error;
    EXPECT_EQ(nearlyFull.flights().size(), 1u);
    EXPECT_EQ(nearlyFull.cell(5).ms, before.ms);
    EXPECT_EQ(nearlyFull.cell(5).flights, before.flights);
    // A flight already in adds nothing, so it cannot overflow anything.
    RawPartial again;
    again.flights[0].fingerprint = 50;
    EXPECT_TRUE(mapbuild::ReadPartial("x.vylp", again.bytes(), info, nearlyFull, error)) << error;
    EXPECT_EQ(nearlyFull.cell(5).ms, before.ms);
}

TEST(Partial, SettingsAreOneTextOfKeysAndUnknownOnesAreRefused) {
    mapbuild::PartialInfo info;
    info.polar = "by aircraft type or flight (default 80 km/h 0.63 m/s)";
    info.analysis = "analysis 5 with minFlightSeconds 30";
    info.timeFilter = "June, 2 to 6 h after sunrise";
    mapbuild::PartialInfo back;
    std::string why;
    ASSERT_TRUE(mapbuild::ParseSettingsText(mapbuild::SettingsText(info), back, why)) << why;
    EXPECT_EQ(back.polar, info.polar);
    EXPECT_EQ(back.analysis, info.analysis);
    EXPECT_EQ(back.timeFilter, info.timeFilter);
    EXPECT_TRUE(back.triggerPoints.empty());

    const struct {
        const char* text;
        const char* why;
    } refused[] = {
        {"polar: p\nanalysis: a\nwind model: 2\n", "does not know (\"wind model\")"},
        {"polar: p\nanalysis: a\npolar: q\n", "\"polar\" is recorded twice"},
        {"polar: p\n", "\"analysis\" is missing"},
        {"polar: p\nanalysis: \n", "\"analysis\" is missing"},
        {"polar p\nanalysis: a\n", "not \"key: value\""},
    };
    for (const auto& c : refused) {
        mapbuild::PartialInfo out;
        EXPECT_FALSE(mapbuild::ParseSettingsText(c.text, out, why)) << c.text;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
    }
}

// Partials of another analysis, an older one (written before the analysis was recorded) or
// one with other settings, hold other air for the same logs: they do not merge.
TEST(Partial, PartialsOfAnotherAnalysisDoNotMerge) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "analysis-merge";
    std::filesystem::create_directories(dir);
    const auto write = [&](const char* name, const RawPartial& raw) {
        const std::string path = (dir / name).string();
        const auto bytes = raw.bytes();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    RawPartial now, old, own;
    old.version = mapbuild::kPartialVersion;
    own.analysis = "analysis 5 with minFlightSeconds 30";
    own.flights[0].fingerprint = 2;
    const std::string a = write("now.vylp", now), b = write("old.vylp", old),
                      c = write("own.vylp", own), d = write("again.vylp", now);
    const struct {
        std::vector<std::string> paths;
        const char* words; // nullptr: merged
    } cases[] = {
        {{a, d}, nullptr},
        {{a, b}, "old.vylp: built with analysis 4 or older, "},
        {{a, c}, "own.vylp: built with analysis 5 with minFlightSeconds 30, "},
    };
    for (const auto& k : cases) {
        mapbuild::MergedPartials merged(false);
        std::string error;
        const bool ok = mapbuild::MergePartialFiles(k.paths, merged, error);
        if (!k.words) {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(merged.info.analysis, "analysis 5");
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(k.words), std::string::npos) << error;
    }
}

// Partials name the logs they were built from, compactly (each name sharing its start with
// the one before); a merge names the logs of all.
TEST(Partial, PartialsNameTheirLogsAndMergesNameThoseOfAll) {
    const std::vector<std::string> logs = {"logs/2019/07/15/b.igc", "logs/2019/07/15/a.igc",
                                           "logs/2019/07/16/c.gpx", "logs/2019/07/15/a.igc",
                                           "with\nline end.igc"};
    const RawPartial raw;
    Accumulator acc(true);
    const auto bytes =
        mapbuild::SerialisePartial({raw.header, raw.polar, {}, {}, raw.analysis}, acc, logs);
    mapbuild::PartialContents back;
    std::string error;
    ASSERT_TRUE(mapbuild::ParsePartial("p.vylp", bytes, back, error)) << error;
    EXPECT_EQ(back.logs, (std::vector<std::string>{"logs/2019/07/15/a.igc", "logs/2019/07/15/b.igc",
                                                   "logs/2019/07/16/c.gpx"}));
    // Three names of 21 bytes: the first whole, then from where each differs from the one
    // before (5 bytes, then 7), each with 4 bytes of counts.
    RawPartial none;
    none.flights.clear();
    EXPECT_EQ(bytes.size(), none.bytes().size() + 3 * 4 + 21 + 5 + 7);

    const struct {
        const char* what;
        std::vector<std::string> names;
        const char* words;
    } damaged[] = {
        {"out of order", {"b.igc", "a.igc"}, "out of order"},
        {"repeated", {"a.igc", "a.igc"}, "out of order"},
        {"a control character", {"a\tb.igc"}, "control characters"},
        {"an empty name", {""}, "damaged in its list of logs"},
        // Written whole, "logs/b.igc" would share "logs/" with the name before.
        {"a name not sharing what it could", {"logs/a.igc", "logs/b.igc"}, "not written as"},
    };
    for (const auto& c : damaged) {
        RawPartial p;
        p.logs = c.names;
        mapbuild::PartialContents out;
        EXPECT_FALSE(mapbuild::ParsePartial("p.vylp", p.bytes(), out, error)) << c.what;
        EXPECT_NE(error.find(c.words), std::string::npos) << c.what << ": " << error;
    }

    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "logs-merge";
    std::filesystem::create_directories(dir);
    const auto write = [&](const char* name, const RawPartial& p) {
        const std::string path = (dir / name).string();
        const auto b = p.bytes();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        return path;
    };
    RawPartial one, two;
    one.logs = {"a.igc", "b.igc"};
    two.logs = {"b.igc", "c.igc"};
    two.flights[0].fingerprint = 2;
    mapbuild::MergedPartials merged(false);
    ASSERT_TRUE(
        mapbuild::MergePartialFiles({write("1.vylp", one), write("2.vylp", two)}, merged, error))
        << error;
    EXPECT_EQ(merged.logs, (std::vector<std::string>{"a.igc", "b.igc", "c.igc"}));

    // What a list of logs expects: a path as find writes it matches the name given to the job.
    const std::string list = (dir / "job-00001").string();
    std::ofstream(list) << "./a.igc\r\nb.igc\n\nd.igc\nlogs//c.igc\n";
    std::vector<mapbuild::MissingLog> missing;
    ASSERT_TRUE(mapbuild::MissingLogs({list}, {"a.igc", "b.igc", "logs/c.igc"}, missing, error));
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].log, "d.igc");
    EXPECT_EQ(missing[0].list, list);
    EXPECT_FALSE(mapbuild::MissingLogs({list + "-none"}, {}, missing, error));
    EXPECT_NE(error.find("job-00001-none"), std::string::npos) << error;
}

} // namespace
